// The NAT network type on the wire: the PC port's DHCP server answers
// busybox udhcpc and isc-dhcp-client in "pc", a client the port has not
// seen gets nothing, and the address translation carries a PC's TCP and UDP
// to services in "lan" and a static forward from "lan" to a service in "pc".
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "pform/application/net/dhcp_server.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/nat_setup.h"
#include "pform/application/prov/appconfig.h"
#include "vx_nat.h"
#include "vx_net.h"
#include "wired_fixture.h"

namespace {

class NatPhone : public WiredPhoneTest {
 protected:
  int network_type() const override { return 1; }
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sys_setenv("NETWORK_MODE", "STATIC");
    main_mcb.network.network_mode = 1;
    sys_setenv("DNS1", "192.168.100.1");
    appConfigRestore();
    ASSERT_EQ(vx::ifMaskSet("cpmac0", "255.255.255.0"), 0);
    ASSERT_EQ(vx::ifAddrSet("cpmac0", "10.0.0.60"), 0);
    ASSERT_EQ(vx::routeAdd("0.0.0.0", "10.0.0.1"), 0);
    ASSERT_EQ(vx::ifMaskSet("cpmac1", "255.255.255.0"), 0);
    ASSERT_EQ(vx::ifAddrSet("cpmac1", "192.168.100.1"), 0);
    mac_list_alldelete();
    dhcpEnabled = 1;
    dhcpActive = 0;
    int r = 0;
    spawn_fn("starter", [&] { r = gw_dhcpsInit(nullptr) && gw_dhcpsActivate(); });
    settle();
    ASSERT_EQ(r, 1);
    leases_ = dir_.path + "/leases.txt";
    script_ = dir_.path + "/client.sh";
    std::ofstream s(script_);
    s << "#!/bin/sh\n"
         "case \"$1$reason\" in\n"
         "  bound|BOUND) ;;\n"
         "  *) exit 0 ;;\n"
         "esac\n"
         "ip=${ip:-$new_ip_address}; router=${router:-$new_routers}; dns=${dns:-$new_domain_name_servers}\n"
         "lease=${lease:-$new_dhcp_lease_time}; subnet=${subnet:-$new_subnet_mask}; dev=${interface:-pc0}\n"
         "echo \"bound ip=$ip router=$router dns=$dns lease=$lease subnet=$subnet\" >> " << leases_ << "\n"
         "ip addr add $ip/24 dev $dev\n"
         "ip route add default via $router\n"
         "exit 0\n";
    s.close();
    ::chmod(script_.c_str(), 0755);
  }
  void TearDown() override {
    mac_list_alldelete();
    WiredPhoneTest::TearDown();
  }
  int udhcpc(const net_world::Ns& ns, const char* ifname) {
    std::string out;
    int rc = net_world::run_in(ns, {"busybox", "udhcpc", "-i", ifname, "-f", "-q", "-n", "-t", "3", "-T", "1", "-s",
                                    script_}, &out, 20000);
    log_ += out;
    return rc;
  }
  int dhclient() {
    std::string conf = dir_.path + "/dhclient.conf";
    std::ofstream(conf) << "timeout 10;\nretry 1;\n";
    std::string out;
    int rc = net_world::run_in(pc_, {"dhclient", "-1", "-v", "-cf", conf, "-sf", script_, "-lf",
                                     dir_.path + "/dhclient.leases", "-pf", dir_.path + "/dhclient.pid", "pc0"},
                               &out, 30000);
    log_ += out;
    stop_dhclient();
    return rc;
  }
  // dhclient goes to the background once it holds a lease: end it here, so
  // it neither outlives the test nor keeps the test program's descriptors.
  void stop_dhclient() {
    std::ifstream in(dir_.path + "/dhclient.pid");
    long pid = 0;
    if (in >> pid && pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
  std::string leases_, script_, log_;
};

TEST_F(NatPhone, BothClientsOfThePcGetTheFirstAddress) {
  struct Client { const char* name; bool busybox; };
  const Client kClients[] = {{"udhcpc", true}, {"dhclient", false}};
  for (auto& c : kClients) {
    SCOPED_TRACE(c.name);
    std::remove(leases_.c_str());
    net_world::run_in(pc_, {"ip", "addr", "flush", "dev", "pc0"});
    int r = 0;
    spawn_fn("restart", [&] { r = gw_dhcpsSuspend() && gw_dhcpsActivate(); });  // a fresh table
    settle();
    ASSERT_EQ(c.busybox ? udhcpc(pc_, "pc0") : dhclient(), 0) << log_;
    EXPECT_NE(net_world::read_file(leases_).find(
                  "bound ip=192.168.100.2 router=192.168.100.1 dns=192.168.100.1"),
              std::string::npos)
        << net_world::read_file(leases_) << log_;
    EXPECT_NE(net_world::read_file(leases_).find("lease=259200 subnet=255.255.255.0"), std::string::npos);
  }
}

TEST_F(NatPhone, AClientThePcPortHasNotSeenGetsNothing) {
  EXPECT_NE(udhcpc(lan_, "lan0"), 0) << log_;
  EXPECT_EQ(net_world::read_file(leases_), "");
}

TEST_F(NatPhone, TheTranslationCarriesThePcOutAndAStaticForwardIn) {
  gw_config_record* rec = appConfig_get_config_record();
  std::snprintf(rec->tcp_map_addr[0], GW_MAP_ADDR, "192.168.100.2");
  std::snprintf(rec->tcp_map_port[0], GW_MAP_PORT, "8080");
  std::snprintf(rec->tcp_map_addr[1], GW_MAP_ADDR, "192.168.100.0");  // last octet 0: unused
  std::snprintf(rec->tcp_map_port[1], GW_MAP_PORT, "8081");
  std::snprintf(rec->udp_map_addr[0], GW_MAP_ADDR, "192.168.100.2");
  std::snprintf(rec->udp_map_port[0], GW_MAP_PORT, "80a0");  // not decimal: unused
  ASSERT_EQ(udhcpc(pc_, "pc0"), 0) << log_;
  spawn_fn("nat", [] { natModuleInit(2); });
  settle();
  ASSERT_TRUE(vx::natIsRunning());
  EXPECT_EQ(vx::natForwardCount(), 1);
  ASSERT_GT(peer(lan_, {"socat", "-d", "-d", "TCP-LISTEN:7000,reuseaddr,fork", "SYSTEM:echo tcp $SOCAT_PEERADDR"},
                 "listening on", "tcp-service"), 0);
  ASSERT_GT(peer(lan_, {"socat", "-d", "-d", "UDP-RECVFROM:7001,fork", "SYSTEM:echo udp $SOCAT_PEERADDR"},
                 "receiving on", "udp-service"), 0);
  ASSERT_GT(peer(pc_, {"socat", "-d", "-d", "TCP-LISTEN:8080,reuseaddr,fork", "SYSTEM:echo pc-service"},
                 "listening on", "pc-service"), 0);
  std::string out;
  EXPECT_EQ(net_world::run_in(pc_, {"socat", "-T", "3", "-", "TCP:10.0.0.1:7000"}, &out), 0);
  EXPECT_NE(out.find("tcp 10.0.0.60"), std::string::npos) << out;
  // socat's client stops half a second after its input ends unless told to
  // wait longer (-t): the answer of a loaded host can take more
  EXPECT_EQ(net_world::run_in(pc_, {"sh", "-c", "echo x | socat -T 6 -t 3 - UDP:10.0.0.1:7001"}, &out), 0);
  EXPECT_NE(out.find("udp 10.0.0.60"), std::string::npos) << out;
  EXPECT_EQ(net_world::run_in(lan_, {"socat", "-T", "3", "-", "TCP:10.0.0.60:8080"}, &out), 0);
  EXPECT_NE(out.find("pc-service"), std::string::npos) << out;
}

}  // namespace
