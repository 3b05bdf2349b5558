// The colour LCD as the firmware drives it on the simulated target: the LCD
// raster controller's HAL, its register addresses and the brightness DAC's.
// The panel is reached only through GPIO edges. Snapshots, the panel's
// register file and the DAC log are the harness's (sim/lcd.h).
#pragma once
#include <cstddef>
#include <cstdint>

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
