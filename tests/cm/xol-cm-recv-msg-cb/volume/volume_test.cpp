// The PBX's volume and gain messages at the call manager: what each DGP_VOL
// kind changes, which volume events reach the voice side and which volume
// window opens; what DGPINST installs; the gain tables, frame size, jitter,
// type of service and ring-volume table DSP_VALUE loads; and what goes into
// the initial-data cache.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cm/xol-cm-recv-msg-cb/xol_cm_audio.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_volume.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_gain.h"
#include "pform/application/net/eth_hooks.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

// Builds message bodies by hand and passes them straight to the volume, install and DSP handlers,
// without a PBX peer. Results are read at three places: the handle, gain tables and cache image;
// the calls recorded by the platform double; and the indications reaching the application double.
// Recorded calls and indications pile up, so a test that counts them must first drop what earlier
// steps left. The first-popup flags and the handle's state decide whether a window opens and which
// one, so SetUp gives both a known value.
class VolumeMessages : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    voice_double::install();
    // The state matters to the loudspeaker kind: with background music on it opens window 4 in
    // idle but window 3 outside it.
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    // A flag that is set swallows the next window of its volume, so all three are cleared for
    // tests that expect a window from their first message.
    first_ring_volume_popup = first_hset_volume_popup = first_spk_volume_popup = 0;
    // Comes last so that calls made during the set-up are not counted by events() or by the check
    // over all recorded calls.
    platform_double::clear_calls();
  }
  void TearDown() override {
    voice_double::remove();
    CmWorld::TearDown();
  }
  // A NORMAL body: 0x10, the sid, then the data.
  static std::vector<uint8_t> body(uint8_t sid, std::vector<uint8_t> data, size_t size = 0) {
    std::vector<uint8_t> b = {0x10, sid};
    b.insert(b.end(), data.begin(), data.end());
    // Only pads with zeros and never cuts: empty data with size 192 gives the two header bytes and
    // 190 zeros, while the default 0 leaves the body as built.
    if (b.size() < size) b.resize(size, 0);
    return b;
  }
  // Sends a complete six-byte body and returns the handler's own result, which is 1 also for kinds
  // that change nothing.
  int volume(uint8_t kind, uint8_t level, uint8_t display) {
    auto b = body(NORMAL_DGP_VOL, {0x01, kind, level, display});
    return q_cm_msg_normal_volume(cm, b.data(), (int)b.size());
  }
  // The volume windows asked for since the last call, as (type, level).
  std::vector<std::pair<uint32_t, uint32_t>> windows() {
    // Lets pending work finish first; otherwise a window just requested could be missed here and
    // turn up in the next call.
    settle();
    std::vector<std::pair<uint32_t, uint32_t>> w;
    for (auto& i : app->indications())
      if (AppDouble::id_of(i) == Q_KV_CM_IND_VOL_SET) {
        QCmIndVolume v = AppDouble::ind(i, q_cm_decode_ind_volume);
        w.push_back({v.type, v.level});
      }
    // Drops indications of other ids too, so a test that needs those must read them before calling
    // windows().
    app->indications().clear();
    return w;
  }
  // Holds every matching call since the last clear_calls(), not since the last call of events().
  static std::vector<std::string> events() { return platform_double::calls_starting("dsp_volume_control"); }
  std::unique_ptr<AppDouble> app;
};

using Windows = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(VolumeMessages, EachVolumeKindChangesItsVolumeAndWindow) {
  struct Case {
    const char* what;
    uint8_t kind, level, display;
    uint32_t audio_path, bgm, broadcast, state;
    // Each case starts from 1, so a 1 here means that the volume was left alone.
    uint32_t ring, hset, spkr;  // phone_setup after (level + 1)
    size_t events;
    // The second number of a pair follows the message's display byte, not its level: handset level
    // 5 with display 0 gives {2, 0}. A display of 0 therefore still sends the indication.
    Windows windows;
  };
  // Levels are clamped before one is added: loudspeaker 99 becomes 15 and is stored as 16, ring 40
  // becomes 7 and is stored as 8. Loudspeaker events add up, one for audio path 1 and one for
  // background music, so both together give 2. A handset level sends its event only on audio path
  // 2.
  const Case cases[] = {
      {"ring", 0, 3, 1, 0, 0, 0, Q_CM_STATE_IDLE, 4, 1, 1, 0, {{1, 1}}},
      {"handset in handset mode", 1, 5, 0, 2, 0, 0, Q_CM_STATE_IDLE, 1, 6, 1, 1, {{2, 0}}},
      {"handset, loudspeaker mode", 1, 5, 1, 1, 0, 0, Q_CM_STATE_IDLE, 1, 6, 1, 0, {{2, 1}}},
      {"loudspeaker, with background music", 2, 4, 1, 1, 1, 0, Q_CM_STATE_IDLE, 1, 1, 5, 2, {{4, 1}}},
      {"loudspeaker, music outside idle", 2, 4, 1, 0, 1, 0, 3, 1, 1, 5, 1, {{3, 1}}},
      {"loudspeaker while paging", 2, 4, 1, 1, 0, 1, Q_CM_STATE_IDLE, 1, 1, 5, 1, {{6, 1}}},
      {"loudspeaker, no display", 2, 4, 0, 0, 0, 0, Q_CM_STATE_IDLE, 1, 1, 5, 0, {{3, 0}}},
      {"loudspeaker level beyond its steps", 2, 99, 0, 0, 0, 0, Q_CM_STATE_IDLE, 1, 1, 16, 0, {{3, 0}}},
      {"ring level beyond its steps", 0, 40, 0, 0, 0, 0, Q_CM_STATE_IDLE, 8, 1, 1, 0, {{1, 0}}},
      {"noise guard: nothing", 8, 4, 1, 2, 0, 0, Q_CM_STATE_IDLE, 1, 1, 1, 0, {}},
      {"unknown kind", 200, 4, 1, 2, 0, 0, Q_CM_STATE_IDLE, 1, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    // The cases share one handle, so the values left by the previous case must be overwritten.
    cm->phone_setup.ring_vol = cm->phone_setup.handset_vol = cm->phone_setup.speaker_vol = 1;
    cm->audio_path = c.audio_path;
    cm->bgm_state = c.bgm;
    cm->broadcast_status = c.broadcast;
    q_cm_set_state(cm, c.state);
    // Discards windows still queued from before this case, so that the comparison below sees only
    // its own.
    windows();
    platform_double::clear_calls();
    EXPECT_EQ(volume(c.kind, c.level, c.display), 1) << c.what;
    EXPECT_EQ(cm->phone_setup.ring_vol, c.ring) << c.what;
    EXPECT_EQ(cm->phone_setup.handset_vol, c.hset) << c.what;
    EXPECT_EQ(cm->phone_setup.speaker_vol, c.spkr) << c.what;
    EXPECT_EQ(events().size(), c.events) << c.what;
    EXPECT_EQ(windows(), c.windows) << c.what;
  }
}

TEST_F(VolumeMessages, TheSameHandsetLevelSendsNoEventButOpensTheWindow) {
  cm->audio_path = 2;
  // Level 3 is stored as 4, the value already there, so the event is left out although audio path
  // 2 would otherwise send it.
  cm->phone_setup.handset_vol = 4;
  EXPECT_EQ(volume(1, 3, 1), 1);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(windows(), (Windows{{2, 1}}));
}

TEST_F(VolumeMessages, TheFirstVolumeAfterARegistrationAttemptIsSilent) {
  first_ring_volume_popup = first_spk_volume_popup = 1;
  volume(0, 2, 1);
  volume(2, 2, 1);
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(first_ring_volume_popup, 0u);
  EXPECT_EQ(cm->phone_setup.ring_vol, 3u) << "the value is taken all the same";
  // Repeats the same level: the flag was used up by the first message, and a window needs no
  // change of value.
  volume(0, 2, 1);
  EXPECT_EQ(windows(), (Windows{{1, 1}}));
}

TEST_F(VolumeMessages, EachRegistrationAttemptSilencesTheFirstVolumes) {
  // The second round shows that the flags are set again by each start, not just once after
  // power-up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    q_cm_lock(cm);
    _q_cm_tmr_registerstart(cm);
    q_cm_unlock(cm);
    // The volumes are meant to be judged in idle, whatever state the registration start left
    // behind.
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    windows();
    volume(0, 2, 1);
    volume(1, 2, 1);
    volume(2, 2, 1);
    EXPECT_TRUE(windows().empty()) << "attempt " << attempt;
    volume(0, 3, 1);
    volume(1, 3, 1);
    volume(2, 3, 1);
    EXPECT_EQ(windows().size(), 3u) << "attempt " << attempt;
  }
}

TEST_F(VolumeMessages, SidetoneTransmitAndOffHookRingGoToTheVoiceSide) {
  volume(4, 3, 0);
  volume(6, 5, 0);
  // The three prefixes together must account for every recorded call, so a call of another kind
  // makes the sums differ.
  EXPECT_EQ(platform_double::calls_starting("dsp_volume_control").size() +
                platform_double::calls_starting("sidetone").size() + platform_double::calls_starting("app_").size(),
            platform_double::calls().size());
  cm->phone_setup.offring_vol = 0;
  volume(13, 5, 0);
  // Stored as sent, without the one that is added to ring, handset and loudspeaker levels.
  EXPECT_EQ(cm->phone_setup.offring_vol, 5u);
  EXPECT_EQ(app_get_volume(0, 7), 5);
}

TEST_F(VolumeMessages, OnlyKindsWithACacheSlotAreCached) {
  const uint8_t* cache = q_cm_cache_image();
  // Copies all slots, four bytes each, so that a write to a wrong slot shows up as well.
  std::vector<uint8_t> before(cache + Q_CM_IDC_DGP_VOL, cache + Q_CM_IDC_DGP_VOL + 4 * Q_CM_IDC_DGP_VOL_SLOTS);
  volume(5, 7, 1);   // key volume: no slot
  volume(12, 7, 1);  // no slot
  EXPECT_EQ(std::vector<uint8_t>(cache + Q_CM_IDC_DGP_VOL, cache + Q_CM_IDC_DGP_VOL + 4 * Q_CM_IDC_DGP_VOL_SLOTS),
            before);
  volume(6, 7, 1);  // transmit: the sidetone's slot
  // Slot 4 starts 16 bytes into the area; its byte 1 keeps the kind and byte 2 the level as
  // received, 7 and not 8.
  EXPECT_EQ(cache[Q_CM_IDC_DGP_VOL + 4 * 4 + 1], 6);
  EXPECT_EQ(cache[Q_CM_IDC_DGP_VOL + 4 * 4 + 2], 7);
  // Ends after the kind, with no level or display byte.
  auto b = body(NORMAL_DGP_VOL, {0x01, 0});
  EXPECT_EQ(q_cm_msg_normal_volume(cm, b.data(), (int)b.size()), Q_CM_ERR_LENGTH);
  // The same short body now gives the argument error, so the handle is checked before the length.
  EXPECT_EQ(q_cm_msg_normal_volume(nullptr, b.data(), (int)b.size()), Q_CM_ERR_ARGS);
}

TEST_F(VolumeMessages, InstallLoadsTheVolumeLevelsAndTones) {
  std::vector<uint8_t> b = body(NORMAL_DGPINST, {}, 192);
  // Offsets count from the start of the body, including its two header bytes; the cache copy
  // leaves those two out.
  b[5] = 1;   // ring
  b[2] = 2;   // handset receive
  b[10] = 3;  // loudspeaker receive
  b[17] = 4;
  b[3] = 5;   // sidetone
  b[19] = 6;
  b[9] = 7;   // transmit
  b[25] = 2;  // off-hook ring
  b[20] = 0;
  const uint8_t tone0[10] = {10, 10, 0, 0, 1, 0, 44, 48, 0, 0};
  memcpy(b.data() + 32, tone0, 10);
  EXPECT_EQ(q_cm_msg_normal_install(cm, b.data(), (int)b.size()), 1);
  // Ordered by volume number, not by offset: number 0 comes from byte 5, number 1 from byte 2,
  // number 7 from byte 25.
  const int expect[8] = {1, 2, 3, 4, 5, 6, 7, 2};
  for (int w = 0; w < 8; ++w) EXPECT_EQ(app_get_volume(0, w), expect[w]) << w;
  // Byte 20 was 0, for which 9 is used; a nonzero value such as the 8 below is taken as it is.
  EXPECT_EQ(cm->msg_mode, 9u);
  b[20] = 8;
  q_cm_msg_normal_install(cm, b.data(), (int)b.size());
  EXPECT_EQ(cm->msg_mode, 8u);
  EXPECT_EQ(0, memcmp(q_cm_cache_image() + Q_CM_IDC_DGPINST, b.data() + 2, Q_CM_IDC_DGPINST_SIZE));
  // too short: refused, but the cache has its copy first
  std::vector<uint8_t> s = body(NORMAL_DGPINST, {9, 9, 9}, 40);
  EXPECT_EQ(q_cm_msg_normal_install(cm, s.data(), (int)s.size()), Q_CM_ERR_LENGTH);
  EXPECT_EQ(q_cm_cache_image()[Q_CM_IDC_DGPINST], 9);
  // Byte 20 of the short body is 0 and would have set 9, so the 8 shows that nothing was applied.
  EXPECT_EQ(cm->msg_mode, 8u);
}

TEST_F(VolumeMessages, GainCodesSelectTheirRowsClampedAtBothEnds) {
  // Two codes share a row, starting at 16: 18 gives (18 - 16) / 2 = 1, 47 gives 15, and 200 is
  // held at 15.
  const int tx[][2] = {{15, 0}, {16, 0}, {17, 0}, {18, 1}, {47, 15}, {48, 15}, {200, 15}};
  for (auto& c : tx) EXPECT_EQ(q_cm_gain_row_handset_tx(c[0]), c[1]) << c[0];
  // The same steps of two, but starting at 14: 16 gives row 1 and 45 gives row 15.
  const int rx[][2] = {{13, 0}, {14, 0}, {16, 1}, {45, 15}, {46, 15}, {255, 15}};
  for (auto& c : rx) EXPECT_EQ(q_cm_gain_row_rx(c[0]), c[1]) << c[0];
  // Here the row is half the code, at most 23: 45 gives 22 and 10 gives 5. The second argument
  // makes no difference for 46 and 47.
  const int spk[][3] = {{47, 0, 23}, {46, 0, 23}, {46, 9, 23}, {47, 9, 23}, {45, 9, 22}, {10, 3, 5}, {0, 12, 0}};
  for (auto& c : spk) EXPECT_EQ(q_cm_gain_row_speaker_rx(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST_F(VolumeMessages, DspValueLoadsGainsFrameJitterTosAndRingVolumes) {
  std::vector<uint8_t> b = body(NORMAL_DSP_VALUE, {}, 60);
  for (int i = 0; i < 8; ++i) {
    b[2 + i] = (uint8_t)(16 + 2 * i);   // handset transmit rows 0..7
    b[10 + i] = 200;                    // handset receive: last row
    b[36 + i] = 0;                      // loudspeaker transmit: first row
  }
  for (int i = 0; i < 16; ++i) b[44 + i] = 47;  // loudspeaker receive: row 23
  // Counted in units of ten: 2 gives a frame size of 20.
  b[18] = 2;
  b[19] = 120;
  b[20] = 0xB8;
  for (int i = 0; i < 8; ++i) b[21 + i] = i == 3 ? 0xFF : (uint8_t)(10 + i);
  cm->phone_setup.ring_vol_table[3] = 77;
  EXPECT_EQ(q_cm_msg_normal_dsp_value(cm, b.data(), (int)b.size()), 1);
  EXPECT_EQ(get_framesize_for_70W(), 20u);
  EXPECT_EQ(get_framesize_org_for_70W(), 20u);
  EXPECT_EQ(get_jitter_for_70W(), 120u);
  EXPECT_EQ(get_tos_for_70W(), 0xB8u);
  EXPECT_EQ(kp_get_tos(), 0xB8);   // the one store the voice sockets read
  const int d_tx[8] = {33, 36, 39, 42, 45, 48, 51, 54};
  // From row 4 on these values part from d_tx, and aHandSet_Aer_tx_d_Gain_T holds -9 in place of
  // 0.
  const int a_tx[8] = {33, 36, 39, 42, 53, 57, 60, 63};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dHandSet_AnalogTx_Gain_T[i], d_tx[i]) << i;
    EXPECT_EQ(aHandSet_AnalogTx_Gain_T[i], a_tx[i]) << i;
    EXPECT_EQ(aHandSet_Aer_tx_d_Gain_T[i], i < 4 ? 0 : -9) << i;
    EXPECT_EQ(HandSet_AnalogRx_Gain_T[i], -3);
    EXPECT_EQ(HandSet_Aer_rx_d_Gain_T[i], 28);
    EXPECT_EQ(hs_tone_level[i], 20675);
    EXPECT_EQ(Speaker_AnalogTx_Gain_T[i], 51);
  }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Speaker_AnalogRx_Gain_T[i], -6) << i;
    EXPECT_EQ(Speaker_Aer_rx_d_Gain_T[i], 25) << i;
  }
  EXPECT_EQ(hf_tone_level[7], 7770);
  EXPECT_EQ(hf_tone_level[8], 3093) << "steps 8 to 15 keep their tone levels";
  EXPECT_EQ(cm->phone_setup.ring_vol_table[3], 77u) << "0xFF leaves an entry";
  EXPECT_EQ(cm->phone_setup.ring_vol_table[4], 14u);
  settle();
  std::vector<std::vector<uint8_t>> rv;
  for (auto& i : app->indications())
    if (AppDouble::id_of(i) == Q_KV_CM_IND_RING_VOLUME) rv.push_back(i);
  ASSERT_EQ(rv.size(), 1u);
  QCmIndRingVolume r = AppDouble::ind(rv[0], q_cm_decode_ind_ring_volume);
  // The indication carries the merged table, so entry 3 shows the kept 77 and not the 0xFF of the
  // message.
  EXPECT_EQ(std::vector<uint8_t>(r.level, r.level + 8), (std::vector<uint8_t>{10, 11, 12, 77, 14, 15, 16, 17}));

  b[18] = 0;
  q_cm_msg_normal_dsp_value(cm, b.data(), (int)b.size());
  EXPECT_EQ(get_framesize_for_70W(), 100u) << "0 is taken as 10";
  // The cache keeps the raw message, with byte 18 still 0 and not the 10 used in its place.
  EXPECT_EQ(0, memcmp(q_cm_cache_image() + Q_CM_IDC_DSP_VALUE, b.data() + 2, Q_CM_IDC_DSP_VALUE_SIZE));
  std::vector<uint8_t> s = body(NORMAL_DSP_VALUE, {}, 30);
  EXPECT_EQ(q_cm_msg_normal_dsp_value(cm, s.data(), (int)s.size()), Q_CM_ERR_LENGTH);
}

TEST_F(VolumeMessages, TheGainTableShowsWhatDspValueLoaded) {
  std::vector<uint8_t> b = body(NORMAL_DSP_VALUE, {}, 60);
  for (int i = 0; i < 8; ++i) {
    b[2 + i] = (uint8_t)(16 + 2 * i);
    b[10 + i] = 200;   // handset receive: last row, tone level 20675
    b[36 + i] = 0;
  }
  for (int i = 0; i < 16; ++i) b[44 + i] = 47;
  b[18] = 2;
  ASSERT_EQ(q_cm_msg_normal_dsp_value(cm, b.data(), (int)b.size()), 1);
  console();   // what came before
  show_gain_table(1);
  std::string out = console();
  EXPECT_NE(out.find("(-03,028)  (033,000)  (-06,025)  (051,000)   (20675)    (07770)\n"), std::string::npos) << out;
  // The last handset step shows 54 with 0, the dHandSet value; aHandSet holds 63 with -9 for the
  // same row.
  EXPECT_NE(out.find("(-03,028)  (054,000)  (-06,025)  (051,000)   (20675)    (07770)\n"), std::string::npos) << out;
  // Steps 8 to 15 exist for loudspeaker receive only, so the handset and transmit columns stay
  // blank.
  EXPECT_NE(out.find("                      (-06,025)                         (03093)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("(02920)    (02920)"), std::string::npos) << "the start tone levels are gone";
}

}  // namespace
