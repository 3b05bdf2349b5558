// The PBX's call, display and LED messages as the CM task handles them, in
// both protocol families: the clock set from the date message and the
// nightly restart's conditions, the tones, rings and beeps at the voice
// services, the display text, the call timer, the call log, the LEDs and
// icons; and the telephone's EVENT_DATA and DIGIT_STR byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_call_msg.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_led.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

// Tests that loop over these run their whole body once per family inside a single fixture, so
// whatever the first pass leaves in the handle, the cache or the recorded calls is still there for
// the second. Such loops therefore start by draining, clearing or resetting what they are about to
// judge.
const int kFamilies[] = {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP};

// Feeds one PBX datagram at a time to the CM and judges it by four traces: the handler's result,
// the fields of cm, the calls recorded by the platform doubles and the indications that reached
// the application double. Frames the telephone sends are collected at pbx_.
class PbxMessages : public CmWorld {
 protected:
  // The base class goes first because the lines below already use cm. The telephone is made idle
  // and registered, since several handlers answer Q_CM_ERR_UNREGISTERED or 0 in the UNREGISTER
  // state and would not get as far as the behaviour under test.
  void SetUp() override {
    CmWorld::SetUp();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    voice_double::install();
    // a registered telephone that has sent its PHONE_START
    phone_start_first_send = 1;
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->is_req_data_end = 1;
    // Setting the state may itself have reached the doubles; from here on the recorded calls
    // belong to the test.
    platform_double::clear_calls();
  }
  // Undoes the settings that are not part of the fixture object. A ring player registered by a
  // test is a local variable of that test, so its registration is withdrawn here, and the family
  // returns to KP because many tests rely on it without setting it.
  void TearDown() override {
    voice_double::remove();
    pm_register_ring_player(nullptr);
    pm_ring_off();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // A NORMAL or LARGE message from the PBX; the handler's result.
  int normal(uint8_t sid, std::vector<uint8_t> data) {
    // The data starts at body byte 2, so index i in a test's list is body byte i + 2; paging's
    // d[19], for example, is body byte 21.
    from_pbx(iap_datagram(_header, 0x10, sid, std::move(data)));
    // The result is read from the receive statistics, so this works only for handlers that have
    // finished when from_pbx() comes back. The restart test, whose handler does not return, has to
    // send its datagram another way.
    return q_cm_recv_stats().last_handler_result;
  }
  // Differs from normal() only in the group byte, 0x11 instead of 0x10; the same sid means a
  // different message in each group.
  int large(uint8_t sid, std::vector<uint8_t> data) {
    from_pbx(iap_datagram(_header, 0x11, sid, std::move(data)));
    return q_cm_recv_stats().last_handler_result;
  }
  // Reading the indications also removes them from the application double, and those with another
  // id are dropped here. To check two kinds from the same message, take app->indications() once
  // and sort it out in the test.
  std::vector<std::vector<uint8_t>> inds(uint32_t id) {
    std::vector<std::vector<uint8_t>> v;
    for (auto& i : app->indications())
      if (AppDouble::id_of(i) == id) v.push_back(i);
    return v;
  }
  // Matches by the start of the recorded text and removes nothing, so calls pile up until
  // platform_double::clear_calls().
  std::vector<std::string> voice_calls(const std::string& prefix) { return platform_double::calls_starting(prefix); }
  std::unique_ptr<AppDouble> app;
};

// ---------------------------------------------------------------- senders

TEST_F(PbxMessages, EventDataAndDigitStrGoOutByteForByte) {
  // The third and fourth bytes of each frame are v_port, and the two after them give the length of
  // the whole frame: 0x0E is 14 for an event. For the digits it is 12 + 16 + 2 = 30 (0x1E) in the
  // KP family and 12 + 16 + 4 = 32 (0x20) in the IAP family.
  for (int family : kFamilies) {
    set_protocol_type(family);
    pbx_->drain();
    cm->v_port = 0x0101;
    cm->hook = 1;
    // The senders are called directly and not through a received message, so the test has to hold
    // the CM lock itself while they work on the handle.
    q_cm_lock(cm);
    EXPECT_EQ(q_cm_send_event_data(cm, Q_CM_EVENT_HOOK_OFF, 0), 1);
    EXPECT_EQ(q_cm_send_digit_str(cm, "0123*#", 7), 1);
    EXPECT_EQ(q_cm_send_enbloc_handset_mode(cm, 2), 1);
    q_cm_unlock(cm);
    settle();
    auto got = pbx_->drain();
    ASSERT_EQ(got.size(), 3u) << family;
    EXPECT_EQ(hex(got[0].bytes), "7E 80 01 01 00 0E 02 8B 10 11 27 00 01 00");
    // Two digits share a byte, '*' becomes A and '#' becomes B, so "0123*#" packs to 01 23 AB. The
    // rest of the 16 bytes is filled with FF. Only the KP form carries the last argument, 7,
    // behind the digits.
    std::string digits = "01 23 AB FF FF FF FF FF FF FF FF FF FF FF FF FF";
    if (family == Q_CM_PROTOCOL_KP)
      EXPECT_EQ(hex(got[1].bytes), "7E 80 01 01 00 1E 02 8B 10 11 27 05 " + digits + " 01 07");
    else
      EXPECT_EQ(hex(got[1].bytes), "7E 80 01 01 00 20 02 8B 10 11 27 05 " + digits + " 01 FF FF FF");
    EXPECT_EQ(hex(got[2].bytes), "7E 80 01 01 00 0E 02 8B 10 11 27 65 02 00");
    EXPECT_EQ(got[0].port, 6000);
  }
}

// The digit field is 16 bytes at offset 12 and holds 32 digits. Of the 36 digits given, the last
// four (3456) are dropped. A blank inside a number empties the whole field instead of sending the
// digits before it, yet the frame still goes out.
TEST_F(PbxMessages, DigitStrCutsLongNumbersAndRefusesOtherCharacters) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  pbx_->drain();
  q_cm_lock(cm);
  q_cm_send_digit_str(cm, "123456789012345678901234567890123456", 0);
  q_cm_send_digit_str(cm, "12 34", 0);
  q_cm_unlock(cm);
  settle();
  auto got = pbx_->drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(hex(std::vector<uint8_t>(got[0].bytes.begin() + 12, got[0].bytes.begin() + 28)),
            "12 34 56 78 90 12 34 56 78 90 12 34 56 78 90 12");
  EXPECT_EQ(hex(std::vector<uint8_t>(got[1].bytes.begin() + 12, got[1].bytes.begin() + 28)),
            "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
}

TEST_F(PbxMessages, IapCallMessagesGoToTheCallManagerNodeWhenNamed) {
  TestUdp node(0x7F000005, 6000);  // 127.0.0.5
  ASSERT_TRUE(node.ok());
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // The address stays set for both sends, so the family alone decides where each one goes. The
  // digits 3 and 4 differ so that byte 13 tells which frame arrived at which socket.
  cm->cm_ip = 0x7F000005;
  q_cm_lock(cm);
  q_cm_send_event_data(cm, Q_CM_EVENT_DIGIT, 3);
  set_protocol_type(Q_CM_PROTOCOL_KP);
  q_cm_send_event_data(cm, Q_CM_EVENT_DIGIT, 4);
  q_cm_unlock(cm);
  settle();
  auto at_node = node.drain();
  auto at_pbx = pbx_->drain();
  ASSERT_EQ(at_node.size(), 1u);
  EXPECT_EQ(at_node[0].bytes[13], 3);
  ASSERT_EQ(at_pbx.size(), 1u) << "the KP family always sends to the PBX in use";
  EXPECT_EQ(at_pbx[0].bytes[13], 4);
}

// One of the four events may reach the DTMF sender: value 11 passes, 12 is beyond what it takes, a
// KEY event is no digit, and the last digit is sent with dtmf_send switched off.
TEST_F(PbxMessages, InBandDigitsGoToTheDtmfSenderAfterTheEvent) {
  cm->dtmf_send = 1;
  q_cm_lock(cm);
  q_cm_send_event_data(cm, Q_CM_EVENT_DIGIT, 11);
  q_cm_send_event_data(cm, Q_CM_EVENT_DIGIT, 12);
  q_cm_send_event_data(cm, Q_CM_EVENT_KEY, 5);
  cm->dtmf_send = 0;
  q_cm_send_event_data(cm, Q_CM_EVENT_DIGIT, 1);
  q_cm_unlock(cm);
  auto dtmf = voice_calls("key_buffer_for_dtmf");
  ASSERT_EQ(dtmf.size(), 1u);
  EXPECT_EQ(dtmf[0], "key_buffer_for_dtmf(0, 11)");
}

// ---------------------------------------------------------------- tones, rings, beeps

std::vector<std::string> g_ring_played;
// The player's two functions get no context argument, so they write to a file-level list. A test
// that compares the list has to clear it first.
int play_ring(int ring, int volume) {
  g_ring_played.push_back("play(" + std::to_string(ring) + ", " + std::to_string(volume) + ")");
  return 0;
}
int stop_ring() {
  g_ring_played.push_back("stop");
  return 0;
}

// For the two tones tried, the tone number handed to the voice service is the message code less
// 0x10: 0x10 gives 0 and 0x16 gives 6. Code 0x00 switches the tone off.
TEST_F(PbxMessages, TonesRingsAndBeepsReachTheVoiceServices) {
  for (int family : kFamilies) {
    set_protocol_type(family);
    platform_double::clear_calls();
    cm->state = Q_CM_STATE_IDLE;
    EXPECT_EQ(normal(0x14, {0, 0x10, 3}), 1);    // dial tone, count 3
    EXPECT_EQ(normal(0x14, {0, 0x16, 0}), 1);    // ring-back
    EXPECT_EQ(normal(0x14, {0, 0x00, 0}), 1);    // tone off
    // The refusal shows twice: in the result 10 and in the missing entry in the list below, which
    // has five calls for six messages.
    EXPECT_EQ(normal(0x14, {0, 0x05, 1}), 10);   // no such tone
    EXPECT_EQ(normal(0x17, {0, 2}), 1);          // beep 2 plays beep 3
    EXPECT_EQ(normal(0x16, {0, 4, 0, 0}), 1);    // loudspeaker ring 4 plays code 5
    std::vector<std::string> want = {"kp_tone_on(0, 0, 3)", "kp_tone_on(0, 6, 0)", "kp_tone_off(0)",
                                     "kp_beep_on(1, 3)", "kp_ring_on(0, 4, 2)"};
    std::vector<std::string> got;
    // Only the kp_ calls are compared, in their exact order; other platform calls made in between
    // do not disturb the test.
    for (auto& c : platform_double::calls())
      if (c.rfind("kp_", 0) == 0) got.push_back(c);
    EXPECT_EQ(got, want) << family;
  }
}

// All three preconditions are set by hand: dialling, handset down, loudspeaker off. The ring
// message must then select audio path 1 by itself.
TEST_F(PbxMessages, TheRingOnLoudspeakerWhileDiallingOnHookSwitchesTheLoudspeakerOn) {
  cm->state = Q_CM_STATE_OVERLAP_DIAL;
  cm->hook = 0;
  cm->speaker = 0;
  EXPECT_EQ(normal(0x16, {0, 1, 0, 0}), 1);
  EXPECT_EQ(cm->audio_path, 1u);
  // Fails only if neither voice service was called; either one of them is enough.
  EXPECT_FALSE(voice_calls("app_speaker_reconfig").empty() && voice_calls("app_voice_mode").empty());
  EXPECT_EQ(normal(0x16, {0, 1}), Q_CM_ERR_LENGTH);
}

// The PBX's ring number only decides between on, off and refused. What sounds is ring_color 7 at
// ring_vol 3, so number 9 after number 5 starts nothing new and a single "play(7, 3)" is recorded.
TEST_F(PbxMessages, DgpRingPlaysTheTelephonesOwnRingColourUnlessInMannerMode) {
  g_ring_played.clear();
  PmRingPlayer player{play_ring, stop_ring};
  pm_register_ring_player(&player);
  cm->phone_setup.ring_color = 7;
  cm->phone_setup.ring_vol = 3;
  EXPECT_EQ(normal(0x18, {0, 5, 0, 0}), 1);
  EXPECT_EQ(normal(0x18, {0, 9, 0, 0}), 1) << "another PBX ring number: the same ring sounds on";
  EXPECT_EQ(pm_ring_state().on, 1);
  EXPECT_EQ(pm_ring_state().id, 7);
  // A number that is out of range is refused while the ring is still on; the "stop" in the list
  // comes from the ring-off message that follows.
  EXPECT_EQ(normal(0x18, {0, 17, 0, 0}), Q_CM_ERR_RING);
  cm->manner_mode = 1;
  EXPECT_EQ(normal(0x18, {0, 0, 0, 0}), 1) << "ring off even in manner mode";
  EXPECT_EQ(pm_ring_state().on, 0);
  EXPECT_EQ(normal(0x18, {0, 5, 0, 0}), 1);
  EXPECT_EQ(pm_ring_state().on, 0) << "manner mode rings nothing";
  // Two entries for all the messages above: the second ring number, the refused one and the ring
  // in manner mode must not have touched the player.
  EXPECT_EQ(g_ring_played, (std::vector<std::string>{"play(7, 3)", "stop"}));
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(normal(0x18, {0, 5, 0, 0}), Q_CM_ERR_UNREGISTERED);
}

// ---------------------------------------------------------------- date and time

std::vector<uint8_t> date(int wday, int day, int month, int hour, int minute, int second, int year) {
  // Laid out as the message has it: two leading bytes, then weekday to year. The month counts from
  // 1 and the year has two digits, so month 3 of year 26 reads back as tm_mon 2 and tm_year 126.
  // The casts let a test pass values that are out of range, such as hour 24.
  return {0, 0, (uint8_t)wday, (uint8_t)day, (uint8_t)month, (uint8_t)hour, (uint8_t)minute, (uint8_t)second,
          (uint8_t)year};
}
// Reads the clock back as local time. The tests compare this with the message's fields directly,
// because the PBX sends local time: 10:20 in the message must read as 10:20 here.
QTm local() {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  return t;
}

TEST_F(PbxMessages, DgpDateSetsTheClockOncePerMinute) {
  for (int family : kFamilies) {
    set_protocol_type(family);
    // The handler remembers the minute it last took. Without the reset, a date left from an
    // earlier test could count as the same minute and be ignored.
    q_cm_normal_reset();
    app->indications();
    // The counter is not reset between tests or passes, so only its growth from this value is
    // checked.
    uint32_t count = time_refresh_count;
    EXPECT_EQ(normal(0x0F, date(0, 15, 3, 10, 20, 30, 26)), 1);
    QTm t = local();
    EXPECT_EQ(t.tm_year, 126);
    EXPECT_EQ(t.tm_mon, 2);
    EXPECT_EQ(t.tm_mday, 15);
    EXPECT_EQ(t.tm_hour, 10);
    EXPECT_EQ(t.tm_min, 20);
    // The clock may tick between the message and the reading, hence the second of tolerance.
    EXPECT_NEAR(t.tm_sec, 30, 1);
    EXPECT_EQ(time_refresh_count, count + 1);
    EXPECT_EQ(cm->get_time, 1u);
    // the corrected clock restarts the link test and re-arms the alarms
    EXPECT_EQ(inds(Q_KV_CM_IND_CHANGE_DATE).size(), 1u);
    // the same minute again: nothing at all happens, even with a wrong clock
    QTimespec off{1000000000, 0};
    // One billion seconds is in 2001, so tm_year would read 101. If the repeated minute were taken
    // after all, the year would be back at 126 and the next check would fail.
    q_os_clock_set_time(&off);
    EXPECT_EQ(normal(0x0F, date(0, 15, 3, 10, 20, 45, 26)), 1);
    EXPECT_NE(local().tm_year, 126);
    EXPECT_EQ(time_refresh_count, count + 1);
    // the next minute sets it again
    EXPECT_EQ(normal(0x0F, date(0, 15, 3, 10, 21, 0, 26)), 1);
    EXPECT_EQ(local().tm_min, 21);
    EXPECT_EQ(time_refresh_count, count + 2);
  }
}

TEST_F(PbxMessages, DgpDateRefusesBadFieldsAndWaitsForTheRegistration) {
  struct Bad { int day, month, hour, minute, second; };
  // Each row has a single field just outside its range and the others valid, so a row is refused
  // for that field alone: day 0 and 32, month 13 and 0, hour 24, minute 60, second 60.
  const Bad kBad[] = {{0, 3, 1, 1, 1}, {32, 3, 1, 1, 1}, {1, 13, 1, 1, 1}, {1, 0, 1, 1, 1},
                      {1, 1, 24, 1, 1}, {1, 1, 1, 60, 1}, {1, 1, 1, 1, 60}};
  uint32_t before = q_os_time();
  for (const Bad& b : kBad)
    EXPECT_EQ(normal(0x0F, date(0, b.day, b.month, b.hour, b.minute, b.second, 26)), Q_CM_ERR_DATE);
  EXPECT_EQ(normal(0x0F, {0, 0, 1, 2, 3}), Q_CM_ERR_LENGTH);
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  // Before the registration a good date gives 0 and not an error code, unlike the ring and call
  // number messages.
  EXPECT_EQ(normal(0x0F, date(0, 15, 3, 10, 20, 30, 26)), 0);
  // The five seconds leave room for the test's own running time.
  EXPECT_LT(q_os_time() - before, 5u) << "the clock was not set";
}

TEST_F(PbxMessages, TheNightlyRestartRunsOnlyAfterATaskFailureAndOutsideACall) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // no task failure: the time is printed and nothing restarts
  q_cm_normal_reset();
  // Throws away what has been printed so far, so that the search below sees only the output of the
  // next message.
  console();
  EXPECT_EQ(normal(0x0F, date(0, 15, 3, 3, 10, 0, 26)), 1);
  EXPECT_NE(console().find("Current Time (hh:mm = 03:10)"), std::string::npos);
  // a task failed, but a call is connected
  task_restart_flag = 1;
  q_cm_set_state(cm, Q_CM_STATE_CONNECTED);
  // Each date in this test uses a new minute, 03:10, 03:11, 05:00 and 04:30, because a repeated
  // minute is ignored before the restart conditions are looked at.
  EXPECT_EQ(normal(0x0F, date(0, 15, 3, 3, 11, 0, 26)), 1);
  EXPECT_NE(console().find("CM state not profer"), std::string::npos);
  // outside 03:00-04:59 nothing
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // The task failure flag is still set and the telephone is idle, so the hour is the one condition
  // left that can hold the restart back.
  EXPECT_EQ(normal(0x0F, date(0, 15, 3, 5, 0, 0, 26)), 1);
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
  // Set to the opposite of what the restart writes, so the TRUE found afterwards must come from
  // the restart path.
  sys_setenv("SELF_REGIST", "FALSE");
  // idle at 04:30 after a task failure: the cache is saved and the telephone restarts
  // the reboot does not return: the CM task stays in it
  pbx_->send_to(kPhoneIp, 6000, iap_datagram(_header, 0x10, 0x0F, date(0, 15, 3, 4, 30, 0, 26)));
  // No handler result will come, so the recorded app_hw_reset call ends the wait. The limit is 30
  // seconds of real time, which turns a restart that does not happen into a failed check instead
  // of a hanging test.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       platform_double::calls_starting("app_hw_reset").empty() && std::chrono::steady_clock::now() < until;) {
    settle();
    ::usleep(1000);
  }
  auto resets = platform_double::calls_starting("app_hw_reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0], "app_hw_reset(\"[q_cm_msg_normal_date]Restart Time[03:00]\")");
  EXPECT_STREQ(sys_getenv("SELF_REGIST"), "TRUE");
  // The restart takes back the task failure flag and sets the timer one, so the failure that led
  // to it is not counted again.
  EXPECT_EQ(task_restart_flag, 0u);
  EXPECT_EQ(timer_restart_flag, 1u);
}

TEST_F(PbxMessages, TodcYearGoesIntoTheRecordTheNextDateRebuilds) {
  // Only the length rule is checked here: two bytes are taken, one is refused. The year itself is
  // not read back.
  EXPECT_EQ(large(0x38, {30, 0}), 1);
  EXPECT_EQ(large(0x38, {30}), Q_CM_ERR_LENGTH);
}

// ---------------------------------------------------------------- display text and timer

TEST_F(PbxMessages, DgpLcdSendsTheInterpretedLines) {
  for (int family : kFamilies) {
    set_protocol_type(family);
    app->indications();
    EXPECT_EQ(normal(0x13, {0x01, 0x01, 0x08, 0x05, 'H', 'E', 'L', 'L', 'O', 0x1D, 0x10, 0x08, 0x02, '4', '2', 0}),
              1);
    auto lcd = inds(Q_KV_CM_IND_LCD);
    ASSERT_EQ(lcd.size(), 1u) << family;
    // The raw size is compared with the declared length before decoding, since the decoder works
    // on these bytes.
    ASSERT_EQ(lcd[0].size(), (size_t)q_cm_ind_length(Q_KV_CM_IND_LCD));
    QCmIndLcd l = AppDouble::ind(lcd[0], q_cm_decode_ind_lcd);
    EXPECT_STREQ(l.line1, "HELLO                   ");
    EXPECT_STREQ(l.line2, "42                      ");
    // characters per line, and a cleared display without an indication
    EXPECT_EQ(normal(0x13, {0x20, 24}), 1);
    // 18 is accepted but not reported: of these three messages only the first gives an indication,
    // and it carries 24.
    EXPECT_EQ(normal(0x13, {0x20, 18}), 1);
    EXPECT_EQ(normal(0x13, {0x01, 0x1F}), 1);
    auto all = app->indications();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(AppDouble::id_of(all[0]), Q_KV_CM_IND_CHAR_PER_LINE);
    EXPECT_EQ(AppDouble::value(all[0]), 24u);
    EXPECT_EQ(cm->lcd[0][0].ch, ' ');
  }
  // the message's data went into the cache before any check
  const uint8_t* c = q_cm_cache_image() + Q_CM_IDC_DGP_LCD;
  // These are the bytes of the last message sent above, the one that cleared the display, and not
  // those of the HELLO text.
  EXPECT_EQ(c[0], 0x01);
  EXPECT_EQ(c[1], 0x1F);
}

// A two-byte character takes one cell of the line but two bytes of the text. A and two such
// characters fill 3 of the 24 cells, 21 blanks follow, and the line is 1 + 4 + 21 = 26 bytes long.
TEST_F(PbxMessages, TheLcdIndicationGivesDoubleByteCellsWhole) {
  EXPECT_EQ(normal(0x13, {0x01, 0x01, 0x1E, 0x05, 'A', 0xB0, 0xA1, 0xB0, 0xA2, 0}), 1);
  auto lcd = inds(Q_KV_CM_IND_LCD);
  ASSERT_EQ(lcd.size(), 1u);
  EXPECT_EQ(std::string(AppDouble::ind(lcd[0], q_cm_decode_ind_lcd).line1),
            "A\xB0\xA1\xB0\xA2" + std::string(21, ' '));
}

using Duration = QCmIndDuration;
Duration duration_of(const std::vector<uint8_t>& i) { return AppDouble::ind(i, q_cm_decode_ind_duration); }

TEST_F(PbxMessages, DurationCountsStopsAndKeepsItsPosition) {
  // The counter and the position are kept outside the fixture, so a test that counts duration
  // indications starts from a known state.
  q_cm_ind_duration_reset();
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  app->indications();
  EXPECT_EQ(normal(0x10, {0, 3, 0x15, 0, 0, 0}), 1);  // control 3: position 15 (packed decimal)
  EXPECT_EQ(_duration_position, 15);
  // In the IAP family the fields are packed decimal: 0x12 and 0x34 mean 12 minutes and 34 seconds,
  // not 18 and 52.
  EXPECT_EQ(normal(0x10, {0, 1, 0x12, 0x34, 0, 0}), 1);
  EXPECT_EQ(normal(0x10, {0, 2, 0, 0, 0, 0}), 1);
  auto d = inds(Q_KV_CM_IND_DURATION);
  // Three indications for three messages, but not one each: control 3 only stores the position,
  // control 1 sends the start, and control 2 sends two, mode 0 and then mode 2.
  ASSERT_EQ(d.size(), 3u);
  Duration start = duration_of(d[0]);
  EXPECT_EQ(start.mode, 1);
  EXPECT_EQ(start.minutes, 12u);
  EXPECT_EQ(start.seconds, 34u);
  EXPECT_EQ(start.column, 15u);
  EXPECT_EQ(duration_of(d[1]).mode, 0);
  EXPECT_EQ(duration_of(d[2]).mode, 2);
  set_protocol_type(Q_CM_PROTOCOL_KP);
  EXPECT_EQ(normal(0x10, {0, 3, 0x15, 0, 0, 0}), 1);
  // The same byte is 21 here and was 15 in the IAP family. The indication for control 0 further
  // down still gives column 5, not the stored position.
  EXPECT_EQ(_duration_position, 0x15) << "binary in the KP family";
  EXPECT_EQ(normal(0x10, {0, 0, 1, 2, 0, 0}), 1);
  d = inds(Q_KV_CM_IND_DURATION);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(duration_of(d[0]).minutes, 1u);
  EXPECT_EQ(duration_of(d[0]).column, 5u);
  EXPECT_EQ(normal(0x10, {0, 4, 0, 0, 0, 0}), Q_CM_ERR_CONTROL);
  EXPECT_EQ(normal(0x10, {0, 1, 0}), Q_CM_ERR_LENGTH);
}

// ---------------------------------------------------------------- audio path and icons

TEST_F(PbxMessages, DgpMsgRunsItsCommandsInOrder) {
  set_protocol_type(Q_CM_PROTOCOL_KP);
  // With the handset lifted, the loudspeaker command means group listening, which is why
  // group_listen and its icon are expected along with speaker.
  cm->hook = 1;
  app->indications();
  // loudspeaker on (group listen), mute on, headset on, key tones off
  EXPECT_EQ(normal(0x12, {0, 4, 0, 2, 0x16, 5, 0, 0, 0, 0}), 1);
  EXPECT_EQ(cm->speaker, 1u);
  EXPECT_EQ(cm->group_listen, 1u);
  EXPECT_EQ(cm->audio_path, 3u);
  EXPECT_EQ(cm->phone_setup.headset_use, 1u);
  EXPECT_EQ(get_system_keytone_enable(), 0);
  auto icons = inds(Q_KV_CM_IND_SET_ICON);
  // Four commands but three icons, because the key tone command has none. The icons come in the
  // order of the commands, which shows that these are run from first to last.
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(AppDouble::ind(icons[0], q_cm_decode_ind_icon).icon, Q_CM_ICON_GROUP_LISTEN);
  EXPECT_EQ(AppDouble::ind(icons[1], q_cm_decode_ind_icon).icon, Q_CM_ICON_MUTE);
  EXPECT_EQ(AppDouble::ind(icons[2], q_cm_decode_ind_icon).icon, Q_CM_ICON_HEADSET);
  // loudspeaker off, headset off, message mode 9, key tones on
  EXPECT_EQ(normal(0x12, {0, 4, 1, 0x17, 9, 4, 0, 0, 0, 0}), 1);
  EXPECT_EQ(cm->speaker, 0u);
  EXPECT_EQ(cm->group_listen, 0u);
  EXPECT_EQ(cm->audio_path, 2u);
  // The byte after the flag is the command count, and eight places for commands follow. This
  // message runs 1, 0x17, 9 and 4; the zeros behind them lie beyond the count, otherwise a 0 would
  // switch the loudspeaker on again.
  EXPECT_EQ(cm->msg_mode, 9u);
  EXPECT_EQ(get_system_keytone_enable(), 1);
  // nine commands are refused, but the data reached the cache first
  EXPECT_EQ(normal(0x12, {0x44, 9, 0, 0, 0, 0, 0, 0, 0, 0}), Q_CM_ERR_MSG_COUNT);
  EXPECT_EQ(q_cm_cache_image()[Q_CM_IDC_DGP_MSG], 0x44);
  EXPECT_EQ(normal(0x12, {0, 0, 0}), Q_CM_ERR_LENGTH);
}

TEST_F(PbxMessages, IdleStatusSetsDndMessagesAndAlarm) {
  app->indications();
  // Byte 1 is do-not-disturb, byte 4 the number of messages and byte 5 the alarm. The message icon
  // only says on or off: its state is 1 although three messages wait.
  EXPECT_EQ(large(0x04, {0, 1, 0, 0, 3, 1}), 1);
  EXPECT_EQ(cm->phone_setup.dnd, 1u);
  EXPECT_EQ(cm->phone_setup.server_msg_count, 3u);
  auto icons = inds(Q_KV_CM_IND_SET_ICON);
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(AppDouble::ind(icons[0], q_cm_decode_ind_icon).icon, Q_CM_ICON_DND);
  EXPECT_EQ(AppDouble::ind(icons[1], q_cm_decode_ind_icon).icon, Q_CM_ICON_MESSAGE_WAITING);
  EXPECT_EQ(AppDouble::ind(icons[2], q_cm_decode_ind_icon).icon, Q_CM_ICON_ALARM);
  for (auto& i : icons) EXPECT_EQ(AppDouble::ind(i, q_cm_decode_ind_icon).state, 1u);
  EXPECT_EQ(large(0x04, {0, 0, 0, 0, 0}), Q_CM_ERR_LENGTH);
}

// ---------------------------------------------------------------- call log

TEST_F(PbxMessages, CallNumberAndDialNumberGiveTheCallLog) {
  // Four bytes of call id, high byte first (0x1234), eight bytes of packed digits ended by FF, 16
  // bytes of name and one last byte. The digits 20 41 23 read as "204123".
  std::vector<uint8_t> d = {0x00, 0x00, 0x12, 0x34, 0x20, 0x41, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::string name = "ABCDEFGHIJKLMNOP";  // 16 characters, no NUL
  d.insert(d.end(), name.begin(), name.end());
  d.push_back(0x5A);
  app->indications();
  EXPECT_EQ(large(0x05, d), 1);
  EXPECT_EQ(large(0x07, d), 1);
  std::vector<uint8_t> none = d;
  // Four '0' characters in the place of the call id: the message is accepted, but no call log goes
  // out.
  none[0] = none[1] = none[2] = none[3] = 0x30;
  EXPECT_EQ(large(0x05, none), 1);
  auto log = inds(Q_KV_CM_IND_CALL_LOG);
  ASSERT_EQ(log.size(), 2u) << "no call log for the four zero digits";
  QCmIndCallLog received = AppDouble::ind(log[0], q_cm_decode_ind_call_log);
  EXPECT_EQ(received.direction, 0u);
  EXPECT_EQ(received.call_id, 0x1234u);
  // The name fills all 16 bytes and has no end mark of its own, so this fails if a character is
  // lost or if the last byte, 0x5A, runs into the text.
  EXPECT_EQ(std::string(received.name), name);
  EXPECT_STREQ(received.number, "204123");
  EXPECT_EQ(received.last, 0x5A);
  QCmIndCallLog dialled = AppDouble::ind(log[1], q_cm_decode_ind_call_log);
  EXPECT_EQ(dialled.direction, 1u);
  // For a dialled number the message's last byte is not passed on: the field is 0xFF although the
  // data ended in 0x5A.
  EXPECT_EQ(dialled.last, 0xFF);
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(large(0x05, d), Q_CM_ERR_UNREGISTERED);
}

TEST_F(PbxMessages, TheCallersNumberGoesToAPcLinkCompanionOnlyAfterItsLogin) {
  // Shorter than the record of the call log test: the name has four bytes and the last byte is
  // absent, and the message is still accepted.
  std::vector<uint8_t> d = {0x00, 0x00, 0x00, 0x09, 0x20, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'K', 'I', 'M', 0};
  pbx_->drain();
  EXPECT_EQ(large(0x05, d), 1);
  settle();
  EXPECT_TRUE(pbx_->drain().empty()) << "no frame before a login";
  QCmMirelSession& s = q_cm_mirel_session();
  s.login_ok = 1;
  const uint8_t session[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  std::memcpy(s.session, session, 4);
  s.login_ip = kPbxIp;  // the companion at 127.0.0.1, port 6000
  EXPECT_EQ(large(0x05, d), 1);
  settle();
  auto got = pbx_->drain();
  // The session is shared by the whole process. It is cleared before the ASSERT because a failed
  // ASSERT leaves the test at once and the login would stay for later tests.
  s = QCmMirelSession{};
  ASSERT_EQ(got.size(), 1u);
  // The length 0x16 is 22: six header bytes, the four session bytes from the login, two more, the
  // eight packed number bytes as received and two zeros.
  EXPECT_EQ(hex(got[0].bytes), "7E 80 50 5A 00 16 A1 B2 C3 D4 04 11 20 41 FF FF FF FF FF FF 00 00");
}

// Both messages carry the call id in four bytes and lead to the same indication; the sid alone
// sets missed, 0x34 to 0 and 0x35 to 1.
TEST_F(PbxMessages, DisconnectAndMissedCallCloseTheRecord) {
  app->indications();
  EXPECT_EQ(large(0x34, {0, 0, 0, 7}), 1);
  EXPECT_EQ(large(0x35, {0, 0, 0, 8}), 1);
  EXPECT_EQ(large(0x34, {0, 0}), Q_CM_ERR_LENGTH);
  auto d = inds(Q_KV_CM_IND_CALL_DISCONNECT);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(AppDouble::ind(d[0], q_cm_decode_ind_call_disconnect).call_id, 7u);
  EXPECT_EQ(AppDouble::ind(d[0], q_cm_decode_ind_call_disconnect).missed, 0u);
  EXPECT_EQ(AppDouble::ind(d[1], q_cm_decode_ind_call_disconnect).call_id, 8u);
  EXPECT_EQ(AppDouble::ind(d[1], q_cm_decode_ind_call_disconnect).missed, 1u);
}

// ---------------------------------------------------------------- LEDs

std::vector<std::string> leds() { return platform_double::calls_starting("led_report_message"); }

// The first byte picks the target. 0x78, 0x79 and 0x7D are LEDs of the board and arrive as 120,
// 121 and 125 in led_report_message; 12 is a key, which the application draws, so it goes out as
// an indication instead.
TEST_F(PbxMessages, IapLedDataDrivesOneLedOrOneKey) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  app->indications();
  EXPECT_EQ(large(0x1E, {0x79, 0x82}), 1);  // Hold flickers pattern 2 in colour 2
  EXPECT_EQ(large(0x1E, {0x79, 0x8A}), 1);  // invalid: nothing
  EXPECT_EQ(large(0x1E, {0x78, 0x07}), 1);  // Speaker on, colour 1
  EXPECT_EQ(large(0x1E, {0x7D, 0xC0}), 1);  // Ringed off, colour 0
  EXPECT_EQ(large(0x1E, {12, 5}), 1);       // key 12 flickers
  EXPECT_EQ(leds(), (std::vector<std::string>{"led_report_message(2, 121, 2, 2)", "led_report_message(1, 120, 1, 7)",
                                               "led_report_message(3, 125, 0, 0)"}));
  auto keys = inds(Q_KV_CM_IND_LED_DATA);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).count, 1u);
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).key[0], 12);
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).state[0], 2u);
}

// One KP message covers every key and LED. The five LEDs sit at the offsets that the IAP message
// uses as its first byte, 0x78 for Speaker and so on. The arguments follow the order of the
// reports, Ringed first, not the order of the bytes.
std::vector<uint8_t> kp_leds(uint8_t keys, uint8_t ringed, uint8_t speaker, uint8_t hold, uint8_t transfer,
                             uint8_t busy) {
  std::vector<uint8_t> d(127, 0);  // body bytes 2-128
  for (int k = 0; k < 100; ++k) d[(size_t)k] = keys;
  d[0x78] = speaker;
  d[0x79] = hold;
  d[0x7A] = transfer;
  d[0x7D] = ringed;
  d[0x7E] = busy;
  return d;
}

TEST_F(PbxMessages, KpLedDataDrivesTheKeysAndTheFiveLeds) {
  set_protocol_type(Q_CM_PROTOCOL_KP);
  app->indications();
  // every key "no change": no key indication, the five LEDs all the same
  EXPECT_EQ(large(0x1E, kp_leds(0x08, 0x0F, 7, 2, 0, 8)), 1);
  EXPECT_TRUE(inds(Q_KV_CM_IND_LED_DATA).empty());
  // Four reports for five LEDs: the ringed-busy byte is 8, which means no change, just as 0x08
  // does for the keys.
  EXPECT_EQ(leds(), (std::vector<std::string>{"led_report_message(3, 125, 1, 0)", "led_report_message(1, 120, 1, 7)",
                                               "led_report_message(2, 121, 1, 2)",
                                               "led_report_message(3, 122, 1, 0)"}));
  // ringing an incoming call: the ringed-busy LED flickers pattern 3, in the
  // ring LED's colour while the ring LED is on
  platform_double::clear_calls();
  EXPECT_EQ(normal(0x22, {0, 1, 0x7E}), 1);
  cm->state = Q_CM_STATE_RINGING;
  // Marks the call as one that came in. With this flag at 0 while ringing, the ringed-busy LED
  // gets pattern 3 even though its own byte below is 0.
  cm->own_call_flag = 0;
  auto d = kp_leds(0x07, 8, 8, 8, 4, 0);
  d[5] = 0x08;  // key 5 unchanged
  EXPECT_EQ(large(0x1E, d), 1);
  EXPECT_EQ(leds(), (std::vector<std::string>{"led_report_message(2, 122, 2, 4)", "led_report_message(2, 126, 2, 3)"}));
  auto keys = inds(Q_KV_CM_IND_LED_DATA);
  ASSERT_EQ(keys.size(), 1u);
  // 100 keys less the unchanged key 5. The list closes up over the gap, so place 5 holds key 6; a
  // reader must take the number from key[] and not from the position.
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).count, 99u);
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).key[5], 6) << "key 5 is skipped";
  EXPECT_EQ(AppDouble::ind(keys[0], q_cm_decode_ind_led_data).state[0], 1u);
  // after the telephone dialled out the ringed-busy LED follows its byte
  platform_double::clear_calls();
  cm->own_call_flag = 1;
  EXPECT_EQ(large(0x1E, kp_leds(0x08, 8, 8, 8, 8, 0)), 1);
  EXPECT_EQ(leds(), (std::vector<std::string>{"led_report_message(3, 126, 1, 0)"}));
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(large(0x1E, kp_leds(0x08, 7, 7, 7, 7, 7)), 0);
}

// ---------------------------------------------------------------- screen modes

TEST_F(PbxMessages, VolumeWindowKeyModeAndBackgroundMusic) {
  app->indications();
  // Paging changes the meaning of the same message: value 3 is reported as type 6 during paging
  // and as type 3 without it. It also sets broadcast_volume_shown, which later decides whether
  // call status 1 ends the paging.
  cm->broadcast_status = 1;
  EXPECT_EQ(large(0x67, {3}), 1);
  cm->broadcast_status = 0;
  EXPECT_EQ(large(0x67, {3}), 1);
  EXPECT_EQ(large(0x67, {2}), 1);
  EXPECT_EQ(large(0x67, {9}), 1);
  EXPECT_EQ(cm->broadcast_volume_shown, 1u);
  EXPECT_EQ(cm->is_vol_state, 1u);
  auto v = inds(Q_KV_CM_IND_VOL_SET);
  // Three indications for four messages: value 9 is accepted but shows nothing.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(AppDouble::ind(v[0], q_cm_decode_ind_volume).type, 6u);
  EXPECT_EQ(AppDouble::ind(v[1], q_cm_decode_ind_volume).type, 3u);
  EXPECT_EQ(AppDouble::ind(v[2], q_cm_decode_ind_volume).type, 2u);
  EXPECT_EQ(large(0x66, {4}), 1);
  auto k = inds(Q_KV_CM_IND_KEY_MODE);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(AppDouble::value(k[0]), 4u);
  EXPECT_EQ(large(0x43, {1, 0}), 1);
  EXPECT_EQ(cm->bgm_state, 1u);
  EXPECT_EQ(large(0x43, {1}), Q_CM_ERR_LENGTH);
}

TEST_F(PbxMessages, PagingSetsTheBroadcastAndItsVolume) {
  std::vector<uint8_t> d(22, 0);
  d[0] = 1;
  d[19] = 5;  // body byte 21
  EXPECT_EQ(normal(0x25, d), 1);
  EXPECT_EQ(cm->broadcast_status, 1u);
  // As with the loudspeaker ring, a call to either volume service is enough.
  EXPECT_FALSE(voice_calls("ring_volume_control").empty() && voice_calls("dsp_volume_control").empty());
  EXPECT_EQ(normal(0x25, {1}), Q_CM_ERR_LENGTH);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- call status and response

TEST_F(PbxMessages, CallStatusRunsTheStateMachineThenTellsTheApplications) {
  for (int family : kFamilies) {
    set_protocol_type(family);
    // The first pass leaves the telephone ringing, so the second has to be put back to idle to see
    // the change again.
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    app->indications();
    EXPECT_EQ(large(0x03, {6}), 1);
    EXPECT_EQ(cm->state, Q_CM_STATE_RINGING) << family;
    EXPECT_EQ(cm->sys_status, 6u);
    auto st = inds(Q_KV_CM_IND_STATUS);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(AppDouble::value(st[0]), 6u);
    EXPECT_EQ(large(0x03, {}), Q_CM_ERR_LENGTH);
  }
}

TEST_F(PbxMessages, CallStatusOneStopsTheTimerAndEndsPagingUnlessItsVolumeWasShown) {
  q_cm_ind_duration_reset();
  // Makes a counter run so that call status 1 has something to stop; the mode 0 and mode 2 checked
  // below are the same pair that duration control 2 sends.
  EXPECT_EQ(normal(0x10, {0, 1, 0, 5, 0, 0}), 1);  // a counter runs
  cm->broadcast_status = 1;
  cm->broadcast_volume_shown = 1;
  app->indications();
  EXPECT_EQ(large(0x03, {1}), 1);
  EXPECT_EQ(cm->broadcast_status, 1u) << "the paging volume was shown";
  auto d = inds(Q_KV_CM_IND_DURATION);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(duration_of(d[0]).mode, 0);
  EXPECT_EQ(duration_of(d[1]).mode, 2);
  // Cleared by hand: with the flag gone, the same status 1 that kept the paging before now ends
  // it.
  cm->broadcast_volume_shown = 0;
  EXPECT_EQ(large(0x03, {1}), 1);
  EXPECT_EQ(cm->broadcast_status, 0u);
  EXPECT_EQ(large(0x03, {0}), 1);
  EXPECT_EQ(q_cm_task_vars().flash_clean_start, 1u) << "a connected call asks for a flash clean-up";
  EXPECT_EQ(large(0x03, {1}), 1);
  EXPECT_EQ(q_cm_task_vars().flash_clean_start, 0u);
}

TEST_F(PbxMessages, CallResponseSetsTheCallStatusItMaps) {
  struct Row { uint8_t response; uint32_t status; };
  // 33 is the value the loop puts in sys_status beforehand, so the rows for 10 and 12 say that
  // these responses leave the status alone. Responses 0 and 9 set 5, and 1 and 8 set 7. The
  // response itself is reported unchanged in each case.
  const Row kRows[] = {{0, 5}, {9, 5}, {1, 7}, {8, 7}, {10, 33}, {12, 33}};
  for (const Row& r : kRows) {
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->sys_status = 33;
    app->indications();
    EXPECT_EQ(large(0x02, {r.response}), 1);
    EXPECT_EQ(cm->sys_status, r.status) << (int)r.response;
    auto resp = inds(Q_KV_CM_IND_RESPONSE);
    ASSERT_EQ(resp.size(), 1u);
    EXPECT_EQ(AppDouble::value(resp[0]), (uint32_t)r.response);
  }
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(large(0x02, {0}), Q_CM_ERR_UNREGISTERED);
}

// ---------------------------------------------------------------- the idle soft keys and the cache

TEST_F(PbxMessages, SoftIdleKeepsTheCountCappedAtItsEighteenPlaces) {
  // Byte 1 is the count and bytes 2 to 19 are the 18 places. The count is kept as sent even when
  // the end mark 0xFF comes early: it stays 5 here although the list stops after two entries.
  std::vector<uint8_t> d(20, 0);
  d[1] = 5;
  d[2] = 3, d[3] = 4, d[4] = 0xFF, d[5] = 6, d[6] = 7;
  EXPECT_EQ(large(0x76, d), 1);
  EXPECT_EQ(cm->soft_menu.idle_count, 5u);
  EXPECT_EQ(cm->soft_menu.idle_list[0], 3);
  EXPECT_EQ(cm->soft_menu.idle_list[1], 4);
  EXPECT_EQ(cm->soft_menu.idle_list[2], 0xFF) << "nothing beyond the end mark";
  EXPECT_EQ(cm->soft_menu.idle_list[3], 0xFF);
  // 40 is more than the message or the list can hold. It has to be cut to 18, or the copy would
  // read past the data and write past idle_list.
  d[1] = 40;
  for (int i = 0; i < 18; ++i) d[2 + (size_t)i] = (uint8_t)(i + 1);
  EXPECT_EQ(large(0x76, d), 1);
  EXPECT_EQ(cm->soft_menu.idle_count, 18u);
  EXPECT_EQ(cm->soft_menu.idle_list[17], 18);
}

TEST(VolumeCache, KindsWithoutASlotAreNotCached) {
  // Kinds 0 to 4 have a slot each and kind 6 shares slot 4 with kind 4. The rest give -1, which
  // must not be used as an index into the cache.
  const int kSlots[] = {0, 1, 2, 3, 4, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int kind = 0; kind < 15; ++kind) EXPECT_EQ(q_cm_cache_volume_slot(kind), kSlots[kind]) << kind;
  std::vector<uint8_t> before(q_cm_cache_image(), q_cm_cache_image() + Q_CM_INIT_DATA_SIZE);
  const uint8_t data[4] = {0x15, 5, 9, 1};
  // Besides three kinds without a slot, this tries 200 and -1, which lie outside the table
  // altogether.
  for (int kind : {5, 7, 14, 200, -1}) q_cm_cache_store_volume(kind, data);
  EXPECT_EQ(std::vector<uint8_t>(q_cm_cache_image(), q_cm_cache_image() + Q_CM_INIT_DATA_SIZE), before)
      << "no slot of another section was overwritten";
  q_cm_cache_store_volume(6, data);
  // Kind 6 goes to slot 4 and a slot has four bytes, so its data starts 16 bytes into the section;
  // the third byte there is the 9 from data[2].
  EXPECT_EQ(q_cm_cache_image()[Q_CM_IDC_DGP_VOL + 4 * 4 + 2], 9);
}

TEST_F(PbxMessages, SelfRegistrationReplaysTheDisplayLedAndStatusSections) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  EXPECT_EQ(normal(0x13, {0x01, 0x01, 0x08, 0x02, 'H', 'I', 0}), 1);
  EXPECT_EQ(large(0x04, {0, 1, 0, 0, 2, 0}), 1);
  EXPECT_EQ(large(0x1E, {0x79, 0x07}), 1);
  ASSERT_EQ(save_initial_data(), 0);
  // the telephone restarts: nothing of it is left in the handle
  q_cm_lock(cm);
  _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
  cm->phone_setup.dnd = 0;
  cm->phone_setup.server_msg_count = 0;
  // The first messages already caused an LED call and indications. Both records are emptied so
  // that whatever is found afterwards comes from load_initial_data().
  platform_double::clear_calls();
  app->indications();
  EXPECT_EQ(load_initial_data(), 1);
  q_cm_unlock(cm);
  EXPECT_EQ(cm->lcd[0][0].ch, 'H');
  EXPECT_EQ(cm->lcd[0][1].ch, 'I');
  EXPECT_EQ(cm->phone_setup.dnd, 1u);
  EXPECT_EQ(cm->phone_setup.server_msg_count, 2u);
  EXPECT_EQ(inds(Q_KV_CM_IND_LCD).size(), 1u);
  // The LED call is searched for and not compared as a whole list, since the replay may report
  // other LEDs too.
  auto l = leds();
  EXPECT_NE(std::find(l.begin(), l.end(), "led_report_message(1, 121, 1, 7)"), l.end()) << "the Hold LED on again";
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the spot display switch

TEST_F(PbxMessages, DispInfoShowsTheSpotCallOrTheNewsAndHidesThem) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // The spot data lives in globals that outlast a test, so both the switch record and the news
  // text are given known values.
  _spot_info = QCmSpotInfo{};
  std::strcpy(_spot_news, "TODAY 15:00");
  app->indications();
  // sub-kind 3, service 0, value 1: a spot call waits; sub-kind 1 value 1 shows it
  EXPECT_EQ(normal(0x3E, {3, 0, 1, 0, 0}), 1);
  EXPECT_TRUE(inds(Q_KV_CM_IND_SPOT_CALL).empty()) << "the display is not on yet";
  EXPECT_EQ(large(0x3F, {1, 0, 1, 0, 0}), 1);  // the LARGE form takes the same handler
  auto call = inds(Q_KV_CM_IND_SPOT_CALL);
  ASSERT_EQ(call.size(), 1u);
  EXPECT_EQ(AppDouble::ind(call[0], q_cm_decode_ind_address).text, static_cast<const char*>(_spot_call));
  // no spot call: the new text is shown
  EXPECT_EQ(normal(0x3E, {3, 0, 0, 0, 0}), 1);
  EXPECT_EQ(normal(0x3E, {3, 1, 1, 0, 0}), 1);
  EXPECT_EQ(normal(0x3E, {1, 0, 1, 0, 0}), 1);
  auto news = inds(Q_KV_CM_IND_SPOT_NEWS);
  // Only the last indication counts here, because the messages before it may already have sent the
  // news.
  ASSERT_FALSE(news.empty());
  EXPECT_EQ(AppDouble::ind(news.back(), q_cm_decode_ind_spot_news).mode, 1u);
  EXPECT_STREQ(AppDouble::ind(news.back(), q_cm_decode_ind_spot_news).text, "TODAY 15:00");
  // sub-kind 1 value 0 hides it
  EXPECT_EQ(normal(0x3E, {1, 0, 0, 0, 0}), 1);
  news = inds(Q_KV_CM_IND_SPOT_NEWS);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(AppDouble::ind(news[0], q_cm_decode_ind_spot_news).mode, 0u);
  // refusals: a bad sub-kind or service; the IAP family needs the registration
  EXPECT_EQ(normal(0x3E, {2, 2, 0, 0, 0}), Q_CM_ERR_DISP_INFO);
  EXPECT_EQ(normal(0x3E, {3, 3, 0, 0, 0}), Q_CM_ERR_DISP_INFO);
  EXPECT_EQ(normal(0x3E, {4, 0, 0, 0, 0}), Q_CM_ERR_DISP_INFO);
  EXPECT_EQ(normal(0x3E, {2, 1, 7, 0, 0}), 1);
  EXPECT_TRUE(app->indications().empty()) << "sub-kind 2 changes no display";
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(normal(0x3E, {1, 0, 0, 0, 0}), Q_CM_ERR_UNREGISTERED);
  set_protocol_type(Q_CM_PROTOCOL_KP);
  EXPECT_EQ(normal(0x3E, {1, 0, 0, 0, 0}), 1) << "the KP family takes it in any state";
  // the two cache entries: sub-kind 3 in the first, sub-kind 1 in the second
  const uint8_t* c = q_cm_cache_image() + Q_CM_IDC_DISP_INFO;
  // A message picks its entry by sub-kind, so the later sub-kind 1 messages have not overwritten
  // the sub-kind 3 entry.
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[Q_CM_IDC_DISP_INFO_SIZE], 1);
}

TEST_F(PbxMessages, TheReportsThatAreOnlyTracedCheckTheirLengths) {
  // A result of 1 means a handler took the message and 0 that there is none for it. VIDEO_CONN
  // needs 16 bytes and VIDEO_RESEND two; one byte less gives the length error.
  struct Row { bool large; uint8_t sid; std::vector<uint8_t> data; int result; };
  const Row kRows[] = {
      {false, 0x11, {}, 1},                                        // NORMAL LED
      {true, 0x65, {1, 2}, 1},                                     // ICON_STATUS
      {true, 0x50, std::vector<uint8_t>(16, 0), 1},                // VIDEO_CONN
      {true, 0x50, std::vector<uint8_t>(15, 0), Q_CM_ERR_LENGTH},
      {true, 0x68, {3, 0}, 1},                                     // VIDEO_RESEND
      {true, 0x68, {3}, Q_CM_ERR_LENGTH},
      {true, 0x06, {1, 2, 3}, 0},                                  // CALL_NAME: no handler
      {true, 0x08, {1, 2, 3}, 0},                                  // DIAL_NAME: no handler
  };
  for (const Row& r : kRows) {
    int got = r.large ? large(r.sid, r.data) : normal(r.sid, r.data);
    EXPECT_EQ(got, r.result) << std::hex << (int)r.sid;
  }
  EXPECT_TRUE(app->indications().empty());
}

}  // namespace

namespace {

TEST_F(PbxMessages, DisplayTextsAreTrimmedAndShortListsRefused) {
  // Twelve texts of 16 bytes each. In the handle each one has 17 bytes for its end mark, so text 1
  // starts at 17 and text 2 at 34, while in the message they start at 16 and 32.
  std::vector<uint8_t> d(192, ' ');
  const std::string first = "WELCOME";
  std::copy(first.begin(), first.end(), d.begin());
  d[16 + 14] = 0xB0;  // text 1 ends in a two-byte character
  d[16 + 15] = 0xA1;
  EXPECT_EQ(large(0x1D, d), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(cm->idle_screen), "WELCOME");
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(cm->idle_screen + 17)), 16u) << "both bytes kept";
  EXPECT_STREQ(reinterpret_cast<const char*>(cm->idle_screen + 34), "") << "16 blanks are an empty text";
  // One byte short of the twelve texts, so the whole list is refused; the last check shows that
  // the texts already stored were not partly overwritten.
  d.resize(191);
  EXPECT_EQ(large(0x1D, d), Q_CM_ERR_LENGTH);
  EXPECT_EQ(large(0x0D, std::vector<uint8_t>(159, 'x')), Q_CM_ERR_LENGTH);
  EXPECT_EQ(large(0x0F, std::vector<uint8_t>(261, 0)), Q_CM_ERR_LENGTH);
  EXPECT_STREQ(reinterpret_cast<const char*>(cm->idle_screen), "WELCOME") << "a refused list changes nothing";
}

}  // namespace
