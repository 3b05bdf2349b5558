// The telephone's start in DHCP mode on a wired LAN: from power-on through
// the board's switch to dnsmasq in the "lan" namespace, the lease written to
// the boot environment and ROOT created; with no server on the LAN, the
// error screen after the minute of waiting, the task monitor held and no
// reboot.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "bringup/app_create.h"
#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/dot1x.h"
#include "sim/board.h"
#include "sim/eth.h"
#include "support/lcd_snapshot.h"
#include "support/net_namespace.h"
#include "support/net_world.h"
#include "vx_net.h"
#include "vxworks.h"
#include "wired_bringup.h"

namespace {

// A key that is not set reads as "(missing)": building a std::string from a null pointer is
// undefined, and the marker also keeps an absent key apart from one set to an empty value.
std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}

// The wired bring-up with a telephone set to DHCP.
class WiredBringUp : public WiredBringUpWorld {
 protected:
  void SetUp() override {
    WiredBringUpWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // a telephone of the factory's making, set to DHCP
    provision({{"NETWORK_MODE", "DHCP"},
               {"NET_NAT_MODE", "FALSE"},
               {"HWA_0", "00:11:22:33:44:56"},
               {"SYSTEM_IP", "10.0.0.1"},
               {"IPA_GATEWAY", "10.9.9.9"},
               {"SUBNET_MASK", "255.0.0.0"},
               {"BLINE_ESWITCH", "esw(3,0)host:file e=10.9.9.8:ff000000 g=10.9.9.9"}});
  }
  // The servers stop before the base class takes down its world, because they run in the lan_
  // namespace and keep their files under tmp_. A server the test never started is still passed to
  // stop, as -1.
  void TearDown() override {
    net_world::stop(dnsmasq_);
    net_world::stop(hostapd_);
    WiredBringUpWorld::TearDown();
  }

  bool dnsmasq() {
    std::string log = tmp_.path + "/dnsmasq.log";
    // --no-daemon keeps the process in the foreground, so the pid kept here is the server's own.
    // --conf-file=/dev/null keeps the host's configuration out, --port=0 turns DNS off, and
    // --no-ping drops the probe made before an address is offered. Option 3 is the router and
    // option 6 the DNS server.
    dnsmasq_ = net_world::spawn_in(lan_,
                                   {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0", "--interface=lan0",
                                    "--bind-interfaces", "--no-ping", "--log-dhcp", "--log-facility=-",
                                    "--dhcp-leasefile=" + tmp_.path + "/dnsmasq.leases",
                                    "--pid-file=" + tmp_.path + "/dnsmasq.pid",
                                    "--dhcp-range=10.0.0.50,10.0.0.99,255.255.255.0,1h", "--dhcp-option=3,10.0.0.1",
                                    "--dhcp-option=6,10.0.0.1"},
                                   log);
    // The log is polled only when the spawn gave a pid. A failure is recorded with EXPECT because
    // ASSERT cannot be used in a function returning bool; the caller's ASSERT_TRUE ends the test.
    bool up = dnsmasq_ > 0 && net_world::wait_for_text(log, "DHCP, IP range", 5000);
    EXPECT_TRUE(up) << "dnsmasq did not start: " << net_world::read_file(log);
    return up;
  }
  std::string dnsmasq_log() { return net_world::read_file(tmp_.path + "/dnsmasq.log"); }

  // hostapd as the LAN's 802.1X authenticator, with the user "phone".
  bool hostapd(const std::string& password) {
    // Each temporary stream is closed at the end of its own statement, so both files are complete
    // on disk before hostapd is spawned and reads them.
    std::ofstream(tmp_.path + "/users") << "\"phone\" MD5 \"" << password << "\"\n";
    std::ofstream(tmp_.path + "/hostapd.conf") << "interface=lan0\ndriver=wired\nieee8021x=1\neapol_version=1\n"
                                                  "eap_server=1\nuse_pae_group_addr=1\nlogger_stdout=-1\n"
                                                  "logger_stdout_level=0\neap_user_file="
                                               << tmp_.path << "/users\n";
    std::string log = tmp_.path + "/hostapd.log";
    hostapd_ = net_world::spawn_in(lan_, {"hostapd", "-d", tmp_.path + "/hostapd.conf"}, log);
    bool up = hostapd_ > 0 && net_world::wait_for_text(log, "Setup of interface done", 5000);
    EXPECT_TRUE(up) << "hostapd did not start: " << net_world::read_file(log);
    return up;
  }
  std::string hostapd_log() { return net_world::read_file(tmp_.path + "/hostapd.log"); }

  pid_t dnsmasq_ = -1;
  pid_t hostapd_ = -1;
};

// The server must be answering before power-on, as the telephone asks for its lease during the
// start.
TEST_F(WiredBringUp, DhcpGetsTheLeaseWritesItAndReachesRoot) {
  ASSERT_TRUE(dnsmasq());
  power_on_wired(25000);
  std::string out = console(), missing;
  EXPECT_TRUE(in_order(out,
                       {"[BOOTMSG] Operation mode is DHCP ", "[onDhcpcEvConfig]", "..... Running ..... (LCD) ",
                        "[BOOTMSG] RTP: Task created."},
                       &missing))
      << "missing or out of order: " << missing << "\n"
      << out << "\n"
      << dnsmasq_log();
  EXPECT_EQ(dhcp_success, 1u);
  ASSERT_TRUE(app_root_created()) << dnsmasq_log();
  std::string ipa = env("IPA");
  EXPECT_EQ(ipa.rfind("10.0.0.", 0), 0u) << ipa;
  char text[18] = {0};
  ASSERT_EQ(vx::ifAddrGet("esw3", text), 0);
  EXPECT_EQ(ipa, text) << "the address written is the interface's";
  // the lease's mask and router, not the boot line's
  EXPECT_EQ(env("SUBNET_MASK"), "255.255.255.0");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.0.0.1");
  // The server's own log must show the acknowledgement for this very address and for the MAC
  // provisioned as HWA_0, which ties the stored IPA to the lease really given.
  EXPECT_NE(dnsmasq_log().find("DHCPACK(lan0) " + ipa + " 00:11:22:33:44:56"), std::string::npos) << dnsmasq_log();
  TASK_ID cm = taskNameToId("CM");
  EXPECT_TRUE(cm != ERROR && cm != 0) << "ROOT started the call manager";
  EXPECT_EQ(out.find("Network(DHCP) Error"), std::string::npos);
  EXPECT_EQ(sim::board_reset_count(), 1) << "only the power-on";
}

// No server is started here. The two checks bracket the minute: the message is still absent after
// 50 seconds of running and present after 16 more, at 66.
TEST_F(WiredBringUp, NoServerShowsTheErrorAfterAMinuteAndStaysWithoutReboot) {
  power_on_wired(50000, false);
  EXPECT_EQ(console().find("Network(DHCP) Error..."), std::string::npos) << "not before the minute is up";
  run(16000, false);
  std::string out = console();
  EXPECT_NE(out.find("Network(DHCP) Error..."), std::string::npos) << out;
  expect_lcd_snapshot("bringup_dhcp_error");
  run(5000, false);
  TASK_ID tm = taskNameToId("tMVX_TM");
  ASSERT_TRUE(tm != ERROR && tm != 0);
  EXPECT_TRUE(taskIsSuspended(tm)) << "the task monitor is held";
  // two more minutes: the screen stays, nothing reboots, no ROOT
  for (int i = 0; i < 120; ++i) advance_ms(1000);
  expect_lcd_snapshot("bringup_dhcp_error");
  EXPECT_FALSE(app_root_created());
  EXPECT_EQ(dhcp_success, 0u);
  EXPECT_EQ(sim::board_reset_count(), 1) << console();
  // The buffer starts zeroed, so if the call writes nothing the text is an empty string, which
  // also counts as no learned address.
  char text[18] = {0};
  vx::ifAddrGet("esw3", text);
  EXPECT_NE(std::string(text).rfind("10.0.0.", 0), 0u) << "no address was learned: " << text;
}

}  // namespace

namespace {

// These keys add to those of SetUp, so the mode is still DHCP. The password given to hostapd must
// equal 8021X_PWD for the authentication to succeed.
TEST_F(WiredBringUp, With8021xTheLanPortIsAuthenticatedBeforeTheLease) {
  provision({{"8021X_ENABLE", "TRUE"}, {"8021X_ID", "phone"}, {"8021X_PWD", "secret"}});
  ASSERT_TRUE(hostapd("secret"));
  ASSERT_TRUE(dnsmasq());
  power_on_wired(25000);
  std::string out = console(), missing;
  EXPECT_TRUE(in_order(out,
                       {"802.1x initialized......  [user_id:phone]\n", "[BOOTMSG] Operation mode is DHCP ",
                        "[onDhcpcEvConfig]"},
                       &missing))
      << "missing or out of order: " << missing << "\n"
      << out;
  EXPECT_NE(out.find("Supp Authenticated:6\n"), std::string::npos) << hostapd_log();
  DOT1X_SUPP_app* s = usrDot1xSuppGet();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->state.load(), DOT1X_AUTHENTICATED_IDLE);
  // Success is checked from both ends: the telephone's console and supplicant state above, and
  // here the authenticator's log.
  EXPECT_NE(hostapd_log().find("EAP-SUCCESS"), std::string::npos) << hostapd_log();
  EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is never printed";
  EXPECT_EQ(dhcp_success, 1u);
}

}  // namespace
