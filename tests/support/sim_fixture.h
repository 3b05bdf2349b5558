// Fixtures for tests of the firmware on the simulated target.
#pragma once
#include <gtest/gtest.h>

#include "sim/sim.h"
#include "vxworks.h"

// A freshly powered-on kernel whose clock moves only when the test advances
// it; every task is stopped at the end of the test.
class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Advances the simulated clock and lets the tasks settle.
  static void advance_ms(uint64_t ms) { sim::advance_ms(ms); }
  static void settle() { sim::settle(); }
};

// The same kernel with the clock in real time.
class RealClockTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Spawns a task running a callable (for tests).
int spawn_fn(const char* name, std::function<void()> fn, int priority = 100);
