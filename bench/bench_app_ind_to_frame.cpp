// The screens of the call manager's indications, in real time: an
// indication written into the APP task's pipe until the LCD shows the
// changed frame (the task's loop, the dispatcher, the screen's mailbox, the
// window's build or redraw and the flush to the panel), for the registering
// window and for the volume pop-up, against one bare full redraw and flush
// of the front window posted to the same task in the same run.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <atomic>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "app_bench_phone.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// the grounds as plain RGB colours (the toolkit's colour table has its own indexes)
const Fl_Color kRed = fl_rgb_color(255, 0, 0), kBlue = fl_rgb_color(0, 0, 255);
using namespace key_bench;
using app_bench::wait_pixel;

Fl_Window* g_plain = nullptr;   // the front window between two measurements

Fl_Window* plain_factory(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(kRed);
  w->end();
  return w;
}
// In the APP task: the plain window in front.
void front_plain() {
  if (!g_plain) {
    g_plain = wm_add_app(plain_factory);
    wm_add_app_attr(g_plain, 0, 0, nullptr);
  }
  wm_set_focus(g_plain);
}
// In the APP task: the front window's ground to the other colour, redrawn
// whole and flushed.
void full_redraw() {
  if (!g_plain) return;
  g_plain->color(g_plain->color() == kRed ? kBlue : kRed);
  g_plain->redraw();
  Fl::flush();
}

bool in_app(void (*fn)()) { return q_app_call_in_app_task(fn) == 0; }

bool start_app() {
  if (!app_bench::start_app_task() || !in_app(front_plain)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return g_plain != nullptr;
}

bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  ok = start(
      "appind", "127.0.0.98", "127.0.0.99", app_bench::mount_empty_configs, start_app);
  return ok;
}

bool red(uint32_t c) { return (c >> 16) > 200 && (c & 0xFF) < 60 && ((c >> 8) & 0xFF) < 60; }

void indicate(const uint8_t* m, size_t n) { q_vxworks_pipe_send(q_app_get_handle()->ind_fd, m, (int)n); }

// The registering window comes to the front over the plain red window: its
// address line (black, the pictures are not needed) at (2, 230).
bool registering(int64_t* sent, int64_t* shown) {
  if (!in_app(front_plain) || !wait_pixel(2, 230, red)) return false;
  uint8_t m[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_regist_count(QCmIndRegistCount{-1, 0}, m, sizeof m);
  *sent = now_ns();
  indicate(m, n);
  *shown = wait_pixel(2, 230, [](uint32_t c) { return c == 0; });
  return *shown != 0;
}

// The volume pop-up opens over the plain red window: its frame at (160, 100).
bool volume(int64_t* sent, int64_t* shown) {
  uint8_t m[Q_CM_IF_MSG_MAX];
  indicate(m, q_cm_encode_ind_volume(QCmIndVolume{Q_APP_VOL_SPEAKER, 0}, m, sizeof m));
  if (!in_app(front_plain) || !wait_pixel(160, 100, red)) return false;
  size_t n = q_cm_encode_ind_volume(QCmIndVolume{Q_APP_VOL_SPEAKER, 1}, m, sizeof m);
  *sent = now_ns();
  indicate(m, n);
  *shown = wait_pixel(160, 100, [](uint32_t c) { return !red(c); });
  return *shown != 0;
}

// The bare baseline: a full redraw and flush of the front window.
bool redraw(int64_t* sent, int64_t* shown) {
  if (!in_app(front_plain) || !wait_pixel(160, 120, red)) return false;
  *sent = now_ns();
  if (!in_app(full_redraw)) return false;
  *shown = wait_pixel(160, 120, [](uint32_t c) { return !red(c); });
  in_app(full_redraw);   // back to red
  return *shown != 0;
}

void run_case(benchmark::State& state, bool (*one)(int64_t*, int64_t*)) {
  app_bench::run_frames(
      state, [] { return start_telephone() ? nullptr : "the telephone did not start (is 127.0.0.98:6000 free?)"; }, one);
}

void BM_IndToFrame_Registering(benchmark::State& s) { run_case(s, registering); }
BENCHMARK(BM_IndToFrame_Registering)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_IndToFrame_Registering_Baseline(benchmark::State& s) { run_case(s, redraw); }
BENCHMARK(BM_IndToFrame_Registering_Baseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_IndToFrame_VolumePopup(benchmark::State& s) { run_case(s, volume); }
BENCHMARK(BM_IndToFrame_VolumePopup)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_IndToFrame_VolumePopup_Baseline(benchmark::State& s) { run_case(s, redraw); }
BENCHMARK(BM_IndToFrame_VolumePopup_Baseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
