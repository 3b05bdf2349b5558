// The e-diary's world time: the world map with the time of the zone under
// the cursor, and the choice of the home city, kept in the configuration
// entry 12 "TimeZone". The map, the zones and their times are the
// world-time widget's.
#include <FL/Fl.H>

#include <cstdio>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_time_world.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Opens the world map window and keeps two zones apart: the home zone, which is stored in the
// configuration, and the zone under the cursor, which last_sel_wtpos holds between openings. The
// menu key asks a question, yes opens the list of cities, and a pick is stored, shown on the map
// and reported. Enter and Escape note the cursor's zone and leave. g_map, g_window and g_choice
// point at live widgets, so each is cleared when its widget goes and the callbacks test them
// before use.
constexpr int kConfTimeZone = 12, kDefaultZone = 9;
// Indexed by zone number, so the order must match the zones of the map: entry 9, the default home,
// is string 284.
const int kCityIds[ZN_WORLD_ZONES] = {299, 300, 301, 302, 303, 304, 305, 306, 307, 284, 285, 286,
                                      287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298};
int last_sel_wtpos = 0;
Zn_World_Time* g_map = nullptr;
Fl_Window* g_window = nullptr;
Zn_App_Dialog_Choice* g_choice = nullptr;
char* g_cities[ZN_WORLD_ZONES];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             last_sel_wtpos = 0;
                             g_map = nullptr;
                             g_window = nullptr;
                             g_choice = nullptr;
                           }),
                           true);

void lock() {
  _QApp* app = q_app_get_handle();
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
}
void unlock() {
  _QApp* app = q_app_get_handle();
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
}

// The home zone: the entry's value, or its default while it has none.
int home_zone() {
  int zone = (int)q_confs_get(kConfTimeZone);
  // A negative or too large value, such as -1, becomes zone 9, which keeps the zone number in
  // range for the map.
  if (zone < 0 || zone >= ZN_WORLD_ZONES) zone = kDefaultZone;
  return zone;
}

void choice_destroyed(Fl_Widget* w) {
  // Only the current dialog clears the pointer; the late end of an older one leaves a newer one
  // alone.
  if (w == g_choice) g_choice = nullptr;
}

void qapp_world_time_sel_choice_cb(Fl_Widget*, void*) {
  if (!g_choice) return;
  Zn_Choice* c = g_choice->get_choice();
  // Each item carries its zone number in arg, put there when the list was filled; with no item
  // picked the zone is 0.
  const int n = c && c->get_item() ? (int)(intptr_t)c->get_item()->arg : 0;
  last_sel_wtpos = n;
  lock();
  q_confs_set(kConfTimeZone, n);
  unlock();
  q_confs_set(kConfTimeZone, n);
  xol_app_confs_flush(0);  // the file follows by the shell's flush
  if (g_map) {
    g_map->set_timezone(n);
    g_map->value(n);
    g_map->redraw();
  }
  // g_choice is cleared before destroy(), so a callback that comes during the teardown finds no
  // dialog to act on.
  Zn_App_Dialog_Choice* d = g_choice;
  g_choice = nullptr;
  d->destroy();
  ediary_result(8, 23, nullptr);
}

void qapp_world_time_select_cb(Fl_Widget*, void* answer) {
  if ((intptr_t)answer != 0) return;
  for (int i = 0; i < ZN_WORLD_ZONES; ++i) g_cities[i] = ediary_str(kCityIds[i]);
  auto* d = new Zn_App_Dialog_Choice(DIALOG_CHOICE_SMALL, ediary_str(310), 0);
  for (int i = 0; i < ZN_WORLD_ZONES; ++i)
    d->get_choice()->add(g_cities[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  d->add_callback(qapp_world_time_sel_choice_cb, nullptr);
  d->get_choice()->set_item_focus(g_map ? (int)g_map->value() : 0, 0);
  d->dialog_destructor_callback(choice_destroyed);
  g_choice = d;
  d->end();
  d->show();
  d->get_choice()->take_focus();
}

void leave(void* window) {
  // The pointer is only compared, so a window that went before the deferred call causes no restore
  // of another one.
  if (window == g_window && g_window) wm_restore_window();
}

int _qapp_world_time_window_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_MENU) {
    q_dialog_yes_no(ediary_str(310), ediary_str(311), ediary_str(11), ediary_str(12), 1, qapp_world_time_select_cb, 0,
                    4, 0);
    return 1;
  }
  if (key == (int)Q_KEY_ENTER || key == (int)Q_KEY_ESCAPE) {
    // Read now, because window_gone drops g_map with the window.
    if (g_map) last_sel_wtpos = (int)g_map->value();
    ediary_defer(leave, g_window);
    return 1;
  }
  return 0;
}

void window_gone(Fl_Window* w) {
  if (w != g_window) return;
  g_window = nullptr;
  g_map = nullptr;
}
}  // namespace

Fl_Window* qapp_world_time(void*) {
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(160));
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(title, 0);
  w->gone = window_gone;
  g_window = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  w->menu_ind_enable(1, 49);
  g_map = new Zn_World_Time(0, 43, 320, 141);
  const int home = home_zone();
  g_map->set_timezone(home);
  g_map->value(home);
  // Moves only the cursor: with home 9 and last zone 3, the map opens on 3 while its time zone
  // setting stays 9.
  g_map->value(last_sel_wtpos);
  w->add_window_callback(_qapp_world_time_window_cb, nullptr);
  w->end();
  w->first_focus = g_map;
  return w;
}

void qapp_world_time_free_handle(void*) {
  lock();
  unlock();
}

Zn_World_Time* q_app_world_time_widget() { return g_map; }
int q_app_world_time_viewed() { return last_sel_wtpos; }
