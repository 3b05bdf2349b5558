// What the board start-up decides once and the rest of the telephone reads:
// the boot mode chosen by the keys held at power-on and the network type;
// and the SoC's reset, which the board code performs.
#pragma once
#include <cstdint>

// 0 normal, 1 diagnostic self-test, 2 configuration set-up menu, 3 Ethernet test menu.
extern uint8_t BOOT_KEY;

// The network type: 0 switch, 1 NAT.
void DRN48XX_set_network_type(uint32_t type);
uint32_t DRN48XX_get_network_type();
// Sets the network type from NET_NAT_MODE ("TRUE" NAT, anything else the
// switch; a missing or other text is rewritten as "FALSE").
void board_set_network_type_from_env();

// The SoC reset (mode 1 or 2), which first switches the LCD's supply off and
// powers the panel down; -1 for another mode.
int tnetv1050_sys_reset(int mode);
