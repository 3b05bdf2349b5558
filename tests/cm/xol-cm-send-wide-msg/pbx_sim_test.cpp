// The telephone against the PBX simulator (a program of its own on
// 127.0.0.1, and a backup on 127.0.0.3): the simulator checks the header
// templates of what the telephone sends byte for byte, its messages are
// dispatched by class and sid in both families, link tests take their two
// roads, the simulator answers them unless told to stay silent, and only
// configured servers' version checks are heard.
#include <gtest/gtest.h>

#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"

namespace {

struct Seen { uint8_t mid, sid; int length; };
std::vector<Seen> g_seen;
int record(QCm*, const uint8_t* body, int length) {
  g_seen.push_back(Seen{body[0], body[1], length});
  return 1;
}

class WithPbx : public CmWorld {
 protected:
  WithPbx() { test_pbx_sockets_ = false; }
  void provision() override { sys_setenv("SYSTEM_IP_2", "127.0.0.3"); }
  void SetUp() override {
    CmWorld::SetUp();
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    g_seen.clear();
    // the CM task reads the tables while it holds the handle lock
    q_cm_lock(cm);
    std::memset(_cm_recv_normal_func, 0, sizeof _cm_recv_normal_func);
    std::memset(_cm_recv_large_func, 0, sizeof _cm_recv_large_func);
    _cm_recv_normal_func[0x18 - 0x0F] = record;
    _cm_recv_large_func[0x01] = record;
    _cm_recv_large_func[0x03] = record;
    _cm_recv_large_func[0x36] = record;
    q_cm_unlock(cm);
    phone_start_first_send = 1;
  }
  void TearDown() override {
    pbx.reset();
    q_cm_lock(cm);
    std::memset(_cm_recv_normal_func, 0, sizeof _cm_recv_normal_func);
    std::memset(_cm_recv_large_func, 0, sizeof _cm_recv_large_func);
    q_cm_unlock(cm);
    CmWorld::TearDown();
  }
  // Sends from the simulator and waits until the CM task handled it.
  void pbx_sends(PbxPeer& p, const std::vector<uint8_t>& d) {
    uint32_t before = q_cm_recv_stats().datagrams;
    p.send(d);
    wait_read(before);
  }
  std::vector<uint8_t> wide(const uint8_t* tmpl, uint8_t dtask, uint8_t mid, uint8_t sid, int length) {
    std::vector<uint8_t> p((size_t)length, 0);
    iap_header_from_template(p.data(), tmpl, (uint16_t)length, IAP_PORT_UNASSIGNED, dtask);
    p[10] = mid;
    p[11] = sid;
    return p;
  }
  std::unique_ptr<PbxPeer> pbx;
};

TEST_F(WithPbx, TheSimulatorSeesTheHeaderTemplatesByteForByte) {
  auto start = wide(_header_kp, 7, 0x29, 0x01, 72);
  std::memcpy(&start[46], "pw-4021!", 8);  // the password field of a KP PHONE_START
  auto busy = wide(_header, 2, 0x27, 0x04, 13);
  ASSERT_EQ(IAP_netpacket_send(cm->send_fd, start.data(), 72, kPbxIp, 6000), 72);
  ASSERT_EQ(IAP_netpacket_send(cm->send_fd, busy.data(), 13, kPbxIp, 6000), 13);
  ASSERT_TRUE(pbx->sync());
  auto got = pbx->received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].hdr, "header_kp");
  EXPECT_EQ(hex(std::vector<uint8_t>(got[0].bytes.begin(), got[0].bytes.begin() + 12)),
            "7E 80 FF FF 00 48 07 10 10 11 29 01");
  EXPECT_EQ(got[1].hdr, "header");
  EXPECT_EQ(hex(std::vector<uint8_t>(got[1].bytes.begin(), got[1].bytes.begin() + 12)),
            "7E 80 FF FF 00 0D 02 8B 10 11 27 04");
  EXPECT_EQ(std::string(got[0].bytes.begin() + 46, got[0].bytes.begin() + 54), "********")
      << "the simulator never logs the password";
  EXPECT_EQ(got[0].from_ip, "127.0.0.2");
  EXPECT_EQ(got[0].from_port, 6000);
}

TEST_F(WithPbx, ItsMessagesAreDispatchedInBothFamilies) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    g_seen.clear();
    pbx_sends(*pbx, iap_datagram(_header, 0x10, 0x18, {0, 5, 1, 1}));
    pbx_sends(*pbx, iap_datagram(_header, 0x11, 0x03, {6}));
    pbx_sends(*pbx, iap_datagram(_header, 0x11, 0x50, {1}));  // named, no handler here
    ASSERT_EQ(g_seen.size(), 2u) << family;
    EXPECT_EQ(g_seen[0].mid, 0x10);
    EXPECT_EQ(g_seen[0].sid, 0x18);
    EXPECT_EQ(g_seen[0].length, 6);
    EXPECT_EQ(g_seen[1].mid, 0x11);
    EXPECT_EQ(g_seen[1].sid, 0x03);
  }
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

TEST_F(WithPbx, LinkTestsTakeBothRoadsAndAreAnsweredUnlessSilent) {
  auto lt = wide(_header, 7, 0x29, 0x36, 20);
  // KP with place mode 1: the signalling socket to server:6000, then the
  // voice socket to server:9000
  cm->place_mode = 1;
  q_cm_linktest_toggles_reset();
  uint32_t before = q_cm_recv_stats().datagrams;
  IAP_netpacket_send(cm->send_fd, lt.data(), 20, kPbxIp, 9000);
  IAP_netpacket_send(cm->send_fd, lt.data(), 20, kPbxIp, 6000);
  PbxPeer::Got g;
  ASSERT_TRUE(pbx->expect([](const PbxPeer::Got& x) { return x.port == 9000; }, 100, &g));
  EXPECT_EQ(g.from_port, 9000) << "the voice port's socket";
  ASSERT_TRUE(pbx->expect([](const PbxPeer::Got& x) { return x.port == 6000; }, 100, &g));
  EXPECT_EQ(g.from_port, 6000);
  // each was answered with a LARGE LINK_TEST, dispatched to its handler
  wait_read(before);
  wait_read(before + 1);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].sid, 0x36);
  // silent: no answer
  pbx->silent(true);
  ASSERT_TRUE(pbx->sync());
  pbx->clear();
  cm->place_mode = 0;
  IAP_netpacket_send(cm->send_fd, lt.data(), 20, kPbxIp, 6000);
  ASSERT_TRUE(pbx->expect([](const PbxPeer::Got& x) { return x.port == 6000; }, 100));
  advance_ms(200);
  settle();
  EXPECT_EQ(g_seen.size(), 2u) << "a silent PBX answers nothing";
}

TEST_F(WithPbx, ManagerToolsOfTheShell) {
  EXPECT_EQ(send_restart_packet("127.0.0.1"), 18);
  EXPECT_EQ(send_qos_value("127.0.0.1", 46), 10);
  EXPECT_EQ(send_srtp_onoff("127.0.0.1", 1), 18);
  EXPECT_EQ(send_restart_packet("no address"), -1);
  ASSERT_TRUE(pbx->sync());
  auto got = pbx->received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(hex(got[0].bytes), "7E 80 FF FF 00 12 07 8B 0B A0 11 36 00 00 00 00 00 00");
  EXPECT_EQ(hex(got[1].bytes), "7E 80 FF FF 00 0A 07 2E 0B E0");
  EXPECT_EQ(hex(got[2].bytes), "7E 80 FF FF 00 12 07 8B A8 01 11 36 00 00 00 00 00 00");
}

TEST_F(WithPbx, VersionCheckFromTheBackupServerOnly) {
  PbxPeer backup("127.0.0.3");
  ASSERT_TRUE(backup.started()) << backup.error();
  PbxPeer stranger("127.0.0.4");
  ASSERT_TRUE(stranger.started()) << stranger.error();
  pbx_sends(backup, iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(68, 0)));
  pbx_sends(stranger, iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(68, 0)));
  pbx_sends(backup, iap_datagram(_header, 0x11, 0x03, {6}));
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].sid, 0x01);
}

}  // namespace
