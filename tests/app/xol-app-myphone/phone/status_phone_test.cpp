// The My-phone status window on the whole telephone: opened by the clock
// face's UP key, its rows following the shared records and the alarm store,
// each row opening its screen or sending its PBX feature, the lock row
// refreshed by the lock choice, and ESCAPE straight back to the idle screen.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-myphone-status.h"
#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kEscape = 26, kEnter = 28, kUp = 29, kDown = 30;

// The screens of the other applications, as plain windows that say who they are.
// ESCAPE goes back to the window before.
class Screen : public Fl_Window {
 public:
  Screen() : Fl_Window(0, 0, 320, 240) {}
  // Takes the keyboard focus itself, because ESCAPE reaches handle() only through the focused
  // window.
  void show() override {
    Fl_Window::show();
    Fl::focus(this);
  }
  int handle(int e) override {
    if (e == FL_KEYBOARD && Fl::event_key() == 0xF809) {
      wm_restore_window();
      // Returning 1 tells FLTK that the key is used up. Other events go on to Fl_Window.
      return 1;
    }
    return Fl_Window::handle(e);
  }
};
std::string g_opened;
Fl_Window* screen(const char* name, void* arg) {
  // Keeps name and argument together, since rows may share a window: "alarm:0" and "alarm:1"
  // differ only in the argument.
  g_opened = std::string(name) + ":" + std::to_string((int)(intptr_t)arg);
  // FLTK adds a new widget to the group that is open at the time. Clearing it keeps this window
  // from becoming a child of another, and end() does the same for widgets made later.
  Fl_Group::current(nullptr);
  auto* w = new Screen();
  w->end();
  return w;
}
Fl_Window* forward_w(void* a) { return screen("forward", a); }
Fl_Window* absence_w(void* a) { return screen("absence", a); }
Fl_Window* morning_w(void* a) { return screen("morning", a); }
Fl_Window* alarm_w(void* a) { return screen("alarm", a); }
// Returns no window, which stands for a message list that cannot be opened; the row must then show
// an error notice.
Fl_Window* no_messages(void*) {
  g_opened = "messages";
  return nullptr;
}
int g_alarm_inits = 0;
void alarm_init() { ++g_alarm_inits; }

class Status : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  // Holds app_cm_mutex while change runs, so that the telephone's tasks do not see half-made
  // changes. It takes a plain function pointer, so the lambdas passed in cannot capture anything.
  void with_records(void (*change)(_QApp*)) {
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    change(app());
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  void open_status() {
    ASSERT_EQ(wm_get_current_window(), app()->default_idle_win);
    press(kUp);
    run_ms(300);
    ASSERT_EQ((int)q_app_current_state(), Q_APP_STATE_SHORT) << console();
  }
  static void put_alarm(int slot, int hour, int minute, int date_mode) {
    tagALARMINFO a{};
    a.index = (uint32_t)slot;
    std::snprintf(a.label, sizeof a.label, "slot %d", slot);
    a.time = tagALARMTIME{2026, 12, 28, hour, minute};
    // In these tests 0 makes an alarm that is on, and -1 one that is stored but switched off.
    a.date_mode = date_mode;
    ASSERT_EQ(znAlarmRegister(&a), 1);
  }
  // Moves to row r from the top and chooses it.
  void choose(int r) {
    // Counts from the top row, so it is right only while the focus is still there, as it is just
    // after open_status().
    for (int i = 0; i < r; ++i) press(kDown);
    press(kEnter);
    run_ms(300);
  }
};

TEST_F(Status, TheRowsFollowTheRecordsAndTheAlarms) {
  ASSERT_TRUE(start());
  open_status();
  ASSERT_EQ(q_app_myphone_status_rows(), 10) << "a KP telephone";
  const char* kFresh[10] = {"Normal", "Normal", "Normal", "00 new", "00 new", "Unlocked", "Normal", "Normal", "Normal",
                            "Off"};
  for (int r = 0; r < 10; ++r) EXPECT_STREQ(q_app_myphone_status_value(r), kFresh[r]) << "row " << r;
  press(kEscape);
  run_ms(300);
  with_records([](_QApp* a) {
    // Flags 1 and 2 together give the joint text without a number, even though dest[1] is filled.
    // The last row is switched by on[5] but shows the number in dest[4], hence "Forward (3003)".
    a->forward->on[1] = a->forward->on[2] = 1;
    std::strcpy(a->forward->dest[1], "2001");
    a->forward->on[5] = 1;
    std::strcpy(a->forward->dest[4], "3003");
    a->phone_setup->dnd = 1;
    a->phone_setup->server_msg_count = 2;
    a->phone_setup->sms_count = 13;
    a->phone_setup->lock = 2;
    a->phone_setup->prog_msg = 2;
    // prog_msg counts from 1 and a message takes 17 bytes, so message 2 starts at offset 17. The
    // nine bytes copied include the closing zero.
    std::memcpy(a->program_msg + 17, "At lunch", 9);
  });
  put_alarm(ZN_ALARM_MORNING_SLOT, 6, 45, -1);   // there, but switched off
  // Alarm slot 1 fills row 8 as "07h 05min", while row 7 stays "Normal".
  put_alarm(1, 7, 5, 0);
  open_status();
  const char* kSet[10] = {"Forward busy, Forward no answer", "Do not disturb", "At lunch", "02 new", "13 new",
                          "Lock all", "Normal", "Normal", "07h 05min", "Forward (3003)"};
  for (int r = 0; r < 10; ++r) EXPECT_STREQ(q_app_myphone_status_value(r), kSet[r]) << "row " << r;
  expect_lcd_snapshot("myphone_status");
}

TEST_F(Status, TheForwardSummaryTakesTheFirstFlagOn) {
  ASSERT_TRUE(start());
  struct Case {
    int flag;
    const char* shown;
  };
  static const Case kCases[] = {
      {0, "Forward always (100)"}, {1, "Forward busy (101)"}, {2, "Forward no answer (102)"},
      {3, "Forward busy, Forward no answer"}, {4, "Forward (104)"},
  };
  for (const Case& c : kCases) {
    // Static because the lambda below cannot capture; it reads the flag of the current case from
    // here.
    static int flag;
    flag = c.flag;
    with_records([](_QApp* a) {
      for (int j = 0; j < 6; ++j) {
        // Every flag is rewritten, so none is left on from the case before. Each destination ends
        // in its own index, so the number shown tells which one was read.
        a->forward->on[j] = j == flag;
        std::snprintf(a->forward->dest[j], sizeof a->forward->dest[j], "10%d", j);
      }
    });
    open_status();
    EXPECT_STREQ(q_app_myphone_status_value(0), c.shown) << "flag " << c.flag;
    press(kEscape);
    run_ms(300);
  }
}

TEST_F(Status, EachRowOpensItsScreenAndEscapeReturnsToTheIdleScreen) {
  ASSERT_TRUE(start());
  QAppStatusScreens s{};
  s.forward_window = forward_w;
  s.absence_window = absence_w;
  s.mesg_sub_store = no_messages;
  s.morningcall = morning_w;
  s.set_alarm = alarm_w;
  s.alarm_init = alarm_init;
  q_app_myphone_status_register_screens(&s);
  struct Case {
    int row;
    const char* opened;
  };
  static const Case kCases[] = {{0, "forward:0"}, {2, "absence:1"}, {6, "morning:0"}, {7, "alarm:0"}, {8, "alarm:1"}};
  for (const Case& c : kCases) {
    open_status();
    Fl_Window* status = wm_get_current_window();
    g_opened.clear();
    choose(c.row);
    EXPECT_EQ(g_opened, c.opened) << "row " << c.row;
    EXPECT_NE(wm_get_current_window(), status) << "row " << c.row;
    press(kEscape);
    run_ms(300);
    // One ESCAPE may lead back to the status window or straight to the idle screen. The second is
    // pressed only in the first case, as the next round must start from idle.
    if ((int)q_app_current_state() != Q_APP_STATE_IDLE) {
      press(kEscape);
      run_ms(300);
    }
    ASSERT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE) << "row " << c.row;
  }
  // One call each for rows 6, 7 and 8, the morning call and the two alarms; the forward and
  // absence rows make none.
  EXPECT_EQ(g_alarm_inits, 3);
  // the received messages that cannot be listed: an error notice
  open_status();
  choose(4);
  EXPECT_EQ(g_opened, "messages");
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  // Lets the notice go away before the next keys, which are meant for the rows.
  run_ms(2300);
  // do-not-disturb and the server messages are PBX features
  pbx().clear();
  // The focus is still on row 4, so three steps up reach row 1.
  press(kUp);
  press(kUp);
  press(kUp);
  press(kEnter);   // row 1
  PbxPeer::Got soft;
  ASSERT_TRUE(pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_SOFT_KEY"; }, 2000, &soft));
  // the last row does nothing
  Fl_Window* status = wm_get_current_window();
  // From row 1, eight steps down reach row 9, the last. ENTER there must neither change the window
  // nor raise a notice.
  for (int i = 0; i < 8; ++i) press(kDown);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), status);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  // ESCAPE from the shortcut's window: the idle screen at once
  press(kEscape);
  run_ms(300);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  EXPECT_EQ(wm_get_current_window(), app()->default_idle_win);
}

TEST_F(Status, TheLockChoiceRefreshesItsRow) {
  ASSERT_TRUE(start());
  open_status();
  ASSERT_STREQ(q_app_myphone_status_value(5), "Unlocked");
  choose(5);
  type("0000");
  press(kEnter);
  run_ms(300);
  // One step down from the top choice is lock level 1.
  press(kDown);
  press(kEnter);   // lock outgoing calls
  run_ms(1500);
  EXPECT_EQ((int)app()->phone_setup->lock, 1);
  // Read in the window that stayed open, so the row must have been rewritten without being opened
  // anew.
  EXPECT_STREQ(q_app_myphone_status_value(5), "Lock outgoing calls");
}

TEST_F(Status, TheAbsenceWindowsCloseRewritesItsRow) {
  ASSERT_TRUE(start());
  open_status();
  ASSERT_STREQ(q_app_myphone_status_value(2), "Normal");
  with_records([](_QApp* a) {
    // The record changes while the window is open and still shows "Normal". Message 1 starts at
    // offset 0, and the eight bytes include the closing zero.
    a->phone_setup->prog_msg = 1;
    std::memcpy(a->program_msg, "Meeting", 8);
  });
  // what the absence-message window calls when it closes, in the APP task
  ASSERT_EQ(q_app_call_in_app_task([] { status_win_set_focus_index(2); }), 0);
  run_ms(300);
  EXPECT_STREQ(q_app_myphone_status_value(2), "Meeting");
}

}  // namespace
