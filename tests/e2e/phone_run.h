// Runs the telephone program as a person starts it, on a state folder: with
// a text on its console, collecting what it prints until it stops, or as a
// process the test types at and reads while it runs.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <string>
#include <thread>
#include <vector>

#include "support/pbx_peer.h"

struct PhoneRun {
  std::string out;
  int status = -1;
};

inline PhoneRun run_phone_on(const std::string& dir, const std::string& input) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    execl(PHONE_EXE, PHONE_EXE, "--state", dir.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ssize_t w = write(in[1], input.data(), input.size());
  EXPECT_EQ(w, (ssize_t)input.size());
  close(in[1]);
  PhoneRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
  close(out[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

// The telephone with its console on pipes, read as it prints.
class Phone {
 public:
  // `extra`: more arguments after "--state DIR" (e.g. "--type", "regist").
  explicit Phone(const std::string& dir, const std::vector<std::string>& extra = {}) {
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args = {PHONE_EXE, "--state", dir};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      execv(PHONE_EXE, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Phone() {
    if (to_ >= 0) close(to_);
    if (pid_ > 0) {
      int st;
      for (int i = 0; i < 300 && waitpid(pid_, &st, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(pid_, &st, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
      }
    }
    close(from_);
  }
  void type(const std::string& line) {
    std::string l = line + "\n";
    EXPECT_EQ(write(to_, l.data(), l.size()), (ssize_t)l.size());
  }
  // Reads until `text` has been printed (after the first `from` bytes of
  // the output) or `ms` of real time have passed.
  bool wait_for(const std::string& text, int ms, size_t from = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out_.find(text, from) == std::string::npos) {
      int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                     .count();
      if (left <= 0) return false;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, (size_t)n);
    }
    return true;
  }
  const std::string& out() const { return out_; }
  // Whether the program still runs (false once it has ended, whatever the cause).
  bool running() {
    if (pid_ <= 0) return false;
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = st;
      return false;
    }
    return true;
  }
  int status() const { return status_; }

 private:
  int status_ = -1;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string out_;
};

// Waits (real time: the telephone is another program) until `cond` holds,
// asking every 100 ms for at most max_ms; whether it holds.
template <typename F>
bool wait_until(F cond, int max_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Whether the simulator has had the registration's last message
// (WIDE_INITIAL_END), from `from_ip` when one is given.
inline bool pbx_saw_registration(PbxPeer& pbx, const std::string& from_ip = "") {
  pbx.sync();
  for (const PbxPeer::Got& g : pbx.received())
    if (g.bytes.size() >= 12 && g.bytes[10] == 0x27 && g.bytes[11] == 0x27 && (from_ip.empty() || g.from_ip == from_ip))
      return true;
  return false;
}
