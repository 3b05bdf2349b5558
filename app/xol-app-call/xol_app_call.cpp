// The call window (see xol_app_call.h): its building, the two key panels
// and their switch, the soft keys and line keys with their LEDs, the
// duration, the window's keys and its three mailboxes.
#include "app/xol-app-call/xol_app_call.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-call/xol_app_call_ani.h"
#include "app/xol-app-call/xol_app_call_enbloc.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "common/common-qlib/core/q_sel.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// Width of the duration counter. While it runs, the first display line is cut to 311 - 96 = 215
// pixels to make room; once it is hidden the line gets kLine1Full back.
constexpr int kDurationLength = 96;
constexpr int kLine1Full = 296;
constexpr int kTitleSize = 50;
constexpr int kSoftLabel = 17;   // 16 characters and a terminator
constexpr int kAomPerPage = 6;
// A start record whose minutes and seconds both hold this value carries no time, and
// duration_simple_cb turns it away.
constexpr uint32_t kNoValue = 255;

// The parameter takes exactly four characters and the terminator, so a three-letter command must
// be padded, as in "led\0"; a shorter literal does not compile.
constexpr uint32_t CMD(const char (&s)[5]) { return Q_SIMPLEMSG_CMD(s[0], s[1], s[2], s[3]); }

// This and the widget pointers below are null until app_call_window has run, which is why the
// functions further down test them before use.
Fl_Window* _window = nullptr;
Zn_Title_Label* _title = nullptr;
Call_Group* _panel_2line_lcd = nullptr;
Zn_Time_Counter* _duration = nullptr;
int _duration_length = kDurationLength;
Call_Group* _panel_soft_menu = nullptr;
Zn_Scroll* _soft_menu_scroll = nullptr;
Zn_Button* _soft_menu_btns[Q_APP_CALL_SOFT_KEYS] = {};
// The soft-key buttons are built over these buffers, so call_soft_list changes a label by
// rewriting the bytes and redrawing the button.
char _soft_btns_str[Q_APP_CALL_SOFT_KEYS][kSoftLabel] = {};
Call_Group* _panel_aom_keys = nullptr;
Zn_Scroll* _call_aom_scroll = nullptr;
Zn_AOM_Button* aom_btns[Q_APP_CALL_AOM_KEYS] = {};
int aom_key_max = 0;
// Despite its name this is the number of enabled line keys, not a page number. call_aom_enable
// keeps it at or below aom_key_max, the number of keys built.
int aom_page = 0;
char szTitle[kTitleSize] = {};
// the line keys' labels: bounded copies of the call manager's texts, which
// may fill all their bytes without a terminator
constexpr int kKeyLabel = sizeof(((QCmMenuEntry*)nullptr)->label);
char g_aom_labels[Q_APP_CALL_AOM_KEYS][kKeyLabel + 1] = {};
// Zero or less means there is no pipe yet; q_app_call_init creates it, and
// call_change_aom_soft_async drops its request until then.
int g_async_fd = 0;

const Fl_Color kLcdInk = fl_rgb_color(23, 46, 139);

_QApp* handle() { return q_app_get_handle(); }

char* title_string() { return const_cast<char*>(_q_strs_get(Q_APP_CALL_TITLE_STRING)); }

// The line keys show the call manager's texts of the time.
void refresh_aom_labels() {
  // The buttons are built over g_aom_labels, so copying the texts again and redrawing is enough.
  // Without a key record every label becomes empty.
  _QApp* app = handle();
  for (int i = 0; i < aom_key_max; ++i) {
    char* l = g_aom_labels[i];
    if (app && app->program_key) std::memcpy(l, app->program_key->data[i].label, kKeyLabel);
    else l[0] = 0;
    l[kKeyLabel] = 0;
    if (aom_btns[i]) aom_btns[i]->redraw();
  }
}

void page_title() {
  // Rounds up so that a part-filled last page counts: 20 enabled keys give (20 + 5) / 6 = 4 pages,
  // 64 give 11. The scroller counts pages from 0, the title from 1.
  int pages = (aom_page + kAomPerPage - 1) / kAomPerPage;
  int page = _call_aom_scroll ? _call_aom_scroll->current_page() + 1 : 1;
  std::snprintf(szTitle, sizeof szTitle, "%s(%d/%dpage)", title_string(), page, pages);
  if (_title) _title->value(szTitle);
}

// The handle arrives as the integer given at registration. "init" resets the soft-key focus,
// "list" reloads the soft keys, and "keym" picks the key panel.
int32_t cm_call_simple_cb(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  auto* app = reinterpret_cast<_QApp*>(data);
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return 0;
  }
  if (code == CMD("init")) {
    call_soft_list_init(app);
  } else if (code == CMD("list")) {
    call_soft_list(app, 0);
  } else if (code == CMD("keym")) {
    const auto* rec = static_cast<const uint8_t*>(payload);
    // The fifth byte picks the panel, so at least five bytes are needed; a missing or shorter
    // record is handled as a choice of the soft keys.
    if (rec && length >= 5 && rec[4] == 1) {
      app->anim_frozen = 1;
      call_change_aom_soft(1);
      q_simplemsg_send_with_name(0, "cm-aom", CMD("show"), nullptr, 0);
      // the dial animation is the one the soft-key panel brings back
      if (app->current_anim == -1) app->current_anim = Q_APP_ANI_DIAL;
    } else {
      // Only the flag changes here. The panel itself is switched when cm_aom_simple_cb handles the
      // "hide" message.
      app->anim_frozen = 0;
      q_simplemsg_send_with_name(0, "cm-aom", CMD("hide"), nullptr, 0);
    }
  }
  return 0;
}

int32_t cm_aom_simple_cb(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  auto* app = reinterpret_cast<_QApp*>(data);
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return 0;
  }
  if (code == CMD("led\0")) {
    QCmIndLedData led;
    if (payload && q_cm_decode_ind_led_data(static_cast<const uint8_t*>(payload), (size_t)length, &led))
      call_aom_led(app, &led);
    else
      q_assert_failed("data", __FILE__, __LINE__);
  } else if (code == CMD("show")) {
    app->anim_frozen = 1;
    call_change_aom_soft(1);
  } else if (code == CMD("hide") || code == CMD("aom\0")) {
    app->anim_frozen = 0;
    // Both commands bring back the soft keys. The call sets anim_frozen itself before it switches
    // the view.
    call_change_aom_soft(0);
  } else if (code == CMD("list")) {
    call_aom_list(app);
  }
  return 0;
}

// Mode 1 starts the counter, mode 0 stops it but leaves it in place, and any other mode hides it
// and widens the first display line again.
int32_t duration_simple_cb(intptr_t, intptr_t data, uint32_t, void* payload, int32_t length) {
  auto* app = reinterpret_cast<_QApp*>(data);
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  QCmIndDuration d;
  if (!payload || !q_cm_decode_ind_duration(static_cast<const uint8_t*>(payload), (size_t)length, &d)) {
    q_assert_failed("duration", __FILE__, __LINE__);
    return 0;
  }
  Fl_Widget* line1 = app ? app->lcd_box[0] : nullptr;
  if (d.mode == 1) {
    // Returns before anything is resized or shown, so a start without a time leaves the display as
    // it was.
    if (d.minutes == kNoValue && d.seconds == kNoValue) return -1;
    if (line1) line1->resize(line1->x(), line1->y(), 311 - _duration_length, line1->h());
    if (_duration) {
      _duration->show();
      _duration->start((int)d.minutes, (int)d.seconds);
    }
  } else if (d.mode == 0) {
    if (_duration) _duration->stop(0, 0);
  } else {
    if (_duration) _duration->hide();
    if (line1) line1->resize(line1->x(), line1->y(), kLine1Full, line1->h());
  }
  // The counter lies over the right end of the first line's full width, so the whole panel is
  // redrawn to clear what a resize or hide leaves behind.
  if (_panel_2line_lcd) _panel_2line_lcd->redraw();
  return 0;
}

int async_cb(int fd, int, int, void*) {
  uint8_t buf[16];
  int n = q_vxworks_pipe_receive(fd, buf, sizeof buf);
  // Each byte is one panel choice, applied in the order sent, so the last one decides. A failed
  // read with a negative count runs no pass.
  for (int i = 0; i < n; ++i) call_change_aom_soft(buf[i]);
  return 0;
}

Call_Group* make_panel(int x, int y, int w, int h, Fl_Color colour) {
  // An FLTK group becomes the current group when constructed: widgets created from here on are its
  // children until the caller calls end().
  auto* g = new Call_Group(x, y, w, h);
  g->color(colour);
  return g;
}
}  // namespace

// ---------------------------------------------------------------- Call_Group

Call_Group::Call_Group(int x, int y, int w, int h, char* label) : Zn_Group_Base(x, y, w, h, label) {
  box(FL_FLAT_BOX);
}

void Call_Group::draw() {
  // At this damage level only children need drawing, so the background and frame stay and
  // update_child repaints just the damaged children. Anything higher redraws all, the frame after
  // the box, which would otherwise cover it.
  if (damage() <= FL_DAMAGE_CHILD) {
    for (int i = 0; i < children(); ++i) update_child(*child(i));
    return;
  }
  draw_box();
  if (outline_) draw_outline();
  for (int i = 0; i < children(); ++i) draw_child(*child(i));
}

void Call_Group::draw_outline() {
  // The far edges use X + W - 1 and Y + H - 1 to keep the frame inside the group's own rectangle.
  // Top and left share one colour, bottom and right the other.
  int X = x(), Y = y(), W = w(), H = h();
  fl_color(68);
  fl_line(X, Y, X + W - 1, Y);
  fl_line(X, Y, X, Y + H - 1);
  fl_color(64);
  fl_line(X, Y + H - 1, X + W - 1, Y + H - 1);
  fl_line(X + W - 1, Y, X + W - 1, Y + H - 1);
}

// ---------------------------------------------------------------- start-up

void q_app_call_init(_QApp* app) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return;
  }
  // A slot that is already filled is left alone, so a repeated call builds no second window.
  if (!app->call_win) app->call_win = wm_add_app(app_call_window);
  if (!app->enbloc_win) app->enbloc_win = wm_add_app(app_enbloc_call_window);
  QAppScreens screens{};
  screens.call_enbloc_initialize = q_app_call_enbloc_initialize;
  q_app_register_screens(&screens);
  // the call manager picks the key panel from its own task (its entry,
  // call_change_aom_soft_async, is in the services q_app_init registers)
  if (g_async_fd <= 0) {
    g_async_fd = q_vxworks_pipe_create(16, 1);
    // Connects the receiving end: bytes written by call_change_aom_soft_async reach async_cb,
    // which calls call_change_aom_soft. The outer test keeps this to one pipe and one
    // registration.
    if (g_async_fd > 0) q_sel_register(g_async_fd, Q_IO_READ, async_cb, nullptr);
  }
}

void call_change_aom_soft_async(int aom) {
  // The choice is reduced to one byte, 1 or 0, and no widget is touched here; that is left to the
  // reader of the pipe.
  uint8_t b = aom ? 1 : 0;
  if (g_async_fd > 0) q_vxworks_pipe_send(g_async_fd, &b, 1);
}

void call_register_simplemsg(_QApp* app) {
  q_simplemsg_register("cm-call", cm_call_simple_cb, reinterpret_cast<intptr_t>(app));
  q_simplemsg_register("duration", duration_simple_cb, reinterpret_cast<intptr_t>(app));
  q_simplemsg_register("cm-aom", cm_aom_simple_cb, reinterpret_cast<intptr_t>(app));
}

Fl_Window* app_call_window(void*) {
  _QApp* app = handle();
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  call_register_simplemsg(app);
  // With a group still open, the new window would become its child instead of a window of its own.
  Fl_Group::current(nullptr);
  // a power-on after a power cut in the same process builds the window
  // again: the earlier one, which no window manager holds any more, goes
  delete _window;
  _window = nullptr;
  auto* win = new Zn_App_Window(title_string(), 0);
  _window = win;
  _title = win->title();
  _title->label_user_x(12);
  _title->use_icon_time_label(0, 1);
  win->softkey_enable(0);
  win->box(FL_NO_BOX);
  // once a run: the callback reaches the window of the time through _window
  static bool lang_cb = false;
  // Registration reports success with 0. After a failure lang_cb stays false, so the next build of
  // the window tries again.
  if (!lang_cb) lang_cb = q_strs_add_chg_callback(call_lang_chg_cb, &_window) == 0;

  // the PBX's two display lines and the duration
  _panel_2line_lcd = make_panel(0, 43, 320, 76, 7);
  _panel_2line_lcd->draw_outline(1);
  // The boxes are built over these two handle buffers, so they are emptied first, and a new window
  // starts with blank lines.
  app->lcd_line[0][0] = 0;
  app->lcd_line[1][0] = 0;
  for (int i = 0; i < 2; ++i) {
    // The first line covers rows 44 to 80 and the second 82 to 117, both inside the panel that
    // starts at 43 and is 76 high. They are kept in lcd_box so that duration_simple_cb can resize
    // the first.
    auto* line = new Zn_Box(12, i ? 82 : 44, kLine1Full, i ? 36 : 37, app->lcd_line[i]);
    line->box(FL_FLAT_BOX);
    line->labelfont(13);
    line->labelcolor(kLcdInk);
    line->color(7);
    line->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP));
    app->lcd_box[i] = line;
  }
  _duration = new Zn_Time_Counter(223, 46, kDurationLength, 32);
  // Static storage keeps the pattern valid after this function returns.
  static char blank_pattern[] = "%02d %02d";
  _duration->time_format(blank_pattern);
  _duration->labelfont(13);
  _duration->labelcolor(kLcdInk);
  _duration->color(7);
  _duration->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_LEFT));
  _duration->label_user_x(0);
  _duration->hide();
  // Closes the group; otherwise the soft-key panel would be created inside the display panel.
  _panel_2line_lcd->end();
  _panel_2line_lcd->show();

  // the soft keys, with the animations at their left
  _panel_soft_menu = make_panel(0, 119, 320, 122, 60);
  _soft_menu_scroll = new Zn_Scroll(114, 121, 206, 118);
  _soft_menu_scroll->scroll_shaft_gap_t(1);
  _soft_menu_scroll->color(60);
  _soft_menu_scroll->set_line_per_page(3);
  _soft_menu_scroll->set_items_per_page(3);
  // Show and hide events are what call_soft_scroll_cb needs to switch the scroller's softkeys on
  // and off.
  _soft_menu_scroll->Zn_WidgetExt::when(ZN_WHEN_SHOW | ZN_WHEN_HIDE);
  _soft_menu_scroll->callback(call_soft_scroll_cb);
  for (int i = 0; i < Q_APP_CALL_SOFT_KEYS; ++i) {
    // A step of 39 puts the first three buttons at 121, 160 and 199, which fills one page of the
    // scroller; the others follow below and are reached by scrolling.
    auto* b = new Zn_Button(124, 121 + 39 * i, 173, 31, _soft_btns_str[i]);
    b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
    // The callback gets the position in the soft-key list, not a menu id; call_soft_btn_cb looks
    // up the id when the key is pressed.
    b->callback(call_soft_btn_cb, reinterpret_cast<void*>((intptr_t)i));
    b->set_round(ZN_BUTTON_ROUND_NONE);
    b->labelfont(10);
    b->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_LEFT));
    b->show();
    _soft_menu_btns[i] = b;
  }
  _soft_menu_scroll->update_scroll_info();
  _soft_menu_scroll->end();
  // Must come after the scroller's end() and before the panel's: the animations then become
  // children of the panel, and are shown and hidden beside the keys instead of scrolling with
  // them.
  create_call_animation(reinterpret_cast<void**>(app->animation));
  _panel_soft_menu->end();
  _panel_soft_menu->show();

  // the line keys, two columns, six a page
  _panel_aom_keys = make_panel(0, 119, 320, 122, 60);
  _call_aom_scroll = new Zn_Scroll(0, 120, 320, 118);
  _call_aom_scroll->set_scroll_enabled(0);
  _call_aom_scroll->color(60);
  _call_aom_scroll->scroll_shaft_gap_t(0);
  _call_aom_scroll->set_increment(39);
  // Protocol type 0 gets 64 line keys, any other type 100. The arrays are sized for the larger
  // number, and loops over the keys stop at aom_key_max.
  aom_key_max = get_protocol_type() == 0 ? Q_APP_CALL_AOM_KEYS_IAP : Q_APP_CALL_AOM_KEYS;
  for (int pos = 0; pos < aom_key_max; ++pos) {
    int k = pos / 2;
    bool left = pos % 2 == 0;
    // Even positions go left, odd ones right, two to a row: position 5 has k = 2 and lands at x
    // 163, y 121 + 78 = 199, the last place of the first page.
    auto* b = new Zn_AOM_Button(left ? 6 : 163, 121 + 39 * k, 151, 33, g_aom_labels[pos], 0);
    b->set_round(left ? ZN_BUTTON_ROUND_RIGHT : ZN_BUTTON_ROUND_LEFT);
    b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
    b->callback(call_aom_btn_cb, reinterpret_cast<void*>((intptr_t)pos));
    b->labelfont(10);
    b->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_LEFT));
    static const int kOneToOne[2] = {1, 1};
    Zn_AOM_Button::set_copy_led_cad(kOneToOne, 1);
    aom_btns[pos] = b;
  }
  _call_aom_scroll->set_items_per_page(kAomPerPage);
  _call_aom_scroll->Zn_WidgetExt::when(FL_WHEN_CHANGED | ZN_WHEN_SHOW | ZN_WHEN_HIDE);
  _call_aom_scroll->callback(call_aom_scroll_cb, app);
  _call_aom_scroll->add_window_callback(call_aom_key_cb, app);
  _call_aom_scroll->end();
  _panel_aom_keys->end();
  _panel_aom_keys->hide();

  // Has to follow the button loop, since it walks aom_btns up to aom_key_max and sets the
  // scroller's range.
  call_aom_enable((int)q_confs_get(Q_CONFS_SETUP_AOM_PAGE));
  win->callback(call_window_hide_cb);
  win->Zn_WidgetExt::when(ZN_WHEN_HIDE);
  win->add_window_callback(call_window_cb, app);
  win->end();
  return win;
}

// ---------------------------------------------------------------- key panels

void call_change_aom_soft(int aom) {
  _QApp* app = handle();
  // Stored as exactly 1 or 0 because other code compares it with both values; 1 means the line
  // keys are the chosen panel.
  if (app) app->anim_frozen = aom ? 1 : 0;
  q_app_call_change_view();
}

// Brings the two panels in line with anim_frozen. Focus and labels are touched only when a panel
// goes from hidden to visible, so a repeated call does not move the user's focus.
void q_app_call_change_view() {
  _QApp* app = handle();
  if (!app || !_panel_soft_menu || !_panel_aom_keys) return;
  Fl_Widget* anim = nullptr;
  // An index outside the table, such as -1 for none, leaves anim null, and the panels then switch
  // without an animation.
  if (app->current_anim >= 0 && app->current_anim < Q_APP_ANIMATIONS) anim = app->animation[app->current_anim];
  if (app->anim_frozen == 0) {
    if (!_panel_soft_menu->visible()) {
      if (anim) anim->show();
      _panel_soft_menu->show();
      _soft_menu_scroll->set_focus_widget(0);
    }
    if (_panel_aom_keys->visible()) _panel_aom_keys->hide();
  } else {
    if (!_panel_aom_keys->visible()) {
      refresh_aom_labels();
      _panel_aom_keys->show();
      int row = app->phone_setup ? (int)app->phone_setup->aom_cursor : 0;
      // The stored cursor may lie beyond the keys enabled now; the focus then starts at the first
      // key.
      if (row < 0 || row >= aom_page) row = 0;
      _call_aom_scroll->set_focus_widget(row);
    }
    if (_panel_soft_menu->visible()) {
      if (anim) anim->hide();
      _panel_soft_menu->hide();
    }
  }
}

void call_aom_enable(int n) {
  static const int kPages[] = {10, 20, 30, 40, 50};
  // Settings 0 to 4 stand for 10 to 50 keys, anything else for all: 2 gives 30, while 7 gives 64
  // or 100 by protocol. Before the window is built aom_key_max is 0, and the limit below makes the
  // result 0.
  aom_page = (n >= 0 && n <= 4) ? kPages[n] : aom_key_max;
  if (aom_page > aom_key_max) aom_page = aom_key_max;
  for (int i = 0; i < aom_key_max; ++i)
    if (aom_btns[i]) aom_btns[i]->set_aom_enble(i < aom_page ? 1 : 0);
  if (_call_aom_scroll) _call_aom_scroll->set_aom_style(1, aom_page);
}

int call_aom_led(_QApp* app, const QCmIndLedData* data) {
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  if (!data) {
    q_assert_failed("data", __FILE__, __LINE__);
    return 0;
  }
  uint32_t count = data->count;
  if (count > (uint32_t)aom_key_max) q_assert_failed("data->count <= aom_key_max", __FILE__, __LINE__);
  if (count > (uint32_t)Q_CM_IND_LED_KEYS) count = Q_CM_IND_LED_KEYS;  // the record holds no more
  for (uint32_t i = 0; i < count; ++i) {
    int k = data->key[i];
    // An entry for a key that was not built is skipped, and the rest of the record still applies.
    if (k >= aom_key_max || !aom_btns[k]) continue;
    Zn_AOM_Button* b = aom_btns[k];
    // 1 is lit, 0 dark, 2 blinking. The two steady states also switch blinking off, or a key that
    // once blinked would go on doing so.
    switch (data->state[i]) {
      case 1: b->set_led(1); b->led_state(1); b->blink_led_enable(0); break;
      case 0: b->set_led(0); b->led_state(0); b->blink_led_enable(0); break;
      case 2: b->set_led(1); b->blink_led_enable(1); break;
      default: q_assert_failed("0", __FILE__, __LINE__); break;
    }
    b->redraw();
  }
  refresh_aom_labels();
  if (_call_aom_scroll) _call_aom_scroll->redraw();
  if (app && app->anim_frozen == 0 && _panel_aom_keys) _panel_aom_keys->hide();
  return 0;
}

int call_soft_list(_QApp* app, int) {
  if (!app || !app->soft_menu) return -1;
  if (!app->app_cm_mutex) {
    q_assert_failed("0", __FILE__, __LINE__);
    return -1;
  }
  // Held until the single unlock at the end, so the list and the labels looked up through it
  // belong to the same state of the record. A new return in between would leave the mutex locked.
  q_vxworks_mutex_lock(app->app_cm_mutex);
  QCmSoftMenu* m = app->soft_menu;
  // the record holds 18 ids: a larger count from the PBX is cut to them
  int n = (int)m->list_count;
  if (n > Q_APP_CALL_SOFT_KEYS) n = Q_APP_CALL_SOFT_KEYS;
  if (n < 0) n = 0;
  bool current = app->current_window == Q_APP_STATE_CALL;
  // With no menu entries the labels and buttons stay as they were; only the scroller is still
  // adjusted below.
  if (m->count != 0) {
    for (int i = 0; i < n; ++i) {
      // The list holds menu ids, not positions, so each one is looked up to find its label in
      // data.
      int p = q_app_get_soft_menu_index_by_menu_id(app, m->list[i]);
      if (p < 0) {
        q_assert_failed("index != Q_ERROR", __FILE__, __LINE__);
        _soft_btns_str[i][0] = 0;
      } else {
        std::memcpy(_soft_btns_str[i], m->data[p].label, kSoftLabel - 1);
        _soft_btns_str[i][kSoftLabel - 1] = 0;
      }
      // An id that resolves to entry 0 hides its button. An unknown id gives a negative index and
      // keeps a visible button with an empty label.
      if (p == 0) _soft_menu_btns[i]->hide();
      else _soft_menu_btns[i]->show();
      if (current) _soft_menu_btns[i]->redraw();
    }
    for (int i = n; i < Q_APP_CALL_SOFT_KEYS; ++i) _soft_menu_btns[i]->hide();
  }
  // The scroller is adjusted only while the call window is the current one; labels and button
  // visibility are updated in either case.
  if (current && _soft_menu_scroll) {
    _soft_menu_scroll->update_scroll_info();
    if (n == 0) {
      _soft_menu_scroll->hide();
    } else {
      if (!_soft_menu_scroll->visible()) _soft_menu_scroll->show();
      // A shorter list can leave the focus past its end: with 4 entries the last index is 3, so a
      // focus on 5 goes back to 0.
      if (_soft_menu_scroll->current_focus_index() > n - 1) _soft_menu_scroll->scroll_to_index(0);
    }
  }
  q_vxworks_mutex_unlock(app->app_cm_mutex);
  return 0;
}

int call_soft_list_init(_QApp* app) {
  if (app && app->anim_frozen == 0 && _soft_menu_scroll) {
    // a text selection started during the call keeps the focused entry once
    if (app->soft_focus_keep) app->soft_focus_keep = 0;
    else _soft_menu_scroll->set_focus_widget(0);
    _soft_menu_scroll->redraw();
  }
  return 0;
}

int call_aom_list(_QApp*) { return 0; }

// ---------------------------------------------------------------- keys

void call_soft_btn_cb(Fl_Widget*, void* index) {
  _QApp* app = handle();
  if (!app || !app->app_cm_mutex || !app->soft_menu) {
    q_assert_failed("0", __FILE__, __LINE__);
    return;
  }
  int i = (int)(intptr_t)index;
  if (i < 0 || i >= Q_APP_CALL_SOFT_KEYS) return;
  q_vxworks_mutex_lock(app->app_cm_mutex);
  // Read at the time of the press, so the request carries what the list holds now, even if it
  // changed after the labels were drawn.
  uint8_t id = app->soft_menu->list[i];
  int p = q_app_get_soft_menu_index_by_menu_id(app, id);
  // an id without a menu entry sends code 0 with its id
  uint8_t code = p >= 0 ? app->soft_menu->data[p].second : 0;
  // Both values are copied out by now, so the request is made without holding the mutex.
  q_vxworks_mutex_unlock(app->app_cm_mutex);
  q_app_cm_req_soft_key(app, code, id);
}

void call_aom_btn_cb(Fl_Widget*, void* position) {
  _QApp* app = handle();
  int i = (int)(intptr_t)position;
  // Keys at or above aom_page are disabled, so a press on one sends nothing.
  if (!app || i < 0 || i >= aom_page || !app->program_key) return;
  uint8_t code = app->program_key->data[i].second;
  // With the line keys chosen the request carries the key's position; otherwise it carries the id
  // stored in the entry. The code is the same in both cases.
  if (app->anim_frozen == 1) q_app_cm_req_prog_key(app, code, (uint8_t)i);
  else q_app_cm_req_prog_key(app, code, app->program_key->data[i].id);
}

void call_aom_scroll_cb(Fl_Widget* w, void*) {
  auto* s = static_cast<Zn_Scroll*>(w);
  int ev = zn_event_type(w);
  // Hiding puts the plain title back; a show or a page change rebuilds the "(page/pages)" title
  // and reads the labels again.
  if (ev == FL_HIDE) {
    s->softkey_enable(0);
    if (_title) _title->value(title_string());
  } else {
    if (ev == FL_SHOW) s->softkey_enable(1);
    refresh_aom_labels();
    page_title();
  }
  if (_title) _title->redraw();
}

void call_soft_scroll_cb(Fl_Widget* w, void*) {
  auto* s = static_cast<Zn_Scroll*>(w);
  int ev = zn_event_type(w);
  if (ev == FL_HIDE) s->softkey_enable(0);
  else if (ev == FL_SHOW) s->softkey_enable(1);
}

int call_window_cb(Fl_Widget*, void*) {
  _QApp* app = handle();
  // The key works as a toggle: it asks for the opposite of the current panel by message, and
  // cm_aom_simple_cb makes the switch.
  if (Fl::event_key() == Q_KEY_AOM)
    q_simplemsg_send_with_name(0, "cm-aom", app && app->anim_frozen == 1 ? CMD("hide") : CMD("show"), nullptr, 0);
  return 1;
}

int call_aom_key_cb(Fl_Widget*, void*) { return 0; }

void call_window_hide_cb(Fl_Widget*, void*) {
  _QApp* app = handle();
  // Leaving the window drops a choice of the line keys, so the next view change selects the soft
  // keys.
  if (app) app->anim_frozen = 0;
  if (_panel_soft_menu) _panel_soft_menu->show();
}

void call_lang_chg_cb(QLangInfo*, void*) {
  if (!_window) {
    q_assert_failed("w", __FILE__, __LINE__);
    return;
  }
  // Fetches the title in the new language. A page count in the old title is gone until the
  // scroller's next event adds it again.
  if (_title) _title->value(title_string());
}

int call_from_pbook(_QApp* app) {
  if (!app) return -1;
  // Looks at 13 bytes at most, which leaves the last byte of s as the terminator even when
  // lcd_text has none in that range.
  size_t n = strnlen(app->lcd_text, 13);
  if (n == 0) return -1;
  char s[14] = {};
  std::memcpy(s, app->lcd_text, n);
  const char* p = s;
  while (*p == ' ') ++p;
  int len = (int)std::strlen(p);
  // Only entries of up to three characters, leading blanks not counted, go to the phone book: "
  // 42" is sent as "42" with length 2, while "1234" returns -1 and is left to the caller to dial.
  // The limit also keeps the copy within key.
  if (len >= 4) return -1;
  for (int i = 0; i < len && i < 3; ++i)
    if (p[i] == '*' || p[i] == '#') return -1;
  char key[4] = {};
  std::memcpy(key, p, (size_t)len);
  QSimpleMsgId id = q_simplemsg_get_id("idle-pb");
  q_simplemsg_send(0, id, CMD("book"), key, len);
  return 0;
}

// The key is only a trigger and is not passed on; what is dialled is text already in the handle.
// Returns 1 when the key was used, 0 when the caller should treat it otherwise.
int _call_event_handle_sub_routine(int key, int state) {
  if (state != 3) return 0;
  bool digit = (key >= '0' && key <= '9') || key == '#' || key == '*';
  if (!digit) return 0;
  _QApp* app = handle();
  if (!app) return 0;
  // The phone book comes first; only when it declines is a call started, from lcd_text if it holds
  // anything, else from the two display lines.
  if (call_from_pbook(app) == 0) return 1;
  static const uint8_t kEmpty[] = "";
  if (app->lcd_text[0])
    q_app_cm_req_call_start(app, reinterpret_cast<const uint8_t*>(app->lcd_text), kEmpty, 255);
  else
    q_app_cm_req_call_start(app, reinterpret_cast<const uint8_t*>(app->lcd_line[0]),
                            reinterpret_cast<const uint8_t*>(app->lcd_line[1]), 255);
  return 1;
}

QAppCallView q_app_call_view() {
  // The widget pointers and the two counts are copies of this moment, so a view must be fetched
  // again after the window is rebuilt; the button arrays and the title text are the live ones.
  return QAppCallView{_window, _title, _panel_2line_lcd, _duration, _panel_soft_menu, _soft_menu_scroll,
                      _soft_menu_btns, _panel_aom_keys, _call_aom_scroll, aom_btns, aom_key_max, aom_page, szTitle};
}
