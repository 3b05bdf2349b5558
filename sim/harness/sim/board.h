// Working the simulated board from outside the firmware (tests, the console
// and the host program): presses keys, lifts the hook, turns the wheel, sets
// inputs, reads the line history and the captured frames, and resets the
// board. What the firmware itself calls is in target/board.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "target/board.h"

namespace sim {

// ---- GPIO ----
// Sets what a line reads while it is an input (the outside world's level).
void gpio_set_input(int line, int level);
// The level on a line: its driven level when it is a GPIO output, else its input.
int gpio_level(int line);
bool gpio_is_output(int line);
bool gpio_is_gpio(int line);      // enabled as a GPIO (not its function)
struct GpioEdge { ns_t at; int level; };
// The changes of a line's driven level, oldest first (at most the last 4,096).
std::vector<GpioEdge> gpio_history(int line);
uint64_t gpio_toggles(int line);  // changes of the driven level since power-on
void gpio_clear_history(int line);
// Calls fn(line, level) at every change of a line's driven level, in the
// context of the writer (possibly interrupt context: must not block).
int gpio_add_output_hook(std::function<void(int line, int level)> fn);
void gpio_remove_output_hook(int handle);
// Calls fn(line, level) at every change of a line's outside level (the hook
// switch, the wheel, ...), in the context of the one who set it.
int gpio_add_input_hook(std::function<void(int line, int level)> fn);
void gpio_remove_input_hook(int handle);

// ---- hook switch (GPIO 0: 1 = on hook) ----
void hook_off();
void hook_on();
bool hook_is_off();

// ---- wheel (GPIO 44 and 45) ----
// Sets the phase 2 × GPIO45 + GPIO44 (0-3) at once.
void wheel_set_phase(int phase);
int wheel_phase();
// Turns the wheel by `detents` (positive up: phases 1, 3, 2, 0; negative
// down: 2, 3, 1, 0), one phase every `ms_per_phase` of simulated time,
// starting now; returns at once.
void wheel_turn(int detents, uint32_t ms_per_phase = 6);

// ---- keypad matrix ----
constexpr int KEY_ROWS = 8;
constexpr int KEY_COLUMNS = 8;
void key_press(int row, int column);
void key_release(int row, int column);
void key_release_all();
bool key_is_down(int row, int column);

// ---- timers and interrupt lines ----
bool timer_is_running(int timer);        // 0 or 1
uint32_t timer_period_us(int timer);
bool int_line_enabled(int line);
bool int_line_connected(int line);

// ---- external watchdog ----
void watchdog_set_bound_ms(uint32_t ms);
uint32_t watchdog_bound_ms();
void watchdog_set_enabled(bool enabled);  // off: toggles are counted, nothing resets
bool watchdog_armed();
uint64_t watchdog_toggles();

// ---- Ethernet ----
void eth_set_link(int port, bool up, bool fast = true, bool full_duplex = true);  // 0 LAN, 1 PC
struct EthFrame { ns_t at; std::vector<uint8_t> bytes; };
std::vector<EthFrame> eth_frames();
void eth_clear_frames();

// ---- reset and start ----
enum : int {
  kResetSoftware = 1,   // the SoC's software reset, mode 1
  kResetSoftware2 = 2,  // mode 2
  kResetWatchdog = 3,   // the external watchdog fired
  kResetConsole = 4,    // "board reset" on the console, or a test
};
struct ResetRecord { int mode; std::string reason; ns_t at; };
// Resets the board. From a task it does not return (the calling task ends
// with all the others); from interrupt context the reset runs in a task of
// its own right after the handler; from a host thread (a test, the console)
// it returns once the firmware has been started again.
void board_reset(int mode, const char* reason = nullptr);
int board_reset_count();
// Waits until a reset after the first `resets_before` (board_reset_count()
// before the cause) has run and the firmware has been started again, and
// the tasks have settled; false after max_ms. In manual mode the clock moves
// on a millisecond at a time meanwhile (max_ms of simulated time), so that
// the steps before the reset that wait on it go on; in real time it only
// waits (max_ms of real time).
bool board_wait_reset(int resets_before, uint64_t max_ms = 10000);
ResetRecord board_last_reset();
std::vector<ResetRecord> board_resets();
// What a reset starts after the kernel's services (the firmware's entry);
// null restores the default, usrAppInit. Forgotten at power-on.
void board_set_entry(std::function<void()> entry);
// Whether board_reset may start the firmware again (off: it only stops it).
void board_set_restart(bool restart);
// For the telephone program: a reset with no entry installed starts the
// program afresh (execv of /proc/self/exe with these arguments), so the
// firmware's memory is as at power-on; the warm RAM and the reset record go
// across in <state dir>/board_warm.bin, which the next start reads and removes.
void board_set_reexec(int argc, char** argv);

// ---- warm RAM ----
uint8_t* warm_ram();  // WARM_RAM_SIZE bytes

// ---- other devices' registers ----
// Serves [base, base + size) of the register space with a device's own
// read and write functions (they may run in interrupt context). Returns 0, or
// -1 when the range overlaps one already served.
using MmioRead = std::function<uint32_t(uint32_t addr)>;
using MmioWrite = std::function<void(uint32_t addr, uint32_t value)>;
int mmio_map(uint32_t base, uint32_t size, MmioRead read, MmioWrite write);

// ---- console ----
// Registers the board's console commands: "key", "hook", "wheel", "board".
void board_console_init();
// The kernel's console command "exception <task name>" (board_console_init registers it).
void task_console_init();

}  // namespace sim
