// The address translation set-up: the configuration text, the module's
// start and the static forwards of the configuration record's ten TCP and
// ten UDP slots. A forward maps a port to the same port on the PC side.
#include "pform/application/net/nat_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pform/application/main/main_mcb.h"
#include "pform/application/net/netutl.h"
#include "pform/application/prov/appconfig.h"
#include "vx_io.h"
#include "vx_nat.h"
#include "vx_net.h"

// Builds the NAT module's configuration text, starts the module with it and then loads the stored
// port forwards. natModuleInit picks the WAN interface and natModuleConfig writes the text into
// this shared buffer, which has to be filled before natInit reads it. Static translation is
// switched on before the first forward is added. A slot must pass the bounded copy, the address
// check and the digit check; one that fails is skipped without a message.
char nat_configuration_text[NAT_CONFIGURATION_TEXT_SIZE];

namespace {

constexpr int kSlots = 10;

// The two %s take the interface name and then the global address, in the order of the snprintf
// arguments in natModuleConfig. Static entries are off in this text; natModuleInit turns them on
// by a call after natInit.
const char* const kTemplate =
    "[[ NAT Application = Section Start ]]\n"
    "NAT = enabled\n"
    "NAT Single Global Address = enabled\n"
    "NAT IP Port Enable = 0, enabled\n"
    "NAT IP Port Interface = 0, %s\n"
    "NAT IP Port Type = 0, global\n"
    "NAT IP Port Enable = 1, enabled\n"
    "NAT IP Port Interface = 1, cpmac1\n"
    "NAT IP Port Type = 1, local\n"
    "NAT Dynamic Global Address = enabled\n"
    "NAT Filter Non Corporate Addresses = enabled\n"
    "NAT Unknown Protocol Filter = disabled\n"
    "NAT Printf = disabled\n"
    "NAT Printf Initialization = disabled\n"
    "NAT Printf Debug = disabled\n"
    "NAT Printf Trace = enabled\n"
    "NAT Printf Data = disabled\n"
    "NAT Printf Error = disabled\n"
    "NAT Logging = disabled\n"
    "NAT Logging Initialization = disabled\n"
    "NAT Logging Trace = disabled\n"
    "NAT Logging Data = disabled\n"
    "NAT Static Entries Enabled = disabled\n"
    "NAT ICMP Default Address = %s\n";

// A slot's text, cut at its field's end.
void field(char* out, size_t size, const char* in, size_t width) {
  // Stops at the field's width as well as at a zero byte, so a source that fills its field without
  // a terminator is not overrun.
  size_t n = 0;
  while (n < width && n < size - 1 && in[n]) ++n;
  std::memcpy(out, in, n);
  out[n] = 0;
}

}  // namespace

int _isnums(const char* text) {
  // Null and empty texts pass; an empty port then converts to 0, which natModuleInit treats as no
  // forward.
  if (!text) return 1;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

int nat_address_valid(const char* t) {
  // Seven characters is the shortest full address, such as 1.2.3.4.
  if (!t || std::strlen(t) < 7) return 0;
  int dots = 0;
  for (const char* p = t; *p; ++p) {
    if (*p == '.') {
      ++dots;
      // A digit must follow each dot, which refuses "10..1.2" and a trailing dot, and gives atoi
      // below a number to read.
      if (p[1] < '0' || p[1] > '9') return 0;
    } else if (*p < '0' || *p > '9') {
      return 0;
    }
  }
  if (dots != 3) return 0;
  uint32_t a = vx::inet_addr(t);
  if (a == 0xFFFFFFFFu) return 0;
  const char* last = std::strrchr(t, '.') + 1;
  return std::atoi(last) != 0 ? 1 : 0;
}

void natModuleConfig(const char* interface_name, int mode) {
  // Stays in the text when neither PPP nor the interface yields an address.
  char global[20] = "0.0.0.0";
  if (mode == 3) {
    const char* p = ppp_get_localAddr();
    if (p) field(global, sizeof global, p, sizeof global - 1);
  } else {
    uint32_t a = 0;
    if (hwu_get_ip_address(&a) == 0) nwx_inet_ntoa_b(a, global);
  }
  std::snprintf(nat_configuration_text, sizeof nat_configuration_text, kTemplate, interface_name, global);
}

void natModuleInit(int mode) {
  const char* ifname = "cpmac0";
  if (mode == 3 && ppp_get_ifName()) ifname = ppp_get_ifName();
  natModuleConfig(ifname, mode);
  vx::natInit(nat_configuration_text);
  if (vx::natFtpInit(21) != 0) vx::printf("NAT FTP ALG initialization failed!\n");
  vx::natStaticXlatEnable(1);
  gw_config_record* rec = appConfig_get_config_record();
  if (!rec) return;
  for (int i = 0; i < kSlots; ++i) {
    char tcp_addr[GW_MAP_ADDR + 1], tcp_port[GW_MAP_PORT + 1], udp_addr[GW_MAP_ADDR + 1], udp_port[GW_MAP_PORT + 1];
    field(tcp_addr, sizeof tcp_addr, rec->tcp_map_addr[i], GW_MAP_ADDR);
    field(tcp_port, sizeof tcp_port, rec->tcp_map_port[i], GW_MAP_PORT);
    field(udp_addr, sizeof udp_addr, rec->udp_map_addr[i], GW_MAP_ADDR);
    field(udp_port, sizeof udp_port, rec->udp_map_port[i], GW_MAP_PORT);
    // A refused address is blanked, which makes the length test before the add fail for that slot.
    if (!nat_address_valid(tcp_addr)) tcp_addr[0] = 0;
    if (!nat_address_valid(udp_addr)) udp_addr[0] = 0;
    // The port is reduced to 16 bits: "8080" stays 8080, while "65536" becomes 0 and is dropped,
    // as is a text with other characters.
    int tport = _isnums(tcp_port) ? (int)(std::strtoul(tcp_port, nullptr, 10) % 65536) : 0;
    int uport = _isnums(udp_port) ? (int)(std::strtoul(udp_port, nullptr, 10) % 65536) : 0;
    if (std::strlen(tcp_addr) >= 6 && tport) vx::natTcpStaticAdd(tcp_addr, tport, tport);
    if (std::strlen(udp_addr) >= 6 && uport) vx::natUdpStaticAdd(udp_addr, uport, uport);
  }
}
