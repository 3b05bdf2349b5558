// The phone password and protect mode: the compare rule and its hold-back
// after wrong tries, the protect gate that holds an idle key and hands it
// to the screen in front after the right password, the protect-mode
// question, the change-password window and the lock-phone choice. The shell
// runs on the toolkit without the call manager; the requests it sends are
// read back from its pipe.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "app/xol-app-main/shell_world.h"
#include "support/dialog_texts.h"

namespace {

// The routines are plain functions with no context argument, so they can only record into a
// global. SetUp empties it, and a test that replays several keys has to clear it itself between
// cases.
std::vector<std::pair<int, int>> g_replayed;   // (routine, key) in order
int routine(int which, int key) {
  g_replayed.push_back({which, key});
  return 1;
}
// The number each adapter passes is its place in the QAppProtectRoutines list that SetUp
// registers, so a recorded pair {2, key} means cal_r got the key. The second argument is dropped,
// so no test can see what was handed over there.
int call_r(int k, int) { return routine(1, k); }
int cal_r(int k, int) { return routine(2, k); }
int aom_r(int k, int) { return routine(3, k); }
int soft_r(int k, int) { return routine(4, k); }
int hotel_r(int k, int) { return routine(5, k); }
int boss_r(int k, int) { return routine(6, k); }

// the window the change-password window returns to
Fl_Window* before_window(void*) {
  // An FLTK widget joins whatever group is current when it is constructed. Without this the new
  // window could become a child of a group still being built. The window's constructor makes
  // itself current in turn, which is why end() follows.
  Fl_Group::current(nullptr);
  auto* w = new Fl_Window(0, 0, 320, 240);
  w->end();
  return w;
}

// Fixture for all the tests here. It points the shell at a setup record the test owns, so a test
// can plant a password or lock value and read back what the shell stored, with no PBX involved.
class Protect : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with a
    // fixture that is only half set up.
    ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0);
    std::memset(&setup_, 0, sizeof setup_);
    // Five bytes: the four digits and the terminating zero.
    std::memcpy(setup_.passwd, "1234", 5);
    app->phone_setup = &setup_;
    // The count of wrong tries and the running hold live outside the fixture. Left over from an
    // earlier test, they could make the first right password here come back as -1.
    q_app_passwd_reset();
    JwCmProtectDialogSet(2);
    QAppProtectRoutines r{call_r, cal_r, aom_r, soft_r, hotel_r, boss_r, nullptr};
    q_app_protect_register(&r);
    g_replayed.clear();
    // The default idle screen in front is the starting point. A test that calls the gate without
    // changing these two fields gets its key back through routine 2.
    app->idle_win = app->default_idle_win;
    app->current_window = Q_APP_STATE_IDLE;
  }
  void TearDown() override {
    // Dialogs are run out by the clock while the record and the routines are still in place. One
    // step of 70 s is longer than the longest hold of 64 s, so a wrong-password report ends within
    // it. The limit of ten keeps a dialog that never closes from hanging the run.
    for (int i = 0; i < 10 && !Zn_Wmanager::get_dialog_list().empty(); ++i) {
      advance_ms(70000);
      pump();
    }
    q_app_protect_register(nullptr);
    app->phone_setup = nullptr;
    q_strs_power_on_reset();
    ShellWorld::TearDown();
  }
  // Sends a key press with no release, then pumps, so the caller can check the result on its next
  // line.
  static void key(int code, int state = 0) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
    pump(3);
  }
  // The digits' character codes serve directly as key codes.
  static void type(const char* digits) {
    for (const char* p = digits; *p; ++p) key(*p);
  }
  static int dialogs() { return (int)Zn_Wmanager::get_dialog_list().size(); }
  // Reading the requests also uses them up: each call counts only what was sent since the previous
  // read. That is why a test can expect 1 twice in a row for two separate requests.
  int phone_setup_requests() {
    int n = 0;
    for (const Req& r : requests()) n += r.id == Q_KV_CM_REQ_PHONE_SETUP;
    return n;
  }
  QCmPhoneSetup setup_;
};

TEST_F(Protect, TheCompareRuleTakesOnlyTheExactPassword) {
  struct Case {
    const char* stored;   // the five bytes of passwd
    const char* typed;
    int expect;
  };
  // Stored text ends at its first zero byte or after four bytes, whichever comes first. So the
  // stored bytes 1 2 0 9 match "12" but not "1209", and a typed fifth character is a mismatch
  // rather than being cut off.
  const Case kCases[] = {
      {"1234", "1234", 0},      {"1234", "123", -1},   {"1234", "", -1},       {"1234", "12345", -1},
      {"abCd", "abcd", -1},     {"abCd", "abCd", 0},   {"12\0\0", "12", 0},    {"12\0\0", "12\0" "9", 0},
      {"12\0" "9", "12", 0},    {"12\0" "9", "1209", -1}, {"1234", " 1234", -1}, {"\0\0\0\0", "", 0},
  };
  for (const Case& c : kCases) {
    // Only the four bytes are copied, without a terminator. With the 'x' behind them, a compare
    // that ran on to a zero byte would fail the full-length rows.
    std::memcpy(setup_.passwd, c.stored, 4);
    setup_.passwd[4] = 'x';   // the byte after the four is never looked at
    EXPECT_EQ(compare_password(c.typed), c.expect) << c.stored << " / " << c.typed;
    // Rows two to four are all wrong. Without the reset they would start a hold, and the matching
    // "abCd" row would be refused without being compared.
    q_app_passwd_reset();
  }
  app->phone_setup = nullptr;
  EXPECT_EQ(compare_password("1234"), -1) << "no record: closed";
  EXPECT_EQ(set_password("9999"), -1);
  app->phone_setup = &setup_;
  q_app_passwd_reset();
  EXPECT_EQ(set_password("77"), 0);
  EXPECT_EQ(std::memcmp(setup_.passwd, "77\0\0", 4), 0) << "a short text is padded, nothing read beyond it";
  EXPECT_EQ(compare_password("77"), 0);
  // A text that is too long is cut to four bytes and still reported as stored. Refusing bad
  // lengths is left to the change-password window.
  EXPECT_EQ(set_password("56789"), 0);
  EXPECT_EQ(std::memcmp(setup_.passwd, "5678", 4), 0);
}

TEST_F(Protect, WrongTriesHoldTheNextBackLongerEachTime) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(compare_password("0000"), -1);
  }
  // three wrong tries: the next waits 2 s, even the right one
  EXPECT_EQ(q_app_passwd_hold_ms(), 2000u);
  // A try made during the hold is refused before the compare and does not count as a failure. The
  // count stays at 3, so trying early does not lengthen the wait.
  EXPECT_EQ(compare_password("1234"), -1) << "held back, not compared";
  EXPECT_EQ(q_app_passwd_failures(), 3);
  // The wait doubles from 2000 ms with each further failure: the fourth gives 4000, the fifth
  // 8000, and the eighth reaches 64000. The ninth gives 64000 again, which shows the cap.
  const uint32_t kWaits[] = {4000, 8000, 16000, 32000, 64000, 64000};
  advance_ms(2000);
  for (uint32_t wait : kWaits) {
    EXPECT_EQ(compare_password("0000"), -1);
    EXPECT_EQ(q_app_passwd_hold_ms(), wait);
    // Checks both sides of the end: 20 ms before it the hold still counts, and at the exact time
    // it is zero.
    advance_ms(wait - 20);
    EXPECT_GT(q_app_passwd_hold_ms(), 0u);
    advance_ms(20);
    EXPECT_EQ(q_app_passwd_hold_ms(), 0u);
  }
  EXPECT_EQ(compare_password("1234"), 0) << "after the wait the right one counts";
  EXPECT_EQ(q_app_passwd_failures(), 0);
  // One wrong try after a success must start no hold. Had the nine earlier failures been kept,
  // this one would have brought 64 s again.
  EXPECT_EQ(compare_password("0000"), -1);
  EXPECT_EQ(q_app_passwd_hold_ms(), 0u) << "a right password starts the count afresh";
}

TEST_F(Protect, TheGateHoldsAKeyAndHandsItOnAfterTheRightPassword) {
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
  ASSERT_EQ(_q_app_myphone_protect_status(), 1);
  // The call returns with the key held. Nothing reaches a routine until the pop-up is answered,
  // and the answer comes through later key events.
  _q_app_myphone_protect(Q_APP_PROTECT_IN_IDLE, Q_KEY_MENU, 0);
  pump();
  ASSERT_NE(q_app_protect_popup(), nullptr);
  EXPECT_TRUE(dialog_shows(93));
  EXPECT_EQ(q_cm_protect_window(), 1) << "the call manager knows a password dialog is up";
  Zn_Text* field = q_app_protect_popup_field();
  EXPECT_EQ(field->get_maxbytes(), 4);
  EXPECT_EQ(field->get_style(), ZN_TEXT_STYLE_PASSWORD);
  EXPECT_EQ(field->get_mode(), ZN_MODE_NUMBER);
  // a wrong one: string 94 for 2 s, then the pop-up again for the same key
  type("4321");
  key(Q_KEY_ENTER);
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  EXPECT_TRUE(dialog_shows(94));
  EXPECT_EQ(q_cm_protect_window(), 0);
  EXPECT_TRUE(g_replayed.empty());
  // 1900 ms and then 200 more put the checks at 1.9 s and 2.1 s, on either side of the 2 s report.
  advance_ms(1900);
  pump();
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  advance_ms(200);
  pump();
  ASSERT_NE(q_app_protect_popup(), nullptr);
  type("1234");
  key(Q_KEY_ENTER);
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(q_cm_protect_window(), 0);
  ASSERT_EQ(g_replayed.size(), 1u);
  EXPECT_EQ(g_replayed[0], std::make_pair(2, (int)Q_KEY_MENU)) << "the default idle screen's routine";
  // ESCAPE on the empty field: nothing happens and the key is gone
  _q_app_myphone_protect(Q_APP_PROTECT_IN_IDLE, Q_KEY_RIGHT, 0);
  pump();
  // The first ESCAPE deletes the "1" and keeps the pop-up open; the second finds the field empty
  // and closes it. The replay count staying at 1 shows that the held key was dropped, not
  // delivered late.
  type("1");
  key(Q_KEY_ESCAPE);
  EXPECT_NE(q_app_protect_popup(), nullptr) << "ESCAPE in a non-empty field deletes";
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(g_replayed.size(), 1u);
  EXPECT_EQ(q_cm_protect_window(), 0);
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
  EXPECT_EQ(_q_app_myphone_protect_status(), 0);
}

TEST_F(Protect, WrongPasswordsInTheGateWaitOutTheHoldBeforeTheNextPrompt) {
  _q_app_myphone_protect(Q_APP_PROTECT_IN_IDLE, Q_KEY_UP, 0);
  pump();
  // Each round advances just the 2 s of the report. After the third failure the hold started at
  // the same moment as the report, so both end together and the pop-up is back in time for a
  // fourth try.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(q_app_protect_popup(), nullptr) << i;
    type("9999");
    key(Q_KEY_ENTER);
    advance_ms(2000);
    pump();
  }
  // the third wrong try started a 2 s hold, which the report covered; the
  // fourth starts 4 s, and the report stays up that long
  ASSERT_NE(q_app_protect_popup(), nullptr);
  type("9999");
  key(Q_KEY_ENTER);
  // The fourth failure holds for 4000 ms: at 3900 the report must still be up, and at 4100 the
  // pop-up must be back. Prompting sooner would let the user type a right password only to have it
  // refused.
  advance_ms(3900);
  pump();
  EXPECT_EQ(q_app_protect_popup(), nullptr) << "still waiting";
  EXPECT_TRUE(dialog_shows(94));
  advance_ms(200);
  pump();
  ASSERT_NE(q_app_protect_popup(), nullptr);
  type("1234");
  key(Q_KEY_ENTER);
  ASSERT_EQ(g_replayed.size(), 1u);
  EXPECT_EQ(g_replayed[0].second, (int)Q_KEY_UP);
}

TEST_F(Protect, TheHeldKeyGoesToTheScreenInFront) {
  struct Case {
    const char* name;
    int state;
    // A member pointer rather than a window, because the slots get new values in each pass. It is
    // resolved through app only after they are filled.
    Fl_Window* _QApp::*idle;   // the idle slot made current (null member: no idle window)
    int key, key_state;
    int expect;
  };
  // The call row also has the default idle window current, so it shows that the call state is
  // looked at before the idle window. The two hotel rows differ only in key state: with 3 the same
  // key goes to the default routine instead of the hotel one.
  const Case kCases[] = {
      {"call", Q_APP_STATE_CALL, &_QApp::default_idle_win, Q_KEY_MENU, 0, 1},
      {"default", Q_APP_STATE_IDLE, &_QApp::default_idle_win, Q_KEY_MENU, 0, 2},
      {"add-on module", Q_APP_STATE_IDLE, &_QApp::aom_win, Q_KEY_LEFT, 0, 3},
      {"speed dial", Q_APP_STATE_IDLE, &_QApp::speeddial_win, Q_KEY_LEFT, 0, 3},
      {"soft keys", Q_APP_STATE_IDLE, &_QApp::soft_win, Q_KEY_DOWN, 0, 4},
      {"hotel", Q_APP_STATE_IDLE, &_QApp::hotel_win, Q_KEY_SEND, 0, 5},
      {"hotel long send", Q_APP_STATE_IDLE, &_QApp::hotel_win, Q_KEY_SEND, 3, 2},
      {"executive", Q_APP_STATE_IDLE, nullptr, Q_KEY_MENU, 0, 6},
  };
  Fl_Window* saved_default = app->default_idle_win;
  for (const Case& c : kCases) {
    // distinct stand-in windows for the slots
    Fl_Window* fake[4];
    // Each element takes its own address as its value. That gives four different non-null
    // pointers, good for comparing with idle_win but not for use as windows.
    for (Fl_Window*& f : fake) f = reinterpret_cast<Fl_Window*>(&f);
    app->aom_win = fake[0];
    app->speeddial_win = fake[1];
    app->soft_win = fake[2];
    app->hotel_win = fake[3];
    app->default_idle_win = saved_default;
    app->current_window = c.state;
    app->idle_win = c.idle ? app->*c.idle : nullptr;
    g_replayed.clear();
    _q_app_myphone_protect(Q_APP_PROTECT_IN_IDLE, c.key, c.key_state);
    pump();
    type("1234");
    key(Q_KEY_ENTER);
    ASSERT_EQ(g_replayed.size(), 1u) << c.name;
    EXPECT_EQ(g_replayed[0], std::make_pair(c.expect, c.key)) << c.name;
  }
  app->aom_win = app->speeddial_win = app->soft_win = app->hotel_win = nullptr;
  app->idle_win = app->default_idle_win;
  app->current_window = Q_APP_STATE_IDLE;
}

TEST_F(Protect, TheMyPhoneSwitchAsksAndStoresProtectMode) {
  struct Case {
    int answer_key;     // ENTER on the focused button, or ESCAPE
    int move;           // LEFT presses before it
    int expect_value;   // -1: unchanged
    int expect_message;
  };
  // the focus starts on the current value's button (off: the second)
  const Case kCases[] = {
      {Q_KEY_ENTER, 0, 1, 25},
      {Q_KEY_ENTER, 1, 0, 23},
      {Q_KEY_ESCAPE, 0, -1, 28},
  };
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
  for (const Case& c : kCases) {
    const int before = (int)q_confs_get(Q_CONFS_MYPHONE_PROTECT);
    _q_app_myphone_protect(Q_APP_PROTECT_IN_MYPHONE, 0, 0);
    pump();
    type("1234");
    key(Q_KEY_ENTER);
    ASSERT_TRUE(dialog_shows(622));
    for (int i = 0; i < c.move; ++i) key(Q_KEY_LEFT);
    key(c.answer_key);
    EXPECT_TRUE(dialog_shows(c.expect_message)) << c.expect_message;
    const int expect = c.expect_value < 0 ? before : c.expect_value;
    EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_PROTECT), expect);
    advance_ms(2100);
    pump();
    EXPECT_EQ(dialogs(), 0);
  }
  EXPECT_TRUE(g_replayed.empty()) << "the My-phone switch replays no key";
}

TEST_F(Protect, TheChangePasswordWindowRefusesBadPasswordsAndStoresAGoodOne) {
  struct Case {
    const char* current;
    const char* fresh;
    const char* confirm;
    int expect_message;
    bool cleared;
  };
  // Each row breaks one rule: wrong current password, three characters instead of four, a space
  // inside, and a confirmation that differs. The wrong current password and the space empty all
  // three fields; the other two leave the texts in place for correcting.
  const Case kCases[] = {
      {"1111", "5678", "5678", 406, true},
      {"1234", "567", "567", 408, false},
      {"1234", "56 8", "56 8", 410, true},
      {"1234", "5678", "5679", 409, false},
  };
  // The window to return to is added and focused first, since the change-password window is then
  // tied to it and goes back there after a successful change.
  wm_set_focus(wm_add_app(before_window));
  Fl_Window* w = wm_add_app(q_app_myphone_chg_passwd);
  ASSERT_NE(w, nullptr);
  wm_add_app_attr(w, 0, 1, before_window);
  wm_set_focus(w);
  pump();
  // Drops whatever the start-up sent, so that the later counts cover only this window's requests.
  requests();
  for (const Case& c : kCases) {
    q_app_passwd_reset();
    const char* texts[3] = {c.current, c.fresh, c.confirm};
    for (int i = 0; i < 3; ++i) q_app_chg_passwd_field(i)->set_text(texts[i]);
    q_app_chg_passwd_field(2)->take_focus();
    key(Q_KEY_ENTER);
    EXPECT_TRUE(dialog_shows(c.expect_message)) << c.expect_message;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(std::string(q_app_chg_passwd_field(i)->get_text()).empty(), c.cleared) << c.expect_message << " " << i;
    advance_ms(2100);
    pump();
    EXPECT_EQ(std::memcmp(setup_.passwd, "1234", 4), 0);
  }
  EXPECT_EQ(phone_setup_requests(), 0);
  const char* good[3] = {"1234", "5678", "5678"};
  for (int i = 0; i < 3; ++i) q_app_chg_passwd_field(i)->set_text(good[i]);
  // The refused rows pressed ENTER in the last field and this one does so in the first, so the
  // form is submitted from either.
  q_app_chg_passwd_field(0)->take_focus();
  key(Q_KEY_ENTER);
  // The new password is in the record as soon as ENTER is handled, while the request to the PBX
  // waits for the confirmation to close. In between, the phone and the PBX can differ.
  EXPECT_EQ(std::memcmp(setup_.passwd, "5678", 4), 0);
  EXPECT_TRUE(dialog_shows(23));
  EXPECT_EQ(phone_setup_requests(), 0) << "sent when the confirmation closes";
  advance_ms(1100);
  pump();
  EXPECT_EQ(phone_setup_requests(), 1);
  EXPECT_EQ(q_app_chg_passwd_field(0), nullptr) << "the window is left and gone";
}

TEST_F(Protect, TheLockChoiceStoresTheChoiceAndMendsABadStoredValue) {
  setup_.lock = 1;
  q_app_myphone_lock_phone(0);
  pump();
  ASSERT_NE(q_app_protect_popup(), nullptr);
  EXPECT_TRUE(dialog_shows(411));
  EXPECT_EQ(q_cm_protect_window(), 0) << "the lock prompt raises no counter";
  type("0000");
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(94));
  advance_ms(2100);
  pump();
  ASSERT_NE(q_app_protect_popup(), nullptr) << "asked again";
  type("1234");
  key(Q_KEY_ENTER);
  ASSERT_TRUE(dialog_shows(413)) << "the three choices";
  // One DOWN leads from the stored 1 to 2, so the list opens on the stored choice and not on its
  // first row.
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  EXPECT_EQ(setup_.lock, 2u);
  EXPECT_TRUE(dialog_shows(23));
  EXPECT_EQ(phone_setup_requests(), 0);
  advance_ms(1100);
  pump();
  EXPECT_EQ(phone_setup_requests(), 1);
  // a stored value outside 0..2 becomes 0 and goes to the PBX
  setup_.lock = 5;
  q_app_myphone_lock_phone(0);
  pump();
  // The value is put right only once the password is accepted, and that ends the dialogue: 0 is
  // stored and sent at once, without the list of choices.
  type("1234");
  key(Q_KEY_ENTER);
  EXPECT_EQ(setup_.lock, 0u);
  EXPECT_EQ(phone_setup_requests(), 1);
  EXPECT_FALSE(dialog_shows(413));
}

}  // namespace
