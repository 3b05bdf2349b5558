// What one wake-up of the simulated clock costs an idle telephone, against a
// bare host thread that sleeps to the same instants in the same run:
//  - BM_PeriodicInterrupt: a periodic timer routine every 3 ms (the board's
//    fast interrupt) that does nothing, run by the kernel's clock thread; the
//    baseline sleeps with clock_nanosleep to an absolute time, period after
//    period;
//  - BM_TaskDelay: a task that waits one tick at a time (100 ticks a
//    second, as the DSP message task polls); the baseline sleeps 10 ms the
//    same way.
// The time of each is the CPU seconds of the process per wake-up (the
// benchmark's own thread sleeps through the run); wakes_per_s says how many
// came, so a host that misses wake-ups shows it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bare_sleeper.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace {

constexpr int kWindowMs = 5000;

double process_cpu_s() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (double)u.ru_utime.tv_sec + (double)u.ru_utime.tv_usec * 1e-6 + (double)u.ru_stime.tv_sec +
         (double)u.ru_stime.tv_usec * 1e-6;
}

std::atomic<long> g_wakes{0};

// Lets the wake-ups run for the window; the CPU per wake-up is the iteration's time.
void measure(benchmark::State& state) {
  long w0 = g_wakes.load();
  double c0 = process_cpu_s();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(kWindowMs));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu = process_cpu_s() - c0;
  long wakes = g_wakes.load() - w0;
  state.SetIterationTime(wakes > 0 ? cpu / (double)wakes : 0.0);
  state.counters["wakes_per_s"] = (double)wakes / secs;
  state.counters["cpu_pct"] = 100.0 * cpu / secs;
}

void bare_baseline(benchmark::State& state, long period_ns) {
  std::atomic<bool> stop{false};
  std::thread t([&] { sleep_through({{period_ns, period_ns}}, &stop, &g_wakes); });
  for (auto _ : state) measure(state);
  stop = true;
  t.join();
}

void BM_PeriodicInterrupt(benchmark::State& state) {
  sim::kernel_reset();
  sim::clock_set_manual(false);
  sim::timer_id id = sim::timer_start(3 * sim::kMs, 3 * sim::kMs, [] { g_wakes.fetch_add(1, std::memory_order_relaxed); });
  for (auto _ : state) measure(state);
  sim::timer_cancel(id);
}
BENCHMARK(BM_PeriodicInterrupt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PeriodicInterrupt_Baseline(benchmark::State& state) { bare_baseline(state, 3000000); }
BENCHMARK(BM_PeriodicInterrupt_Baseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::atomic<bool> g_poll_stop{false};
void tick_poller(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                 intptr_t) {
  while (!g_poll_stop.load()) {
    taskDelay(1);
    g_wakes.fetch_add(1, std::memory_order_relaxed);
  }
}

void BM_TaskDelay(benchmark::State& state) {
  sim::kernel_reset();
  sim::clock_set_manual(false);
  sysClkRateSet(100);
  g_poll_stop = false;
  TASK_ID t = taskSpawn("tPoll", 10, 0, 8192, tick_poller);
  for (auto _ : state) measure(state);
  g_poll_stop = true;
  sim::task_join(t, 1000);
}
BENCHMARK(BM_TaskDelay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TaskDelay_Baseline(benchmark::State& state) { bare_baseline(state, 10000000); }
BENCHMARK(BM_TaskDelay_Baseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
