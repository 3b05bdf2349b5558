// The voice path of a call with a far end on loopback: the DSP model's
// microphone leaves as RTP at the packet time with the DSP's SSRC and
// payload type, the far end's packets reach the model's speaker, packets
// from another address are not played, a start towards the same far end
// keeps the session and one towards another replaces it, and a close sends
// one BYE.
#include <gtest/gtest.h>

#include "voice_world.h"

namespace {

TEST_F(VoiceWorld, PcmuFlowsBothWaysAtThePacketTime) {
  sim::DspMic mic;
  mic.kind = sim::DspMic::Sine;
  mic.f1 = 1000;
  sim::dsp_set_microphone(0, mic);
  ASSERT_EQ(start_call(3, 20), 1);
  EXPECT_EQ(get_rtp_status(), 1u);
  std::vector<FarSocket::Got> got = listen_ms(1000);
  // 50 packets a second (the first may still be in the FIFO), seq +1, ts +160
  ASSERT_GE(got.size(), 48u);
  ASSERT_LE(got.size(), 51u);
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& p = got[i].bytes;
    ASSERT_EQ(p.size(), 172u);
    EXPECT_EQ(p[0], 0x80);
    EXPECT_EQ(p[1] & 0x7F, 0);
    EXPECT_EQ(be32_of(p, 8), dsp_tcid0_ssrc);
    EXPECT_EQ(got[i].from_port, local_port_);
    if (i) {
      EXPECT_EQ(uint16_t(be16_of(p, 2) - be16_of(got[i - 1].bytes, 2)), 1);
      EXPECT_EQ(be32_of(p, 4) - be32_of(got[i - 1].bytes, 4), 160u);
    }
  }
  EXPECT_GT(pcmu_tone_share(got.back().bytes.data() + 12, 160, 1000), 0.9);
  EXPECT_LT(pcmu_tone_share(got.back().bytes.data() + 12, 160, 600), 0.1);

  // the far end's 600 Hz reaches the speaker, none lost
  for (int i = 0; i < 25; ++i) {
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(100 + i), 8000u + 160u * i, 0xABCD0001, 600));
    advance_ms(20);
  }
  advance_ms(20);
  sim::DspSpeakerStats s = sim::dsp_speaker_stats(0);
  EXPECT_EQ(s.packets, 25u);
  EXPECT_EQ(s.lost, 0u);
  EXPECT_EQ(s.ssrc, 0xABCD0001u);
  EXPECT_EQ(s.payload_type, 0);
  EXPECT_GT(sim::dsp_speaker_tone(0, 600), 0.9);
  EXPECT_LT(sim::dsp_speaker_tone(0, 1000), 0.1);
}

TEST_F(VoiceWorld, OnlyTheFarEndsAddressIsPlayedWhateverItsPort) {
  ASSERT_EQ(start_call(), 1);
  FarSocket other_port(kFar, 0);
  FarSocket other_addr("127.0.0.3", 0);
  ASSERT_TRUE(other_addr.ok());
  other_port.send_to(kPhone, local_port_, pcmu_packet(1, 160, 7, 600));
  other_addr.send_to(kPhone, local_port_, pcmu_packet(2, 320, 8, 600));
  advance_ms(30);
  sim::DspSpeakerStats s = sim::dsp_speaker_stats(0);
  EXPECT_EQ(s.packets, 1u);
  EXPECT_EQ(s.ssrc, 7u);
  EXPECT_EQ(rtp_get_counters().dropped_source, 1u);
}

TEST_F(VoiceWorld, AStartKeepsTheSameFarEndAndReplacesAnother) {
  ASSERT_EQ(start_call(), 1);
  int first = manager_info[0].rx_task;
  EXPECT_EQ(start_call(), 0);   // same address and port: nothing changes
  EXPECT_EQ(manager_info[0].rx_task, first);
  EXPECT_EQ(manager_info[0].in_use, 1u);

  uint16_t other = free_port_pair(kFar);
  FarSocket other_rtp(kFar, other);
  ASSERT_EQ(start_call(3, 20, kFar, other), 1);
  advance_ms(50);
  // the old far end got its BYE
  auto byes = rtcp_->take();
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0].bytes.size(), 8u);
  EXPECT_EQ(byes[0].bytes[1], 203);
  int open = 0;
  for (auto& e : manager_info) open += e.in_use ? 1 : 0;
  EXPECT_EQ(open, 1);
  advance_ms(100);
  EXPECT_GE(other_rtp.take().size(), 3u);
  EXPECT_TRUE(rtp_->take().size() <= 1u);
}

TEST_F(VoiceWorld, CloseSendsOneByeAndEndsTheStatus) {
  ASSERT_EQ(start_call(), 1);
  advance_ms(100);
  rtcp_->take();
  run([] { rtp_manager_command(RTP_CMD_STOP, 0, nullptr, nullptr, 20, 0x11, 3); });
  advance_ms(50);
  auto got = rtcp_->take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), 8u);
  EXPECT_EQ(got[0].bytes[0], 0x81);
  EXPECT_EQ(got[0].bytes[1], 203);
  EXPECT_EQ(be16_of(got[0].bytes, 2), 1);
  EXPECT_EQ(be32_of(got[0].bytes, 4), dsp_tcid0_ssrc);
  EXPECT_EQ(get_rtp_status(), 0u);
  rtp_->take();
  advance_ms(100);
  EXPECT_EQ(rtp_->take().size(), 0u);   // nothing leaves after the close
}

// With SRTP on but no session to protect or unprotect with, nothing leaves
// the telephone and nothing received is played.
TEST_F(VoiceWorld, WithoutAUsableSrtpSessionNothingLeavesAndNothingIsPlayed) {
  ASSERT_EQ(start_call(), 1);
  listen_ms(60);
  srtp_t tx = g_tx_session, rx = g_rx_session;
  g_tx_session = g_rx_session = nullptr;
  g_sec_servs = SRTP_SEC_HMAC_SHA1_80;
  g_srtp_start = 1;
  sim::dsp_speaker_clear(0);
  for (int i = 0; i < 5; ++i) rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(i), 160u * uint32_t(i), 9, 600));
  std::vector<FarSocket::Got> got = listen_ms(200);
  g_srtp_start = 0;
  g_sec_servs = 0;
  g_tx_session = tx;
  g_rx_session = rx;
  EXPECT_TRUE(got.empty());
  EXPECT_GT(rtp_get_counters().protect_errors, 5u);
  EXPECT_EQ(sim::dsp_speaker_stats(0).packets, 0u);
  EXPECT_EQ(rtp_get_counters().unprotect_errors, 5u);
}

}  // namespace
