// The start and restart of the firmware on the simulated target, as the
// operating system offers them: the application entry it calls once it is up
// (the firmware defines it), and the hooks it runs when it restarts, through
// which a driver or a store forgets what it made before.
#pragma once
#include <functional>

// The firmware's application entry (defined by the bring-up).
void usrAppInit();

namespace sim {
// Runs `hook` after the tasks have stopped at every restart of the kernel
// (a board reset, or a test's power cycle), so that what the firmware made
// is forgotten as at power-on.
void add_reset_hook(std::function<void()> hook);
}  // namespace sim
