// The NAT type's Ethernet set-up and the build information of the board
// support package.
#include "bsp/board_net_type.h"

#include "bsp/board_startup.h"
#include "target/board.h"
#include "vx_io.h"

namespace {
constexpr uint32_t kMacResetBits = 0x1C620000;
constexpr uint32_t kSwitchPortReg = 0xA8642884;
constexpr uint32_t kSwitchOutOfPath = 0x010000CE;
constexpr uint32_t kCpuClockHz = 162000000;
}  // namespace

// The reset register is read and ORed so that the reset bits of other blocks stay as they are,
// while the switch port register is overwritten whole.
void sysDisableESwitchEnableCPMAC() {
  mmio_write32(RESET_CTRL_REG, mmio_read32(RESET_CTRL_REG) | kMacResetBits);
  mmio_write32(kSwitchPortReg, kSwitchOutOfPath);
}

void psp_build_info() {
  vx::printf("\n\tPSP4.1V running on Unknown Board.\n");
  vx::printf("\tMIPS Running at %.1f MHz.\n", kCpuClockHz / 1e6);
  // The bus clock is asked for at call time, unlike the constant processor clock above; dividing
  // by 1e6 gives the double that %.1f needs.
  vx::printf("\tVBUS Running at %.1f MHz.\n", tnetv1050_vbus_freq_get() / 1e6);
  vx::printf("\tThe following modules are included in this build : \n");
  // These flags follow DRN48XX_set_network_type: type 1 lists both MACs and no switch, another
  // type only the switch.
  if (DRN_TNETV1050_CPMAC0) vx::printf("\t\t- CPMAC(Unit 0)\n");
  if (DRN_TNETV1050_CPMAC1) vx::printf("\t\t- CPMAC(Unit 1)\n");
  vx::printf("\t\t- Keypad Driver\n");
  if (DRN_TNETV1050_ESWITCH) vx::printf("\t\t- Ethernet Switch Driver\n");
  if (env_initialized) vx::printf("\n\tPSP VxWorks image built with bootloader env support\n");
}
