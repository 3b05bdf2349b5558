// The menu type, the colour scheme and the brightness (see
// xol_app_myphone_display.h).
#include "app/xol-app-myphone/xol_app_myphone_display.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cstdio>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_volume_slider.h"
#include "target/boot.h"

namespace {

// The menu type and the colour scheme share one window class, key handler and drawer, which work
// on a TwoValues record; ENTER hands the index shown to that record's store function, which saves,
// applies and closes. The brightness dialog sends each slider level to the device at once, and its
// destroy callback returns to the stored level if the tried one was not saved. The picture layout
// and drawing helpers near the end also serve the background window.
constexpr int kStrInfo = 8, kStrSaved = 23, kStrSaving = 24, kStrMenuType = 574, kStrScheme = 575,
              kStrBrightness = 576;
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
const std::string kDir = "/configs/images/korvane/app/myphone/";

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

void back_cb(Fl_Widget*, void*) { wm_restore_window(); }
void saved_back() {
  q_dialog_info(str(kStrInfo), str(kStrSaved), back_cb, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// ---------------------------------------------------------------- two-value choosers
struct TwoValues {
  int title;
  int names[2];
  int _bg_index;
  Zn_Pixmap* g_bg_images[2];
  QAppPictureBrowser boxes;
  void (*store)(int value);
};

void menutype_store(int value);
void scheme_store(int value);
TwoValues g_menutype{kStrMenuType, {638, 639}, 0, {nullptr, nullptr}, {}, menutype_store};
TwoValues g_scheme{kStrScheme, {627, 628}, 0, {nullptr, nullptr}, {}, scheme_store};
// The chooser on screen. The drawer receives only a box, so it finds its picture through this
// pointer; null draws the plain box.
TwoValues* g_open = nullptr;

void two_drawer(Fl_Box* box) {
  q_app_picture_draw(box, g_open ? g_open->g_bg_images[g_open->_bg_index] : nullptr);
}

void two_redraw(TwoValues& t) {
  t.boxes.name->label(str(t.names[t._bg_index]));
  t.boxes.name->redraw();
  t.boxes.picture->redraw();
}

int two_key_cb(Fl_Widget*, void* data) {
  auto* t = static_cast<TwoValues*>(data);
  const int key = Fl::event_key();
  // Relies on the four arrow codes being consecutive. With two values every direction means the
  // same: the index flips between 0 and 1.
  if (key >= (int)Q_KEY_LEFT && key <= (int)Q_KEY_DOWN) {
    t->_bg_index ^= 1;
    two_redraw(*t);
    return 1;
  }
  if (key == (int)Q_KEY_ENTER) {
    t->store(t->_bg_index);
    return 1;
  }
  return 0;
}

class TwoValueWindow : public Zn_App_Window {
 public:
  TwoValueWindow(TwoValues& t) : Zn_App_Window(str(t.title), 0), t_(t) {}
  ~TwoValueWindow() override {
    // A chooser opened since then keeps its own pointer.
    if (g_open == &t_) g_open = nullptr;
  }
  void show() override {
    Zn_App_Window::show();
    Fl::focus(this);   // no focusable child: the window takes the keys itself
  }

 private:
  TwoValues& t_;
};

Fl_Window* two_window(TwoValues& t, int uid, const std::string (&paths)[2]) {
  // A setting other than 1 counts as 0, so the index always fits the two-entry arrays.
  t._bg_index = q_confs_get(uid) == 1 ? 1 : 0;
  for (int i = 0; i < 2; ++i)
    if (!t.g_bg_images[i]) t.g_bg_images[i] = new Zn_Pixmap(const_cast<char*>(paths[i].c_str()));
  Fl_Group::current(nullptr);
  auto* w = new TwoValueWindow(t);
  if (w->title()) w->title()->use_icon_time_label(4, 1);
  g_open = &t;
  t.boxes = q_app_picture_browser(w, two_drawer);
  w->add_window_callback(two_key_cb, &t);
  w->end();
  // Needs t.boxes from the browser call above; before that the box pointers may be null or belong
  // to an earlier window.
  two_redraw(t);
  return w;
}

// Carries the choice from menutype_store to menutype_saved, which runs as the callback of the
// saving notice.
int g_menutype_value = 0;
void menutype_saved(Fl_Widget*, void*) {
  q_confs_set(Q_CONFS_MENU_TYPE, g_menutype_value);
  xol_app_confs_flush(1);
  set_mainmenu_type(g_menutype_value);
  saved_back();
}
void menutype_store(int value) {
  g_menutype_value = value;
  q_dialog_info(str(kStrInfo), str(kStrSaving), menutype_saved, 1, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

void scheme_store(int value) {
  q_confs_set(Q_CONFS_COLOR_SCHEME, value);
  xol_app_confs_flush(1);
  // Value 1 selects orange and 0 blue, the order of the pictures in q_app_myphone_set_bgcolors.
  ZnFl::SetGuiColorScheme(value ? FL_GUI_COLOR_SCHEME_ORANGE : FL_GUI_COLOR_SCHEME_BLUE);
  saved_back();
}

// ---------------------------------------------------------------- brightness
int g_lcd_brightness_org = 0;
// The level under the slider, already applied to the device but not necessarily stored.
int g_lcd_brightness_try = 0;
int is_value_saved = 0;
int g_applied = 0;
Zn_App_Dialog_Msg* g_bright = nullptr;

void apply(int level) {
  g_applied = level;
  pm_brightness_control((uint32_t)level);
}

void _q_app_brightness_slider_handler(Fl_Widget* w, void*) {
  const int key = Fl::event_key();
  // Depends on the key codes from LEFT to VOL_DOWN forming one range; other keys leave the level
  // as it is.
  if (key < (int)Q_KEY_LEFT || key > (int)Q_KEY_VOL_DOWN) return;
  g_lcd_brightness_try = static_cast<Volume_Slider*>(w)->get_value();
  apply(g_lcd_brightness_try);
}

void close_bright(void* dialog) {
  // The pointer is compared before use, so a timeout that fires after the dialog has gone or been
  // replaced does nothing.
  if (dialog && dialog == g_bright) g_bright->destroy();
}

int _q_app_brightness_dialog_handler(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) {
    is_value_saved = 1;
    // An unchanged level is not written to the settings again.
    if (g_lcd_brightness_try != g_lcd_brightness_org) {
      g_lcd_brightness_org = g_lcd_brightness_try;
      q_confs_set(Q_CONFS_BRIGHTNESS, g_lcd_brightness_org);
      xol_app_confs_flush(1);
    }
    // A zero timeout destroys the dialog from the event loop, after this handler has returned, and
    // not in the middle of its own callback.
    Fl::add_timeout(0.0, close_bright, g_bright);
    q_dialog_info(str(kStrInfo), str(kStrSaved), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
    return 1;
  }
  // Only closes; going back to the old level is left to the destroy callback.
  if (key == (int)Q_KEY_ESCAPE) {
    Fl::add_timeout(0.0, close_bright, g_bright);
    return 1;
  }
  return 0;
}

void _q_app_brightness_dialog_destroy_cb(Fl_Widget* w) {
  if (w != g_bright) return;
  g_bright = nullptr;
  // With level 6 stored and the slider at 3, ESC leads here and applies 6. After ENTER both values
  // are 3 and the device keeps it.
  if (g_lcd_brightness_try != g_lcd_brightness_org && !is_value_saved) apply(g_lcd_brightness_org);
}

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_open = nullptr;
                             g_bright = nullptr;
                             g_lcd_brightness_org = g_lcd_brightness_try = 0;
                             g_applied = 0;
                             // the pictures belonged to the run that is gone
                             for (TwoValues* t : {&g_menutype, &g_scheme})
                               for (Zn_Pixmap*& p : t->g_bg_images) {
                                 delete p;
                                 // Cleared so that two_window builds the picture anew at the next
                                 // opening.
                                 p = nullptr;
                               }
                           }),
                           true);

}  // namespace

// FLTK adds new widgets to the current group, so this must run between the window's construction
// and its end().
QAppPictureBrowser q_app_picture_browser(Zn_App_Window* w, void (*drawer)(Fl_Box*)) {
  const int s = ZnFl::GuiColorScheme() ? 1 : 0;
  // Static, with one pair per colour scheme, so the path texts outlive this call. Scheme 1 and the
  // right arrow give 1/00_arrow_right_blue.bmp under kDir.
  static std::string arrows[2][2];
  for (int right = 0; right < 2; ++right) {
    arrows[s][right] = kDir + std::to_string(s) + (right ? "/00_arrow_right_blue.bmp" : "/00_arrow_left_blue.bmp");
    auto* b = new Zn_Button(right ? 291 : 1, 44, 28, 195);
    b->box((Fl_Boxtype)1);
    b->color(63);
    // Keeps the arrows from taking the keyboard focus, which the window needs for its own key
    // handler.
    b->clear_visible_focus();
    b->add_pixmap(10, 79, 10, 17, new Zn_Pixmap(const_cast<char*>(arrows[s][right].c_str())));
  }
  QAppPictureBrowser r{};
  // Picture and name are both centred on x 160: 65 + 190 / 2 and 64 + 192 / 2.
  r.picture = new Zn_Box_Base(65, 59, 190, 144);
  r.picture->box((Fl_Boxtype)1);
  r.picture->color(60);
  r.picture->owner_drawer(drawer);
  r.name = new Zn_Box_Base(64, 213, 192, 23);
  r.name->box((Fl_Boxtype)1);
  r.name->align(FL_ALIGN_CENTER);
  r.name->color(60);
  r.name->labelcolor(77);
  (void)w;
  return r;
}

void q_app_picture_draw(Fl_Box* box, Zn_Pixmap* image) {
  if (!image || !image->has_image()) {
    // The cast requires a Zn_Box_Base, which is what q_app_picture_browser creates.
    static_cast<Zn_Box_Base*>(box)->default_draw();
    return;
  }
  image->draw(box->x(), box->y(), box->w(), box->h());
}

Fl_Window* q_app_myphone_set_menutype(void*) {
  // Language 1 uses the pictures without a suffix, any other the _eng ones, such as
  // menu_atype_eng.jpg.
  const std::string eng = ZnFl::language() == 1 ? "" : "_eng";
  const std::string paths[2] = {kDir + "menu_atype" + eng + ".jpg", kDir + "menu_btype" + eng + ".jpg"};
  return two_window(g_menutype, Q_CONFS_MENU_TYPE, paths);
}

Fl_Window* q_app_myphone_set_bgcolors(void*) {
  const std::string paths[2] = {kDir + "bg_blue.jpg", kDir + "bg_orange.jpg"};
  return two_window(g_scheme, Q_CONFS_COLOR_SCHEME, paths);
}

int q_app_myphone_set_brightness_init() {
  int b = (int)q_confs_get(Q_CONFS_BRIGHTNESS);
  // A level outside 1 to 8 is replaced by 6 for this run; the setting itself is not rewritten.
  if (b < 1 || b > 8) b = 6;
  g_lcd_brightness_org = g_lcd_brightness_try = b;
  apply(b);
  return 1;
}

Zn_App_Dialog_Msg* q_app_bright_popup() {
  // Zero is no valid level, so it shows that the setting has yet to be read.
  if (g_lcd_brightness_org == 0) q_app_myphone_set_brightness_init();
  is_value_saved = 0;
  g_lcd_brightness_try = g_lcd_brightness_org;
  if (g_bright) g_bright->destroy();
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_TALL, str(kStrBrightness), nullptr);
  auto* s = new Volume_Slider();
  s->max_level(8);
  s->set_brightness_value(1);
  s->set_value(g_lcd_brightness_org);
  s->set_callback_enable(1);
  s->callback(_q_app_brightness_slider_handler, nullptr);
  // Automatic closing is turned off, so the dialog waits for ENTER or ESC.
  d->auto_destroy(0);
  d->auto_destroy_interval(-1.0);
  d->add_window_callback(_q_app_brightness_dialog_handler, nullptr);
  d->dialog_destructor_callback(_q_app_brightness_dialog_destroy_cb);
  // Set before the dialog is shown, because the close and destroy callbacks act only on the dialog
  // held here.
  g_bright = d;
  d->end();
  d->show();
  return d;
}

int q_app_brightness_applied() { return g_applied; }
