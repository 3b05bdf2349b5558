/*
 * Resets the simulated kernel around each test and runs callables as its tasks; ManualClockTest
 * also switches the clock back to real time when it ends.
 */
#include "support/sim_fixture.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

void ManualClockTest::SetUp() {
  // manual first: the reset then powers on at exactly 0
  sim::clock_set_manual(true);
  sim::kernel_reset();
  sim::kernel_start_services();
  sim::settle();
}

void ManualClockTest::TearDown() {
  sim::kernel_reset();
  sim::clock_set_manual(false);
}

void RealClockTest::SetUp() {
  sim::kernel_reset();
  sim::clock_set_manual(false);
  sim::kernel_start_services();
}

void RealClockTest::TearDown() { sim::kernel_reset(); }

namespace {
void fn_trampoline(intptr_t p, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                   intptr_t, intptr_t) {
  // the callable stays alive: a restarted task runs it again
  (*reinterpret_cast<std::function<void()>*>(p))();
}
}  // namespace

int spawn_fn(const char* name, std::function<void()> fn, int priority) {
  // The task holds only a raw pointer, so callables are kept until the program ends; unique_ptr
  // keeps each address fixed while the vector grows.
  static std::vector<std::unique_ptr<std::function<void()>>> keep;
  static std::mutex mx;
  std::function<void()>* f;
  {
    // Covers both the push and back(), so concurrent spawns cannot take each other's callable.
    std::lock_guard<std::mutex> lk(mx);
    keep.push_back(std::make_unique<std::function<void()>>(std::move(fn)));
    f = keep.back().get();
  }
  return taskSpawn(name, priority, 0, 16384, fn_trampoline, reinterpret_cast<intptr_t>(f));
}
