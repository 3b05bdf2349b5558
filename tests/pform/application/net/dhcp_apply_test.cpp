// Applying a lease: the WAN interface's kept boot line takes the leased
// address with its mask and the router, beside the boot environment; with no
// line kept the lease is still applied and the console says so.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "bsp/net/boot_line.h"
#include "net_fixture.h"
#include "sim/sim.h"

namespace {

class LeaseApply : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    network_data = dhcp_network_data{};
    network_data.address = inet_addr("10.0.0.57");
    network_data.mask = inet_addr("255.255.255.0");
    network_data.router = inet_addr("10.0.0.1");
  }
  // The kept line of the switch's interface, as text.
  static std::string kept_line() {
    BOOT_PARAMS p{};
    if (TnibootStringToSturct("esw3", &p) != 1) return "<none>";
    return std::string(p.ead) + " g=" + p.gad + " h=" + p.had;
  }
};

TEST_F(LeaseApply, TheKeptBootLineTakesTheAddressMaskAndRouter) {
  BOOT_PARAMS p{};
  ASSERT_TRUE(boot_string_to_struct("esw(3,0)host:file e=127.0.0.2:fffffe00 g=127.0.0.1 h=127.0.0.1", &p));
  sys_save_params(&p);
  sim::ConsoleCapture cap;
  change_current_ip();
  EXPECT_EQ(kept_line(), "10.0.0.57:ffffff00 g=10.0.0.1 h=127.0.0.1");
  EXPECT_EQ(env("IPA"), "10.0.0.57");
  EXPECT_EQ(env("SUBNET_MASK"), "255.255.255.0");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.0.0.1");
  EXPECT_EQ(cap.text().find("TniBootStringToStruct Error"), std::string::npos) << cap.text();
}

TEST_F(LeaseApply, WithoutAKeptLineTheLeaseIsAppliedAndTheErrorPrinted) {
  sim::ConsoleCapture cap;
  change_current_ip();
  EXPECT_NE(cap.text().find("TniBootStringToStruct Error \n"), std::string::npos) << cap.text();
  EXPECT_EQ(kept_line(), "<none>");
  EXPECT_EQ(env("IPA"), "10.0.0.57");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.0.0.1");
}

}  // namespace
