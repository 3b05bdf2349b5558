// The add-on module's idle screen: the program keys the PBX assigned, as a
// grid of key buttons ten to a page, each lamp following the PBX's LED
// indications; choosing a key sends its program-key request. The side keys
// of the telephone press the keys of the page shown.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// The window of this run (see q_app_idle_keep).
Fl_Widget* g_aom_built = nullptr;
// The arrays below are sized for the larger key count. aom_key_max, set when the window is built,
// says how many of their places are in use: 64 or 100.
constexpr int kKeysMax = 100;
constexpr int kTitleId = 721;
constexpr uint32_t kAomLed = 40;   // the add-on key's own lamp
constexpr int kSideLeft = 0xF912, kSideRight = 0xFF32;   // L2 and R2; five of each

// aom_key_max counts the keys that have a button, while aom_page counts the keys on show. Despite
// its name aom_page is not a page number: the value 30 means three pages of ten.
int aom_key_max = 0;
int aom_page = 0;
Fl_Window* _aom_win = nullptr;
Zn_Scroll* _aom_scroll = nullptr;
Zn_AOM_Button* btns[kKeysMax];
Zn_Title_Label* _title_label = nullptr;
char _aom_title_str[50];
// Each key's text as its button shows it: the program key's 17-byte field
// cut at its last byte (the call manager changes the record in its task).
char _aom_label[kKeysMax][17];

// A restart of the target in this process forgets the windows of the run before.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             aom_key_max = aom_page = 0;
                             _aom_win = nullptr;
                             _aom_scroll = nullptr;
                             _title_label = nullptr;
                             for (Zn_AOM_Button*& b : btns) b = nullptr;
                           }),
                           true);

// Sizes of 10 to 50 keys give the count directly, so 30 keys make 3 pages. Any other size, such as
// all 64 or 100 keys, takes the list's own count, or 1 while there is no list.
int page_count() {
  if (aom_page % 10 == 0 && aom_page >= 10 && aom_page <= 50) return aom_page / 10;
  return _aom_scroll ? _aom_scroll->total_page() : 1;
}

void refresh_labels(_QApp* app) {
  QCmProgramKey* pk = app ? app->program_key : nullptr;
  // All the label places are gone through, not just those in use. Without a record, or past the
  // end of its data array, a null source is handed to the copy, so no index reaches beyond the
  // record.
  for (int i = 0; i < kKeysMax; ++i) {
    bool held = pk && i < (int)(sizeof pk->data / sizeof pk->data[0]);
    q_app_idle_more_copy(_aom_label[i], held ? pk->data[i].label : nullptr, sizeof _aom_label[i]);
  }
}

// The grid's list redraws the texts as the call manager's record has them.
class AomScroll : public Zn_Scroll {
 public:
  using Zn_Scroll::Zn_Scroll;
  void draw() override {
    // The texts are copied before the base class draws, so a plain redraw() of the list is enough
    // to show changed labels. The 'list' message relies on this.
    refresh_labels(q_app_get_handle());
    Zn_Scroll::draw();
  }
};

// Turns the page setting into a number of keys: 0 gives 10, 2 gives 30 and 4 gives 50. Any other
// value shows every key, so aom_key_max has to be set before the call.
int page_size_of(int n) { return n >= 0 && n <= 4 ? 10 * (n + 1) : aom_key_max; }

void _q_app_btn_callback(Fl_Widget*, void* arg) {
  _QApp* app = q_app_get_handle();
  // The callback argument is the key's index, the same one for btns, _aom_label and the record's
  // data. The record is read at the moment of the press, so the request carries the key's present
  // assignment.
  int i = (int)(intptr_t)arg;
  if (!app->program_key || i < 0 || i >= kKeysMax) return;
  const QCmMenuEntry& e = app->program_key->data[i];
  vx::printf("AOM pressed [id:%d][mode:%d]\n", e.id, e.second);
  // a key whose text begins with a blank is a free key
  if (e.label[0] != ' ') q_app_cm_req_prog_key(app, e.second, e.id);
  if (app->current_window == Q_APP_STATE_CALL) q_app_change_window(app, Q_APP_STATE_CALL);
}

// Rewrites the page title and runs the add-on lamp. Callers that have merely moved or resized the
// list pass event 0, which refreshes the title and does not light the lamp.
void _aom_change_title(Fl_Widget*, int event, void* arg) {
  _QApp* app = arg ? static_cast<_QApp*>(arg) : q_app_get_handle();
  if (!_aom_scroll) {
    q_assert_text("_aom_scroll");
    vx::printf("_aom_scroll is NULL. not prepared!!! fix me!!!");
    return;
  }
  // The lamp belongs to this screen alone: when another window is the idle one it goes out and the
  // title stays as it was. The second test covers both pointers being null, which would otherwise
  // compare equal.
  if (app->idle_win != _aom_win || !_aom_win) {
    pm_led_off(kAomLed);
    return;
  }
  if (event == FL_HIDE) {
    pm_led_off(kAomLed);
    return;
  }
  if (event == FL_SHOW) pm_led_on(kAomLed);
  // current_page() counts from 0, hence the 1 added. The first page of a 30-key setting reads
  // "[1/3]".
  std::snprintf(_aom_title_str, sizeof _aom_title_str, "[%d/%d]", _aom_scroll->current_page() + 1, page_count());
  if (_title_label) _title_label->redraw();
}

// Maps a side key to a key of the page shown. The left column holds the even indexes and the right
// column the odd ones: on the second page (c = 1) the third left key gives 10 + 4 = 14 and the
// third right key 15.
int _aom_scroll_handler(Fl_Widget*, void*) {
  if (!_aom_scroll) return 0;
  int key = Fl::event_key();
  int c = _aom_scroll->current_page();
  int position = -1;
  if (key >= kSideLeft && key < kSideLeft + 5) position = 10 * c + 2 * (key - kSideLeft);
  else if (key >= kSideRight && key < kSideRight + 5) position = 10 * c + 2 * (key - kSideRight) + 1;
  // Any key that is not a side key is left to the other handlers.
  if (position < 0) return 0;
  // The last page may be partly filled: with 64 keys it holds 60 to 63, so a side key for place 66
  // scrolls nowhere. It still counts as consumed.
  if (position < aom_page && position < _aom_scroll->children()) _aom_scroll->scroll_to_index(position, 1);
  _aom_change_title(_aom_scroll, 0, q_app_get_handle());
  return 1;
}

// Buttons beyond the chosen size are hidden, not deleted, so a larger setting can bring them back
// without rebuilding the window.
void apply_page() {
  if (!_aom_scroll) return;
  for (int i = 0; i < aom_key_max; ++i)
    if (btns[i]) {
      if (i < aom_page) btns[i]->show();
      else btns[i]->hide();
    }
  _aom_scroll->set_aom_style(1, aom_page);
  _aom_scroll->update_scroll_info();
}
}  // namespace

int q_app_aom_page_size() { return aom_page; }
int q_app_aom_key_max() { return aom_key_max; }
Zn_AOM_Button* q_app_aom_button(int i) { return i >= 0 && i < kKeysMax ? btns[i] : nullptr; }
const char* q_app_aom_title() { return _aom_title_str; }

// May be called before the window exists; then just the size is stored, and the factory works it
// out again from the setting.
void aom_page_set(int n) {
  aom_page = page_size_of(n);
  if (!_aom_scroll) return;
  apply_page();
  // The page in view may have gone with a smaller size, so the list returns to the first key
  // before the title is written.
  _aom_scroll->scroll_to_index(0);
  _aom_change_title(_aom_scroll, 0, q_app_get_handle());
}

void _q_app_aom_button_focus(_QApp*, int n) {
  if (!_aom_scroll) return;
  // An index outside the keys on show falls back to the first key.
  _aom_scroll->scroll_to_index(n >= 0 && n < aom_page ? n : 0);
  _aom_change_title(_aom_scroll, 0, q_app_get_handle());
}

// Applies one LED record of the PBX to the buttons. The result is -1 when the record is missing or
// cannot be decoded, or when a key has no button here. In the last case the keys before it keep
// their new state and the rest of the record is not applied.
int _q_app_idle_aom_led(_QApp* app, const uint8_t* record, int length) {
  if (!app) app = q_app_get_handle();
  QCmIndLedData led;
  if (!record || !q_cm_decode_ind_led_data(record, (size_t)length, &led)) return -1;
  // The count comes from the message, so it is held to the size of the decoded arrays before it
  // bounds the loop.
  uint32_t count = led.count > (uint32_t)Q_CM_IND_LED_KEYS ? (uint32_t)Q_CM_IND_LED_KEYS : led.count;
  int result = 0;
  for (uint32_t k = 0; k < count; ++k) {
    int p = q_app_get_program_key_index_by_key_id(app, led.key[k]);
    if (p == -1 || p >= aom_key_max || !btns[p]) {
      result = -1;
      break;
    }
    dbg_cmPrint(__FILE__, __LINE__, 3, "[AOM] count:%d, idx:%d, id:%d, status:%d", (int)count, p, led.key[k],
                (int)led.state[k]);
    Zn_AOM_Button* b = btns[p];
    // State 1 is steady on, 0 is off and 2 is blinking. The first two also switch blinking off,
    // since a key may come from state 2.
    switch (led.state[k]) {
      case 1: b->set_led(1); b->led_state(1); b->blink_led_enable(0); break;
      case 0: b->set_led(0); b->led_state(0); b->blink_led_enable(0); break;
      case 2: b->set_led(1); b->blink_led_enable(1); break;
      default: q_assert_text("0"); break;
    }
    b->redraw();
  }
  if (_aom_scroll) _aom_scroll->redraw();
  return result;
}

// Handler of the mailbox "cm-aom"; the four-character codes choose the action and an unknown code
// is ignored. Messages can arrive while there is no window, so each path copes with a null list.
int32_t _q_app_idle_aom_simple_cb(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = data ? reinterpret_cast<_QApp*>(data) : q_app_get_handle();
  if (code == Q_SIMPLEMSG_CMD('a', 'l', 'i', 'a')) {
    _aom_change_title(_aom_scroll, 0, app);
  } else if (code == Q_SIMPLEMSG_CMD('f', 'c', 'u', 's')) {
    _q_app_aom_button_focus(app, app->phone_setup ? (int)app->phone_setup->aom_cursor : 0);
  } else if (code == Q_SIMPLEMSG_CMD('l', 'e', 'd', 0)) {
    _q_app_idle_aom_led(app, static_cast<const uint8_t*>(payload), length);
  } else if (code == Q_SIMPLEMSG_CMD('l', 'i', 's', 't')) {
    if (_aom_scroll) _aom_scroll->redraw();
  }
  return 0;
}

// Builds the add-on screen, or returns null when the PBX has assigned no program keys. The mailbox
// is registered and the key count set before that test, so both are in place even when no window
// is made.
Fl_Window* app_aom_window(void*) {
  _QApp* app = q_app_get_handle();
  q_app_idle_more_register("cm-aom", _q_app_idle_aom_simple_cb);
  aom_key_max = get_protocol_type() == 0 ? 64 : 100;
  if (!app->program_key || app->program_key->count == 0) return nullptr;
  // The label buffers are filled before the buttons are created on them.
  refresh_labels(app);
  // FLTK adds a new widget to the current group; clearing it keeps this window from becoming a
  // child of a group left open elsewhere.
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_Window_Base>(0, 0, 320, 240);
  q_app_idle_keep(g_aom_built, w);
  _aom_win = w;
  w->box(FL_FLAT_BOX);
  w->color(62);
  std::snprintf(_aom_title_str, sizeof _aom_title_str, "%s", _q_strs_get(kTitleId));
  _title_label = new Zn_Title_Label(0, 0, 320, 43, _aom_title_str);
  _title_label->type(4);
  _title_label->align((Fl_Align)0);
  _title_label->label_user_x(-30);
  _title_label->labelfont(10);
  _title_label->timer_run_enable(1);
  _aom_scroll = new AomScroll(0, 42, 320, 200);
  _aom_scroll->box(FL_FLAT_BOX);
  _aom_scroll->color(60);
  // The scroll step equals the distance between two button rows, 39 pixels, and ten items fill
  // five such rows. Change these together with the button positions below.
  _aom_scroll->set_increment(39);
  _aom_scroll->set_scroll_enabled(0);
  _aom_scroll->set_items_per_page(10);
  for (int i = 0; i < aom_key_max; i += 2) {
    for (int k = 0; k < 2 && i + k < aom_key_max; ++k) {
      int p = i + k;
      // Two keys share a row, so the row is i / 2. Key 13 comes from i = 12 and k = 1 and stands
      // at x = 163, y = 49 + 39 * 6 = 283.
      auto* b = new Zn_AOM_Button(k ? 163 : 6, 49 + 39 * (i / 2), 151, 33, _aom_label[p], 0);
      b->callback(_q_app_btn_callback, (void*)(intptr_t)p);
      b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
      b->set_round(k ? (_Zn_Button_RoundType)1 : (_Zn_Button_RoundType)2);
      b->labelfont(10);
      b->align((Fl_Align)20);
      btns[p] = b;
    }
  }
  // Ends the list before the window, closing the groups in the reverse order of their opening.
  _aom_scroll->end();
  w->end();
  // the list tells every event to its observer: the title follows its show and hide
  _aom_scroll->add_event_callback(
      [](Fl_Widget* w, int event, void* a) {
        if (event == FL_SHOW || event == FL_HIDE) _aom_change_title(w, event, a);
      },
      app);
  _aom_scroll->add_window_callback(_aom_scroll_handler, nullptr);
  // Needs aom_key_max from above and the finished buttons, because apply_page shows or hides each
  // of them.
  aom_page = page_size_of((int)q_confs_get(Q_CONFS_SETUP_AOM_PAGE));
  apply_page();
  _aom_change_title(_aom_scroll, 0, app);
  w->add_window_callback(_aom_event_handle, app);
  return w;
}

int _aom_event_handle_sub_routine(int key, int state) {
  return q_app_idle_more_shortcut(key, state, Q_APP_STATE_ENBLOC);
}

int _aom_event_handle(Fl_Widget*, void* argument) {
  _QApp* app = argument ? static_cast<_QApp*>(argument) : q_app_get_handle();
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  // Digits, star and hash are consumed, so they start nothing from this screen.
  if ((key >= '0' && key <= '9') || key == '*' || key == '#') return 1;
  switch (key) {
    case Q_KEY_VOL_UP: case Q_KEY_VOL_DOWN: case Q_KEY_SECRETARY: case Q_KEY_CONFERENCE: case Q_KEY_TRANSFER:
    case Q_KEY_HOLD:
      return 1;
    case Q_KEY_MENU:
    case Q_KEY_SEND:
      return _aom_event_handle_sub_routine(key, 0);
    // Leaves the add-on screen. With the enbloc window current just the focus moves there; in the
    // idle state the default idle window is put back first and the idle state is then entered with
    // it.
    case Q_KEY_ESCAPE:
    case Q_KEY_CALL_END:
      if (app->current_window == Q_APP_STATE_ENBLOC) {
        wm_set_focus(app->enbloc_win);
      } else if (app->current_window == Q_APP_STATE_IDLE) {
        app->idle_win = app->default_idle_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      } else {
        q_assert_text("0");
      }
      return 1;
    // Pressing the add-on key again moves on to the soft-key window, by focus in the enbloc state
    // and otherwise by making it the idle window.
    case Q_KEY_AOM:
      if (app->current_window == Q_APP_STATE_ENBLOC) {
        wm_set_focus(app->soft_win);
      } else {
        app->idle_win = app->soft_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      return 1;
    default:
      return 0;
  }
}
