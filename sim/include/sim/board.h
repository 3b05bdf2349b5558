// The telephone's board on the simulated target: the SoC's GPIO block, its two
// 16-bit timers and their interrupt lines, the keypad block over the key
// matrix, the external watchdog on GPIO 51, the raw Ethernet transmit path,
// the warm-RAM area and the board reset.
//
// The first half is what the firmware's board support code calls (the
// platform support package's operations, as the board code names them); the
// second half (namespace sim) is how a test or a person at the console works
// the board: presses keys, lifts the hook, turns the wheel, sets inputs,
// reads the line history and the captured frames, and sees resets.
//
// Choices of this model (the hardware leaves them open):
// - GPIO registers, two banks of 32 lines: input 0xA8610900/904, output
//   908/90C, direction 910/914 (1 = input), GPIO enable 918/91C (1 = the line
//   is a GPIO, 0 = its function). Pin-multiplex words 0xA8611608..0xA861163C,
//   the reset-control word 0xA8611600 and the switch word 0xA8642884 are
//   plain stored words; a write of 1 or 2 to 0xA8611604 resets the board.
// - Keypad block at 0xA8612200: +0x00 input (column lines, bits 0-7, idle
//   high), +0x04 output (row lines, bits 8-15, 1 = driven high, 0 = low),
//   +0x08 control (bit 0 = scanning enabled), +0x0C debounce, +0x10 status
//   (bits 16-31 latch a change of the column lines; writing ones clears them).
//   The rows are driven only once the block is started.
// - Matrix: a pressed key joins its row and column. A column reads low when
//   a pressed key joins it to a row driven low and to no row driven high (a
//   row driven high wins a contention), else high (pull-up). Rows 0-6 are
//   also GPIO 8-14 and columns 0-7 GPIO 15-22, so the keys held at power-on
//   are read with plain GPIO drives and reads.
// - External watchdog: armed by the first toggle of GPIO 51 after power-on;
//   resets the board when no toggle came for more than the bound (1,600 ms by
//   default), checked every 100 ms.
// - A reset stops every task (sim::kernel_reset, which also sets the clock
//   back to 0), keeps the flash file, the warm RAM, the physical inputs and
//   the capture lists, and starts the firmware again in the task "tRootTask":
//   the kernel's services, then the entry (by default usrAppInit).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/sim.h"

// ============================================================ firmware side

// ---- GPIO ----
constexpr int GPIO_LINES = 64;
constexpr int GPIO_FUNCTIONAL_PIN = 0;  // pin mode: the line serves its function
constexpr int GPIO_PIN = 1;             // pin mode: the line is a GPIO
constexpr int GPIO_OUTPUT_PIN = 0;      // direction
constexpr int GPIO_INPUT_PIN = 1;

// Sets a line's mode and direction; 0, or -1 for a bad line or argument.
int tnetv1050_gpio_ctrl(int pin, int pin_mode, int direction);
// Drives an output line to 0 or 1 (the latch is kept for an input line); 0 or -1.
int tnetv1050_gpio_out(int pin, int value);
// The level on a line (0 or 1), -1 for a bad line.
int tnetv1050_gpio_in(int pin);

// ---- memory-mapped registers ----
uint32_t mmio_read32(uint32_t addr);
void mmio_write32(uint32_t addr, uint32_t value);

constexpr uint32_t GPIO_IN_REG = 0xA8610900;
constexpr uint32_t GPIO_OUT_REG = 0xA8610908;
constexpr uint32_t GPIO_DIR_REG = 0xA8610910;
constexpr uint32_t GPIO_EN_REG = 0xA8610918;
constexpr uint32_t PIN_MUX_BASE = 0xA8611600;      // reset control, sw reset, mux words
constexpr uint32_t RESET_CTRL_REG = 0xA8611600;
constexpr uint32_t SW_RESET_REG = 0xA8611604;
constexpr uint32_t KEYPAD_BASE = 0xA8612200;
constexpr uint32_t KPAD_IN_OFS = 0x00, KPAD_OUT_OFS = 0x04, KPAD_CTRL_OFS = 0x08,
                   KPAD_DEBOUNCE_OFS = 0x0C, KPAD_STATUS_OFS = 0x10;

// ---- reset control, timers and interrupt lines ----
constexpr int RESET_MODULE_TIMER0 = 3;
constexpr int RESET_MODULE_TIMER1 = 4;
constexpr uint32_t TIMER0_BASE = 0xA8610C00;
constexpr uint32_t TIMER1_BASE = 0xA8610D00;
constexpr int TIMER_MODE_ONESHOT = 1;
constexpr int TIMER_MODE_PERIODIC = 2;
constexpr int INT_LINE_MIDI = 3;
constexpr int INT_LINE_TIMER0 = 5;
constexpr int INT_LINE_TIMER1 = 6;
constexpr int INT_LINES = 40;

// Takes a module into reset (0) or out of it (1); a timer in reset stops and
// forgets its parameters. 0, or -1 for an unknown module.
int tnetv1050_reset_ctrl(int module, int out_of_reset);
// Programs a timer: bus clock, mode (1 one-shot, 2 periodic), period in µs.
// 0, or -1 when refused (unknown timer, bad mode, a period the 16-bit counter
// with its prescaler cannot reach at that clock, or the timer held in reset).
int timer16_set_params(uint32_t base, uint32_t bus_freq_hz, int mode, uint32_t period_us);
// Starts (1) or stops (0) a timer; 0, or -1 for an unknown or unprogrammed timer.
int timer16_ctrl(uint32_t base, int start);
// The SoC's bus clock in Hz.
uint32_t tnetv1050_vbus_freq_get();

typedef void (*HwIntHandler)(intptr_t arg);
// Connects a handler to an interrupt line; it runs in interrupt context and
// must not block. 0, or -1 for a bad line.
int sysHwIntConnect(int line, HwIntHandler handler, intptr_t arg);
int sysHwIntEnable(int line);
int sysHwIntDisable(int line);

// ---- the keypad block's HAL ----
struct ti_kpad_config {
  uint32_t base;         // register block
  uint32_t debounce;
  uint32_t bus_freq;     // Hz
  uint32_t column_mask;  // sensed lines in the input register
  uint32_t row_mask;     // driven lines in the output register
};
// The keypad control block the HAL builds and the driver's poll reads.
struct ti_kpad_ctrl {
  int8_t column_line[8];   // input-register bit of each sensed line, rising
  int8_t row_line[8];      // output-register bit of each driven line, rising
  uint16_t column_mask;
  uint16_t row_mask;
  uint32_t regs;           // bus address of the register block (read through mmio)
  uint32_t bus_freq;
  uint32_t last_input;     // column bits read at the last poll
  uint32_t last_column_bit;
  uint32_t row_count;
  uint32_t column_count;
  uint32_t rows_in_low_half;
};
// Builds the control block; null when the masks overlap, are empty or hold
// more than 8 lines each.
ti_kpad_ctrl* ti_kpad_hal_init(const ti_kpad_config* cfg);
// Starts scanning: the rows are driven (all low). 0, or -1 for a null block.
int ti_kpad_hal_start(ti_kpad_ctrl* kc);

// ---- Ethernet, as the drivers see the board ----
// The ports' status word: 0x80 LAN link, 0x40 LAN 100 Mbit/s, 0x20 LAN full
// duplex; 0x8000, 0x4000, 0x2000 the same for the PC port.
uint32_t board_eth_port_status();
// Hands a complete frame to the LAN-side MAC; it goes to the capture list,
// never onto a wire. The length, or -1 for a null frame or one longer than 1,518 bytes.
int board_eth_send_frame(const void* frame, size_t length);

// ---- warm RAM (0x95FFF000, 4 KB), which survives a reset ----
constexpr uint32_t WARM_RAM_ADDR = 0x95FFF000;
constexpr size_t WARM_RAM_SIZE = 4096;
// The host pointer of [addr, addr + length), or null when that is not inside the area.
uint8_t* board_warm_ram(uint32_t addr, size_t length);

// ================================================================ sim side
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

}  // namespace sim
