// The 802.1X supplicant on the LAN port through the board's switch, against
// Debian's hostapd (wired driver, its own EAP server with an MD5 user) in the
// "lan" namespace: authentication, a wrong password held for its period, and
// no authenticator at all, with the supplicant's periods on the manual clock.
#include <fstream>

#include "dot1x_start.h"
#include "pform/application/net/dot1x.h"
#include "sim/shell.h"
#include "support/eap_peers.h"
#include "wired_fixture.h"

namespace {

// Prints the head of every EAPOL frame seen on an interface, one line each.
const char kSniffer[] =
    "import socket,sys\n"
    "s=socket.socket(socket.AF_PACKET,socket.SOCK_RAW,socket.htons(0x888e))\n"
    "s.bind((sys.argv[1],0))\n"
    "print('sniffing',flush=True)\n"
    "while True:\n"
    "  f=s.recv(2048)\n"
    "  print('frame',f[:18].hex(),flush=True)\n";

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Dot1xAgainstHostapd : public WiredPhoneTest {
 protected:
  void TearDown() override {
    usrDot1xSuppStop();
    dot1xEapolShutdown_app();
    WiredPhoneTest::TearDown();
  }
  // hostapd on "lan0" with the user "phone" and that password.
  bool hostapd(const std::string& password) {
    return peer(lan_, eap_peers::hostapd_command(dir_.path, {"lan0"}, {{"phone", password}}),
                eap_peers::hostapd_ready("lan0"), "hostapd") > 0;
  }
  bool sniffer(const net_world::Ns& ns, const std::string& ifname) {
    std::ofstream(dir_.path + "/sniff.py") << kSniffer;
    return peer(ns, {"python3", "-u", dir_.path + "/sniff.py", ifname}, "sniffing", "sniff-" + ifname) > 0;
  }
  static int state() {
    DOT1X_SUPP_app* s = usrDot1xSuppGet();
    return s ? s->state.load() : -1;
  }
  static uint32_t starts() {
    DOT1X_SUPP_app* s = usrDot1xSuppGet();
    return s ? s->startsSent.load() : 0;
  }
};

TEST_F(Dot1xAgainstHostapd, TheRightPasswordAuthenticatesThePort) {
  ASSERT_TRUE(hostapd("secret"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(dot1x_init_on_clock("phone", "secret"), 0);
  ASSERT_TRUE(eventually([] { return state() == DOT1X_AUTHENTICATED_IDLE; })) << "state " << state() << "\n"
                                                                                   << peer_log("hostapd");
  EXPECT_EQ(usrDot1xSuppGet()->suppStatus.load(), 1);
  EXPECT_TRUE(eventually([&] { return peer_log("hostapd").find("authorizing port") != std::string::npos; }))
      << peer_log("hostapd");
  EXPECT_NE(peer_log("hostapd").find("EAP-SUCCESS"), std::string::npos);
  EXPECT_NE(cap.text().find("Supp Authenticated:6\n"), std::string::npos);
  EXPECT_EQ(starts(), 1u);
  ASSERT_EQ(sim::shell_execute("usrDot1xSuppShow"), 0);
  sim::settle();
  EXPECT_NE(cap.text().find("identity     : phone"), std::string::npos) << cap.text();
  EXPECT_EQ(cap.text().find("secret"), std::string::npos) << "the password is never printed";
  // the shell's stop logs the port off at the authenticator and frees the supplicant
  ASSERT_EQ(sim::shell_execute("usrDot1xSuppStop"), 0);
  EXPECT_EQ(usrDot1xSuppGet(), nullptr);
  EXPECT_TRUE(eventually([&] { return peer_log("hostapd").find("unauthorizing port") != std::string::npos; }))
      << peer_log("hostapd");
}

TEST_F(Dot1xAgainstHostapd, AWrongPasswordIsHeldForSixtySeconds) {
  ASSERT_TRUE(hostapd("other"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(dot1x_init_on_clock("phone", "secret"), 0);
  ASSERT_TRUE(eventually([] { return state() == DOT1X_HELD; })) << "state " << state() << "\n" << peer_log("hostapd");
  EXPECT_EQ(usrDot1xSuppGet()->suppStatus.load(), 0);
  EXPECT_NE(cap.text().find("[EAP-MD5] Authentication FAILURE"), std::string::npos);
  uint32_t before = starts();
  sim::advance_ms(59000);
  EXPECT_EQ(state(), DOT1X_HELD);
  EXPECT_EQ(starts(), before) << "nothing is sent while held";
  sim::advance_ms(1000);
  EXPECT_TRUE(eventually([&] { return starts() == before + 1; })) << "an EAPOL-Start once the period is over";
  EXPECT_NE(state(), DOT1X_HELD);
}

TEST_F(Dot1xAgainstHostapd, WithoutAnAuthenticatorThreeStartsThenTheNetworkGoesOn) {
  ASSERT_TRUE(sniffer(lan_, "lan0"));
  ASSERT_TRUE(sniffer(pc_, "pc0"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(dot1x_init_on_clock("phone", "secret"), 0);
  ASSERT_TRUE(eventually([] { return starts() == 1; }));
  for (uint32_t n = 2; n <= 3; ++n) {
    sim::advance_ms(29000);
    EXPECT_EQ(starts(), n - 1) << "30 s apart";
    sim::advance_ms(1000);
    EXPECT_TRUE(eventually([&] { return starts() == n; })) << "start " << n;
  }
  EXPECT_EQ(state(), DOT1X_CONNECTING);
  sim::advance_ms(30000);
  ASSERT_TRUE(eventually([] { return state() == DOT1X_AUTHENTICATED_IDLE; })) << "state " << state();
  EXPECT_NE(cap.text().find("Supp Authenticated:6\n"), std::string::npos);
  EXPECT_EQ(starts(), 3u);
  // out of the LAN port only: to the PAE group, from the telephone, version 1, type Start, no body
  const std::string start_frame = "frame 0180c2000003001122334455888e01010000";
  EXPECT_TRUE(eventually([&] { return count_of(peer_log("sniff-lan0"), start_frame) == 3; })) << peer_log("sniff-lan0");
  EXPECT_EQ(count_of(peer_log("sniff-pc0"), "frame "), 0) << peer_log("sniff-pc0");
}

}  // namespace
