// The one upgrade-request record, the progress byte and the graphical-upgrade
// flag (see upgrade_param.h).
#include "pform/application/prov/upgrade_param.h"

#include <atomic>

#include "pform/application/prov/upgrade_state.h"

UpgradeParam upgrade_param;
uint8_t upgrade_progress = 0;

namespace {
std::atomic<int> g_phone_mode{0};
}

namespace {
uint32_t read_running() { return upgrade_param.running; }
}  // namespace

void upgrade_set_running(uint32_t running) {
  upgrade_register_running_reader(read_running);
  upgrade_param.running = running;
}
void set_phone_upgrade(int mode) { g_phone_mode = mode; }
int get_phone_upgrade() { return g_phone_mode.load(); }
