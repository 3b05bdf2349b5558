// The telephone's board as the firmware sees it on the simulated target: the
// SoC's GPIO block, its register space, two 16-bit timers and their interrupt
// lines, the keypad block's HAL, the raw Ethernet transmit path and the
// warm-RAM area (the platform support package's operations, as the board code
// names them). Tests and the console work the board through sim/board.h.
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
// Changes the level of an output line `times` times in a row, as as many
// tnetv1050_gpio_out calls would (a line toggled once per byte of a long
// copy); 0 or -1.
int tnetv1050_gpio_toggle(int pin, int times);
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
