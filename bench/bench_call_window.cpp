// The call window's arrival, in real time: the PBX's CALL_STATUS datagram of
// a ringing call, sent on loopback to the telephone started in this process,
// until the LCD shows the call window (the call manager's receive and state
// machine, its indication through the pipe, the APP task's loop and
// dispatcher, the window switch with its soft keys, animation and display
// lines, the redraw and the flush to the panel), against one bare full
// redraw and flush of the call window posted to the same task in the same
// run. Between two measurements the PBX's CALL_STATUS 1 brings the idle
// window back (not timed).
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/xol-app-call/xol_app_call.h"
#include "app_bench_phone.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"

namespace {
using namespace key_bench;
using app_bench::pixel;
using app_bench::wait_pixel;

const char* const kPbx = "127.0.0.88";
const char* const kPhone = "127.0.0.89";
constexpr uint8_t kRinging = 6, kIdle = 1;   // the call statuses sent
// A pixel of the call window's display panel, left of its two line boxes:
// the baseline changes its colour.
constexpr int kPanelX = 5, kPanelY = 100;
const Fl_Color kRed = fl_rgb_color(255, 0, 0);

bool in_app(void (*fn)()) { return q_app_call_in_app_task(fn) == 0; }

// Waits until the graphical side shows `window`, then lets every redraw
// reach the panel; false after 2 s.
bool settled(int window) {
  for (int i = 0; i < 200; ++i) {
    if (q_app_get_handle()->current_window == window) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every redraw flushed
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool start_app() {
  if (!app_bench::start_app_task()) return false;
  // registered, as the end of the initial data leaves it: the call
  // manager takes the PBX's messages, the graphical side its records and
  // the idle window
  phone_start_first_send = 1;
  q_cm_ind_ca_register(q_cm_get_handle(), 1);
  return settled(Q_APP_STATE_IDLE) && q_app_get_handle()->call_win != nullptr;
}

bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  ok = start(
      "callwin", kPbx, kPhone,
      [](const std::string& dir) {
        // a copy of the build's fresh /configs, with the call window's pictures
        std::string configs = dir + "/configs";
        std::error_code e;
        std::filesystem::copy(PHONE_CONFIGS_SEED, configs, std::filesystem::copy_options::recursive, e);
        return !e && sim::volume_mount_host_dir(configs) != nullptr;
      },
      start_app);
  return ok;
}

// The PBX's LARGE CALL_STATUS datagram, from the PBX's socket to the
// telephone's signalling port.
void pbx_call_status(uint8_t status) {
  uint8_t d[14] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 14, 0x02, 0x8B, 0x10, 0x11, 0x11, 0x03, status, 0};
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  ::inet_pton(AF_INET, kPhone, &to.sin_addr);
  ::sendto(g_pbx, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Where the call window's frame differs from the idle window's, and its
// colours there in both: learnt once, with a call status of each kind, among
// places only the call window's own boxes cover (the display panel's edge,
// the soft-key panel's ground).
int g_x = -1, g_y = -1;
uint32_t g_call_colour = 0, g_idle_colour = 0, g_panel_colour = 0;

bool learn_colours() {
  static bool learnt = false, ok = false;
  if (learnt) return ok;
  learnt = true;
  pbx_call_status(kRinging);
  if (!settled(Q_APP_STATE_CALL)) return false;
  std::vector<uint8_t> call = sim::lcd_snapshot_rgb();
  g_panel_colour = pixel(kPanelX, kPanelY);
  pbx_call_status(kIdle);
  if (!settled(Q_APP_STATE_IDLE)) return false;
  std::vector<uint8_t> idle = sim::lcd_snapshot_rgb();
  static const int kPlaces[][2] = {{kPanelX, kPanelY}, {5, 60}, {118, 130}, {118, 200}, {310, 200}, {2, 118}};
  for (const auto& p : kPlaces) {
    size_t at = ((size_t)p[1] * sim::LCD_WIDTH + (size_t)p[0]) * 3;
    if (std::equal(&call[at], &call[at] + 3, &idle[at])) continue;
    g_x = p[0], g_y = p[1];
    g_call_colour = (uint32_t)call[at] << 16 | (uint32_t)call[at + 1] << 8 | call[at + 2];
    g_idle_colour = (uint32_t)idle[at] << 16 | (uint32_t)idle[at + 1] << 8 | idle[at + 2];
    ok = true;
    break;
  }
  return ok;
}

// The PBX's ringing call status until the call window's frame is shown.
bool call_status(int64_t* sent, int64_t* shown) {
  pbx_call_status(kIdle);
  if (!wait_pixel(g_x, g_y, [](uint32_t c) { return c == g_idle_colour; })) return false;
  *sent = now_ns();
  pbx_call_status(kRinging);
  *shown = wait_pixel(g_x, g_y, [](uint32_t c) { return c == g_call_colour; });
  return *shown != 0;
}

// In the APP task: the call window's display panel to the other colour,
// the whole window redrawn and flushed.
void full_redraw() {
  QAppCallView v = q_app_call_view();
  v.lcd_panel->color(v.lcd_panel->color() == kRed ? (Fl_Color)7 : kRed);
  v.window->redraw();
  Fl::flush();
}
void to_call_window() { q_app_change_window(q_app_get_handle(), Q_APP_STATE_CALL); }

// The bare baseline: one full redraw and flush of the call window in front.
bool redraw(int64_t* sent, int64_t* shown) {
  if (!in_app(to_call_window) || !wait_pixel(kPanelX, kPanelY, [](uint32_t c) { return c == g_panel_colour; }))
    return false;
  *sent = now_ns();
  if (!in_app(full_redraw)) return false;
  *shown = wait_pixel(kPanelX, kPanelY, [](uint32_t c) { return c != g_panel_colour; });
  in_app(full_redraw);   // back to the panel's own colour
  return *shown != 0;
}

const char* ready() {
  if (!start_telephone()) return "the telephone did not start (is 127.0.0.88:6000 free?)";
  if (!learn_colours()) return "the PBX's call statuses did not switch between the idle and the call window";
  return nullptr;
}

void run_case(benchmark::State& state, bool (*one)(int64_t*, int64_t*)) { app_bench::run_frames(state, ready, one); }

void BM_CallStatusToCallWindowFrame(benchmark::State& s) { run_case(s, call_status); }
BENCHMARK(BM_CallStatusToCallWindowFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
void BM_CallStatusToCallWindowFrame_Baseline(benchmark::State& s) { run_case(s, redraw); }
BENCHMARK(BM_CallStatusToCallWindowFrame_Baseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
