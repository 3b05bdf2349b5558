// The application entry that the operating system calls once it is up (the
// firmware defines it), and the boot of the simulated target around it.
#pragma once

// Defined by the firmware's board start-up.
void usrAppInit();

namespace sim {
// Powers the target on: kernel services, then the firmware entry.
void power_on();
}  // namespace sim
