// The idle pop-up on the whole telephone: a missed call from the PBX
// simulator and a new short message raise its counters; its keys and its
// three buttons; with the telephone protected, the phone password before a
// list opens: the right one opens it, a wrong one is refused and paced.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <cstring>
#include <string>

#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "support/cm_world.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

std::atomic<int> g_clog_opened{0};
std::atomic<int> g_store_opened{0};
Fl_Window* list_window() {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->end();
  return w;
}
Fl_Window* clog_factory(void*) {
  ++g_clog_opened;
  return list_window();
}
Fl_Window* store_factory(void*) {
  ++g_store_opened;
  return list_window();
}

// What the message application does on a new message: the count in the
// settings record, the change flag, the return to idle.
void new_message() {
  _QApp* app = q_app_get_handle();
  app->phone_setup->sms_count = 2;
  add_Sms_Count();
  q_app_change_window(app, Q_APP_STATE_IDLE);
}
int g_button = 0;
void focus_button() {
  // the pop-up's buttons are its first children after the title
  Fl_Window* w = Fl::first_window();
  for (; w; w = Fl::next_window(w)) {
    for (int i = 0; i < w->children(); ++i) {
      auto* b = dynamic_cast<Popup_Button*>(w->child(i));
      if (b && b->x() == 91 * g_button + 12) b->take_focus();
    }
  }
}

class IdlePopup : public PhoneWorld {
 protected:
  void SetUp() override {
    PhoneWorld::SetUp();
    g_clog_opened = g_store_opened = 0;
  }
  // The telephone started, with the doubles in place of the lists the
  // phonebook registers with the first registration.
  bool start() {
    if (!PhoneWorld::start()) return false;
    in_app(register_doubles);
    return true;
  }
  static void register_doubles() {
    QAppIdlePopupLists l{clog_factory, nullptr, store_factory, nullptr};
    q_app_idle_popup_register_lists(&l);
  }
  void TearDown() override {
    q_app_idle_popup_register_lists(nullptr);
    PhoneWorld::TearDown();
  }
  void in_app(void (*fn)()) {
    ASSERT_EQ(q_app_call_in_app_task(fn), 0);
    run_ms(300);
  }
  void press_button(int i) {
    g_button = i;
    in_app(focus_button);
    ASSERT_EQ(q_app_idle_popup_view().focus, i);
    press(28);   // OK
    run_ms(300);
  }
  // The simulator's first call (id 0x1001) rings and the PBX reports it
  // missed (LARGE MISSED_CALL), then clears it.
  void missed_call() {
    pbx().incoming("2001", "Bob");
    run_ms(3000);
    static const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
    pbx().send(iap_datagram(kLargeHeader, 0x11, 0x35, {0x00, 0x00, 0x10, 0x01}));
    run_ms(500);
    pbx().clear_call();
    for (int i = 0; i < 50 && !q_app_idle_popup_view().shown; ++i) run_ms(100);
  }
  void protect(const char* password) {
    q_confs_set(Q_CONFS_MYPHONE_PROTECT, password ? 0 : 1);
    if (password) std::snprintf(q_app_get_handle()->phone_setup->passwd, 5, "%s", password);
  }
};

TEST_F(IdlePopup, AMissedCallFromThePbxShowsItsCounterWithTheCallButtonFocused) {
  ASSERT_TRUE(start());
  missed_call();
  QAppIdlePopupView v = q_app_idle_popup_view();
  ASSERT_EQ(v.shown, 1) << console();
  EXPECT_EQ(v.call_cnt, 1);
  EXPECT_EQ(v.focus, 1);
  EXPECT_STREQ(v.counter[1], "[01 new]");
  // each label breaks at its spaces within its own button, over the image's
  // free top rows
  expect_lcd_snapshot("idle_popup_missed_call");
  // a new message raises its counter and takes the focus
  in_app(new_message);
  v = q_app_idle_popup_view();
  EXPECT_EQ(v.sms_cnt, 2);
  EXPECT_STREQ(v.counter[0], "[02 new]");
  // the red key clears the calls and closes it
  press(26);   // CANCEL
  v = q_app_idle_popup_view();
  EXPECT_EQ(v.shown, 0);
  EXPECT_EQ(v.call_cnt, 0);
  EXPECT_EQ(get_abs_call_status(), 0);
}

TEST_F(IdlePopup, ItsButtonsOpenTheirListsOrNothingWithoutEntries) {
  ASSERT_TRUE(start());
  protect(nullptr);
  missed_call();
  ASSERT_EQ(q_app_idle_popup_view().shown, 1) << console();
  // no server message: that button does nothing
  press_button(2);
  EXPECT_EQ(q_app_idle_popup_view().shown, 1);
  // no message: nothing either
  press_button(0);
  EXPECT_EQ(g_store_opened, 0);
  // the missed calls: the call log opens, the counter is cleared, the pop-up goes
  press_button(1);
  EXPECT_EQ(g_clog_opened, 1);
  EXPECT_EQ(q_app_idle_popup_view().shown, 0);
  EXPECT_EQ(q_app_idle_popup_view().call_cnt, 0);
}

TEST_F(IdlePopup, ThePhonePasswordGuardsTheListsAndAWrongOneIsPaced) {
  ASSERT_TRUE(start());
  protect("1234");
  missed_call();
  ASSERT_EQ(q_app_idle_popup_view().shown, 1) << console();
  press_button(1);
  ASSERT_EQ(q_app_idle_popup_view().password_asked, 1);
  clear_console();
  type("0000");
  press(28);
  EXPECT_EQ(g_clog_opened, 0) << "a wrong password opens nothing";
  EXPECT_EQ(q_app_idle_popup_view().password_asked, 0) << "the error notice is up";
  run_ms(2500);
  EXPECT_EQ(q_app_idle_popup_view().password_asked, 1) << "after 2 s the password is asked again";
  std::string out = console();
  EXPECT_EQ(out.find("0000"), std::string::npos) << "the typed password is never traced";
  clear_console();
  type("1234");
  press(28);
  EXPECT_EQ(g_clog_opened, 1);
  EXPECT_EQ(console().find("1234"), std::string::npos);
}

// The pop-up's prompt is one of the phone password's prompts: its wrong
// tries count with theirs and bring the same wait.
TEST_F(IdlePopup, ItsWrongTriesCountWithEveryPhonePasswordPrompt) {
  ASSERT_TRUE(start());
  protect("1234");
  q_app_passwd_reset();
  missed_call();
  ASSERT_EQ(q_app_idle_popup_view().shown, 1) << console();
  press_button(1);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(q_app_idle_popup_view().password_asked, 1) << "try " << i;
    type("0000");
    press(28);
    EXPECT_EQ(q_app_passwd_failures(), i);
    if (i < 3) {
      EXPECT_EQ(q_app_passwd_hold_ms(), 0u) << "no wait before the third wrong try";
      run_ms(2500);
    }
  }
  EXPECT_GT(q_app_passwd_hold_ms(), 0u) << "the third wrong try makes the next one wait";
  EXPECT_EQ(g_clog_opened, 0);
  run_ms(2500);
  type("1234");
  press(28);
  EXPECT_EQ(g_clog_opened, 1);
  EXPECT_EQ(q_app_passwd_failures(), 0);
}

}  // namespace
