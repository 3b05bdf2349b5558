// The Ethernet test that keys held at power-on select (boot mode 3): on the
// text panel a technician forces the LAN PHY to a speed and duplex and sends
// test frames for a chosen number of seconds. MAIN hands it every key press
// and release with the keypad's key index (255: CANCEL or LEFT held).
#pragma once
#include <cstdint>

// Enters the main menu (state 108) and shows it.
void menu_eim_start();
void menu_eim_keydown(uint32_t key);
void menu_eim_keyup(uint32_t key);

extern uint8_t EIM_SELECTED_MODE;    // the PHY mode last chosen, 1..5
extern uint32_t EIM_SEND_DURATION;   // seconds of sending
extern const char* const EIM_SELECT_MODE[4];
extern const char* const EIM_SELECT_SPEED[6];

// The network set-up's PHY test, which registers when it starts: forcing the
// LAN PHY (1 10 Mbit/s half duplex, 2 10 full, 3 100 half, 4 100 full, 5
// autonegotiation) and sending the test frames for some seconds. Until it
// registers both say so on the console and do nothing.
struct eim_phy_services {
  int (*phy_test)(int mode);
  int (*phy_send)(int seconds);
};
void eim_register_phy(const eim_phy_services* services);
