// The wizard's DHCP and PPPoE choices on a wired telephone: registered with
// the PBX simulator (on the loopback of the test's own namespace) in one mode,
// the installer picks the other on the keys, answers the restart question,
// and the telephone comes up in the chosen mode against dnsmasq or the
// tests' access concentrator in "lan" and registers again from its new
// address. Skipped where the host lets the test make no namespace.
#include <FL/Fl.H>

#include <memory>
#include <string>

#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "bringup/wired_bringup.h"
#include "bsp/flash/sys_env.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "sim/board.h"
#include "support/pbx_peer.h"
#include "support/pppoe_peer.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kOk = 28, kDown = 30, kLeft = 31, kRight = 32;
constexpr const char* kPbx = "127.0.1.1";         // on the loopback of the telephone's namespace
constexpr const char* kLease = "10.0.0.77";        // dnsmasq's address for the telephone
constexpr const char* kPppAddress = "10.64.0.2";   // the concentrator's address for it
constexpr const char* kMac = "00:11:22:33:44:56";

std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}

class WizardWired : public WiredBringUpWorld {
 protected:
  void SetUp() override {
    WiredBringUpWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    provision({{"NET_NAT_MODE", "FALSE"},
               {"HWA_0", kMac},
               {"SYSTEM_IP", kPbx},
               {"IPA_GATEWAY", "10.9.9.9"},
               {"SUBNET_MASK", "255.0.0.0"},
               {"BLINE_ESWITCH", "esw(3,0)host:file e=10.9.9.8:ff000000 g=10.9.9.9"}});
  }
  void TearDown() override {
    net_world::stop(dnsmasq_);
    ac_.reset();
    WiredBringUpWorld::TearDown();
    pbx_.reset();
  }

  bool dnsmasq() {
    std::string log = tmp_.path + "/dnsmasq.log";
    dnsmasq_ = net_world::spawn_in(lan_,
                                   {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0", "--interface=lan0",
                                    "--bind-interfaces", "--no-ping", "--log-dhcp", "--log-facility=-",
                                    "--dhcp-leasefile=" + tmp_.path + "/dnsmasq.leases",
                                    "--pid-file=" + tmp_.path + "/dnsmasq.pid",
                                    "--dhcp-range=10.0.0.50,10.0.0.99,255.255.255.0,1h",
                                    std::string("--dhcp-host=") + kMac + "," + kLease, "--dhcp-option=3,10.0.0.1"},
                                   log);
    bool up = dnsmasq_ > 0 && net_world::wait_for_text(log, "DHCP, IP range", 5000);
    EXPECT_TRUE(up) << "dnsmasq did not start: " << net_world::read_file(log);
    return up;
  }
  std::string dnsmasq_log() { return net_world::read_file(tmp_.path + "/dnsmasq.log"); }
  bool concentrator() {
    PppoePeer::Options o;
    o.user = "ad";     // keys 2 and 3 in the letters mode
    o.secret = "gjgj";   // keys 4, 5, 4, 5
    ac_ = std::make_unique<PppoePeer>(lan_, tmp_.path, o);
    EXPECT_TRUE(ac_->started()) << ac_->error();
    return ac_->started();
  }
  // The simulator for the telephone at `phone` (it answers that address).
  void pbx_for(const std::string& phone) {
    pbx_.reset();
    pbx_ = std::make_unique<PbxPeer>(kPbx, phone, "--wired-phone");
    ASSERT_TRUE(pbx_->started()) << pbx_->error();
  }
  // Runs the clock until the registration's initial data has ended, at most
  // `ms` of simulated time; the telephone's own address in its PHONE_START in *from.
  bool registered(uint64_t ms, std::string* from) {
    for (uint64_t t = 0; t < ms; t += 100) {
      step();
      if (t % 1000 != 0) continue;
      pbx_->sync();
      bool done = false;
      for (const auto& g : pbx_->received()) {
        // the own address of the PHONE_START's body (bytes 8-11)
        if (g.bytes.size() >= 22 && g.bytes[10] == 0x29 && g.bytes[11] == 0x01)
          *from = std::to_string(g.bytes[18]) + "." + std::to_string(g.bytes[19]) + "." +
                  std::to_string(g.bytes[20]) + "." + std::to_string(g.bytes[21]);
        if (g.bytes.size() >= 12 && g.bytes[10] == 0x27 && g.bytes[11] == 0x27) done = true;
      }
      if (done) {
        run(1000);
        return true;
      }
    }
    return false;
  }
  // A key as BringUpWorld::press gives it, with the peers' moment of real
  // time after each step of the clock.
  void key(uint32_t k) {
    int r = 0, c = 0;
    ASSERT_TRUE(key_place(k, &r, &c));
    sim::key_press(r, c);
    step();
    sim::key_release(r, c);
    run(200);
  }
  void in_app(void (*fn)()) {
    if (q_app_get_handle()->current_window == Q_APP_STATE_IDLE) key(kMenu);
    ASSERT_EQ(q_app_call_in_app_task(fn), 0);
    run(300);
  }
  // The restart question answered Yes, the simulator moved to the
  // telephone's next address, and the wait for the restart.
  void restart_into(const std::string& next) {
    int resets = sim::board_reset_count();
    key(kEscape);
    key(kOk);
    ASSERT_EQ(easy_install_restart_armed(), 1);
    pbx_for(next);
    ASSERT_TRUE(sim::board_wait_reset(resets, 5000));
  }
  std::string why() {
    return "console:\n" + console() + "\ndnsmasq:\n" + dnsmasq_log() + "\nconcentrator:\n" + (ac_ ? ac_->log() : "");
  }

  pid_t dnsmasq_ = -1;
  std::unique_ptr<PppoePeer> ac_;
  std::unique_ptr<PbxPeer> pbx_;
};

TEST_F(WizardWired, DhcpChosenOnAPppoeTelephoneTakesALeaseAfterTheRestart) {
  provision({{"NETWORK_MODE", "PPPD"}, {"ADSL_ID", "ad"}, {"ADSL_PASS", "gjgj"}});
  ASSERT_TRUE(concentrator());
  ASSERT_TRUE(dnsmasq());
  pbx_for(kPppAddress);
  power_on_wired(0);
  std::string from;
  ASSERT_TRUE(registered(60000, &from)) << why();
  EXPECT_EQ(from, kPppAddress);
  in_app([] { open_network_mode_window(); });
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  EXPECT_EQ(easy_install_mode_choice()->get_item_focus(), 0) << "PPPoE";
  key(kRight);
  key(kOk);
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  run(2500);
  in_app([] { open_network_mode_window(); });
  restart_into(kLease);
  ASSERT_TRUE(registered(60000, &from)) << why();
  EXPECT_EQ(from, kLease);
  EXPECT_EQ(env("IPA"), kLease);
  EXPECT_NE(dnsmasq_log().find(std::string("DHCPACK(lan0) ") + kLease), std::string::npos) << why();
}

TEST_F(WizardWired, PppoeChosenOnADhcpTelephoneLogsInAfterTheRestart) {
  provision({{"NETWORK_MODE", "DHCP"}});
  ASSERT_TRUE(dnsmasq());
  ASSERT_TRUE(concentrator());
  pbx_for(kLease);
  power_on_wired(0);
  std::string from;
  ASSERT_TRUE(registered(60000, &from)) << why();
  EXPECT_EQ(from, kLease);
  in_app([] { open_network_mode_window(); });
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  key(kLeft);   // DHCP -> PPPoE
  key(kOk);
  ASSERT_NE(easy_install_pppoe_field(0), nullptr);
  key(2);
  key(3);
  run(2500);      // the last letter is taken
  key(kDown);
  for (uint32_t k : {4u, 5u, 4u, 5u}) key(k);
  run(2500);
  key(kOk);
  EXPECT_EQ(env("NETWORK_MODE"), "PPPD");
  EXPECT_EQ(env("ADSL_ID"), "ad");
  EXPECT_EQ(env("ADSL_PASS"), "gjgj");
  run(2500);   // the stored pop-up closes: back on the chooser
  ASSERT_NE(easy_install_mode_choice(), nullptr);
  restart_into(kPppAddress);
  ASSERT_TRUE(registered(60000, &from)) << why();
  EXPECT_EQ(from, kPppAddress);
  EXPECT_NE(ac_->log().find("auth ok chap user ad"), std::string::npos) << why();
  EXPECT_EQ(console().find("gjgj"), std::string::npos) << "the password is never printed";
}

}  // namespace
