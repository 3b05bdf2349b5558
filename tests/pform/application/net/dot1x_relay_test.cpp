// The 802.1X relay between the switch's LAN and PC ports: a PC behind the
// telephone (Debian's wpa_supplicant, wired driver, EAP-MD5, in "pc")
// authenticates through it to hostapd in "lan"; which frames are copied to
// the other port, and that every one of them still goes up the stack.
#include <algorithm>
#include <mutex>
#include <vector>

#include "dot1x_start.h"
#include "pform/application/net/dot1x.h"
#include "support/eap_peers.h"
#include "target/esw_bridge.h"
#include "target/eth.h"
#include "vx_mux.h"
#include "wired_fixture.h"

namespace {

constexpr const char* kFrames = PHONE_BINARY_DIR "/peers/peer_vlan_frames";
constexpr const char* kPae = "01:80:c2:00:00:03";

class Dot1xRelay : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // as the start-up leaves the switch: reserved group addresses stay on their link
    ASSERT_EQ(bridgeRsvdMcastFwding(0), 0);
  }
  void TearDown() override {
    usrDot1xSuppStop();
    dot1xEapolShutdown_app();
    WiredPhoneTest::TearDown();
  }
  bool hostapd() {
    return peer(lan_, eap_peers::hostapd_command(dir_.path, {"lan0"}, {{"phone", "secret"}, {"pc", "pcpass"}}),
                eap_peers::hostapd_ready("lan0"), "hostapd") > 0;
  }
  bool pc_supplicant(const std::string& password) {
    return peer(pc_, eap_peers::wpa_supplicant_command(dir_.path, "pc0", {"pc", password}), eap_peers::kWpaReady,
                "wpa") > 0;
  }
  // wpa_supplicant's own account of its port, from its control interface.
  std::string pc_status() {
    std::string out;
    net_world::run_in(pc_, {"wpa_cli", "-p", eap_peers::wpa_control_dir(dir_.path), "-i", "pc0", "status"}, &out);
    return out;
  }
  static std::string field(const std::string& text, const std::string& key) {
    size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) at = text.rfind(key + "=", 0) == 0 ? 0 : std::string::npos;
    else ++at;
    if (at == std::string::npos) return "";
    size_t from = at + key.size() + 1;
    return text.substr(from, text.find('\n', from) - from);
  }
};

TEST_F(Dot1xRelay, APcBehindTheTelephoneAuthenticatesThroughIt) {
  ASSERT_TRUE(hostapd());
  ASSERT_TRUE(pc_supplicant("pcpass"));
  ASSERT_TRUE(eventually([&] { return field(pc_status(), "Supplicant PAE state") == "AUTHENTICATED"; }, 15000))
      << pc_status() << peer_log("wpa") << peer_log("hostapd");
  std::string status = pc_status();
  EXPECT_EQ(field(status, "suppPortStatus"), "Authorized");
  EXPECT_EQ(field(status, "EAP state"), "SUCCESS");
  std::string pc_mac = field(status, "address");
  ASSERT_FALSE(pc_mac.empty()) << status;
  EXPECT_TRUE(eventually([&] {
    return peer_log("hostapd").find("STA " + pc_mac + " IEEE 802.1X: authorizing port") != std::string::npos;
  })) << peer_log("hostapd");
  EXPECT_NE(peer_log("wpa").find("EAPOL authentication completed - result=SUCCESS"), std::string::npos);
}

TEST_F(Dot1xRelay, APcWithAWrongPasswordIsRefusedThroughIt) {
  ASSERT_TRUE(hostapd());
  ASSERT_TRUE(pc_supplicant("wrong"));
  EXPECT_TRUE(eventually([&] { return peer_log("wpa").find("CTRL-EVENT-EAP-FAILURE") != std::string::npos; }, 15000))
      << peer_log("wpa") << peer_log("hostapd");
  EXPECT_NE(field(pc_status(), "Supplicant PAE state"), "AUTHENTICATED");
  EXPECT_EQ(peer_log("hostapd").find("802.1X: authorizing port"), std::string::npos) << "the port is never authorized";
}

TEST_F(Dot1xRelay, TheTelephoneAndThePcBothAuthenticate) {
  ASSERT_TRUE(hostapd());
  ASSERT_EQ(dot1x_init_on_clock("phone", "secret"), 0);
  ASSERT_TRUE(eventually([] {
    DOT1X_SUPP_app* s = usrDot1xSuppGet();
    return s && s->state.load() == DOT1X_AUTHENTICATED_IDLE;
  })) << peer_log("hostapd");
  ASSERT_TRUE(pc_supplicant("pcpass"));
  EXPECT_TRUE(eventually([&] { return field(pc_status(), "Supplicant PAE state") == "AUTHENTICATED"; }, 15000))
      << pc_status() << peer_log("wpa") << peer_log("hostapd");
  EXPECT_TRUE(eventually([&] { return peer_log("hostapd").find("STA 00:11:22:33:44:55 IEEE 802.1X: authorizing port") !=
                                      std::string::npos; }));
  EXPECT_EQ(usrDot1xSuppGet()->suppStatus.load(), 1) << "the telephone's own port stays authorized";
}

// What the telephone's stack got above the relay: marker, port it entered at.
std::mutex g_mx;
std::vector<std::pair<std::string, int>> g_up;

void record_up(void*, long, const uint8_t* f, size_t n, uint32_t rx_info) {
  size_t at = (n >= 18 && (f[12] << 8 | f[13]) == 0x8100) ? 16 : 12;
  std::string marker;
  for (size_t i = at + 2; i < n && f[i]; ++i) marker += (char)f[i];
  std::lock_guard<std::mutex> lk(g_mx);
  g_up.emplace_back(marker, esw_rx_port(rx_info));
}

struct RelayCase {
  const char* from;  // "lan" or "pc"
  const char* dst;
  unsigned vid;
  const char* type;
  const char* marker;
  bool relayed;
};

const RelayCase kRelayCases[] = {
    {"lan", kPae, 0, "88b5", "N1", false},                 // the PAE group, but no 802.1X
    {"lan", "01:80:c2:00:00:00", 0, "888e", "N2", false},  // 802.1X, but another reserved group
    {"pc", "01:80:c2:00:00:0e", 0, "888e", "N3", false},
    {"lan", kPae, 0, "888e", "R1", true},                  // the authenticator's frame reaches the PC
    {"lan", kPae, 5, "888e", "R2", true},                  // tagged, with 802.1X inside
    {"pc", kPae, 0, "888e", "R3", true},                   // the PC's frame reaches the LAN (its last frame)
};

TEST_F(Dot1xRelay, OnlyPaeGroupFramesOf8021xAreCopiedToTheOtherPortAndAllGoUp) {
  {
    std::lock_guard<std::mutex> lk(g_mx);
    g_up.clear();
  }
  void* b1 = muxBind("esw", ESW_PORT_CPU, record_up, nullptr, nullptr, 0x888E, nullptr);
  void* b2 = muxBind("esw", ESW_PORT_CPU, record_up, nullptr, nullptr, 0x88B5, nullptr);
  ASSERT_TRUE(b1 && b2);
  for (const char* who : {"lan", "pc"})
    for (const char* type : {"888e", "88b5"}) {
      const net_world::Ns& ns = std::string(who) == "lan" ? lan_ : pc_;
      ASSERT_GT(peer(ns, {kFrames, std::string(who) + "0", "listen", type}, "ready", std::string(who) + "-" + type), 0);
    }
  uint64_t before = sim::eth_channel_frames(2);
  for (const RelayCase& c : kRelayCases) {
    std::string out;
    const net_world::Ns& ns = std::string(c.from) == "lan" ? lan_ : pc_;
    ASSERT_EQ(net_world::run_in(ns, {kFrames, std::string(c.from) + "0", "send", c.dst, std::to_string(c.vid), "0",
                                     c.marker, c.type}, &out), 0) << out;
  }
  // the last frames are relayed ones in both directions: once they arrived,
  // every frame before them was handled
  for (const RelayCase& c : kRelayCases) {
    if (!c.relayed) continue;
    std::string to = std::string(c.from) == "lan" ? "pc" : "lan";
    std::string line = std::string("frame ") + c.marker + (c.vid ? " vlan=" + std::to_string(c.vid) + " prio=0" : " untagged");
    EXPECT_TRUE(net_world::wait_for_text(dir_.path + "/" + to + "-" + c.type + ".log", line + "\n", 5000))
        << c.marker << " out of the " << to << " port";
  }
  ASSERT_TRUE(eventually([] {
    std::lock_guard<std::mutex> lk(g_mx);
    return g_up.size() >= sizeof kRelayCases / sizeof kRelayCases[0];
  }));
  for (const RelayCase& c : kRelayCases) {
    std::string other = std::string(c.from) == "lan" ? "pc" : "lan";
    if (!c.relayed) {
      std::string log = peer_log(other + "-" + c.type);
      EXPECT_EQ(log.find(std::string("frame ") + c.marker + " "), std::string::npos) << c.marker << " was relayed";
    }
    std::lock_guard<std::mutex> lk(g_mx);
    int port = std::string(c.from) == "lan" ? ESW_PORT_LAN : ESW_PORT_PC;
    EXPECT_NE(std::find(g_up.begin(), g_up.end(), std::make_pair(std::string(c.marker), port)), g_up.end())
        << c.marker << " went up the stack, from its port";
  }
  EXPECT_EQ(sim::eth_channel_frames(2) - before, sizeof kRelayCases / sizeof kRelayCases[0])
      << "all of them on the second receive channel";
  // the relayed copies taught the switch nothing: the PC's station is still
  // known at the PC port, so a frame to it from the LAN reaches it
  std::string link, out;
  ASSERT_EQ(net_world::run_in(pc_, {"ip", "-o", "link", "show", "pc0"}, &link), 0) << link;
  size_t at = link.find("link/ether ");
  ASSERT_NE(at, std::string::npos) << link;
  std::string pc_mac = link.substr(at + 11, 17);
  ASSERT_EQ(net_world::run_in(lan_, {kFrames, "lan0", "send", pc_mac, "0", "0", "U1", "88b5"}, &out), 0) << out;
  EXPECT_TRUE(net_world::wait_for_text(dir_.path + "/pc-88b5.log", "frame U1 untagged\n", 5000)) << peer_log("pc-88b5");
  // the copies are the relay's: the sender's own port never gets its frame back
  EXPECT_EQ(peer_log("lan-888e").find("frame R1 "), std::string::npos);
  EXPECT_EQ(peer_log("pc-888e").find("frame R3 "), std::string::npos);
  muxUnbind(b1);
  muxUnbind(b2);
}

}  // namespace
