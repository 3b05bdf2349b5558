// The window switch and what it tells the call manager: each state's window
// in front and its PROG_BUSY, the states it does not handle, the global key
// callback, the settings commit 3 s after a return to idle in manual time
// (at once for any other switch), the status icons, the PBX error texts,
// the soft key of a position with no entry, and the key trace of a
// password field.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-conf/q_confs.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "shell_world.h"

namespace {

// One row of the switch table. A from of -1 skips the preparing switch and keeps the state the
// fixture left, so it suits the first row; later rows name their start because all rows share one
// handle.
struct SwitchCase {
  const char* name;
  int from;            // the state before (-1: none yet)
  int window;          // the switch asked for
  int expect_result;
  int expect_state;
  const char* expect_front;   // the slot in front afterwards ("" none of them, "conference")
  int expect_busy;     // PROG_BUSY's words, or -1 when nothing is sent
  int expect_busy_state;
};

class WindowSwitch : public ShellWorld {};

TEST_F(WindowSwitch, EachStateBringsItsWindowAndTellsTheCallManager) {
  const SwitchCase kCases[] = {
      {"idle", -1, Q_APP_STATE_IDLE, 1, Q_APP_STATE_IDLE, "idle", 0, Q_APP_STATE_IDLE},
      {"call", Q_APP_STATE_IDLE, Q_APP_STATE_CALL, 1, Q_APP_STATE_CALL, "call", 0, Q_APP_STATE_CALL},
      {"main menu", Q_APP_STATE_IDLE, Q_APP_STATE_MAINMENU, 1, Q_APP_STATE_MAINMENU, "menu", 1, Q_APP_STATE_MAINMENU},
      {"conference", Q_APP_STATE_IDLE, Q_APP_STATE_CONFERENCE, 1, Q_APP_STATE_CONFERENCE, "conference", 1,
       Q_APP_STATE_CONFERENCE},
      {"en-bloc", Q_APP_STATE_IDLE, Q_APP_STATE_ENBLOC, 1, Q_APP_STATE_ENBLOC, "enbloc", 1, Q_APP_STATE_ENBLOC},
      // the PC link and the short screens set their state themselves: no switch
      {"PC link", Q_APP_STATE_IDLE, Q_APP_STATE_PCLINK, Q_APP_ERR_WINDOW, Q_APP_STATE_IDLE, "idle", -1, 0},
      {"short", Q_APP_STATE_IDLE, Q_APP_STATE_SHORT, Q_APP_ERR_WINDOW, Q_APP_STATE_IDLE, "idle", -1, 0},
      {"call from the menu", Q_APP_STATE_MAINMENU, Q_APP_STATE_CALL, 1, Q_APP_STATE_CALL, "call", 0, Q_APP_STATE_CALL},
      {"idle from a call", Q_APP_STATE_CALL, Q_APP_STATE_IDLE, 1, Q_APP_STATE_IDLE, "idle", 0, Q_APP_STATE_IDLE},
  };
  for (const SwitchCase& c : kCases) {
    // The preparing switch reports to the call manager too. Its events are run and its requests
    // thrown away, so the count below belongs to the switch under test alone.
    if (c.from >= 0) q_app_change_window(app, c.from);
    pump();
    requests();
    // The counter runs on through all rows, so the conference row compares it with its value just
    // before the switch.
    int built = conference_built;
    EXPECT_EQ(q_app_change_window(app, c.window), c.expect_result) << c.name;
    pump();
    // The state is checked twice, through the accessor and in the handle's own field, so the two
    // cannot drift apart unnoticed.
    EXPECT_EQ((int)q_app_current_state(), c.expect_state) << c.name;
    EXPECT_EQ(app->current_window, c.expect_state) << c.name;
    std::string front = c.expect_front;
    if (front == "conference") {
      // A conference window sits in no slot of the handle, so there is no pointer to compare with;
      // one more factory call is the evidence.
      EXPECT_EQ(conference_built, built + 1) << "built anew";
      EXPECT_NE(wm_get_current_window(), nullptr);
    } else {
      EXPECT_EQ(wm_get_current_window(), window_of(front)) << c.name;
    }
    auto reqs = requests();
    if (c.expect_busy < 0) {
      EXPECT_TRUE(reqs.empty()) << c.name;
    } else {
      // Fatal, unlike the checks around it, because the lines below index the first request.
      ASSERT_EQ(reqs.size(), 1u) << c.name;
      EXPECT_EQ(reqs[0].id, Q_KV_CM_REQ_PROG_BUSY) << c.name;
      EXPECT_EQ(reqs[0].busy, (uint32_t)c.expect_busy) << c.name;
      EXPECT_EQ(reqs[0].state, (uint32_t)c.expect_busy_state) << c.name;
      // Twelve bytes is the room of three 32-bit words, matching the id, busy and state that are
      // read back.
      EXPECT_EQ(reqs[0].bytes.size(), 12u);
    }
  }
  // the main menu's time-out is only asked for
  q_app_change_window(app, Q_APP_STATE_MAINMENU);
  EXPECT_EQ(app->menu_timer_on, 1);
  q_app_change_window(app, Q_APP_STATE_CALL);
  EXPECT_EQ(app->menu_timer_on, 0);
}

TEST_F(WindowSwitch, ConferenceWindowsAreBuiltAnewEachTime) {
  q_app_change_window(app, Q_APP_STATE_CONFERENCE);
  Fl_Window* first = wm_get_current_window();
  q_app_change_window(app, Q_APP_STATE_IDLE);
  q_app_change_window(app, Q_APP_STATE_CONFERENCE);
  // The count is the proof and not the addresses: a new window may be given the memory of the one
  // destroyed on leaving.
  EXPECT_EQ(conference_built, 2);
  EXPECT_NE(wm_get_current_window(), nullptr);
  (void)first;
}

// One row of the key table. expect_requests counts messages of any id, so a row checks how many
// were written and not what they say.
struct KeyCase {
  const char* name;
  int from;
  int key;
  int state;   // 0 normal, 3 long
  int expect_state;
  int expect_requests;
};

TEST_F(WindowSwitch, TheKeysNoWindowTookActByTheTable) {
  const KeyCase kCases[] = {
      {"MENU on idle opens the menu", Q_APP_STATE_IDLE, 0xF807, 0, Q_APP_STATE_MAINMENU, 1},
      {"MENU in a call does nothing", Q_APP_STATE_CALL, 0xF807, 0, Q_APP_STATE_CALL, 0},
      {"a long MENU does nothing", Q_APP_STATE_IDLE, 0xF807, 3, Q_APP_STATE_IDLE, 0},
      {"ESCAPE on the menu returns to idle", Q_APP_STATE_MAINMENU, 0xF809, 0, Q_APP_STATE_IDLE, 1},
      {"CALL_END returns to idle", Q_APP_STATE_CALL, 0xF80A, 0, Q_APP_STATE_IDLE, 1},
      {"SPEAKER in the conference returns to idle", Q_APP_STATE_CONFERENCE, 0xF818, 0, Q_APP_STATE_IDLE, 2},
      {"SPEAKER with the menu's time-out armed ends it", Q_APP_STATE_MAINMENU, 0xF818, 0, Q_APP_STATE_MAINMENU, 1},
      {"OFF_HOOK with the menu's time-out armed ends it", Q_APP_STATE_MAINMENU, 0xF821, 0, Q_APP_STATE_MAINMENU, 1},
      {"OFF_HOOK in the pre-dial window dials: no idle report", Q_APP_STATE_ENBLOC, 0xF821, 0, Q_APP_STATE_ENBLOC, 0},
      {"ON_HOOK only closes dialogs", Q_APP_STATE_IDLE, 0xF820, 0, Q_APP_STATE_IDLE, 0},
      {"a digit does nothing", Q_APP_STATE_IDLE, '5', 0, Q_APP_STATE_IDLE, 0},
  };
  for (const KeyCase& c : kCases) {
    // Each row sets its own start state, so rows do not depend on their order. The requests this
    // causes are drained before the key is given.
    q_app_change_window(app, c.from);
    // the dispatcher arms the pre-dial window's time-out as it opens it
    if (c.from == Q_APP_STATE_ENBLOC) q_app_set_screensaver(app);
    pump();
    requests();
    // The callback is called directly, without a key event that would set the press status, so the
    // row sets it by hand. It goes back to 0 afterwards, or the 3 of the long MENU row would leak
    // into the rows after it.
    ZnFl::event_key_status(c.state);
    // The key code travels as the value of the pointer argument; it is not an address to be read.
    wm_cb(nullptr, reinterpret_cast<void*>((intptr_t)c.key));
    ZnFl::event_key_status(0);
    pump();
    EXPECT_EQ(app->current_window, c.expect_state) << c.name;
    EXPECT_EQ((int)requests().size(), c.expect_requests) << c.name;
  }
}

TEST_F(WindowSwitch, ChangedSettingsAreWrittenThreeSecondsAfterTheReturnToIdle) {
  const char* kFile = "/configs/internal.ini";
  // The file is removed first so that its mere existence later proves a write. The second half of
  // the test does the same again.
  q_io_fs_unlink(kFile);
  q_confs_is_changed(1);
  // changed in the menu: opening it leaves the change pending
  q_app_change_window(app, Q_APP_STATE_MAINMENU);
  ASSERT_EQ(q_confs_set(Q_CONFS_BRIGHTNESS, 3), 1);
  // Asks for the menu again with a change now waiting: neither a timer nor a file may result, as
  // only the return to idle starts the delay.
  q_app_change_window(app, Q_APP_STATE_MAINMENU);
  EXPECT_EQ(xol_app_confs_flush_pending(), 0);
  EXPECT_EQ(q_io_com_is_file(kFile), 0);
  // back to idle: the file 3 s later, not before
  q_app_change_window(app, Q_APP_STATE_IDLE);
  EXPECT_EQ(xol_app_confs_flush_pending(), 1);
  // The two steps meet at the limit: at 2999 ms the file must be missing, and 1 ms more makes the
  // 3000 at which it must exist.
  advance_ms(2999);
  pump();
  EXPECT_EQ(q_io_com_is_file(kFile), 0);
  advance_ms(1);
  pump();
  EXPECT_EQ(q_io_com_is_file(kFile), 1) << "written at 3 s";
  EXPECT_EQ(xol_app_confs_flush_pending(), 0);
  // a change and then the call window in between: written at once
  q_io_fs_unlink(kFile);
  q_confs_set(Q_CONFS_BRIGHTNESS, 4);
  q_app_change_window(app, Q_APP_STATE_IDLE);
  EXPECT_EQ(xol_app_confs_flush_pending(), 1);
  // No time is advanced between the return to idle and this switch, so the file found below can
  // only come from the switch itself, which also ends the pending delay.
  q_app_change_window(app, Q_APP_STATE_CALL);
  EXPECT_EQ(xol_app_confs_flush_pending(), 0);
  EXPECT_EQ(q_io_com_is_file(kFile), 1);
  q_confs_set(Q_CONFS_BRIGHTNESS, 6);
  q_app_change_window(app, Q_APP_STATE_CALL);
}

// A message handler that keeps the payload of each 'swic' message. data is the vector given at
// registration, and the payload is a number carried in the pointer, so it is stored without being
// followed.
int32_t count_swic(intptr_t, intptr_t data, uint32_t command, void* payload, int32_t) {
  if (command == Q_SIMPLEMSG_CMD('s', 'w', 'i', 'c')) reinterpret_cast<std::vector<intptr_t>*>(data)->push_back(
      reinterpret_cast<intptr_t>(payload));
  return 0;
}

TEST_F(WindowSwitch, AStatusIconIsPostedOnlyWhenItsStateChanges) {
  // Static because the handler is registered with its address and is not unregistered here; a
  // local vector would leave that address dangling. The clear makes a repeated run start empty.
  static std::vector<intptr_t> posted;
  posted.clear();
  q_simplemsg_register("idle-win", count_swic, reinterpret_cast<intptr_t>(&posted));
  wm_icon_show(3, 1);   // no slot
  wm_icon_show(1, 1);
  wm_icon_show(1, 1);
  wm_icon_show(8, 1);
  wm_icon_show(8, 0);
  // Five calls give three posts: icon 3 has no slot and the second call for icon 1 changes
  // nothing. Each value holds the icon above bit 8 and the state below it: 257 for icon 1 on, 2049
  // for icon 8 on and 2048 for icon 8 off.
  EXPECT_EQ(posted, (std::vector<intptr_t>{(1 << 8) | 1, (8 << 8) | 1, (8 << 8) | 0}));
}

// The same code can have a text in one family and none in the other: 177 is a forwarding text in
// family 1 but VERS_CHK_177 in family 0. A code without a text falls back to VERS_CHK_ and its
// number, while 400 and 450 give an empty string, which is not the same as having no text.
TEST_F(WindowSwitch, ThePbxErrorCodesHaveTheTextsOfTheirFamily) {
  struct Case { int code, family; const char* text; };
  const Case kCases[] = {
      {1, 1, "Upgrade Start, Wait Moments, And Auto Reboot"},
      {1, 0, "DB Download Not Complete"},
      {5, 0, "VERS_CHK_5"},
      {5, 1, "IP address conflict"},
      {10, 0, "IPT Manager Restart!"},
      {176, 0, "Invalid FWD Number"},
      {177, 1, "Forward Setting is \nnot allowed."},
      {177, 0, "VERS_CHK_177"},
      {400, 1, ""},
      {450, 0, ""},
      {999, 1, "VERS_CHK_999"},
  };
  for (const Case& c : kCases) EXPECT_STREQ(vantel_error_text(c.code, c.family), c.text) << c.code;
}

TEST_F(WindowSwitch, ASoftKeyWithoutAnEntrySendsNothingAndTheListIsAtMostEighteen) {
  static QCmSoftMenu menu;
  std::memset(&menu, 0, sizeof menu);
  menu.count = 2;
  menu.data[0] = {7, 0x41, "HOLD"};
  menu.data[1] = {9, 0x42, "PARK"};
  // The list holds ids, not indexes into data. Position 0 names id 9, which is found in data[1],
  // so the request must carry 9 and 0x42; taking the position as an index would send 7 and 0x41.
  menu.list[0] = 9;
  menu.list[1] = 33;   // no entry carries this id
  // With a count this large, positions 18 and 150 pass any check against list_count, so only a
  // limit at the list's own eighteen places can refuse them.
  menu.list_count = 200;   // far more soft keys than the list holds
  app->soft_menu = &menu;
  EXPECT_GT(q_app_cm_req_soft_key_at(app, 0), 0);
  auto reqs = requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].id, Q_KV_CM_REQ_SOFT_KEY);
  QCmReqKeyCode k;
  ASSERT_TRUE(q_cm_decode_req_key_code(reqs[0].bytes.data(), reqs[0].bytes.size(), &k));
  EXPECT_EQ(k.code, 9);
  EXPECT_EQ(k.entry, 0x42);
  // Position 1 has an id that no entry carries, -1 lies before the list, 18 is the first place
  // past its end and 150 is far beyond it but still under list_count.
  for (int position : {1, -1, 18, 150}) {
    EXPECT_EQ(q_app_cm_req_soft_key_at(app, position), -1) << position;
    EXPECT_TRUE(requests().empty()) << position;
  }
  app->soft_menu = nullptr;
}

TEST_F(WindowSwitch, AKeyTraceShowsAStarForAPasswordsCharacters) {
  Fl_Group::current(nullptr);
  Zn_Window_Base win(0, 0, 320, 240);
  // Made with new because the window, as the current group, takes the field as its child and
  // deletes it when it goes out of scope.
  auto* field = new Zn_Text(10, 40, 200, 30);
  win.end();
  win.show();
  pump();
  // The trace function is given no field, so the one with the focus decides how a character is
  // shown; without the focus the checks below would prove nothing.
  ASSERT_TRUE(field->take_focus());
  char text[16];
  q_app_key_trace_text('7', text, sizeof text);
  // The code is written in hexadecimal: '7' is 0x37, hence "37".
  EXPECT_STREQ(text, "37") << "an ordinary field shows the code";
  field->set_style(ZN_TEXT_STYLE_PASSWORD);
  // A digit, a sign and a letter, as each kind of character must be hidden.
  for (uint32_t c : {(uint32_t)'7', (uint32_t)'#', (uint32_t)'a'}) {
    q_app_key_trace_text(c, text, sizeof text);
    EXPECT_STREQ(text, "*") << c;
  }
  q_app_key_trace_text(0xF806, text, sizeof text);
  EXPECT_STREQ(text, "f806") << "the navigation keys are no secret";
  win.hide();
}

}  // namespace
