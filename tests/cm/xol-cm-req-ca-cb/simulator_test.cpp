// The applications' requests and the PBX's feature messages through the PBX
// simulator, in both protocol families: the telephone registers with it,
// then each request's WIDE message arrives there under its name and with
// the header of the telephone's template, and what the simulator sends
// (a short message, a conference start, a spot-news text, an error
// response) reaches the application double.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_conf.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The suite's parameter is a type of its own rather than a bare int, so that PrintTo below can be
// chosen for it.
struct Family {
  int type;
};
// GoogleTest finds this by argument-dependent lookup and shows a failing case as KP or IAP; it has
// to stay in the namespace of Family.
void PrintTo(const Family& f, std::ostream* os) { *os << (f.type == Q_CM_PROTOCOL_KP ? "KP" : "IAP"); }

class ThroughTheSimulator : public CmWorld, public ::testing::WithParamInterface<Family> {
 protected:
  // Set in the constructor so that it is already false when CmWorld::SetUp runs.
  ThroughTheSimulator() { test_pbx_sockets_ = false; }
  void provision() override { sys_setenv("HOTDESK_MODE", "0"); }
  // The family is chosen before the base fixture starts, and the simulator runs before the
  // telephone tries to register with it. At the end both records are emptied, so a test sees only
  // its own traffic. A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test
  // body.
  void SetUp() override {
    set_protocol_type(GetParam().type);
    CmWorld::SetUp();
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    ASSERT_TRUE(register_phone()) << console();
    pbx->clear();
    app->indications();
  }
  void TearDown() override {
    pbx.reset();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Asks once, then allows up to 60 steps of 1000 ms. Within a step the simulator and the
  // telephone take 20 turns, since an answer may call for a further message. The first REGIST
  // indication ends the wait with true.
  bool register_phone() {
    app->request(Q_KV_CM_REQ_REGIST);
    for (int s = 0; s < 60; ++s) {
      advance_ms(1000);
      tick();
      for (int k = 0; k < 20; ++k) {
        pbx->sync();
        settle();
      }
      for (auto& i : app->indications())
        if (AppDouble::id_of(i) == Q_KV_CM_IND_REGIST) return true;
    }
    return false;
  }
  // A request, then what the simulator received (link tests left out).
  std::vector<PbxPeer::Got> ask(uint32_t id, const Bytes& payload) {
    // Emptied before the request goes out, so that what is found afterwards came after it.
    pbx->clear();
    app->request(id, payload);
    settle();
    std::vector<PbxPeer::Got> out;
    // the simulator is another program: polled, at most 30 s of real time
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         out.empty() && std::chrono::steady_clock::now() < until;) {
      pbx->sync();
      // Byte 11 is the sid, and the size test keeps the index in range. The record is read anew on
      // each pass and the loop ends with the first pass that finds something, so nothing is
      // collected twice.
      for (auto& g : pbx->received())
        if (g.bytes.size() > 11 && g.bytes[11] != 0x36) out.push_back(g);
      if (out.empty()) ::usleep(2000);
    }
    return out;
  }
  // The datagram count is taken before the send; taken afterwards, it could already include this
  // message and the wait would miss it.
  std::vector<std::vector<uint8_t>> from_simulator(uint8_t sid, const Bytes& data) {
    uint32_t before = q_cm_recv_stats().datagrams;
    pbx->send(iap_datagram(_header, 0x11, sid, data));
    wait_read(before);
    return app->indications();
  }
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> app;
};

Bytes u32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }  // big-endian

TEST_P(ThroughTheSimulator, RequestsArriveUnderTheirNames) {
  struct Case { uint32_t id; Bytes payload; uint8_t sid; size_t length; const char* name; };
  // The number starts at byte 8 and the text at byte 25; the zero fill ends both strings. This
  // request layout is not the WIDE message's, although both happen to be 108 bytes long.
  Bytes sms(108, 0);
  std::memcpy(sms.data() + 8, "4021", 4);
  std::memcpy(sms.data() + 25, "HELLO", 5);
  const Case kCases[] = {
      {Q_KV_CM_REQ_SOFT_KEY, {0, 3, 0, 0}, 0x0D, 13, "WIDE_SOFT_KEY"},
      {Q_KV_CM_REQ_CONF_TRANS, Bytes(12, 0), 0x15, 17, "WIDE_CONF_TRANS"},
      {Q_KV_CM_REQ_TEXT_STOP, {}, 0x20, 14, "WIDE_TEXT_STOP"},
      {Q_KV_CM_REQ_SMS_SEND, sms, 0x18, 108, "WIDE_SMS_SEND"},
      {Q_KV_CM_REQ_PHONE_SETUP, {}, 0x06, GetParam().type == Q_CM_PROTOCOL_KP ? 214u : 106u, "WIDE_PHONE_DB0"},
  };
  for (const Case& c : kCases) {
    auto got = ask(c.id, c.payload);
    ASSERT_EQ(got.size(), 1u) << c.id;
    EXPECT_EQ(got[0].bytes[11], c.sid) << c.id;
    EXPECT_EQ(got[0].name, c.name);
    EXPECT_EQ(got[0].bytes.size(), c.length) << c.id;
    // A search from the back limited to position 0 is a prefix test, so "header" and "header_kp"
    // both pass.
    EXPECT_EQ(got[0].hdr.rfind("header", 0), 0u) << c.id << ": " << got[0].hdr;
  }
}

TEST_P(ThroughTheSimulator, TheSimulatorsMessagesReachTheApplications) {
  Bytes sms = {0, 0, 0, 0, 0, 9, 0x40, 0x21, 0xFF, 0xFF};
  // Ten bytes of fields, with the number 9 big-endian in bytes 2 to 5, are filled up to 96 with
  // blanks: 80 for the text and 6 behind it.
  sms.resize(96, ' ');
  auto i = from_simulator(0x25, sms);
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_RECV);
  EXPECT_EQ(AppDouble::ind(i[0], q_cm_decode_ind_sms).rx.number, 9u);
  Bytes conf(50, 0xFF);
  i = from_simulator(0x16, conf);
  // Further indications may follow the conference start; only the first one is checked.
  ASSERT_GE(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_CONF_START);
  i = from_simulator(0x3E, {0x06, 4});
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::value(i[0]), 176u) << "the error dialog";
}

INSTANTIATE_TEST_SUITE_P(Families, ThroughTheSimulator,
                         ::testing::Values(Family{Q_CM_PROTOCOL_KP}, Family{Q_CM_PROTOCOL_IAP}));

}  // namespace
