// RTCP and the call-quality report: a compound SR + SDES every 5 seconds
// of simulated time with RFC 3550's fields, the far end's Sender Reports
// read only from its RTCP address and only when long enough, each one a
// sample of the report that reaches the monitoring server at the sample
// count, on a BYE and at the close; and the report's datagram and MOS.
#include <gtest/gtest.h>

#include <cstring>

#include "pform/application/dsp/qos_report.h"
#include "voice_world.h"

namespace {

// A far-end Sender Report with one report block.
std::vector<uint8_t> far_sr(uint8_t fraction, uint32_t jitter, uint32_t lsr, uint32_t dlsr, size_t length = 52) {
  std::vector<uint8_t> p(length, 0);
  p[0] = 0x81;
  p[1] = 200;
  p[3] = 12;
  auto put = [&](size_t at, uint32_t v) {
    if (at + 4 > p.size()) return;
    for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  put(4, 0x5555AAAA);
  put(8, 0xE0000001);
  put(12, 0x80000000);
  put(28, dsp_tcid0_ssrc);
  if (p.size() > 32) p[32] = fraction;
  put(40, jitter);
  put(44, lsr);
  put(48, dlsr);
  return p;
}

class RtcpQos : public VoiceWorld {
 protected:
  void SetUp() override {
    VoiceWorld::SetUp();
    qos_port_ = free_port_pair(kFar);
    qos_ = std::make_unique<FarSocket>(kFar, qos_port_);
    g_bQosMonitoring = 0;
    init_variables_for_qos_monitor();
  }
  void TearDown() override {
    g_bQosMonitoring = 0;
    qos_.reset();
    VoiceWorld::TearDown();
  }
  void open_qos(int samples) {
    ASSERT_EQ(qos_monitor_open(ip_of(kFar), qos_port_, samples, ip_of(kFar)), 1);
  }
  void far_rtcp(const std::vector<uint8_t>& p, FarSocket* from = nullptr) {
    (from ? from : rtcp_.get())->send_to(kPhone, uint16_t(local_port_ + 1), p);
    advance_ms(10);
  }
  // The monitoring server's datagrams, waiting up to half a second of
  // simulated time for the first.
  std::vector<FarSocket::Got> qos_wait() {
    std::vector<FarSocket::Got> got;
    for (int i = 0; i < 50 && got.empty(); ++i) {
      got = qos_->take();
      if (got.empty()) advance_ms(10);
    }
    return got;
  }
  uint16_t qos_port_ = 0;
  std::unique_ptr<FarSocket> qos_;
};

TEST_F(RtcpQos, ASenderReportEveryFiveSeconds) {
  sim::DspMic mic;
  mic.kind = sim::DspMic::Sine;
  mic.f1 = 1000;
  sim::dsp_set_microphone(0, mic);
  ASSERT_EQ(start_call(), 1);
  // far-end voice, so that the report block has a source
  for (int i = 0; i < 50; ++i) {
    rtp_->send_to(kPhone, local_port_, pcmu_packet(uint16_t(65500 + i), 160u * uint32_t(i), 0x12345678, 600));
    advance_ms(20);
  }
  rtcp_->take();
  std::vector<FarSocket::Got> srs;
  for (int t = 0; t < 10100; t += 50) {
    advance_ms(50);
    for (auto& g : rtcp_->take()) srs.push_back(g);
  }
  ASSERT_EQ(srs.size(), 2u);   // at 5 and 10 s after the start
  const auto& p = srs.back().bytes;
  ASSERT_EQ(p.size(), 72u);
  EXPECT_EQ(p[0], 0x81);
  EXPECT_EQ(p[1], 200);
  EXPECT_EQ(be16_of(p, 2), 12);
  EXPECT_EQ(be32_of(p, 4), dsp_tcid0_ssrc);
  EXPECT_GE(be32_of(p, 8), 2208988800u);   // NTP seconds of the wall clock
  EXPECT_NEAR(double(be32_of(p, 20)), 500.0, 3.0);   // packets sent in 10 s
  EXPECT_EQ(be32_of(p, 24), be32_of(p, 20) * 160);
  EXPECT_EQ(be32_of(p, 28), 0x12345678u);
  EXPECT_EQ(be32_of(p, 36), 65500u + 49u);   // extended: the sequence wrapped
  EXPECT_EQ(p[52], 0x81);
  EXPECT_EQ(p[53], 202);
  EXPECT_EQ(be16_of(p, 54), 4);
  EXPECT_EQ(be32_of(p, 56), dsp_tcid0_ssrc);
  EXPECT_EQ(p[60], 1);
  EXPECT_EQ(p[61], 7);
  EXPECT_EQ(std::string(p.begin() + 62, p.begin() + 69), "DRN48xx");
  EXPECT_EQ(be32_of(p, 44), 0u);   // no Sender Report received yet
  EXPECT_EQ(be32_of(p, 48), 0u);
}

TEST_F(RtcpQos, EachFarReportIsASampleSentAtTheCount) {
  ASSERT_EQ(start_call(), 1);
  open_qos(3);
  far_rtcp(far_sr(64, 20, 0, 0));
  far_rtcp(far_sr(0, 30, 0, 0));
  EXPECT_TRUE(qos_->take().empty());
  far_rtcp(far_sr(128, 40, 0, 0));
  auto got = qos_wait();
  rtcp_counters rc = rtcp_get_counters();
  EXPECT_EQ(rc.analysed, 3u) << rc.received << " " << rc.foreign << " " << rc.short_reports << " count "
                             << get_rtcp_count() << " of " << qos_get_monitorcount() << " on " << g_bQosMonitoring
                             << " port " << qos_port_ << " ok " << qos_->ok();
  ASSERT_EQ(got.size(), 1u);
  const auto& d = got[0].bytes;
  ASSERT_EQ(d.size(), 108u + 18u * 3u);
  EXPECT_EQ(d[0], 0x7E);
  EXPECT_EQ(d[1], 0x80);
  EXPECT_EQ(be16_of(d, 4), 162);
  EXPECT_EQ(d[6], 0x8B);
  EXPECT_EQ(d[7], 0xA0);
  EXPECT_EQ(d[8], 0x60);
  EXPECT_EQ(be16_of(d, 66), 3);
  EXPECT_EQ(d[75], 0);   // not the final report
  struct Want { uint32_t loss, jitter; };
  const Want kWant[3] = {{25, 20}, {0, 30}, {50, 40}};
  for (int k = 0; k < 3; ++k) {
    size_t s = 108 + 18 * size_t(k);
    EXPECT_EQ(be16_of(d, s), 5);
    EXPECT_EQ(be32_of(d, s + 6), kWant[k].loss);
    EXPECT_EQ(be32_of(d, s + 10), kWant[k].jitter);
  }
  // a report from another address or too short for its block is not read
  FarSocket stranger("127.0.0.3", 0);
  far_rtcp(far_sr(64, 20, 0, 0), &stranger);
  far_rtcp(far_sr(64, 20, 0, 0, 40));
  far_rtcp({0x81, 201, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(get_rtcp_count(), 0u);
  // a BYE sends what there is; the close sends the final report
  far_rtcp(far_sr(0, 10, 0, 0));
  far_rtcp({0x81, 203, 0, 1, 0x55, 0x55, 0xAA, 0xAA});
  got = qos_wait();
  rc = rtcp_get_counters();
  ASSERT_EQ(got.size(), 1u) << rc.received << " analysed " << rc.analysed << " short " << rc.short_reports << " ign " << rc.ignored << " foreign " << rc.foreign << " on " << g_bQosMonitoring;
  EXPECT_EQ(be32_of(got[0].bytes, 108 + 10), 10u);
  EXPECT_EQ(be16_of(got[0].bytes, 108 + 18), 0);
  qos_monitor_close();
  got = qos_wait();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes[75], 1);
}

TEST(Qos, MosAndTheReportsOpening) {
  // delay 100 ms, jitter 20, loss 1 %: E 150, R 87.7, MOS 4.2787
  EXPECT_NEAR(getMos(20, 100, 1), 4.2787, 0.001);
  char t[8];
  std::snprintf(t, sizeof t, "%1.2f", double(getMos(20, 100, 1)));
  EXPECT_STREQ(t, "4.28");
  EXPECT_EQ(qos_monitor_open(0x0100007F, 0, 3, 0), 0);
  EXPECT_EQ(g_bQosMonitoring, 0u);
  qos_init_msg(0x0300007F, 10);
  uint8_t buf[400];
  EXPECT_EQ(qos_build_datagram(buf, sizeof buf), 108 + 180);
  EXPECT_EQ(qos_build_datagram(buf, 100), -1);
  qos_set_monitorcount(80);
  EXPECT_EQ(qos_get_monitorcount(), 50);
}

}  // namespace
