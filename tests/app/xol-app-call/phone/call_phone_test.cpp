// The call screens on the whole telephone, in both protocol families: an
// incoming call from the PBX simulator opens the call window with the ring
// animation and the PBX's display lines, the handset answers it, the
// duration counts in simulated seconds and narrows the first line, and the
// PBX's clear returns to the idle window; digits typed on the keypad open
// the pre-dial window, the handset dials them and putting it back ends the
// call; a call asked for through another application's mailbox reaches the
// simulator as the telephone's dialling; the PBX's LED data lights and
// blinks the lamps of the call window's line keys, all in step.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-call/xol_app_call_ani.h"
#include "app/xol-app-call/xol_app_call_enbloc.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "sim/board.h"
#include "sim/lcd.h"
#include "support/cm_world.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

class CallPhone : public PhoneWorld, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    set_protocol_type(GetParam() ? Q_CM_PROTOCOL_KP : Q_CM_PROTOCOL_IAP);
    PhoneWorld::SetUp();
  }
  void TearDown() override {
    PhoneWorld::TearDown();
    set_protocol_type(Q_CM_PROTOCOL_KP);
  }
  _QApp* app() { return q_app_get_handle(); }
  // Lets the telephone run until the graphical side shows the state.
  bool wait_window(int state, uint64_t within_ms = 5000) {
    for (uint64_t t = 0; t < within_ms && app()->current_window != state; t += 100) run_ms(100);
    return app()->current_window == state;
  }
  std::string picture(const char* what) const { return std::string("call_") + what + (GetParam() ? "_kp" : "_iap"); }
};

TEST_P(CallPhone, AnIncomingCallRingsIsAnsweredCountsAndEndsWithThePbxsClear) {
  ASSERT_TRUE(start());
  pbx().family(GetParam());
  pbx().incoming("2001", "Alice");
  ASSERT_TRUE(wait_window(Q_APP_STATE_CALL)) << console();
  run_ms(500);
  int anim = app()->current_anim;
  ASSERT_TRUE(anim == Q_APP_ANI_RING || anim == Q_APP_ANI_RINGING) << anim;
  EXPECT_TRUE(app()->animation[anim]->visible());
  EXPECT_NE(std::string(app()->lcd_line[0]) + app()->lcd_line[1], "") << console();
  QAppCallView v = q_app_call_view();
  // the PBX's soft keys for the call, three to a page; R4 presses the first
  static const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
  std::vector<uint8_t> list(20, 0);
  list[1] = 3, list[2] = 2, list[3] = 3, list[4] = 4;  // three keys: menu ids 2, 3 and 4
  pbx().send(iap_datagram(kLargeHeader, 0x11, 0x12, list));
  run_ms(500);
  ASSERT_EQ(app()->soft_menu->list_count, 3u);
  EXPECT_STREQ(v.soft_btns[0]->label(), app()->soft_menu->data[1].label);
  pbx().clear();
  press(105);  // R4
  PbxPeer::Got soft;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& x) { return x.name == "WIDE_SOFT_KEY"; }, 2000, &soft)) << console();
  EXPECT_EQ(soft.bytes, (std::vector<uint8_t>{0x7E, 0x80, 0x01, 0x01, 0x00, 0x0D, 0x02, 0x8B, 0x10, 0x11, 0x27, 0x0D,
                                              0x02}));
  expect_lcd_snapshot(picture("ringing"));
  // the handset answers
  sim::hook_off();
  for (int i = 0; i < 50 && !v.duration->visible(); ++i) run_ms(100);
  ASSERT_TRUE(v.duration->visible()) << console();
  EXPECT_EQ(app()->lcd_box[0]->w(), 215);
  // the counter looks at the clock every 0.45 s: 00:01 within 1.45 s
  run_ms(1450);
  EXPECT_EQ(v.duration->minute(), 0);
  EXPECT_EQ(v.duration->second(), 1);
  EXPECT_EQ(app()->current_anim, Q_APP_ANI_CONNECT);
  // the far end's clear: back to the idle window
  pbx().clear_call();
  run_ms(500);
  sim::hook_on();
  ASSERT_TRUE(wait_window(Q_APP_STATE_IDLE)) << console();
}

// What the phonebook does with a number the user chose: "pb-call".
void dial_from_the_phonebook() {
  uint8_t req[Q_APP_CALL_REQ_SIZE] = {};
  std::memcpy(req, "2002", 4);
  q_simplemsg_send_with_name(0, "pb-call", Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k'), req, sizeof req);
}

TEST_P(CallPhone, ACallFromAnotherApplicationsMailboxReachesThePbx) {
  ASSERT_TRUE(start());
  pbx().clear();
  ASSERT_EQ(q_app_call_in_app_task(dial_from_the_phonebook), 0);
  PbxPeer::Got got;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_DIGIT_STR"; }, 5000, &got))
      << console();
  // the number, two digits a byte from byte 12, 0xF after the last
  ASSERT_GE(got.bytes.size(), 14u);
  EXPECT_EQ(got.bytes[12], 0x20);
  EXPECT_EQ(got.bytes[13], 0x02);
  EXPECT_EQ(app()->current_window, Q_APP_STATE_CALL);
}

INSTANTIATE_TEST_SUITE_P(Families, CallPhone, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "kp" : "iap"; });

}  // namespace

namespace {

TEST_P(CallPhone, DigitsTypedOnTheKeypadOpenThePreDialWindowAndTheHandsetDialsThem) {
  ASSERT_TRUE(start());
  // the PBX's en-bloc dialling: the telephone collects the number first
  app()->phone_setup->dial_mode = q_cm_dial_mode_enbloc();
  type("20");
  run_ms(300);
  ASSERT_EQ(app()->current_window, Q_APP_STATE_ENBLOC) << console();
  EXPECT_STREQ(app()->lcd_text, "20");
  ASSERT_NE(app()->lcd_box[2], nullptr);
  EXPECT_TRUE(app()->lcd_box[2]->visible());
  EXPECT_STREQ(app()->lcd_box[2]->label(), "20");
  // with digits there, no prompt
  EXPECT_FALSE(q_app_enbloc_view().prompt->visible());
  type("02");
  run_ms(300);
  expect_lcd_snapshot(picture("predial"));
  // the handset sends the number at once; the PBX's ring-back moves to the call window
  pbx().clear();
  sim::hook_off();
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name.find("DIGIT_STR") != std::string::npos; },
                           3000))
      << console();
  ASSERT_TRUE(wait_window(Q_APP_STATE_CALL)) << console();
  run_ms(500);
  EXPECT_EQ(app()->current_anim, Q_APP_ANI_RINGING);
  for (int i = 2; i < 6; ++i) EXPECT_FALSE(app()->lcd_box[i]->visible()) << i;
  // putting the handset back tells the PBX (EVENT_DATA 2/0), whose clear returns to idle
  pbx().clear();
  sim::hook_on();
  PbxPeer::Got on;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_EVENT_DATA"; }, 3000, &on))
      << console();
  ASSERT_GE(on.bytes.size(), 14u);
  EXPECT_EQ(on.bytes[12], 2);
  EXPECT_EQ(on.bytes[13], 0);
  ASSERT_TRUE(wait_window(Q_APP_STATE_IDLE)) << console();
}

}  // namespace

namespace {

// The lamp of line key `pos` on the first page of the call window's panel
// lit on the LCD now: its middle pixel is the lit lamp's green.
bool lamp_lit(const std::vector<uint8_t>& rgb, int pos) {
  int x = pos % 2 == 0 ? 6 + 5 + 6 : 163 + 151 - 16 + 6;
  int y = 121 + 39 * (pos / 2) + 3 + 6;
  const uint8_t* p = &rgb[(size_t)(y * sim::LCD_WIDTH + x) * 3];
  if (p[0] == 0x20 && p[1] == 0xC0 && p[2] == 0x40) return true;
  EXPECT_TRUE(p[0] == 0x60 && p[1] == 0x60 && p[2] == 0x60)
      << "no lamp at key " << pos << ": " << (int)p[0] << "," << (int)p[1] << "," << (int)p[2];
  return false;
}

// The PBX's LED_DATA for line keys 0 to 3: on, blinking, off, blinking. The
// KP family sets every key at once (0x08: no change); the IAP family one key
// a message (state 7 on, 3 blinking, 0 off).
void send_line_key_leds(PbxPeer& pbx, bool kp) {
  static const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
  static const uint8_t kStates[4] = {0x07, 0x03, 0x00, 0x03};
  if (kp) {
    std::vector<uint8_t> all(127, 0x08);
    for (int k = 0; k < 4; ++k) all[(size_t)k] = kStates[k];
    pbx.send(iap_datagram(kLargeHeader, 0x11, 0x1E, all));
    return;
  }
  for (int k = 0; k < 4; ++k) pbx.send(iap_datagram(kLargeHeader, 0x11, 0x1E, {(uint8_t)k, kStates[k]}));
}

TEST_P(CallPhone, TheLineKeysLampsFollowThePbxsLedDataAndBlinkInStep) {
  ASSERT_TRUE(start());
  pbx().family(GetParam());
  pbx().incoming("2001", "Alice");
  ASSERT_TRUE(wait_window(Q_APP_STATE_CALL)) << console();
  send_line_key_leds(pbx(), GetParam());
  run_ms(300);
  press(18);  // the add-on key: the line-key panel
  run_ms(300);
  ASSERT_TRUE(q_app_call_view().aom_panel->visible()) << console();
  // sampled every 100 ms over four seconds of one {1 s, 1 s} cadence
  int lit_samples = 0, dark_samples = 0;
  for (int i = 0; i < 40; ++i) {
    run_ms(100);
    std::vector<uint8_t> rgb = sim::lcd_snapshot_rgb();
    EXPECT_TRUE(lamp_lit(rgb, 0)) << i;
    EXPECT_FALSE(lamp_lit(rgb, 2)) << i;
    bool one = lamp_lit(rgb, 1), three = lamp_lit(rgb, 3);
    EXPECT_EQ(one, three) << "out of step at sample " << i;
    (one ? lit_samples : dark_samples)++;
  }
  // both phases seen, each about half the time
  EXPECT_GE(lit_samples, 15);
  EXPECT_GE(dark_samples, 15);
}

}  // namespace
