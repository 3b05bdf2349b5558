// The PPPoE access concentrator of the tests (tests/peers/pppoe_ac.cpp) as a
// test drives it: started by its process id inside a namespace on one
// interface, its secret handed over in a file of the test's, its controls
// written to its FIFO and its event log read back line by line.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/net_world.h"

class PppoePeer {
 public:
  struct Options {
    std::string ifname = "lan0";
    std::string ac_name = "test-ac";
    std::string user = "phone";
    std::string secret = "secret";
    std::string auth = "chap";  // chap, chap-then-pap, pap, pap-only
    std::string local = "10.64.0.1", peer = "10.64.0.2", dns1 = "10.64.0.53", dns2 = "10.64.0.54";
    unsigned first_session = 1;
    std::vector<std::string> extra;  // "--silent", "--cookie", "--refuse-session", "--no-echo-reply"
  };
  // Starts the concentrator in `ns` with its files under `dir`; started()
  // tells whether it reported ready (within 10 s of real time), error() why not.
  PppoePeer(const net_world::Ns& ns, const std::string& dir, const Options& o);
  ~PppoePeer();
  PppoePeer(const PppoePeer&) = delete;
  PppoePeer& operator=(const PppoePeer&) = delete;

  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  void stop();

  // One control line ("padt", "terminate", "echo off", "echo on",
  // "echo-request", "state"); false when the concentrator is gone.
  bool control(const std::string& cmd);
  std::string log() const;
  std::vector<std::string> lines() const;
  size_t count(const std::string& text) const;
  // Waits in real time (no firmware involved) until the log holds `text`.
  bool wait_for(const std::string& text, int timeout_ms = 5000) const;
  // Runs `step` (e.g. one step of the simulated clock) until the log holds
  // `text` or `max_steps` are done.
  bool step_until(const std::string& text, const std::function<void()>& step, int max_steps) const;

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  std::string error_, log_, fifo_;
};
