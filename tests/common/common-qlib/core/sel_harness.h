// A select loop run by a task of its own on the manual clock, and a log of
// what its callbacks did: each entry holds the pass it happened in (1 for the
// first pass) and the simulated time, in ms since the test began.
#pragma once
#include "support/asserts.h"
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/common-qlib/core/q_sel.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

struct LoopEvent {
  int pass;
  uint64_t ms;
  std::string what;
  bool operator==(const LoopEvent& o) const { return pass == o.pass && ms == o.ms && what == o.what; }
};
inline std::ostream& operator<<(std::ostream& os, const LoopEvent& e) {
  return os << "{pass " << e.pass << ", " << e.ms << " ms, " << e.what << "}";
}

class LoopLog {
 public:
  void start() {
    std::lock_guard<std::mutex> lk(mx_);
    t0_ = sim::now_ns();
    events_.clear();
    passes_.clear();
  }
  uint64_t ms() const { return (sim::now_ns() - t0_ + sim::kMs / 2) / sim::kMs; }
  void add(const std::string& what) {
    std::lock_guard<std::mutex> lk(mx_);
    events_.push_back(LoopEvent{(int)passes_.size() + 1, ms(), what});
  }
  void pass_done(int result) {
    std::lock_guard<std::mutex> lk(mx_);
    passes_.push_back({ms(), result});
  }
  std::vector<LoopEvent> events() {
    std::lock_guard<std::mutex> lk(mx_);
    return events_;
  }
  // the time each pass returned, and its result
  std::vector<std::pair<uint64_t, int>> passes() {
    std::lock_guard<std::mutex> lk(mx_);
    return passes_;
  }
  size_t pass_count() {
    std::lock_guard<std::mutex> lk(mx_);
    return passes_.size();
  }

 private:
  std::mutex mx_;
  uint64_t t0_ = 0;
  std::vector<LoopEvent> events_;
  std::vector<std::pair<uint64_t, int>> passes_;
};


// A manual-clock kernel at 1000 ticks a second with a log.
class SelLoopTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sysClkRateSet(1000);
    log.start();
  }
  void TearDown() override {
    cm_fd = 0;
    clear_keyevent_flag = 0;
    ManualClockTest::TearDown();
  }
  // Spawns a task that makes its loop, runs setup in it, then runs `passes`
  // passes of q_sel_run(wait_ms), logging each.
  int run_loop(std::function<void()> setup, int wait_ms, int passes, int priority = 100) {
    int tid = spawn_fn(
        "tSelTest",
        [this, setup, wait_ms, passes] {
          EXPECT_EQ(q_sel_create(), 0);
          setup();
          for (int i = 0; i < passes; ++i) log.pass_done(q_sel_run(wait_ms));
        },
        priority);
    settle();
    return tid;
  }
  LoopLog log;
};
