// The network type the system initialisation fixes, the Ethernet blocks it
// uses, and the build information of the board support package.
#include "bsp/board_net_type.h"

#include "bsp/board_startup.h"
#include "target/board.h"
#include "vx_io.h"

uint32_t DRN_NAT_TYPE = 0;
uint32_t DRN_TNETV1050_CPMAC0 = 0;
uint32_t DRN_TNETV1050_CPMAC1 = 0;
uint32_t DRN_TNETV1050_ESWITCH = 1;

namespace {
constexpr uint32_t kMacResetBits = 0x1C620000;
constexpr uint32_t kSwitchPortReg = 0xA8642884;
constexpr uint32_t kSwitchOutOfPath = 0x010000CE;
constexpr uint32_t kCpuClockHz = 162000000;
}  // namespace

void DRN48XX_set_network_type(uint32_t type) {
  DRN_NAT_TYPE = type;
  DRN_TNETV1050_CPMAC0 = DRN_TNETV1050_CPMAC1 = type == 1 ? 1 : 0;
  DRN_TNETV1050_ESWITCH = type == 1 ? 0 : 1;
}

uint32_t DRN48XX_get_network_type() { return DRN_NAT_TYPE; }

void sysDisableESwitchEnableCPMAC() {
  mmio_write32(RESET_CTRL_REG, mmio_read32(RESET_CTRL_REG) | kMacResetBits);
  mmio_write32(kSwitchPortReg, kSwitchOutOfPath);
}

void psp_build_info() {
  vx::printf("\n\tPSP4.1V running on Unknown Board.\n");
  vx::printf("\tMIPS Running at %.1f MHz.\n", kCpuClockHz / 1e6);
  vx::printf("\tVBUS Running at %.1f MHz.\n", tnetv1050_vbus_freq_get() / 1e6);
  vx::printf("\tThe following modules are included in this build : \n");
  if (DRN_TNETV1050_CPMAC0) vx::printf("\t\t- CPMAC(Unit 0)\n");
  if (DRN_TNETV1050_CPMAC1) vx::printf("\t\t- CPMAC(Unit 1)\n");
  vx::printf("\t\t- Keypad Driver\n");
  if (DRN_TNETV1050_ESWITCH) vx::printf("\t\t- Ethernet Switch Driver\n");
  if (env_initialized) vx::printf("\n\tPSP VxWorks image built with bootloader env support\n");
}
