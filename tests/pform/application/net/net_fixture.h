// The telephone's network set-up on a fresh flash: the storage start-up,
// the boot environment with a MAC address and the DHCP mode, the platform's
// control block in that mode, and the manual clock.
#pragma once
#include <cstring>
#include <string>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_fixture.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/net_start.h"

constexpr const char kPhoneMac[] = "00:11:22:33:44:55";

class NetWorldTest : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
    EnvInit();
    sysClkRateSet(500);
    std::memset(&main_mcb, 0, sizeof main_mcb);
    BOOT_KEY = 0;
    sys_setenv("HWA_0", kPhoneMac);
    sys_setenv("NETWORK_MODE", "DHCP");
    main_mcb.network.network_mode = 2;
    DRN48XX_set_network_type(0);
    dhcpc_forget();
  }
  void TearDown() override {
    net_register_upper(nullptr);
    FreshFlashTest::TearDown();
  }
  static std::string env(const char* key) {
    const char* v = sys_getenv(key);
    return v ? v : "<none>";
  }
};
