// Dial keys during a call: a key becomes the RFC 2833 event packets of its
// digit in place of voice packets (count, payload type, volume, durations,
// the end flag three times, the marker on the first, sequence numbers that
// continue the voice stream), two keys follow one another, digits typed
// before a session are not sent into it, and the in-band mode mixes the
// digit's tone that the far end's detector finds.
#include <gtest/gtest.h>

#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/main/appmain.h"
#include "voice_world.h"

namespace {

struct Packet {
  uint16_t seq;
  uint32_t ts;
  int pt;
  bool marker;
  int event = -1, volume = 0, duration = 0;
  bool end = false;
};

std::vector<Packet> parse(const std::vector<FarSocket::Got>& got) {
  std::vector<Packet> v;
  for (auto& g : got) {
    const auto& p = g.bytes;
    if (p.size() < 12) continue;
    Packet k{be16_of(p, 2), be32_of(p, 4), p[1] & 0x7F, (p[1] & 0x80) != 0};
    if (k.pt == 101 && p.size() == 16) {
      k.event = p[12];
      k.end = (p[13] & 0x80) != 0;
      k.volume = p[13] & 0x3F;
      k.duration = be16_of(p, 14);
    }
    v.push_back(k);
  }
  return v;
}

class DtmfEvents : public VoiceWorld {
 protected:
  void SetUp() override {
    VoiceWorld::SetUp();
    main_mcb.dtmf_use = 1;
    dtmf_type = 1;
  }
  void TearDown() override {
    dtmf_type = 1;
    VoiceWorld::TearDown();
  }
  static void key(int k) {
    std::atomic<bool> done{false};
    spawn_fn("tKey", [&] { cm_send_to_dsp_message(8, uint32_t(k), 0); done = true; }, 48);
    for (int i = 0; i < 100 && !done; ++i) sim::advance_ms(1);
  }
};

TEST_F(DtmfEvents, AKeyBecomesElevenEventPacketsInTheVoiceStream) {
  ASSERT_EQ(start_call(), 1);
  std::vector<FarSocket::Got> got = listen_ms(100);
  key(11);
  for (auto& g : listen_ms(600)) got.push_back(g);
  std::vector<Packet> p = parse(got);
  // the events and the voice around them
  size_t first = 0;
  while (first < p.size() && p[first].pt != 101) ++first;
  ASSERT_LT(first + 11, p.size());
  ASSERT_GT(first, 0u);
  static const int kDurations[11] = {0, 160, 320, 480, 640, 800, 960, 1120, 1280, 1280, 1280};
  for (int i = 0; i < 11; ++i) {
    const Packet& e = p[first + size_t(i)];
    SCOPED_TRACE("event packet " + std::to_string(i));
    EXPECT_EQ(e.pt, 101);
    EXPECT_EQ(e.event, 11);
    EXPECT_EQ(e.volume, 10);
    EXPECT_EQ(e.duration, kDurations[i]);
    EXPECT_EQ(e.end, i >= 8);
    EXPECT_EQ(e.marker, i == 0);
    EXPECT_EQ(e.ts, p[first].ts);
  }
  EXPECT_EQ(p[first + 11].pt, 0);   // the voice goes on
  for (size_t i = 1; i < p.size(); ++i) EXPECT_EQ(uint16_t(p[i].seq - p[i - 1].seq), 1) << "packet " << i;
  // the far end's own reading of the stream: one digit, '#'
  EXPECT_GT(rtp_get_counters().events_sent, 10u);
}

TEST_F(DtmfEvents, TwoKeysFollowOneAnother) {
  ASSERT_EQ(start_call(), 1);
  listen_ms(60);
  key(1);
  key(2);
  std::vector<Packet> p = parse(listen_ms(1200));
  std::vector<int> starts;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].pt == 101 && p[i].marker) starts.push_back(int(i));
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(p[size_t(starts[0])].event, 1);
  EXPECT_EQ(p[size_t(starts[1])].event, 2);
  EXPECT_GE(starts[1] - starts[0], 11);
  EXPECT_NE(p[size_t(starts[0])].ts, p[size_t(starts[1])].ts);
}

TEST_F(DtmfEvents, DigitsTypedBeforeTheSessionAreNotSentIntoIt) {
  key(5);
  advance_ms(300);
  ASSERT_EQ(start_call(), 1);
  std::vector<Packet> p = parse(listen_ms(400));
  ASSERT_FALSE(p.empty());
  for (const Packet& k : p) EXPECT_EQ(k.pt, 0);
}

TEST_F(DtmfEvents, InBandTheFarEndsDetectorFindsTheDigit) {
  dtmf_type = 0;
  ASSERT_EQ(start_call(), 1);
  listen_ms(60);
  key(7);
  std::vector<FarSocket::Got> got = listen_ms(400);
  dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
  for (auto& g : got) {
    if (g.bytes.size() != 172 || (g.bytes[1] & 0x7F) != 0) continue;
    int16_t amp[160];
    g711_state_t* d = g711_init(nullptr, G711_ULAW);
    g711_decode(d, amp, g.bytes.data() + 12, 160);
    g711_free(d);
    dtmf_rx(rx, amp, 160);
  }
  char digits[16] = {};
  dtmf_rx_get(rx, digits, 15);
  dtmf_rx_free(rx);
  EXPECT_STREQ(digits, "7");
  for (auto& k : parse(got)) EXPECT_NE(k.pt, 101);
}

// The beep the PBX asks for during a call sounds on channel 1, which mixes
// it into what the far end hears.
TEST_F(DtmfEvents, TheBeepIsMixedIntoTheCall) {
  run([] {
    dsptone_task_create();
    app_close_channel(1);
    app_open_channel(1, 3, 20);
    enable_beeptone();
  });
  ASSERT_EQ(start_call(), 1);
  listen_ms(60);
  run([] { kp_beep_on(1, 1); });
  std::vector<FarSocket::Got> got = listen_ms(120);
  double best = 0;
  for (auto& g : got)
    if (g.bytes.size() == 172) best = std::max(best, pcmu_tone_share(g.bytes.data() + 12, 160, 1000));
  EXPECT_GT(best, 0.9);
}

}  // namespace
