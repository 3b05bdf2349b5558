// The hotel information board: the twelve room texts of the PBX in two
// columns under the title "Info Window", paged by the list. The boxes show
// the call manager's idle-screen texts in place; the keys go to the call
// manager or to the idle shortcuts.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstring>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// The window of this run (see q_app_idle_keep).
Fl_Widget* g_hotel_built = nullptr;
int _is_init = 0;
// Each room text as the box shows it: the PBX's 17-byte field cut at its
// last byte, so that a text that fills its field still ends inside it.
char _hotel_btn_str[Q_APP_HOTEL_TEXTS][Q_APP_HOTEL_TEXT_SIZE];
Fl_Box* _hotel_box[Q_APP_HOTEL_TEXTS];
Zn_Title_Label* _title_label = nullptr;
Zn_Scroll* _hotel_scroll = nullptr;
char kTitle[] = "Info Window";

// The texts of the call manager's record, copied and measured within their
// fields (the call manager writes them in its own task).
void refresh_texts(_QApp* app) {
  const uint8_t* src = app ? app->idle_screen : nullptr;
  for (int i = 0; i < Q_APP_HOTEL_TEXTS; ++i) {
    q_app_idle_more_copy(_hotel_btn_str[i], src ? (const char*)src + Q_APP_HOTEL_TEXT_SIZE * i : nullptr,
                         Q_APP_HOTEL_TEXT_SIZE);
  }
}

// The box draws the text as it is now in the call manager's record.
class HotelBox : public Zn_Box_Base {
 public:
  using Zn_Box_Base::Zn_Box_Base;
  void draw() override {
    refresh_texts(q_app_get_handle());
    Zn_Box_Base::draw();
  }
};
// A restart of the target in this process forgets the windows of the run before.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             _is_init = 0;
                             _title_label = nullptr;
                             _hotel_scroll = nullptr;
                           }),
                           true);
}  // namespace

int _q_app_hotel_init(_QApp* app) {
  if (_is_init) return 0;
  if (!app || !app->idle_screen) q_assert_text("idle_screen");
  refresh_texts(app);
  _is_init = 1;
  return 0;
}

int32_t _q_app_idle_hotel_simple_cb(intptr_t, intptr_t, uint32_t code, void*, int32_t) {
  // "alia": the alias shows nowhere on this board
  (void)code;
  if (_hotel_scroll) _hotel_scroll->redraw();
  return 0;
}

Fl_Window* app_hotel_window(void*) {
  _QApp* app = q_app_get_handle();
  _q_app_hotel_init(app);
  q_app_idle_more_register("cm-hotel", _q_app_idle_hotel_simple_cb);
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_Window_Base>(0, 0, 320, 240);
  q_app_idle_keep(g_hotel_built, w);
  w->box(FL_FLAT_BOX);
  w->color(62);
  _title_label = new Zn_Title_Label(0, 0, 320, 43, kTitle);
  _title_label->align((Fl_Align)4);
  _title_label->labelfont(10);
  _title_label->use_icon_time_label(1, 1);
  _hotel_scroll = new Zn_Scroll(0, 43, 320, 197);
  _hotel_scroll->box(FL_FLAT_BOX);
  _hotel_scroll->color(60);
  _hotel_scroll->set_increment(36);
  _hotel_scroll->set_scroll_enabled(0);
  for (int i = 0; i < Q_APP_HOTEL_TEXTS; ++i) {
    auto* b = new HotelBox(i % 2 ? 163 : 6, 49 + 39 * (i / 2), 151, 33, _hotel_btn_str[i]);
    b->box((Fl_Boxtype)2);
    b->labelfont(10);
    b->align((Fl_Align)20);
    _hotel_box[i] = b;
  }
  _hotel_scroll->end();
  _hotel_scroll->softkey_enable(1);
  _hotel_scroll->set_updated_title(_title_label);
  w->end();
  w->add_window_callback(_hotel_event_handle, app);
  return w;
}

int _hotel_event_handle_sub_routine(int key, int state) { return q_app_idle_more_shortcut(key, state, Q_APP_STATE_ENBLOC); }

int _hotel_event_handle(Fl_Widget*, void* argument) {
  _QApp* app = static_cast<_QApp*>(argument);
  if (!app) app = q_app_get_handle();
  int key = Fl::event_key();
  int state = ZnFl::event_key_status();
  switch (state) {
    case Q_KEY_STATE_NORMAL:
      if ((key >= '0' && key <= '9') || key == '*' || key == '#') {
        q_app_cm_req_key(app, key);
        return 1;
      }
      switch (key) {
        case Q_KEY_VOL_UP: case Q_KEY_VOL_DOWN: case Q_KEY_ESCAPE: case Q_KEY_CALL_END:
        case Q_KEY_CONFERENCE: case Q_KEY_TRANSFER: case Q_KEY_HOLD:
          q_app_cm_req_key(app, key);
          return 1;
        case Q_KEY_LEFT: case Q_KEY_RIGHT: case Q_KEY_UP: case Q_KEY_DOWN: case Q_KEY_MENU: case Q_KEY_SEND:
          return _hotel_event_handle_sub_routine(key, 0);
        case Q_KEY_AOM:
          // without program keys there is no grid: the switch then shows
          // the executive/secretary or the default screen
          app->idle_win = app->aom_win;
          q_app_change_window(app, Q_APP_STATE_IDLE);
          return 1;
        default:
          return 0;
      }
    case Q_KEY_STATE_LONG:
      if (key == Q_KEY_SEND) {
        _hotel_event_handle_sub_routine(key, Q_KEY_STATE_LONG);
        return 1;
      }
      [[fallthrough]];
    case Q_KEY_STATE_CONT:
      if (key == Q_KEY_VOL_UP || key == Q_KEY_VOL_DOWN || key == Q_KEY_ESCAPE) {
        q_app_cm_req_key(app, key);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
