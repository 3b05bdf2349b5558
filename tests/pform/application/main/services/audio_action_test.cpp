// The call manager's audio requests: each audio-path event, tone, ring, beep
// and volume request reaches the voice services with its arguments, and the
// audio-path words of the control block follow.
#include "pform/application/main/audio_action.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/voice_services.h"
#include "sim/sim.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"
#include "support/voice_double.h"

namespace {

using Calls = std::vector<std::string>;

// Starts every test with a zeroed control block, no recording, coding and packet time 0, and no
// protocol callback. The voice double records the calls, so a test can compare the exact list.
class AudioTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    platform_double::reset();
    std::memset(&main_mcb, 0, sizeof main_mcb);
    recording_option = 0;
    g_tx_coding_type = 0;
    g_ptime = 0;
    voice_double::install();
    platform_register_protocol_type(nullptr);
  }
  void TearDown() override {
    // The voice services and the protocol callback are registered globally and are taken out
    // again, so that later tests do not reach this double.
    voice_double::remove();
    platform_register_protocol_type(nullptr);
    ManualClockTest::TearDown();
  }
};

// Registered as the protocol callback for rows whose protocol field is not zero; the others run
// with no callback at all.
int protocol_one() { return 1; }

// One event with the control block before it and what must be true after it. The hook word has no
// after value because the handler must leave it alone.
struct PathCase {
  const char* name;
  uint32_t speaker, headset, hook, mute;
  int protocol;
  uint8_t event, arg;
  Calls calls;
  uint32_t speaker_after, headset_after, mute_after;
  const char* console;   // a text the handler prints, or null
};

// The argument 1 marks the rows named check. The audio-path words change even where no voice call
// is made: speaker off on-hook calls nothing, yet speaker goes from 1 to 0. Release mute connects
// the path again only with the speaker on, and speaker mic off acts only with protocol 1 and the
// speaker on.
const PathCase kPath[] = {
    {"speaker on, check, handset mode", 0, 0, 1, 0, 0, 0, 1, {"dsp_tone_off(0)", "app_speaker_reconfig(0)"}, 1, 0, 0, nullptr},
    {"speaker on, check, headset mode", 0, 1, 1, 0, 0, 0, 1, {}, 1, 1, 0, nullptr},
    {"speaker on off-hook: listen mode", 0, 0, 1, 0, 0, 0, 0, {"app_speaker_listen(0)"}, 1, 0, 0, nullptr},
    {"speaker on on-hook: speakerphone", 0, 0, 0, 0, 0, 0, 0, {"dsp_tone_off(0)", "app_speaker_reconfig(0)"}, 1, 0, 0, nullptr},
    {"speaker on in headset mode: listen", 0, 1, 0, 0, 0, 0, 0, {"app_speaker_listen(0)"}, 1, 1, 0,
     "Headset mode. event 'speaker on' - common listen mode\n"},
    {"speaker off, check", 1, 0, 0, 0, 0, 1, 1, {"app_handset_reconfig(0)"}, 0, 0, 0, nullptr},
    {"speaker off, check, headset", 1, 1, 0, 0, 0, 1, 1, {}, 0, 1, 0, nullptr},
    {"speaker off on-hook: skip", 1, 0, 0, 0, 0, 1, 0, {}, 0, 0, 0, nullptr},
    {"speaker off off-hook: handset", 1, 0, 1, 0, 0, 1, 0, {"app_handset_reconfig(0)"}, 0, 0, 0, nullptr},
    {"speaker off in headset mode", 1, 1, 0, 0, 1, 1, 0, {"app_handset_reconfig(0)"}, 0, 1, 0, nullptr},
    {"mute on, handset", 0, 0, 1, 0, 0, 2, 0, {"dsp_conf_disconnect(0, 0, 0, 0, 1)"}, 0, 0, 1, nullptr},
    {"mute on, speaker", 1, 0, 0, 0, 0, 2, 0, {"dsp_conf_disconnect(0, 0, 0, 0, 1)", "app_mic_reconfig(0, 0)"}, 1, 0, 1, nullptr},
    {"mute off, handset", 0, 0, 1, 1, 0, 3, 0, {"dsp_conf_connect(0, 0, 0, 0, 1)"}, 0, 0, 0, nullptr},
    {"mute off, speaker", 1, 0, 0, 1, 0, 3, 0, {"dsp_conf_connect(0, 0, 0, 0, 1)", "app_mic_reconfig(0, 1)"}, 1, 0, 0, nullptr},
    {"headset on", 0, 0, 0, 0, 0, 4, 0, {"app_handset_reconfig(0)"}, 0, 1, 0, nullptr},
    {"headset off", 0, 1, 0, 0, 0, 5, 0, {"app_speaker_reconfig(0)"}, 0, 0, 0, nullptr},
    {"release mute, speaker", 1, 0, 0, 1, 0, 6, 0, {"dsp_conf_connect(0, 0, 0, 0, 1)", "app_mic_reconfig(0, 1)"}, 1, 0, 0, nullptr},
    {"release mute, handset", 0, 0, 1, 1, 0, 6, 0, {}, 0, 0, 0, nullptr},
    {"release mute, not muted", 1, 0, 0, 0, 0, 6, 0, {}, 1, 0, 0, nullptr},
    {"speaker mic off, key-phone PBX", 1, 0, 0, 0, 1, 7, 0, {"app_mic_reconfig(0, 0)"}, 1, 0, 1, "SPK mode.... MIC Off !!!\n"},
    {"speaker mic off, IAP PBX", 1, 0, 0, 0, 0, 7, 0, {}, 1, 0, 0, nullptr},
    {"speaker mic off, handset", 0, 0, 1, 0, 1, 7, 0, {}, 0, 0, 0, nullptr},
    {"unknown event", 0, 0, 0, 0, 0, 8, 0, {}, 0, 0, 0, "Unknown dsp_action\n\n"},
};

TEST_F(AudioTest, EveryPathEventReachesTheVoiceServices) {
  for (const PathCase& c : kPath) {
    SCOPED_TRACE(c.name);
    // All four words are written for each row, because the row before may have changed them. This
    // keeps the rows independent of their order.
    main_mcb.speaker = c.speaker;
    main_mcb.headset = c.headset;
    main_mcb.hook_status = c.hook;
    main_mcb.mute = c.mute;
    platform_register_protocol_type(c.protocol ? protocol_one : nullptr);
    platform_double::clear_calls();
    sim::ConsoleCapture cap;
    // The result is 1 for every row, the unknown event included, so it does not tell whether
    // anything was done.
    EXPECT_EQ(dsp_action_api(c.event, c.arg), 1);
    EXPECT_EQ(platform_double::calls(), c.calls);
    EXPECT_EQ(main_mcb.speaker, c.speaker_after);
    EXPECT_EQ(main_mcb.headset, c.headset_after);
    EXPECT_EQ(main_mcb.mute, c.mute_after);
    EXPECT_EQ(main_mcb.hook_status, c.hook) << "the hook word is MAIN's";
    if (c.console) {
      EXPECT_NE(cap.text().find(c.console), std::string::npos) << cap.text();
    }
  }
}

TEST_F(AudioTest, SpeakerOffOnHookTracesTheSkip) {
  // The fixture has zeroed the control block, so the test registers a trace key itself and stores
  // it in the slot for SM before the request.
  int key = gg_spy_table_add_entry("SM", 0);
  main_mcb.spy[MCB_SPY_SM] = (uint16_t)key;
  main_mcb.speaker = 1;
  sim::ConsoleCapture cap;
  dsp_action_api(DSP_ACTION_SPEAKER_OFF, 0);
  settle();
  EXPECT_NE(cap.text().find("KP: skip mode. (Hook On and Handset Mode)"), std::string::npos) << cap.text();
  EXPECT_EQ(main_mcb.speaker, 0u);
}

// One tone, ring or volume request and the calls it must lead to. An empty list means that the
// event is ignored.
struct Request {
  const char* name;
  int kind;   // 1 tone, 2 ring, 4 volume
  uint8_t event, arg;
  Calls calls;
};

// Tone events 16 to 31 stand for tones 0 to 15, so event 31 asks for tone 15. Ring events 1 to 16
// stand for rings 0 to 15 in the same way. The ignored rows sit just outside these ranges. An
// argument of 255 becomes 0 for a tone but reaches a ring unchanged.
const Request kRequests[] = {
    {"tone off", 1, 0, 7, {"kp_tone_off(0)"}},
    {"tone 0 with 255", 1, 16, 255, {"kp_tone_on(0, 0, 0)"}},
    {"tone 0 with 0", 1, 16, 0, {"kp_tone_on(0, 0, 0)"}},
    {"tone 15 with 9", 1, 31, 9, {"kp_tone_on(0, 15, 9)"}},
    {"tone event 15 ignored", 1, 15, 9, {}},
    {"tone event 32 ignored", 1, 32, 9, {}},
    {"ring off", 2, 0, 0, {"kp_ring_off(0)"}},
    {"ring 0", 2, 1, 4, {"kp_ring_on(0, 0, 4)"}},
    {"ring 15", 2, 16, 255, {"kp_ring_on(0, 15, 255)"}},
    {"ring event 17 ignored", 2, 17, 1, {}},
    {"ring volume", 4, 0, 5, {"ring_volume_control(0, 5)"}},
    {"handset volume", 4, 1, 6, {"dsp_volume_control(0, 32768, 6)"}},
    {"speaker volume", 4, 2, 3, {"dsp_volume_control(0, 8192, 3)"}},
    {"sidetone", 4, 4, 2, {"sidetone_enable(2, 0)"}},
    {"off-hook ring volume", 4, 13, 7, {"offhook_ring_volume_control(0, 7)"}},
    {"volume event 5 ignored", 4, 5, 7, {}},
    {"volume event 14 ignored", 4, 14, 7, {}},
};

TEST_F(AudioTest, TonesRingsAndVolumesCarryTheirArguments) {
  for (const Request& r : kRequests) {
    SCOPED_TRACE(r.name);
    platform_double::clear_calls();
    // The kind selects which of the three entry points gets the event, as the same number means
    // something else in each: event 1 is a ring in one and the handset volume in another.
    if (r.kind == 1) dsp_tone_action_api(r.event, r.arg);
    if (r.kind == 2) dsp_ringtone_action_api(r.event, r.arg);
    if (r.kind == 4) dsp_volume_action_api(r.event, r.arg);
    EXPECT_EQ(platform_double::calls(), r.calls);
  }
}

TEST_F(AudioTest, VolumeLevelsOfTheChannelBlock) {
  // Events 3, 4 and 6 store their level in channel block 0 at the index of the event. For event 3
  // a value of 20 becomes 15, while 9 is kept as it is.
  dsp_volume_action_api(3, 20);
  EXPECT_EQ(main_mcb.ccb[0].volume[3], 15) << "the fourth level is capped at 15";
  dsp_volume_action_api(3, 9);
  EXPECT_EQ(main_mcb.ccb[0].volume[3], 9);
  dsp_volume_action_api(4, 6);
  EXPECT_EQ(main_mcb.ccb[0].volume[4], 6);
  dsp_volume_action_api(6, 11);
  EXPECT_EQ(main_mcb.ccb[0].volume[6], 11);
}

TEST_F(AudioTest, BeepRebuildsChannelOneWithTheCallsCoding) {
  // Values other than zero, so that app_open_channel(1, 3, 20) proves that coding and packet time
  // were taken from these globals.
  g_tx_coding_type = 3;
  g_ptime = 20;
  // Headset or off-hook gives voice mode 0. With neither of them the channel is opened in mode 1.
  struct { uint32_t headset, hook; const char* mode; } cases[] = {
      {1, 0, "app_voice_mode(1, 0)"}, {0, 1, "app_voice_mode(1, 0)"}, {0, 0, "app_voice_mode(1, 1)"}};
  for (auto& c : cases) {
    main_mcb.headset = c.headset;
    main_mcb.hook_status = c.hook;
    platform_double::clear_calls();
    dsp_beeptone_action_api(5);
    EXPECT_EQ(platform_double::calls(), (Calls{"app_close_channel(1)", "app_open_channel(1, 3, 20)", c.mode,
                                               "enable_beeptone()", "kp_beep_on(1, 5)"}));
  }
  // With recording on, the channel must not be closed and opened again, so the beep itself is the
  // only call left.
  recording_option = 1;
  platform_double::clear_calls();
  dsp_beeptone_action_api(2);
  EXPECT_EQ(platform_double::calls(), (Calls{"kp_beep_on(1, 2)"})) << "recording keeps channel 1";
}

TEST_F(AudioTest, DspFailureRestartsTheDsp) {
  // Both words are set and the restart carries 1. In the next test the control block is zero and
  // request 6 restarts with 0.
  main_mcb.dsp_downloaded = 1;
  main_mcb.rtp_running = 1;
  dsp_error_action_api();
  EXPECT_EQ(platform_double::calls(), (Calls{"dsp_restart(1)"}));
  EXPECT_EQ(main_mcb.dsp_downloaded, 1u);
}

TEST_F(AudioTest, RequestsOfTheCallManagerReachTheHandlers) {
  struct Case { uint32_t event, a1, a2; Calls calls; };
  // The first number picks the handler: 0 path, 1 tone, 2 ring, 3 beep, 4 volume, 6 restart and 8
  // a DTMF key; 5 does nothing. With the byte cut, 0x100 becomes 0 and 0x104 becomes 4. The beep
  // row expects mode 1 because neither headset nor hook is set.
  static const Case kCases[] = {
      {0, 2, 0x100, {"dsp_conf_disconnect(0, 0, 0, 0, 1)"}},   // arguments are taken as bytes
      {1, 17, 0x104, {"kp_tone_on(0, 1, 4)"}},
      {2, 3, 1, {"kp_ring_on(0, 2, 1)"}},
      {2, 1, 5, {"kp_ring_on(0, 0, 5)"}},                      // and the auto-answer test's ring, off
      {3, 9, 0, {"app_close_channel(1)", "app_open_channel(1, 0, 0)", "app_voice_mode(1, 1)", "enable_beeptone()",
                 "kp_beep_on(1, 9)"}},
      {4, 1, 5, {"dsp_volume_control(0, 32768, 5)"}},
      {6, 0, 0, {"dsp_restart(0)"}},
      {8, 0x35, 0, {"key_buffer_for_dtmf(0, 53)"}},
      {5, 0, 0, {}},
  };
  for (auto& c : kCases) {
    platform_double::clear_calls();
    EXPECT_EQ(cm_send_to_dsp_message(c.event, c.a1, c.a2), 1);
    EXPECT_EQ(platform_double::calls(), c.calls) << "event " << c.event;
  }
}

TEST_F(AudioTest, RtpStartNeedsAPacketTimeOfTenOrMore) {
  sysClkRateSet(500);
  // Eight different numbers, so the 2 and the 6 in the control call can be matched to the second
  // word of each address.
  const uint32_t local[4] = {1, 2, 3, 4}, remote[4] = {5, 6, 7, 8};
  // A packet time of 5 is below the limit, and 7 in the next call is no known event. Both return 1
  // without any voice call.
  EXPECT_EQ(cm_send_to_rtp_message(0, 3, 5, local, remote), 1);
  EXPECT_EQ(cm_send_to_rtp_message(7, 3, 20, local, remote), 1);
  EXPECT_TRUE(platform_double::calls().empty());
  std::atomic<bool> done{false};
  // The start takes simulated time, so it runs in a task while the test moves the clock on, for at
  // most 50 steps of 100 ms.
  spawn_fn("tCmTest", [&] {
    cm_send_to_rtp_message(0, 3, 10, local, remote);
    done = true;
  });
  for (int i = 0; i < 50 && !done; ++i) advance_ms(100);
  ASSERT_TRUE(done.load());
  EXPECT_EQ(main_mcb.rtp_running, 1u);
  EXPECT_EQ(platform_double::calls().back(), "rtp_manager_control(32, 0, 2, 6, 10, 17, 0)");
  platform_double::clear_calls();
  // The stop passes no addresses and a packet time of 0, yet its control call carries the same 2,
  // 6, 10 and 17. They must have been kept from the start.
  cm_send_to_rtp_message(1, 0, 0, nullptr, nullptr);
  EXPECT_EQ(main_mcb.rtp_running, 0u);
  EXPECT_EQ(platform_double::calls(), (Calls{"rtp_manager_control(33, 0, 2, 6, 10, 17, 3)", "app_idle_mode(0)"}));
}

TEST_F(AudioTest, WithoutVoiceServicesRequestsAreDroppedAndCounted) {
  voice_double::remove();
  // The counter is compared with its earlier value because it may already hold drops from other
  // tests.
  uint32_t before = platform_voice_dropped();
  sim::ConsoleCapture cap;
  dsp_tone_action_api(16, 1);
  // The same request again: two drops must count as two, even when nothing differs between them.
  dsp_tone_action_api(16, 1);
  EXPECT_EQ(platform_voice_dropped(), before + 2);
  EXPECT_TRUE(platform_double::calls().empty());
}

}  // namespace
