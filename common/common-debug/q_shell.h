// The core library's functions that only the target shell calls (trace
// module, debug-print switches, time), made reachable by name.
#pragma once

void q_debug_shell_symbols_register();
