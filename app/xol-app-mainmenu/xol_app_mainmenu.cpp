// The main menu (see xol_app_mainmenu.h): the window with its eight type-A
// buttons and its type-B panel, the keys of both types, the type-B
// animation on the toolkit's timeouts, the entries' table of applications
// and the idle screens' shortcuts through "idle-menu".
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "app/xol-app-video/xol_app_video.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "target/boot.h"
#include "vx_io.h"

// Builds one window that holds both menu layouts and, each time it is shown, makes visible the one
// the configuration selects. Keys on either layout end in mainmenu_btns_callback with an entry
// index, which looks up a factory in menu_app_handle and hands it to the window manager. Mailbox
// messages use the same table but skip the menu, return to the idle screen and start a timeout.
// Other modules fill the table through q_app_mainmenu_register_app, and an empty slot gives a
// pop-up instead of a window. The titles in menuName are shared by both layouts.
Q_TRACE_UNIT(0);

namespace {
constexpr int kTitleMax = 50;
constexpr int kFirstTitle = 653;    // strings 653..660: the entries' titles
constexpr int kSoundTitle = 312;    // type B's one-line title of entry 3
constexpr int kInfoTitle = 8;       // "Information"
constexpr int kKeyEnter = 0xF806;
constexpr int kFontTitleA = 8;
constexpr int kFontTitleB = 12;
constexpr int kNotBuiltSeconds = 3;

// One row per entry, at most 49 bytes and a terminator. The type A buttons keep pointers into
// these rows, so the rows are rewritten in place and never moved.
char menuName[MAX_BTN][kTitleMax];
int focus_index_ = 0;
MainMenu_Window* g_mainmenu = nullptr;
// Indexed like kAppNames. The slots past MAX_BTN have no button and are reached only by a mailbox
// code.
QAppMenuFactory menu_app_handle[Q_APP_MENU_APPS] = {};
QSimpleMsgId g_menu_mailbox = Q_SIMPLEMSG_NO_ID;

// The factory names, for the trace of an entry whose application is missing.
const char* const kAppNames[Q_APP_MENU_APPS] = {
    "app_addressbook_window", "app_ediary_window",        "app_message_window",
    "app_sound_screen_main_window", "app_confer_group_window", "app_forward_window",
    "app_myphone_window",     "app_setup_window",         "app_myphone_status_window"};

// ---- the images ----
const char* const kMenuA[MAX_BTN] = {"phonebook", "ediary", "message", "sound",
                                     "conf",      "transfer", "myphone", "setting"};
const char* const kMenuB[MAX_BTN] = {"01_pbook", "02_ediary", "03_message", "04_screen",
                                     "05_conf",  "06_callfw", "07_myphone", "08_setting"};
char g_path_a[MAX_BTN][4][96];   // unselect blue, unselect orange, select blue, select orange
char g_path_b[MAX_BTN][3][96];   // picture, frame 2, frame 3
// Slots 0 to 3 are the unselected picture and 4 to 7 the selected one; within each four the order
// is blue, blue, orange, orange.
char* image_path_menu_a[MAX_BTN][8];
char* image_path_menu_b[MAX_BTN][4];

// Fills the path tables once. They point into static buffers, so widgets can keep the pointers for
// as long as they live.
void make_paths() {
  static bool made = false;
  if (made) return;
  made = true;
  for (int i = 0; i < MAX_BTN; ++i) {
    const char* state[2] = {"unselect", "select"};
    const char* colour[2] = {"blue", "orange"};
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 2; ++c)
        std::snprintf(g_path_a[i][s * 2 + c], sizeof g_path_a[i][0],
                      "/configs/images/korvane/app/modify_menu/menu_%s_%s_%s.jpg", kMenuA[i], state[s], colour[c]);
    for (int s = 0; s < 2; ++s) {
      char* blue = g_path_a[i][s * 2];
      char* orange = g_path_a[i][s * 2 + 1];
      // For s = 1 this starts at slot 4, the same offset A_Menu_Button::load uses for the focused
      // picture.
      char** p = &image_path_menu_a[i][s * 4];
      p[0] = blue, p[1] = blue, p[2] = orange, p[3] = orange;
    }
    const char* dir = "/configs/images/korvane/app/modify_bigmenu/";
    // Entry 0 gives 01_pbook.jpg, 01_2.jpg and 01_3.jpg: the number in the frame names is the
    // index plus one, padded to two digits.
    std::snprintf(g_path_b[i][0], sizeof g_path_b[i][0], "%s%s.jpg", dir, kMenuB[i]);
    std::snprintf(g_path_b[i][1], sizeof g_path_b[i][1], "%s%02d_2.jpg", dir, i + 1);
    std::snprintf(g_path_b[i][2], sizeof g_path_b[i][2], "%s%02d_3.jpg", dir, i + 1);
    // The still picture fills two slots: slot 0 is what draw() paints, slot 1 is step 0 of the
    // animation. That lets draw_animation use slot k + 1 for each step.
    image_path_menu_b[i][0] = g_path_b[i][0];
    image_path_menu_b[i][1] = g_path_b[i][0];
    image_path_menu_b[i][2] = g_path_b[i][1];
    image_path_menu_b[i][3] = g_path_b[i][2];
  }
}

int menu_type_setting() { return q_confs_get(Q_CONFS_MENU_TYPE) != 0 ? 1 : 0; }

// The byte offset of the title's line break, or -1.
int line_break(const char* title) {
  const char* nl = title ? std::strchr(title, '\n') : nullptr;
  return nl ? (int)(nl - title) : -1;
}

void set_colour(int r, int g, int b) { fl_color(fl_rgb_color((uchar)r, (uchar)g, (uchar)b)); }

// The pop-up of an entry whose application this telephone has not got yet.
void not_built(int app) {
  // The index is used unchecked, so callers pass only one that is valid for menu_app_handle.
  vx::printf("[MENU] %s: this application is not available\n", kAppNames[app]);
  // Static storage keeps both strings valid after this function returns, while the dialog may
  // still be up; the next call overwrites them. Longer texts are cut to fit.
  static char title[64];
  static char text[128];
  std::snprintf(title, sizeof title, "%s", _q_strs_get(kInfoTitle));
  std::snprintf(text, sizeof text, "%s", _q_strs_get(Q_APP_MENU_STR_NOT_BUILT));
  q_dialog_info(title, text, nullptr, kNotBuiltSeconds, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
}

void hook_window_switch() {
  QAppScreens s{};
  s.mainmenu_index_init = mainmenu_index_init;
  s.mainmenu_name_init = mainmenu_name_init;
  q_app_register_screens(&s);
}

// A power-on of the target in this process (the tests' restarts) starts
// without the menu of the run before: a menu never shown holds nothing of
// the display and goes; a shown one stays with the toolkit's windows.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             if (g_mainmenu && !g_mainmenu->shown()) delete g_mainmenu;
                             g_mainmenu = nullptr;
                             focus_index_ = 0;
                           }),
                           true);

// The factory the window manager built a window with (null for none).
QAppMenuFactory factory_of(Fl_Window* w) {
  Zn_Wmanager* wm = Zn_Wmanager::root();
  Zn_Wmanager::AppInfo* info = wm && w ? wm->find_window_info(w) : nullptr;
  return info ? info->factory : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- type A

A_Menu_Button::A_Menu_Button(int x, int y, int w, int h) : Zn_Ext<Fl_Widget>(x, y, w, h, nullptr) {
  box(FL_NO_BOX);
}

A_Menu_Button::~A_Menu_Button() { unload(); }

// Copies the pointers, not the strings, so the paths must outlive the button; load() reads them
// later.
void A_Menu_Button::set_image_path(char* const paths[8]) {
  for (int i = 0; i < 8; ++i) image_path_[i] = paths[i];
}

void A_Menu_Button::set_label_title(char* title) { label_title_ = title; }

void A_Menu_Button::load() {
  for (int s = 0; s < 2; ++s) {
    // A picture already present is kept, so calling load() again is cheap, and after unload() it
    // builds both anew.
    if (image_[s]) continue;
    char* const* p = &image_path_[s * 4];
    image_[s] = new Jw_Zn_Pixmap(p[0], p[1], p[2], p[3]);
    image_[s]->load();
  }
}

void A_Menu_Button::unload() {
  // The loop variable is a reference so that the null lands in the array; load() and draw() both
  // test for it.
  for (Jw_Zn_Pixmap*& img : image_) {
    delete img;
    img = nullptr;
  }
}

void A_Menu_Button::draw() {
  // The focus alone picks the picture and the white text, which is why both focus events in
  // handle() ask for a redraw.
  bool f = Fl::focus() == this;
  Jw_Zn_Pixmap* img = image_[f ? 1 : 0];
  if (img) img->draw(x(), y());
  else q_assert_text("image");
  if (f) fl_color(FL_WHITE);
  else if (ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE) set_colour(66, 0, 0);
  else set_colour(0, 51, 102);
  fl_font(kFontTitleA, 16);
  const char* t = label_title_ ? label_title_ : "";
  int nl = line_break(t);
  if (nl < 0) {
    // The text box is 85 wide and starts 5 left of the 75-wide button, so both share the centre x
    // + 37.5. A title in two lines is drawn 8 above and 8 below this single-line position.
    zn_draw_text(t, x() - 5, y() + 85, 85, 10, FL_ALIGN_CENTER);
    return;
  }
  std::string first(t, (size_t)nl);
  zn_draw_text(first.c_str(), x() - 5, y() + 77, 85, 10, FL_ALIGN_CENTER);
  zn_draw_text(t + nl + 1, x() - 5, y() + 93, 85, 10, FL_ALIGN_CENTER);
}

int A_Menu_Button::handle(int event) {
  switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
      redraw();
      return 1;
    case FL_KEYBOARD:
      // Only Enter with a callback set is consumed here. For arrows and digits 0 is returned, and
      // q_app_mainmenu_key_in_cb deals with them.
      if (Fl::event_key() == kKeyEnter && callback()) {
        do_callback();
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- type B

B_Menu_Panel::B_Menu_Panel(int x, int y, int w, int h) : Zn_Ext<Fl_Widget>(x, y, w, h, nullptr) {
  box(FL_NO_BOX);
}

B_Menu_Panel::~B_Menu_Panel() {
  // The pending timeout holds a bare pointer to this panel, so it must be removed before the
  // object goes.
  ZnFl::remove_timeout(timer_cb, this);
  unload();
}

void B_Menu_Panel::set_image_path(char* const paths[MAX_BTN][4]) {
  for (int i = 0; i < MAX_BTN; ++i)
    for (int k = 0; k < 4; ++k) image_path_[i][k] = paths[i][k];
}

// Loads four pixmaps for each entry up front, so that moving the focus or animating needs no file
// access.
void B_Menu_Panel::load() {
  for (int i = 0; i < MAX_BTN; ++i)
    for (int k = 0; k < 4; ++k) {
      if (image_[i][k]) continue;
      // every frame has one path for all four variants
      char* p = image_path_[i][k];
      image_[i][k] = new Jw_Zn_Pixmap(p, p, p, p);
      image_[i][k]->load();
    }
}

void B_Menu_Panel::unload() {
  for (auto& row : image_)
    for (Jw_Zn_Pixmap*& img : row) {
      delete img;
      img = nullptr;
    }
}

int B_Menu_Panel::get_focus() const { return focus_index_; }

void B_Menu_Panel::set_focus(int i) {
  // This test comes before the range check, so choosing the current entry again neither restarts
  // the animation nor redraws.
  if (i == focus_index_) return;
  if (i < 0 || i >= MAX_BTN) {
    q_assert_text("i >= 0 && i < MAX_BTN");
    return;
  }
  // Holds the animation back until draw() has painted the new entry; otherwise a timer tick in
  // between would put the new entry's frame over the old picture.
  focus_changed_ = 1;
  focus_index_ = i;
  ani_index_ = 0;
  redraw();
}

void B_Menu_Panel::timer_cb(void* self) { static_cast<B_Menu_Panel*>(self)->timer_handler(); }

void B_Menu_Panel::timer_handler() {
  // Returning without repeating the timeout is what ends the chain once the panel is hidden or
  // deactivated.
  if (!timer_on_) return;
  // Steps run 0, 1, 2, 0. After set_focus the first tick gives step 1, so the still picture from
  // draw() is followed directly by frame 2.
  ani_index_ = (ani_index_ + 1) % 3;
  draw_animation(focus_index_, ani_index_);
  // Re-arms even when draw_animation painted nothing, so the animation goes on by itself once
  // drawing is possible again.
  ZnFl::repeat_timeout(interval_, timer_cb, this);
}

void B_Menu_Panel::draw_title() {
  const char* t = menuName[focus_index_];
  // Declared outside the branch because t may point into it until the text is drawn.
  std::string one;
  // The panel has room for one line only. A broken title has its line break turned into a space,
  // except the sound entry, which takes a separate string.
  if (line_break(t) >= 0) {
    if (focus_index_ == Q_APP_MENU_SOUND_SCREEN) {
      one = _q_strs_get(kSoundTitle);
    } else {
      one = t;
      for (char& c : one)
        if (c == '\n') c = ' ';
    }
    t = one.c_str();
  }
  fl_font(kFontTitleB, 32);
  set_colour(251, 251, 251);
  zn_draw_text(t, 70, 12, 230, 30, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
}

void B_Menu_Panel::draw() {
  if (focus_index_ < 0 || focus_index_ >= MAX_BTN) {
    q_assert_text("focus_index_ >= 0 && focus_index_ < MAX_BTN");
    return;
  }
  Jw_Zn_Pixmap* img = image_[focus_index_][0];
  if (!img) {
    q_assert_text("image[focus_index_][0]");
    return;
  }
  img->draw(x(), y());
  draw_title();
  // Cleared only after a full paint; the early returns above leave it set, and the animation stays
  // held back.
  focus_changed_ = 0;
}

void B_Menu_Panel::draw_animation(int menu, int k) {
  // a redraw is pending: it shows the new entry's picture first
  if (focus_changed_) return;
  if (menu < 0 || menu >= MAX_BTN || k < 0 || k > 2) return;
  Fl_Window* win = window();
  // This runs from a timer, not from the toolkit's drawing, so it must check for itself that there
  // is a visible window to paint in.
  if (!win || !win->shown() || !visible_r()) return;
  Jw_Zn_Pixmap* img = image_[menu][k + 1];
  if (!img) return;
  {
    // The lock covers the painting alone; the closing brace ends it before flush_lcd is called.
    LcdFbLock lock;
    win->make_current();
    // Step 0 repaints the whole picture and so wipes the last frame; steps 1 and 2 lay a smaller
    // frame over it at 80, 59. The fixed origin fits because create_buttons puts the panel at 0,
    // 0.
    if (k == 0) img->draw(0, 0);
    else img->draw(80, 59);
    // The full picture of step 0 covers the title, so it is drawn again.
    draw_title();
  }
  flush_lcd();
}

int B_Menu_Panel::handle(int event) {
  switch (event) {
    case FL_FOCUS:
      // The flag stops a second focus event from adding a second timeout, which would double the
      // animation's speed.
      if (!timer_on_) {
        timer_on_ = 1;
        ZnFl::add_timeout(interval_, timer_cb, this);
      }
      return 1;
    // Losing the focus does not stop the animation; only hiding or deactivating the panel does.
    case FL_UNFOCUS:
      return 1;
    case FL_KEYBOARD: {
      int key = Fl::event_key();
      if (key == ZN_KEY_RIGHT || key == ZN_KEY_DOWN) {
        set_focus((focus_index_ + 1) % MAX_BTN);
        return 1;
      }
      if (key == ZN_KEY_LEFT || key == ZN_KEY_UP) {
        // Adding MAX_BTN - 1 steps back without a negative remainder: from entry 0 it gives 7.
        set_focus((focus_index_ + MAX_BTN - 1) % MAX_BTN);
        return 1;
      }
      if (key >= '1' && key <= '8') {
        // A digit both selects and opens: '3' moves to index 2 and calls back with 2. The index is
        // passed by hand because the panel's callback was set without data.
        set_focus(key - '1');
        do_callback(this, reinterpret_cast<void*>((intptr_t)focus_index_));
        return 1;
      }
      if (key == kKeyEnter) {
        do_callback(this, reinterpret_cast<void*>((intptr_t)focus_index_));
        return 1;
      }
      return 0;
    }
    case FL_DEACTIVATE:
    case FL_HIDE:
      timer_on_ = 0;
      ZnFl::remove_timeout(timer_cb, this);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- the window

MainMenu_Window::MainMenu_Window(int x, int y, int w, int h) : Zn_Window_Base(x, y, w, h) {
  box(FL_FLAT_BOX);
  color(7);
}

MainMenu_Window::~MainMenu_Window() {
  // A newer window may already have taken the pointer, so it is cleared only if it still names
  // this one.
  if (g_mainmenu == this) g_mainmenu = nullptr;
}

void MainMenu_Window::create_buttons(char* const paths_a[MAX_BTN][8], char* const paths_b[MAX_BTN][4],
                                     void (*cb)(Fl_Widget*, void*)) {
  begin();
  for (int i = 0; i < MAX_BTN; ++i) {
    // Four columns and two rows: entry 4 lands at 5, 122 and entry 7 at 239, 122. Being created
    // between begin() and end() makes the widgets children of the window, which deletes them with
    // itself.
    auto* b = new A_Menu_Button(78 * (i % 4) + 5, 117 * (i / 4) + 5, 75, 114);
    b->set_image_path(paths_a[i]);
    b->set_label_title(menuName[i]);
    b->callback(cb, reinterpret_cast<void*>((intptr_t)i));
    buttons_[i] = b;
  }
  panel_ = new B_Menu_Panel(0, 0, 320, 240);
  panel_->set_image_path(paths_b);
  panel_->callback(cb);
  end();
}

int MainMenu_Window::focused_button() const {
  for (int i = 0; i < MAX_BTN; ++i)
    if (buttons_[i] && Fl::focus() == buttons_[i]) return i;
  return -1;
}

void MainMenu_Window::menu_type(char t) {
  unsigned char nt = (unsigned char)t;
  // An unchanged type costs nothing, so show() and the show event can both apply the setting. A
  // new window loads its pictures only if menu_type_ starts out different from the type asked for.
  if (nt == menu_type_) return;
  // the entry in focus carries over; a hidden menu keeps the one it chose
  Fl_Widget* f = !shown() && pending_focus_ ? pending_focus_ : Fl::focus();
  // Entry 0 is chosen when the focus is on neither the panel nor a button.
  int focus = 0;
  if (panel_ && f == panel_) focus = panel_->get_focus();
  for (int i = 0; i < MAX_BTN; ++i)
    if (buttons_[i] && f == buttons_[i]) focus = i;
  box(nt == 0 ? FL_FLAT_BOX : FL_NO_BOX);
  // The layout left behind is hidden but keeps its pixmaps, so switching back loads nothing;
  // unload() is what releases them.
  load(t, focus);
  menu_type_ = nt;
  redraw();
}

void MainMenu_Window::load(char type, int focus) {
  if (type == 0) {
    if (panel_) panel_->hide();
    for (A_Menu_Button* b : buttons_) {
      if (!b) continue;
      b->load();
      b->show();
    }
    // The double remainder brings any index into range, so -1 becomes 7 and 8 becomes 0.
    A_Menu_Button* f = buttons_[((focus % MAX_BTN) + MAX_BTN) % MAX_BTN];
    // a window not on the screen takes no keys: the focus waits for its show
    if (f && shown()) f->take_focus();
    else pending_focus_ = f;
    return;
  }
  for (A_Menu_Button* b : buttons_)
    if (b) b->hide();
  if (!panel_) return;
  panel_->load();
  panel_->show();
  // Set before the panel takes the focus, so that the animation timer starts on the right entry.
  panel_->set_focus(focus);
  if (shown()) panel_->take_focus();
  else pending_focus_ = panel_;
}

void MainMenu_Window::unload(char type) {
  if (type == 0) {
    for (A_Menu_Button* b : buttons_)
      if (b) b->unload();
  } else if (panel_) {
    panel_->unload();
  }
}

int MainMenu_Window::handle(int event) {
  if (event == FL_SHOW) menu_type((char)menu_type_setting());
  return Zn_Window_Base::handle(event);
}

void MainMenu_Window::show() {
  // a top-level window shown again gets no show event of its own: the
  // setting is applied on every show
  menu_type((char)menu_type_setting());
  Zn_Window_Base::show();
  // the window in front takes the keys: the button the menu type chose
  // while it was away, else its last button, or the panel
  Fl_Widget* f = pending_focus_;
  pending_focus_ = nullptr;
  // The remembered widget may be hidden or refuse the focus; the window then chooses one itself.
  if (!f || !f->visible() || !f->take_focus()) take_focus();
}

// ---------------------------------------------------------------- interfaces

Fl_Window* app_mainmenu_window(void*) {
  make_paths();
  if (!menuName[0][0]) mainmenu_name_init();
  // Without this the new window would become a child of whatever group was still open.
  Fl_Group::current(nullptr);
  auto* w = new MainMenu_Window(0, 0, 320, 240);
  w->create_buttons(image_path_menu_a, image_path_menu_b, mainmenu_btns_callback);
  // The window is not shown yet, so this loads the pictures and leaves the focus in pending_focus_
  // for show().
  w->menu_type((char)menu_type_setting());
  w->add_window_callback(q_app_mainmenu_key_in_cb, w);
  w->end();
  g_mainmenu = w;
  return w;
}

void set_mainmenu_type(int type) {
  if (g_mainmenu) g_mainmenu->menu_type((char)(type > 0 ? 1 : 0));
}

void mainmenu_index_init() {
  focus_index_ = 0;
  if (g_mainmenu && g_mainmenu->panel()) g_mainmenu->panel()->redraw();
}

void mainmenu_name_init() {
  for (int i = 0; i < MAX_BTN; ++i) {
    // The limit of 49 leaves room for the terminator copied by size() + 1. The buttons point at
    // these rows, so a redraw is enough to show a new language.
    std::string t = zn_bounded_copy(_q_strs_get(kFirstTitle + i), kTitleMax - 1);
    std::memcpy(menuName[i], t.c_str(), t.size() + 1);
  }
  if (g_mainmenu) g_mainmenu->redraw();
}

int q_app_mainmenu_init() {
  // A repeated start drops the earlier mailbox first, so that one message is not handled twice.
  if (g_menu_mailbox != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_menu_mailbox, _q_short_key_menu_cb, 0);
  g_menu_mailbox = q_simplemsg_register("idle-menu", _q_short_key_menu_cb, 0);
  if (g_menu_mailbox == Q_SIMPLEMSG_NO_ID) q_assert_failed("id != Q_ERROR", __FILE__, __LINE__);
  hook_window_switch();
  // the menu and the video window are built with the first registration
  QAppPermanentWindows w{};
  w.mainmenu_window = app_mainmenu_window;
  w.video_window = vantel_video_window;
  q_app_regist_register_windows(&w);
  return 0;
}

void q_app_mainmenu_register_app(int app, QAppMenuFactory factory) {
  if (app < 0 || app >= Q_APP_MENU_APPS) {
    q_assert_failed("app >= 0 && app < Q_APP_MENU_APPS", __FILE__, __LINE__);
    return;
  }
  // A later call replaces the earlier factory, and null makes the entry unavailable again.
  menu_app_handle[app] = factory;
}

void q_app_mainmenu_forget_apps() {
  for (QAppMenuFactory& f : menu_app_handle) f = nullptr;
}

MainMenu_Window* q_app_mainmenu_window() { return g_mainmenu; }
int q_app_mainmenu_focus_index() { return focus_index_; }
const char* q_app_mainmenu_name(int index) { return index >= 0 && index < MAX_BTN ? menuName[index] : ""; }

// The index travels in data and the widget is ignored, so key handlers can call this directly,
// even with a null button.
void mainmenu_btns_callback(Fl_Widget*, void* data) {
  int index = (int)(intptr_t)data;
  if (index < 0 || index >= MAX_BTN) {
    q_assert_failed("index >= 0 && index < MAX_BTN", __FILE__, __LINE__);
    return;
  }
  QAppMenuFactory f = menu_app_handle[index];
  if (!f) {
    not_built(index);
    return;
  }
  _QApp* app = q_app_get_handle();
  Fl_Window* w = wm_add_app(f);
  if (!w) {
    q_assert_failed("window", __FILE__, __LINE__);
    return;
  }
  // ESCAPE in the application comes back to the menu
  wm_add_app_attr(w, 0, 1, app_mainmenu_window);
  wm_set_focus(w);
  // Only the conference entry also changes the telephone's state and reports it busy; the restore
  // hook is optional and skipped when not registered.
  if (index == Q_APP_MENU_CONFERENCE) {
    q_app_set_current_window(app, Q_APP_STATE_CONFERENCE);
    q_app_cm_req_prog_busy(app, 1, Q_APP_STATE_CONFERENCE);
    if (q_app_registered_screens().set_confer_restore_entry) q_app_registered_screens().set_confer_restore_entry(1);
  }
}

int q_app_mainmenu_key_in_cb(Fl_Widget*, void* data) {
  auto* w = static_cast<MainMenu_Window*>(data);
  // In type B the panel handles its own keys, so 0 lets them through.
  if (!w || w->menu_type() != 0) return 0;
  int key = Fl::event_key();
  int f = w->focused_button();
  // With no button in focus the move counts from entry 0, so Right goes to entry 1.
  if (f < 0) f = 0;
  // the column-wise cycle: 0, 4, 1, 5, 2, 6, 3, 7 and back to 0
  static const int kDown[MAX_BTN] = {4, 5, 6, 7, 1, 2, 3, 0};
  // The exact inverse of kDown: Down from 1 gives 5 and Up from 5 gives 1. A change to one table
  // needs the matching change in the other.
  static const int kUp[MAX_BTN] = {7, 4, 5, 6, 0, 1, 2, 3};
  int next = -1;
  switch (key) {
    case ZN_KEY_LEFT: next = (f + MAX_BTN - 1) % MAX_BTN; break;
    case ZN_KEY_RIGHT: next = (f + 1) % MAX_BTN; break;
    case ZN_KEY_DOWN: next = kDown[f]; break;
    case ZN_KEY_UP: next = kUp[f]; break;
    default:
      if (key >= '1' && key <= '8') {
        int d = key - '1';
        // The focus moves first, so the menu shows the opened entry as selected on return.
        if (w->button(d)) w->button(d)->take_focus();
        mainmenu_btns_callback(w->button(d), reinterpret_cast<void*>((intptr_t)d));
        return 1;
      }
      return 0;
  }
  if (w->button(next)) w->button(next)->take_focus();
  return 1;
}

// Fires when the shortcut's time set in _q_short_key_menu_cb has run out, and takes the telephone
// back to idle.
void _q_app_mainmenu_timeout(void*) {
  _QApp* app = q_app_get_handle();
  ZnFl::clear_screensaver();
  app->menu_timer_on = 0;
  q_app_change_window(app, Q_APP_STATE_IDLE);
}

int32_t _q_short_key_menu_cb(intptr_t, intptr_t, uint32_t code, void*, int32_t) {
  _QApp* app = q_app_get_handle();
  int which;
  bool force = false;
  // The plain menu request only switches windows; it starts no timeout and does not need a
  // factory.
  if (code == Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u')) {
    q_app_change_window(app, Q_APP_STATE_MAINMENU);
    return 0;
  } else if (code == Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k')) {
    which = Q_APP_MENU_PHONEBOOK;
  } else if (code == Q_SIMPLEMSG_CMD('h', 'o', 'm', 'e')) {
    // An entry without a button in the menu; this code is the way to it.
    which = Q_APP_MENU_MYPHONE_STATUS;
  } else if (code == Q_SIMPLEMSG_CMD('s', 'm', 's', 0)) {
    which = Q_APP_MENU_MESSAGE;
  } else if (code == Q_SIMPLEMSG_CMD('v', 'o', 'l', 0)) {
    which = Q_APP_MENU_SOUND_SCREEN;
    // The sound entry alone is added through the forced call.
    force = true;
  } else {
    q_assert_failed("0", __FILE__, __LINE__);
    return -1;
  }
  QAppMenuFactory f = menu_app_handle[which];
  // Checked before anything is changed, so a missing application leaves the window, state and
  // timer as they were.
  if (!f) {
    not_built(which);
    return -1;
  }
  Fl_Window* w = force ? wm_add_app_force(f, nullptr) : wm_add_app(f);
  if (!w) {
    q_assert_failed("window", __FILE__, __LINE__);
    return -1;
  }
  bool hotel = app->phone_setup && app->phone_setup->idle_screen != 0;
  // ESCAPE leads back to the idle screen in use, not to the menu, because the shortcut was pressed
  // there. A null phone_setup counts as the default idle screen.
  wm_add_app_attr(w, 0, 1, factory_of(hotel ? app->hotel_win : app->default_idle_win));
  q_app_set_current_window(app, Q_APP_STATE_SHORT);
  wm_set_focus(w);
  q_app_cm_req_prog_busy(app, 1, Q_APP_STATE_SHORT);
  q_trace("== Shortkey Menu Window Timeout Start [%d]Sec == \n", app->menu_timeout);
  ZnFl::set_screensaver(app->menu_timeout, _q_app_mainmenu_timeout, app);
  // Marks the timeout as running; _q_app_mainmenu_timeout clears it.
  app->menu_timer_on = 1;
  return 0;
}
