// The default idle window (see xol_app_cal_window.h).
#include "app/xol-app-idle/xol_app_cal_window.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idle/app_analog_clock.h"
#include "app/xol-app-idle/app_calendar.h"
#include "app/xol-app-idle/app_digital_clock.h"
#include "app/xol-app-idle/jw_cal_group.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/util/q_strings.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// The window that receives messages; null before the first build, after a reset and once that
// window is deleted.
App_Cal_Window* g_cal_window = nullptr;
// The window of the run before a restart in this process, watched: the next
// build deletes it when it is hidden (a shown one stays in the toolkit's
// list of windows).
Fl_Widget* g_cal_earlier = nullptr;
// Static because the window and its face keep a pointer to this text and do not copy it. It holds
// 19 bytes and the terminator.
char _alias_str[20];
char _spot_news[321];
char _spot_call[321];
char _spot_choice[1056];
// Makes the next change_view build the face again even when the background number is the same, as
// after a new font colour.
int is_change_bg = 0;
// Indexed by background number; q_app_cal_register_face fills only 4 to 7.
QAppFaceBuilder g_faces[8] = {};
QAppIdleHooks g_hooks{};
// Kept so that app_cal_window can take back the old registrations before it makes new ones.
QSimpleMsgId g_spot_id = Q_SIMPLEMSG_NO_ID;
QSimpleMsgId g_idle_id = Q_SIMPLEMSG_NO_ID;

// Initialising this constant registers the hook before main runs; the comma expression only
// supplies a value. The hook forgets the window without deleting it, as g_cal_earlier still leads
// to it, and it leaves g_faces and g_hooks as registered.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_cal_window = nullptr;
                             is_change_bg = 0;
                             _spot_news[0] = 0;
                             g_spot_id = g_idle_id = Q_SIMPLEMSG_NO_ID;
                             // a power-on starts the faces' classes with the 12-hour mode
                             AppDigitalClock::g_clock_mode = JW_CLOCK_12H;
                             AppCalendar::g_clock_mode = JW_CLOCK_12H;
                           }),
                           true);

constexpr char kPlaceholder[] = " ";
constexpr Fl_Color kTickerLight = 87;
const Fl_Color kTickerBlue = fl_rgb_color(173, 207, 255);

// Command words of up to four letters, filled up with 0. Those from here to kChoice are handled by
// _q_app_spot_news on "cm-spot", the last two by _q_app_idle_window on "idle-win".
constexpr uint32_t kOn = Q_SIMPLEMSG_CMD('o', 'n', '_', 0);
constexpr uint32_t kOff = Q_SIMPLEMSG_CMD('o', 'f', 'f', 0);
constexpr uint32_t kNews = Q_SIMPLEMSG_CMD('n', 'e', 'w', 's');
constexpr uint32_t kAlias = Q_SIMPLEMSG_CMD('a', 'l', 'i', 'a');
constexpr uint32_t kCall = Q_SIMPLEMSG_CMD('c', 'a', 'l', 'l');
constexpr uint32_t kChoice = Q_SIMPLEMSG_CMD('c', 'h', 'o', 0);
constexpr uint32_t kChangeView = Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd');
constexpr uint32_t kIconChange = Q_SIMPLEMSG_CMD('s', 'w', 'i', 'c');

// Copies a text of the PBX into a store of `size` bytes, reading no more
// than `bound` bytes of it (its size when the sender gives one, else the
// store's). A text that does not end within the store is reported; the
// store keeps its first size - 1 bytes (never half of a two-byte character).
void store_text(char* store, int size, const char* text, int bound, const char* check) {
  int n = q_sized_strlen(text, bound);
  // A negative length from the bounded count is treated as an empty text.
  if (n < 0) n = 0;
  if (n >= size) q_assert_failed(check, __FILE__, __LINE__);
  // A text of 400 bytes for a store of 321 is reported above and then cut to 320, which leaves
  // room for the terminator.
  std::string s = zn_bounded_copy(text, (size_t)(n < size - 1 ? n : size - 1));
  std::memcpy(store, s.c_str(), s.size() + 1);
}

// Returns the face with its tick period in seconds and the ticker's two colours. It must run
// between begin() and end() of the window, so that the new face becomes its child.
QAppFaceBuild build_face(int type, int font_color, Zn_Scroll_Box* spot) {
  switch (type) {
    case 0: return {new AppDigitalClock(), 0.5, FL_BLACK, kTickerLight};
    case 1: return {new AppAnalogClock(ANALOG_CLOCK_STYLE_0), 0.33, FL_BLACK, kTickerBlue};
    case 2: return {new AppAnalogClock(ANALOG_CLOCK_STYLE_1), 0.33, FL_BLACK, kTickerBlue};
    case 3: return {new AppCalendar(), 0.5, FL_BLACK, kTickerBlue};
    default: break;
  }
  if (type >= 4 && type <= 7) {
    if (g_faces[type]) {
      QAppFaceBuild b = g_faces[type](type, font_color, spot);
      // A builder may decline by returning no face; the digital face then stands in, just as for a
      // background without a builder.
      if (b.face) return b;
    }
    vx::printf("[IDLE] the face of BackGround %d is not built here: the digital face stands in\n", type);
    return {new AppDigitalClock(), 0.5, FL_BLACK, kTickerLight};
  }
  q_assert_failed("type >= 0 && type <= 7", __FILE__, __LINE__);
  return {nullptr, 0.5, FL_BLACK, kTickerLight};
}

// The idle window that comes back when the cycle of the add-on-module key ends.
void show_idle(Fl_Window* w) {
  // idle_win is set before the change of state. While it names another window, timer_handler
  // leaves the clock face as it is.
  _QApp* app = q_app_get_handle();
  app->idle_win = w;
  q_app_change_window(app, Q_APP_STATE_IDLE);
}

void spot_call(const char* text, int size) {
  // Without a text the dialog shows the one stored last.
  if (text) store_text(_spot_call, sizeof _spot_call, text, size, "q_sized_strlen((qchar *)data, size) != Q_ERROR");
  // With no current group the dialog becomes a window of its own instead of a child of whatever
  // group is still open. The widgets made before d->end() become its children.
  Fl_Group::current(nullptr);
  auto* d = new Zn_App_Dialog(nullptr, 40, 50, 240, 180);
  d->copy_label(" ");
  // the animation is given no frames here
  auto* anim = new Zn_Animate_Pixmap(65, 15, 110, 84);
  anim->set_animate_interval(0.5);
  auto* box = new Zn_Scroll_Box(20, 100, 200, 60);
  box->color(7);
  box->labelcolor(FL_BLACK);
  box->labelfont(8);
  box->timer_interval(0.2);
  box->copy_label(_spot_call);
  box->init_position();
  d->end();
  d->show();
}
}  // namespace

// ---------------------------------------------------------------- the window

App_Cal_Window::App_Cal_Window(int x, int y, int w, int h, const char* label)
    : QIdleKeyWindow<Zn_Window_Base>(x, y, w, h, label) {
  face_ = nullptr;
  // 8 matches no face that can be built, so the change_view call below cannot take its early
  // return and builds the first face.
  face_type_ = 8;
  alias_text_ = nullptr;
  // Must exist before change_view, which hands it to the builder, colours it and looks up its
  // position.
  spot_box_ = new Zn_Scroll_Box(0, 209, 320, 29);
  spot_box_->copy_label(kPlaceholder);
  spot_box_->timer_interval(1.0);
  change_view();
  spot_box_->hide();
  q_app_cm_req_spot_news_disp_info(q_app_get_handle());
}

App_Cal_Window::~App_Cal_Window() {
  // The timeout carries this pointer and would otherwise call into a deleted window.
  ZnFl::remove_timeout(timer_cb, this);
  // Only its own entry is cleared, so deleting an earlier window does not drop a newer one.
  if (g_cal_window == this) g_cal_window = nullptr;
}

// Replaces the face by the one for the configured background and passes its period and ticker
// colours on to the window.
void App_Cal_Window::change_view() {
  int type = (int)q_confs_get(Q_CONFS_BACKGROUND);
  if (type < 0 || type > 8) q_assert_failed("type >= 0 && type <= 8", __FILE__, __LINE__);
  // An unchanged background 0 to 4 keeps its face unless is_change_bg is set; 5 to 7 are built
  // anew on every call, and so pick up the current font colour.
  if (type == face_type_ && type <= 4 && !is_change_bg) return;
  is_change_bg = 0;
  face_type_ = type;
  if (face_) {
    // The face leaves the window before it is deleted, and face_ is nulled because the paths below
    // may end without a new one.
    remove(face_);
    delete face_;
    face_ = nullptr;
  }
  // 8 passes the range check above but has no face. The window then stays without one, which the
  // timer, alias and draw code allow for.
  if (type < 0 || type > 7) {
    q_assert_failed("face", __FILE__, __LINE__);
    redraw();
    return;
  }
  begin();
  QAppFaceBuild b = build_face(type, q_app_get_handle()->font_color, spot_box_);
  end();
  face_ = b.face;
  refresh_period_ = b.refresh_period;
  spot_box_->color(b.ticker_color);
  spot_box_->labelcolor(b.ticker_text);
  spot_box_->init_position();
  if (face_) {
    // A new face starts without an alias, so it is given the text kept here.
    face_->alias(alias_text_);
    // end() left the face as the last child, which would paint it over the ticker. Putting it back
    // at the ticker's index makes it come first and keeps the ticker on top.
    remove(face_);
    insert(*face_, find(spot_box_));
  }
  redraw();
}

// Keeps the pointer as well, for the faces that later change_view calls build.
void App_Cal_Window::alias(char* text) {
  alias_text_ = text;
  if (face_) face_->alias(text);
}

// Show and replace both load the text and restart its position, but replace leaves a hidden ticker
// hidden. A null text counts as empty.
void App_Cal_Window::set_spot_news(char* text, int state) {
  switch (state) {
    case SPOT_NEWS_SHOW:
      spot_box_->copy_label(text ? text : "");
      spot_box_->init_position();
      spot_box_->show();
      break;
    case SPOT_NEWS_HIDE:
      spot_box_->hide();
      // The face has to paint over the strip the ticker leaves.
      redraw();
      break;
    case SPOT_NEWS_REPLACE:
      spot_box_->copy_label(text ? text : "");
      spot_box_->init_position();
      break;
    default: q_assert_failed("state", __FILE__, __LINE__); return;
  }
}

void App_Cal_Window::timer_cb(void* self) { static_cast<App_Cal_Window*>(self)->timer_handler(); }

void App_Cal_Window::timer_handler() {
  // handle() also calls this directly, on both show and activate; removing the pending timeout
  // first keeps a single one running.
  ZnFl::remove_timeout(timer_cb, this);
  _QApp* app = q_app_get_handle();
  // The face is updated only while this window is both the idle window and the current one.
  if (face_ && wm_get_current_window() == app->idle_win && app->idle_win == this) {
    face_->update_time(jw_local_now());
    flush_lcd();
  }
  // Armed again even when nothing was updated, so the clock resumes by itself once the window is
  // current. The period is read each time, so a new face's rate applies from the next arming.
  ZnFl::add_timeout(refresh_period_, timer_cb, this);
}

int App_Cal_Window::handle(int event) {
  switch (event) {
    case FL_ACTIVATE:
    // Ticks at once, so the face does not show an old time until the first period has passed.
    case FL_SHOW: timer_handler(); break;
    case FL_DEACTIVATE:
    case FL_HIDE: ZnFl::remove_timeout(timer_cb, this); break;
    // Accepts the focus without asking the base class; all other events go on to it below.
    case FL_FOCUS: return 1;
    default: break;
  }
  return QIdleKeyWindow<Zn_Window_Base>::handle(event);
}

// Uses the same test as full_redraw(): a tick that damages only parts of the face does not force
// the ticker to be redrawn.
void App_Cal_Window::draw() {
  // a face drawn whole paints over the ticker's line: the ticker follows it
  if (face_ && (face_->damage() & ~JW_DAMAGE_PARTS) && spot_box_->visible()) spot_box_->damage(FL_DAMAGE_ALL);
  QIdleKeyWindow<Zn_Window_Base>::draw();
}

// ---------------------------------------------------------------- module

void q_app_cal_register_face(int background, QAppFaceBuilder builder) {
  if (background >= 4 && background <= 7) g_faces[background] = builder;
}

// Takes over only the hooks that are set, so several modules can each register their own; a null
// pointer clears them all.
void q_app_idle_register_hooks(const QAppIdleHooks* hooks) {
  if (!hooks) {
    g_hooks = QAppIdleHooks{};
    return;
  }
  if (hooks->spot_news_window) g_hooks.spot_news_window = hooks->spot_news_window;
  if (hooks->status_icons) g_hooks.status_icons = hooks->status_icons;
  if (hooks->font_color_view) g_hooks.font_color_view = hooks->font_color_view;
  if (hooks->font_color_value) g_hooks.font_color_value = hooks->font_color_value;
  if (hooks->set_bg_restore_index) g_hooks.set_bg_restore_index = hooks->set_bg_restore_index;
}

namespace {
Fl_Widget* userwindowcolor = nullptr;
int g_user_picture = 0;

// The font-colour window: its preview goes with it.
class FontColorWindow : public QIdleKeyWindow<Zn_Window_Base> {
 public:
  FontColorWindow() : QIdleKeyWindow<Zn_Window_Base>(0, 0, 320, 240) {}
  // The preview is deleted with its window, so the pointer must not outlive it: font_color_keys
  // reads the choice through it.
  ~FontColorWindow() override { userwindowcolor = nullptr; }
};

void font_color_done(Fl_Widget*, void*) { wm_restore_window(); }

// Enter stores the chosen colour and has the idle face rebuilt; Escape leaves without storing.
// Both hand the picture's index to the restore hook.
int font_color_keys(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  _QApp* app = q_app_get_handle();
  switch (Fl::event_key()) {
    case ZN_KEY_ENTER: {
      // Without a preview or its hook the present colour is kept, and simply saved again.
      int value = userwindowcolor && g_hooks.font_color_value ? g_hooks.font_color_value(userwindowcolor)
                                                               : app->font_color;
      // Set before the message below is sent, because change_view passes this field to the face's
      // builder.
      app->font_color = value;
      if (g_hooks.set_bg_restore_index) g_hooks.set_bg_restore_index(g_user_picture);
      q_confs_set(Q_CONFS_USER_DEFINED_FONT_COLOR, value);
      xol_app_confs_flush(1);
      q_dialog_info(const_cast<char*>(_q_strs_get(8)), const_cast<char*>(_q_strs_get(23)), font_color_done, 1,
                    DIALOG_ICON_INFO, 0, 0, 8, 4, 0);
      // The background number may be the same as before, so without this flag change_view could
      // return early and keep the old colour. It has to be set before the message goes out.
      set_background_change(1);
      q_simplemsg_send_with_name(0, "idle-win", kChangeView, nullptr, 0);
      return 0;
    }
    case Q_KEY_ESCAPE:
      if (g_hooks.set_bg_restore_index) g_hooks.set_bg_restore_index(g_user_picture);
      wm_restore_window();
      return 1;
    default: return 0;
  }
}
}  // namespace

// The argument is the picture's index, 0 to 2, carried in the pointer and not an address; any
// other value falls back to 0.
Fl_Window* app_user_define_window(void* picture) {
  g_user_picture = (int)(intptr_t)picture;
  if (g_user_picture < 0 || g_user_picture > 2) g_user_picture = 0;
  Fl_Group::current(nullptr);
  auto* w = new FontColorWindow();
  w->box(FL_FLAT_BOX);
  w->color(7);
  // The window's group is still open here, so a widget the hook creates becomes its child and is
  // deleted with it. The key callback also works with no preview.
  userwindowcolor = g_hooks.font_color_view ? g_hooks.font_color_view(g_user_picture) : nullptr;
  if (!userwindowcolor) vx::printf("[IDLE] the preview of the picture faces is not built here\n");
  w->add_window_callback(font_color_keys, nullptr);
  w->end();
  return w;
}

// Hands over the function that builds the idle window; the window itself is not made here.
int q_app_cal_window_init() {
  QAppPermanentWindows w{};
  w.cal_window = app_cal_window;
  q_app_regist_register_windows(&w);
  return 0;
}

// Can run more than once in a process, so it first takes back what an earlier run registered and
// then builds the new window.
Fl_Window* app_cal_window(void*) {
  _QApp* app = q_app_get_handle();
  if (g_spot_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_spot_id, _q_app_spot_news, (intptr_t)app);
  if (g_idle_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_idle_id, _q_app_idle_window, 0);
  g_spot_id = q_simplemsg_register("cm-spot", _q_app_spot_news, (intptr_t)app);
  g_idle_id = q_simplemsg_register("idle-win", _q_app_idle_window, 0);
  if (g_cal_earlier) {
    // The toolkit nulls a watched pointer when its widget is deleted, so a value here means the
    // window still exists. It is copied first, since the watch is released and the pointer cleared
    // before the delete.
    Fl_Widget* old = g_cal_earlier;
    Fl::release_widget_pointer(g_cal_earlier);
    g_cal_earlier = nullptr;
    if (!static_cast<Fl_Window*>(old)->shown()) delete old;
  }
  Fl_Group::current(nullptr);
  g_cal_window = new App_Cal_Window(0, 0, 320, 240, "Cal Window");
  g_cal_earlier = g_cal_window;
  // Watched from now on, so that the next build can tell whether this window was deleted in the
  // meantime.
  Fl::watch_widget_pointer(g_cal_earlier);
  g_cal_window->add_window_callback(_idle_event_handle, nullptr);
  g_cal_window->end();
  if (g_hooks.status_icons) g_hooks.status_icons();
  return g_cal_window;
}

App_Cal_Window* q_app_cal_window() { return g_cal_window; }

// Call it before sending the change-view message, as change_view reads and clears the flag.
void set_background_change(int on) { is_change_bg = on; }

const char* q_app_spot_news_text() { return _spot_news; }

void _q_app_cal_change_alias() {
  _QApp* app = q_app_get_handle();
  // Cut to what the store holds beside the terminator, never within a two-byte character.
  std::string a = zn_bounded_copy(app->alias, sizeof _alias_str - 1);
  std::memcpy(_alias_str, a.c_str(), a.size() + 1);
  if (g_cal_window) g_cal_window->alias(_alias_str);
}

// data is the application handle given at registration. Returns 0, or -1 when the window or a
// required text is absent.
int32_t _q_app_spot_news(intptr_t, intptr_t data, uint32_t command, void* payload, int32_t length) {
  if (!data) q_assert_failed("app", __FILE__, __LINE__);
  const char* text = static_cast<const char*>(payload);
  switch (command) {
    case kOn:
    case kOff:
    case kNews:
      // The three ticker commands need the window; the others work without it.
      if (!g_cal_window) {
        q_assert_failed("g_cal_window", __FILE__, __LINE__);
        return -1;
      }
      // a sender that gives the text's size bounds the reading to it
      if (command != kOff && text)
        store_text(_spot_news, sizeof _spot_news, text,
                   length > 0 ? length : (int)sizeof _spot_news,
                   "q_sized_strlen((qchar *)data, sizeof(_spot_news)) != Q_ERROR");
      // Switching off leaves the stored text alone, so a later switch-on without a text shows the
      // last news again.
      g_cal_window->set_spot_news(_spot_news, command == kOn ? SPOT_NEWS_SHOW : command == kOff ? SPOT_NEWS_HIDE
                                                                                               : SPOT_NEWS_REPLACE);
      return 0;
    case kAlias: _q_app_cal_change_alias(); return 0;
    case kCall: spot_call(text, length > 0 ? length : (int)sizeof _spot_call); return 0;
    case kChoice: {
      if (!text) {
        q_assert_failed("data", __FILE__, __LINE__);
        return -1;
      }
      // Limited to 1023 bytes, well within the store's 1056.
      std::string s = zn_bounded_copy(text, 1023);
      std::memcpy(_spot_choice, s.c_str(), s.size() + 1);
      if (!g_hooks.spot_news_window) {
        vx::printf("[IDLE] the spot-news contents window is not built here\n");
        return 0;
      }
      // The window is given the static copy, which stays in place after this handler returns.
      Fl_Window* w = wm_add_app_with_arg(g_hooks.spot_news_window, _spot_choice);
      wm_add_app_attr(w, 0, 1, nullptr);
      wm_set_focus(w);
      return 0;
    }
    default: return 0;
  }
}

int32_t _q_app_idle_window(intptr_t, intptr_t, uint32_t command, void*, int32_t) {
  _QApp* app = q_app_get_handle();
  if (command == kChangeView) {
    if (g_cal_window) g_cal_window->change_view();
  } else if (command == kIconChange) {
    Fl_Window* cur = app->idle_win;
    // Redrawn only while the idle window is the current one.
    if (cur && cur == wm_get_current_window()) cur->redraw();
  }
  return 0;
}

// Returns 1 for every key, known or not.
int _idle_event_handle(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 1;
  int key = Fl::event_key();
  switch (key) {
    case Q_KEY_LEFT:
    case Q_KEY_RIGHT:
    case Q_KEY_UP:
    case Q_KEY_DOWN:
    case Q_KEY_MENU:
    case Q_KEY_SEND:
      // With the protection on, the key goes to the protection code along with the place it was
      // pressed, and no shortcut is sent from here.
      if (_q_app_myphone_protect_status()) {
        _q_app_myphone_protect(Q_APP_PROTECT_IN_IDLE, key, 0);
      } else {
        _cal_event_handle_sub_routine(key, 0);
      }
      break;
    case Q_KEY_AOM:
    case 0xF81B: show_idle(q_app_get_handle()->aom_win); break;
    default: break;
  }
  return 1;
}

// Looks up the pair of state and key and sends the matching message. Returns 1 when one was sent
// and 0 when no row fits, for instance state 3 with Left.
int _cal_event_handle_sub_routine(int key, int state) {
  struct Shortcut {
    int state, key;
    const char* mailbox;
    uint32_t code;
  };
  static const Shortcut kShortcuts[] = {
      {0, Q_KEY_LEFT, "idle-menu", Q_SIMPLEMSG_CMD('s', 'm', 's', 0)},
      {0, Q_KEY_RIGHT, "idle-menu", Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k')},
      {0, Q_KEY_UP, "idle-menu", Q_SIMPLEMSG_CMD('h', 'o', 'm', 'e')},
      {0, Q_KEY_DOWN, "idle-menu", Q_SIMPLEMSG_CMD('v', 'o', 'l', 0)},
      {0, Q_KEY_MENU, "idle-menu", Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u')},
      {0, Q_KEY_SEND, "idle-pb", Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r')},
      {3, Q_KEY_SEND, "idle-pb", Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g')},
  };
  for (const Shortcut& s : kShortcuts) {
    // Both must match, as the send key has two rows: state 0 sends the "shor" code and state 3 the
    // "long" one. _idle_event_handle passes state 0.
    if (s.state != state || s.key != key) continue;
    q_simplemsg_send_with_name(0, s.mailbox, s.code, nullptr, 0);
    return 1;
  }
  return 0;
}
