// Internals of the board model shared by its source files: the one board
// state under its own lock. Not for the firmware.
#pragma once
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/board.h"

namespace sim {
// Starts the firmware entry the host program installed (boot.cpp).
void run_firmware_entry();
}  // namespace sim

namespace sim {
namespace board {

struct Timer {
  bool in_reset = false;
  bool programmed = false;
  int mode = 0;
  uint32_t period_us = 0;
  bool running = false;
  timer_id id = 0;
};

struct IntLine {
  HwIntHandler handler = nullptr;
  intptr_t arg = 0;
  bool enabled = false;
};

struct Hook { int handle; std::function<void(int, int)> fn; };
using HookList = std::vector<Hook>;

struct Mapped { uint32_t base, size; MmioRead read; MmioWrite write; };

struct State {
  std::mutex mx;
  // GPIO
  uint64_t latch = 0;        // output latches
  uint64_t dir = ~0ull;      // 1 = input
  uint64_t en = 0;           // 1 = GPIO
  uint64_t input = 1;        // the outside world's levels (line 0: on hook)
  std::array<int, GPIO_LINES> driven{};   // last driven level, -1 never driven
  std::array<uint64_t, GPIO_LINES> toggles{};
  std::array<std::deque<GpioEdge>, GPIO_LINES> history;
  std::shared_ptr<const HookList> hooks = std::make_shared<HookList>();
  std::shared_ptr<const HookList> input_hooks = std::make_shared<HookList>();
  int next_hook = 1;
  std::map<uint32_t, uint32_t> plain;  // stored words (reset control, mux, switch)
  std::vector<Mapped> mapped;
  // keypad block and matrix
  bool kp_started = false;
  uint32_t kp_out = 0, kp_ctrl = 0, kp_debounce = 0, kp_status = 0, kp_last_cols = 0xFF;
  bool pressed[KEY_ROWS][KEY_COLUMNS] = {};
  // timers and interrupt lines
  Timer timers[2];
  IntLine ints[INT_LINES];
  // watchdog
  uint32_t wd_bound_ms = 1600;
  bool wd_enabled = true;
  bool wd_armed = false;
  bool wd_fired = false;
  ns_t wd_last = 0;
  timer_id wd_check = 0;
  // Ethernet
  uint32_t eth_status = 0x80 | 0x40 | 0x20;
  std::deque<EthFrame> frames;
  // reset
  bool warm = false;       // a board reset is stopping the firmware
  bool resetting = false;
  bool restart = true;
  std::vector<ResetRecord> resets;
  std::function<void()> entry;
  uint8_t warm_ram[WARM_RAM_SIZE] = {};
  uint64_t generation = 1;  // bumped at every reset: stale timer callbacks do nothing
  State() { driven.fill(-1); }
};

State& S();
// Called with the lock held: the level the matrix puts on column c (0-7).
int column_level_locked(State& s, int c);
// Applies a change of the GPIO registers; returns the edges to report.
struct Edge { int line; int level; };
void gpio_update_locked(State& s, uint64_t latch, uint64_t dir, uint64_t en, std::vector<Edge>& out);
// Reports edges to the hooks and the watchdog (lock not held).
void report_edges(const std::vector<Edge>& edges);
// The external watchdog sees a toggle of its line (board_watchdog.cpp).
void watchdog_edge_locked(State& s, ns_t now);
// What a kernel reset does to the board (board_reset.cpp).
void on_kernel_reset();
// The warm RAM and reset record the run before left, read once (board_reset.cpp).
void load_warm_file_once(State& s);
uint32_t keypad_read_locked(State& s, uint32_t ofs);
void keypad_write_locked(State& s, uint32_t ofs, uint32_t value);
void keypad_reset_locked(State& s, bool cold);

constexpr int kHistoryMax = 4096;
constexpr size_t kFramesMax = 4096;
// GPIO lines of the matrix while they serve as GPIOs
constexpr int kRowGpio0 = 8;     // rows 0-6 are GPIO 8-14
constexpr int kRowGpioCount = 7;
constexpr int kColGpio0 = 15;    // columns 0-7 are GPIO 15-22
constexpr int kWatchdogLine = 51;
constexpr int kHookLine = 0;
constexpr int kWheelLineA = 44;  // phase bit 0
constexpr int kWheelLineB = 45;  // phase bit 1

}  // namespace board
}  // namespace sim
