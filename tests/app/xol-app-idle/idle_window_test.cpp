// The default idle window: which face each BackGround builds and when it is
// rebuilt, the refresh period, the refresh that works only in front, the
// spot-news ticker driven by "cm-spot", the status-icon redraw, and the idle
// keys with their shortcuts, the phone lock and the add-on-module key.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idle/app_analog_clock.h"
#include "app/xol-app-idle/app_calendar.h"
#include "app/xol-app-idle/app_digital_clock.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "idle_world.h"

namespace {

// Adds three helpers to the shared fixture. chid and key send their input and then pump, so a test
// can look at the window at once. spot does not pump: it hands back the result of the send, and
// the test pumps where the effect needs the event loop.
class IdleWindow : public IdleWorld {
 protected:
  void chid() {
    q_simplemsg_send_with_name(0, "idle-win", Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd'), nullptr, 0);
    pump();
  }
  // The size counts the closing zero: "The car park is closed" has 22 characters and goes out as
  // 23 bytes. A null text goes out with size 0.
  int32_t spot(uint32_t code, const char* text) {
    return q_simplemsg_send_with_name(0, "cm-spot", code, const_cast<char*>(text), text ? (int)std::strlen(text) + 1 : 0);
  }
  void key(uint32_t code, uint32_t state = 0) {
    ZnFl::deliver_key(code, state);
    pump();
  }
};

// A plain window of the window manager (another screen in front).
Fl_Window* plain_window(void*) {
  // FLTK puts a new widget into the current group. Clearing that group first keeps the window
  // top-level instead of making it a child of a group that was left open.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(FL_BLUE);
  // Closes the group that the window's constructor opened, so widgets made later do not land in
  // it.
  w->end();
  return w;
}

// Names a face by its run-time type, so a test compares what was really built and not the stored
// setting. Null gives "none" and a face outside the three known classes gives "other".
const char* kind(Jw_Cal_Group* f) {
  if (!f) return "none";
  if (dynamic_cast<AppDigitalClock*>(f)) return "digital";
  if (dynamic_cast<AppAnalogClock*>(f)) return "analogue";
  if (dynamic_cast<AppCalendar*>(f)) return "calendar";
  return "other";
}

// A face of value 4 that a screen elsewhere registers.
class OtherFace : public Jw_Cal_Group {
 public:
  OtherFace() : Jw_Cal_Group(0, 0, 320, 240, nullptr) {}
  void update_time(QTm now) override { time_ = now; }
  void draw() override {}
};
// Counts calls of other_face. It is not set back anywhere, so the check for 1 counts from the
// start of the process.
int g_built = 0;
QAppFaceBuild other_face(int, int, Zn_Scroll_Box*) {
  ++g_built;
  return {new OtherFace(), 0.5, FL_BLACK, FL_WHITE};
}

TEST_F(IdleWindow, EachBackGroundBuildsItsFaceAndOnlyAChangeRebuildsIt) {
  App_Cal_Window* w = open_idle(0);
  // Each row starts from the state the row before it left, so the order matters. The second 2
  // keeps its face because nothing changed, while the second 6 is built again although the value
  // is the same. 8 ends with no face, and the 0 after it has to build from nothing.
  struct {
    int background;
    const char* face;
    double period;
    bool rebuilt;
  } const kSteps[] = {
      {0, "digital", 0.5, false},  {2, "analogue", 0.33, true}, {2, "analogue", 0.33, false},
      {1, "analogue", 0.33, true}, {3, "calendar", 0.5, true},  {6, "digital", 0.5, true},
      {6, "digital", 0.5, true},   {8, "none", 0.5, true},      {0, "digital", 0.5, true},
  };
  for (const auto& s : kSteps) {
    Jw_Cal_Group* before = w->face();
    q_confs_set(Q_CONFS_BACKGROUND, s.background);
    chid();
    EXPECT_STREQ(kind(w->face()), s.face) << s.background;
    // A different pointer means a rebuilt face. With no face before, the step counts as rebuilt
    // whatever follows, because two null pointers would compare equal.
    EXPECT_EQ(w->face() != before || !before, s.rebuilt) << s.background;
    // The type follows the configured value and not the face that stands in: for 6 it is 6
    // although the digital face is shown.
    EXPECT_EQ(w->face_type(), s.background);
    // The row for 8 has no face, so its period of 0.5 is not compared.
    if (w->face()) {
      EXPECT_DOUBLE_EQ(w->refresh_period(), s.period) << s.background;
    }
  }
  EXPECT_NE(console().find("[IDLE] the face of BackGround 6 is not built here: the digital face stands in"),
            std::string::npos);
  // after the font-colour choice the same value is built again
  Jw_Cal_Group* before = w->face();
  // The last row left BackGround at 0, and a plain chid with 0 keeps the face, as the first row
  // shows. Only this flag accounts for the new face below.
  set_background_change(1);
  chid();
  EXPECT_NE(w->face(), before);
  // a face registered for 4 is built for 4
  q_app_cal_register_face(4, other_face);
  q_confs_set(Q_CONFS_BACKGROUND, 4);
  chid();
  EXPECT_STREQ(kind(w->face()), "other");
  EXPECT_EQ(g_built, 1);
  // the ticker stays over the face
  EXPECT_EQ(w->find(w->face()) + 1, w->find(w->spot_box()));
}

TEST_F(IdleWindow, TheFaceIsTickedOnlyWhileTheWindowIsTheIdleOneInFront) {
  App_Cal_Window* w = open_idle(1);
  // 400 ms is longer than the 0.33 s period of the analogue face, so the face has taken the time
  // at least once before its second is read.
  advance_ms(400);
  pump();
  int sec = w->face()->time().tm_sec;
  advance_ms(1000);
  pump();
  // Plain addition without a wrap at 60: the check relies on the test clock not standing at second
  // 59 here.
  EXPECT_EQ(w->face()->time().tm_sec, sec + 1) << "ticked every 0.33 s";
  // another window in front: the face keeps its time
  Fl_Window* other = wm_add_app(plain_window);
  wm_set_focus(other);
  pump();
  int kept = w->face()->time().tm_sec;
  advance_ms(3000);
  pump();
  EXPECT_EQ(w->face()->time().tm_sec, kept);
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  advance_ms(400);
  pump();
  // About 3.4 s have passed since the kept second was read. Only a whole minute could bring the
  // same number back, so a difference proves a fresh tick.
  EXPECT_NE(w->face()->time().tm_sec, kept) << "back in front, the face follows the clock again";
}

TEST_F(IdleWindow, TheSpotNewsTickerShowsRunsAndHides) {
  constexpr uint32_t kOn = Q_SIMPLEMSG_CMD('o', 'n', '_', 0), kOff = Q_SIMPLEMSG_CMD('o', 'f', 'f', 0),
                     kNews = Q_SIMPLEMSG_CMD('n', 'e', 'w', 's');
  // This send has to come before open_idle, as -1 is the answer expected while no window exists.
  EXPECT_EQ(spot(kOn, "before the window"), -1) << "no window yet";
  App_Cal_Window* w = open_idle(0);
  Zn_Scroll_Box* t = w->spot_box();
  EXPECT_FALSE(t->visible());
  EXPECT_EQ(spot(kOff, nullptr), 0);
  EXPECT_FALSE(t->visible()) << "off before any on hides the hidden ticker";
  EXPECT_EQ(spot(kOn, "Lunch is served in the canteen from noon until two"), 0);
  pump();
  EXPECT_TRUE(t->visible());
  EXPECT_STREQ(q_app_spot_news_text(), "Lunch is served in the canteen from noon until two");
  // The position is read after the pump that shows the ticker. One second later the text must lie
  // further left, so only the direction is checked and not the width of a step.
  int x0 = t->message_box()->x();
  advance_ms(1000);
  pump();
  int x1 = t->message_box()->x();
  EXPECT_LT(x1, x0) << "one step a second";
  EXPECT_EQ(spot(kOff, nullptr), 0);
  // Nothing is pumped between the send and this check, so the ticker has to be hidden inside the
  // send itself.
  EXPECT_FALSE(t->visible());
  EXPECT_EQ(spot(kNews, "The car park is closed"), 0);
  EXPECT_FALSE(t->visible()) << "a new text leaves the ticker as it is";
  EXPECT_STREQ(t->message_box()->label(), "The car park is closed");
  // a text that ends nowhere within the store keeps its first 320 bytes
  std::string longer(400, 'x');
  EXPECT_EQ(q_simplemsg_send_with_name(0, "cm-spot", kOn, longer.data(), 400), 0);
  EXPECT_EQ(std::strlen(q_app_spot_news_text()), 320u);
  EXPECT_NE(console().find("xol_app_cal_window.cpp"), std::string::npos) << "reported";
  // a text given with its size and no end is read no further than its size
  char sized[16];
  std::memcpy(sized, "0123456789ABCDEF", 16);
  EXPECT_EQ(q_simplemsg_send_with_name(0, "cm-spot", kNews, sized, 10), 0);
  EXPECT_STREQ(q_app_spot_news_text(), "0123456789");
  EXPECT_EQ(q_simplemsg_send_with_name(0, "cm-spot", Q_SIMPLEMSG_CMD('c', 'h', 'o', 0), nullptr, 0), -1);
}

TEST_F(IdleWindow, ASpotCallOpensItsPopUpWithTheText) {
  open_idle(0);
  const char text[] = "Visitor for you at the front desk";
  EXPECT_EQ(q_simplemsg_send_with_name(0, "cm-spot", Q_SIMPLEMSG_CMD('c', 'a', 'l', 'l'), const_cast<char*>(text),
                                       (int)sizeof text),
            0);
  pump();
  Zn_App_Dialog* dialog = nullptr;
  // FLTK's window list holds only shown windows, so finding the dialog here already proves that it
  // was opened. If several were open, the last one in the list would be taken.
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (auto* d = dynamic_cast<Zn_App_Dialog*>(w)) dialog = d;
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->visible());
  // 40 on the left plus a width of 240 leaves 40 on the right of the 320-pixel screen, so the
  // pop-up is centred.
  EXPECT_EQ(dialog->x(), 40);
  EXPECT_EQ(dialog->w(), 240);
  Zn_Scroll_Box* box = nullptr;
  for (int i = 0; i < dialog->children(); ++i)
    if (auto* b = dynamic_cast<Zn_Scroll_Box*>(dialog->child(i))) box = b;
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->message_box()->label(), text);
  // The test removes the dialog itself, so no later walk through the window list meets it.
  dialog->hide();
  delete dialog;
}

TEST_F(IdleWindow, TheAliasReachesTheFaceCutToNineteenBytes) {
  App_Cal_Window* w = open_idle(0);
  char alias[] = "Reception desk of the second floor";
  app->alias = alias;
  // The message carries no text: the alias is taken from app->alias, which must be set before the
  // send. "Reception desk of " is 18 bytes, so the cut at 19 keeps just the "t" of "the".
  EXPECT_EQ(q_simplemsg_send_with_name(0, "cm-spot", Q_SIMPLEMSG_CMD('a', 'l', 'i', 'a'), nullptr, 0), 0);
  pump();
  ASSERT_NE(w->face()->alias(), nullptr);
  EXPECT_STREQ(w->face()->alias(), "Reception desk of t");
  // a face built later gets it too
  q_confs_set(Q_CONFS_BACKGROUND, 3);
  chid();
  EXPECT_STREQ(w->face()->alias(), "Reception desk of t");
  // The alias is a local array, so the pointer has to be cleared before the function returns.
  app->alias = nullptr;
}

TEST_F(IdleWindow, AnIconChangeRedrawsTheStrip) {
  open_idle(0);
  // 600 ms is longer than the 0.5 s refresh of the digital face, so the first pixel is read from a
  // settled picture.
  advance_ms(600);
  pump();
  // Reads the single pixel at (300, 19), 12 pixels into the icon's place in both directions.
  // Clearing the icon must bring back exactly this colour, which fails if the ground under it is
  // not repainted.
  uint32_t ground = drawn(288 + 12, 7 + 12, 1, 1)[0];
  wm_icon_show(9, 1);   // a short message waits: slot 1
  pump();
  EXPECT_NE(drawn(288 + 12, 7 + 12, 1, 1)[0], ground);
  wm_icon_show(9, 0);
  pump();
  EXPECT_EQ(drawn(288 + 12, 7 + 12, 1, 1)[0], ground);
}

TEST_F(IdleWindow, TheIdleKeysPostTheirShortcutsAndConsumeEveryKey) {
  watch("idle-menu");
  watch("idle-pb");
  open_idle(0);
  // An empty mailbox marks a key that must post nothing. The same key can appear twice with a
  // different state: Q_KEY_SEND posts with state 0 and stays silent with state 3.
  struct {
    uint32_t key, state;
    const char* mailbox;
    uint32_t code;
  } const kKeys[] = {
      {Q_KEY_LEFT, 0, "idle-menu", Q_SIMPLEMSG_CMD('s', 'm', 's', 0)},
      {Q_KEY_RIGHT, 0, "idle-menu", Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k')},
      {Q_KEY_UP, 0, "idle-menu", Q_SIMPLEMSG_CMD('h', 'o', 'm', 'e')},
      {Q_KEY_DOWN, 0, "idle-menu", Q_SIMPLEMSG_CMD('v', 'o', 'l', 0)},
      {Q_KEY_MENU, 0, "idle-menu", Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u')},
      {Q_KEY_SEND, 0, "idle-pb", Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r')},
      {Q_KEY_SEND, 3, "", 0},   // a long press on this window does nothing
      {'5', 0, "", 0},
      {'*', 0, "", 0},
      {'#', 0, "", 0},
      {Q_KEY_MENU, 3, "", 0},
  };
  for (const auto& k : kKeys) {
    // Emptied for each key, so the count of one below belongs to this key alone.
    posted.clear();
    key(k.key, k.state);
    if (!*k.mailbox) {
      EXPECT_TRUE(posted.empty()) << std::hex << k.key << " state " << k.state;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << std::hex << k.key;
    EXPECT_EQ(posted[0].mailbox, k.mailbox);
    EXPECT_EQ(posted[0].code, k.code) << std::hex << k.key;
  }
  // the shortcut routine itself takes the long press (the lock's replay, the hotel screen)
  posted.clear();
  // Called directly, past the window's own handling: it returns 1 for a key it takes and 0 for one
  // it leaves. State 3 is taken for Q_KEY_SEND but not for Q_KEY_LEFT.
  EXPECT_EQ(_cal_event_handle_sub_routine(Q_KEY_SEND, 3), 1);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].code, Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g'));
  EXPECT_EQ(_cal_event_handle_sub_routine('5', 0), 0);
  EXPECT_EQ(_cal_event_handle_sub_routine(Q_KEY_LEFT, 3), 0);
}

TEST_F(IdleWindow, WithThePhoneLockOnTheShortcutsWaitForThePassword) {
  watch("idle-menu");
  QCmPhoneSetup setup{};
  // Copies four digits without a closing zero; the zeroed setup supplies whatever follows them.
  std::memcpy(setup.passwd, "1234", 4);
  app->phone_setup = &setup;
  app->app_cm_mutex = q_vxworks_mutex_create(0);
  q_app_cal_window_init();
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
  App_Cal_Window* w = open_idle(0);
  key(Q_KEY_MENU);
  EXPECT_TRUE(posted.empty()) << "the lock holds the key";
  EXPECT_NE(wm_get_current_window(), nullptr);
  for (char c : std::string("1234")) key((uint32_t)c);
  key(ZN_KEY_ENTER);
  advance_ms(2000);
  pump();
  // Exactly one post: the digits and Enter typed into the lock must not reach the shortcuts, only
  // the menu key held since before.
  ASSERT_EQ(posted.size(), 1u) << "after the right password the held key goes on";
  EXPECT_EQ(posted[0].code, Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u'));
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
  posted.clear();
  // Makes this window the idle one again before the change to the idle state, so the next key goes
  // to it and not to a window left from the lock.
  app->idle_win = w;
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  key(Q_KEY_MENU);
  ASSERT_EQ(posted.size(), 1u) << "without the lock at once";
  // Drops the registration together with the pointer to the local setup, which ends with this
  // function.
  q_app_protect_register(nullptr);
  app->phone_setup = nullptr;
}

TEST_F(IdleWindow, TheAddOnModuleKeyMakesItsWindowTheIdleOne) {
  App_Cal_Window* w = open_idle(0);
  Fl_Window* aom = wm_add_app(plain_window);
  // Both codes must act alike. Each pass sets aom_win and idle_win afresh, because the key itself
  // overwrites idle_win.
  for (uint32_t code : {(uint32_t)Q_KEY_AOM, 0xF81Bu}) {
    app->aom_win = aom;
    app->idle_win = w;
    q_app_change_window(app, Q_APP_STATE_IDLE);
    pump();
    key(code);
    EXPECT_EQ(app->idle_win, aom) << std::hex << code;
    EXPECT_EQ(wm_get_current_window(), aom) << std::hex << code;
    // Without this the change to the idle state would bring the add-on window up again, since the
    // key has just made it the idle one.
    app->idle_win = w;
    q_app_change_window(app, Q_APP_STATE_IDLE);
    pump();
    EXPECT_EQ(wm_get_current_window(), w);
  }
}

}  // namespace

namespace {

// The fakes talk to the test through these two: g_view_value is the colour the view reports as
// chosen, and g_restore keeps the picture handed back, with -1 meaning that no call came.
int g_view_value = 2;
int g_restore = -1;
Fl_Widget* fake_view(int) { return new Zn_Box_Base(0, 0, 320, 240, "preview"); }
int fake_value(Fl_Widget*) { return g_view_value; }
void fake_restore(int picture) { g_restore = picture; }

TEST_F(IdleWindow, TheFontColourWindowStoresTheLookAndRebuildsTheFace) {
  QAppIdleHooks hooks{};
  hooks.font_color_view = fake_view;
  hooks.font_color_value = fake_value;
  hooks.set_bg_restore_index = fake_restore;
  q_app_idle_register_hooks(&hooks);
  App_Cal_Window* idle = open_idle(0);
  // Enter accepts the choice and Escape drops it. Both must hand the picture back, but only Enter
  // may store the colour and replace the face.
  for (uint32_t k : {(uint32_t)ZN_KEY_ENTER, (uint32_t)Q_KEY_ESCAPE}) {
    Jw_Cal_Group* face = idle->face();
    g_restore = -1;
    // The argument is the number 1 carried in a pointer, not an address to follow.
    Fl_Window* w = wm_add_app_with_arg(app_user_define_window, reinterpret_cast<void*>(1));
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_set_focus(w);
    pump();
    ASSERT_EQ(wm_get_current_window(), w);
    key(k);
    EXPECT_EQ(g_restore, 1);
    if (k == ZN_KEY_ENTER) {
      // The 2 comes from fake_value and has to arrive both in the running state and in the stored
      // settings.
      EXPECT_EQ(app->font_color, 2);
      EXPECT_EQ((int)q_confs_get(Q_CONFS_USER_DEFINED_FONT_COLOR), 2);
      EXPECT_NE(idle->face(), face) << "the same BackGround is built again";
      advance_ms(1500);   // the information pop-up closes and the window goes back
      pump();
    } else {
      EXPECT_EQ(idle->face(), face);
    }
    EXPECT_NE(wm_get_current_window(), w) << std::hex << k;
  }
}

}  // namespace

namespace {

// The add-on-module key steps through the idle screens: default, add-on
// module, soft keys, the executive's screen, and back to the default one.
TEST_F(IdleWindow, TheAddOnModuleKeyCyclesThroughTheIdleScreens) {
  QCmPhoneSetup setup{};
  QCmSoftMenu soft{};
  QCmProgramKey keys{};
  QCmExecSecr exec{};
  uint8_t texts[Q_CM_IDLE_SCREEN_SIZE] = {};
  app->phone_setup = &setup;
  app->soft_menu = &soft;
  app->program_key = &keys;
  app->exec_secr = &exec;
  app->idle_screen = texts;
  app->registered = 1;
  app->app_cm_mutex = q_vxworks_mutex_create(0);
  for (int i = 0; i < 8; ++i) {
    keys.data[i].id = (uint8_t)(i + 1);
    keys.data[i].second = (uint8_t)(0x80 + i);
    std::snprintf(reinterpret_cast<char*>(keys.data[i].label), sizeof keys.data[i].label, "Line %d", i + 1);
  }
  keys.count = 8;
  exec.mode = 1;
  // Runs after all the data pointers are set and before any of the windows is created.
  q_app_idle_more_init();
  App_Cal_Window* idle = open_idle(0);
  app->soft_win = wm_add_app(app_soft_window);
  app->aom_win = wm_add_app(app_aom_window);
  ASSERT_NE(app->aom_win, nullptr);
  ASSERT_NE(app->soft_win, nullptr);
  // Two windows were added after the idle one, so it is named again and brought to the front to
  // give the cycle a known start.
  app->idle_win = idle;
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  ASSERT_EQ(wm_get_current_window(), idle);
  key(Q_KEY_AOM);
  EXPECT_EQ(app->idle_win, app->aom_win);
  EXPECT_EQ(wm_get_current_window(), app->aom_win);
  key(Q_KEY_AOM);
  EXPECT_EQ(app->idle_win, app->soft_win);
  EXPECT_EQ(wm_get_current_window(), app->soft_win);
  key(Q_KEY_AOM);
  // This screen leaves idle_win null, so it can only be recognised through the window in front.
  // The next key press has to find its way back to the default screen from that null.
  EXPECT_EQ(app->idle_win, nullptr) << "the executive's screen";
  Fl_Window* boss = wm_get_current_window();
  EXPECT_NE(boss, nullptr);
  EXPECT_NE(boss, idle);
  key(Q_KEY_AOM);
  EXPECT_EQ(app->idle_win, idle);
  EXPECT_EQ(wm_get_current_window(), idle);
  q_app_register_screens(nullptr);
  // The window pointers go first, then the pointers to the local structures, so app keeps no
  // address from this function's stack frame.
  for (Fl_Window** w : {&app->soft_win, &app->aom_win}) *w = nullptr;
  app->phone_setup = nullptr;
  app->soft_menu = nullptr;
  app->program_key = nullptr;
  app->exec_secr = nullptr;
  app->idle_screen = nullptr;
}

}  // namespace
