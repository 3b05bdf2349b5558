// The call-state animations (see xol_app_call_ani.h).
#include "app/xol-app-call/xol_app_call_ani.h"

#include <FL/Fl_Widget.H>

#include <cstdio>
#include <cstring>

#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
constexpr int kFrames = 28;
constexpr int kRows = 15, kSlots = 15;
constexpr double kInterval = 0.5;
constexpr const char* kCallDir = "/configs/images/korvane/app/call/";

struct FrameSet {
  const char* name;
  int count;
};
// The frame sets in the order their pictures are built.
const FrameSet kSets[] = {{"connect", 5}, {"dial", 6}, {"error", 2}, {"hold", 3}, {"hungup", 1},
                          {"reject", 1},  {"ring", 3}, {"ringing", 4}, {"transfer", 3}};
enum { CONNECT = 0, DIAL = 5, ERROR = 11, HOLD = 13, HUNGUP = 16, REJECT = 17, RING = 18, RINGING = 21,
       TRANSFER = 25 };

// The animation table: a frame index + 1 a slot, 0 ends a row.
const int kTable[Q_APP_ANI_COUNT][kSlots] = {
    {CONNECT + 1, CONNECT + 2, CONNECT + 1, CONNECT + 3, CONNECT + 1, CONNECT + 4, CONNECT + 1, CONNECT + 5,
     CONNECT + 1, CONNECT + 4, CONNECT + 1, CONNECT + 3, CONNECT + 1, CONNECT + 2},
    {DIAL + 1, DIAL + 2, DIAL + 3, DIAL + 4, DIAL + 5, DIAL + 6},
    {ERROR + 1, ERROR + 2},
    {HOLD + 1, HOLD + 2, HOLD + 3, HOLD + 2},
    {RINGING + 1, HUNGUP + 1},
    {DIAL + 1, DIAL + 2, DIAL + 3},
    {RINGING + 1, REJECT + 1},
    {RINGING + 1, RING + 1, RING + 2, RING + 3},
    {RINGING + 1, RINGING + 2, RINGING + 3, RINGING + 4},
    {TRANSFER + 1, TRANSFER + 2, TRANSFER + 3},
};

char g_paths[kFrames][2][96];
int g_rows[Q_APP_ANI_COUNT][kSlots];
int g_row_len[Q_APP_ANI_COUNT];

void make_paths() {
  int f = 0;
  for (const FrameSet& s : kSets)
    for (int n = 1; n <= s.count; ++n, ++f) {
      if (!std::strcmp(s.name, "error")) {
        // the error frames have no scheme folder: a1, a2 and b1, b2
        std::snprintf(g_paths[f][0], sizeof g_paths[f][0], "%s10_call_ani_error_a%d.jpg", kCallDir, n);
        std::snprintf(g_paths[f][1], sizeof g_paths[f][1], "%s10_call_ani_error_b%d.jpg", kCallDir, n);
      } else {
        for (int k = 0; k < 2; ++k)
          std::snprintf(g_paths[f][k], sizeof g_paths[f][k], "%s%d/10_call_ani_%s_%02d.jpg", kCallDir, k, s.name, n);
      }
    }
  for (int r = 0; r < Q_APP_ANI_COUNT; ++r) {
    g_row_len[r] = 0;
    for (int i = 0; i < kSlots && kTable[r][i]; ++i) g_rows[r][g_row_len[r]++] = kTable[r][i] - 1;
  }
}
}  // namespace

int call_animation_row(int row, const int** frames) {
  if (row < 0 || row >= Q_APP_ANI_COUNT) return 0;
  if (!g_row_len[0]) make_paths();
  if (frames) *frames = g_rows[row];
  return g_row_len[row];
}

const char* call_animation_frame_path(int f, int scheme) {
  if (f < 0 || f >= kFrames || scheme < 0 || scheme > 1) return nullptr;
  if (!g_paths[0][0][0]) make_paths();
  return g_paths[f][scheme];
}

void create_call_animation(void** slots) {
  make_paths();
  for (int r = 0; r < kRows && r < Q_APP_ANI_COUNT && g_row_len[r]; ++r) {
    auto* a = new Jw_Zn_Animate_Pixmap(0, 126, 116, 114);
    a->set_animate_interval(kInterval);
    a->hide();
    // an animation owns the frames it was given (it deletes them), so each
    // slot gets a picture object of its own rather than one shared by rows
    for (int i = 0; i < g_row_len[r]; ++i) {
      int f = g_rows[r][i];
      a->add_pixmap(new Jw_Zn_Pixmap(g_paths[f][0], g_paths[f][1]));
    }
    if (slots) slots[r] = static_cast<Fl_Widget*>(a);
  }
}
