// The board's LED outputs: the active-low GPIO lines of the key and ring
// LEDs (their history is the line's), the EPLD's LED registers with their
// own history, and the external memory's bank-3 configuration word beside
// them; the "leds" console command.
#include <deque>
#include <mutex>

#include "sim/board.h"
#include "sim/leds.h"
#include "sim/shell.h"
#include "vx_io.h"

namespace sim {
namespace {
// Indexed by the Led value, in the same order as kName: Led 3 is GPIO 6 and prints as "ring
// (first)". Reordering one table without the other would label the wrong line.
constexpr int kGpio[kLedCount] = {4, 5, 3, 6, 7};
const char* const kName[kLedCount] = {"speaker", "hold", "transfer", "ring (first)", "ring (second)"};
constexpr uint32_t kEmifBank3 = 0xA8610A1C;
// Applies to each register separately: the 4,097th write pushes the oldest entry out.
constexpr size_t kHistoryMax = 4096;

struct Epld {
  std::mutex mx;
  uint16_t value[kEpldLeds] = {};
  std::deque<EpldWrite> history[kEpldLeds];
  uint32_t emif = 0;
};

// Built on the first call and never deleted, so the pointer the mapped handlers hold stays valid
// until exit. They capture ee because calling E() while its static is still being initialised
// would re-enter that initialisation.
Epld& E() {
  static Epld* e = [] {
    auto* ee = new Epld;
    mmio_map(kEpldBase, 8 * kEpldLeds, [ee](uint32_t addr) -> uint32_t {
      std::lock_guard<std::mutex> lk(ee->mx);
      uint32_t ofs = addr - kEpldBase;
      // Registers lie 8 bytes apart: offset 16 is register 2, while offset 20 reads as 0 and a
      // write there is ignored.
      return ofs % 8 == 0 ? ee->value[ofs / 8] : 0;
    }, [ee](uint32_t addr, uint32_t v) {
      uint32_t ofs = addr - kEpldBase;
      if (ofs % 8 != 0) return;
      std::lock_guard<std::mutex> lk(ee->mx);
      int n = int(ofs / 8);
      // Only the low 16 bits are kept: 0x12345 is stored as 0x2345.
      ee->value[n] = uint16_t(v);
      ee->history[n].push_back(EpldWrite{now_ns(), uint16_t(v)});
      if (ee->history[n].size() > kHistoryMax) ee->history[n].pop_front();
    });
    mmio_map(kEmifBank3, 4, [ee](uint32_t) -> uint32_t {
      std::lock_guard<std::mutex> lk(ee->mx);
      return ee->emif;
    }, [ee](uint32_t, uint32_t v) {
      std::lock_guard<std::mutex> lk(ee->mx);
      ee->emif = v;
    });
    return ee;
  }();
  return *e;
}
// The registers exist from the start of the program.
const bool g_mapped = (E(), true);

int cmd_leds(int, char**) {
  vx::printf("%s\n", leds_summary().c_str());
  return 0;
}
}  // namespace

void board_leds_console_init() { shell_add_command("leds", cmd_leds, "the LEDs: which are lit"); }

int led_gpio(Led led) { return kGpio[int(led)]; }
const char* led_name(Led led) { return kName[int(led)]; }
bool led_lit(Led led) {
  int g = led_gpio(led);
  // A low level alone is not enough: a line that is an input, or not switched to GPIO, counts as
  // off.
  return gpio_is_gpio(g) && gpio_is_output(g) && gpio_level(g) == 0;
}

std::vector<LedChange> led_history(Led led) {
  std::vector<LedChange> v;
  for (const auto& e : gpio_history(led_gpio(led))) v.push_back(LedChange{e.at, e.level == 0});
  return v;
}
void led_clear_history(Led led) { gpio_clear_history(led_gpio(led)); }

uint16_t epld_led_value(int n) {
  if (n < 0 || n >= kEpldLeds) return 0;
  std::lock_guard<std::mutex> lk(E().mx);
  return E().value[n];
}

std::vector<EpldWrite> epld_led_history(int n) {
  if (n < 0 || n >= kEpldLeds) return {};
  std::lock_guard<std::mutex> lk(E().mx);
  // The copy is made before the lock is released, so later writes do not disturb the caller's
  // list.
  return {E().history[n].begin(), E().history[n].end()};
}

std::string leds_summary() {
  std::string s;
  for (int i = 0; i < kLedCount; ++i) {
    if (i) s += ", ";
    s += std::string(kName[i]) + (led_lit(Led(i)) ? " on" : " off");
  }
  return s;
}

}  // namespace sim
