// Calls as their user meets them: a caller from the phonebook rings, is
// named on the call window, answered by the hook, heard and hearing both
// ways, cleared by the far end and found among the received calls; a call
// nobody answered is counted on the idle screen, listed among the missed
// calls and dialled back from there.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "journey.h"

namespace {

// How long the answered call lasts on the telephone's clock, and the most
// of it that the far end's voice may take.
constexpr uint64_t kTalkMs = 30000, kVoiceMs = 20000;

const char* const kRtpPeer = PHONE_BINARY_DIR "/peers/peer_rtp_peer";

// The IAP header of the PBX's large messages; the length is filled in.
std::vector<uint8_t> large(uint8_t sid, std::vector<uint8_t> body) {
  std::vector<uint8_t> d = {0x7E, 0x80, 0xFF, 0xFF, 0, 0, 0x02, 0x8B, 0x10, 0x11, 0x11, sid};
  d.insert(d.end(), body.begin(), body.end());
  d[4] = uint8_t(d.size() >> 8);
  d[5] = uint8_t(d.size());
  return d;
}

// AUDIO_CTRL: start (0) or stop (2) of the voice, PCMU, towards ip:port.
std::vector<uint8_t> audio_ctrl(uint8_t command, const std::string& ip, uint16_t port) {
  std::vector<uint8_t> b(30, 0);
  b[0] = command;
  b[1] = 1;
  unsigned a[4] = {};
  std::sscanf(ip.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]);
  for (int i = 0; i < 4; ++i) b[size_t(2 + i)] = uint8_t(a[i]);
  b[6] = uint8_t(port >> 8);
  b[7] = uint8_t(port);
  return large(0x33, b);
}

// The number of an en-bloc dial (DIGIT_STR): two digits a byte from byte
// 12, 0xF after the last.
std::string dialled_number(const PbxPeer::Got& g) {
  std::string t;
  for (size_t i = 12; i < 28 && i < g.bytes.size(); ++i)
    for (int n : {g.bytes[i] >> 4, g.bytes[i] & 0xF}) {
      if (n == 0xF) return t;
      t += n < 10 ? char('0' + n) : n == 10 ? '*' : '#';
    }
  return t;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CallsJourney : public Journey {
 protected:
  // The PBX logs the voice packets it receives into pbx.log of the state folder.
  JourneyOptions options() {
    JourneyOptions o;
    o.limit_s = 150;
    o.pbx_extra = "--log " + state_dir() + "/pbx.log";
    return o;
  }
  // Whether the PBX has received a datagram of that name (since its last clear).
  bool saw(const std::string& name) {
    pbx().sync();
    for (const PbxPeer::Got& g : pbx().received())
      if (g.name == name) return true;
    return false;
  }
  // The simulator's log lines of voice packets that came from the telephone.
  int rtp_lines() {
    pbx().sync();
    std::istringstream in(read_file(state_dir() + "/pbx.log"));
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.rfind("rtp 9000 " + phone_ip_ + ":", 0) == 0;
    return n;
  }
  // From the idle screen by the keys: the phonebook's new entry with a
  // name in capitals (multi-tap keys) and one number, saved; back to idle.
  void new_entry(const std::string& name_keys, const std::string& number) {
    click("Menu", 500);
    click("1", 500);   // the phonebook
    click("5", 500);   // a new entry: the name has the focus
    dial(name_keys);
    advance(2100);     // the last letter closes after the pause
    click("Down");
    click("Down");     // the first number
    dial(number);
    click("OK", 2500);
    for (int i = 0; i < 3; ++i) click("Cancel", 300);
  }
  // The voice's far end: the RTP peer at `ip`:9000 playing a 600 Hz tone
  // for `seconds` and listening for 1000 Hz, while the clock runs; its
  // closing line.
  std::string far_end(const std::string& ip, int seconds) {
    std::string out = state_dir() + "/rtp_peer.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      std::string secs = std::to_string(seconds), to = phone_ip_ + ":9000";
      ::execl(kRtpPeer, kRtpPeer, "--addr", ip.c_str(), "--port", "9000", "--to", to.c_str(), "--seconds",
              secs.c_str(), "--tone", "600", "--listen", "1000", (char*)nullptr);
      ::_exit(127);
    }
    if (pid < 0) return "";
    // the clock runs while the peer does, for at most kVoiceMs; a peer
    // still running then has its end waited for in real time
    int st = 0;
    bool ended = advance_until([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }, kVoiceMs, 100);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 10);
    while (!ended && std::chrono::steady_clock::now() < until) {
      ended = ::waitpid(pid, &st, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &st, 0);
    }
    std::string text = read_file(out);
    size_t at = text.find("peer sent=");
    return at == std::string::npos ? text : text.substr(at);
  }
  // The speaker's figures (its packets, its share of `freq`), as the console says them.
  bool speaker(int freq, unsigned* packets, double* share) {
    std::string a = console("voicesim speaker " + std::to_string(freq));
    size_t at = a.find("voicesim: speaker packets ");
    size_t tone = a.find(" Hz ", at);
    if (at == std::string::npos || tone == std::string::npos) return false;
    *packets = unsigned(std::strtoul(a.c_str() + at + 26, nullptr, 10));
    *share = std::atof(a.c_str() + tone + 4);
    return true;
  }
};

TEST_F(CallsJourney, TheCallerIsNamedAnsweredByTheHookHeardBothWaysAndLoggedAsReceived) {
  ASSERT_TRUE(begin(options()));
  pbx().date("2026-03-02 09:00:00");
  advance(1000);

  step("the caller is stored in the phonebook");
  new_entry("552833", "2001");   // K A T E

  step("the caller rings");
  console("voicesim mic sine 1000");
  // the call window shows the PBX's name for the caller; the call log
  // names her as the phonebook does
  pbx().incoming("2001", "KATE LEE");
  advance(1500);
  expect_window("calls_ringing");

  step("the hook answers");
  pbx().clear();
  click("Hook", 300);
  const uint64_t answered = clock_ms();
  check(saw("WIDE_EVENT_DATA"), "no hook-off reached the PBX");
  advance(4700);
  expect_window("calls_answered");
  check(rtp_lines() > 0, "the PBX received no voice from the telephone");

  step("the voice runs both ways");
  // the PBX joins the telephone's voice with the caller's own telephone
  pbx().send(audio_ctrl(2, pbx_ip_, 9000));
  pbx().send(audio_ctrl(0, backup_ip_, 9000));
  advance(200);
  std::string peer = far_end(backup_ip_, 3);
  unsigned sent = 0, received = 0;
  double share = 0;
  bool parsed = std::sscanf(peer.c_str(), "peer sent=%u received=%u", &sent, &received) == 2;
  size_t at = peer.find("share=");
  if (at != std::string::npos) share = std::atof(peer.c_str() + at + 6);
  check(parsed && received > 50 && share > 0.8, "the caller did not hear the telephone's tone: " + peer);
  unsigned played = 0;
  double heard = 0;
  check(speaker(600, &played, &heard) && played > 50 && heard > 0.8,
        "the telephone's speaker did not hear the caller's tone: packets " + std::to_string(played) + ", share " +
            std::to_string(heard));

  step("the far end clears");
  // half a minute after the answer, whatever the far end's run took
  const uint64_t now = clock_ms();
  check(now < answered + kTalkMs, "the voice took " + std::to_string(now - answered) + " ms of the clock");
  if (now < answered + kTalkMs) advance(answered + kTalkMs - now);
  pbx().clear_call();
  advance(500);
  click("Hook", 1500);

  step("the call log lists the call as received");
  pbx().date("2026-03-02 09:10:00");
  advance(500);
  click("Menu", 500);
  click("1", 500);
  click("3", 800);   // the received calls: their time and number
  expect_window("calls_received_list");
  click("OK", 800);  // the record: the phonebook's name (KATE) and the call's duration
  expect_window("calls_received_view");
}

TEST_F(CallsJourney, AMissedCallIsCountedListedAndDialledBack) {
  ASSERT_TRUE(begin(options()));
  pbx().date("2026-03-02 09:00:00");
  advance(1000);

  step("a call rings and nobody answers");
  pbx().incoming("2002", "MIKE");
  advance(3000);
  // the PBX gives up: its first call's id
  pbx().send(large(0x35, {0x00, 0x00, 0x10, 0x01}));
  advance(500);
  pbx().clear_call();
  advance(1500);
  expect_window("calls_missed_idle");

  step("the idle pop-up opens the missed calls");
  click("OK", 800);
  expect_window("calls_missed_list");

  step("dial back");
  pbx().clear();
  click("Call", 500);
  PbxPeer::Got got;
  if (check(until_pbx(named("WIDE_DIGIT_STR"), 5000, &got), "no call reached the PBX"))
    check(dialled_number(got) == "2002", "the PBX was dialled " + dialled_number(got));
  click("End", 500);
  pbx().clear_call();
  advance(1500);
}

}  // namespace
