// Replays the committed inputs of the fuzz targets of what the telephone
// reads from its DSP and from a download (the DSP's control messages, the
// upgrade file, the upgrade descriptions, the download script, the lines of
// the auto-upload dialogue, the call manager's signalling datagrams, the
// DHCP server's replies, the PC port's DHCP requests, the PBX's display
// commands, the PPP-over-Ethernet link's frames in each phase, the PPPoE
// fast-reconnection keys, the frames of the 802.1X relay and supplicant,
// the words of the "dsp" command) under the sanitizers
// of the ordinary build, each on a fresh telephone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "fuzz/fuzz_cm_recv.h"
#include "fuzz/fuzz_dhcp.h"
#include "fuzz/fuzz_dhcps.h"
#include "fuzz/fuzz_dspshell.h"
#include "fuzz/fuzz_eapol.h"
#include "fuzz/fuzz_lcd.h"
#include "fuzz/fuzz_ppp.h"
#include "fuzz/fuzz_pppoe_env.h"
#include "fuzz/fuzz_receive_entries.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ReceiveReplay : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sim::console_set_echo(false);
    dir_ = make_temp_dir("fuzz-replay");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(fuzz_entry::receive_world_start(dir_));
  }
  void TearDown() override {
    ManualClockTest::TearDown();
    upgrade_param = UpgradeParam{};
    sim::volume_unmount();
    sim::flash_close();
    sim::console_set_echo(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
    auto files = fuzz_corpus(target);
    ASSERT_FALSE(files.empty()) << target;
    for (const auto& f : files) {
      auto b = fuzz_input(f);
      EXPECT_EQ(entry(b.data(), b.size()), 0) << f;
    }
  }
  std::string dir_;
};

TEST_F(ReceiveReplay, DspMessages) { replay("dspmsg", fuzz_entry::dsp_msg_one); }
TEST_F(ReceiveReplay, DisplayCommands) { replay("lcd", fuzz_entry::lcd_one); }
TEST_F(ReceiveReplay, UpgradeFiles) { replay("upgradefile", fuzz_entry::upgrade_file_one); }
TEST_F(ReceiveReplay, UpgradeDescriptions) { replay("description", fuzz_entry::description_one); }

TEST_F(ReceiveReplay, DownloadScripts) {
  replay("script", fuzz_entry::script_one);
  // nothing a script names lands outside /configs
  for (auto& e : fs::recursive_directory_iterator(dir_)) {
    std::string rel = fs::relative(e.path(), dir_).string();
    EXPECT_TRUE(rel == "flash.bin" || rel.rfind("configs", 0) == 0) << rel;
  }
}

TEST_F(ReceiveReplay, AutoUploadDialogues) { replay("autoupload", fuzz_entry::upld_one); }
TEST_F(ReceiveReplay, DhcpReplies) { replay("dhcp", fuzz_entry::dhcp_reply_one); }

TEST_F(ReceiveReplay, DhcpServerRequests) {
  ASSERT_TRUE(fuzz_entry::dhcps_world_start());
  replay("dhcps", fuzz_entry::dhcps_request_one);
  dhcpEnabled = 0;
  DRN48XX_set_network_type(0);
}

TEST_F(ReceiveReplay, PppLinkFrames) { replay("ppp", fuzz_entry::ppp_link_one); }
TEST_F(ReceiveReplay, PppoeReconnectionKeys) { replay("pppoeenv", fuzz_entry::pppoe_env_one); }
TEST_F(ReceiveReplay, Dot1xRelayAndSupplicantFrames) { replay("eapol", fuzz_entry::eapol_one); }
TEST_F(ReceiveReplay, DspCommandLines) { replay("dspshell", fuzz_entry::dsp_shell_cmd_one); }

TEST_F(ReceiveReplay, CallManagerDatagrams) {
  fuzz_entry::cm_world_start();
  replay("cmrecv", fuzz_entry::cm_recv_one);
  set_protocol_type(Q_CM_PROTOCOL_KP);
  phone_start_first_send = 0;
}

}  // namespace
