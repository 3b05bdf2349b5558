// The reader of the upgrade-running word that the upgrade registered.
#include "pform/application/prov/upgrade_state.h"

#include <atomic>

namespace {
std::atomic<upgrade_running_reader> g_reader{nullptr};
}

void upgrade_register_running_reader(upgrade_running_reader reader) { g_reader.store(reader); }

uint32_t get_upgrade_running() {
  upgrade_running_reader r = g_reader.load();
  return r ? r() : 0;
}
