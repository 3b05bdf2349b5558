// The call window's arrival: a call-status indication of a ringing call
// handed to the graphical task's dispatcher, as its select loop hands it on
// from the call manager's pipe, until the LCD holds the call window's
// frame (the window switch, the soft keys, the animation, the two display
// lines, the redraw and the frame buffer's flush), against one bare full
// redraw and flush of the same window in the same run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "bsp/lcd/dispdrv.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui_bench_display.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/volume.h"


namespace {

constexpr uint8_t kRinging = 6;   // the call status of an incoming call ringing

QCmSoftMenu g_menu{};
QCmProgramKey g_keys{};
QCmPhoneSetup g_setup{};

// The build tree's fresh /configs images, beside this program's folder.
std::string seed_dir() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string s(self);
  s = s.substr(0, s.rfind('/'));
  return s.substr(0, s.rfind('/')) + "/configs-seed";
}

Fl_Window* idle_factory(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(60);
  w->end();
  return w;
}

// The graphical side as the APP task has it once registered: the window
// manager, an idle window in front, the call and pre-dial windows, the
// call manager's soft menu with three call keys.
_QApp* world() {
  static _QApp* app = []() -> _QApp* {
    if (!gui_bench_display_started()) return nullptr;
    sim::volume_mount_host_dir(seed_dir());
    q_simplemsg_init();
    _QApp* a = q_app_get_handle();
    std::memset(a, 0, sizeof *a);
    q_app_handle_init(a);
    a->req_fd = q_vxworks_pipe_create(64, Q_CM_IF_MSG_MAX);
    a->app_cm_mutex = q_vxworks_mutex_create(1);
    const char* labels[] = {"", "Answer", "Reject", "Forward"};
    g_menu.count = 4;
    for (int i = 0; i < 4; ++i) {
      g_menu.data[i].id = (uint8_t)(10 + i);
      std::strncpy(g_menu.data[i].label, labels[i], sizeof g_menu.data[i].label - 1);
    }
    g_menu.list_count = 3;
    for (int i = 0; i < 3; ++i) g_menu.list[i] = (uint8_t)(11 + i);
    a->soft_menu = &g_menu;
    a->program_key = &g_keys;
    a->phone_setup = &g_setup;
    a->registered = 1;
    wm_init();
    wm_add_callback(wm_cb);
    wm_show();
    a->idle_win = a->default_idle_win = wm_add_app(idle_factory);
    q_app_call_init(a);
    std::strcpy(a->lcd_line[0], "Incoming call");
    std::strcpy(a->lcd_line[1], "2001 Alice");
    q_simplemsg_send_with_name(0, "cm-call", Q_SIMPLEMSG_CMD('l', 'i', 's', 't'), nullptr, 0);
    q_app_change_window(a, Q_APP_STATE_IDLE);
    Fl::check();
    Fl::flush();
    return a;
  }();
  return app;
}

void flush_frame() {
  Fl::flush();
  LcdFbLock lock;  // the LCD task's copy of the frame
  dispdrv_databuf_flush();
}

}  // namespace

static void BM_CallStatusToCallWindowFrame(benchmark::State& state) {
  _QApp* app = world();
  if (!app) {
    state.SkipWithError("display");
    return;
  }
  uint8_t rec[16];
  size_t n = q_cm_encode_ind_byte(QCmIndByte{Q_KV_CM_IND_STATUS, kRinging}, rec, sizeof rec);
  for (auto _ : state) {
    q_app_cm_ind_command(app, rec, (int)n);
    flush_frame();
    state.PauseTiming();
    if (app->current_window != Q_APP_STATE_CALL) {
      state.SkipWithError("the call status did not bring the call window");
      break;
    }
    q_app_change_window(app, Q_APP_STATE_IDLE);
    flush_frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CallStatusToCallWindowFrame)->UseRealTime();

static void BM_CallStatusToCallWindowFrame_Baseline(benchmark::State& state) {
  _QApp* app = world();
  if (!app) {
    state.SkipWithError("display");
    return;
  }
  q_app_change_window(app, Q_APP_STATE_CALL);
  flush_frame();
  for (auto _ : state) {
    app->call_win->damage(FL_DAMAGE_ALL);
    flush_frame();
  }
  q_app_change_window(app, Q_APP_STATE_IDLE);
  flush_frame();
}
BENCHMARK(BM_CallStatusToCallWindowFrame_Baseline)->UseRealTime();
