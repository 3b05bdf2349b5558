// The registration screens (see xol_app_regist.h).
#include "app/xol-app-regist/xol_app_regist.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-myphone/xol_app_myphone.h"
#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-setup.h"
#include "app/xol-app-setup-engineer.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_automata.h"
#include "gui/gui-widget/varesco/src/zn_label.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_progress.h"
#include "pform/application/main/reboot.h"
#include "app/xol-app-ediary/xol_app_ediary.h"
#include "pform/application/prov/setting_access.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// Turns the registration messages of one mailbox into changes of the telephone's screens and
// shared state. The mailbox callback picks a handler by code; the first registration stores the
// record's pointers in the application handle, sets the language, builds the permanent windows and
// starts the other screens, and later ones take a shorter refresh path. The registering window is
// built by its own factory, which leaves its widgets in module variables that the retry and
// conflict handlers update. Those variables are null while no such window exists, so the handlers
// test them before use.
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }
const char kDir[] = "/configs/images/korvane/app/modify_regist/";

int _is_init = 0;
// Set by the first registration and left at 1 when registration is lost, so coming back takes the
// refresh path; only the power-on reset clears it.
int is_registered = 0;
// Keeps the start sound to the first registering window after power-on.
int is_First = 1;
// Follows _reg_ani: 1 while the animation exists, 0 once it is destroyed.
int registering_window_image_loading = 0;
Zn_Animate_Pixmap* _reg_ani = nullptr;
Fl_Box* _connect_fail = nullptr;
Fl_Box* _box = nullptr;
Zn_Label* _label = nullptr;
// Kept after the window is built, because the line is set from it again each time the window is
// shown.
char _ip_label[100];
Zn_Progress* _reg_progress = nullptr;
Fl_Box* _notice_top = nullptr;   // "IP Conflict !!"
Fl_Box* _notice = nullptr;       // the retry count, or the conflicting names
char _notice_top_text[64];
char _notice_text[96];
Fl_Window* conn_fail_win = nullptr;
// The registering window of an earlier power-on in this process (a restart
// of the tests' telephone can stop its task while the window is built): the
// next one deletes it.
Fl_Window* earlier_win = nullptr;
// Factories collected before the first registration; the power-on reset does not clear them.
QAppPermanentWindows g_windows{};

// The failure picture, loaded once for the window's boxes.
Zn_Pixmap* fail_picture() {
  static Zn_Pixmap* p = nullptr;
  if (!p) {
    static char path[128];
    std::snprintf(path, sizeof path, "%sconnecting_fail.jpg", kDir);
    p = new Zn_Pixmap(path);
  }
  return p;
}

// A box that shows the failure picture, whole or the part under itself,
// and its label over it.
class Fail_Box : public Zn_Box_Base {
 public:
  Fail_Box(int x, int y, int w, int h, bool part) : Zn_Box_Base(x, y, w, h), part_(part) { box(FL_NO_BOX); }
  void draw() override {
    Fl_Window* win = window();
    int ox = win ? x() : x(), oy = y();
    // The box's own position is also the offset into the picture, so a box at (40, 180) paints the
    // part that lies there. This erases its old text and joins the full picture behind it without
    // a seam.
    if (part_) fail_picture()->draw(ox, oy, w(), h(), x(), y());
    else fail_picture()->draw(ox, oy, w(), h());
    draw_label();
  }

 private:
  bool part_;
};

void build_animation(Fl_Window* win) {
  // Called both by the factory and on each show, so an existing animation is left as it is.
  if (_reg_ani || !win) return;
  Fl_Group* keep = Fl_Group::current();
  // With no current group the new widget is not added to whatever group happens to be open; the
  // caller's group is put back afterwards.
  Fl_Group::current(nullptr);
  // 220 rows high, which leaves the bottom 20 of the 240 to the address line.
  _reg_ani = new Zn_Animate_Pixmap(0, 0, 320, 220);
  _reg_ani->set_animate_interval(0.2);
  // Runs up to 7 and back to 2, so that neither end picture is shown twice in a row when the cycle
  // repeats.
  static const int kFrames[12] = {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2};
  static char paths[7][128];
  for (int i = 0; i < 7; ++i) std::snprintf(paths[i], sizeof paths[i], "%sconnecting_%02d.jpg", kDir, i + 1);
  for (int f : kFrames) _reg_ani->add_pixmap(paths[f - 1]);
  // Children are drawn in order, so index 0 puts the animation beneath the failure picture, the
  // address line and the notices.
  win->insert(*_reg_ani, 0);
  Fl_Group::current(keep);
  _reg_ani->show();
  registering_window_image_loading = 1;
}

// Takes the animation out of its window before deleting it, so the window keeps no pointer to it.
// The next show builds a new one.
void destroy_animation() {
  if (!_reg_ani) return;
  if (_reg_ani->parent()) _reg_ani->parent()->remove(_reg_ani);
  delete _reg_ani;
  _reg_ani = nullptr;
  registering_window_image_loading = 0;
}

// Also brings back the address line after q_app_regist_retry has hidden it.
void _q_app_regist_change_ip() {
  if (!_label) return;
  _label->value(_ip_label);
  _label->redraw();
  _label->show();
}

class Registering_Window : public Zn_Window_Base {
 public:
  Registering_Window() : Zn_Window_Base(0, 0, 320, 240) {}
  ~Registering_Window() override {
    // Only the current window clears the shared pointers. One kept from before a reset is deleted
    // later, when they may already belong to its successor.
    if (conn_fail_win == this) {
      conn_fail_win = nullptr;
      _reg_ani = nullptr;
      registering_window_image_loading = 0;
      _connect_fail = nullptr;
      _box = nullptr;
      _label = nullptr;
      _reg_progress = nullptr;
      _notice_top = _notice = nullptr;
    }
  }
  int handle(int event) override {
    switch (event) {
      case FL_SHOW:
      case FL_ACTIVATE: {
        int r = Zn_Window_Base::handle(event);
        // The base class handles the event first; the animation then exists from show to hide and
        // is not held while another screen is in front.
        if (conn_fail_win == this) {
          build_animation(this);
          _q_app_regist_change_ip();
        }
        return r;
      }
      case FL_HIDE: {
        int r = Zn_Window_Base::handle(event);
        if (conn_fail_win == this) destroy_animation();
        return r;
      }
      case FL_KEYBOARD:
      case FL_SHORTCUT:
        if (Fl::event_key() == ZN_KEY_ENTER) vx::printf("LONG KEY PRESSED\n");
        // Reporting the key as used stops it from being passed on.
        return 1;
      default: return Zn_Window_Base::handle(event);
    }
  }
};

class Unregist_Window : public Zn_Window_Base {
 public:
  // Starts at row 24 and is 216 high, so it reaches row 240 and leaves the top 24 rows uncovered.
  Unregist_Window() : Zn_Window_Base(0, 24, 320, 216) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD || event == FL_SHORTCUT) return 1;   // every key is consumed
    return Zn_Window_Base::handle(event);
  }
};

Fl_Box* notice_box(int x, int y, char* text) {
  Fl_Box* b = new Fail_Box(x, y, 250, 20, true);
  // FLTK keeps the pointer and does not copy the text, so the buffer must outlive the box; both
  // callers pass module buffers.
  b->label(text);
  b->labelfont(8);
  b->labelcolor(0);
  b->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_INSIDE));
  b->hide();
  return b;
}

void show_failure() {
  // Hidden, not destroyed: the animation object stays until the window is hidden.
  if (_reg_ani) _reg_ani->hide();
  if (_connect_fail) {
    _connect_fail->show();
    _connect_fail->redraw();
  }
}

void flush_now() {
  if (conn_fail_win) conn_fail_win->redraw();
  // Draws at once instead of waiting for the event loop to come round.
  Fl::flush();
}

// Given to the language notice as its callback, so the restart follows the notice and does not cut
// it off.
void hotdesk_language_changed(Fl_Widget*, void*) {
  vx::printf("[HOTDESK] Login...Language Changed. Reboot!!\n");
  app_hw_reset("[HOTDESK] Login...Language Changed. Reboot!!");
}

// The four list loads of the call, soft-key, add-on-module and spot screens.
void post_lists() {
  int one = 1, zero = 0, zero2 = 0;
  q_simplemsg_send_with_name(0, "cm-call", C('l', 'i', 's', 't'), &one, 4);
  q_simplemsg_send_with_name(0, "cm-soft", C('l', 'i', 's', 't'), &one, 4);
  q_simplemsg_send_with_name(0, "cm-aom", C('l', 'i', 's', 't'), &zero, 4);
  q_simplemsg_send_with_name(0, "cm-spot", C('a', 'l', 'i', 'a'), &zero2, 4);
}

// Sets the string table and the widgets together so that both use one language. Without a phone
// setup record, language 0 is taken.
void switch_language(_QApp* app) {
  int lang = app->phone_setup ? (int)app->phone_setup->language : 0;
  vx::printf("%s (%d) :: (app->phone_setup)->language  = %d\n", __func__, __LINE__, lang);
  q_strs_change_language(lang);
  ZnFl::language(lang);
}

// A slot is filled once at most: a window already there is kept, and without a factory the slot
// stays empty.
void make_slot(Fl_Window** slot, QAppFactory f) {
  if (*slot || !f) return;
  *slot = wm_add_app(f);
}

void _q_app_regist_set_handle(_QApp* app, const QCmIndRegist& r) {
  // These are pointers into the call manager's records, not copies, so its later changes are seen
  // through the handle without another call of this function.
  app->app_cm_mutex = r.app_cm_mutex;
  app->alias = r.alias;
  if (app->alias) {
    // the call manager's own copy: changed under its lock
    if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
    // Blanks the prefix in place and keeps the length: "0102034" becomes five spaces followed by
    // "34".
    if (std::strncmp(app->alias, "01020", 5) == 0) std::memset(app->alias, ' ', 5);
    if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  }
  app->soft_menu = r.soft_menu;
  app->program_key = r.program_key;
  app->phone_setup = r.phone_setup;
  app->forward = r.forward;
  app->program_msg = r.program_msg;
  app->text_msg = r.text_msg;
  app->exec_secr = r.exec_secr;
  app->spot_choice = r.spot_choice;
  app->idle_screen = r.idle_screen;
  app->onoff_disp = r.onoff_disp;
  app->phone_start = r.phone_start;
  app->clock_mode = r.msg_mode;
}

// Until an idle screen registers its window, the idle slot gets a plain
// window in the screens' ground colour, so that the registering window
// leaves the front once the telephone is registered.
Fl_Window* plain_idle_window(void*) {
  // Without this the new window would become a child of the group that is open at the time.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(60);
  w->end();
  return w;
}

void _q_app_regist_create_window(_QApp* app) {
  make_slot(&app->call_win, g_windows.call_window);
  make_slot(&app->enbloc_win, g_windows.enbloc_call_window);
  make_slot(&app->mainmenu_win, g_windows.mainmenu_window);
  make_slot(&app->video_win, g_windows.video_window);
  make_slot(&app->speeddial_win, g_windows.speeddial_window);
  make_slot(&app->default_idle_win, g_windows.cal_window ? g_windows.cal_window : plain_idle_window);
  make_slot(&app->hotel_win, g_windows.hotel_window);
  // Must follow the two slots it chooses between. A non-zero idle_screen selects the hotel window,
  // otherwise the default idle window is used.
  app->idle_win = (app->phone_setup && app->phone_setup->idle_screen) ? app->hotel_win : app->default_idle_win;
  make_slot(&app->aom_win, g_windows.aom_window);
  make_slot(&app->soft_win, g_windows.soft_window);
}

// The initialiser is there for its side effect: it adds the hook while the program's static
// objects are being set up.
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_regist_power_on_reset(); }), true);
}  // namespace

// The widgets are forgotten here, not deleted, because their window still owns them.
void q_app_regist_power_on_reset() {
  _is_init = 0;
  is_registered = 0;
  is_First = 1;
  registering_window_image_loading = 0;
  _reg_ani = nullptr;
  _connect_fail = _box = _notice_top = _notice = nullptr;
  _label = nullptr;
  _reg_progress = nullptr;
  // The window is set aside before conn_fail_win is cleared. Since it is then no longer the
  // current one, its destructor leaves the shared pointers alone.
  if (conn_fail_win && !earlier_win) earlier_win = conn_fail_win;
  conn_fail_win = nullptr;
  _notice_text[0] = _notice_top_text[0] = 0;
}

// Calls add up: a screen can pass a structure holding just its own factory, and null entries leave
// earlier ones in place. A factory has to be here before the first registration, as the slots are
// filled only then.
void q_app_regist_register_windows(const QAppPermanentWindows* w) {
  if (!w) {
    g_windows = QAppPermanentWindows{};
    return;
  }
#define TAKE(f) \
  if (w->f) g_windows.f = w->f
  TAKE(call_window);
  TAKE(enbloc_call_window);
  TAKE(mainmenu_window);
  TAKE(video_window);
  TAKE(speeddial_window);
  TAKE(cal_window);
  TAKE(hotel_window);
  TAKE(aom_window);
  TAKE(soft_window);
#undef TAKE
}

int q_app_regist_init() {
  if (_is_init) return 0;
  // On failure _is_init stays 0, so a later call tries again; the return value is 0 in either
  // case.
  if (q_simplemsg_register("cm-regist", _q_app_regist_cb, 0) == Q_SIMPLEMSG_NO_ID)
    q_assert_failed("id != Q_ERROR", __FILE__, __LINE__);
  else _is_init = 1;
  return 0;
}

// The payload's form depends on the code. For the count it points to an int and null counts as 0,
// while for the retry and conflict codes the pointer itself holds the first value and the length
// field holds the count.
int32_t _q_app_regist_cb(intptr_t, intptr_t, uint32_t code, void* payload, int32_t length) {
  _QApp* app = q_app_get_handle();
  const uint8_t* rec = static_cast<const uint8_t*>(payload);
  if (code == C('o', 'n', '_', 0)) q_app_regist_on(app, rec, length);
  else if (code == C('o', 'f', 'f', 0)) q_app_regist_off(app, rec, length);
  else if (code == C('c', 'n', 't', 0)) q_app_regist_count(payload ? *static_cast<int*>(payload) : 0);
  else if (code == C('r', 't', 'y', 0)) q_app_regist_retry((int)(intptr_t)payload, length);
  else if (code == C('i', 'p', 'd', 'u')) q_app_ip_dup_screen((int)(intptr_t)payload, length);
  return 0;
}

void q_app_regist_on(_QApp* app, const uint8_t* record, int length) {
  vx::printf("%s[%d] is_registered = %d\n", __func__, __LINE__, is_registered);
  QCmIndRegist r;
  // A missing or undecodable record ends the call before any state is changed.
  if (!record || !q_cm_decode_ind_regist(record, (size_t)length, &r)) {
    q_assert_failed("regist", __FILE__, __LINE__);
    return;
  }
  q_app_message_windows_init();
  q_app_conference_init();
  if (!is_registered) {
    is_registered = 1;
    // Has to come first, because the language switch and the choice of idle window both read
    // app->phone_setup.
    _q_app_regist_set_handle(app, r);
    switch_language(app);
    q_app_show_icon(app, 10, 1);
    _q_app_regist_create_window(app);
    post_lists();
    app->registered = (int)r.registered;
    // The idle screen can be entered only now that its window has been created.
    q_app_change_window(app, Q_APP_STATE_IDLE);
    q_app_pbook_init();
    q_app_setup_init();
    q_app_ediary_init();
    q_app_engineer_init();
    q_app_myphone_init();
    get_language_index(ZnFl::language());
    return;
  }
  q_app_show_icon(app, 10, 1);
  // The setup record is the one taken over at the first registration, so a new language shows up
  // through that pointer. Without a record the current language is kept and no change is seen.
  int lang = app->phone_setup ? (int)app->phone_setup->language : ZnFl::language();
  // Compared before switch_language below, which overwrites the old language.
  if (ZnFl::language() != lang) {
    vx::printf("[%s: %d] .....old language = %d, new language %d\n", __func__, __LINE__, ZnFl::language(), lang);
    sys_setenv("HOTDESK_LAN_CHANGE", "1");
    static char title[64], text[128];
    // Both texts are fetched before the string table is switched, so the notice appears in the old
    // language; the static buffers outlive this call.
    std::snprintf(title, sizeof title, "%s", _q_strs_get(8));
    std::snprintf(text, sizeof text, "%s", _q_strs_get(472));
    q_dialog_info(title, text, hotdesk_language_changed, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  }
  switch_language(app);
  post_lists();
  q_app_sound_image_file_init();
  q_app_change_window(app, Q_APP_STATE_IDLE);
  app->registered = (int)r.registered;
}

// Clears the handle's registered field but not is_registered, so the windows and shared pointers
// stay in use for the next registration.
void q_app_regist_off(_QApp* app, const uint8_t*, int) {
  app->registered = 0;
  for (int i = 0; i <= 10; ++i) q_app_show_icon(app, i, 0);
  // the call window stops its call timer
  QCmIndDuration d;
  d.mode = -1;
  uint8_t out[32] = {};
  size_t n = q_cm_encode_ind_duration(d, out, sizeof out);
  // Sends the number of bytes the encoder wrote, not the size of the buffer.
  q_simplemsg_send_with_name(0, "duration", 0, out, (int32_t)n);
}

void q_app_regist_count(int count) { vx::printf("q_app_regist_count:%d\n", count); }

void q_app_regist_retry(int, int count) {
  vx::printf("q_app_regist_retry:%d\n", count);
  // The value 1234 is a signal and is not shown as a count: it puts up the failure picture and
  // hides the address line, whichever window is in front.
  if (count == 1234) {
    show_failure();
    if (_label) _label->hide();
    flush_now();
    return;
  }
  if (!conn_fail_win || wm_get_current_window() != conn_fail_win) {
    vx::printf("___ Connection fail window does not active. so return !!\n");
    return;
  }
  // Counts are shown only after a first registration, that is while reconnecting. A count of 3
  // reads "Connection retry count:3".
  if (is_registered != 1 || !_notice) return;
  std::snprintf(_notice_text, sizeof _notice_text, "%s:%d", "Connection retry count", count);
  _notice->label(_notice_text);
  _notice->show();
  flush_now();
}

// Unlike the retry count, this does not ask which window is in front or whether the telephone was
// ever registered.
void q_app_ip_dup_screen(int, int) {
  show_failure();
  const char* id = sys_getenv("PHONE_ID");
  const char* ipa = sys_getenv("IPA");
  std::snprintf(_notice_top_text, sizeof _notice_top_text, "%s", "IP Conflict !!");
  // An unset variable becomes an empty text, so with neither set the line reads "[ : ]".
  std::snprintf(_notice_text, sizeof _notice_text, "[%s : %s]", id ? id : "", ipa ? ipa : "");
  if (_notice_top) {
    _notice_top->label(_notice_top_text);
    _notice_top->show();
  }
  if (_notice) {
    _notice->label(_notice_text);
    _notice->show();
  }
  flush_now();
}

Fl_Window* app_registering_window(void*) {
  if (earlier_win) {
    // Deleted before the new widgets are made. conn_fail_win does not point to this window, so its
    // destructor clears nothing.
    delete earlier_win;
    earlier_win = nullptr;
  }
  Fl_Group::current(nullptr);
  auto* w = new Registering_Window();
  w->box(FL_FLAT_BOX);
  w->color(7);
  // Set before the window can be shown, because its event handler acts only when it is the current
  // registering window.
  conn_fail_win = w;
  build_animation(w);
  w->begin();
  // Creation order is drawing order: the failure picture covers the animation, and the address
  // line and notices made after it lie on top.
  _connect_fail = new Fail_Box(0, 0, 320, 240, false);
  _connect_fail->hide();
  _box = new Fl_Box(FL_FLAT_BOX, 0, 165, 320, 51, nullptr);
  _box->color(0);
  _box->hide();
  std::snprintf(_ip_label, sizeof _ip_label, "   %s -> %s", get_phone_ip(), get_system_ip());
  _label = new Zn_Label(0, 220, 320, 20);
  _label->value(_ip_label);
  _label->labelfont(8);
  _label->color(0);
  _label->labelcolor(7);
  _label->show();
  _reg_progress = new Zn_Progress(20, 195, 280, 10);
  _reg_progress->set_style(1);
  _reg_progress->range(0, 12);
  _reg_progress->step(1);
  _reg_progress->color(7);
  _reg_progress->hide();
  // The two notices take rows 180 to 199 and 200 to 219, ending just above the address line at
  // 220.
  _notice_top = notice_box(40, 180, _notice_top_text);
  _notice = notice_box(40, 200, _notice_text);
  w->end();
  if (is_First) {
    pm_music_file_play("/configs/sound_key/keytone2_star.mmf", 5, 1);
    pm_music_volume(15);
    is_First = 0;
  }
  return w;
}

Fl_Window* app_unregist_window(void*) {
  // A negative background setting yields no window, so the caller must be ready for null.
  if ((int)q_confs_get(Q_CONFS_BACKGROUND) < 0) {
    q_assert_failed("BackGround >= 0", __FILE__, __LINE__);
    return nullptr;
  }
  Fl_Group::current(nullptr);
  auto* w = new Unregist_Window();
  w->box(FL_FLAT_BOX);
  w->color(60);
  // Child positions count from the window's own corner, so 0, 0 with the full size covers all of
  // it.
  new Fl_Box(FL_FLAT_BOX, 0, 0, 320, 216, nullptr);
  w->end();
  return w;
}

QAppRegistView q_app_regist_view() {
  QAppRegistView v{};
  v.is_registered = is_registered;
  // Visibility counts too: once the failure picture is up this is 0, although the animation object
  // still exists.
  v.animating = _reg_ani != nullptr && _reg_ani->visible();
  v.fail_shown = _connect_fail && _connect_fail->visible();
  v.address_shown = _label && _label->visible();
  v.address = _ip_label;
  // Reports only the lower notice: for an address conflict this is the bracketed line, not the
  // heading above it. The pointer leads to the live buffer, so a later notice changes the text.
  v.notice = _notice && _notice->visible() ? _notice_text : "";
  return v;
}
