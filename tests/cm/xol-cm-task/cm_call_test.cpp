// Calls the telephone places, against the PBX simulator in both protocol
// families, in manual time: the telephone registers, the keys arrive through
// the CM_DRN4870W task's queue, the simulator plays the far end (dial tone,
// the number, ring-back, the answer, the clear) and the call state follows
// the PBX. Overlap: every digit goes out as EVENT_DATA; en-bloc: the digits
// stay on the pre-dial screen until SEND or the handset, then one DIGIT_STR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "support/call_world.h"
#include "support/pbx_peer.h"
#include "support/platform_doubles.h"

namespace {

class PlacedCall : public CallWorld, public ::testing::WithParamInterface<int> {
 protected:
  PlacedCall() { test_pbx_sockets_ = false; }
  void provision() override { sys_setenv("HOTDESK_MODE", "0"); }
  void SetUp() override {
    set_protocol_type(GetParam());
    CallWorld::SetUp();
    if (HasFatalFailure()) return;
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
    base_ = q_cm_recv_stats().datagrams;
    app->request(Q_KV_CM_REQ_REGIST);
    settle();
    bool registered = false;
    for (int s = 0; s < 40 && !registered; ++s) {
      seconds(1);
      for (auto& ind : indications()) registered |= AppDouble::id_of(ind) == Q_KV_CM_IND_REGIST;
    }
    ASSERT_TRUE(registered) << "the telephone did not register";
    ASSERT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
    seconds(1);
    indications();
    key_events();
    pbx->clear();
  }
  void TearDown() override {
    pbx.reset();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CallWorld::TearDown();
  }
  // Until every datagram the simulator sent has been read by the CM task.
  // Polled in real time, at most 60 s: a loaded machine may be slow to run
  // the simulator.
  void converse() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      ASSERT_TRUE(pbx->sync());
      uint64_t sent = pbx->sent();
      settle();
      if (q_cm_recv_stats().datagrams - base_ >= sent) {
        settle();
        ASSERT_TRUE(pbx->sync());
        if (pbx->sent() == sent) return;
        continue;
      }
      ::usleep(500);
    }
    FAIL() << "the telephone did not read what the simulator sent";
  }
  void seconds(int n) {
    for (int i = 0; i < n; ++i) {
      advance_ms(1000);
      tick();
      converse();
    }
  }
  // A key through the queue, then the simulator's answers.
  void press_key(uint32_t code, uint32_t kind = 0) {
    advance_ms(200);
    key((uint16_t)code, (uint8_t)kind);
    converse();
  }
  // The applications report their window (their state report): the state
  // machine follows, as it does after every report.
  void window(uint32_t w) {
    q_cm_lock(cm);
    cm->WinState = w;
    JwCmStateMachine(cm);
    q_cm_unlock(cm);
  }
  // What the telephone sent the PBX since the last call, as "SID:hex of the
  // body from byte 12" for WIDE messages (link tests left out).
  std::vector<std::string> sent_to_pbx() {
    std::vector<std::string> v;
    for (auto& g : pbx->received()) {
      const auto& b = g.bytes;
      if (b.size() < 12 || b[11] == 0x36) continue;
      char t[8];
      std::snprintf(t, sizeof t, "%02X:", b[11]);
      v.push_back(t + hex(std::vector<uint8_t>(b.begin() + 12, b.end())));
    }
    pbx->clear();
    return v;
  }
  std::vector<uint32_t> ids() {
    std::vector<uint32_t> v;
    for (auto& i : indications()) v.push_back(AppDouble::id_of(i));
    return v;
  }
  std::vector<std::string> tones() {
    std::vector<std::string> v;
    for (auto& c : platform_double::calls())
      if (c.rfind("kp_tone_", 0) == 0) v.push_back(c);
    platform_double::clear_calls();
    return v;
  }
  // the port the version check gave, as the header carries it
  std::string port_hex() {
    q_cm_lock(cm);
    uint16_t p = cm->v_port;
    q_cm_unlock(cm);
    return hex({(uint8_t)(p >> 8), (uint8_t)p});
  }
  // the dial mode, set as the station record would (under the handle lock)
  void dial_mode(uint32_t mode) {
    q_cm_lock(cm);
    cm->phone_setup.dial_mode = mode;
    q_cm_unlock(cm);
  }
  std::string digits() {
    q_cm_lock(cm);
    std::string d = gJwCmDigitBuf;
    q_cm_unlock(cm);
    return d;
  }
  uint32_t own_call_flag() {
    q_cm_lock(cm);
    uint32_t v = cm->own_call_flag;
    q_cm_unlock(cm);
    return v;
  }
  uint32_t base_ = 0;
  std::unique_ptr<PbxPeer> pbx;
};

const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};

std::string PrintFamily(const ::testing::TestParamInfo<int>& i) { return i.param == Q_CM_PROTOCOL_KP ? "KP" : "IAP"; }

TEST_P(PlacedCall, OverlapDialling) {
  dial_mode(q_cm_dial_mode_overlap());
  platform_double::clear_calls();
  // hook-off: EVENT_DATA (1, 0), byte for byte on the telephone's header
  advance_ms(200);
  key(Q_KEY_OFF_HOOK);
  PbxPeer::Got off;
  ASSERT_TRUE(pbx->expect([](const PbxPeer::Got& g) { return g.bytes.size() > 11 && g.bytes[11] == 0x00; }, 1000,
                          &off));
  EXPECT_EQ(hex(off.bytes), "7E 80 " + port_hex() + " 00 0E 02 8B 10 11 27 00 01 00");
  EXPECT_EQ(off.hdr, "header");
  converse();
  // the PBX's dial status and dial tone
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_OVERLAP_DIAL);
  EXPECT_EQ(tones(), (std::vector<std::string>{"kp_tone_on(0, 0, 1)"}));
  pbx->clear();
  // each digit goes out as it is keyed; the first stops the dial tone
  for (char d : std::string("4021")) press_key((uint8_t)d);
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:04 04", "00:04 00", "00:04 02", "00:04 01"}));
  // the PBX's dialled number, call set-up and ring-back
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTING);
  EXPECT_EQ(tones(), (std::vector<std::string>{"kp_tone_off(0)", "kp_tone_on(0, 6, 1)"}));
  bool call_log = false;
  for (auto& ind : indications())
    if (AppDouble::id_of(ind) == Q_KV_CM_IND_CALL_LOG) {
      call_log = true;
      QCmIndCallLog l = AppDouble::ind(ind, q_cm_decode_ind_call_log);
      EXPECT_EQ(l.direction, 1u) << "a dialled call";
      EXPECT_STREQ(l.number, "4021");
    }
  EXPECT_TRUE(call_log);
  // the far end answers
  pbx->connect();
  converse();
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTED);
  // a digit in the call still goes out; hook-on clears the call
  press_key('5');
  press_key(Q_KEY_ON_HOOK);
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:04 05", "00:02 00"}));
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
}

TEST_P(PlacedCall, EnblocDiallingHoldsTheDigitsUntilSend) {
  dial_mode(q_cm_dial_mode_enbloc());
  // the first digit opens the pre-dial screen, which the applications report
  press_key('4');
  window(Q_APP_STATE_ENBLOC);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_ENBLOC_DIAL);
  for (char d : std::string("021")) press_key((uint8_t)d);
  // only the busy report reaches the PBX
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"04:01 00"}));
  EXPECT_EQ(digits(), "4021");
  press_key(Q_KEY_SEND);
  // one DIGIT_STR with the packed digits and the hook state (on hook)
  std::vector<std::string> got = sent_to_pbx();
  ASSERT_EQ(got.size(), 1u);
  bool kp = GetParam() == Q_CM_PROTOCOL_KP;
  EXPECT_EQ(got[0], std::string("05:40 21 FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00 ") + (kp ? "FF" : "FF FF FF"));
  EXPECT_EQ(digits(), "");
  // the call window: the PBX set the call up
  window(Q_APP_STATE_CALL);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTING);
  pbx->connect();
  converse();
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTED);
  // the end key on the loudspeaker clears the call
  press_key(Q_KEY_CALL_END);
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:00 81"}));
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
}

TEST_P(PlacedCall, EnblocDiallingByTheHandsetAndBySpeedDial) {
  dial_mode(q_cm_dial_mode_enbloc());
  press_key('7');
  window(Q_APP_STATE_ENBLOC);
  press_key('7');
  // lifting the handset dials what was keyed, with the hook state off
  press_key(Q_KEY_OFF_HOOK);
  std::vector<std::string> got = sent_to_pbx();
  ASSERT_EQ(got.size(), 3u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0], "04:01 00");
  EXPECT_EQ(got[1], "65:01 00");
  EXPECT_EQ(got[2].substr(0, 53), "05:77 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 01");
  window(Q_APP_STATE_IDLE);
  press_key(Q_KEY_ON_HOOK);
  ASSERT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
  sent_to_pbx();
  // speed dial: four digits and a long press dial at once
  press_key('2');
  window(Q_APP_STATE_ENBLOC);
  for (char d : std::string("468")) press_key((uint8_t)d);
  press_key('8', Q_KEY_STATE_LONG);
  got = sent_to_pbx();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().substr(0, 8), "05:24 68");
  EXPECT_EQ(own_call_flag(), 1u);
}

TEST_P(PlacedCall, TheFarEndHangsUpAndTheHandsetGoesDown) {
  dial_mode(q_cm_dial_mode_overlap());
  press_key(Q_KEY_OFF_HOOK);
  for (char d : std::string("4021")) press_key((uint8_t)d);
  pbx->connect();
  converse();
  ASSERT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTED);
  // the release status with the handset still up: DISCONNECTED
  pbx->hangup();
  converse();
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_DISCONNECTED);
  // the handset goes down: the PBX hears it and reports idle
  sent_to_pbx();
  press_key(Q_KEY_ON_HOOK);
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:02 00"}));
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
}

// An incoming call as the PBX drives it (ringing, answer, release): the
// handset answers with EVENT_DATA (1, 0) byte for byte, a digit in the call
// goes out as EVENT_DATA (4, n), and the release leads through DISCONNECTED
// back to IDLE.
TEST_P(PlacedCall, AnsweringARingingCall) {
  auto status = [&](uint8_t s) {
    uint32_t before = q_cm_recv_stats().datagrams;
    pbx->send(iap_datagram(kLargeHeader, 0x11, 0x03, {s, 0}));
    ASSERT_TRUE(pbx->sync());
    wait_read(before);
  };
  pbx->calls(false);  // this test plays the PBX's side itself
  status(6);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_RINGING);
  advance_ms(200);
  key(Q_KEY_OFF_HOOK);
  PbxPeer::Got off;
  ASSERT_TRUE(pbx->expect([](const PbxPeer::Got& g) { return g.bytes.size() > 11 && g.bytes[11] == 0x00; }, 1000,
                          &off));
  EXPECT_EQ(hex(off.bytes), "7E 80 " + port_hex() + " 00 0E 02 8B 10 11 27 00 01 00");
  status(0);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_CONNECTED);
  pbx->clear();
  press_key('#');
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:04 0B"}));
  status(2);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_DISCONNECTED);
  press_key(Q_KEY_ON_HOOK);
  EXPECT_EQ(sent_to_pbx(), (std::vector<std::string>{"00:02 00"}));
  status(1);
  EXPECT_EQ(get_cm_current_state(), Q_CM_STATE_IDLE);
}

INSTANTIATE_TEST_SUITE_P(Families, PlacedCall, ::testing::Values(Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP), PrintFamily);

}  // namespace
