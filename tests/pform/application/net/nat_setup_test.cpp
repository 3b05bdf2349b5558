// The address translation set-up without wires: the configuration text for
// the Ethernet and the PPPoE interface, the forwards taken from the record's
// slots, and the address and port checks.
#include "pform/application/net/nat_setup.h"

#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/appconfig.h"
#include "net_fixture.h"
#include "vx_nat.h"
#include "vx_net.h"

namespace {

class NatSetup : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    // The base set-up leaves the network type at 0, so the change to 1 has to come after it.
    DRN48XX_set_network_type(1);
    appConfigRestore();
    // The first test expects this address back as the ICMP default address of cpmac0.
    vx::ifAddrSet("cpmac0", "10.0.0.60");
  }
  // Counts newline characters, so a last line without one is not counted.
  static int line_count(const char* t) {
    int n = 0;
    for (; *t; ++t) n += *t == '\n';
    return n;
  }
};

TEST_F(NatSetup, TheTextNamesTheWanInterfaceAndTheGlobalAddress) {
  natModuleConfig("cpmac0", 2);
  EXPECT_EQ(line_count(nat_configuration_text), 24);
  std::string t = nat_configuration_text;
  // rfind from position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(t.rfind("[[ NAT Application = Section Start ]]\nNAT = enabled\n", 0), 0u);
  EXPECT_NE(t.find("NAT IP Port Interface = 0, cpmac0\n"), std::string::npos);
  EXPECT_NE(t.find("NAT IP Port Interface = 1, cpmac1\n"), std::string::npos);
  EXPECT_NE(t.find("NAT ICMP Default Address = 10.0.0.60\n"), std::string::npos);
  // For PPPoE the name and address come from the ppp setters, not from ifAddrSet, so both are set
  // before the text is built again.
  ppp_set_ifName("ppp0");
  ppp_set_localAddr("10.9.8.7");
  natModuleConfig(ppp_get_ifName(), 3);
  // t is a copy, so it has to be taken again after each natModuleConfig.
  t = nat_configuration_text;
  EXPECT_NE(t.find("NAT IP Port Interface = 0, ppp0\n"), std::string::npos);
  EXPECT_NE(t.find("NAT ICMP Default Address = 10.9.8.7\n"), std::string::npos);
}

TEST_F(NatSetup, OnlyWellFormedSlotsBecomeForwards) {
  struct Slot { const char* addr; const char* port; bool tcp; };
  const Slot kSlots[] = {
      {"192.168.100.5", "8080", true},   // taken
      {"192.168.100.0", "8081", true},   // last octet 0
      {"192.168.100.6", "80a", true},    // not decimal
      {"192.168.100.7", "0", true},      // port 0
      {"192.168.1", "90", true},         // not an address
      {"192.168.100.8", "5060", false},  // taken (UDP)
      {"192.168.100.9", "70000", false}, // taken, modulo 65,536: 4464
  };
  gw_config_record* rec = appConfig_get_config_record();
  // One index runs over both tables: the 5060 row fills UDP slot 5 and leaves TCP slot 5 alone.
  int i = 0;
  for (auto& s : kSlots) {
    std::snprintf(s.tcp ? rec->tcp_map_addr[i] : rec->udp_map_addr[i], GW_MAP_ADDR, "%s", s.addr);
    std::snprintf(s.tcp ? rec->tcp_map_port[i] : rec->udp_map_port[i], GW_MAP_PORT, "%s", s.port);
    ++i;
  }
  // The slots must be filled before this call, which turns them into forwards.
  natModuleInit(2);
  EXPECT_TRUE(vx::natIsRunning());
  EXPECT_EQ(vx::natForwardCount(), 3);
}

TEST_F(NatSetup, AddressAndNumberChecks) {
  struct Case { const char* text; int address; int nums; };
  // Both checks run over every text. An empty text passes as a number although it has no digit,
  // and a full address with last octet 0 is refused as an address.
  const Case kCases[] = {
      {"192.168.100.5", 1, 0}, {"1.2.3.4", 1, 0},     {"1.2.3.0", 0, 0},   {"255.255.255.255", 0, 0},
      {"1.2.3", 0, 0},         {"1..2.3", 0, 0},      {"a.b.c.d", 0, 0},   {"", 0, 1},
      {"8080", 0, 1},          {"80 80", 0, 0},       {"1.2.3.4.5", 0, 0},
  };
  for (auto& c : kCases) {
    EXPECT_EQ(nat_address_valid(c.text), c.address) << c.text;
    EXPECT_EQ(_isnums(c.text), c.nums) << c.text;
  }
}

}  // namespace
