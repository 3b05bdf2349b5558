// VLANs on the wire: the switch's set-ups and the "vlan" command as a packet
// tool in "lan" and "pc" sees them (tags, priorities, untagged ports), and
// as the telephone's processor port receives frames from those ports.
#include <mutex>
#include <vector>

#include "pform/application/net/vlan_config.h"
#include "target/board.h"
#include "target/esw_bridge.h"
#include "target/eth.h"
#include "wired_fixture.h"

namespace {

constexpr const char* kPeer = PHONE_BINARY_DIR "/peers/peer_vlan_frames";
constexpr uint16_t kTestType = 0x88B5;

std::mutex g_mx;
std::vector<std::string> g_cpu;  // test frames the processor port got

// Records the test frames handed up to the stack, as "MARKER untagged" or
// "MARKER vlan=V prio=P".
int cpu_hook(int, uint8_t* f, size_t n, uint32_t) {
  size_t at = 12;
  std::string tag = "untagged";
  if (n >= 18 && (f[12] << 8 | f[13]) == 0x8100) {
    unsigned tci = (unsigned)(f[14] << 8 | f[15]);
    tag = "vlan=" + std::to_string(tci & 0x0FFF) + " prio=" + std::to_string(tci >> 13);
    at = 16;
  }
  if (n < at + 2 || (f[at] << 8 | f[at + 1]) != kTestType) return 0;
  std::string marker;
  for (size_t i = at + 2; i < n && f[i]; ++i) marker += (char)f[i];
  std::lock_guard<std::mutex> lk(g_mx);
  g_cpu.push_back(marker + " " + tag);
  return 1;
}

class VlanWire : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> lk(g_mx);
      g_cpu.clear();
    }
    board_eth_set_rx_hook(cpu_hook);
    board_eth_set_rx2_hook(cpu_hook);  // the reserved group addresses come up there
    ASSERT_GT(peer(lan_, {kPeer, "lan0", "listen"}, "ready", "lan"), 0);
    ASSERT_GT(peer(pc_, {kPeer, "pc0", "listen"}, "ready", "pc"), 0);
    ASSERT_EQ(hwu_vlan_init(), 1);
  }
  void TearDown() override {
    board_eth_set_rx_hook(nullptr);
    board_eth_set_rx2_hook(nullptr);
    WiredPhoneTest::TearDown();
  }

  // A broadcast test frame from the telephone's own stack (the CPU port).
  void phone_sends(const std::string& marker) {
    uint8_t f[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xB5};
    std::memcpy(f + 14, marker.data(), marker.size());
    ASSERT_EQ(board_eth_send_frame(f, sizeof f), (int)sizeof f);
  }
  // A broadcast test frame into a port from its peer; vid 0 sends it untagged.
  void sends(const net_world::Ns& ns, const char* ifname, unsigned vid, unsigned prio, const std::string& marker) {
    std::string out;
    ASSERT_EQ(net_world::run_in(ns, {kPeer, ifname, "send", "ff:ff:ff:ff:ff:ff", std::to_string(vid),
                                     std::to_string(prio), marker}, &out), 0) << out;
  }
  // Waits until the peer's log (or the CPU port, "cpu") shows the line.
  bool sees(const std::string& who, const std::string& line) {
    if (who == "cpu") {
      return eventually([&] {
        std::lock_guard<std::mutex> lk(g_mx);
        for (auto& l : g_cpu) if (l == line) return true;
        return false;
      }, 5000);
    }
    return net_world::wait_for_text(dir_.path + "/" + who + ".log", "frame " + line + "\n", 5000);
  }
  bool saw_marker(const std::string& who, const std::string& marker) {
    if (who == "cpu") {
      std::lock_guard<std::mutex> lk(g_mx);
      for (auto& l : g_cpu) if (l.compare(0, marker.size() + 1, marker + " ") == 0) return true;
      return false;
    }
    return peer_log(who).find("frame " + marker + " ") != std::string::npos;
  }
  int cmd(std::vector<std::string> words) {
    std::vector<char*> argv;
    static char kVlan[] = "vlan";
    argv.push_back(kVlan);
    for (auto& w : words) argv.push_back(&w[0]);
    return hwu_vlan_dbg_cmd((int)argv.size(), argv.data());
  }
};

TEST_F(VlanWire, BaseSetUpPassesUntaggedFramesEverywhere) {
  phone_sends("B1");
  EXPECT_TRUE(sees("lan", "B1 untagged")) << peer_log("lan");
  EXPECT_TRUE(sees("pc", "B1 untagged")) << peer_log("pc");
  sends(pc_, "pc0", 0, 0, "B2");
  EXPECT_TRUE(sees("lan", "B2 untagged"));
  EXPECT_TRUE(sees("cpu", "B2 untagged"));
}

TEST_F(VlanWire, TaggedLanSideTagsTheTelephonesTrafficWithItsPriority) {
  hwu_vlan_apply_settings(100, 5, 1, 1, 7);
  phone_sends("T1");
  EXPECT_TRUE(sees("lan", "T1 vlan=100 prio=5")) << peer_log("lan");
  EXPECT_TRUE(sees("pc", "T1 untagged")) << peer_log("pc");
  // the LAN's tagged frames reach the telephone untagged; the PC stays on VLAN 1
  sends(lan_, "lan0", 100, 3, "T2");
  EXPECT_TRUE(sees("cpu", "T2 untagged"));
  sends(pc_, "pc0", 0, 0, "T3");
  EXPECT_TRUE(sees("lan", "T3 untagged")) << peer_log("lan");
  EXPECT_TRUE(sees("cpu", "T3 untagged"));
  // a VLAN the switch does not know is dropped at the LAN port
  sends(lan_, "lan0", 300, 0, "T4");
  sends(lan_, "lan0", 100, 0, "T5");
  EXPECT_TRUE(sees("cpu", "T5 untagged"));
  EXPECT_TRUE(sees("pc", "T5 untagged"));
  EXPECT_FALSE(saw_marker("cpu", "T4"));
  EXPECT_FALSE(saw_marker("pc", "T4"));
}

TEST_F(VlanWire, UntaggedSetUpsKeepEveryPortUntagged) {
  // the LAN side's VLAN untagged: frames tagged 100 on the LAN arrive untagged
  hwu_vlan_apply_settings(100, 5, 0, 1, 7);
  phone_sends("U1");
  EXPECT_TRUE(sees("lan", "U1 untagged")) << peer_log("lan");
  sends(lan_, "lan0", 100, 2, "U2");
  EXPECT_TRUE(sees("cpu", "U2 untagged"));
  EXPECT_TRUE(sees("pc", "U2 untagged"));
}

TEST_F(VlanWire, PcSideVlanKeepsThePcsTrafficAwayFromTheTelephone) {
  hwu_vlan_apply_settings(1, 7, 0, 200, 4);
  sends(pc_, "pc0", 0, 0, "P1");
  EXPECT_TRUE(sees("lan", "P1 untagged")) << peer_log("lan");
  phone_sends("P2");  // the telephone stays on VLAN 1, which still reaches the PC
  EXPECT_TRUE(sees("lan", "P2 untagged"));
  EXPECT_FALSE(saw_marker("cpu", "P1"));
}

TEST_F(VlanWire, BothSidesOnTheirOwnVlans) {
  hwu_vlan_apply_settings(100, 5, 1, 200, 4);
  sends(lan_, "lan0", 200, 0, "D1");  // the PC's VLAN: the PC gets it, the telephone not
  sends(lan_, "lan0", 100, 0, "D2");  // the telephone's VLAN reaches both
  EXPECT_TRUE(sees("pc", "D1 untagged")) << peer_log("pc");
  EXPECT_TRUE(sees("pc", "D2 untagged"));
  EXPECT_TRUE(sees("cpu", "D2 untagged"));
  EXPECT_FALSE(saw_marker("cpu", "D1"));
}

TEST_F(VlanWire, CommandsTagThePcPortWithItsPriority) {
  EXPECT_EQ(cmd({"route", "add", "10", "LAN|PC", "PC"}), 0);
  EXPECT_EQ(cmd({"cfg", "PC", "pvid", "10"}), 0);
  EXPECT_EQ(cmd({"cfg", "PC", "priority", "0", "6"}), 0);
  sends(pc_, "pc0", 0, 0, "C1");
  EXPECT_TRUE(sees("lan", "C1 vlan=10 prio=6")) << peer_log("lan");
  EXPECT_FALSE(saw_marker("cpu", "C1"));
  // dropping untagged frames at the LAN port, then a tagged one still passes
  EXPECT_EQ(cmd({"cfg", "LAN", "drop_untagged", "on"}), 0);
  sends(lan_, "lan0", 0, 0, "C2");
  sends(lan_, "lan0", 10, 1, "C3");
  EXPECT_TRUE(sees("pc", "C3 untagged")) << peer_log("pc");
  EXPECT_FALSE(saw_marker("pc", "C2"));
  EXPECT_FALSE(saw_marker("cpu", "C2"));
  // the LAN port left out of VLAN 1 with ingress filtering: its VLAN 1 frames stop
  EXPECT_EQ(cmd({"cfg", "LAN", "drop_untagged", "off"}), 0);
  EXPECT_EQ(cmd({"route", "add", "1", "PC|VIRT", "PC|VIRT"}), 0);
  EXPECT_EQ(cmd({"cfg", "LAN", "ingress", "on"}), 0);
  sends(lan_, "lan0", 1, 0, "C4");
  sends(lan_, "lan0", 10, 0, "C5");
  EXPECT_TRUE(sees("pc", "C5 untagged"));
  EXPECT_FALSE(saw_marker("pc", "C4"));
  EXPECT_FALSE(saw_marker("cpu", "C4"));
}

TEST_F(VlanWire, ReservedMulticastStaysOnItsLinkOnceForwardingIsOff) {
  ASSERT_EQ(bridgeRsvdMcastFwding(0), 0);
  std::string out;
  // a port-authentication frame from the PC does not reach the LAN; the
  // telephone still gets it
  ASSERT_EQ(net_world::run_in(pc_, {kPeer, "pc0", "send", "01:80:c2:00:00:03", "0", "0", "R1"}, &out), 0) << out;
  sends(pc_, "pc0", 0, 0, "R2");
  EXPECT_TRUE(sees("lan", "R2 untagged"));
  EXPECT_TRUE(sees("cpu", "R1 untagged"));
  EXPECT_FALSE(saw_marker("lan", "R1"));
}

}  // namespace
