// The graphical side's start and its task APP (see xol_app_main.h). The task
// waits only in its select loop, through the toolkit's event round: the
// indication and key pipes, the loop's timers (the settings commit, the
// minute tick of the backlight rule, the wake-up posted by other tasks) and
// the toolkit's timeouts all run in it. The toolkit's own Fl::run is never
// called: it would sleep in real time, not on the target's clock.
#include "app/xol-app-main/xol_app_main.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app/xol-app-idle/app_user_define.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "app_lib/xol-app-conference/q_app_confer_doc.h"
#include "app_lib/xol-app-conference/q_app_confer_ind.h"
#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "app_lib/xol-app-message/q_app_sms_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "app_lib/xol-app-pbook/q_app_dialnum.h"
#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-volume/xol_app_net.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_debug_print.h"
#include "common/common-qlib/core/q_sel.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "pform/application/uiu/setup_pages.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vx_time.h"

int key_fd = 0;
int booting_finish_flag = 0;

namespace {
// The backlight words; only the APP task reads and writes them (the call
// manager's task posts its activity to the APP task's loop).
int _bBacklightOn = 0;
uint32_t _tLastActiveEventTick = 0;
int hour_screensaver = 0;
int min_screensaver = 0;

// The wake-up pipe of the APP task's loop: other tasks post one byte a request.
int g_wake_fd = 0;
// Once a second the loop makes a round, so that the idle hook sees each minute.
constexpr int kIdleTickMs = 1000;
tagQTimer* g_idle_tick = nullptr;

QAppStartScreens g_start{};
bool g_display = false;   // the APP task's display opened

constexpr uint8_t kWakeBacklight = 1;

// A restart of the target in this process (the tests' reboots) forgets the
// task's descriptors, its loop's timer and the display, as a power-on does:
// they belonged to the select loop and the display server of the tasks that
// are gone.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             key_fd = 0;
                             booting_finish_flag = 0;
                             g_wake_fd = 0;
                             g_idle_tick = nullptr;
                             g_display = false;
                           }),
                           true);

// The OS clock in whole seconds since power-on (what the target's time() gives).
uint32_t os_seconds() {
  vx::timespec t{};
  vx::clock_gettime_rt(&t);
  return (uint32_t)t.tv_sec;
}

int effective_brightness() {
  int b = (int)q_confs_get(Q_CONFS_BRIGHTNESS);
  return (b < 1 || b > 8) ? 6 : b;
}

int wake_cb(int fd, int, int, void*) {
  uint8_t buf[64];
  int n = q_vxworks_pipe_receive(fd, buf, sizeof buf);
  // a function posted by q_app_call_in_app_task
  if (n == (int)sizeof(void (*)())) {
    void (*fn)() = nullptr;
    std::memcpy(&fn, buf, sizeof fn);
    if (fn) fn();
    return 0;
  }
  for (int i = 0; i < n; ++i)
    if (buf[i] == kWakeBacklight) q_app_reset_backlight_state();
  return 0;
}

int idle_tick_cb(void*, tagQTimer*) { return 0; }

uint32_t current_state_for_cm() { return q_app_current_state(); }

// the e-diary engines start with the graphical task
void lib_init() { q_app_lib_init(); }

// The loop's round: the toolkit's when the display is open, else the bare loop.
void loop_round() {
  if (g_display) {
    ZnFl::wait(true);
  } else {
    if (q_sel_run(-1) < 0) q_vxworks_task_delay(1000);
    q_app_idle();
  }
}

void print_language(int id, int value) {
  static const char* const kNames[] = {"Fl_English", "Fl_Hangul", "Fl_Italian",
                                       "Fl_Spanish", "Fl_Deutsch", "Fl_Danish"};
  if (id >= 0 && id <= 5) vx::printf("\nFl::language(%s)=%d\n", kNames[id], value);
}
}  // namespace

void q_app_register_start_screens(const QAppStartScreens* screens) {
  if (!screens) {
    g_start = QAppStartScreens{};
    return;
  }
  if (screens->conf_call_window) g_start.conf_call_window = screens->conf_call_window;
  if (screens->hotdesk_login_window) g_start.hotdesk_login_window = screens->hotdesk_login_window;
  if (screens->lib_init) g_start.lib_init = screens->lib_init;
}

// ---------------------------------------------------------------- start-up

int xolmain() {
  vx::printf("+------------------------+\n");
  vx::printf("| disable debug message  |\n");
  vx::printf("+------------------------+\n");
  mSetDebugPrint();
  mSetDebugPrintTbl(0, 1);
  q_vxworks_task_init_main();
  q_strs_init();
  q_confs_init();
  q_simplemsg_init();
  // the call manager creates the pipes "APPCM" and "KBDCM" the handle looks up
  q_cm_init();
  q_app_init();
  q_vxworks_task_end_main();
  return 1;
}

int q_app_init() {
  // The stores of the personal applications open here, one call per
  // subsystem, as each is built: the alarm store, the call log and
  // phonebook, the message stores, the memo, the conference groups, speed
  // dial, and the idle background; then the mailboxes of the main menu
  // ("idle-menu"), the volume ("cm-volume"), the network notices ("cm-net")
  // and the registration screens ("cm-regist").
  q_app_alarm_fs_open();
  pbClogDb_initialize();
  q_app_pbook_clog_fs_open();
  q_app_sms_set_ind_register(_q_app_sms_ind_register);
  q_app_sms_fs_open();
  q_app_boss_fs_open();
  q_app_bossmsg_init();
  q_app_memo_fs_open();
  q_app_confer_fs_open();
  q_app_confer_ind_init();
  QAppStartScreens engines{};
  engines.lib_init = lib_init;
  q_app_register_start_screens(&engines);
  _QApp* app = q_app_get_handle();
  q_app_handle_init(app);
  q_app_speeddial_fs_open();
  q_app_idle_more_init();
  q_app_cal_window_init();
  q_app_mainmenu_init();
  q_app_user_faces_init();
  // what the call manager's task asks of the applications
  QCmAppServices services{};
  services.reset_backlight_state = q_app_reset_backlight_state_async;
  services.current_state = current_state_for_cm;
  services.divide_dialnum = q_app_cm_divide_dialnum;
  services.net_fail = _q_app_cm_ind_net_fail;
  services.call_change_aom_soft = call_change_aom_soft_async;
  q_cm_app_register(&services);
  q_app_cm_ind_init();
  q_app_regist_init();
  q_app_vol_set_init();
  q_app_net_handling_init();
  q_app_idle_popup_init();
  q_app_easy_install_init();
  if (is_aom_setup_start) {
    vx::printf("q_app_init: IP AOM setting!! APP task not running !!\n");
  } else {
    q_app_gui_init(app);
  }
  ma_open();
  ZnFl::SetGuiColorScheme(q_confs_get(Q_CONFS_COLOR_SCHEME) == 1 ? FL_GUI_COLOR_SCHEME_ORANGE
                                                                 : FL_GUI_COLOR_SCHEME_BLUE);
  Fl::set_idle(q_app_idle);
  booting_finish_flag = 1;
  return 0;
}

namespace {
void app_task_entry(intptr_t arg) { make_window(reinterpret_cast<_QApp*>(arg)); }
}  // namespace

int q_app_gui_init(_QApp* app) {
  q_vxworks_task_create(Q_APP_TASK_NAME, Q_APP_TASK_PRIORITY, Q_APP_TASK_STACK, app_task_entry,
                        reinterpret_cast<intptr_t>(app));
  return 0;
}

int make_window(_QApp* app) {
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  if (!app) app = q_app_get_handle();
  // after a restart of the task the windows, callbacks and descriptors of
  // the first run are in place: only the registration is asked for again
  if (!q_cm_app_restart_force()) {
    q_sel_create();
    q_strs_add_chg_callback(_gui_chg_lang_cb, nullptr);
    ZnFl::SetGuiColorScheme(q_confs_get(Q_CONFS_COLOR_SCHEME) == 1 ? FL_GUI_COLOR_SCHEME_ORANGE
                                                                   : FL_GUI_COLOR_SCHEME_BLUE);
    q_app_backlight_reset();
    pm_brightness_control((uint32_t)effective_brightness());
    g_display = ZnFl::open_display() == 1;
    if (!g_display) vx::printf("[APP] no display: the telephone runs without its screen\n");
    if (g_display) {
      zn_wm_set_wake_hook(q_app_reset_backlight_state);
      wm_init();
      app->idle_win = nullptr;
      app->mainmenu_win = nullptr;
      wm_add_callback(wm_cb);
      wm_show();
      if (g_start.conf_call_window) wm_add_app(g_start.conf_call_window);
      q_app_call_init(app);
    }
    if (g_start.lib_init) g_start.lib_init();
    q_sel_register(app->ind_fd, Q_IO_READ, _q_process_fd, app);
    q_sel_register(app->kbd_fd, Q_IO_READ, _q_process_key_fd, app);
    cm_fd = app->ind_fd;
    key_fd = app->kbd_fd;
    vx::printf("make_window::cm_fd=%d,key_fd=%d\n", cm_fd, key_fd);
    // other tasks' requests (the call manager's activity) reach this loop
    if (g_wake_fd <= 0) g_wake_fd = q_vxworks_pipe_create(16, (int)sizeof(void (*)()));
    if (g_wake_fd > 0) q_sel_register(g_wake_fd, Q_IO_READ, wake_cb, nullptr);
    if (g_idle_tick) q_sel_timer_clear(g_idle_tick);
    g_idle_tick = q_sel_timer_set(idle_tick_cb, nullptr, kIdleTickMs);
    const char* hot = sys_getenv("HOTDESK_MODE");
    const char* change = sys_getenv("HOTDESK_LAN_CHANGE");
    if (hot && change && !std::strcmp(hot, "1") && !std::strcmp(change, "0")) {
      vx::printf("%s[%d]\n", "make_window", 370);
      if (g_display && g_start.hotdesk_login_window) {
        Fl_Window* w = wm_add_app(g_start.hotdesk_login_window);
        wm_add_app_attr(w, 0, 1, nullptr);
        wm_set_focus(w);
      }
      for (;;) loop_round();
      return 0;
    }
    mPrintf("[XOL-APP-MAIN.CXX]: q_sel_register is working now \n");
    if (g_display) {
      Fl_Window* w = wm_add_app(app_registering_window);
      wm_add_app_attr(w, 0, 1, nullptr);
      wm_set_focus(w);
    }
  }
  q_app_cm_req_regist(app);
  for (;;) loop_round();
  return 0;
}

// ---------------------------------------------------------------- the pipes

int _q_process_fd(int fd, int, int, void* arg) {
  _QApp* app = static_cast<_QApp*>(arg);
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  _q_flush_key_fd();
  uint8_t msg[Q_CM_IF_MSG_MAX];
  std::memset(msg, 0, sizeof msg);
  int n = q_vxworks_pipe_receive(fd, msg, sizeof msg);
  if (n < 1) return 0;
  q_app_cm_ind_command(app ? app : q_app_get_handle(), msg, n);
  return 0;
}

void _q_flush_key_fd() {
  if (clear_keyevent_flag == 1 && key_fd > 0) {
    for (;;) {
      fd_set rd;
      FD_ZERO(&rd);
      FD_SET(key_fd, &rd);
      struct timeval zero = {0, 0};
      if (vx::select(key_fd + 1, &rd, nullptr, nullptr, &zero) <= 0 || !FD_ISSET(key_fd, &rd)) break;
      uint8_t rec[Q_APP_KEY_RECORD];
      if (q_vxworks_pipe_receive(key_fd, rec, sizeof rec) < 1) break;
    }
  }
  clear_keyevent_flag = 0;
}

int q_app_focus_is_password() {
  Fl_Widget* f = Fl::focus();
  auto* t = f ? dynamic_cast<Zn_Text*>(f) : nullptr;
  return t && t->get_style() == ZN_TEXT_STYLE_PASSWORD;
}

void q_app_key_trace_text(uint32_t code, char* out, int size) {
  if (!out || size < 1) return;
  // the digits and letters of a password never reach a trace
  if (code < 0x100 && q_app_focus_is_password()) std::snprintf(out, (size_t)size, "*");
  else std::snprintf(out, (size_t)size, "%x", (unsigned)code);
}

int _q_process_key_fd(int fd, int, int, void* arg) {
  _QApp* app = static_cast<_QApp*>(arg);
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  uint32_t state = 0, code = 0;
  // records of another id are read and left
  if (q_app_cm_read_key(fd, &state, &code) == 1) {
    char shown[16];
    q_app_key_trace_text(code, shown, sizeof shown);
    dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] process_key_fd(). KEYSTATE = %x, KEYCODE = %s ", (unsigned)state, shown);
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, code & 0xFFFF, state, 0);
  }
  return 0;
}

// ---------------------------------------------------------------- the backlight

int q_app_backlight_day_window(int mode, int from, int until, int h) {
  if (mode != 3) return 0;
  if (h >= 1 && h <= 12) return h >= until;
  if (h >= 13 && h <= 23) return h - 12 < from;
  return 0;
}

void q_app_idle() {
  _QApp* app = q_app_get_handle();
  uint32_t wall = q_os_time();
  QTm tm{};
  q_os_localtime(&wall, &tm);
  if (tm.tm_hour == hour_screensaver && tm.tm_min == min_screensaver) return;
  hour_screensaver = tm.tm_hour;
  min_screensaver = tm.tm_min;
  int day = q_app_backlight_day_window(app->backlight_mode, app->backlight_from, app->backlight_until, tm.tm_hour);
  uint32_t now = os_seconds();
  if (_bBacklightOn == 1) {
    int state = app->current_window;
    if (state == Q_APP_STATE_CALL || state == Q_APP_STATE_CONFERENCE || day) _tLastActiveEventTick = now;
    if ((uint32_t)(now - _tLastActiveEventTick) >= (uint32_t)app->backlight_timeout) {
      _tLastActiveEventTick = now;
      pm_brightness_control(20);
      _bBacklightOn = 0;
    }
  } else if (day) {
    _tLastActiveEventTick = now;
    q_app_reset_backlight_state();
  }
}

void q_app_reset_backlight_state() {
  if (_bBacklightOn == 0) {
    pm_brightness_control((uint32_t)effective_brightness());
    _bBacklightOn = 1;
  }
  _tLastActiveEventTick = os_seconds();
}

void q_app_reset_backlight_state_async() {
  uint8_t b = kWakeBacklight;
  if (g_wake_fd > 0) q_vxworks_pipe_send(g_wake_fd, &b, 1);
}

int q_app_call_in_app_task(void (*fn)()) {
  if (!fn || g_wake_fd <= 0) return -1;
  uint8_t msg[sizeof fn];
  std::memcpy(msg, &fn, sizeof fn);
  return q_vxworks_pipe_send(g_wake_fd, msg, (int)sizeof msg) < 0 ? -1 : 0;
}

QAppBacklight q_app_backlight_state() {
  return QAppBacklight{_bBacklightOn, _tLastActiveEventTick, hour_screensaver, min_screensaver};
}

void q_app_backlight_reset() {
  _bBacklightOn = 0;
  _tLastActiveEventTick = 0;
  hour_screensaver = 0;
  min_screensaver = 0;
}

// ---------------------------------------------------------------- language

void _gui_chg_lang_cb(QLangInfo* info, void*) {
  if (!info) return;
  int id = (int)info->id;
  if (id < 0 || id > 10) return;
  ZnFl::language(id);
  print_language(id, ZnFl::language());
}
