// An incoming call from the PBX simulator, end to end in manual time and in
// both protocol families: the ring, the Ringed LED on the board, the caller
// in the call log, the ringing status and the display text; the hook lifted
// sends EVENT_DATA(1,0) and the PBX connects, the timer counts and the voice
// starts; a digit goes out as EVENT_DATA(4,n); the PBX clears while the
// handset is still lifted (DISCONNECTED) and the hook-on brings IDLE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "pform/application/main/led.h"
#include "sim/leds.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "support/pbx_peer.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

std::vector<std::string> g_rings;
int play(int ring, int) {
  g_rings.push_back("play " + std::to_string(ring));
  return 0;
}
int stop() {
  g_rings.push_back("stop");
  return 0;
}

class IncomingCall : public CmWorld, public ::testing::WithParamInterface<int> {
 protected:
  IncomingCall() { test_pbx_sockets_ = false; }
  void SetUp() override {
    CmWorld::SetUp();
    pbx = std::make_unique<PbxPeer>("127.0.0.1");
    ASSERT_TRUE(pbx->started()) << pbx->error();
    app = std::make_unique<AppDouble>();
    ASSERT_TRUE(app->ok());
    voice_double::install();
    g_rings.clear();
    PmRingPlayer player{play, stop};
    pm_register_ring_player(&player);
    led_task_init();
    settle();
    // a registered, idle telephone of the family under test
    set_protocol_type(GetParam());
    pbx->family(GetParam() == Q_CM_PROTOCOL_KP);
    phone_start_first_send = 1;
    cm->is_req_data_end = 1;
    cm->phone_setup.ring_color = 4;
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    for (int i = 0; i < sim::kLedCount; ++i) sim::led_clear_history(static_cast<sim::Led>(i));
    ASSERT_TRUE(pbx->sync());
    base_ = q_cm_recv_stats().datagrams - pbx->sent();
  }
  void TearDown() override {
    pbx.reset();
    voice_double::remove();
    pm_register_ring_player(nullptr);
    pm_ring_off();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  // Until the CM task has handled every datagram the simulator sent.
  void converse() {
    for (int round = 0; round < 2000; ++round) {
      ASSERT_TRUE(pbx->sync());
      settle();
      if (q_cm_recv_stats().datagrams - base_ >= pbx->sent()) return;
      // the voice start waits for its tasks in simulated time
      if (round % 20 == 19) advance_ms(10);
      ::usleep(500);
    }
    FAIL() << "the telephone did not read what the simulator sent: " << q_cm_recv_stats().datagrams - base_ << " of " << pbx->sent();
  }
  // The next EVENT_DATA the simulator receives, within a simulated second.
  std::vector<uint8_t> event_data() {
    PbxPeer::Got g;
    bool got = pbx->expect(
        [](const PbxPeer::Got& x) { return x.bytes.size() == 14 && x.bytes[10] == 0x27 && x.bytes[11] == 0x00; },
        1000, &g);
    pbx->clear();
    return got ? g.bytes : std::vector<uint8_t>{};
  }
  std::vector<std::vector<uint8_t>> inds(uint32_t id) {
    std::vector<std::vector<uint8_t>> v;
    for (auto& i : seen_)
      if (AppDouble::id_of(i) == id) v.push_back(i);
    return v;
  }
  void read_indications() {
    for (auto& i : app->indications()) seen_.push_back(i);
  }
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> app;
  std::vector<std::vector<uint8_t>> seen_;
  uint64_t base_ = 0;
};

TEST_P(IncomingCall, RingsConnectsAndClearsThroughDisconnected) {
  // ---- the ring
  pbx->incoming("2041", "HONG GILDONG");
  converse();
  read_indications();
  EXPECT_EQ(cm->state, Q_CM_STATE_RINGING);
  auto log = inds(Q_KV_CM_IND_CALL_LOG);
  ASSERT_EQ(log.size(), 1u);
  QCmIndCallLog l = AppDouble::ind(log[0], q_cm_decode_ind_call_log);
  EXPECT_EQ(l.direction, 0u) << "a received call";
  EXPECT_STREQ(l.name, "HONG GILDONG");
  EXPECT_STREQ(l.number, "2041");
  auto status = inds(Q_KV_CM_IND_STATUS);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back()[4], 6);
  auto lcd = inds(Q_KV_CM_IND_LCD);
  ASSERT_EQ(lcd.size(), 1u);
  EXPECT_EQ(std::string(AppDouble::ind(lcd[0], q_cm_decode_ind_lcd).line1).substr(0, 4), "2041");
  EXPECT_EQ(std::string(AppDouble::ind(lcd[0], q_cm_decode_ind_lcd).line2).substr(0, 12), "HONG GILDONG");
  EXPECT_EQ(cm->lcd[1][0].ch, 'H');
  EXPECT_EQ(g_rings, (std::vector<std::string>{"play 4"})) << "the telephone's own ring colour";
  // the Ringed LED flickers on the board
  for (int i = 0; i < 40; ++i) advance_ms(50);
  EXPECT_GE(sim::led_history(sim::Led::RingFirst).size(), 2u) << sim::leds_summary();

  // ---- hook-off: EVENT_DATA(1,0) byte for byte; the PBX connects
  key(Q_KEY_OFF_HOOK);
  auto ev = event_data();
  ASSERT_EQ(ev.size(), 14u);
  EXPECT_EQ(hex(std::vector<uint8_t>(ev.begin() + 4, ev.end())), "00 0E 02 8B 10 11 27 00 01 00");
  EXPECT_EQ(hex(std::vector<uint8_t>(ev.begin(), ev.begin() + 2)), "7E 80");
  converse();
  read_indications();
  EXPECT_EQ(cm->state, Q_CM_STATE_CONNECTED);
  EXPECT_EQ(pm_ring_state().on, 0) << "the ring stopped";
  auto timer = inds(Q_KV_CM_IND_DURATION);
  ASSERT_FALSE(timer.empty());
  EXPECT_EQ(AppDouble::ind(timer.back(), q_cm_decode_ind_duration).mode, 1) << "the call timer counts";
  EXPECT_EQ(AppDouble::ind(timer.back(), q_cm_decode_ind_duration).minutes, 0u);
  settle();
  EXPECT_FALSE(sim::led_lit(sim::Led::RingFirst)) << sim::leds_summary();

  // ---- a digit
  key(0x0035);
  ev = event_data();
  ASSERT_EQ(ev.size(), 14u);
  EXPECT_EQ(ev[12], 4);
  EXPECT_EQ(ev[13], 5);

  // ---- the PBX clears while the handset is lifted; hook-on brings IDLE
  pbx->clear_call();
  converse();
  read_indications();
  EXPECT_EQ(cm->state, Q_CM_STATE_DISCONNECTED);
  EXPECT_EQ(inds(Q_KV_CM_IND_CALL_DISCONNECT).size(), 1u);
  key(Q_KEY_ON_HOOK);
  ev = event_data();
  ASSERT_EQ(ev.size(), 14u);
  EXPECT_EQ(ev[12], 2);
  EXPECT_EQ(ev[13], 0);
  converse();
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
}

TEST_P(IncomingCall, AnUnansweredCallClearedByThePbxEndsTheRing) {
  pbx->incoming("300", "");
  converse();
  EXPECT_EQ(cm->state, Q_CM_STATE_RINGING);
  pbx->clear_call();
  converse();
  EXPECT_EQ(cm->state, Q_CM_STATE_IDLE);
  EXPECT_EQ(pm_ring_state().on, 0);
  for (int i = 0; i < 10; ++i) advance_ms(50);
  EXPECT_FALSE(sim::led_lit(sim::Led::RingFirst)) << sim::leds_summary();
}

INSTANTIATE_TEST_SUITE_P(Families, IncomingCall, ::testing::Values(Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(i.param == Q_CM_PROTOCOL_KP ? "Kp" : "Iap");
                         });

}  // namespace
