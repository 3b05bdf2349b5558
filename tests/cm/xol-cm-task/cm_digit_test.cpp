// En-bloc dialling: the digit buffer's limit and its display, speed dial by
// a long press, redial, and a whole en-bloc dial by keys: digits held on the
// pre-dial screen until SEND or the handset, then one digit string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"

namespace {

class Dialling : public CallWorld {
 protected:
  void SetUp() override {
    CallWorld::SetUp();
    advance_ms(1000);
  }
  // en-bloc mode of the current family, the pre-dial screen up
  void enbloc_screen() {
    reset_call();
    cm->phone_setup.dial_mode = q_cm_dial_mode_enbloc();
  }
  // the applications report their window; the state machine follows
  void window(uint32_t w) {
    q_cm_lock(cm);
    cm->WinState = w;
    JwCmStateMachine(cm);
    q_cm_unlock(cm);
  }
};

TEST_F(Dialling, TheBufferTakesThirtyTwoDigits) {
  enbloc_screen();
  q_cm_set_state(cm, Q_CM_STATE_ENBLOC_DIAL);
  std::string keyed;
  for (int i = 0; i < 32; ++i) {
    keyed += (char)('0' + i % 10);
    EXPECT_EQ(JwCmSaveDigit(cm, '0' + i % 10), 1);
  }
  begin();
  EXPECT_EQ(JwCmSaveDigit(cm, '9'), 504);
  EXPECT_EQ(effects(), "") << "refused without a display";
  EXPECT_STREQ(gJwCmDigitBuf, keyed.c_str());
  // the 33rd key press: the display still shows 32 digits
  EXPECT_EQ(press('9'), "key:0039/0 tone9");
  begin();
  JwCmDisplayDigit(cm, 0);
  EXPECT_EQ(effects(), "lcd:[" + keyed + "]/0");
  // removing: one at a time, then 505 on the empty buffer
  JwCmClearDigit(cm);
  EXPECT_EQ(JwCmRemoveLastDigit(cm), 505);
  JwCmSaveDigit(cm, '#');
  EXPECT_EQ(JwCmRemoveLastDigit(cm), 1);
  EXPECT_EQ(q_cm_digit_count(), 0);
  EXPECT_EQ(JwCmSaveDigit(nullptr, '1'), 500);
  EXPECT_EQ(JwCmDisplayDigit(nullptr, 0), 500);
}

TEST_F(Dialling, WithoutTheApplicationsTheDisplayShowsTheDigitsThemselves) {
  q_cm_app_register(nullptr);
  std::strcpy(gJwCmDigitBuf, "4021");
  begin();
  EXPECT_EQ(JwCmDisplayDigit(cm, 1), 1);
  EXPECT_EQ(effects(), "lcd:4021/1");
}

TEST_F(Dialling, EscapeRemovesThenEnds) {
  enbloc_screen();
  press('7');
  window(Q_APP_STATE_ENBLOC);
  ASSERT_EQ(cm->state, Q_CM_STATE_ENBLOC_DIAL);
  EXPECT_EQ(press(Q_KEY_ESCAPE), "digits=0 key:F809/0 lcd:[]/0 tone0");
  EXPECT_EQ(press(Q_KEY_ESCAPE), "busy:0 enbloc:0 idle key:F809/0 lcd:[]/1 led-0 spk=0 state=1 tone0");
}

TEST_F(Dialling, SpeedDialByALongPress) {
  struct Row {
    const char* keyed;
    const char* expect;  // the effects of the long press of the last key
  };
  const Row rows[] = {
      {"125", "speed:125 tone5"},
      {"999", "speed:999 tone9"},
      {"0999", "speed:0999 tone9"},
      {"1000", "dial:1000 digits=0 lcd:[]/1 own=1 tone0"},
      {"2468", "dial:2468 digits=0 lcd:[]/1 own=1 tone8"},
      {"*12", "dial:*12 digits=0 lcd:[]/1 own=1 tone2"},
      {"#5", "dial:#5 digits=0 lcd:[]/1 own=1 tone5"},
      {"*", "ev:41/10 digits=0 tone11"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keyed);
    enbloc_screen();
    for (const char* k = r.keyed; *k; ++k) press((uint8_t)*k);
    cm->speaker = 1;
    window(Q_APP_STATE_ENBLOC);
    ASSERT_EQ(cm->state, Q_CM_STATE_ENBLOC_DIAL);
    char last = r.keyed[std::strlen(r.keyed) - 1];
    EXPECT_EQ(press((uint8_t)last, Q_KEY_STATE_LONG), sorted(r.expect));
  }
  // in overlap dialling the buffer is empty: a long press in IDLE does nothing
  reset_call();
  EXPECT_EQ(press('3'), "ev:4/3 key:0033/0 tone3");
  EXPECT_EQ(press('3', Q_KEY_STATE_LONG), "tone3");
}

TEST_F(Dialling, RedialByALongSend) {
  EXPECT_EQ(press(Q_KEY_SEND, Q_KEY_STATE_LONG), "key:F808/0 redial");
  begin();
  EXPECT_EQ(JwCmLastNumberReDial(cm), 1);
  auto inds = indications();
  ASSERT_EQ(inds.size(), 1u);
  EXPECT_EQ(inds[0].size(), 4u);
  EXPECT_EQ(AppDouble::id_of(inds[0]), 51u);
}

TEST_F(Dialling, EnblocHeldUntilSendThenOneDigitString) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    SCOPED_TRACE(family);
    set_protocol_type(family);
    enbloc_screen();
    // the first digit opens the pre-dial screen on the loudspeaker
    EXPECT_EQ(press('4'), "busy:1 digits=1 enbloc:1 key:0034/0 lcd:[4]/0 led+0 spk=1 tone4");
    window(Q_APP_STATE_ENBLOC);
    EXPECT_EQ(cm->state, Q_CM_STATE_ENBLOC_DIAL);
    // the rest is held: nothing reaches the PBX
    EXPECT_EQ(press('0'), "digits=2 key:0030/0 lcd:[40]/0 tone0");
    EXPECT_EQ(press('2'), "digits=3 key:0032/0 lcd:[402]/0 tone2");
    EXPECT_EQ(press('1'), "digits=4 key:0031/0 lcd:[4021]/0 tone1");
    // SEND: one DIGIT_STR with the packed digits and the hook state
    begin();
    key(Q_KEY_SEND);
    auto got = pbx_->drain();
    ASSERT_EQ(got.size(), 1u);
    const auto& d = got[0].bytes;
    ASSERT_EQ(d.size(), family == Q_CM_PROTOCOL_KP ? 30u : 32u);
    EXPECT_EQ(d[11], 0x05);
    EXPECT_EQ(hex(std::vector<uint8_t>(d.begin() + 12, d.begin() + 29)),
              "40 21 FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00");
    EXPECT_EQ(q_cm_digit_count(), 0);
    EXPECT_EQ(cm->own_call_flag, 1u);
    // the PBX's call screen: the call is set up
    window(Q_APP_STATE_CALL);
    cm->sys_status = Q_CM_SYS_SETUP;
    EXPECT_EQ(evaluate(), Q_CM_STATE_CONNECTING);
  }
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

TEST_F(Dialling, EnblocByTheHandsetDialsOnHookOffAndEndsOnHookOn) {
  enbloc_screen();
  // lifting the handset opens an empty pre-dial screen
  EXPECT_EQ(press(Q_KEY_OFF_HOOK), "busy:1 enbloc:1 hook=1 hs:1 key:F821/0 lcd:[]/0 vmode=1");
  window(Q_APP_STATE_ENBLOC);
  ASSERT_EQ(cm->state, Q_CM_STATE_ENBLOC_DIAL);
  // the handset goes down: dialling ends
  EXPECT_EQ(press(Q_KEY_ON_HOOK), "busy:0 enbloc:0 hook=0 hs:2 idle key:F820/0 lcd:[]/1 led-0 state=1");
  // digits on the loudspeaker, then the handset dials them
  enbloc_screen();
  press('5');
  press('5');
  window(Q_APP_STATE_ENBLOC);
  EXPECT_EQ(press(Q_KEY_OFF_HOOK), "dial:55 digits=0 hook=1 hs:1 key:F821/0 led-0 own=1 spk=0 vmode=1");
  EXPECT_EQ(get_cm_enbloc_vmode(), 1u);
}

}  // namespace
