// The telephone wired into the test network of support/wired_network.h:
// the board's Ethernet is wired to it in the switch type, and the network
// set-up is started. Skipped with one line when the host refuses
// namespaces; peers that cannot start fail the test with their log.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "net_fixture.h"
#include "sim/eth.h"
#include "support/net_namespace.h"
#include "support/net_world.h"
#include "support/wired_network.h"

class WiredPhoneTest : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    if (std::string why = WiredNetwork::unusable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(net_.make(), "");
    DRN48XX_set_network_type((uint32_t)network_type());
    ASSERT_EQ(net_.wire(network_type()), "");
    ASSERT_EQ(net_start(), 0);
  }
  void TearDown() override {
    for (auto& p : peers_) net_world::stop(p);
    sim::kernel_reset();  // the firmware's tasks go before the wires
    net_.remove();
    NetWorldTest::TearDown();
  }
  virtual int network_type() const { return 0; }

  // Starts a peer inside a namespace and waits until its log shows `ready`.
  pid_t peer(const net_world::Ns& ns, const std::vector<std::string>& argv, const std::string& ready,
             const std::string& name) {
    std::string log = dir_.path + "/" + name + ".log";
    pid_t pid = net_world::spawn_in(ns, argv, log);
    EXPECT_GT(pid, 0) << name;
    if (pid <= 0) return -1;
    peers_.push_back(pid);
    bool up = net_world::wait_for_text(log, ready, 5000);
    EXPECT_TRUE(up) << name << " did not start: " << net_world::read_file(log);
    return up ? pid : -1;
  }
  std::string peer_log(const std::string& name) { return net_world::read_file(dir_.path + "/" + name + ".log"); }

  // dnsmasq on "lan0" with the given extra options.
  bool dnsmasq(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0",
                                     "--interface=lan0", "--bind-interfaces", "--no-ping", "--log-dhcp", "--log-facility=-",
                                     "--dhcp-leasefile=" + dir_.path + "/dnsmasq.leases",
                                     "--pid-file=" + dir_.path + "/dnsmasq.pid",
                                     "--dhcp-range=10.0.0.50,10.0.0.99,255.255.255.0,1h",
                                     "--dhcp-option=3,10.0.0.1", "--dhcp-option=6,10.0.0.1,10.0.0.2"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return peer(lan_, argv, "DHCP, IP range", "dnsmasq") > 0;
  }

  // Waits in real time (the clock stands) until the condition holds.
  static bool eventually(const std::function<bool()>& cond, int ms = 8000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      sim::settle(200);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
  }

  WiredNetwork net_;
  net_world::Ns &board_ = net_.board, &lan_ = net_.lan, &pc_ = net_.pc;
  net_world::TempDir dir_;
  std::vector<pid_t> peers_;
};
