// Two telephones in a call, as two engineers would run them on one PC: each
// telephone its own program (with its own simulated DSP) on its own loopback
// address, each registered with a PBX simulator, which then sends each the
// other's address in AUDIO_CTRL. Each microphone plays a tone; each speaker
// must hear the other's; tshark, on a capture of the loopback traffic, must
// show both streams at 50 packets a second without loss; GStreamer, taking
// a telephone's stream, must write audio in which its tone is found.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spandsp.h>

#include "pform/application/main/rtp_action.h"
#include "phone_run.h"
#include "support/pbx_peer.h"

namespace {

std::string tool(const std::string& rel) { return std::string(PHONE_BINARY_DIR) + "/" + rel; }

bool sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

std::string capture_out(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A program of its own, stopped later by its process id.
pid_t spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(a[0], a.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGINT);
  int st;
  for (int i = 0; i < 500 && waitpid(pid, &st, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid, &st, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
  }
}

bool have(const char* program) { return sh(std::string("command -v ") + program + " >/dev/null 2>&1"); }


long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The packets of a capture (still being written, or done) that a tshark
// display filter takes, the given port read as RTP ("udp.port==9000,rtp")
// or RTCP.
int captured(const std::string& pcap, const std::string& decode, const std::string& filter) {
  std::string out = capture_out("tshark -r " + pcap + " -d " + decode + " -Y '" + filter + "' 2>/dev/null | wc -l");
  return std::atoi(out.c_str());
}

// tshark writes its capture file's header once it captures.
bool capturing(const std::string& pcap) {
  return wait_until([&] { return file_size(pcap) > 0; }, 20000);
}

// A telephone's state folder: a fresh flash provisioned for loopback at
// `ip` with its PBX at `pbx`, and the DSP's program.
std::string make_phone_dir(const std::string& ip, const std::string& pbx) {
  char dir[] = "/tmp/phone-voice-XXXXXX";
  if (!mkdtemp(dir)) return "";
  std::string flash = std::string(dir) + "/flash.bin";
  std::string ft = tool("tools/flashtool/flashtool");
  std::string line = "e=" + ip + ":ff000000 g=" + pbx;
  bool ok = sh(ft + " create " + flash + " >/dev/null") &&
            sh(ft + " provision " + flash + " --loopback IPA=" + ip + " SYSTEM_IP=" + pbx + " IPA_GATEWAY=" + pbx +
               " IPA_SVR=" + pbx + " DNS1=" + pbx + " 'BLINE_MAC0=cpmac(0,0)host:file " + line +
               "' 'BLINE_ESWITCH=esw(3,0)host:file " + line + "' >/dev/null") &&
            sh(ft + " dspimage " + flash + " >/dev/null");
  return ok ? dir : "";
}

std::vector<uint8_t> iap(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> d = {0x7E, 0x80, 0xFF, 0xFF, 0, 0, 0x02, 0x8B, 0x10, 0x11};
  d.insert(d.end(), body.begin(), body.end());
  d[4] = uint8_t(d.size() >> 8);
  d[5] = uint8_t(d.size());
  return d;
}

// AUDIO_CTRL start (command 0) with PCMU towards ip:port.
std::vector<uint8_t> audio_start(const std::string& ip, uint16_t port) {
  std::vector<uint8_t> b(32, 0);
  b[0] = 0x11;
  b[1] = 0x33;
  b[2] = 0;
  b[3] = 1;   // PCMU
  unsigned a[4];
  std::sscanf(ip.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
  for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(a[i]);
  b[8] = uint8_t(port >> 8);
  b[9] = uint8_t(port);
  return iap(b);
}

// The full 116-byte AUDIO_CTRL start: the far end's key block (the one the
// telephone sends with) and the telephone's own, each enciphered with the
// key the PBX shares with the telephone, and the own algorithm code (1 the
// 32-bit tag, else the 80-bit one).
std::vector<uint8_t> audio_start_srtp(const std::string& ip, uint16_t port, const uint8_t* send_key,
                                      const uint8_t* recv_key, uint8_t own_algo) {
  std::vector<uint8_t> d = audio_start(ip, port);
  std::vector<uint8_t> b(d.begin() + 10, d.end());
  b.resize(116, 0);
  std::memcpy(b.data() + 54, send_key, 30);
  std::memcpy(b.data() + 84, recv_key, 30);
  const uint8_t* k = reinterpret_cast<const uint8_t*>("TRKq7");
  mRC4_Encrypt(k, 5, b.data() + 54, 30);
  mRC4_Encrypt(k, 5, b.data() + 84, 30);
  b[114] = 0;
  b[115] = own_algo;
  return iap(b);
}

std::vector<uint8_t> audio_stop() {
  std::vector<uint8_t> b(32, 0);
  b[0] = 0x11;
  b[1] = 0x33;
  b[2] = 2;
  return iap(b);
}

// AUDIO_CTRL start with a codec byte (0 PCMA, 1 PCMU, 2 G.729) and, when
// `qos_port` is not 0, the QoS monitoring server and its sample count.
std::vector<uint8_t> audio_start_with(const std::string& ip, uint16_t port, uint8_t codec, const std::string& qos_ip,
                                      uint16_t qos_port, uint16_t samples) {
  std::vector<uint8_t> d = audio_start(ip, port);
  d[10 + 3] = codec;
  if (qos_port) {
    unsigned a[4];
    std::sscanf(qos_ip.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
    for (int i = 0; i < 4; ++i) d[size_t(10 + 18 + i)] = uint8_t(a[i]);
    d[10 + 22] = uint8_t(qos_port >> 8);
    d[10 + 23] = uint8_t(qos_port);
    d[10 + 24] = uint8_t(samples >> 8);
    d[10 + 25] = uint8_t(samples);
  }
  return d;
}

// DSP_VALUE (NORMAL 0x47): 20-ms frames, jitter 100 and the voice TOS byte.
std::vector<uint8_t> dsp_value(uint8_t tos) {
  std::vector<uint8_t> b(60, 0);
  b[0] = 0x10;
  b[1] = 0x47;
  b[18] = 2;
  b[19] = 100;
  b[20] = tos;
  return iap(b);
}

// A UDP socket of a far end in the test itself.
struct Udp {
  int fd = -1;
  Udp(const std::string& ip, uint16_t port) {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Udp() {
    if (fd >= 0) ::close(fd);
  }
  void send_to(const std::string& ip, uint16_t port, const std::vector<uint8_t>& d) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void drain() const {
    uint8_t b[2048];
    while (::recv(fd, b, sizeof b, 0) > 0) {
    }
  }
};

// A PCMU packet of 20 ms of a tone.
std::vector<uint8_t> pcmu(uint16_t seq, uint32_t ts, uint32_t ssrc, int freq) {
  std::vector<uint8_t> p(12 + 160);
  p[0] = 0x80;
  p[2] = uint8_t(seq >> 8);
  p[3] = uint8_t(seq);
  for (int i = 0; i < 4; ++i) p[size_t(4 + i)] = uint8_t(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) p[size_t(8 + i)] = uint8_t(ssrc >> (24 - 8 * i));
  int16_t amp[160];
  for (int i = 0; i < 160; ++i) amp[i] = int16_t(8000 * std::sin(2 * M_PI * freq * double(ts + uint32_t(i)) / 8000.0));
  g711_state_t* g = g711_init(nullptr, G711_ULAW);
  g711_encode(g, p.data() + 12, amp, 160);
  g711_free(g);
  return p;
}

// An RTCP Sender Report of the far end with one report block about the
// telephone's stream.
std::vector<uint8_t> far_sender_report(uint32_t ssrc, uint32_t about) {
  std::vector<uint8_t> p(52, 0);
  p[0] = 0x81;
  p[1] = 200;
  p[3] = 12;
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  put(4, ssrc);
  put(28, about);
  put(40, 20);   // jitter
  return p;
}

bool registered(PbxPeer& pbx) { return pbx_saw_registration(pbx); }

// A telephone with its PBX, started and registered.
struct Station {
  std::string ip, pbx_ip, dir;
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<Phone> phone;
  std::string error;
  bool start() {
    dir = make_phone_dir(ip, pbx_ip);
    if (dir.empty()) return (error = "cannot make the state folder"), false;
    pbx = std::make_unique<PbxPeer>(pbx_ip, ip);
    if (!pbx->started()) return (error = pbx->error()), false;
    phone = std::make_unique<Phone>(dir);
    // the first start formats the flash volume: a minute and more on a loaded host
    if (!phone->wait_for("[BOOTMSG] RTP: Task created.", 90000)) return (error = "no start-up: " + phone->out()), false;
    return true;
  }
  bool wait_registered() {
    for (int i = 0; i < 300; ++i) {
      if (registered(*pbx)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error = "no registration: " + phone->out();
    return false;
  }
  // The microphone's SSRC as the console's "voicesim speaker" says it.
  // The microphone's packets made so far and the SSRC of the last one, as
  // the console's "voicesim speaker" says them; false when it says nothing.
  bool mic_figures(unsigned* packets, unsigned* ssrc) {
    size_t from = phone->out().size();
    phone->type("voicesim speaker");
    const std::string key = "voicesim: microphone packets ";
    if (!phone->wait_for(key, 5000, from) || !phone->wait_for("\n", 1000, phone->out().find(key, from))) return false;
    size_t line = phone->out().find(key, from);
    *packets = unsigned(std::strtoul(phone->out().c_str() + line + key.size(), nullptr, 10));
    size_t at = phone->out().find("ssrc 0x", line);
    if (at == std::string::npos) return false;
    *ssrc = unsigned(std::strtoul(phone->out().c_str() + at + 5, nullptr, 16));
    return true;
  }
  unsigned mic_ssrc() {
    unsigned packets = 0, ssrc = 0;
    return mic_figures(&packets, &ssrc) ? ssrc : 0;
  }
  // The SSRC of a stream that starts after `before` microphone packets: the
  // DSP makes a packet only once a packet time of sound has been taken, so
  // the figures name the new stream's SSRC after its first packet.
  unsigned next_mic_ssrc(unsigned before) {
    unsigned packets = 0, ssrc = 0;
    wait_until([&] { return mic_figures(&packets, &ssrc) && packets > before; }, 10000);
    return packets > before ? ssrc : 0;
  }
  // The speaker's share of a frequency, as the console's "voicesim speaker" says it.
  double heard(int freq) {
    size_t from = phone->out().size();
    phone->type("voicesim speaker " + std::to_string(freq));
    std::string key = "tone " + std::to_string(freq) + " Hz ";
    if (!phone->wait_for(key, 5000, from)) return -1;
    phone->wait_for("\n", 1000, phone->out().find(key, from));
    return std::atof(phone->out().c_str() + phone->out().find(key, from) + key.size());
  }
  ~Station() {
    if (phone) phone->type("exit");
    phone.reset();
    pbx.reset();
    if (!dir.empty()) sh("rm -rf " + dir);
  }
};

// tshark's RTP stream table: one entry per stream.
struct Stream {
  std::string src, dst;
  unsigned ssrc = 0;
  std::string payload;
  long packets = 0, lost = 0;
  double seconds = 0;
};

std::vector<Stream> rtp_streams(const std::string& pcap) {
  std::string out = capture_out("tshark -r " + pcap +
                                " -d udp.port==9000,rtp -q -z rtp,streams 2>/dev/null");
  std::vector<Stream> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    double start, end;
    std::string src, dst, ssrc, pay1;
    int sp, dp;
    if (!(l >> start >> end >> src >> sp >> dst >> dp >> ssrc)) continue;
    if (ssrc.rfind("0x", 0) != 0) continue;
    Stream s;
    s.src = src;
    s.dst = dst;
    s.ssrc = unsigned(std::strtoul(ssrc.c_str(), nullptr, 16));
    // the payload name may be two words ("g711U"), then packets and lost
    std::vector<std::string> rest;
    for (std::string w; l >> w;) rest.push_back(w);
    if (rest.size() < 3) continue;
    s.payload = rest[0];
    size_t k = 1;
    if (!std::isdigit((unsigned char)rest[k][0])) s.payload += " " + rest[k++];
    s.packets = std::atol(rest[k].c_str());
    s.lost = std::atol(rest[k + 1].c_str());
    s.seconds = end - start;
    v.push_back(s);
  }
  return v;
}

TEST(VoiceCall, TwoTelephonesHearEachOtherAndTsharkSeesBothStreams) {
  if (!have("tshark")) FAIL() << "tshark is not installed (tools/deps/voice.txt lists it)";
  Station a, b;
  // addresses of their own, so that other tests' telephones and PBXs run beside
  a.ip = "127.0.40.2";
  a.pbx_ip = "127.0.40.1";
  b.ip = "127.0.40.3";
  b.pbx_ip = "127.0.40.4";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(b.start()) << b.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  ASSERT_TRUE(b.wait_registered()) << b.error;
  a.phone->type("voicesim mic sine 1000");
  b.phone->type("voicesim mic sine 600");
  // 20-ms packets, as the PBX's DSP value would set them
  a.phone->type("set_framesize_for_70W 20");
  b.phone->type("set_framesize_for_70W 20");

  char pcap[] = "/tmp/voice-call-XXXXXX";
  int fd = mkstemp(pcap);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string cap = std::string(pcap) + ".pcap";
  pid_t dump = spawn({"tshark", "-q", "-i", "lo", "-f",
                      "udp and (port 9000 or port 9001) and host " + a.ip + " and host " + b.ip, "-w", cap});
  ASSERT_GT(dump, 0);
  ASSERT_TRUE(capturing(cap)) << "tshark did not start its capture";

  a.pbx->send(audio_start(b.ip, 9000));
  b.pbx->send(audio_start(a.ip, 9000));
  ASSERT_TRUE(a.phone->wait_for("make_socket_for_rtp", 10000)) << a.phone->out();
  ASSERT_TRUE(b.phone->wait_for("make_socket_for_rtp", 10000)) << b.phone->out();
  // past the first Sender Report of each side
  auto count = [&](const std::string& filter) { return captured(cap, "udp.port==9001,rtcp", filter); };
  ASSERT_TRUE(wait_until([&] { return count("ip.src==" + a.ip + " && rtcp.pt==200") > 0 &&
                                      count("ip.src==" + b.ip + " && rtcp.pt==200") > 0; }, 30000))
      << "no Sender Report from each side";

  EXPECT_GT(a.heard(600), 0.8) << a.phone->out().substr(a.phone->out().size() > 3000 ? a.phone->out().size() - 3000 : 0);
  EXPECT_LT(a.heard(1000), 0.2);
  EXPECT_GT(b.heard(1000), 0.8);
  EXPECT_LT(b.heard(600), 0.2);

  a.pbx->send(audio_stop());
  b.pbx->send(audio_stop());
  // each side's BYE is in the capture
  EXPECT_TRUE(wait_until([&] { return count("ip.src==" + a.ip + " && rtcp.pt==203") > 0 &&
                                      count("ip.src==" + b.ip + " && rtcp.pt==203") > 0; }, 10000))
      << "no BYE from each side";
  unsigned ssrc_a = a.mic_ssrc(), ssrc_b = b.mic_ssrc();
  stop(dump);

  std::vector<Stream> streams = rtp_streams(cap);
  ASSERT_EQ(streams.size(), 2u) << capture_out("tshark -r " + cap + " -d udp.port==9000,rtp -q -z rtp,streams");
  for (const Stream& s : streams) {
    EXPECT_EQ(s.lost, 0) << s.src;
    EXPECT_NE(s.payload.find("711U"), std::string::npos) << s.payload;
    ASSERT_GT(s.seconds, 2.0);
    double rate = double(s.packets - 1) / s.seconds;
    EXPECT_NEAR(rate, 50.0, 2.0) << s.src << " -> " << s.dst;
  }
  EXPECT_NE(streams[0].src, streams[1].src);
  // each stream carries the SSRC its DSP's encapsulation was given
  for (const Stream& s : streams) EXPECT_EQ(s.ssrc, s.src == a.ip ? ssrc_a : ssrc_b) << s.src;
  // RTCP as tshark reads it: Sender Reports with the CNAME from each side, a
  // BYE from each at the close, nothing malformed
  for (const std::string& ip : {a.ip, b.ip}) {
    EXPECT_GE(count("ip.src==" + ip + " && rtcp.pt==200 && rtcp.sdes.text==\"DRN48xx\""), 1) << ip;
    EXPECT_EQ(count("ip.src==" + ip + " && rtcp.pt==203"), 1) << ip;
  }
  EXPECT_EQ(count("_ws.malformed || _ws.expert.severity==error"), 0);
  ::unlink(cap.c_str());
  ::unlink(pcap);

  // the same call with SRTP: A sends with K_AB and receives with K_BA, B the
  // other way round, both with the 32-bit tag and then the 80-bit one
  uint8_t k_ab[30], k_ba[30];
  for (int i = 0; i < 30; ++i) {
    k_ab[i] = uint8_t(0x11 * (i + 1));
    k_ba[i] = uint8_t(0xC3 ^ (7 * i));
  }
  for (uint8_t algo : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(algo == 1 ? "SRTP, 32-bit tags" : "SRTP, 80-bit tags");
    a.phone->type("voicesim mic sine 700");
    b.phone->type("voicesim mic sine 1300");
    size_t from_a = a.phone->out().size(), from_b = b.phone->out().size();
    a.pbx->send(audio_start_srtp(b.ip, 9000, k_ab, k_ba, algo));
    b.pbx->send(audio_start_srtp(a.ip, 9000, k_ba, k_ab, algo));
    ASSERT_TRUE(a.phone->wait_for("SRTP Start", 10000, from_a)) << a.phone->out();
    ASSERT_TRUE(b.phone->wait_for("SRTP Start", 10000, from_b)) << b.phone->out();
    // each hears the other once the protected streams run
    EXPECT_TRUE(wait_until([&] { return a.heard(1300) > 0.8 && b.heard(700) > 0.8; }, 20000));
    EXPECT_GT(a.heard(1300), 0.8);
    EXPECT_GT(b.heard(700), 0.8);
    from_a = a.phone->out().size();
    from_b = b.phone->out().size();
    a.pbx->send(audio_stop());
    b.pbx->send(audio_stop());
    // both have closed their sessions before the next call starts
    ASSERT_TRUE(a.phone->wait_for("srtp close", 10000, from_a)) << a.phone->out().substr(from_a);
    ASSERT_TRUE(b.phone->wait_for("srtp close", 10000, from_b)) << b.phone->out().substr(from_b);
  }
}

// The telephone's own traffic on the wire, as a capture shows it: after the
// PBX's DSP value every RTP packet carries its TOS byte 0xB8; packets a
// stranger sends from another port of the far end's address are neither
// played nor in the telephone's RTCP figures; the QoS reports leave from the
// telephone's own address; and at none of 50 ends of an SRTP session does a
// packet leave in clear.
TEST(VoiceCall, OnTheWireTheVoiceIsMarkedHeardOnlyFromTheFarEndAndNeverInClear) {
  if (!have("tshark")) FAIL() << "tshark is not installed (tools/deps/voice.txt lists it)";
  Station a;
  a.ip = "127.0.45.2";
  a.pbx_ip = "127.0.45.1";
  const std::string far = "127.0.45.3", far_srtp = "127.0.45.4", monitor = "127.0.45.5";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  a.phone->type("voicesim mic sine 1000");
  char pcap[] = "/tmp/voice-wire-XXXXXX";
  int fd = mkstemp(pcap);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string cap = std::string(pcap) + ".pcap";
  pid_t dump = spawn({"tshark", "-q", "-i", "lo", "-f", "udp and host " + a.ip, "-w", cap});
  ASSERT_GT(dump, 0);
  ASSERT_TRUE(capturing(cap)) << "tshark wrote no capture";

  a.pbx->send(dsp_value(0xB8));
  // the call manager has taken the PBX's value once its getter gives it
  ASSERT_TRUE(wait_until(
      [&] {
        size_t at = a.phone->out().size();
        a.phone->type("get_tos_for_70W");
        return a.phone->wait_for("value = 184 ", 1000, at);
      },
      10000))
      << a.phone->out();
  Udp rtp(far, 9000), rtcp(far, 9001), stranger(far, 9002), qos(monitor, 7000);
  ASSERT_TRUE(rtp.fd >= 0 && rtcp.fd >= 0 && stranger.fd >= 0 && qos.fd >= 0);
  size_t from = a.phone->out().size();
  a.pbx->send(audio_start_with(far, 9000, 1, monitor, 7000, 1));
  ASSERT_TRUE(a.phone->wait_for("make_socket_for_rtp", 10000, from)) << a.phone->out();
  unsigned mic = a.mic_ssrc();
  // 7 s of the far end's 600 Hz beside a stranger's 1000 Hz with wild
  // sequence numbers and timestamps, and a far report each second
  const int kPackets = 350;
  for (int i = 0; i < kPackets; ++i) {
    rtp.send_to(a.ip, 9000, pcmu(uint16_t(100 + i), 160u * uint32_t(i), 0x600D0001, 600));
    stranger.send_to(a.ip, 9000, pcmu(uint16_t(977 * i), 0x7F000000u * uint32_t(i), 0x0BAD0002, 1000));
    if (i % 50 == 49) rtcp.send_to(a.ip, 9001, far_sender_report(0x600D0001, mic));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(a.heard(600), 0.8);
  EXPECT_LT(a.heard(1000), 0.1);
  {
    size_t at = a.phone->out().size();
    a.phone->type("voicesim speaker");
    ASSERT_TRUE(a.phone->wait_for("voicesim: speaker packets", 5000, at)) << a.phone->out().substr(at);
    size_t line_at = a.phone->out().find("voicesim: speaker packets", at);
    ASSERT_TRUE(a.phone->wait_for("\n", 5000, line_at));
    std::string line = a.phone->out().substr(line_at);
    unsigned played = 0, missing = 0, jitter = 0, ssrc = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "voicesim: speaker packets %u lost %u jitter %u ssrc 0x%x", &played, &missing,
                          &jitter, &ssrc),
              4)
        << line;
    EXPECT_NEAR(double(played), kPackets, 5.0) << line;
    EXPECT_EQ(ssrc, 0x600D0001u) << line;
    EXPECT_LT(missing, 5u) << line;
  }
  a.pbx->send(audio_stop());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // 50 SRTP sessions, each ended while its voice flows
  uint8_t k1[30], k2[30];
  for (int i = 0; i < 30; ++i) {
    k1[i] = uint8_t(0x21 * (i + 3));
    k2[i] = uint8_t(0x5A ^ (11 * i));
  }
  Udp srtp_far(far_srtp, 9000);
  for (int n = 0; n < 50; ++n) {
    SCOPED_TRACE("session " + std::to_string(n));
    size_t at = a.phone->out().size();
    a.pbx->send(audio_start_srtp(far_srtp, 9000, k1, k2, 1));
    ASSERT_TRUE(a.phone->wait_for("SRTP Start", 10000, at)) << a.phone->out().substr(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(80 + 7 * (n % 5)));
    at = a.phone->out().size();
    a.pbx->send(audio_stop());
    ASSERT_TRUE(a.phone->wait_for("srtp close", 10000, at)) << a.phone->out().substr(at);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop(dump);

  auto rows = [&](const std::string& filter, const std::string& fields) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(capture_out("tshark -r " + cap + " -Y '" + filter + "' -T fields " + fields + " 2>/dev/null"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream l(line);
      std::vector<std::string> f;
      for (std::string w; l >> w;) f.push_back(w);
      if (!f.empty()) out.push_back(f);
    }
    return out;
  };
  // the voice TOS on every voice packet (the registered telephone's link
  // tests to the PBX's port 9000 are signalling of a few bytes, not voice)
  auto voice = rows("ip.src==" + a.ip + " && udp.dstport==9000 && udp.length > 40",
                    "-e ip.dsfield -e ip.dst -e udp.length");
  ASSERT_GT(voice.size(), 300u);
  size_t unmarked = 0, clear = 0, protected_ = 0;
  for (const auto& r : voice) {
    if (std::strtoul(r[0].c_str(), nullptr, 16) != 0xB8) ++unmarked;
    if (r.size() >= 3 && r[1] == far_srtp) {
      if (std::atoi(r[2].c_str()) == 8 + 172) ++clear;
      else ++protected_;
    }
  }
  EXPECT_EQ(unmarked, 0u) << "of " << voice.size();
  EXPECT_EQ(clear, 0u) << "packets left in clear at the session ends, of " << clear + protected_;
  EXPECT_GT(protected_, 100u);
  // the RTCP figures hold only the far end's stream
  auto reports = rows("ip.src==" + a.ip + " && rtcp.pt==200 && rtcp.ssrc.identifier", "-e rtcp.ssrc.cum_nr -e rtcp.ssrc.jitter");
  ASSERT_FALSE(reports.empty());
  for (const auto& r : reports) {
    ASSERT_GE(r.size(), 2u);
    EXPECT_LT(std::atol(r[0].c_str()), 10) << "cumulative loss";
    EXPECT_LT(std::atol(r[1].c_str()), 1000) << "jitter";
  }
  // the QoS reports from the telephone's own address
  auto qos_from = rows("udp.dstport==7000", "-e ip.src");
  ASSERT_FALSE(qos_from.empty()) << "no QoS report";
  for (const auto& r : qos_from) EXPECT_EQ(r[0], a.ip);
  ::unlink(cap.c_str());
  ::unlink(pcap);
}

// A G.729 call between two telephones: each speaker hears the other's tone.
TEST(VoiceCall, TwoTelephonesHearEachOtherInG729) {
  Station a, b;
  a.ip = "127.0.47.2";
  a.pbx_ip = "127.0.47.1";
  b.ip = "127.0.47.3";
  b.pbx_ip = "127.0.47.4";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(b.start()) << b.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  ASSERT_TRUE(b.wait_registered()) << b.error;
  a.phone->type("voicesim mic sine 1000");
  b.phone->type("voicesim mic sine 600");
  a.phone->type("set_framesize_for_70W 20");
  b.phone->type("set_framesize_for_70W 20");
  a.pbx->send(audio_start_with(b.ip, 9000, 2, "", 0, 0));
  b.pbx->send(audio_start_with(a.ip, 9000, 2, "", 0, 0));
  ASSERT_TRUE(a.phone->wait_for("make_socket_for_rtp", 10000)) << a.phone->out();
  ASSERT_TRUE(b.phone->wait_for("make_socket_for_rtp", 10000)) << b.phone->out();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_GT(a.heard(600), 0.8);
  EXPECT_LT(a.heard(1000), 0.2);
  EXPECT_GT(b.heard(1000), 0.8);
  EXPECT_LT(b.heard(600), 0.2);
  size_t at = a.phone->out().size();
  a.phone->type("voicesim speaker");
  ASSERT_TRUE(a.phone->wait_for("voicesim: microphone", 5000, at));
  EXPECT_NE(a.phone->out().find("pt 18", at), std::string::npos) << a.phone->out().substr(at);
  a.pbx->send(audio_stop());
  b.pbx->send(audio_stop());
}

// A WAV file's samples (16-bit mono after the canonical 44-byte header).
std::vector<int16_t> wav_samples(const std::string& path) {
  std::vector<int16_t> v;
  std::ifstream f(path, std::ios::binary);
  if (!f) return v;
  f.seekg(44);
  char b[2];
  while (f.read(b, 2)) v.push_back(int16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8)));
  return v;
}

// The share of a tone's power in the last second of samples.
double tone_share(const std::vector<int16_t>& s, int freq) {
  size_t n = std::min<size_t>(s.size(), 8000);
  if (n < 800) return 0;
  double e = 0, re = 0, im = 0;
  for (size_t i = s.size() - n; i < s.size(); ++i) {
    double x = s[i];
    e += x * x;
    re += x * std::cos(2 * M_PI * freq * double(i) / 8000.0);
    im += x * std::sin(2 * M_PI * freq * double(i) / 8000.0);
  }
  return e > 0 ? 2 * (re * re + im * im) / (double(n) * e) : 0;
}

std::string hex_of(const uint8_t* b, size_t n) {
  std::string s;
  char t[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
  }
  return s;
}

// GStreamer takes a telephone's stream as a far end, plain and then SRTP
// with both tags, and writes what it hears: the microphone's tone.
TEST(VoiceCall, GStreamerDecodesTheTelephonesStream) {
  if (!have("gst-launch-1.0")) FAIL() << "GStreamer is not installed (tools/deps/voice.txt lists it)";
  Station a;
  a.ip = "127.0.41.2";
  a.pbx_ip = "127.0.41.1";
  const std::string far = "127.0.41.3";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  a.phone->type("voicesim mic sine 1000");
  a.phone->type("set_framesize_for_70W 20");
  uint8_t send_key[30], recv_key[30];
  for (int i = 0; i < 30; ++i) {
    send_key[i] = uint8_t(3 * i + 1);
    recv_key[i] = uint8_t(0xF0 - i);
  }
  struct Case { const char* name; int algo; };   // -1 plain RTP
  for (const Case& c : {Case{"RTP", -1}, Case{"SRTP 80-bit tag", 0}, Case{"SRTP 32-bit tag", 1}}) {
    SCOPED_TRACE(c.name);
    char wav[] = "/tmp/voice-gst-XXXXXX";
    int fd = mkstemp(wav);
    ASSERT_GE(fd, 0);
    ::close(fd);
    unsigned made = 0, last_ssrc = 0;
    ASSERT_TRUE(a.mic_figures(&made, &last_ssrc));
    size_t from = a.phone->out().size();
    if (c.algo < 0) a.pbx->send(audio_start(far, 9000));
    else a.pbx->send(audio_start_srtp(far, 9000, send_key, recv_key, uint8_t(c.algo)));
    ASSERT_TRUE(a.phone->wait_for("make_socket_for_rtp", 10000, from)) << a.phone->out();
    // srtpdec finds a stream's key by its SSRC
    std::string ssrc = std::to_string(a.next_mic_ssrc(made));
    std::string caps, chain;
    if (c.algo < 0) {
      caps = "application/x-rtp,media=audio,clock-rate=8000,encoding-name=PCMU,payload=0";
      chain = "rtppcmudepay";
    } else {
      const char* auth = c.algo == 1 ? "hmac-sha1-32" : "hmac-sha1-80";
      caps = "application/x-srtp,media=audio,clock-rate=8000,encoding-name=PCMU,payload=0,ssrc=(uint)" + ssrc +
             ",srtp-key=(buffer)" + hex_of(send_key, 30) + ",srtp-cipher=aes-128-icm,srtp-auth=" + auth +
             ",srtcp-cipher=aes-128-icm,srtcp-auth=hmac-sha1-80";
      chain = "srtpdec ! rtppcmudepay";
    }
    std::string pipeline = "gst-launch-1.0 -q -e udpsrc address=" + far + " port=9000 caps=\"" + caps + "\" ! " +
                           chain + " ! mulawdec ! wavenc ! filesink location=" + wav;
    pid_t gst = spawn({"sh", "-c", "exec " + pipeline});
    ASSERT_GT(gst, 0);
    // three seconds of what it hears are in its file (44 bytes of header, then
    // 8000 16-bit samples a second)
    EXPECT_TRUE(wait_until([&] { return file_size(wav) >= 44 + 3 * 16000; }, 30000)) << pipeline;
    a.pbx->send(audio_stop());
    stop(gst);
    std::vector<int16_t> heard = wav_samples(wav);
    EXPECT_GT(heard.size(), 8000u) << pipeline;
    EXPECT_GT(tone_share(heard, 1000), 0.8) << pipeline;
    ::unlink(wav);
  }
}

// The RTP peer (tests/peers/rtp_peer) as an SRTP far end: the telephone
// hears it and it hears the telephone; packets the peer forges or replays
// are not played.
TEST(VoiceCall, AnSrtpFarEndIsHeardAndItsForgedAndReplayedPacketsAreNot) {
  Station a;
  a.ip = "127.0.42.2";
  a.pbx_ip = "127.0.42.1";
  const std::string far = "127.0.42.3";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  a.phone->type("voicesim mic sine 1000");
  a.phone->type("set_framesize_for_70W 20");
  uint8_t k_phone[30], k_peer[30];
  for (int i = 0; i < 30; ++i) {
    k_phone[i] = uint8_t(5 * i + 9);   // the telephone sends with it
    k_peer[i] = uint8_t(0x77 ^ i);     // the peer sends with it
  }
  size_t from = a.phone->out().size();
  a.pbx->send(audio_start_srtp(far, 9000, k_phone, k_peer, 1));
  ASSERT_TRUE(a.phone->wait_for("SRTP Start", 10000, from)) << a.phone->out();
  // every third packet forged, every packet sent twice
  std::string out = capture_out(tool("peers/peer_rtp_peer") + " --addr " + far + " --port 9000 --to " + a.ip +
                                ":9000 --seconds 3 --tone 600 --listen 1000 --tag 32 --tamper 3 --replay" +
                                " --send-key " + hex_of(k_peer, 30) + " --recv-key " + hex_of(k_phone, 30));
  unsigned sent = 0, received = 0, bad = 0, lost = 0, ssrc = 0, events = 0;
  int pt = -1;
  double share = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + out.find("peer sent="),
                        "peer sent=%u received=%u bad=%u lost=%u ssrc=0x%x pt=%d events=%u share=%lf", &sent,
                        &received, &bad, &lost, &ssrc, &pt, &events, &share),
            8)
      << out;
  EXPECT_GT(received, 100u);   // the telephone's stream, authenticated by the peer
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(pt, 0);
  EXPECT_GT(share, 0.8);
  EXPECT_EQ(ssrc, a.mic_ssrc());
  // the telephone played the peer's genuine packets only: two of every three
  std::string line;
  {
    size_t at = a.phone->out().size();
    a.phone->type("voicesim speaker 600");
    ASSERT_TRUE(a.phone->wait_for("voicesim: microphone", 5000, at));
    line = a.phone->out().substr(a.phone->out().find("voicesim: speaker packets", at));
  }
  unsigned played = 0, missing = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "voicesim: speaker packets %u lost %u", &played, &missing), 2) << line;
  EXPECT_NEAR(double(played), sent * 2.0 / 3.0, 3.0) << line;
  EXPECT_GT(a.heard(600), 0.8);
  a.pbx->send(audio_stop());
}

// A digit typed during a call (the console's sendkey, as the keypad would)
// goes as RFC 2833 events, which tshark decodes as that digit.
TEST(VoiceCall, ADigitTypedInACallIsTheEventTsharkDecodes) {
  if (!have("tshark")) FAIL() << "tshark is not installed (tools/deps/voice.txt lists it)";
  Station a;
  a.ip = "127.0.44.2";
  a.pbx_ip = "127.0.44.1";
  const std::string far = "127.0.44.3";
  ASSERT_TRUE(a.start()) << a.error;
  ASSERT_TRUE(a.wait_registered()) << a.error;
  a.phone->type("set_framesize_for_70W 20");
  char pcap[] = "/tmp/voice-dtmf-XXXXXX";
  int fd = mkstemp(pcap);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string cap = std::string(pcap) + ".pcap";
  pid_t dump = spawn({"tshark", "-q", "-i", "lo", "-f", "udp and port 9000 and src host " + a.ip, "-w", cap});
  ASSERT_GT(dump, 0);
  ASSERT_TRUE(capturing(cap)) << "tshark did not start its capture";
  pid_t peer = spawn({tool("peers/peer_rtp_peer"), "--addr", far, "--port", "9000", "--to", a.ip + ":9000",
                      "--seconds", "8"});
  // off hook, connected, voice with DTMF as telephone events (byte 27)
  a.phone->type("sendkey hoff");
  a.pbx->send(iap({0x11, 0x03, 0x00}));
  std::vector<uint8_t> start = audio_start(far, 9000);
  start[10 + 27] = 1;
  size_t from = a.phone->out().size();
  a.pbx->send(start);
  ASSERT_TRUE(a.phone->wait_for("make_socket_for_rtp", 10000, from)) << a.phone->out();
  // the telephone's stream runs before the digit is typed
  ASSERT_TRUE(wait_until([&] { return captured(cap, "udp.port==9000,rtp", "rtp && !rtpevent") >= 10; }, 10000)) << "no stream";
  a.phone->type("sendkey 5");
  // the event ends with its three end packets
  EXPECT_TRUE(wait_until([&] { return captured(cap, "udp.port==9000,rtp", "rtpevent.end_of_event == 1") >= 3; }, 10000)) << "no event end";
  a.pbx->send(audio_stop());
  stop(dump);
  stop(peer);
  std::string fields = capture_out("tshark -r " + cap +
                                   " -d udp.port==9000,rtp -Y rtpevent -T fields -e rtpevent.event_id"
                                   " -e rtpevent.end_of_event -e rtp.marker -e rtpevent.duration -e rtp.p_type 2>/dev/null");
  std::istringstream in(fields);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::vector<std::string> f;
    for (std::string w; l >> w;) f.push_back(w == "True" ? "1" : w == "False" ? "0" : w);
    if (f.size() == 5) rows.push_back(f);
  }
  ASSERT_EQ(rows.size(), 11u) << fields << a.phone->out().substr(a.phone->out().size() > 4000 ? a.phone->out().size() - 4000 : 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("event packet " + std::to_string(i));
    EXPECT_EQ(rows[i][0], "5");
    EXPECT_EQ(rows[i][1], i >= 8 ? "1" : "0");
    EXPECT_EQ(rows[i][2], i == 0 ? "1" : "0");
    EXPECT_EQ(rows[i][3], std::to_string(i >= 8 ? 1280 : 160 * i));
    EXPECT_EQ(rows[i][4], "101");
  }
  ::unlink(cap.c_str());
  ::unlink(pcap);
}

}  // namespace
