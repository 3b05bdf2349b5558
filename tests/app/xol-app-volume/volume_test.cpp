// The volume pop-up on the whole telephone: each of the seven volume types
// from the call manager's indication, the level stepped within its range,
// stored in the settings record and sent to the DSP or the synthesizer; the
// pop-up closing by itself and telling the call manager; the volume keys of
// the board; the PBX's volume message; the key-tone file byte for byte.
#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "pform/application/main/main_mcb.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/synth.h"
#include "support/cm_world.h"
#include "support/phone_world.h"
#include "target/synth_chip.h"

namespace {

// Drives the volume pop-up from outside and checks where a new level ends up. An encoded
// indication goes into the application's pipe, or a board key or a PBX message takes its place;
// simulated time then runs, and the tests read the pop-up, the settings record, the DSP levels,
// the synthesizer chip or the key-tone file. Each test calls start() first, because the helpers
// reach the pipe through the running application. The pop-up closes by itself, so checks on an
// open one must come soon after the event.
class Volume : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  void indicate(const uint8_t* m, size_t n) {
    // A short write counts as a failure too. The assertion leaves only this helper, so the calling
    // test carries on after it.
    ASSERT_EQ(q_vxworks_pipe_send(app()->ind_fd, m, (int)n), (int)n);
    run_ms(200);
  }
  void volume_key(uint32_t type, uint32_t step) {
    uint8_t m[Q_CM_IF_MSG_MAX];
    indicate(m, q_cm_encode_ind_volume(QCmIndVolume{type, step}, m, sizeof m));
  }
  // A file that can't be opened and a file with no bytes both come back as an empty vector.
  // Reading stops at 64 bytes, twice the 32 that the key-tone file is expected to have.
  static std::vector<uint8_t> file(const char* path) {
    std::vector<uint8_t> b(64);
    int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
    if (fd < 0) return {};
    int n = q_io_fs_read_up_to(fd, b.data(), (int)b.size());
    q_io_fs_close(fd);
    b.resize(n > 0 ? (size_t)n : 0);
    return b;
  }
  // The expected file is the number as text, padded with zeros to 32 bytes: "10" is two digits and
  // 30 zeros. Comparing whole vectors therefore checks the length and the padding as well.
  static std::vector<uint8_t> keytone_text(const char* text) {
    std::vector<uint8_t> b(32, 0);
    std::memcpy(b.data(), text, std::strlen(text));
    return b;
  }
};

struct VolCase {
  const char* name;
  uint32_t type;
  int start;       // the level before
  uint32_t step;   // 124 down, 125 up, 1 show
  int level;       // the level after
};

TEST_F(Volume, EachTypeOpensItsPopUpStepsWithinItsRangeAndReachesItsPath) {
  ASSERT_TRUE(start());
  QCmPhoneSetup* s = app()->phone_setup;
  ASSERT_NE(s, nullptr);
  // The upper limit depends on the type: ring and handset stay at 8 when stepped up from 8, while
  // the speaker goes from 15 to 16.
  const VolCase cases[] = {
      {"key tone up", Q_APP_VOL_KEYTONE, 3, 125, 4},
      {"ring at the top", Q_APP_VOL_RING, 8, 125, 8},
      {"ring down", Q_APP_VOL_RING, 5, 124, 4},
      {"handset at the bottom", Q_APP_VOL_HANDSET, 1, 124, 1},
      {"handset at its top of 8", Q_APP_VOL_HANDSET, 8, 125, 8},
      {"speaker reaches 16", Q_APP_VOL_SPEAKER, 15, 125, 16},
      {"music shown", Q_APP_VOL_BGM, 9, 1, 9},
      {"off-hook ring up", Q_APP_VOL_OFFHOOK, 2, 125, 3},
      {"broadcast up", Q_APP_VOL_BROADCAST, 12, 125, 13},
  };
  for (const VolCase& c : cases) {
    switch (c.type) {
      // The key tone takes its starting level in converted form through its own call; the other
      // types start from a level written straight into the settings record.
      case Q_APP_VOL_KEYTONE: pm_keytone_volume(pm_cnv_vol8(c.start)); break;
      case Q_APP_VOL_RING: s->ring_vol = (uint32_t)c.start; break;
      case Q_APP_VOL_HANDSET: s->handset_vol = (uint32_t)c.start; break;
      case Q_APP_VOL_SPEAKER: s->speaker_vol = (uint32_t)c.start; break;
      case Q_APP_VOL_BGM: s->bgm_vol = (uint32_t)c.start; break;
      case Q_APP_VOL_OFFHOOK: s->offring_vol = (uint32_t)c.start; break;
      default: s->page_vol = (uint32_t)c.start; break;
    }
    // The console is emptied for each case, so the close message looked for below can't be one
    // left by an earlier case.
    clear_console();
    volume_key(c.type, c.step);
    EXPECT_EQ(q_app_volume_popup_type(), (int)c.type) << c.name;
    EXPECT_EQ(q_app_volume_popup_level(), c.level) << c.name;
    switch (c.type) {
      case Q_APP_VOL_KEYTONE:
        EXPECT_EQ(s->keysound_vol, (uint32_t)c.level) << c.name;
        EXPECT_EQ(pm_keytone_state().volume, pm_cnv_vol8(c.level)) << c.name;
        break;
      case Q_APP_VOL_RING:
        EXPECT_EQ(s->ring_vol, (uint32_t)c.level) << c.name;
        // The chip holds the converted level less 3, not the level from 1 to 8 that the record
        // keeps.
        EXPECT_EQ(sim::synth::chip_register(SYNTH_REG_MASTER_VOLUME), pm_cnv_vol8(c.level) - 3) << c.name;
        break;
      case Q_APP_VOL_HANDSET:
        EXPECT_EQ(s->handset_vol, (uint32_t)c.level) << c.name;
        // The DSP counts from 0 and the record from 1: handset level 8 is 7 here, and level 1 is
        // 0.
        EXPECT_EQ(main_mcb.ccb[0].volume[1], c.level - 1) << c.name << ": the DSP's handset level";
        break;
      case Q_APP_VOL_SPEAKER:
        EXPECT_EQ(s->speaker_vol, (uint32_t)c.level) << c.name;
        EXPECT_EQ(main_mcb.ccb[0].volume[2], c.level - 1) << c.name << ": the DSP's speaker level";
        break;
      case Q_APP_VOL_BGM: EXPECT_EQ(s->bgm_vol, (uint32_t)c.level) << c.name; break;
      case Q_APP_VOL_OFFHOOK: EXPECT_EQ(s->offring_vol, (uint32_t)c.level) << c.name; break;
      default:
        EXPECT_EQ(s->page_vol, (uint32_t)c.level) << c.name;
        // Broadcast shares entry 2 with the speaker. The speaker case expected 15 there and this
        // one expects 12 for level 13, so the old value can't satisfy the check.
        EXPECT_EQ(main_mcb.ccb[0].volume[2], c.level - 1) << c.name;
        break;
    }
    // left alone, it closes after a second and tells the call manager
    run_ms(1500);
    EXPECT_EQ(q_app_volume_popup_type(), -1) << c.name;
    char want[96];
    std::snprintf(want, sizeof want, "Q_KV_CM_REQ_VOL_SET)....level_type=%u, level=%d, close=1", c.type, c.level);
    EXPECT_NE(console().find(want), std::string::npos) << c.name << "\n" << console();
  }
}

TEST_F(Volume, AStepZeroClosesThePopUpOfItsTypeOnly) {
  ASSERT_TRUE(start());
  volume_key(Q_APP_VOL_SPEAKER, 1);
  ASSERT_EQ(q_app_volume_popup_type(), (int)Q_APP_VOL_SPEAKER);
  // A close for the handset must leave the speaker's pop-up open, since the type has to match.
  volume_key(Q_APP_VOL_HANDSET, 0);
  EXPECT_EQ(q_app_volume_popup_type(), (int)Q_APP_VOL_SPEAKER);
  volume_key(Q_APP_VOL_SPEAKER, 0);
  EXPECT_EQ(q_app_volume_popup_type(), -1);
  // another type replaces an open pop-up
  volume_key(Q_APP_VOL_RING, 1);
  volume_key(Q_APP_VOL_BGM, 1);
  EXPECT_EQ(q_app_volume_popup_type(), (int)Q_APP_VOL_BGM);
}

TEST_F(Volume, TheKeyToneFileHoldsTheConvertedLevelWhichTheRingVolumeTableChanges) {
  ASSERT_TRUE(start());
  // Starting from level 2 makes the step down below end at level 1, the level whose conversion the
  // new table changes.
  pm_keytone_volume(pm_cnv_vol8(2));
  volume_key(Q_APP_VOL_KEYTONE, 124);
  EXPECT_EQ(file("/configs/keytonevol.dat"), keytone_text("4")) << "level 1 is stored as 4";
  // Lets the first pop-up close, so the second half starts without one.
  run_ms(1500);
  // the PBX's ring-volume table moves level 1 to entry 3 of the 12 levels
  QCmIndRingVolume rv;
  // The first entry belongs to level 1, and its value 2 leads to index 3 of the 12-level table.
  // The second entry is 2 as well.
  const uint8_t levels[8] = {2, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(rv.level, levels, 8);
  uint8_t m[Q_CM_IF_MSG_MAX];
  indicate(m, q_cm_encode_ind_ring_volume(rv, m, sizeof m));
  EXPECT_EQ(pm_cnv_vol8(1), org_vol12_table[3]);
  // The conversion is called again because the table has changed since the first half; the earlier
  // number would no longer stand for level 2.
  pm_keytone_volume(pm_cnv_vol8(2));
  volume_key(Q_APP_VOL_KEYTONE, 124);
  EXPECT_EQ(file("/configs/keytonevol.dat"), keytone_text("10"));
  EXPECT_TRUE(file("/configs/keytonevol.new").empty()) << "the new file was renamed over the old one";
  // The value read back is the converted 10, not the level 1 shown to the user.
  EXPECT_EQ(load_keytone_vol_data(), 10) << "the call manager reads it back";
}

TEST_F(Volume, TheBoardsVolumeKeyOpensTheKeyTonePopUp) {
  ASSERT_TRUE(start());
  int before = getKeyToneVolumelevel();
  press(16);   // VOLUME UP
  run_ms(200);
  EXPECT_EQ(q_app_volume_popup_type(), (int)Q_APP_VOL_KEYTONE) << console();
  // Works for whatever level the telephone starts with: 3 becomes 4, and 8 stays 8.
  int want = before + 1 > 8 ? 8 : before + 1;
  EXPECT_EQ(q_app_volume_popup_level(), want);
  char text[8];
  std::snprintf(text, sizeof text, "%d", pm_cnv_vol8(want));
  EXPECT_EQ(file("/configs/keytonevol.dat"), keytone_text(text));
}

TEST_F(Volume, ThePbxsVolumeMessageOpensTheRingPopUpAtItsLevel) {
  ASSERT_TRUE(start());
  // DGP_VOL: ring, level 5 (the sixth), shown
  bool shown = false;
  // The message is repeated up to ten times until the pop-up appears. Each wait is 500 ms, shorter
  // than the second after which the pop-up closes, so it is still open when its type is read.
  for (int i = 0; i < 10 && !shown; ++i) {
    pbx().send(iap_datagram(_header, 0x10, 0x15, {0x01, 0x00, 0x05, 0x01}));
    run_ms(500);
    shown = q_app_volume_popup_type() == (int)Q_APP_VOL_RING;
  }
  ASSERT_TRUE(shown) << console();
  EXPECT_EQ(q_app_volume_popup_level(), 6);
  EXPECT_EQ(app()->phone_setup->ring_vol, 6u);
  EXPECT_EQ(sim::synth::chip_register(SYNTH_REG_MASTER_VOLUME), pm_cnv_vol8(6) - 3);
}

}  // namespace
