// The platform's part in the administrator's shell: it hands the settings
// commands what they reach in the platform (the trace keys, the log switches,
// the call-audio volumes of main_mcb) and puts the setting accessors,
// validators, server-slot operations, factory reset, SRTP aids and test aids
// on the target shell.
#pragma once

// Called once while the control block is built (app_initialize_main).
void platform_shell_init();
// Sets every trace key of the platform to the level at once.
void platform_set_trace_level(int level);
