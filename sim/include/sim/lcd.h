// The colour LCD of the simulated board: the LCD raster controller that shows
// one of the display driver's frame buffers, the KHD270PA panel behind it
// (its three-wire serial register interface, reset line and register file),
// and the brightness DAC. The firmware reaches the controller through the
// raster HAL below; the panel only through GPIO edges; the DAC and the
// controller's registers through their register addresses. Tests and the
// console take snapshots of the shown frame as 320 x 240 PNG pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------- raster HAL
// Geometry and timing of the panel as the raster controller drives it.
struct lcd_hal_panel {
  const char* name;
  uint16_t samples_per_line;   // 16-bit samples in one raster line (3 per pixel)
  uint16_t lines;              // raster lines a frame
  uint16_t hbp, hsw, hfp;      // horizontal back porch, sync width, front porch (clocks)
  uint16_t vbp, vsw, vfp;      // vertical back porch, sync width, front porch (lines)
};

// How the controller runs: colour mode, sample size, pixel-clock divisor and
// the DMA burst.
constexpr int LCD_HAL_MODE_ACTIVE = 1;   // active-matrix (TFT) colour
constexpr int LCD_HAL_MODE_PASSIVE = 0;
struct lcd_hal_cfg {
  int mode;
  int bits_per_sample;  // 16
  int clock_divisor;
  int dma_burst;        // 1, 2, 4, 8 or 16
};

constexpr int LCD_HAL_BLIT_FRAME = 1;    // point the frame DMA at a buffer, restart the raster
constexpr int LCD_HAL_BLIT_PALETTE = 2;  // load the 256-byte palette
constexpr size_t LCD_HAL_PALETTE_BYTES = 256;

// Programs the controller's timing registers; 0, or -1 for a configuration it
// cannot run (null records, a geometry its registers cannot hold).
int lcd_hal_init(const lcd_hal_panel* panel, const lcd_hal_cfg* cfg);
// 0, or -1 for an unknown request, a null pointer or a controller not set up.
// The frame buffer must stay valid while it is shown.
int lcd_hal_blit(int what, const void* data);
// Width (samples a line) and height (lines) as the timing registers hold them.
int lcd_hal_get_size(uint16_t* samples_per_line, uint16_t* lines);
// Stops the raster DMA; the panel keeps the last frame it was sent.
int lcd_hal_stop();

// The controller's register block (0xA8612300 to 0xA86123FF, 32-bit words).
constexpr uint32_t LCD_CTRL_BASE = 0xA8612300u;
constexpr uint32_t LCD_CTRL_END = 0xA8612400u;
constexpr uint32_t LCD_CTRL_RASTER_CONTROL = 0xA8612328u;
constexpr uint32_t LCD_CTRL_RASTER_TIMING0 = 0xA861232Cu;  // PPL, HSW, HFP, HBP
constexpr uint32_t LCD_CTRL_RASTER_TIMING1 = 0xA8612330u;  // LPP, VSW, VFP, VBP
constexpr uint32_t LCD_CTRL_RASTER_TIMING2 = 0xA8612334u;  // bits 8-15: AC-bias frequency
// The brightness DAC's two registers (level OR 0xC0 in the low byte).
constexpr uint32_t LCD_DAC_REG_A = 0xA508034Cu;
constexpr uint32_t LCD_DAC_REG_B = 0xA50803CCu;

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
