// The boot mode the board start-up chose from the keys held at power-on:
// the start-up sets it, the keypad driver and MAIN read it.
#pragma once
#include <cstdint>

// 0 normal, 1 diagnostic self-test, 2 configuration set-up menu, 3 Ethernet test menu.
extern uint8_t BOOT_KEY;
