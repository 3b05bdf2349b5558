// Starting, driving and reading the tests' PPPoE access concentrator.
#include "support/pppoe_peer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the access concentrator as a process in a network namespace and follows it through files in
// the test's folder. The constructor writes the secret, starts the program and polls its log until
// the ready line appears; on failure it leaves error_ set and no process behind. Afterwards
// control() writes commands to the FIFO, and every query reads the log afresh, so its answers
// cover all the output since the start.
PppoePeer::PppoePeer(const net_world::Ns& ns, const std::string& dir, const Options& o) {
  std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_pppoe_ac";
  if (::access(exe.c_str(), X_OK) != 0) {
    error_ = "the access concentrator " + exe + " is not built";
    return;
  }
  log_ = dir + "/pppoe_ac.log";
  fifo_ = dir + "/pppoe_ac.ctl";
  std::string secret = dir + "/pppoe_ac.secret";
  {
    // The program gets the secret as a file path, which keeps it off the command line; a newly
    // created file is readable by its owner only.
    int fd = ::open(secret.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, o.secret.data(), o.secret.size()) != (ssize_t)o.secret.size()) {
      if (fd >= 0) ::close(fd);
      error_ = "cannot write the concentrator's secret file " + secret;
      return;
    }
    ::close(fd);
  }
  char first[16];
  // Session 1 becomes "0x0001".
  std::snprintf(first, sizeof first, "0x%04x", o.first_session);
  std::vector<std::string> argv = {exe,       "--if",          o.ifname, "--ac-name", o.ac_name, "--user",
                                   o.user,    "--secret-file", secret,   "--auth",    o.auth,    "--local",
                                   o.local,   "--peer",        o.peer,   "--dns1",    o.dns1,    "--dns2",
                                   o.dns2,    "--first-session", first,  "--control", fifo_};
  argv.insert(argv.end(), o.extra.begin(), o.extra.end());
  pid_ = net_world::spawn_in(ns, argv, log_);
  if (pid_ <= 0) {
    error_ = "the access concentrator could not be started";
    // Back to the value that stop() and control() take as no process.
    pid_ = -1;
    return;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (log().find("ready if ") != std::string::npos) {
      started_ = true;
      return;
    }
    // A program that has ended cannot become ready, so its log is reported at once instead of
    // after the full ten seconds.
    if (!net_world::alive(pid_)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  error_ = "the access concentrator on " + o.ifname + " did not start: " + log();
  stop();
}

PppoePeer::~PppoePeer() { stop(); }

// Can be called again at no cost: after a failed start or an explicit stop, the destructor finds
// pid_ at -1 and does nothing.
void PppoePeer::stop() {
  if (pid_ > 0) net_world::stop(pid_);
  pid_ = -1;
}

bool PppoePeer::control(const std::string& cmd) {
  if (pid_ <= 0 || !net_world::alive(pid_)) return false;
  // Without O_NONBLOCK, opening a FIFO that nobody reads would block the test; with it the open
  // fails and the caller gets false.
  int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  std::string line = cmd + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == (ssize_t)line.size();
  ::close(fd);
  return ok;
}

// The path is still empty when the constructor gave up before setting it.
std::string PppoePeer::log() const { return log_.empty() ? "" : net_world::read_file(log_); }

std::vector<std::string> PppoePeer::lines() const {
  std::vector<std::string> v;
  std::istringstream in(log());
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

size_t PppoePeer::count(const std::string& text) const {
  std::string l = log();
  size_t n = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
  for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) ++n;
  return n;
}

bool PppoePeer::wait_for(const std::string& text, int timeout_ms) const {
  return !log_.empty() && net_world::wait_for_text(log_, text, timeout_ms);
}

bool PppoePeer::step_until(const std::string& text, const std::function<void()>& step, int max_steps) const {
  // Looks before each step and once more after the last: with `max_steps` at 3 there are up to
  // three steps and four looks, and none is run when the text is already there.
  for (int i = 0; i < max_steps; ++i) {
    if (log().find(text) != std::string::npos) return true;
    step();
  }
  return log().find(text) != std::string::npos;
}
