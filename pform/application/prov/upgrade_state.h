// Whether an upgrade runs: the upgrade procedure and the "dl" download keep
// the running word in their upgrade-request record and register a reader of
// it here when they start; the keypad driver, the error log and the others
// below the upgrade ask through get_upgrade_running().
#pragma once
#include <cstdint>

typedef uint32_t (*upgrade_running_reader)();
void upgrade_register_running_reader(upgrade_running_reader reader);
// The upgrade-running word: non-zero while an upgrade procedure or a "dl"
// download runs; 0 while no reader is registered.
uint32_t get_upgrade_running();
