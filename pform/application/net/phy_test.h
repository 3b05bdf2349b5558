// The LAN port's PHY test of the boot-time Ethernet test: forcing the PHY of
// CPMAC 0 to a speed and duplex, and sending numbered test frames for some
// seconds. Both act only in the NAT network type.
#pragma once

// 1 10 Mbit/s half duplex, 2 10 full, 3 100 half, 4 100 full, 5
// autonegotiation; 0 changed (or the switch type), -1 another mode.
int phy_test(int mode);
// Sends 1,024-byte frames (bytes 0, 1, 2 ... modulo 256), one every 2 system
// ticks, until more than `seconds` have passed; returns when done. The
// number of frames sent.
int phy_send(int seconds);
// Registers both with the Ethernet test menu.
void phy_test_register();
