// Own-address getters of the network set-up.
#include "pform/application/net/netutl.h"

#include <cstring>

#include "bsp/flash/sys_env.h"
#include "bsp/net/sys_enet.h"
#include "pform/application/prov/appconfig.h"
#include "vx_net.h"

namespace {
// The WAN interface of the switch type (the three-port switch's CPU port).
const char kWanInterface[] = "esw3";
}

int netutl_get_ip_address(uint32_t* out) {
  char text[18] = {0};
  if (!out || vx::ifAddrGet(kWanInterface, text) != 0) return -1;
  uint32_t a = vx::inet_addr(text);
  if (a == 0xFFFFFFFFu) return -1;
  *out = a;
  return 0;
}

int hwu_get_ip_address(uint32_t* out) { return netutl_get_ip_address(out); }

int hwu_get_mac_address(uint8_t* out) {
  uint8_t clone[13] = {0};
  if (appCheck_MacClone(clone) && std::strlen(reinterpret_cast<char*>(clone)) == 12)
    return sysEnetAddr2Cvt(out, reinterpret_cast<char*>(clone));
  return sysEnetAddrCvt(out, sys_getenv("HWA_0"));
}
