// The colour LCD of the simulated board: raster controller, KHD270PA panel
// and brightness DAC (see sim/lcd.h). The controller only remembers which
// frame buffer it shows; the picture is read from that buffer when a
// snapshot is taken, as the panel would see it on its next refresh.
#include "sim/lcd.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include "sim/board.h"
#include "sim/shell.h"
#include "sim/sim.h"
#include "vx_io.h"

#ifdef SIM_HAVE_PNG
#include <png.h>
#endif

namespace sim {
namespace {

// Frame layout the raster reads: 960 16-bit samples a line, three (red,
// green, blue) a pixel, big-endian with the colour in the high byte.
constexpr size_t kLineBytes = 1920;
// A line therefore holds 1920 / 6 = 320 pixels.
constexpr size_t kPixelBytes = 6;

// The whole state of the model, guarded by mx. Where both locks are needed, mx is taken first and
// g_frame_mx second, because frame_moved() is called with mx held.
struct Lcd {
  std::mutex mx;
  // controller
  uint32_t regs[(LCD_CTRL_END - LCD_CTRL_BASE) / 4] = {};
  bool configured = false;
  bool running = false;
  // Points into the caller's frame buffer and is no copy: snapshots read through it, so that
  // buffer must stay readable until another frame is sent or the raster stops.
  const uint8_t* shown = nullptr;
  int blits = 0;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> frozen;     // the last frame sent before the raster stopped
  // panel lines, idle high
  int clk = 1, data = 1, cs = 1, rst = 1;
  bool in_transfer = false;
  int bits = 0;
  // Shift register for the transfer under way. Clocks past the 32nd push the first bits out, but
  // `bits` counts on, so such a transfer is still refused.
  uint32_t word = 0;
  // Index the next data write goes to, -1 when none is selected.
  int selected = -1;
  uint16_t panel_regs[256] = {};
  std::vector<PanelRecord> log;
  // DAC
  uint32_t dac[2] = {0, 0};
  std::vector<std::pair<int, uint32_t>> dac_log;
};

// Declared ahead because L() calls it while it builds the model.
void hook_board(Lcd* ll);

// A count moved by every change of what the raster shows (a frame sent, a
// palette, a stop, a reset), for a watcher such as the window's link.
std::mutex g_frame_mx;
std::condition_variable g_frame_cv;
uint64_t g_frame_count = 0;
std::vector<std::pair<int, std::function<void()>>> g_frame_hooks;  // under g_frame_mx
int g_next_frame_hook = 1;
// Runs the hooks from a copy, after g_frame_mx is released, so a hook may add or remove hooks. The
// callers still hold Lcd::mx, which is not recursive: a hook must not call a function here that
// locks it, such as lcd_snapshot_rgb(), but should pass the news on to another thread.
void frame_moved() {
  std::vector<std::pair<int, std::function<void()>>> hooks;
  {
    std::lock_guard<std::mutex> lk(g_frame_mx);
    ++g_frame_count;
    hooks = g_frame_hooks;
  }
  g_frame_cv.notify_all();
  for (auto& h : hooks) h.second();
}

// Builds the model once and never deletes it, so the pointer held by the reset hook stays valid
// until the program ends. hook_board() runs inside the initialiser of `l`: nothing it calls may
// reach L() before it returns.
Lcd& L() {
  static Lcd* l = [] {
    auto* ll = new Lcd;
    hook_board(ll);
    // A reset of the target stops the raster; the frame buffers belong to the
    // firmware, so the picture is kept as a copy from then on.
    add_reset_hook([ll] {
      std::lock_guard<std::mutex> lk(ll->mx);
      // When the raster was stopped earlier, `frozen` already holds the last picture and is left
      // as it is.
      if (ll->running && ll->shown) {
        ll->frozen.assign(ll->shown, ll->shown + kLineBytes * LCD_HEIGHT);
      }
      ll->running = false;
      ll->shown = nullptr;
      frame_moved();
    });
    return ll;
  }();
  return *l;
}

// The board hands the panel every GPIO edge and the LCD's register ranges.
void hook_board(Lcd*) {
  gpio_add_output_hook([](int line, int level) { lcd_panel_gpio(line, level); });
  // These three ranges are the ones lcd_owns_register() answers for; change both together.
  mmio_map(LCD_CTRL_BASE, LCD_CTRL_END - LCD_CTRL_BASE, lcd_reg_read32, lcd_reg_write32);
  mmio_map(LCD_DAC_REG_A, 4, lcd_reg_read32, lcd_reg_write32);
  mmio_map(LCD_DAC_REG_B, 4, lcd_reg_read32, lcd_reg_write32);
}

// The model exists from the start of the program, so that no edge of the
// panel's lines is missed before the first call into it.
const bool g_created = (L(), true);

// Turns a byte address into a word index, so LCD_CTRL_BASE + 0x40 is regs[16]. There is no range
// check: the caller has made sure that the address lies within the controller's range, and holds
// mx.
uint32_t& reg_locked(Lcd& l, uint32_t addr) { return l.regs[(addr - LCD_CTRL_BASE) / 4]; }

// Drops a half-sent transfer as well: its later clocks are ignored until chip select falls again.
// The log is kept, so a test can still see what came before the reset.
void panel_reset_locked(Lcd& l) {
  std::memset(l.panel_regs, 0, sizeof l.panel_regs);
  l.selected = -1;
  l.in_transfer = false;
  l.bits = 0;
  l.word = 0;
}

// Decodes the 24 bits of a finished transfer: a start byte, then a 16-bit value. Start byte 0x74
// selects a register and 0x76 writes the selected one. So 0x740009 followed by 0x764A55 puts
// 0x4A55 into register 9, after which lcd_panel_power() reports DisplayOn. The selection outlasts
// the write, so a second 0x76 goes to the same register.
void end_transfer_locked(Lcd& l) {
  l.in_transfer = false;
  uint64_t t = now_ns();
  if (l.bits == 0) return;  // a chip-select pulse without clocks writes nothing
  if (l.bits != 24) {
    // A wrong length is logged with its bit count in the value field.
    l.log.push_back({PanelEvent::BadTransfer, 0, (uint16_t)l.bits, t});
    return;
  }
  uint8_t start = (uint8_t)(l.word >> 16);
  uint16_t value = (uint16_t)(l.word & 0xFFFF);
  if (start == 0x74) {
    // panel_regs has 256 entries. A larger index also cancels the earlier selection, so that a
    // following write cannot land in the old register.
    if (value > 0xFF) {
      l.selected = -1;
      l.log.push_back({PanelEvent::BadTransfer, value, 24, t});
      return;
    }
    l.selected = value;
    l.log.push_back({PanelEvent::Select, value, 0, t});
  } else if (start == 0x76 && l.selected >= 0) {
    l.panel_regs[l.selected] = value;
    l.log.push_back({PanelEvent::Write, (uint16_t)l.selected, value, t});
  } else {
    // Either an unknown start byte or a 0x76 with no register selected; the start byte is logged
    // in the register field.
    l.log.push_back({PanelEvent::BadTransfer, start, 24, t});
  }
}

// The live buffer wins over the frozen copy; null means there is no picture to show. The result
// may be used only while mx is held, since a stop or reset changes both sources.
const uint8_t* picture_locked(Lcd& l) {
  if (l.running && l.shown) return l.shown;
  if (!l.frozen.empty()) return l.frozen.data();
  return nullptr;
}

int cmd_lcdshot(int argc, char** argv) {
  if (argc < 2) {
    vx::printf("usage: lcdshot FILE.png\n");
    return -1;
  }
  if (!lcd_snapshot_png(argv[1])) return -1;
  vx::printf("lcdshot: %s written\n", argv[1]);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- registers

bool lcd_owns_register(uint32_t addr) {
  return (addr >= LCD_CTRL_BASE && addr < LCD_CTRL_END) || addr == LCD_DAC_REG_A ||
         addr == LCD_DAC_REG_B;
}

uint32_t lcd_reg_read32(uint32_t addr) {
  Lcd& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  if (addr == LCD_DAC_REG_A) return l.dac[0];
  if (addr == LCD_DAC_REG_B) return l.dac[1];
  if (addr >= LCD_CTRL_BASE && addr < LCD_CTRL_END) return reg_locked(l, addr & ~3u);
  return 0;
}

// Register writes are only remembered. Setting the enable bit this way does not start the raster:
// `running` is set by lcd_hal_blit() alone. DAC writes are logged even when the value is
// unchanged.
void lcd_reg_write32(uint32_t addr, uint32_t value) {
  Lcd& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  if (addr == LCD_DAC_REG_A || addr == LCD_DAC_REG_B) {
    int which = addr == LCD_DAC_REG_A ? 0 : 1;
    l.dac[which] = value;
    l.dac_log.emplace_back(which, value);
    return;
  }
  if (addr >= LCD_CTRL_BASE && addr < LCD_CTRL_END) reg_locked(l, addr & ~3u) = value;
}

// ---------------------------------------------------------------- raster HAL

}  // namespace sim

using sim::L;

// Checks the whole panel and configuration before it changes a register, so a refused call leaves
// the controller as it was.
int lcd_hal_init(const lcd_hal_panel* panel, const lcd_hal_cfg* cfg) {
  if (!panel || !cfg) return -1;
  // What the timing registers can hold: pixels a line in steps of 16 up to
  // 1024, up to 1024 lines, porches up to 256, sync widths up to 64.
  if (panel->samples_per_line == 0 || panel->samples_per_line % 16 || panel->samples_per_line > 1024 ||
      panel->lines == 0 || panel->lines > 1024 || panel->hsw == 0 || panel->hsw > 64 ||
      panel->vsw == 0 || panel->vsw > 64 || panel->hbp == 0 || panel->hbp > 256 || panel->hfp == 0 ||
      panel->hfp > 256 || panel->vbp > 255 || panel->vfp > 255)
    return -1;
  if (cfg->bits_per_sample != 16 || cfg->clock_divisor < 2 || cfg->clock_divisor > 255) return -1;
  if (cfg->dma_burst != 1 && cfg->dma_burst != 2 && cfg->dma_burst != 4 && cfg->dma_burst != 8 &&
      cfg->dma_burst != 16)
    return -1;
  // Done before mx is taken, so the shell is not called with the LCD lock held.
  sim::lcd_register_commands();
  auto& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  // Sizes are stored less one so that the largest fits its field: 960 samples become 960 / 16 - 1
  // = 59, and the limit of 1024 becomes 63, which just fills six bits.
  uint32_t t0 = ((uint32_t)(panel->hbp - 1) << 24) | ((uint32_t)(panel->hfp - 1) << 16) |
                ((uint32_t)(panel->hsw - 1) << 10) | ((uint32_t)(panel->samples_per_line / 16 - 1) << 4);
  // The vertical porches go in unreduced, hence their limit of 255 where the horizontal ones allow
  // 256.
  uint32_t t1 = ((uint32_t)panel->vbp << 24) | ((uint32_t)panel->vfp << 16) |
                ((uint32_t)(panel->vsw - 1) << 10) | (uint32_t)(panel->lines - 1);
  sim::reg_locked(l, LCD_CTRL_RASTER_TIMING0) = t0;
  sim::reg_locked(l, LCD_CTRL_RASTER_TIMING1) = t1;
  sim::reg_locked(l, LCD_CTRL_BASE + 0x04) = (uint32_t)cfg->clock_divisor << 8 | 1;  // raster mode
  sim::reg_locked(l, LCD_CTRL_BASE + 0x40) = (uint32_t)cfg->dma_burst << 4;
  // Overwrites the whole register, so bit 0, the enable bit, is clear until a frame is sent.
  sim::reg_locked(l, LCD_CTRL_RASTER_CONTROL) = cfg->mode == LCD_HAL_MODE_ACTIVE ? 0x80 : 0;
  l.configured = true;
  return 0;
}

// Refuses until lcd_hal_init() has succeeded. A frame is taken by pointer, and kLineBytes *
// LCD_HEIGHT bytes of it are read later; a palette is copied at once, so its buffer may be reused
// after the call.
int lcd_hal_blit(int what, const void* data) {
  if (!data) return -1;
  auto& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  if (!l.configured) return -1;
  if (what == LCD_HAL_BLIT_FRAME) {
    l.shown = static_cast<const uint8_t*>(data);
    l.running = true;
    ++l.blits;
    sim::reg_locked(l, LCD_CTRL_RASTER_CONTROL) |= 1;  // raster enabled
    sim::frame_moved();
    return 0;
  }
  if (what == LCD_HAL_BLIT_PALETTE) {
    auto* p = static_cast<const uint8_t*>(data);
    l.palette.assign(p, p + LCD_HAL_PALETTE_BYTES);
    sim::frame_moved();
    return 0;
  }
  return -1;
}

// Undoes the packing of lcd_hal_init(): a stored 59 gives (59 + 1) * 16 = 960. Before any init the
// registers are zero, which reads as 16 samples by 1 line, still with a return of 0.
int lcd_hal_get_size(uint16_t* samples_per_line, uint16_t* lines) {
  if (!samples_per_line || !lines) return -1;
  auto& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  uint32_t t0 = sim::reg_locked(l, LCD_CTRL_RASTER_TIMING0);
  uint32_t t1 = sim::reg_locked(l, LCD_CTRL_RASTER_TIMING1);
  *samples_per_line = (uint16_t)((((t0 >> 4) & 0x3F) + 1) * 16);
  *lines = (uint16_t)((t1 & 0x3FF) + 1);
  return 0;
}

int lcd_hal_stop() {
  auto& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  // Copied before the pointer is dropped, because the firmware may reuse its buffer after the
  // stop. A second stop finds no live buffer and keeps the first copy.
  if (l.running && l.shown) l.frozen.assign(l.shown, l.shown + sim::kLineBytes * sim::LCD_HEIGHT);
  l.running = false;
  l.shown = nullptr;
  sim::reg_locked(l, LCD_CTRL_RASTER_CONTROL) &= ~1u;
  sim::frame_moved();
  return 0;
}

namespace sim {

// ---------------------------------------------------------------- panel

void lcd_panel_gpio(int line, int level) {
  // Made 0 or 1, since levels are compared for edges and the data level is shifted into the word
  // as one bit.
  level = level ? 1 : 0;
  Lcd& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  switch (line) {
    case LCD_GPIO_RESET:
      // Only the falling edge resets; holding the line low does not log again.
      if (l.rst && !level) {
        panel_reset_locked(l);
        l.log.push_back({PanelEvent::Reset, 0, 0, now_ns()});
      }
      l.rst = level;
      break;
    case LCD_GPIO_CHIP_SELECT:
      if (l.cs && !level) {
        l.in_transfer = true;
        l.bits = 0;
        l.word = 0;
      } else if (!l.cs && level && l.in_transfer) {
        end_transfer_locked(l);
      }
      l.cs = level;
      break;
    case LCD_GPIO_CLOCK:
      // the panel takes the data line on the rising edge of the clock
      if (!l.clk && level && l.in_transfer && l.rst) {
        // Most significant bit first: after 24 clocks the first bit taken stands at bit 23.
        l.word = (l.word << 1) | (uint32_t)l.data;
        ++l.bits;
      }
      // Kept up to date outside transfers too, or the next edge would be misjudged.
      l.clk = level;
      break;
    case LCD_GPIO_DATA:
      l.data = level;
      break;
    default:
      break;
  }
}

std::vector<PanelRecord> lcd_panel_log() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().log;
}

void lcd_panel_log_clear() {
  std::lock_guard<std::mutex> lk(L().mx);
  L().log.clear();
}

std::vector<std::pair<uint16_t, uint16_t>> lcd_panel_writes() {
  std::lock_guard<std::mutex> lk(L().mx);
  std::vector<std::pair<uint16_t, uint16_t>> v;
  // Keeps the order of the writes, and repeated writes to one register.
  for (auto& r : L().log)
    if (r.kind == PanelEvent::Write) v.emplace_back(r.reg, r.value);
  return v;
}

uint16_t lcd_panel_register(uint8_t reg) {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().panel_regs[reg];
}

// Read off register 9 by exact match. A panel reset clears the registers and so reports Off.
PanelPower lcd_panel_power() {
  std::lock_guard<std::mutex> lk(L().mx);
  uint16_t r9 = L().panel_regs[9];
  if (r9 == 0x4A55) return PanelPower::DisplayOn;
  if (r9 == 0x4055) return PanelPower::Powered;
  return PanelPower::Off;
}

bool lcd_panel_in_reset() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().rst == 0;
}

// ---------------------------------------------------------------- DAC

uint32_t lcd_dac_value(int which) {
  std::lock_guard<std::mutex> lk(L().mx);
  // An unknown channel reads as 0, the same as a channel set to 0.
  return which == 0 ? L().dac[0] : which == 1 ? L().dac[1] : 0;
}

std::vector<std::pair<int, uint32_t>> lcd_dac_log() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().dac_log;
}

// ---------------------------------------------------------------- controller

bool lcd_raster_running() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().running;
}

int lcd_blit_count() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().blits;
}

const void* lcd_shown_buffer() {
  std::lock_guard<std::mutex> lk(L().mx);
  // The lock is released on return, so the raster may have stopped before the caller uses the
  // pointer.
  return L().running ? L().shown : nullptr;
}

std::vector<uint8_t> lcd_palette() {
  std::lock_guard<std::mutex> lk(L().mx);
  return L().palette;
}

// Packs the frame to three bytes a pixel, keeping the high byte of each sample: pixel 2 starts at
// byte 12 of its line, and bytes 12, 14 and 16 go to output bytes 6, 7 and 8. With no picture the
// result is black at full size.
std::vector<uint8_t> lcd_snapshot_rgb() {
  std::vector<uint8_t> rgb((size_t)LCD_WIDTH * LCD_HEIGHT * 3, 0);
  Lcd& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  const uint8_t* fb = picture_locked(l);
  if (!fb) return rgb;
  for (int y = 0; y < LCD_HEIGHT; ++y) {
    const uint8_t* line = fb + (size_t)y * kLineBytes;
    uint8_t* out = rgb.data() + (size_t)y * LCD_WIDTH * 3;
    for (int x = 0; x < LCD_WIDTH; ++x) {
      const uint8_t* px = line + (size_t)x * kPixelBytes;
      out[x * 3 + 0] = px[0];  // high byte of the red sample
      out[x * 3 + 1] = px[2];
      out[x * 3 + 2] = px[4];
    }
  }
  return rgb;
}

// Waits until the count differs from `seen`, at most max_ms. A caller passes back the last result,
// so a change made between two calls ends the next wait at once. A result equal to `seen` means
// the time ran out; several changes may show as one.
uint64_t lcd_frame_wait(uint64_t seen, int max_ms) {
  std::unique_lock<std::mutex> lk(g_frame_mx);
  g_frame_cv.wait_for(lk, std::chrono::milliseconds(max_ms), [&] { return g_frame_count != seen; });
  return g_frame_count;
}

int lcd_add_frame_hook(std::function<void()> fn) {
  if (!fn) return -1;
  std::lock_guard<std::mutex> lk(g_frame_mx);
  g_frame_hooks.emplace_back(g_next_frame_hook, std::move(fn));
  return g_next_frame_hook++;
}

// An unknown handle is ignored. A hook that frame_moved() has already copied may still run once
// after this returns.
void lcd_remove_frame_hook(int handle) {
  std::lock_guard<std::mutex> lk(g_frame_mx);
  for (auto it = g_frame_hooks.begin(); it != g_frame_hooks.end(); ++it)
    if (it->first == handle) {
      g_frame_hooks.erase(it);
      return;
    }
}

bool lcd_snapshot_png(const std::string& path) {
  return png_write_rgb(path, LCD_WIDTH, LCD_HEIGHT, lcd_snapshot_rgb());
}

bool png_write_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
#ifdef SIM_HAVE_PNG
  // libpng works out how much to read from width and height alone, so a short buffer would be read
  // past its end. A 320x240 picture needs 230400 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != (size_t)width * (size_t)height * 3) {
    vx::printf("png: picture of %dx%d does not match its %zu bytes\n", width, height, rgb.size());
    return false;
  }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)width;
  img.height = (png_uint_32)height;
  img.format = PNG_FORMAT_RGB;
  // The stride of 0 tells libpng that the rows are packed without padding.
  if (!png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    vx::printf("png: cannot write %s: %s\n", path.c_str(), img.message);
    png_image_free(&img);
    return false;
  }
  return true;
#else
  (void)width; (void)height; (void)rgb;
  vx::printf("png: %s not written: the simulated target was built without libpng\n", path.c_str());
  return false;
#endif
}

bool png_read_rgb(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
#ifdef SIM_HAVE_PNG
  if (!width || !height || !rgb) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    png_image_free(&img);
    return false;
  }
  // Must come before PNG_IMAGE_SIZE, which depends on it; libpng converts whatever the file holds
  // to this format.
  img.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  *width = (int)img.width;
  *height = (int)img.height;
  return true;
#else
  (void)path; (void)width; (void)height; (void)rgb;
  return false;
#endif
}

void lcd_register_commands() {
  shell_add_command("lcdshot", cmd_lcdshot, "lcdshot FILE.png: writes the LCD picture to a file");
}

// Goes further than the target's reset hook: it also forgets the kept picture, the logs and the
// DAC values. Frame hooks stay, and the frame count moves on instead of restarting, so waiting
// watchers notice.
void lcd_model_reset() {
  Lcd& l = L();
  std::lock_guard<std::mutex> lk(l.mx);
  std::memset(l.regs, 0, sizeof l.regs);
  l.configured = false;
  l.running = false;
  l.shown = nullptr;
  l.blits = 0;
  l.palette.clear();
  l.frozen.clear();
  // Back to idle high, so that the first low level is seen as a falling edge.
  l.clk = l.data = l.cs = l.rst = 1;
  panel_reset_locked(l);
  l.log.clear();
  l.dac[0] = l.dac[1] = 0;
  l.dac_log.clear();
  frame_moved();
}

}  // namespace sim
