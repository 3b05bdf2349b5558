/*
 * Drives a PBX simulator that runs as a child process: commands go to its stdin as text lines, and
 * a reader thread parses what it prints. The reader shares lines_, got_, syncs_, sent_ and eof_
 * with the test under mx_ and signals news through cv_. sync() sends a marker and waits for its
 * echo, so received() then holds what was printed before it; expect() repeats this while stepping
 * the simulated clock.
 */
#include "support/pbx_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "sim/sim.h"

namespace {
// Upper case without separators: {0x0A, 0xFF} becomes "0AFF".
std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char t[4];
  for (uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X", x);
    s += t;
  }
  return s;
}
}  // namespace

PbxPeer::PbxPeer(const std::string& addr, const std::string& phone, const std::string& extra) {
  std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_pbx_sim";
  if (::access(exe.c_str(), X_OK) != 0) {
    error_ = "the PBX simulator " + exe + " is not built";
    return;
  }
  int in[2], out[2];
  // Close-on-exec leaves the child just its copies on 0 and 1. Otherwise it would hold the write
  // end of its own stdin and never see end of file there.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    error_ = "no pipes for the PBX simulator";
    return;
  }
  // everything the child needs is made before the fork (the test runs threads)
  std::vector<std::string> args = {exe, "--addr", addr, "--phone", phone};
  // Split at white space, so no single extra argument can contain a blank.
  std::istringstream ex(extra);
  for (std::string w; ex >> w;) args.push_back(w);
  // These point into the strings of args, which must not grow after this.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  to_ = in[1];
  from_ = out[0];
  // Started before the wait below, because this thread is what fills lines_ and sets eof_.
  reader_ = std::thread([this] { reader(); });
  // "ready" (or an early exit) within 30 s of real time: a loaded machine
  // may take long to start the program
  bool ended = false;
  {
    std::unique_lock<std::mutex> lk(mx_);
    auto ready = [&] {
      for (auto& l : lines_)
        if (l.rfind("ready", 0) == 0) return true;
      return false;
    };
    cv_.wait_for(lk, std::chrono::seconds(30), [&] { return eof_ || ready(); });
    // Tested again because the wait also ends at a timeout or end of output. A program that
    // printed "ready" and then exited still counts as started.
    started_ = ready();
    ended = eof_;
  }
  if (started_) return;
  int st;
  pid_t done = 0;
  // Runs just when the output has ended: up to 3000 waits of 10 ms, 30 s, for the exit. Otherwise
  // done stays 0 and pid_ is kept, so the destructor ends the program.
  for (int i = 0; ended && i < 3000 && (done = ::waitpid(pid_, &st, WNOHANG)) == 0; ++i) ::usleep(10000);
  if (done == pid_) {
    // Already reaped, so the destructor must not wait for or signal this process id.
    pid_ = -1;
    error_ = "the PBX simulator on " + addr + " did not start (its port 6000 or 9000 is taken?)";
    return;
  }
  error_ = "the PBX simulator on " + addr + " did not report ready within 30 s";
}

PbxPeer::~PbxPeer() {
  if (to_ >= 0) {
    command("quit");
    ::close(to_);
  }
  if (pid_ > 0) {
    int st;
    // Up to 200 waits of 10 ms, 2 s, for the program to quit by itself.
    for (int i = 0; i < 200 && ::waitpid(pid_, &st, WNOHANG) == 0; ++i) ::usleep(10000);
    // If the loop above reaped the program this returns -1, not 0, so just one that is still
    // running gets killed.
    if (::waitpid(pid_, &st, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &st, 0);
    }
  }
  // The reader leaves at end of output, which the program's exit brings, so the join comes after
  // the reaping and the descriptor is closed once nobody reads it.
  if (reader_.joinable()) reader_.join();
  if (from_ >= 0) ::close(from_);
}

void PbxPeer::command(const std::string& line) {
  std::string l = line + "\n";
  if (to_ >= 0 && ::write(to_, l.data(), l.size()) < 0) error_ = "the PBX simulator stopped reading";
}

void PbxPeer::reader() {
  std::string pending;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(from_, buf, sizeof buf);
    // A read error is treated like end of output; waiters are woken so that they do not sit out
    // their timeouts.
    if (n <= 0) {
      std::lock_guard<std::mutex> lk(mx_);
      eof_ = true;
      cv_.notify_all();
      return;
    }
    // A read can end in the middle of a line; the rest stays in pending until its newline arrives.
    pending.append(buf, (size_t)n);
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      // Held for the whole line, so a waiter woken by the notify below cannot test its condition
      // before syncs_ is updated.
      std::lock_guard<std::mutex> lk(mx_);
      lines_.push_back(line);
      cv_.notify_all();
      if (line.rfind("sync", 0) == 0) {
        ++syncs_;
        size_t at = line.find("sent=");
        if (at != std::string::npos) sent_ = std::strtoull(line.c_str() + at + 5, nullptr, 10);
      }
      if (line.rfind("recv ", 0) != 0) continue;
      Got g;
      char from[64] = {0}, hdr[64] = {0}, name[64] = {0};
      unsigned port = 0;
      int used = 0;
      // The 63s leave room for the terminating zero. %n stores how many characters were consumed
      // and is not counted in the result, so 4 means all fields matched, and the bytes start at
      // used.
      if (std::sscanf(line.c_str(), "recv %u %63s hdr=%63s name=%63s %n", &port, from, hdr, name, &used) < 4) continue;
      g.port = (uint16_t)port;
      std::string f = from;
      size_t colon = f.find(':');
      g.from_ip = f.substr(0, colon);
      g.from_port = (uint16_t)std::atoi(f.c_str() + colon + 1);
      g.hdr = hdr;
      g.name = name;
      std::istringstream hs(line.substr((size_t)used));
      // a masked byte ("**") reads as 0x2A
      for (std::string b; hs >> b;) g.bytes.push_back(b == "**" ? 0x2A : (uint8_t)std::strtoul(b.c_str(), nullptr, 16));
      got_.push_back(g);
    }
  }
}

void PbxPeer::send(const std::vector<uint8_t>& d) { command("send " + hex(d)); }
void PbxPeer::date(const std::string& when) { command(when.empty() ? "date" : "date " + when); }
void PbxPeer::vers(int result) { command("vers " + std::to_string(result)); }
void PbxPeer::drop(uint8_t sid) {
  char t[16];
  std::snprintf(t, sizeof t, "drop %02X", sid);
  command(t);
}
void PbxPeer::registration(bool on) { command(std::string("register ") + (on ? "on" : "off")); }
void PbxPeer::calls(bool on) { command(std::string("calls ") + (on ? "on" : "off")); }
void PbxPeer::connect() { command("connect"); }
void PbxPeer::hangup() { command("hangup"); }

void PbxPeer::answer(uint8_t mid, uint8_t sid, const std::vector<uint8_t>& d) {
  char head[32];
  // For example mid 1, sid 0x2A and the single byte 5 give "answer 01 2A 05".
  std::snprintf(head, sizeof head, "answer %02X %02X ", mid, sid);
  command(head + hex(d));
}

void PbxPeer::family(bool kp) { command(kp ? "family kp" : "family iap"); }
void PbxPeer::incoming(const std::string& number, const std::string& name) { command("incoming " + number + " " + name); }
void PbxPeer::clear_call() { command("clear"); }

void PbxPeer::silent(bool on) { command(on ? "silent on" : "silent off"); }

bool PbxPeer::sync() {
  std::unique_lock<std::mutex> lk(mx_);
  // Taken before the command is sent, so that a quick echo still counts.
  uint64_t want = syncs_ + 1;
  // Released for the write, which may block on a full pipe while the reader needs the lock to keep
  // draining the output.
  lk.unlock();
  command("sync");
  lk.lock();
  cv_.wait_for(lk, std::chrono::seconds(30), [&] { return syncs_ >= want || eof_; });
  return syncs_ >= want;
}

std::vector<PbxPeer::Got> PbxPeer::received() {
  std::lock_guard<std::mutex> lk(mx_);
  return got_;
}

void PbxPeer::clear() {
  std::lock_guard<std::mutex> lk(mx_);
  got_.clear();
}

// Looks before the first step and after each one: within_ms 25 with step 10 checks at 0, 10, 20
// and 30 ms. Matches stay in got_, so an older datagram satisfies pred too unless clear() was
// called.
bool PbxPeer::expect(const std::function<bool(const Got&)>& pred, uint64_t within_ms, Got* out, uint64_t step) {
  for (uint64_t t = 0;; t += step) {
    if (!sync()) return false;
    for (auto& g : received())
      if (pred(g)) {
        if (out) *out = g;
        return true;
      }
    if (t >= within_ms) return false;
    sim::advance_ms(step);
  }
}
