// The select loop's dispatch against a bare poll() loop doing the same work
// in the same run:
//  - descriptor readiness to callback: a datagram is sent to a loopback UDP
//    socket and the loop's pass calls the socket's callback, which reads it;
//    with 0 or 100 idle descriptors registered beside it;
//  - timer lateness: 10 periodic timers (1 to 10 ms) run beside 100 idle
//    descriptors; each iteration is one firing, and its time is how late the
//    firing came after its due time (manual time), so the "time" column is
//    the mean lateness; the counters add the worst one.
// bench_main prints each benchmark's time beside its _Baseline and the ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/common-qlib/core/q_sel.h"
#include "sim/sim.h"

namespace {
constexpr int kIdle = 100;
constexpr int kTimers = 10;

int bound_udp_socket(sockaddr_in* where) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  if (where) *where = a;
  return fd;
}

std::vector<int> idle_sockets(int n) {
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) fds.push_back(bound_udp_socket(nullptr));
  return fds;
}

void close_all(const std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
}

// The simulated clock runs in real time; this also starts the kernel's clock,
// which ends the waits of the loop at their deadlines.
void real_time_clock() { sim::clock_set_manual(false); }

int64_t host_now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// ---------------------------------------------------------------- dispatch
int g_reads = 0;
int read_one(int fd, int, int, void*) {
  char buf[64];
  ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  ++g_reads;
  return 0;
}
int idle_cb(int, int, int, void*) { return 0; }

void BM_Dispatch(benchmark::State& state) {
  real_time_clock();
  q_sel_create();
  sockaddr_in to;
  int fd = bound_udp_socket(&to);
  std::vector<int> idle = idle_sockets((int)state.range(0));
  for (int i : idle) q_sel_register(i, Q_IO_READ, idle_cb, nullptr);
  q_sel_register(fd, Q_IO_READ, read_one, nullptr);
  int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  g_reads = 0;
  for (auto _ : state) {
    ::sendto(out, "k", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    q_sel_run(-1);
  }
  if (g_reads != (int)state.iterations()) state.SkipWithError("a datagram was not served");
  q_sel_register(fd, 0, nullptr, nullptr);
  for (int i : idle) q_sel_register(i, 0, nullptr, nullptr);
  close_all(idle);
  ::close(fd);
  ::close(out);
}
BENCHMARK(BM_Dispatch)->Arg(0)->Arg(kIdle);

// The same work with a bare poll(): wait for readiness over the same
// descriptors, find the ready one and call its callback.
void BM_Dispatch_Baseline(benchmark::State& state) {
  sockaddr_in to;
  int fd = bound_udp_socket(&to);
  std::vector<int> idle = idle_sockets((int)state.range(0));
  std::vector<pollfd> pf;
  for (int i : idle) pf.push_back(pollfd{i, POLLIN, 0});
  pf.push_back(pollfd{fd, POLLIN, 0});
  std::sort(pf.begin(), pf.end(), [](const pollfd& a, const pollfd& b) { return a.fd < b.fd; });
  int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  g_reads = 0;
  for (auto _ : state) {
    ::sendto(out, "k", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (::poll(pf.data(), pf.size(), -1) > 0) {
      for (auto& p : pf) {
        if (p.revents) {
          if (p.fd == fd) read_one(p.fd, 1, 0, nullptr);
          else idle_cb(p.fd, 1, 0, nullptr);
          break;
        }
      }
    }
  }
  if (g_reads != (int)state.iterations()) state.SkipWithError("a datagram was not served");
  close_all(idle);
  ::close(fd);
  ::close(out);
}
BENCHMARK(BM_Dispatch_Baseline)->Arg(0)->Arg(kIdle);

// ---------------------------------------------------------------- timers
struct Lateness {
  int64_t sum_ns = 0;
  int64_t worst_ns = 0;
  int64_t firings = 0;
  int64_t last_ns = 0;
  void add(int64_t late) {
    if (late < 0) late = 0;
    last_ns = late;
    sum_ns += late;
    worst_ns = std::max(worst_ns, late);
    ++firings;
  }
  void report(benchmark::State& state) const {
    state.counters["late_mean_us"] = firings ? (double)sum_ns / (double)firings / 1000.0 : 0.0;
    state.counters["late_worst_us"] = (double)worst_ns / 1000.0;
    state.counters["firings"] = (double)firings;
  }
};
Lateness g_late;

// The timer's expiry has already moved on by its period when it fires.
int timer_fired(void*, tagQTimer* t) {
  int64_t due = (int64_t)t->sec * 1000000000 + t->nsec - (int64_t)t->period * 1000000;
  g_late.add((int64_t)sim::now_ns() - due);
  return 0;
}

void BM_TimerLateness(benchmark::State& state) {
  real_time_clock();
  q_sel_create();
  std::vector<int> idle = idle_sockets(kIdle);
  for (int i : idle) q_sel_register(i, Q_IO_READ, idle_cb, nullptr);
  std::vector<tagQTimer*> timers;
  for (int i = 1; i <= kTimers; ++i) timers.push_back(q_sel_timer_set(timer_fired, nullptr, i));
  g_late = Lateness{};
  for (auto _ : state) {
    int64_t before = g_late.firings;
    while (g_late.firings == before) q_sel_run(-1);
    state.SetIterationTime((double)g_late.last_ns / 1e9);
  }
  g_late.report(state);
  for (tagQTimer* t : timers) q_sel_timer_clear(t);
  for (int i : idle) q_sel_register(i, 0, nullptr, nullptr);
  close_all(idle);
}
BENCHMARK(BM_TimerLateness)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same timers kept by hand beside a bare ppoll() over the same idle
// descriptors: wait until the earliest is due, fire the first due one, move
// it on by its period.
void BM_TimerLateness_Baseline(benchmark::State& state) {
  std::vector<int> idle = idle_sockets(kIdle);
  std::vector<pollfd> pf;
  for (int i : idle) pf.push_back(pollfd{i, POLLIN, 0});
  struct Timer {
    int64_t due;
    int64_t period;
  };
  std::vector<Timer> timers;
  int64_t start = host_now_ns();
  for (int i = 1; i <= kTimers; ++i) timers.push_back(Timer{start + (int64_t)i * 1000000, (int64_t)i * 1000000});
  Lateness late;
  for (auto _ : state) {
    for (;;) {
      int64_t earliest = timers[0].due;
      for (auto& t : timers) earliest = std::min(earliest, t.due);
      int64_t now = host_now_ns();
      int64_t wait = std::max<int64_t>(0, earliest - now);
      timespec ts{(time_t)(wait / 1000000000), (long)(wait % 1000000000)};
      ::ppoll(pf.data(), pf.size(), &ts, nullptr);
      now = host_now_ns();
      Timer* due = nullptr;
      for (auto& t : timers)
        if (t.due <= now) {
          due = &t;
          break;
        }
      if (!due) continue;
      late.add(now - due->due);
      due->due += due->period;
      break;
    }
    state.SetIterationTime((double)late.last_ns / 1e9);
  }
  late.report(state);
  close_all(idle);
}
BENCHMARK(BM_TimerLateness_Baseline)->UseManualTime()->Unit(benchmark::kMicrosecond);
}  // namespace
