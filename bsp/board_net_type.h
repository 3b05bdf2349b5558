// The board's network type, fixed once by the system initialisation: the
// switch type (the SoC's Ethernet switch carries the LAN, PC and CPU ports)
// or the NAT type (two MACs, LAN side and PC side), and which Ethernet
// blocks it uses.
#pragma once
#include <cstdint>

#include "bsp/board_startup.h"  // DRN48XX_set_network_type, DRN48XX_get_network_type

extern uint32_t DRN_NAT_TYPE;           // 0 switch, 1 NAT
extern uint32_t DRN_TNETV1050_CPMAC0;   // MAC 0 in use (LAN side in NAT type)
extern uint32_t DRN_TNETV1050_CPMAC1;   // MAC 1 in use (PC side in NAT type)
extern uint32_t DRN_TNETV1050_ESWITCH;  // the switch in use

// NAT type: releases both MACs from reset and takes the switch out of the data path.
void sysDisableESwitchEnableCPMAC();
// Target-shell aid: the clocks and the modules of this build.
void psp_build_info();
