// The LAN and PC ports' PHYs of the simulated board: the mode the firmware
// forces on a port (1 10 Mbit/s half duplex, 2 10 full, 3 100 half, 4 100
// full, 5 autonegotiation) is recorded and read back; nothing else changes.
#pragma once
#include <cstdint>

// Forces a port's PHY (0 LAN, 1 PC); 0, or -1 for a bad port or mode.
int board_eth_phy_set_mode(int port, int mode);
// The mode last forced (5, autonegotiation, at power-on); -1 for a bad port.
int board_eth_phy_mode(int port);

// The CPMAC driver's control call (unit 0 LAN side, 1 PC side). Command
// CPMAC_PRIV_FLAGS changes the driver's private flags: the word's flags are
// set, or cleared when its bit 31 is set. The speed flags force the unit's
// PHY: 0x100000 10 Mbit/s half duplex, 0x200000 10 full, 0x400000 100 half,
// 0x800000 100 full, 0x80000 autonegotiation (one speed at a time; clearing
// the one in force returns to autonegotiation). 0, or -1 for a bad unit or
// command.
constexpr int CPMAC_PRIV_FLAGS = 512;
constexpr uint32_t CPMAC_PRIV_CLEAR = 0x80000000u;
int board_cpmac_ioctl(int unit, int command, uint32_t word);
// The unit's private flags (0 at power-on and for a bad unit).
uint32_t board_cpmac_priv_flags(int unit);
