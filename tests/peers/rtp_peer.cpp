// A far end for one telephone's voice: it sends a PCMU stream (20 ms
// packets of a tone, made and coded with spandsp), SRTP-protected with
// libsrtp2 when given a key, and takes what the telephone sends, unprotects
// and decodes it, and says at the end what it heard.
//
//   rtp_peer --addr A --port P --to B:Q [--seconds N] [--tone HZ]
//            [--send-key HEX60] [--recv-key HEX60] [--tag 80|32]
//            [--tamper N] [--replay]
//
// --send-key / --recv-key: the 30-byte SRTP master key and salt of each
// direction (60 hexadecimal digits); --tag the authentication tag of both.
// --tamper N: every Nth packet sent has a payload byte changed after its
// protection (it must fail authentication); --replay: every packet sent is
// sent twice (the second must fail the replay check).
// At the end one line:
//   peer sent=S received=R bad=B lost=L ssrc=0x.. pt=T events=E share=F
// where share is the part of the heard power at --listen HZ (default 1000).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <spandsp.h>
#include <srtp2/srtp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool parse_key(const std::string& hex, uint8_t* out) {
  if (hex.size() != 60) return false;
  for (size_t i = 0; i < 30; ++i) {
    char b[3] = {hex[2 * i], hex[2 * i + 1], 0};
    char* end = nullptr;
    long v = std::strtol(b, &end, 16);
    if (*end) return false;
    out[i] = uint8_t(v);
  }
  return true;
}

srtp_t session(const uint8_t* key30, bool outbound, int tag) {
  static uint8_t key[64];
  std::memset(key, 0, sizeof key);
  std::memcpy(key, key30, 30);
  srtp_policy_t p{};
  if (tag == 32) srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&p.rtp);
  else srtp_crypto_policy_set_rtp_default(&p.rtp);
  srtp_crypto_policy_set_rtcp_default(&p.rtcp);
  p.ssrc.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
  p.key = key;
  p.window_size = 128;
  srtp_t s = nullptr;
  if (srtp_create(&s, &p) != srtp_err_status_ok) return nullptr;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string addr = "127.0.0.1", to_addr;
  int port = 0, to_port = 0, seconds = 3, tone = 600, listen = 1000, tag = 80, tamper = 0;
  bool replay = false;
  uint8_t send_key[30], recv_key[30];
  bool have_send = false, have_recv = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--addr") addr = next();
    else if (a == "--port") port = std::atoi(next().c_str());
    else if (a == "--to") {
      std::string t = next();
      size_t c = t.find(':');
      if (c == std::string::npos) return std::fprintf(stderr, "rtp_peer: --to ADDRESS:PORT\n"), 2;
      to_addr = t.substr(0, c);
      to_port = std::atoi(t.c_str() + c + 1);
    } else if (a == "--seconds") seconds = std::atoi(next().c_str());
    else if (a == "--tone") tone = std::atoi(next().c_str());
    else if (a == "--listen") listen = std::atoi(next().c_str());
    else if (a == "--tag") tag = std::atoi(next().c_str());
    else if (a == "--tamper") tamper = std::atoi(next().c_str());
    else if (a == "--replay") replay = true;
    else if (a == "--send-key") have_send = parse_key(next(), send_key);
    else if (a == "--recv-key") have_recv = parse_key(next(), recv_key);
    else return std::fprintf(stderr, "rtp_peer: unknown argument '%s'\n", a.c_str()), 2;
  }
  if (!port || to_addr.empty() || !to_port || (tag != 80 && tag != 32)) {
    std::fprintf(stderr, "usage: rtp_peer --addr A --port P --to B:Q [--seconds N] [--tone HZ] ...\n");
    return 2;
  }
  srtp_init();
  srtp_t tx = have_send ? session(send_key, true, tag) : nullptr;
  srtp_t rx = have_recv ? session(recv_key, false, tag) : nullptr;
  if ((have_send && !tx) || (have_recv && !rx)) return std::fprintf(stderr, "rtp_peer: bad SRTP key\n"), 1;

  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in me{}, them{};
  me.sin_family = them.sin_family = AF_INET;
  me.sin_port = htons(uint16_t(port));
  them.sin_port = htons(uint16_t(to_port));
  if (::inet_pton(AF_INET, addr.c_str(), &me.sin_addr) != 1 || ::inet_pton(AF_INET, to_addr.c_str(), &them.sin_addr) != 1)
    return std::fprintf(stderr, "rtp_peer: bad address\n"), 2;
  if (::bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
    std::perror("rtp_peer: bind");
    return 1;
  }
  std::printf("peer ready\n");
  std::fflush(stdout);

  g711_state_t* enc = g711_init(nullptr, G711_ULAW);
  g711_state_t* dec = g711_init(nullptr, G711_ULAW);
  tone_gen_descriptor_t* td = tone_gen_descriptor_init(nullptr, tone, -10, 0, 0, 1000, 0, 0, 0, true);
  tone_gen_state_t* tg = tone_gen_init(nullptr, td);
  std::vector<int16_t> heard;
  uint32_t sent = 0, received = 0, bad = 0, events = 0, ssrc = 0;
  int pt = -1;
  bool have_seq = false;
  uint16_t base = 0, max_seq = 0;
  uint32_t cycles = 0;
  uint16_t seq = 1000;
  uint32_t ts = 0;
  auto start = std::chrono::steady_clock::now();
  auto next_send = start;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
    auto now = std::chrono::steady_clock::now();
    if (now >= next_send) {
      uint8_t p[12 + 160 + SRTP_MAX_TRAILER_LEN] = {0x80, 0, uint8_t(seq >> 8), uint8_t(seq), uint8_t(ts >> 24),
                                                    uint8_t(ts >> 16), uint8_t(ts >> 8), uint8_t(ts), 0x0F,
                                                    0x0E, 0x0D, 0x0C};
      int16_t amp[160];
      tone_gen(tg, amp, 160);
      g711_encode(enc, p + 12, amp, 160);
      int n = 172;
      if (tx && srtp_protect(tx, p, &n) != srtp_err_status_ok) n = 0;
      if (n > 0) {
        if (tamper && (sent + 1) % uint32_t(tamper) == 0) p[20] ^= 0x5A;
        ::sendto(s, p, size_t(n), 0, reinterpret_cast<sockaddr*>(&them), sizeof them);
        if (replay) ::sendto(s, p, size_t(n), 0, reinterpret_cast<sockaddr*>(&them), sizeof them);
        ++sent;
      }
      ++seq;
      ts += 160;
      next_send += std::chrono::milliseconds(20);
    }
    pollfd pf{s, POLLIN, 0};
    if (::poll(&pf, 1, 2) <= 0) continue;
    uint8_t b[2048];
    ssize_t got = ::recv(s, b, sizeof b, 0);
    if (got < 12) continue;
    int n = int(got);
    if (rx && srtp_unprotect(rx, b, &n) != srtp_err_status_ok) {
      ++bad;
      continue;
    }
    if ((b[0] >> 6) != 2) {
      ++bad;
      continue;
    }
    ++received;
    uint16_t q = uint16_t((b[2] << 8) | b[3]);
    ssrc = (uint32_t(b[8]) << 24) | (uint32_t(b[9]) << 16) | (uint32_t(b[10]) << 8) | b[11];
    if (!have_seq) {
      have_seq = true;
      base = max_seq = q;
    } else if (uint16_t(q - max_seq) < 0x8000) {
      if (q < max_seq) cycles += 0x10000;
      max_seq = q;
    }
    if ((b[1] & 0x7F) == 101) {
      ++events;
      continue;
    }
    pt = b[1] & 0x7F;
    if (pt == 0 && n > 12) {
      std::vector<int16_t> amp(size_t(n - 12));
      g711_decode(dec, amp.data(), b + 12, n - 12);
      heard.insert(heard.end(), amp.begin(), amp.end());
    }
  }
  uint32_t expected = have_seq ? cycles + max_seq - base + 1 : 0;
  uint32_t lost = expected > received ? expected - received : 0;
  double share = 0;
  size_t n = std::min<size_t>(heard.size(), 8000);
  if (n >= 800) {
    std::vector<int16_t> last(heard.end() - long(n), heard.end());
    goertzel_descriptor_t d;
    make_goertzel_descriptor(&d, float(listen), int(n));
    goertzel_state_t g;
    goertzel_init(&g, &d);
    goertzel_update(&g, last.data(), int(n));
    double e = 0;
    for (int16_t x : last) e += double(x) * x;
    if (e > 0) share = goertzel_result(&g) / (double(n) * e);
  }
  std::printf("peer sent=%u received=%u bad=%u lost=%u ssrc=0x%08x pt=%d events=%u share=%.2f\n", sent, received,
              bad, lost, ssrc, pt, events, share);
  std::fflush(stdout);
  ::close(s);
  tone_gen_free(tg);
  g711_free(enc);
  g711_free(dec);
  tone_gen_descriptor_free(td);
  if (tx) srtp_dealloc(tx);
  if (rx) srtp_dealloc(rx);
  return 0;
}
