// The power-on of the simulated target, for the host program and the tests:
// the kernel's services, then the firmware entry the program installed.
#pragma once

#include "target/boot.h"

namespace sim {
// The entry a power-on and a board reset start (the host program installs
// usrAppInit). Without one, the target starts only the kernel's services and
// says so on the console.
void set_firmware_entry(void (*entry)());
// Powers the target on: kernel services, then the firmware entry.
void power_on();
// The same in the root task, as a board reset starts it: the caller goes on
// at once. A program on the manual clock powers on so, since the entry
// waits on the clock that only the caller can move.
void power_on_in_task();
// A program on the manual clock that powers on at the first "clock advance"
// of its console (power_on_if_deferred) rather than at once: what a script
// sets up before it (a window that connects, a key held in it for the
// boot-key menus) is there when the board starts, as at a real power-on.
void power_on_at_first_advance();
// The deferred power-on in the root task, once; nothing otherwise.
void power_on_if_deferred();
}  // namespace sim
