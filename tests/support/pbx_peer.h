// The PBX simulator (tests/peers/pbx_sim.cpp) as a test drives it: the
// simulator runs as a program of its own on a loopback address, and the test
// scripts it (send this datagram, answer that message) and reads what it
// received. Expectations are bounded in simulated time: the test's clock
// moves in steps, and after each step the simulator is asked to report all
// it has received so far.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PbxPeer {
 public:
  struct Got {
    uint16_t port;         // the simulator's port that received it (6000 or 9000)
    std::string from_ip;
    uint16_t from_port;
    std::string hdr;       // "header", "header_kp" or "bad:..."
    std::string name;      // the simulator's name of the message ("WIDE_SOFT_KEY" ...)
    std::vector<uint8_t> bytes;
  };
  // Starts the simulator on `addr` for the telephone at `phone`; started()
  // tells whether it came up (a clear failure otherwise, never a hang).
  PbxPeer(const std::string& addr, const std::string& phone = "127.0.0.2", const std::string& extra = "");
  ~PbxPeer();
  bool started() const { return started_; }
  const std::string& error() const { return error_; }

  void send(const std::vector<uint8_t>& datagram);
  void answer(uint8_t mid, uint8_t sid, const std::vector<uint8_t>& datagram);
  void silent(bool on);
  // The registration: the VERS_CHECK result to answer, the next DATA_REQ
  // answer for a sid dropped, the registration answered or not.
  void vers(int result);
  void drop(uint8_t sid);
  void registration(bool on);
  // The far end of calls the telephone places played (the default) or not.
  void calls(bool on);
  // The far end of a call the telephone placed answers, or hangs up.
  void connect();
  void hangup();
  // The scripted incoming call (see pbx_sim.cpp): the family of its
  // messages, the call itself, and the PBX's clear.
  void family(bool kp);
  void incoming(const std::string& number, const std::string& name);
  void clear_call();
  // The PBX's date message: "YYYY-MM-DD HH:MM:SS", or the host's UTC time when empty.
  void date(const std::string& when);
  // Waits (in real time, at most 30 s: a loaded machine may be slow to run
  // the simulator) until it has reported every datagram received so far;
  // false when it did not answer or has ended.
  bool sync();
  // The datagrams the simulator had sent to the telephone at the last sync.
  uint64_t sent() {
    std::lock_guard<std::mutex> lk(mx_);
    return sent_;
  }
  std::vector<Got> received();
  void clear();
  // Advances the simulated clock in `step_ms` steps until a received datagram
  // meets `pred` or `within_ms` have passed; the datagram, or null.
  bool expect(const std::function<bool(const Got&)>& pred, uint64_t within_ms, Got* out = nullptr,
              uint64_t step_ms = 10);

 private:
  void command(const std::string& line);
  void reader();
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool started_ = false;
  std::string error_;
  std::thread reader_;
  std::mutex mx_;
  std::condition_variable cv_;   // a line read, or the simulator's end
  bool eof_ = false;
  std::vector<Got> got_;
  std::vector<std::string> lines_;
  uint64_t syncs_ = 0;
  uint64_t sent_ = 0;
};
