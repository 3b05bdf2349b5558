// The e-diary menu, the second entry of the main menu: morning call and
// alarm (on a KP PBX only), schedule, memo, calculator, world time, D-day
// and unit conversion, with the counts of the stores in their texts; and
// the e-diary's start at the first registration.
#include <cstdio>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
constexpr int kItems = 8, kText = 30;
constexpr int kStrTitle = 154;
// What each item of the KP menu opens; an IAP PBX has no alarms, and its
// menu starts with the schedule.
enum Item { kMorning, kAlarm, kSchedule, kMemo, kCalculator, kWorldTime, kDday, kUnit };
char g_title[40];
char g_items[kItems][kText];
int g_count = kItems;
int g_first = 0;  // the Item of position 0

void copy(char* out, int id) { std::snprintf(out, kText, "%s", ediary_str(id)); }
}  // namespace

int _q_app_ediary_init() {
  std::snprintf(g_title, sizeof g_title, "%s", ediary_str(kStrTitle));
  copy(g_items[kMorning], 155);
  copy(g_items[kAlarm], 156);
  std::snprintf(g_items[kSchedule], kText, "%s (%d)", ediary_str(157), qapp_schedule_get_msgtotal_cnt());
  int memos = 0;
  q_app_memo_read(&memos);
  std::snprintf(g_items[kMemo], kText, "%s (%d)", ediary_str(158), memos);
  copy(g_items[kCalculator], 159);
  copy(g_items[kWorldTime], 160);
  std::snprintf(g_items[kDday], kText, "%s (%d)", ediary_str(161), q_app_dday_count());
  copy(g_items[kUnit], 162);
  return 0;
}

const char* q_app_ediary_item_text(int position) {
  return position >= 0 && position < g_count ? g_items[g_first + position] : nullptr;
}
int q_app_ediary_item_count() { return g_count; }

Fl_Window* app_ediary_window(void*) {
  g_first = get_protocol_type() == 1 ? kMorning : kSchedule;
  g_count = kItems - g_first;
  _q_app_ediary_init();
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_title, 0, g_count, 0);
  char* labels[kItems];
  for (int i = 0; i < g_count; ++i) labels[i] = g_items[g_first + i];
  w->set_label(labels, g_count);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  void* args[kItems];
  for (int i = 0; i < g_count; ++i) args[i] = reinterpret_cast<void*>((intptr_t)i);
  w->set_common_callback(app_ediary_callback, g_count, args);
  w->end();
  return w;
}

void app_ediary_callback(Fl_Widget*, void* position) {
  const int item = g_first + (int)(intptr_t)position;
  Fl_Window* w = nullptr;
  switch (item) {
    case kMorning:
      _q_app_alarm_init();
      w = wm_add_app(qapp_morningcall);
      break;
    case kAlarm:
      _q_app_alarm_init();
      w = wm_add_app(qapp_alarm);
      break;
    case kSchedule:
      _q_app_sched_init();
      w = wm_add_app(qapp_schedule);
      break;
    case kMemo: q_app_memo_open(); return;
    case kCalculator:
      _q_app_calculator_init();
      w = wm_add_app(qapp_calculator);
      break;
    case kWorldTime:
      w = wm_add_app(qapp_world_time);
      if (w) wm_add_app_free_handle(w, qapp_world_time_free_handle);
      break;
    case kDday:
      _q_app_dday_init();
      w = wm_add_app(qapp_dday_plus);
      break;
    case kUnit: w = wm_add_app(qapp_convert); break;
    default: q_assert_text("position"); return;
  }
  ediary_open(w, nullptr);
}

int q_app_ediary_init() {
  q_app_mainmenu_register_app(Q_APP_MENU_EDIARY, app_ediary_window);
  _q_app_alarm_cb_reg();
  _q_app_dday_cb_reg();
  _q_app_sched_cb_reg();
  znAlarmRefresh();
  return 0;
}
