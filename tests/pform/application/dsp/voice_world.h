// The world of the voice-path tests: the booted simulated DSP on the manual
// clock, the RTP tasks started, and a far end made of plain loopback
// sockets (RTP and RTCP) that the test reads and writes as it pleases.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spandsp.h>

#include <cmath>
#include <vector>

#include "dsp_world.h"
#include "pform/application/dsp/dsp_dtmf.h"
#include "pform/application/dsp/rtcp_report.h"
#include "pform/application/dsp/rtp_manager.h"
#include "pform/application/main/rtp_action.h"
#include "sim/dsp_voice.h"

// A UDP socket of the far end on a loopback address.
class FarSocket {
 public:
  FarSocket(const char* addr, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, addr, &a.sin_addr);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t l = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
  }
  ~FarSocket() { ::close(fd_); }
  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }
  struct Got { std::vector<uint8_t> bytes; uint16_t from_port; };
  std::vector<Got> take() {
    std::vector<Got> out;
    for (;;) {
      uint8_t b[2048];
      sockaddr_in f{};
      socklen_t l = sizeof f;
      ssize_t n = ::recvfrom(fd_, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&f), &l);
      if (n < 0) break;
      out.push_back({std::vector<uint8_t>(b, b + n), ntohs(f.sin_port)});
    }
    return out;
  }
  void send_to(const char* addr, uint16_t port, const std::vector<uint8_t>& d) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, addr, &a.sin_addr);
    ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// Two free consecutive ports on an address (RTP and RTCP).
inline uint16_t free_port_pair(const char* addr) {
  for (int tries = 0; tries < 50; ++tries) {
    uint16_t p = uint16_t(FarSocket(addr, 0).port() & ~1);
    if (p < 1024) continue;
    FarSocket b(addr, p), c(addr, uint16_t(p + 1));
    if (b.ok() && c.ok()) return p;
  }
  return 0;
}

inline uint32_t ip_of(const char* addr) {
  in_addr a{};
  ::inet_pton(AF_INET, addr, &a);
  return a.s_addr;
}

// A PCMU packet of 20 ms of a sine (or silence for freq 0).
inline std::vector<uint8_t> pcmu_packet(uint16_t seq, uint32_t ts, uint32_t ssrc, int freq, int pt = 0) {
  std::vector<uint8_t> p(12 + 160);
  p[0] = 0x80;
  p[1] = uint8_t(pt);
  p[2] = uint8_t(seq >> 8);
  p[3] = uint8_t(seq);
  for (int i = 0; i < 4; ++i) p[4 + i] = uint8_t(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) p[8 + i] = uint8_t(ssrc >> (24 - 8 * i));
  int16_t amp[160];
  for (int i = 0; i < 160; ++i) amp[i] = int16_t(8000 * std::sin(2 * M_PI * freq * double(ts + uint32_t(i)) / 8000.0));
  g711_state_t* g = g711_init(nullptr, G711_ULAW);
  g711_encode(g, p.data() + 12, amp, 160);
  g711_free(g);
  return p;
}

// The share of a tone's power in a PCMU payload.
inline double pcmu_tone_share(const uint8_t* payload, int n, int freq) {
  std::vector<int16_t> amp(static_cast<size_t>(n));
  g711_state_t* g = g711_init(nullptr, G711_ULAW);
  g711_decode(g, amp.data(), payload, n);
  g711_free(g);
  double e = 0, re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    e += double(amp[size_t(i)]) * amp[size_t(i)];
    re += amp[size_t(i)] * std::cos(2 * M_PI * freq * i / 8000.0);
    im += amp[size_t(i)] * std::sin(2 * M_PI * freq * i / 8000.0);
  }
  if (e <= 0) return 0;
  return 2 * (re * re + im * im) / (double(n) * e);
}

inline uint16_t be16_of(const std::vector<uint8_t>& p, size_t at) { return uint16_t((p[at] << 8) | p[at + 1]); }
inline uint32_t be32_of(const std::vector<uint8_t>& p, size_t at) {
  return (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3];
}

class VoiceWorld : public BootedDsp {
 protected:
  static constexpr const char* kPhone = "127.0.0.1";
  static constexpr const char* kFar = "127.0.0.1";
  void SetUp() override {
    BootedDsp::SetUp();
    rtp_reset_counters();
    mDTMF_QueMake();
    mDTMF_Init();
    run([] { initRTPTask(); });
    local_port_ = free_port_pair(kPhone);
    far_port_ = free_port_pair(kFar);
    ASSERT_NE(local_port_, 0);
    ASSERT_NE(far_port_, 0);
    rtp_ = std::make_unique<FarSocket>(kFar, far_port_);
    rtcp_ = std::make_unique<FarSocket>(kFar, uint16_t(far_port_ + 1));
    ASSERT_TRUE(rtp_->ok() && rtcp_->ok());
  }
  void TearDown() override {
    run([] { rtp_manager_command(RTP_CMD_STOP, 0, nullptr, nullptr, 20, 0x11, 3); });
    rtp_.reset();
    rtcp_.reset();
    BootedDsp::TearDown();
  }
  // Channel 0 open with the codec in voice mode, and the session started.
  int start_call(int codec = 3, int ptime = 20, const char* far = kFar, uint16_t far_port = 0) {
    int r = 0;
    uint16_t fp = far_port ? far_port : far_port_;
    run([&] {
      app_close_channel(0);
      app_open_channel(0, codec, ptime);
      app_voice_mode(0, 1);
      rtp_sockaddr l = rtp_addr_make(ip_of(kPhone), local_port_);
      rtp_sockaddr f = rtp_addr_make(ip_of(far), fp);
      r = rtp_manager_command(RTP_CMD_START, 0, reinterpret_cast<const uint32_t*>(l.b),
                              reinterpret_cast<const uint32_t*>(f.b), ptime, 0x11, 0);
    });
    return r;
  }
  // Advances in 10 ms steps, collecting what the far end's RTP socket got.
  std::vector<FarSocket::Got> listen_ms(int ms) {
    std::vector<FarSocket::Got> all;
    for (int t = 0; t < ms; t += 10) {
      advance_ms(10);
      for (auto& g : rtp_->take()) all.push_back(g);
    }
    return all;
  }
  uint16_t local_port_ = 0, far_port_ = 0;
  std::unique_ptr<FarSocket> rtp_, rtcp_;
};
