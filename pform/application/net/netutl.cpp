// Own-address getters, the link word and the link monitor of the network
// set-up, and its address wrappers.
#include "pform/application/net/netutl.h"

#include <cstdio>
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/net/boot_line.h"
#include "bsp/net/sys_enet.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/net_start.h"
#include "pform/application/prov/appconfig.h"
#include "target/board.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Answers what the telephone's own address, mask, gateway, MAC address and link state are, and
// runs the task that waits for the first LAN link. The hwu_ getters use the PPP values while
// ppp_in_use holds, and otherwise fall through to the netutl_ ones, which ask the WAN interface or
// the gateway kept here. Link readings go through eimLinkConfigShow, which chooses the CPMAC or
// the switch version by network type. The monitor task polls that word and calls the registered
// upper layer once. Addresses travel in network order.
uint32_t CpmacLinkStatus = 0;
// Cleared before the start callback runs, while eim_finished is set after it returns; the first
// prevents a second start, the second ends the loop.
volatile int eim_first_time = 1;
volatile int eim_finished = 0;

namespace {
uint32_t g_gateway = 0;  // network order; 0 until applied
// Kept apart from the value so that an applied gateway of 0 differs from none applied; only the
// latter falls back to IPA_GATEWAY.
bool g_gateway_known = false;
// A new power-on: no gateway applied yet.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               g_gateway = 0;
                               g_gateway_known = false;
                             }),
                             true);

// Shared by the address and mask getters. The caller's variable is written only on success, and
// all ones counts as a failure because inet_addr uses it as its error value.
int address_of(int (*get)(const char*, char*), uint32_t* out) {
  char text[18] = {0};
  if (!out || get(netutl_wan_interface(), text) != 0) return -1;
  uint32_t a = vx::inet_addr(text);
  if (a == 0xFFFFFFFFu) return -1;
  *out = a;
  return 0;
}

// A task entry takes ten arguments, so this adapter drops them.
void eim_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  EimStart();
}
}  // namespace

const char* netutl_wan_interface() { return DRN48XX_get_network_type() == 1 ? "cpmac0" : "esw3"; }

// In mode PPPD, once the PPP addresses are in use, the telephone's address
// and gateway are those IPCP negotiated, on a point-to-point link.
static bool ppp_in_use() { return main_mcb.network.network_mode == 3 && main_mcb.ppp_addr_in_use; }

static int ppp_address(const char* text, uint32_t* out) {
  uint32_t a = vx::inet_addr(text);
  if (!out || a == 0xFFFFFFFFu) return -1;
  *out = a;
  return 0;
}

int netutl_get_ip_address(uint32_t* out) { return address_of(vx::ifAddrGet, out); }
int hwu_get_ip_address(uint32_t* out) {
  if (ppp_in_use()) return ppp_address(main_mcb.ppp_local_addr, out);
  return netutl_get_ip_address(out);
}
int netutl_get_netmask(uint32_t* out) { return address_of(vx::ifMaskGet, out); }
int hwu_get_netmask(uint32_t* out) {
  // Set directly because address_of refuses all ones, which is the correct mask here.
  if (ppp_in_use()) {  // a point-to-point link: a host mask
    if (!out) return -1;
    *out = 0xFFFFFFFFu;
    return 0;
  }
  return netutl_get_netmask(out);
}

int netutl_get_gateway(uint32_t* out) {
  uint32_t g = g_gateway;
  if (!g_gateway_known) {
    // before the set-up applied one, the configured gateway
    uint32_t env = vx::inet_addr(sys_getenv("IPA_GATEWAY"));
    if (env == 0xFFFFFFFFu) return -1;
    g = env;
  }
  if (out) *out = g;
  return (int)g;
}
int hwu_get_gateway_ip_address(uint32_t* out) {
  if (ppp_in_use()) {
    uint32_t g = 0;
    if (ppp_address(main_mcb.ppp_remote_addr, &g) != 0) return -1;
    if (out) *out = g;
    return (int)g;
  }
  return netutl_get_gateway(out);
}
int hwu_get_gateway_address(uint32_t* out) { return hwu_get_gateway_ip_address(out); }
void netutl_set_gateway(uint32_t gateway) {
  g_gateway = gateway;
  g_gateway_known = true;
}

int hwu_set_ip_address(uint32_t) { return 0; }
int hwu_set_netmask(uint32_t) { return 0; }
int hwu_set_gateway_ip_address(uint32_t) { return 0; }

int hwu_get_mac_address(uint8_t* out) {
  uint8_t clone[13] = {0};
  // The clone is used only as a text of exactly 12 characters, which with its terminator fills the
  // 13 bytes; otherwise HWA_0 decides.
  if (appCheck_MacClone(clone) && std::strlen(reinterpret_cast<char*>(clone)) == 12)
    return sysEnetAddr2Cvt(out, reinterpret_cast<char*>(clone));
  return sysEnetAddrCvt(out, sys_getenv("HWA_0"));
}

int hwu_set_mac_address(const char* text) { return text && sys_setenv("HWA_0", text) >= 0 ? 0 : -1; }

uint32_t cpmacLinkShow(int print) {
  uint32_t w = board_eth_port_status();
  // Only the two link-up bits are taken over, the rest keep their former value. Starting from 0, a
  // port word of 0x80E0 gives 0x8080, so speed and duplex must be read from board_eth_port_status.
  CpmacLinkStatus = (CpmacLinkStatus & ~0x8080u) | (w & 0x8080u);
  if (print) {
    vx::printf(CpmacLinkStatus & 0x80 ? "CPMAC 0 Link up\n" : "CPMAC 0 Link down\n");
    vx::printf(CpmacLinkStatus & 0x8000 ? "CPMAC 1 Link up\n" : "CPMAC 1 Link down\n");
  }
  return CpmacLinkStatus;
}

int showCpmacConfig(int unit) {
  if (unit != 0 && unit != 1) {
    vx::printf("showCpmacConfig: no cpmac unit %d (0 LAN, 1 PC)\n", unit);
    return -1;
  }
  if (DRN48XX_get_network_type() != 1) vx::printf("cpmac%d: not in use (the switch carries the ports)\n", unit);
  // the station address the network set-up programmed (net_start), else the board's
  uint8_t mac[6] = {0};
  // Follows the addressing of net_start: unit 0 adds nothing, unit 1 adds one to the last byte.
  if (hwu_get_mac_address(mac) == 0) mac[5] = uint8_t(mac[5] + unit);
  else sysEnetAddrGet(unit, mac);
  vx::printf("cpmac%d: station address %02x:%02x:%02x:%02x:%02x:%02x\n", unit, mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
  // Moves the PC port's byte down, 0x8000 to 0x80, so the same masks serve both units.
  uint32_t b = unit ? board_eth_port_status() >> 8 : board_eth_port_status();
  if (b & 0x80)
    vx::printf("cpmac%d: link up, %s, %s\n", unit, b & 0x40 ? "100 Mbps" : "10 Mbps", b & 0x20 ? "full duplex" : "half duplex");
  else
    vx::printf("cpmac%d: link down\n", unit);
  return 0;
}

uint32_t esw_eimLinkConfigShow(int print) {
  uint32_t w = board_eth_port_status();
  if (!print) return w;
  const char* names[2] = {"Port 1(LAN)", "Port 2(PC)"};
  for (int p = 0; p < 2; ++p) {
    uint32_t b = p ? w >> 8 : w;
    if (b & 0x80)
      vx::printf("%s Link UP %s%s", names[p], b & 0x40 ? "with 100 Mbps " : "with 10 Mbps ",
                 b & 0x20 ? "FULL DUPLEX\n" : "HALF DUPLEX\n");
    else
      vx::printf("%s Link DOWN \n", names[p]);
  }
  // The printing form does not return the link word, and 1 has the 0x80 bit clear; code that tests
  // the link must pass 0, as app_get_link_status does.
  return 1;
}

uint32_t eimLinkConfigShow(int print) {
  return DRN48XX_get_network_type() == 1 ? cpmacLinkShow(print) : esw_eimLinkConfigShow(print);
}

int app_get_link_status() { return (eimLinkConfigShow(0) & 0x80) ? 1 : 0; }

int EimMonitorTask_create() {
  // Priority 1 is near the most urgent in VxWorks, so the loop in EimStart must keep sleeping
  // between its readings.
  return taskSpawn("tCheckeim", 1, 0, 2048, eim_entry) == ERROR ? -1 : 0;
}

// Sleeps before each reading, so the earliest start is about two seconds after the task begins.
// The link is not read again after the second wait. The callback runs on this task and holds it
// until it returns.
void EimStart() {
  while (!eim_finished) {
    taskDelay(sysClkRateGet());
    if ((eimLinkConfigShow(0) & 0x80) && eim_first_time) {
      eim_first_time = 0;
      taskDelay(sysClkRateGet());
      net_upper().app_start_network_config();
      eim_finished = 1;
    }
  }
}

// The upper 16 bits are dropped first: 0x12345 is converted as 0x2345.
uint16_t nwx_htons(uint32_t v) { return htons((uint16_t)(v & 0xFFFF)); }
uint16_t nwx_ntohs(uint32_t v) { return ntohs((uint16_t)(v & 0xFFFF)); }
uint32_t nwx_htonl(uint32_t v) { return htonl(v); }
uint32_t nwx_ntohl(uint32_t v) { return ntohl(v); }

// The buffer needs at least 16 bytes, for 15 characters and the terminator.
char* nwx_inet_ntoa_b(uint32_t address, char* buffer) {
  in_addr a{address};
  vx::inet_ntoa_b(a, buffer);
  return buffer;
}

uint32_t nwx_inet_addr(const char* text) { return vx::inet_addr(text); }

void parse_ip_addr(const char* text, uint8_t* out) {
  if (!text || !out) return;
  int byte = 0;
  const char* p = text;
  while (*p && byte < 4) {
    unsigned v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') { v = v * 10 + (unsigned)(*p - '0'); ++p; ++digits; if (v > 9999) break; }
    if (digits && v < 256) out[byte] = (uint8_t)v;
    ++byte;
    if (*p) ++p;
  }
}

int netutl_address_valid(uint32_t a) {
  uint32_t h = ntohl(a);
  if (h == 0 || h == 0xFFFFFFFFu || (h & 0xFF) == 0 || (h >> 28) == 0xE) return 0;
  return 1;
}
