// An address conflict on the wire: arping from "lan" claims the telephone's
// address; the stack reports it, MAIN shows it and the announcer's
// gratuitous ARP requests reach a capture in "lan"; the conflict ends after
// the announcer's four requests, or at once when the other station asks
// from an address of its own.
#include <string>

#include "pform/application/main/appmain.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/uiu/uiu_keyact.h"
#include "support/cm_double.h"
#include "support/platform_doubles.h"
#include "vx_net.h"
#include "wired_fixture.h"

namespace {

class Conflict : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sys_setenv("NETWORK_MODE", "STATIC");
    main_mcb.network.network_mode = 1;
    ASSERT_EQ(vx::ifMaskSet("esw3", "255.255.255.0"), 0);
    ASSERT_EQ(vx::ifAddrSet("esw3", "10.0.0.60"), 0);
    cm_double::reset();
    platform_double::reset();
    ASSERT_EQ(net_start(), 0);  // our door, after the stand-ins
    is_ip_conflict = 0;
    ip_check_continue = 0;
    ip_check_try_count = 0;
    ASSERT_EQ(appmain_task_create(), 1);
    sim::settle();
    // arping claims an address it does not hold
    ASSERT_EQ(net_world::run_in(lan_, {"sh", "-c", "echo 1 > /proc/sys/net/ipv4/ip_nonlocal_bind"}), 0);
    std::string out;
    ASSERT_EQ(net_world::run_in(lan_, {"ip", "-o", "link", "show", "lan0"}, &out), 0);
    size_t at = out.find("link/ether ");
    ASSERT_NE(at, std::string::npos) << out;
    lan_mac_ = out.substr(at + 11, 17);
    capture_ = peer(lan_, {"tcpdump", "-l", "-n", "-e", "-i", "lan0", "arp"}, "listening on", "capture") > 0;
  }
  void claim() {
    std::string out;
    ASSERT_EQ(net_world::run_in(lan_, {"arping", "-U", "-c", "1", "-I", "lan0", "-s", "10.0.0.60", "10.0.0.60"}, &out),
              0)
        << out;
  }
  size_t announcements() {
    std::string log = peer_log("capture");
    size_t n = 0;
    for (size_t at = log.find("00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff"); at != std::string::npos;
         at = log.find("00:11:22:33:44:55 > ff:ff:ff:ff:ff:ff", at + 1)) {
      size_t eol = log.find('\n', at);
      if (log.substr(at, eol - at).find("Request who-has 10.0.0.60 tell 10.0.0.60") != std::string::npos) ++n;
    }
    return n;
  }
  std::string lan_mac_;
  bool capture_ = false;
};

TEST_F(Conflict, TheClaimIsReportedAndAnnouncedOverUntilTheAnnouncerGivesUp) {
  ASSERT_TRUE(capture_);
  sim::ConsoleCapture cap;
  claim();
  std::string want = "arp: " + lan_mac_ + " is using my IP address 10.0.0.60!";
  ASSERT_TRUE(eventually([&] { return cap.text().find(want) != std::string::npos; })) << cap.text();
  ASSERT_TRUE(eventually([] { return is_ip_conflict == 1u; }));
  uint8_t other[6];
  get_conflict_macaddress(other);
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", other[0], other[1], other[2], other[3], other[4],
                other[5]);
  EXPECT_EQ(lan_mac_, text);
  for (size_t k = 1; k <= 4; ++k) {
    sim::advance_ms(5000);
    EXPECT_TRUE(eventually([&] { return announcements() >= k; }, 3000)) << "request " << k << "\n"
                                                                          << peer_log("capture");
  }
  EXPECT_EQ(is_ip_conflict, 1u);
  sim::advance_ms(5000);
  EXPECT_TRUE(eventually([] { return is_ip_conflict == 0u; })) << cap.text();
  EXPECT_NE(cap.text().find("### IP CONFLICT RELEASE"), std::string::npos);
  EXPECT_EQ(announcements(), 4u);
}

TEST_F(Conflict, ItEndsWhenTheOtherStationAsksFromAnAddressOfItsOwn) {
  sim::ConsoleCapture cap;
  claim();
  ASSERT_TRUE(eventually([] { return is_ip_conflict == 1u; })) << cap.text();
  std::string out;
  // an ordinary request of the station, from its own address 10.0.0.1
  net_world::run_in(lan_, {"arping", "-c", "1", "-w", "1", "-I", "lan0", "10.0.0.60"}, &out);
  EXPECT_TRUE(eventually([] { return is_ip_conflict == 0u; })) << cap.text();
  EXPECT_NE(cap.text().find("### IP CONFLICT RELEASE"), std::string::npos);
}

}  // namespace
