// The upgrade's console texts (the task environment's debug output) and its
// trace lines under the platform's trace key "UPGR" (the console while that
// key is not registered). Internal to the upgrade modules.
#pragma once

void upg_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void upg_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
