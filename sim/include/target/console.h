// The console UART as the firmware sees it: a hook its transmit interrupt
// calls with every byte it sends (the task-trace capture uses it).
#pragma once

// Installs the transmit hook (null removes it); one hook at a time.
void sysConsoleTxHookSet(void (*hook)(char c));
