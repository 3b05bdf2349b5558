// The keypad block and the key matrix behind it. The driver finds a key the
// way it does on the target: it drives the row lines and reads the column
// lines, so its row search, the precedence of two keys and contact bounce come
// out of the same reads. The same matrix answers plain GPIO drives and reads
// of its lines, which is how the keys held at power-on are read.
#include <memory>

#include "board_impl.h"

namespace sim {
namespace board {

// The level a row line is driven to: 1, 0, or -1 when nothing drives it.
static int row_drive_locked(const State& s, int r) {
  if (r < kRowGpioCount) {
    int line = kRowGpio0 + r;
    uint64_t bit = 1ull << line;
    if (s.en & bit) return (s.dir & bit) ? -1 : (int)((s.latch >> line) & 1);
  }
  if (s.kp_started) return (int)((s.kp_out >> (8 + r)) & 1);
  return -1;
}

int column_level_locked(State& s, int c) {
  bool low = false;
  for (int r = 0; r < KEY_ROWS; ++r) {
    if (!s.pressed[r][c]) continue;
    int d = row_drive_locked(s, r);
    if (d == 1) return 1;  // a row driven high wins the contention
    if (d == 0) low = true;
  }
  return low ? 0 : 1;
}

uint32_t keypad_read_locked(State& s, uint32_t ofs) {
  switch (ofs) {
    case KPAD_IN_OFS: {
      uint32_t cols = 0;
      for (int c = 0; c < KEY_COLUMNS; ++c) cols |= (uint32_t)column_level_locked(s, c) << c;
      if (cols != s.kp_last_cols) s.kp_status |= 0x10000u;
      s.kp_last_cols = cols;
      return cols;
    }
    case KPAD_OUT_OFS: return s.kp_out;
    case KPAD_CTRL_OFS: return s.kp_ctrl;
    case KPAD_DEBOUNCE_OFS: return s.kp_debounce;
    case KPAD_STATUS_OFS: return s.kp_status;
    default: return 0;
  }
}

void keypad_write_locked(State& s, uint32_t ofs, uint32_t value) {
  switch (ofs) {
    case KPAD_OUT_OFS: s.kp_out = value; break;
    case KPAD_CTRL_OFS:
      s.kp_ctrl = value;
      s.kp_started = (value & 1) != 0;
      break;
    case KPAD_DEBOUNCE_OFS: s.kp_debounce = value; break;
    case KPAD_STATUS_OFS: s.kp_status &= ~value; break;  // write ones to clear
    default: break;
  }
}

void keypad_reset_locked(State& s, bool cold) {
  s.kp_started = false;
  s.kp_out = 0;
  s.kp_ctrl = 0;
  s.kp_debounce = 0;
  s.kp_status = 0;
  s.kp_last_cols = 0xFF;
  if (cold)
    for (auto& row : s.pressed)
      for (bool& k : row) k = false;
}

// Control blocks handed out stay allocated for the whole run: a driver may
// keep its pointer across a reset until it initialises again.
static std::vector<std::unique_ptr<ti_kpad_ctrl>>& blocks() {
  static auto* v = new std::vector<std::unique_ptr<ti_kpad_ctrl>>;
  return *v;
}

static int lines_of(uint32_t mask, int8_t* out) {
  int n = 0;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(mask & (1u << bit))) continue;
    if (n == 8) return -1;
    out[n++] = (int8_t)bit;
  }
  return n;
}

}  // namespace board

void key_press(int row, int column) {
  if (row < 0 || row >= KEY_ROWS || column < 0 || column >= KEY_COLUMNS) return;
  std::lock_guard<std::mutex> lk(board::S().mx);
  board::S().pressed[row][column] = true;
}

void key_release(int row, int column) {
  if (row < 0 || row >= KEY_ROWS || column < 0 || column >= KEY_COLUMNS) return;
  std::lock_guard<std::mutex> lk(board::S().mx);
  board::S().pressed[row][column] = false;
}

void key_release_all() {
  std::lock_guard<std::mutex> lk(board::S().mx);
  for (auto& row : board::S().pressed)
    for (bool& k : row) k = false;
}

bool key_is_down(int row, int column) {
  if (row < 0 || row >= KEY_ROWS || column < 0 || column >= KEY_COLUMNS) return false;
  std::lock_guard<std::mutex> lk(board::S().mx);
  return board::S().pressed[row][column];
}

}  // namespace sim

using namespace sim::board;

ti_kpad_ctrl* ti_kpad_hal_init(const ti_kpad_config* cfg) {
  if (!cfg || cfg->column_mask == 0 || cfg->row_mask == 0 || (cfg->column_mask & cfg->row_mask)) return nullptr;
  auto kc = std::make_unique<ti_kpad_ctrl>();
  *kc = ti_kpad_ctrl{};
  int cols = lines_of(cfg->column_mask, kc->column_line);
  int rows = lines_of(cfg->row_mask, kc->row_line);
  if (cols < 0 || rows < 0) return nullptr;
  kc->column_mask = (uint16_t)cfg->column_mask;
  kc->row_mask = (uint16_t)cfg->row_mask;
  kc->regs = cfg->base;
  kc->bus_freq = cfg->bus_freq;
  kc->row_count = (uint32_t)rows;
  kc->column_count = (uint32_t)cols;
  kc->rows_in_low_half = (cfg->row_mask & 0xFF00u) ? 0 : 1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  s.kp_debounce = cfg->debounce;
  blocks().push_back(std::move(kc));
  return blocks().back().get();
}

int ti_kpad_hal_start(ti_kpad_ctrl* kc) {
  if (!kc) return -1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  s.kp_out = 0;  // every row driven low: any pressed key pulls its column low
  s.kp_ctrl |= 1;
  s.kp_started = true;
  return 0;
}
