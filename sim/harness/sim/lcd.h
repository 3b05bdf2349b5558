// The simulated colour LCD from outside the firmware: the KHD270PA panel's
// received register writes and power state, the brightness DAC's log, the
// raster controller's state and snapshots of the shown frame as 320 x 240
// PNG pictures. What the firmware calls is in target/lcd.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "target/lcd.h"

namespace sim {

// ---- register access (the board's register dispatch calls these) ----
bool lcd_owns_register(uint32_t addr);
uint32_t lcd_reg_read32(uint32_t addr);
void lcd_reg_write32(uint32_t addr, uint32_t value);

// ---- the panel's lines ----
constexpr int LCD_GPIO_CLOCK = 40;
constexpr int LCD_GPIO_DATA = 42;
constexpr int LCD_GPIO_RESET = 46;
constexpr int LCD_GPIO_CHIP_SELECT = 49;
// One output change of a GPIO line; lines other than the panel's are ignored.
void lcd_panel_gpio(int line, int level);

// ---- what the panel received ----
enum class PanelEvent { Select, Write, Reset, BadTransfer };
struct PanelRecord {
  PanelEvent kind;
  uint16_t reg;     // Select: the register selected; Write: the register written
  uint16_t value;   // Write: the value; BadTransfer: the number of bits clocked
  uint64_t at_ns;   // simulated time
};
std::vector<PanelRecord> lcd_panel_log();
void lcd_panel_log_clear();
// Only the register writes, as (register, value) in order.
std::vector<std::pair<uint16_t, uint16_t>> lcd_panel_writes();
uint16_t lcd_panel_register(uint8_t reg);
// The power state the register file gives: off after a reset and after the
// power-off sequence, powered once power setting 2 is in, on once the display
// is switched on.
enum class PanelPower { Off, Powered, DisplayOn };
PanelPower lcd_panel_power();
bool lcd_panel_in_reset();   // the reset line is held low

// ---- the brightness DAC ----
uint32_t lcd_dac_value(int which);            // 0: register A, 1: register B
std::vector<std::pair<int, uint32_t>> lcd_dac_log();  // (register 0/1, value) in order

// ---- the raster controller ----
bool lcd_raster_running();
int lcd_blit_count();
const void* lcd_shown_buffer();
std::vector<uint8_t> lcd_palette();

// ---- snapshots ----
constexpr int LCD_WIDTH = 320;
constexpr int LCD_HEIGHT = 240;
// The picture the panel shows as 320 x 240 RGB bytes, row by row: the frame
// buffer the raster points at, or the last frame sent before the raster was
// stopped; black before the first frame.
std::vector<uint8_t> lcd_snapshot_rgb();
// A count that moves whenever what the raster shows may have changed (a
// frame sent, a palette, a stop, a reset). Waits in real time, at most
// max_ms, until it differs from `seen`, and returns it.
uint64_t lcd_frame_wait(uint64_t seen, int max_ms);
// Calls fn each time that count moves, in the context of whoever moved it
// (fn must not block); a handle for the removal.
int lcd_add_frame_hook(std::function<void()> fn);
void lcd_remove_frame_hook(int handle);
// Writes the picture as a PNG file; false (with a console message) on failure.
bool lcd_snapshot_png(const std::string& path);

// PNG files of RGB pictures (8 bits a channel), for snapshots and the
// expected images of tests.
bool png_write_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
bool png_read_rgb(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);

// Registers the console command "lcdshot FILE" (done by lcd_hal_init too).
void lcd_register_commands();
// Powers the whole LCD off: controller, panel and DAC as at power-on (tests).
void lcd_model_reset();

}  // namespace sim
