// The voice path of a call with a far end on loopback: the DSP model's
// microphone leaves as RTP at the packet time with the DSP's SSRC and
// payload type, the far end's packets reach the model's speaker, packets
// from another address or port are not played, the voice TOS is on every
// packet, a start towards the same far end keeps the session and one towards
// another replaces it, a close sends one BYE, and a protected session never
// sends in clear, not even while it closes.
// bcg729's headers declare C functions without saying so
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
#include <gtest/gtest.h>

#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/net/eth_hooks.h"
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

// The far end's coders for a payload type, fed and read at 8 kHz: spandsp's
// G.722 and bcg729's G.729, each keeping its state over the stream.
class FarCoder {
 public:
  explicit FarCoder(int pt) : pt_(pt) {
    if (pt == 9) {
      g722e_ = g722_encode_init(nullptr, 64000, G722_SAMPLE_RATE_8000);
      g722d_ = g722_decode_init(nullptr, 64000, G722_SAMPLE_RATE_8000);
    } else {
      g729e_ = initBcg729EncoderChannel(0);
      g729d_ = initBcg729DecoderChannel();
    }
  }
  ~FarCoder() {
    if (g722e_) g722_encode_free(g722e_);
    if (g722d_) g722_decode_free(g722d_);
    if (g729e_) closeBcg729EncoderChannel(g729e_);
    if (g729d_) closeBcg729DecoderChannel(g729d_);
  }
  std::vector<uint8_t> encode(const std::vector<int16_t>& amp) {
    int n = int(amp.size());
    std::vector<uint8_t> out(size_t(n), 0);
    if (g722e_) out.resize(size_t(g722_encode(g722e_, out.data(), amp.data(), n)));
    if (g729e_) {
      out.resize(size_t(n / 8));
      for (int f = 0; f < n / 80; ++f) {
        uint8_t len = 0;
        bcg729Encoder(g729e_, amp.data() + 80 * f, out.data() + 10 * f, &len);
      }
    }
    return out;
  }
  std::vector<int16_t> decode(const uint8_t* p, int n) {
    std::vector<int16_t> amp(size_t(4 * n + 160), 0);
    if (g722d_) amp.resize(size_t(g722_decode(g722d_, amp.data(), p, n)));
    if (g729d_) {
      amp.resize(size_t(8 * n));
      for (int f = 0; f < n / 10; ++f) bcg729Decoder(g729d_, p + 10 * f, 10, 0, 0, 0, amp.data() + 80 * f);
    }
    return amp;
  }
  int pt() const { return pt_; }

 private:
  int pt_;
  g722_encode_state_t* g722e_ = nullptr;
  g722_decode_state_t* g722d_ = nullptr;
  bcg729EncoderChannelContextStruct* g729e_ = nullptr;
  bcg729DecoderChannelContextStruct* g729d_ = nullptr;
};

double tone_share(const std::vector<int16_t>& s, int freq) {
  double e = 0, re = 0, im = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    e += double(s[i]) * s[i];
    re += s[i] * std::cos(2 * M_PI * freq * double(i) / 8000.0);
    im += s[i] * std::sin(2 * M_PI * freq * double(i) / 8000.0);
  }
  return e > 0 ? 2 * (re * re + im * im) / (double(s.size()) * e) : 0;
}

// G.729 and G.722 carry sound both ways: the far end decodes the
// microphone's tone from the telephone's packets, and the tone it encodes
// is what the telephone's speaker plays.
TEST_F(VoiceWorld, CodedVoiceCarriesTheToneBothWays) {
  struct Case { const char* name; int codec; int pt; size_t bytes; };
  // the simulated DSP offers G.729 at its start; G.722 as a DSP that has it
  const uint8_t g722_offered = G722_64_v;
  G722_64_v = 1;
  for (const Case& c : {Case{"G.729", 2, 18, 20}, Case{"G.722", 6, 9, 160}}) {
    SCOPED_TRACE(c.name);
    sim::DspMic mic;
    mic.kind = sim::DspMic::Sine;
    mic.f1 = 1000;
    sim::dsp_set_microphone(0, mic);
    ASSERT_EQ(start_call(c.codec, 20), 1);
    std::vector<FarSocket::Got> got = listen_ms(400);
    ASSERT_GE(got.size(), 15u);
    FarCoder far(c.pt);
    std::vector<int16_t> heard;
    for (auto& g : got) {
      ASSERT_EQ(g.bytes.size(), 12 + c.bytes);
      EXPECT_EQ(g.bytes[1] & 0x7F, c.pt);
      std::vector<int16_t> a = far.decode(g.bytes.data() + 12, int(c.bytes));
      heard.insert(heard.end(), a.begin(), a.end());
    }
    std::vector<int16_t> last(heard.end() - 1600, heard.end());   // the last 200 ms
    EXPECT_GT(tone_share(last, 1000), 0.8);
    EXPECT_LT(tone_share(last, 600), 0.1);

    sim::dsp_speaker_clear(0);
    for (int i = 0; i < 20; ++i) {
      std::vector<int16_t> amp(160);
      for (int k = 0; k < 160; ++k) amp[size_t(k)] = int16_t(8000 * std::sin(2 * M_PI * 600 * (160.0 * i + k) / 8000.0));
      std::vector<uint8_t> p = pcmu_packet(uint16_t(500 + i), 160u * uint32_t(i), 0xFACE0000u + uint32_t(c.pt), 0,
                                           c.pt);
      p.resize(12);
      std::vector<uint8_t> pay = far.encode(amp);
      ASSERT_EQ(pay.size(), c.bytes);
      p.insert(p.end(), pay.begin(), pay.end());
      rtp_->send_to(kPhone, local_port_, p);
      advance_ms(20);
    }
    advance_ms(20);
    EXPECT_EQ(sim::dsp_speaker_stats(0).packets, 20u);
    EXPECT_GT(sim::dsp_speaker_tone(0, 600), 0.8);
    EXPECT_LT(sim::dsp_speaker_tone(0, 1000), 0.1);
    run([] { rtp_manager_command(RTP_CMD_STOP, 0, nullptr, nullptr, 20, 0x11, 3); });
    rtp_->take();
  }
  G722_64_v = g722_offered;
}

// Only the far end's address and port are heard: packets from another port
// of its address or from another address, whatever their SSRC, sequence
// and timestamps, are neither played nor counted in the receive figures the
// RTCP reports are made of.
TEST_F(VoiceWorld, OnlyTheFarEndsAddressAndPortArePlayed) {
  ASSERT_EQ(start_call(), 1);
  FarSocket other_port(kFar, 0);
  FarSocket other_addr("127.0.0.3", far_port_);
  ASSERT_TRUE(other_port.ok() && other_addr.ok());
  for (int i = 0; i < 10; ++i) {
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(100 + i), 8000u + 160u * uint32_t(i), 0xABCD0001, 600));
    other_port.send_to(kPhone, local_port_, pcmu_packet(uint16_t(30000 + 977 * i), 0x7F000000u * uint32_t(i), 7, 1000));
    other_addr.send_to(kPhone, local_port_, pcmu_packet(uint16_t(60000 + 13 * i), 0x12345678u * uint32_t(i), 8, 1000));
    advance_ms(20);
  }
  advance_ms(20);
  sim::DspSpeakerStats s = sim::dsp_speaker_stats(0);
  EXPECT_EQ(s.packets, 10u);
  EXPECT_EQ(s.ssrc, 0xABCD0001u);
  EXPECT_EQ(s.lost, 0u);
  EXPECT_EQ(s.expected, 10u);
  EXPECT_LT(s.jitter, 100u);
  EXPECT_EQ(rtp_get_counters().dropped_source, 20u);
  EXPECT_EQ(rtp_get_counters().received, 10u);
  EXPECT_GT(sim::dsp_speaker_tone(0, 600), 0.9);
  EXPECT_LT(sim::dsp_speaker_tone(0, 1000), 0.1);
}

// From the far end's own address and port, packets of a second SSRC beside
// the one the call began with are not played and stay out of the receive
// figures; the DSP counts them as packets of an unexpected SSRC. Once the
// first source has been silent a second, the new one is followed.
TEST_F(VoiceWorld, TheSpeakerFollowsOneSourceAndCountsAnothersPackets) {
  ASSERT_EQ(start_call(), 1);
  sim::dsp_speaker_clear(0);
  for (int i = 0; i < 10; ++i) {
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(100 + i), 8000u + 160u * uint32_t(i), 0xABCD0001, 600));
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(40000 + 331 * i), 0x6A000000u * uint32_t(i), 0x0BAD0002, 1000));
    advance_ms(20);
  }
  advance_ms(20);
  sim::DspSpeakerStats s = sim::dsp_speaker_stats(0);
  EXPECT_EQ(s.packets, 10u);
  EXPECT_EQ(s.ssrc, 0xABCD0001u);
  EXPECT_EQ(s.bad_ssrc, 10u);
  EXPECT_EQ(s.lost, 0u);
  EXPECT_LT(s.jitter, 100u);
  EXPECT_GT(sim::dsp_speaker_tone(0, 600), 0.9);

  advance_ms(1000);   // the first source falls silent
  for (int i = 0; i < 5; ++i) {
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(7 + i), 160u * uint32_t(i), 0x0BAD0002, 1000));
    advance_ms(20);
  }
  advance_ms(20);
  s = sim::dsp_speaker_stats(0);
  EXPECT_EQ(s.packets, 15u);
  EXPECT_EQ(s.ssrc, 0x0BAD0002u);
  EXPECT_EQ(s.bad_ssrc, 10u);
  EXPECT_EQ(s.lost, 0u);
  EXPECT_GT(sim::dsp_speaker_tone(0, 1000, 100), 0.9);
}

// The voice socket carries the type-of-service byte of the network set-up,
// which the PBX's DSP value writes (get_tos_for_70W and kp_get_tos read the
// same store).
TEST_F(VoiceWorld, EveryVoicePacketCarriesTheVoiceTos) {
  kp_set_tos(0xB8);
  int on = 1;
  ASSERT_EQ(::setsockopt(rtp_->fd(), IPPROTO_IP, IP_RECVTOS, &on, sizeof on), 0);
  ASSERT_EQ(start_call(), 1);
  kp_set_tos(0);
  std::vector<int> tos;
  for (int t = 0; t < 200; t += 10) {
    advance_ms(10);
    for (;;) {
      uint8_t b[2048];
      alignas(cmsghdr) char ctl[64];
      iovec io{b, sizeof b};
      msghdr m{};
      m.msg_iov = &io;
      m.msg_iovlen = 1;
      m.msg_control = ctl;
      m.msg_controllen = sizeof ctl;
      if (::recvmsg(rtp_->fd(), &m, 0) < 0) break;
      int got = -1;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) got = *reinterpret_cast<uint8_t*>(CMSG_DATA(c));
      tos.push_back(got);
    }
  }
  ASSERT_GE(tos.size(), 8u);
  for (size_t i = 0; i < tos.size(); ++i) EXPECT_EQ(tos[i], 0xB8) << "packet " << i;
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
  srtp_t tx = g_tx_session, rx = g_rx_session;
  g_tx_session = g_rx_session = nullptr;
  g_sec_servs = SRTP_SEC_HMAC_SHA1_80;
  g_srtp_start = 1;
  ASSERT_EQ(start_call(), 1);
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

// A session started under SRTP stays protected to its close: the stop of a
// call ends the SRTP sessions first, and in the moment before the RTP
// session closes neither a voice packet nor a telephone event leaves in
// clear, nor is a clear packet played. A key the far end's test shares
// unprotects what left before.
TEST_F(VoiceWorld, AProtectedSessionSendsNothingInClearWhileItCloses) {
  uint8_t key[SRTP_KEY_BLOCK];
  for (size_t i = 0; i < sizeof key; ++i) key[i] = uint8_t(7 * i + 1);
  auto session = [&](srtp_ssrc_type_t type) {
    srtp_policy_t p{};
    srtp_crypto_policy_set_rtp_default(&p.rtp);
    srtp_crypto_policy_set_rtcp_default(&p.rtcp);
    p.ssrc.type = type;
    p.key = key;
    p.window_size = 128;
    srtp_t s = nullptr;
    EXPECT_EQ(srtp_create(&s, &p), srtp_err_status_ok);
    return s;
  };
  srtp_t far_rx = session(ssrc_any_inbound);
  srtp_t saved_tx = g_tx_session, saved_rx = g_rx_session;
  g_tx_session = session(ssrc_any_outbound);
  g_rx_session = nullptr;
  g_sec_servs = SRTP_SEC_HMAC_SHA1_80;
  g_srtp_start = 1;
  main_mcb.dtmf_use = 1;
  ASSERT_EQ(start_call(), 1);
  std::vector<FarSocket::Got> before = listen_ms(100);
  ASSERT_GE(before.size(), 3u);
  for (auto& g : before) {
    ASSERT_EQ(g.bytes.size(), 172u + 10u);   // the 80-bit tag
    int n = int(g.bytes.size());
    EXPECT_EQ(srtp_unprotect(far_rx, g.bytes.data(), &n), srtp_err_status_ok);
  }

  // the stop's first step: the SRTP sessions end, the RTP session still runs
  g_srtp_start = 0;
  srtp_dealloc(g_tx_session);
  g_tx_session = nullptr;
  g_sec_servs = SRTP_SEC_NONE;
  mMSG_SendDTMF("5");
  sim::dsp_speaker_clear(0);
  for (int i = 0; i < 5; ++i) rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(i), 160u * uint32_t(i), 9, 600));
  std::vector<FarSocket::Got> closing = listen_ms(200);
  run([] { rtp_manager_command(RTP_CMD_STOP, 0, nullptr, nullptr, 20, 0x11, 3); });
  std::vector<FarSocket::Got> after = listen_ms(60);
  main_mcb.dtmf_use = 0;
  mDTMF_ClearPending();
  g_tx_session = saved_tx;
  g_rx_session = saved_rx;
  srtp_dealloc(far_rx);
  EXPECT_TRUE(closing.empty()) << closing.size() << " packets left in clear, the first of "
                               << (closing.empty() ? 0 : closing[0].bytes.size()) << " bytes";
  EXPECT_TRUE(after.empty());
  EXPECT_GT(rtp_get_counters().events_sent, 0u);   // the digit's events fell in the closing moment
  EXPECT_EQ(sim::dsp_speaker_stats(0).packets, 0u);
}

}  // namespace
