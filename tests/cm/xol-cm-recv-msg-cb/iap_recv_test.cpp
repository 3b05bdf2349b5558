// The receive path of the signalling socket as a table of datagrams, the
// dispatch of NORMAL and LARGE bodies in both families, the PBX-manager
// messages from configured servers only, and the send path's link-test
// routing and header templates as the PBX receives them.
#include <gtest/gtest.h>

#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "pform/application/main/ip_conflict.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/main/main_mcb.h"
#include "support/cm_world.h"

namespace {

// Puts recording handlers into the dispatch tables, sends datagrams from several loopback
// addresses and reads from q_cm_recv_stats() how far each one came: header check, sender check,
// dispatch, handler result. g_seen shows which bodies reached a handler. The last tests turn round
// and send with IAP_netpacket_send, using the port each datagram arrives from to tell which socket
// it left by. The tables, g_seen and the protocol family are global, so the fixture clears the
// tables and the tests that switch the family set KP again.
struct Seen { uint8_t mid, sid; int length; };
std::vector<Seen> g_seen;
// Takes the place of the real handlers. It notes class, sid and length, and its 1 comes back as
// last_handler_result.
int record(QCm*, const uint8_t* body, int length) {
  g_seen.push_back(Seen{body[0], body[1], length});
  return 1;
}
// a handler with a minimum length: the body must hold 70 bytes
int needs_70(QCm* cm, const uint8_t* body, int length) {
  record(cm, body, length);
  return length < 70 ? Q_CM_ERR_LENGTH : 1;
}

class IapRecv : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    g_seen.clear();
    // Both tables start empty, so a sid not entered below has no handler.
    std::memset(_cm_recv_normal_func, 0, sizeof _cm_recv_normal_func);
    std::memset(_cm_recv_large_func, 0, sizeof _cm_recv_large_func);
    // The NORMAL table starts at sid 0x0F, so 0x18 is entry 9 and 0x47 entry 56. The LARGE table
    // is indexed by the sid itself.
    _cm_recv_normal_func[0x18 - 0x0F] = record;  // DGPRING
    _cm_recv_normal_func[0x47 - 0x0F] = record;  // DSP_VALUE
    _cm_recv_large_func[0x03] = record;          // CALL_STATUS
    _cm_recv_large_func[0x36] = record;          // LINK_TEST
    _cm_recv_large_func[0x01] = needs_70;        // VERS_CHECK
    // Lets the datagrams past the check for the first PHONE_START; one row of the refusal table
    // sets it back to 0.
    phone_start_first_send = 1;
  }
  void TearDown() override {
    // The entries point to functions of these tests, so they are taken out before the next test
    // runs.
    std::memset(_cm_recv_normal_func, 0, sizeof _cm_recv_normal_func);
    std::memset(_cm_recv_large_func, 0, sizeof _cm_recv_large_func);
    CmWorld::TearDown();
  }
};

TEST_F(IapRecv, RefusedDatagrams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> d;
    uint32_t from;
    bool before_start;
    QCmRecvVerdict verdict;
    // Result of the header check. 1 means that the header passed and the datagram was turned down,
    // or handed elsewhere, after it.
    int header;
  };
  auto ok = iap_datagram(_header, 0x11, 0x03, {6, 0, 0, 0});
  // The datagram has 10 + 2 + 2 = 14 bytes, and its length field says 15.
  auto longer = iap_datagram(_header, 0x11, 0x03, {6, 0}, 15);
  auto magic = ok;
  magic[1] = 0x81;
  // 'PZ' in bytes 2 and 3 takes the datagram to the PC link ahead of the length check, so the
  // false 99 gives no header error here.
  auto pz = iap_datagram(_header, 0x11, 0x03, {1}, 99);
  pz[2] = 'P';
  pz[3] = 'Z';
  const Case kCases[] = {
      {"length field one longer", longer, kPbxIp, false, Q_CM_RECV_BAD_HEADER, Q_CM_ERR_LENGTH},
      {"wrong magic", magic, kPbxIp, false, Q_CM_RECV_BAD_HEADER, Q_CM_ERR_MAGIC},
      {"a sender that is not the server", ok, 0x7F000005, false, Q_CM_RECV_FOREIGN, 1},
      {"before the first PHONE_START", ok, kPbxIp, true, Q_CM_RECV_BEFORE_START, 1},
      {"NORMAL sid without a name", iap_datagram(_header, 0x10, 0x0E), kPbxIp, false, Q_CM_RECV_UNNAMED, 1},
      {"unknown class", iap_datagram(_header, 0x27, 0x01), kPbxIp, false, Q_CM_RECV_UNNAMED, 1},
      {"PZ frame with a wrong length", pz, kPbxIp, false, Q_CM_RECV_PCLINK, 1},
  };
  for (const Case& c : kCases) {
    g_seen.clear();
    // Set for every row, because the row that tests the time before PHONE_START clears it.
    phone_start_first_send = c.before_start ? 0 : 1;
    from_pbx(c.d, c.from);
    QCmRecvStats s = q_cm_recv_stats();
    EXPECT_EQ(s.last_verdict, c.verdict) << c.what;
    EXPECT_EQ(s.last_header_result, c.header) << c.what;
    EXPECT_TRUE(g_seen.empty()) << c.what << ": nothing dispatched";
  }
  // Just one of the rows is a PZ frame, and the link counts it even though its length is wrong.
  EXPECT_EQ(q_cm_mirel_session().frames, 1u) << "the PZ frame reached the PC link";
}

TEST_F(IapRecv, ShortBodyForAHandlerWithAMinimumLength) {
  // The handler's length includes class and sid: 10 data bytes make 12 and are refused, while 68
  // make exactly 70 and pass.
  from_pbx(iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(10, 0)));
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, Q_CM_ERR_LENGTH);
  from_pbx(iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(68, 0)));
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, 1);
}

TEST_F(IapRecv, DispatchBySidInBothFamilies) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    set_protocol_type(family);
    g_seen.clear();
    from_pbx(iap_datagram(_header, 0x10, 0x18, {0, 3}));
    from_pbx(iap_datagram(_header, 0x10, 0x47, std::vector<uint8_t>(58, 0)));
    from_pbx(iap_datagram(_header, 0x11, 0x03, {6}));
    from_pbx(iap_datagram(_header, 0x11, 0x36, {0, 0, 0, 5}));
    // 0x1A is entry 11, left empty by the fixture. The verdict is still DISPATCHED, but nothing is
    // called, so five datagrams give four records.
    from_pbx(iap_datagram(_header, 0x10, 0x1A));  // a NORMAL event without a handler
    EXPECT_EQ(q_cm_recv_stats().last_verdict, Q_CM_RECV_DISPATCHED) << "to an empty entry";
    ASSERT_EQ(g_seen.size(), 4u) << family;
    EXPECT_EQ(g_seen[0].sid, 0x18);
    // Two data bytes plus class and sid; the 58 data bytes of the next one make 60 in the same
    // way.
    EXPECT_EQ(g_seen[0].length, 4);
    EXPECT_EQ(g_seen[1].sid, 0x47);
    EXPECT_EQ(g_seen[1].length, 60);
    EXPECT_EQ(g_seen[2].mid, 0x11);
    EXPECT_EQ(g_seen[3].sid, 0x36);
  }
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

TEST_F(IapRecv, VersionCheckFromAConfiguredServerOnly) {
  sys_setenv("SYSTEM_IP_2", "127.0.0.3");
  from_pbx(iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(68, 0)), 0x7F000003);
  EXPECT_EQ(g_seen.size(), 1u) << "the backup server's version check";
  from_pbx(iap_datagram(_header, 0x11, 0x01, std::vector<uint8_t>(68, 0)), 0x7F000007);
  EXPECT_EQ(g_seen.size(), 1u) << "an unknown host's version check is dropped";
  // LINK_TEST has a handler in the table, so the unchanged count is due to the sender. Being a
  // configured server is enough for a version check but not for this message.
  from_pbx(iap_datagram(_header, 0x11, 0x36, {0, 0, 0, 5}), 0x7F000003);
  EXPECT_EQ(g_seen.size(), 1u) << "a link test from another server is dropped";
}

TEST_F(IapRecv, AddOnModuleSetUpListensToTheModuleOnly) {
  // While the set-up runs, a datagram from the module's address is dispatched although the module
  // is not the server.
  cm->aom_setup = 1;
  sys_setenv("AOM_FIXED_IP", "127.0.0.9");  // the module's own address
  from_pbx(iap_datagram(_header, 0x11, 0x03, {6}), 0x7F000009);
  EXPECT_EQ(g_seen.size(), 1u);
  from_pbx(iap_datagram(_header, 0x11, 0x03, {6}), 0x7F000008);
  EXPECT_EQ(g_seen.size(), 1u) << "another sender is not dispatched";
}

// Builds a manager message from the first ten template bytes with bytes 6 to 9 replaced. The
// length goes in last, when the body is attached: the default two bytes give 12, stored as 00 0C.
std::vector<uint8_t> manager(uint8_t sub, uint8_t stask, std::vector<uint8_t> body = {0x11, 0x36}) {
  std::vector<uint8_t> d(_header, _header + 10);
  d[6] = 7;
  d[7] = stask;
  d[8] = 0x0B;
  d[9] = sub;
  d.insert(d.end(), body.begin(), body.end());
  d[4] = (uint8_t)(d.size() >> 8);
  d[5] = (uint8_t)d.size();
  return d;
}

TEST_F(IapRecv, ManagerMessagesOnlyFromAConfiguredServer) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // The same restart order comes first from an unknown host and then from the PBX, so that the
  // sender alone makes the difference.
  from_pbx(manager(0xA0, 0), 0x7F000006);
  EXPECT_EQ(q_cm_recv_stats().last_verdict, Q_CM_RECV_MANAGER_REFUSED);
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  from_pbx(manager(0xA0, 0));
  EXPECT_EQ(cm->state, Q_CM_STATE_UNREGISTER) << "the restart from the server is carried out";
  EXPECT_EQ(q_cm_restart_state().ipt_manager_restart, 1u);
  // The wait before registering again is random, from 1 to 10, so the test reads it and ticks
  // exactly that often.
  uint32_t wait = q_cm_restart_state().random_waiting_time;
  EXPECT_GE(wait, 1u);
  EXPECT_LE(wait, 10u);
  // Drops the earlier trace, so that the text found below stems from the end of the wait.
  console();
  tick((int)wait);
  EXPECT_EQ(q_cm_restart_state().ipt_manager_restart, 0u);
  EXPECT_NE(console().find("q_cm_regist_start"), std::string::npos);
  // a download request from a host that is no configured server is refused
  std::vector<uint8_t> addr = {0x00, 0x00};
  // The address travels as text after two leading bytes, in a field of 16 padded with zeros, which
  // makes 18 bytes in all.
  for (char c : std::string("127.0.0.1")) addr.push_back((uint8_t)c);
  addr.resize(2 + 16, 0);
  from_pbx(manager(0xA3, 0, addr), 0x7F000006);
  EXPECT_EQ(q_cm_recv_stats().last_verdict, Q_CM_RECV_MANAGER_REFUSED);
  EXPECT_EQ(cm->is_upgrading, 0u);
  // a download request with a short body is refused before anything starts
  from_pbx(manager(0xA3, 0, {0x00, 0x00, '1', '2'}));
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, Q_CM_ERR_LENGTH);
  EXPECT_EQ(cm->is_upgrading, 0u);
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

TEST_F(IapRecv, TheManagersQosByteIsStoredAsItsValue) {
  // the TOS byte travels in header byte 7; 0xB8 is 184, never -72
  struct Case { int family; uint8_t tos; const char* env; uint8_t stored; };
  // The order matters: the KP row sends 0x60 and expects the 46 that the row before it stored.
  const Case kCases[] = {
      {Q_CM_PROTOCOL_IAP, 0xB8, "184", 0xB8},
      {Q_CM_PROTOCOL_IAP, 0x2E, "46", 0x2E},
      {Q_CM_PROTOCOL_KP, 0x60, "46", 0x2E},  // the KP family keeps what it had
  };
  for (const Case& c : kCases) {
    set_protocol_type(c.family);
    from_pbx(manager(0xE0, c.tos));
    const char* env = sys_getenv("TOS_VALUE");
    EXPECT_STREQ(env ? env : "", c.env) << (int)c.tos;
    EXPECT_EQ(main_mcb.network.tos_value, c.stored) << (int)c.tos;
  }
  set_protocol_type(Q_CM_PROTOCOL_KP);
}

// ---- the send side, as the PBX receives it ----

TEST_F(IapRecv, HeaderTemplatesByteForByte) {
  uint8_t p[20] = {0};
  // The template call fills the ten header bytes: 0xFFFF goes to bytes 2 and 3, the length 20
  // becomes 00 14, and 7 goes to byte 6. Class and sid are added by hand. The two templates differ
  // in byte 7, 10 against 8B.
  iap_header_from_template(p, _header_kp, 20, 0xFFFF, 7);
  p[10] = 0x29;
  p[11] = 0x01;
  // On success the return value is the number of bytes sent.
  EXPECT_EQ(IAP_netpacket_send(cm->send_fd, p, 20, kPbxIp, 6000), 20);
  iap_header_from_template(p, _header, 12, 0x0102, 2);
  p[10] = 0x27;
  p[11] = 0x27;
  EXPECT_EQ(IAP_netpacket_send(cm->send_fd, p, 12, kPbxIp, 6000), 12);
  auto got = pbx_->drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(hex(std::vector<uint8_t>(got[0].bytes.begin(), got[0].bytes.begin() + 12)),
            "7E 80 FF FF 00 14 07 10 10 11 29 01");
  EXPECT_EQ(hex(got[1].bytes), "7E 80 01 02 00 0C 02 8B 10 11 27 27");
  EXPECT_EQ(got[0].ip, kPhoneIp) << "sent from the telephone's own address";
  EXPECT_EQ(got[0].port, 6000);
}

TEST_F(IapRecv, LinkTestRouting) {
  uint8_t lt[20] = {0};
  iap_header_from_template(lt, _header, 20, 0xFFFF, 7);
  // Class 0x29 with sid 0x36 makes this a link test, which the send path may route through the
  // voice socket.
  lt[10] = 0x29;
  lt[11] = 0x36;
  // IAP: voice port first, then the signalling port, both to server:6000
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  // The choice of socket alternates from call to call and outlives a test, so it is reset to make
  // the voice port come first.
  q_cm_linktest_toggles_reset();
  for (int i = 0; i < 4; ++i) IAP_netpacket_send(cm->send_fd, lt, 20, kPbxIp, 6000);
  auto got = pbx_->drain();
  ASSERT_EQ(got.size(), 4u);
  // The port is the sender's: 9000 is the voice socket, 6000 the signalling socket. All four
  // arrive at pbx_, whatever socket they left by.
  EXPECT_EQ(got[0].port, 9000);
  EXPECT_EQ(got[1].port, 6000);
  EXPECT_EQ(got[2].port, 9000);
  EXPECT_EQ(got[3].port, 6000);
  // KP with place mode 1: the same alternation; the caller names server:9000
  set_protocol_type(Q_CM_PROTOCOL_KP);
  cm->place_mode = 1;
  // The two calls name different server ports, so the first arrives at media_ and the second at
  // pbx_.
  IAP_netpacket_send(cm->send_fd, lt, 20, kPbxIp, 9000);
  IAP_netpacket_send(cm->send_fd, lt, 20, kPbxIp, 6000);
  auto m = media_->drain();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].port, 9000) << "from the voice socket";
  got = pbx_->drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].port, 6000) << "from the signalling socket";
  // KP otherwise: always the signalling socket
  cm->place_mode = 0;
  // Sent twice, because a single datagram could not show that the alternation is off.
  IAP_netpacket_send(cm->send_fd, lt, 20, kPbxIp, 6000);
  IAP_netpacket_send(cm->send_fd, lt, 20, kPbxIp, 6000);
  got = pbx_->drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].port, 6000);
  EXPECT_EQ(got[1].port, 6000);
}

TEST_F(IapRecv, LinkDownAndConflict) {
  uint8_t p[12] = {0};
  iap_header_from_template(p, _header, 12, 0xFFFF, 2);
  p[10] = 0x27;
  p[11] = 0x04;
  // With the link down the send fails with -1; status 1 brings the link up, and the same packet
  // then returns its 12 bytes.
  net_status(2);
  EXPECT_EQ(IAP_netpacket_send(cm->send_fd, p, 12, kPbxIp, 6000), -1);
  net_status(1);
  EXPECT_EQ(IAP_netpacket_send(cm->send_fd, p, 12, kPbxIp, 6000), 12);
  is_ip_conflict = 1;
  // During an address conflict the packet is dropped, yet the result is 1, neither an error nor
  // the length of 12. A caller that tests for a negative result takes it as sent.
  EXPECT_EQ(IAP_netpacket_send(cm->send_fd, p, 12, kPbxIp, 6000), 1) << "reported sent";
  // A global flag, cleared so that later tests can send again.
  is_ip_conflict = 0;
  EXPECT_EQ(pbx_->drain().size(), 1u) << "the one during the conflict never left";
}

}  // namespace
