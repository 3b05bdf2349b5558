// The soft-key idle screen: one button per idle soft key that the PBX
// configured, five to a page; choosing one sends its soft-key request. The
// labels are copied from the call manager's soft menu under app_cm_mutex
// whenever the dispatcher posts "list" to "cm-soft".
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// The window of this run (see q_app_idle_keep).
Fl_Widget* g_soft_built = nullptr;
constexpr int kLabelSize = 17;   // 16 bytes of text and the terminator
constexpr int kTitleId = 59;
Zn_App_Window* _soft_win = nullptr;
Zn_Scroll* _idle_soft_scroll = nullptr;
Zn_Button* _idle_soft_btns[Q_APP_SOFT_KEYS];
char _idle_soft_btns_str[Q_APP_SOFT_KEYS][kLabelSize];
char _soft_title[50];

void set_title() { std::snprintf(_soft_title, sizeof _soft_title, "%s", _q_strs_get(kTitleId)); }

void _q_app_soft_lang_chg_cb(QLangInfo*, void* window) {
  set_title();
  if (window == _soft_win && _soft_win && _soft_win->title()) _soft_win->title()->redraw();
}

// The list's key count as at most the buttons there are.
uint32_t list_count_of(const QCmSoftMenu* m) {
  return m->list_count > (uint32_t)Q_APP_SOFT_KEYS ? (uint32_t)Q_APP_SOFT_KEYS : m->list_count;
}

void _q_app_btn_callback(Fl_Widget*, void* arg) {
  _QApp* app = q_app_get_handle();
  int i = (int)(intptr_t)arg;
  if (!app->app_cm_mutex || !app->soft_menu) {
    q_assert_text("app->app_cm_mutex");
    return;
  }
  q_vxworks_mutex_lock(app->app_cm_mutex);
  int p = -1;
  uint8_t id = 0, code = 0;
  if (i >= 0 && (uint32_t)i < list_count_of(app->soft_menu)) {
    id = app->soft_menu->list[i];
    p = q_app_get_soft_menu_index_by_menu_id(app, id);
    if (p >= 0) code = app->soft_menu->data[p].second;
  }
  q_vxworks_mutex_unlock(app->app_cm_mutex);
  // a key whose menu id has no entry has no code to send
  if (p < 0) {
    q_assert_text("index != Q_ERROR");
    return;
  }
  q_app_cm_req_soft_key(app, code, id);
}

void _soft_show_hide_handle(Fl_Widget* w, int event, void*) {
  if (event != FL_SHOW || !w->visible()) return;
  auto* list = static_cast<Zn_Scroll*>(w);
  list->update_scroll_info();
  // the focus on a key that is shown, the first one when it is elsewhere
  Fl_Widget* f = Fl::focus();
  if (f && f->visible() && list->contains(f)) return;
  for (int i = 0; i < Q_APP_SOFT_KEYS; ++i)
    if (_idle_soft_btns[i] && _idle_soft_btns[i]->visible()) {
      list->scroll_to_index(list->find(_idle_soft_btns[i]));
      return;
    }
}
// A restart of the target in this process forgets the windows of the run before.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             _soft_win = nullptr;
                             _idle_soft_scroll = nullptr;
                             for (Zn_Button*& b : _idle_soft_btns) b = nullptr;
                           }),
                           true);
}  // namespace

const char* q_app_soft_label(int i) { return i >= 0 && i < Q_APP_SOFT_KEYS ? _idle_soft_btns_str[i] : ""; }
int q_app_soft_shown(int i) {
  return i >= 0 && i < Q_APP_SOFT_KEYS && _idle_soft_btns[i] && _idle_soft_btns[i]->visible() ? 1 : 0;
}

int32_t _q_app_idle_soft_simple_cb(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t) {
  _QApp* app = data ? reinterpret_cast<_QApp*>(data) : q_app_get_handle();
  if (code == Q_SIMPLEMSG_CMD('l', 'i', 's', 't')) {
    int number = payload ? *static_cast<const int*>(payload) : 0;
    _q_app_idle_soft_list(app, number);
  }
  return 0;
}

int _q_app_idle_soft_list(_QApp* app, int number) {
  if (!app) app = q_app_get_handle();
  if (!app->soft_menu || number == 0) return -1;
  if (!app->app_cm_mutex) {
    q_assert_text("app->app_cm_mutex");
    return -1;
  }
  q_vxworks_mutex_lock(app->app_cm_mutex);
  uint32_t n = list_count_of(app->soft_menu);
  if (n != 0 && _idle_soft_btns[0]) {
    for (Zn_Button* b : _idle_soft_btns) b->show();
    for (uint32_t i = 0; i < n; ++i) {
      int p = q_app_get_soft_menu_index_by_menu_id(app, app->soft_menu->list[i]);
      if (p == -1) q_assert_text("index != Q_ERROR");
      q_app_idle_more_copy(_idle_soft_btns_str[i], p == -1 ? nullptr : app->soft_menu->data[p].label, kLabelSize);
      // the first menu entry is no key of its own
      if (p == 0) _idle_soft_btns[i]->hide();
      _idle_soft_btns[i]->redraw();
    }
    for (uint32_t i = n; i < (uint32_t)Q_APP_SOFT_KEYS; ++i) _idle_soft_btns[i]->hide();
  }
  if (_idle_soft_scroll) {
    _idle_soft_scroll->update_scroll_info();
    _idle_soft_scroll->redraw();
  }
  q_vxworks_mutex_unlock(app->app_cm_mutex);
  return 0;
}

Fl_Window* app_soft_window(void*) {
  _QApp* app = q_app_get_handle();
  q_app_idle_more_register("cm-soft", _q_app_idle_soft_simple_cb);
  set_title();
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_App_Window>(_soft_title, 1);
  q_app_idle_keep(g_soft_built, w);
  _soft_win = w;
  w->title()->use_icon_time_label(1, 1);
  q_strs_add_chg_callback(_q_app_soft_lang_chg_cb, w);
  _idle_soft_scroll = w->scroll();
  for (int i = 0; i < Q_APP_SOFT_KEYS; ++i) {
    auto* b = new Zn_Button(4, 49 + 39 * i, 293, 31, _idle_soft_btns_str[i]);
    b->callback(_q_app_btn_callback, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
    b->labelfont(10);
    b->align((Fl_Align)20);
    _idle_soft_btns[i] = b;
  }
  _idle_soft_scroll->end();
  _idle_soft_scroll->show();
  w->end();
  w->add_window_callback(_soft_event_handle, app);
  _idle_soft_scroll->set_dss_button_use(1);
  _idle_soft_scroll->set_items_per_page(5);
  _idle_soft_scroll->add_event_callback(_soft_show_hide_handle, nullptr);
  return w;
}

int _soft_event_handle_sub_routine(int key, int state) {
  return q_app_idle_more_shortcut(key, state, Q_APP_STATE_CALL);
}

int _soft_event_handle(Fl_Widget*, void* argument) {
  _QApp* app = argument ? static_cast<_QApp*>(argument) : q_app_get_handle();
  int key = Fl::event_key();
  // the way to the speed-dial window: a long press of the add-on key here,
  // on the screen the speed-dial window gives way to
  if (ZnFl::event_key_status() == (int)Q_KEY_STATE_LONG && key == (int)Q_KEY_AOM) {
    q_app_speeddial_passwd(Q_APP_SPEEDDIAL_PWD_WINDOW);
    return 1;
  }
  if (ZnFl::event_key_status() != 0) return 0;
  bool enbloc = app->current_window == Q_APP_STATE_ENBLOC;
  switch (key) {
    case Q_KEY_MENU:
    case Q_KEY_SEND:
      _soft_event_handle_sub_routine(key, 0);
      break;
    case Q_KEY_ESCAPE:
      if (enbloc) {
        wm_set_focus(app->aom_win);
      } else {
        app->idle_win = app->aom_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      break;
    case Q_KEY_CALL_END:
      if (enbloc) {
        wm_set_focus(app->enbloc_win);
      } else {
        app->idle_win = app->default_idle_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      break;
    case Q_KEY_AOM:
      if (enbloc) {
        wm_set_focus(app->enbloc_win);
      } else {
        if (app->exec_secr && app->exec_secr->mode != 0) app->idle_win = nullptr;
        else if (app->phone_setup && app->phone_setup->idle_screen) app->idle_win = app->hotel_win;
        else app->idle_win = app->default_idle_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      break;
    default:
      break;
  }
  // every key of a normal press stays on this screen
  return 1;
}
