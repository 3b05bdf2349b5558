// The Sound & Screen menu and the screen saver (see xol_app_myphone_sscreen.h).
#include "app/xol-app-myphone/xol_app_myphone_sscreen.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-myphone/xol_app_myphone_display.h"
#include "app/xol-app-myphone/xol_app_myphone_sound.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {

// Builds the Sound & Screen menu and the screen-saver window, and stores what the latter sets. A
// chosen menu row reaches app_sound_screen_main_callback, which opens the matching window from a
// table of factories, or a pop-up for brightness. The screen-saver window shares its chooser,
// labels and hour fields through file-level pointers: screen_saver_window sets them, set_content
// and save_screensaver work on them, and forget_saver clears them when the window goes. Enter ends
// in save_screensaver from the chooser and from the hour fields alike, by two different callbacks.
constexpr int kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrNumber = 32, kStrTitle = 312, kStrSaver = 329;
constexpr int kLabels[Q_APP_SOUND_SCREEN_ITEMS] = {313, 320, 322, 325, 326, 327, 328, 329};
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
constexpr int kNightMode = 3;

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

char* sound_screen_menu[Q_APP_SOUND_SCREEN_ITEMS];

void back_cb(Fl_Widget*, void*) { wm_restore_window(); }

// ---------------------------------------------------------------- screen saver
Zn_Choice* screensaver_choice = nullptr;
Zn_Text* from_time = nullptr;
Zn_Text* until_time = nullptr;
Zn_Box_Base* lbl[4] = {};
char* str_set_timemenu[4];
// The hour texts live in static storage, so the pointers handed to the settings stay valid after
// save_screensaver returns.
char g_from[4], g_until[4];

// Only drops the pointers and deletes nothing, because the widgets belong to the window.
// Afterwards save_screensaver and set_content find null and do nothing.
void forget_saver() {
  screensaver_choice = nullptr;
  from_time = until_time = nullptr;
  for (Zn_Box_Base*& l : lbl) l = nullptr;
}

class SaverWindow : public Zn_App_Window {
 public:
  SaverWindow() : Zn_App_Window(str(kStrSaver), 0) {}
  // The pointers are cleared only while they still refer to this window. If a second screen-saver
  // window was built before this one is destroyed, they already belong to the new one and must
  // stay.
  ~SaverWindow() override {
    if (screensaver_choice && contains(screensaver_choice)) forget_saver();
  }
  void show() override {
    Zn_App_Window::show();
    // Focus moves to the chooser only if no widget of the window holds it, so showing the window
    // again does not pull the user out of an hour field.
    if (screensaver_choice && !contains(Fl::focus())) screensaver_choice->take_focus();
  }
};

void _q_app_screensaverchoice_cb(Fl_Widget* w, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_LEFT || key == (int)Q_KEY_RIGHT) set_content(static_cast<Zn_Choice*>(w)->get_item_focus());
}

// Escape leaves the window only from an empty field. The zero timeout runs the change of window
// from the event loop, after this callback has returned, and not while the field is still handling
// the key.
void _screensaver_text_cb(Fl_Widget* w, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) save_screensaver();
  else if (key == (int)Q_KEY_ESCAPE && !static_cast<Zn_Text*>(w)->get_text()[0]) Fl::add_timeout(0.0, [](void*) {
      wm_restore_window();
    });
}

// Saves on a plain Enter while the chooser has the focus; an hour field saves by its own callback.
// A refused save returns 0, so the key then counts as not handled.
int sceeensaver_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() == (int)Q_KEY_ENTER && Fl::event_state() == 0 && Fl::focus() == screensaver_choice)
    return save_screensaver();
  return 0;
}

Zn_Box_Base* label_box(int x, int y, int w, int id) {
  auto* b = new Zn_Box_Base(x, y, w, 18, str(id));
  b->color(60);
  b->align((Fl_Align)21);
  return b;
}

// The limit of 3 bytes for the copy matches the field's two characters plus the terminator.
Zn_Text* hour_field(int y, const char* text, char* keep) {
  auto* t = new Zn_Text(75, y, 35, 27);
  t->set_font(kFont);
  t->set_mode(4);
  t->set_mode_window_enable(0);
  t->set_maxbytes(2);
  t->color(60);
  pbook_copy(keep, 3, text);
  t->set_text(keep);
  t->callback(_screensaver_text_cb, nullptr);
  return t;
}

// A decimal hour 1..12, or 0.
int hour(const char* text) {
  if (!text || !text[0]) return 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be a number: "07" gives 7, while "7x", "0" and "13" give 0.
  return (*end == 0 && v >= 1 && v <= 12) ? (int)v : 0;
}

const bool g_reset_hook = (sim::add_reset_hook(forget_saver), true);

}  // namespace

// ---------------------------------------------------------------- the menu
void q_app_sound_screen_main_init() {
  for (int i = 0; i < Q_APP_SOUND_SCREEN_ITEMS; ++i) sound_screen_menu[i] = str(kLabels[i]);
}

Fl_Window* app_sound_screen_main_window(void*) {
  q_app_sound_screen_main_init();
  // Without this, FLTK would add the new window to whatever group is still open.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(str(kStrTitle), 1, Q_APP_SOUND_SCREEN_ITEMS, 0);
  w->set_label(sound_screen_menu, Q_APP_SOUND_SCREEN_ITEMS);
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  w->set_common_callback(app_sound_screen_main_callback, Q_APP_SOUND_SCREEN_ITEMS, nullptr);
  if (w->scroll()) w->scroll()->add_window_callback(_q_app_sound_screen_window_cb, nullptr);
  w->end();
  return w;
}

void app_sound_screen_main_callback(Fl_Widget*, void* item) {
  // Indexed like kLabels, so a label and its factory must keep the same position: row 1 pairs
  // string 320 with the key-tone chooser, row 7 string 329 with the screen saver. Row 6 has no
  // factory and is handled before the table is used.
  static const QAppFactory kWindows[Q_APP_SOUND_SCREEN_ITEMS] = {
      app_sound_window,           app_keytone_select_window,  app_volume_window, q_app_myphone_bg,
      q_app_myphone_set_menutype, q_app_myphone_set_bgcolors, nullptr,           screen_saver_window,
  };
  const int i = (int)(intptr_t)item;
  if (i < 0 || i >= Q_APP_SOUND_SCREEN_ITEMS) return;
  if (i == 6) {
    q_app_bright_popup();
    return;
  }
  Fl_Window* w = wm_add_app_force(kWindows[i], nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, app_sound_screen_main_window);
  wm_set_focus(w);
}

int _q_app_sound_screen_window_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_MENU) return 1;
  if (key != (int)Q_KEY_ESCAPE) return 0;
  _QApp* app = q_app_get_handle();
  // From the SHORT state Escape leads to the idle screen; otherwise the previous window returns.
  if (app->current_window == Q_APP_STATE_SHORT) q_app_change_window(app, Q_APP_STATE_IDLE);
  else wm_restore_window();
  return 1;
}

// ---------------------------------------------------------------- screen saver
Fl_Window* screen_saver_window(void*) {
  int mode = (int)q_confs_get(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT);
  const char* start = reinterpret_cast<const char*>(q_confs_get(Q_CONFS_BACKLIGHT_TIME_START));
  const char* end = reinterpret_cast<const char*>(q_confs_get(Q_CONFS_BACKLIGHT_TIME_END));
  Fl_Group::current(nullptr);
  auto* w = new SaverWindow();
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  // The order is the stored value: choosing item k saves mode k, so the night mode has to stay at
  // index 3.
  static const int kModes[4] = {617, 618, 619, 612};
  for (int i = 0; i < 4; ++i) str_set_timemenu[i] = str(kModes[i]);
  screensaver_choice = new Zn_Choice(75, 74, 170, 24);
  screensaver_choice->align(FL_ALIGN_CENTER);
  screensaver_choice->color(60);
  screensaver_choice->add(str_set_timemenu, nullptr, nullptr, 4);
  screensaver_choice->callback(_q_app_screensaverchoice_cb, nullptr);
  screensaver_choice->Zn_WidgetExt::when(257);
  auto* sep = new Zn_Box_Base(0, 194, 320, 1);
  sep->box((Fl_Boxtype)1);
  sep->color(0);
  lbl[0] = label_box(29, 120, 45, 331);
  lbl[1] = label_box(29, 150, 45, 330);
  // A setting that comes back as null or -1 counts as not set and leaves the field empty.
  from_time = hour_field(115, start && start != reinterpret_cast<const char*>(-1) ? start : "", g_from);
  until_time = hour_field(145, end && end != reinterpret_cast<const char*>(-1) ? end : "", g_until);
  lbl[2] = label_box(115, 120, 220, 332);
  lbl[3] = label_box(115, 150, 220, 333);
  auto* hint = new Zn_Box_Base(29, 207, 243, 18, str(725));
  hint->align((Fl_Align)149);
  w->add_window_callback(sceeensaver_key_cb, nullptr);
  w->end();
  // An out-of-range setting, such as -1, falls back to the first item. set_content comes last
  // because it needs the labels and fields to exist.
  if (mode < 0 || mode > kNightMode) mode = 0;
  screensaver_choice->set_item_focus(mode, 0);
  set_content(mode);
  return w;
}

void set_content(int mode) {
  const bool night = mode < 0 || mode > 2;
  for (Zn_Box_Base* l : lbl)
    if (l) {
      l->labelcolor(night ? 0 : 49);
      l->redraw();
    }
  for (Zn_Text* t : {from_time, until_time}) {
    if (!t) continue;
    // FLTK's take_focus refuses a widget without visible focus, so the hour fields take part in
    // the focus only in night mode.
    if (night) t->set_visible_focus();
    else t->clear_visible_focus();
    t->redraw();
  }
}

// Both hours are checked before anything is written, so a refused entry leaves the running state
// and the settings as they were. Modes 0..2 skip the hours and keep those stored earlier.
int save_screensaver() {
  if (!screensaver_choice) return 0;
  _QApp* app = q_app_get_handle();
  const int m = screensaver_choice->get_item_focus();
  if (m == kNightMode) {
    const char* a = from_time ? from_time->get_text() : nullptr;
    const char* b = until_time ? until_time->get_text() : nullptr;
    const int from = hour(a), until = hour(b);
    if (!from || !until) {
      q_dialog_info(str(kStrError), str(kStrNumber), nullptr, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
      return 0;
    }
    // The application gets the hours as numbers and the settings get the texts as typed: "07" is 7
    // in the one and "07" in the other.
    app->backlight_from = from;
    app->backlight_until = until;
    pbook_copy(g_from, sizeof g_from, a);
    pbook_copy(g_until, sizeof g_until, b);
    q_confs_set(Q_CONFS_BACKLIGHT_TIME_START, g_from);
    q_confs_set(Q_CONFS_BACKLIGHT_TIME_END, g_until);
  }
  app->backlight_timeout = q_app_backlight_timeout(m);
  app->backlight_mode = m;
  q_confs_set(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT, m);
  xol_app_confs_flush(1);
  // Here the notice gets back_cb to leave the window; the error notice above gets no callback, so
  // the user can correct the hours.
  q_dialog_info(str(kStrInfo), str(kStrSaved), back_cb, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
  return 1;
}

Zn_Choice* q_app_screensaver_choice() { return screensaver_choice; }
Zn_Text* q_app_screensaver_field(int until) { return until ? until_time : from_time; }
