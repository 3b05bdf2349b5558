// Power-on of the simulated target: the kernel's services, then the firmware
// entry the host program installed (the target never names the firmware).
#include "sim/boot.h"

#include <atomic>

#include "sim/sim.h"
#include "vx_io.h"

namespace sim {
namespace {
std::atomic<void (*)()> g_entry{nullptr};
}

void set_firmware_entry(void (*entry)()) { g_entry.store(entry); }

// The board's reset starts the firmware again through this (board.cpp).
void run_firmware_entry() {
  if (auto entry = g_entry.load()) entry();
  else vx::printf("[sim] no firmware entry installed: only the kernel runs\n");
}

void power_on() {
  kernel_start_services();
  run_firmware_entry();
}
}  // namespace sim
