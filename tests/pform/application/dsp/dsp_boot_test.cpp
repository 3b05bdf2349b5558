// Start-up of the voice DSP over the simulated DSP: the image from flash is
// converted and downloaded word for word, the boot handshake hands over the
// FIFO descriptor, the restart indication is answered with hw_config and the
// ready indication opens channel 0 with the configuration record's codec.
#include <gtest/gtest.h>

#include "dsp_world.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "pform/application/prov/appconfig.h"

namespace {

TEST_F(DspWorld, StartUpDownloadsTheImageAndOpensChannelZero) {
  put_default_image();
  sim::ConsoleCapture con;
  ASSERT_TRUE(boot());
  std::string out = con.text();
  EXPECT_NE(out.find("[BOOTMSG] DSP: Success to convert dsp Image.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[BOOTMSG] DSP: Success to download dsp Image.\n"), std::string::npos) << out;
  EXPECT_EQ(main_mcb.dsp_downloaded, 1u);
  EXPECT_EQ(sim::dsp_compare_download(spec_.sections), "");
  EXPECT_EQ(sim::dsp_boot_count(), 1);
  // the restart indication is answered with hw_config
  auto hw = sim::dsp_frames_to_dsp(80);
  ASSERT_EQ(hw.size(), 1u);
  EXPECT_EQ(hw[0].tcid, 255);
  EXPECT_EQ(hw[0].length, 56 + 8);
  std::vector<uint16_t> want = {4, 2, 0, 5000, 0, 2, 1, 1, 0, 8, 0, 1, 0, 0, 0, 1, 1, 5};
  want.resize(28, 0);
  EXPECT_EQ(hw[0].payload, want);
  // the ready indication opens channel 0 in the host and in the DSP
  EXPECT_EQ(main_mcb.ccb[0].dsp_status, DSP_STATUS_IDLE);
  EXPECT_EQ(sim::dsp_channel_state(0), 1);
  auto opens = sim::dsp_frames_to_dsp(2051);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].tcid, 0);
  // with the record's codec (3, u-law) and packet time (20 ms)
  auto prof = sim::dsp_frames_to_dsp(56);
  ASSERT_EQ(prof.size(), 1u);
  EXPECT_EQ(prof[0].payload[8], 0x0900);
  EXPECT_EQ(prof[0].payload[9], 16);
  // the codec list follows the capability words (u-law, A-law, G.723, G.729AB)
  EXPECT_NE(out.find("Usable Codec List: G.711U ,G.711A,  ,G.723 6.3K  ,G.729AB   \n"), std::string::npos) << out;
  EXPECT_EQ(G729AB_v, 1);
  EXPECT_EQ(G723_1_v, 1);
}

TEST_F(DspWorld, TheCodecsFollowTheCapabilityWords) {
  struct Case {
    uint16_t w0, w11, w15;
    const char* list;
    uint16_t wide;
    int profile_entries;   // for u-law at 20 ms, with comfort noise
  };
  const Case kCases[] = {
      {0xC000, 0, 0, "G.711U ,G.711A,       ", 0, 3},
      {0x8000, 0x0004, 0, "G.711U       ", 1, 2},
      {0xC014, 0x8001, 0x0001, "G.711U ,G.711A,  ,G.723 6.3K  ,G.729AB ,G.728 ,G.722 64K ,ILBC", 0, 7},
  };
  put_default_image();
  for (const Case& c : kCases) {
    std::vector<uint16_t> caps = sim::dsp_default_capabilities();
    caps[0] = c.w0;
    caps[11] = c.w11;
    caps[15] = c.w15;
    sim::dsp_set_capabilities(caps);
    std::memset(&main_mcb, 0, sizeof main_mcb);
    sim::dsp_clear_frames();
    sim::ConsoleCapture con;
    ASSERT_TRUE(boot());
    EXPECT_NE(con.text().find(std::string("Usable Codec List: ") + c.list + "\n"), std::string::npos) << con.text();
    auto hw = sim::dsp_frames_to_dsp(80);
    ASSERT_EQ(hw.size(), 1u);
    EXPECT_EQ(hw[0].payload[14], c.wide);
    auto prof = sim::dsp_frames_to_dsp(56);
    ASSERT_EQ(prof.size(), 1u);
    EXPECT_EQ(prof[0].payload[0], 0x420 | c.profile_entries) << c.list;
    EXPECT_EQ(G728_v, c.w11 & 1);
  }
}

}  // namespace
