// The toolkit-wide additions (see zn_fl.h): languages, colour schemes,
// timeouts and the screen saver.
#include "gui/gui-widget/fltk-ext/zn_fl.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-microwin/engine/gr_engine.h"
#include "vx_io.h"
#include "vx_time.h"

Q_TRACE_UNIT(0);

int ZnFl::language_ = 0;
int ZnFl::key_status_ = 0;

namespace {

_FL_GUI_COLOR_SCHEME g_eGuiColorScheme = FL_GUI_COLOR_SCHEME_BLUE;

// The GUI colours, scheme 0 then scheme 1, as 0xRRGGBB (index 56 + i).
const uint32_t g_color[2][FL_GUI_COLORS] = {
    {0x000000, 0xFFFFFF, 0x000000, 0x3C3C3E, 0xE6EBED, 0xE9F0F1, 0xC1CDD2, 0xC0C5CA, 0xB1B9BC, 0x6A84A8,
     0x5E6D76, 0x465356, 0x295975, 0xB3B3B3, 0x808080, 0x545554, 0xBCD2DE, 0x3182C0, 0x1B486A, 0x4D748A,
     0x2C6C9D, 0x243663, 0x234169, 0x0A1D36, 0x69B9D3, 0xE0F0BF, 0x96A7AF, 0xD9E3E5, 0xFF9003, 0xC6D8E6,
     0xA8BECF, 0x52789A, 0x021761, 0x430081, 0xAEB4E6, 0x2D0000, 0x651B00, 0xA87E6B, 0x83B2DF, 0x41B4E1,
     0xAAE140, 0xD5FF28, 0x963804, 0xD60407, 0xE96C0C, 0xBCAD99, 0x492A00, 0x5AFF28, 0x002249, 0xDEDF00,
     0x0D7DBA, 0x0A52CF, 0x00C2DA},
    {0x000000, 0xFFFFFF, 0x000000, 0x3C3C3E, 0xFBF9F2, 0xFEFEF6, 0xE0D5C7, 0xD9D7CE, 0xC8C7C0, 0xADAB9B,
     0xB9B6A4, 0x654F4C, 0x7D764A, 0xB8B4AD, 0x8E8271, 0x3E382D, 0xFBC1B2, 0xCD783B, 0x973100, 0x4D748A,
     0xE57423, 0x543B0D, 0x755F32, 0x574C37, 0xCD783B, 0xFFF5C6, 0x91715B, 0xE5E2D9, 0xFF9003, 0xEFE0C9,
     0xD6B7A4, 0xCD8A1D, 0x021761, 0x430081, 0xAEB4E6, 0x2D0000, 0x651B00, 0xA87E6B, 0x83B2DF, 0x41B4E1,
     0xAAE140, 0xD5FF28, 0x963804, 0xD60407, 0xE96C0C, 0xBCAD99, 0x492A00, 0x5AFF28, 0x002249, 0xDEDF00,
     0x0D7DBA, 0x0A52CF, 0x00C2DA},
};

// ---- timeouts: our own list, run by ZnFl::run_timeouts ----
struct Timeout {
  double due;   // seconds on the target's clock
  Fl_Timeout_Handler cb;
  void* arg;
  uint64_t order;  // equal due times run in the order they were added
};
std::vector<Timeout> g_timeouts;
uint64_t g_order = 0;
double g_last_due = -1;   // of the timeout being run: repeat_timeout counts from it

// The target's real-time clock: seconds since power-on, moved by the
// simulated clock in tests.
double now_s() {
  vx::timespec ts{};
  vx::clock_gettime_rt(&ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

void (*g_screensaver_cb)(void*) = nullptr;
void* g_screensaver_arg = nullptr;
int g_screensaver_fired = 0;   // the screen saver's fired flag, as the applications mark it

}  // namespace

// ---- colours ----
void ZnFl::LoadGuiColorTable() {
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < FL_GUI_COLORS; ++i)
      Fl::set_color((Fl_Color)(FL_GUI_COLOR0 + FL_GUI_SCHEME_STRIDE * s + i), g_color[s][i] << 8);
}

void ZnFl::SetGuiColorScheme(_FL_GUI_COLOR_SCHEME scheme) {
  // FLTK works colours out anew at each use: no cached pixel to free here
  g_eGuiColorScheme = scheme == FL_GUI_COLOR_SCHEME_ORANGE ? scheme : FL_GUI_COLOR_SCHEME_BLUE;
}

_FL_GUI_COLOR_SCHEME ZnFl::GuiColorScheme() { return g_eGuiColorScheme; }

Fl_Color ZnFl::scheme_index(Fl_Color c) {
  // only the scheme's own 53 indexes move: 109..255 read what they hold
  if (g_eGuiColorScheme == FL_GUI_COLOR_SCHEME_ORANGE && c >= FL_GUI_COLOR0 && c < FL_GUI_COLOR0 + FL_GUI_COLORS)
    return c + FL_GUI_SCHEME_STRIDE;
  return c;
}

unsigned ZnFl::get_color(Fl_Color c) {
  if (c >= 256) return c;
  return Fl::get_color(scheme_index(c));
}

void ZnFl::set_color(Fl_Color i, unsigned rgb) {
  if (!q_assert(i < FL_GUI_COLOR0)) return;
  Fl::set_color(i, rgb);
}

int ZnFl::draw_mode(int mode) { return GdSetMode(mode); }

// ---- timeouts ----
void ZnFl::add_timeout(double seconds, Fl_Timeout_Handler cb, void* arg) {
  if (!cb) return;
  g_timeouts.push_back({now_s() + seconds, cb, arg, g_order++});
}

void ZnFl::repeat_timeout(double seconds, Fl_Timeout_Handler cb, void* arg) {
  if (!cb) return;
  // from inside a timeout's callback, counted from when it was due (no drift)
  double base = g_last_due >= 0 ? g_last_due : now_s();
  g_timeouts.push_back({base + seconds, cb, arg, g_order++});
}

void ZnFl::remove_timeout(Fl_Timeout_Handler cb, void* arg) {
  g_timeouts.erase(std::remove_if(g_timeouts.begin(), g_timeouts.end(),
                                  [&](const Timeout& t) { return t.cb == cb && t.arg == arg; }),
                   g_timeouts.end());
}

int ZnFl::has_timeout(Fl_Timeout_Handler cb, void* arg) {
  for (const Timeout& t : g_timeouts)
    if (t.cb == cb && t.arg == arg) return 1;
  return 0;
}

double ZnFl::next_timeout() {
  if (g_timeouts.empty()) return -1;
  double first = g_timeouts[0].due;
  for (const Timeout& t : g_timeouts) first = std::min(first, t.due);
  return std::max(0.0, first - now_s());
}

int ZnFl::timeout_count() { return (int)g_timeouts.size(); }

void ZnFl::run_timeouts() {
  double now = now_s();
  // what is due now runs; what a callback adds waits for the next round
  uint64_t limit = g_order;
  for (;;) {
    int best = -1;
    for (size_t i = 0; i < g_timeouts.size(); ++i) {
      const Timeout& t = g_timeouts[i];
      if (t.due > now + 1e-9 || t.order >= limit) continue;
      if (best < 0 || t.due < g_timeouts[best].due ||
          (t.due == g_timeouts[best].due && t.order < g_timeouts[best].order))
        best = (int)i;
    }
    if (best < 0) break;
    Timeout t = g_timeouts[(size_t)best];
    g_timeouts.erase(g_timeouts.begin() + best);
    g_last_due = t.due;
    t.cb(t.arg);
    g_last_due = -1;
  }
}

int tovrin_get_numtimeouts() { return ZnFl::timeout_count(); }

void tovrin_dump_timeouts() {
  vx::printf("dump timeout+++++\n");
  double now = now_s();
  int i = 0;
  for (const Timeout& t : g_timeouts)
    vx::printf("[%d](%d, %#x, %#x)\n", i++, (int)((t.due - now) * 1000), (unsigned)(uintptr_t)t.cb,
               (unsigned)(uintptr_t)t.arg);
  vx::printf("dump timeout-----\n");
}

// ---- screen saver ----
void ZnFl::set_screensaver(double, void (*)(void*), void*) {}
void ZnFl::clear_screensaver() {}
void ZnFl::screensaver_timeout(void*) {
  if (!g_screensaver_cb) return;
  q_trace("screensaver_timeout_called.\n");
  g_screensaver_cb(g_screensaver_arg);
}
void ZnFl::screensaver_timeout_called(int fired) { g_screensaver_fired = fired; }
int ZnFl::screensaver_timeout_called() { return g_screensaver_fired; }
