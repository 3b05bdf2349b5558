// The LAN and PC ports' PHYs of the simulated board: the mode the firmware
// forces on a port (1 10 Mbit/s half duplex, 2 10 full, 3 100 half, 4 100
// full, 5 autonegotiation) is recorded and read back; nothing else changes.
#pragma once

// Forces a port's PHY (0 LAN, 1 PC); 0, or -1 for a bad port or mode.
int board_eth_phy_set_mode(int port, int mode);
// The mode last forced (5, autonegotiation, at power-on); -1 for a bad port.
int board_eth_phy_mode(int port);
