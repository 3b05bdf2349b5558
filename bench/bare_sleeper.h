// The host's floor under a periodic wake-up: a thread that sleeps to each
// instant of a schedule with clock_nanosleep to an absolute time and does
// nothing else, the baseline of what the simulated clock's wake-ups cost.
#pragma once
#include <time.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

// Sleeps to each instant of the periods, each {period, first} in ns from the
// start: one wake-up per instant, however many periods fall on it. Until
// `stop` is set (never without one); `wakes` counts the wake-ups.
inline void sleep_through(std::vector<std::pair<long long, long long>> periods,
                          const std::atomic<bool>* stop = nullptr, std::atomic<long>* wakes = nullptr) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const long long t0 = (long long)start.tv_sec * 1000000000 + start.tv_nsec;
  std::vector<long long> due;
  for (auto& p : periods) due.push_back(t0 + p.second);
  while (!stop || !stop->load()) {
    long long next = *std::min_element(due.begin(), due.end());
    timespec at{(time_t)(next / 1000000000), (long)(next % 1000000000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    for (size_t i = 0; i < due.size(); ++i)
      if (due[i] == next) due[i] += periods[i].first;
    if (wakes) wakes->fetch_add(1, std::memory_order_relaxed);
  }
}
