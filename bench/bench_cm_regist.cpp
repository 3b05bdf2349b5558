// One registration of the telephone with the PBX simulator (KP family, the
// fourteen items of the initial data), from the applications' REGIST
// request to the REGIST indication. The clock is the simulated one: the
// driver lets the telephone and the simulator talk until they are quiet,
// and only then moves the clock by one second. The time reported is the
// simulated time the registration took; its baseline is the sum of the
// waits the registration prescribes (the random wait before the first
// PHONE_START and the registration period up to the first step), so the
// ratio shows simulated time lost to the telephone's own work. The counter
// cm_cpu_us is the CPU time per registration of every thread but the
// driver's (the call manager's tasks, the kernel's, the simulator pipe's
// reader).
#include <benchmark/benchmark.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "bench_cm_world.h"
#include "support/app_double.h"
#include "support/pbx_peer.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
// Addresses of this benchmark's own on loopback.
const char* const kPhone = "127.0.0.91";
const char* const kPbx = "127.0.0.90";

struct World {
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> app;
  QCm* cm = nullptr;
  bool ok = false;
  std::string error;
};

World& world() {
  static World w;
  static bool started = false;
  if (started) return w;
  started = true;
  w.cm = bench_start_call_manager(kPhone, kPbx, true);
  if (!w.cm) return w;
  w.pbx = std::make_unique<PbxPeer>(kPbx, kPhone);
  if (!w.pbx->started()) {
    w.error = w.pbx->error();
    return w;
  }
  w.app = std::make_unique<AppDouble>();
  w.ok = w.app->ok();
  return w;
}

void tick() {
  const uint8_t m[10] = {0x7E, 0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99};
  send_msg_to_cm_drn4870W(m, sizeof m);
}

// Until the simulator and the telephone are quiet (every datagram the
// simulator sent was read by the call manager).
void converse(World& w, uint32_t base) {
  for (int round = 0; round < 2000; ++round) {
    sim::settle(5000);
    if (!w.pbx->sync()) return;
    if (q_cm_recv_stats().datagrams - base >= w.pbx->sent()) {
      sim::settle(5000);
      uint64_t before = w.pbx->sent();
      w.pbx->sync();
      if (w.pbx->sent() == before) return;
      continue;
    }
    ::usleep(200);
  }
}

double g_prescribed_total = 0;
int64_t g_prescribed_runs = 0;

double thread_cpu_us(clockid_t c) {
  timespec t{};
  clock_gettime(c, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// The waits the last registration had to make by its rules, in ms.
double g_prescribed_ms = 0;

// One registration; its simulated duration in milliseconds, or -1. Also
// g_prescribed_ms: the random wait as it ran, plus the time from its end to
// the next period step of the tick (every ttl seconds), at which the first
// PHONE_START is due; everything after that is the exchange itself, which
// prescribes no wait.
double register_once(World& w, double* cpu_us) {
  q_cm_lock(w.cm);
  q_cm_regist_stop(w.cm);
  q_cm_linktest_stop(w.cm);
  q_cm_set_state(w.cm, Q_CM_STATE_UNREGISTER);
  w.cm->is_req_data_end = 0;
  q_cm_unlock(w.cm);
  w.app->indications();
  uint32_t base = q_cm_recv_stats().datagrams;
  uint64_t sent_before = w.pbx->sent();
  double p0 = thread_cpu_us(CLOCK_PROCESS_CPUTIME_ID), t0 = thread_cpu_us(CLOCK_THREAD_CPUTIME_ID);
  uint64_t start = sim::now_ms();
  w.app->request(Q_KV_CM_REQ_REGIST);
  g_prescribed_ms = -1;
  for (int s = 0; s < 120; ++s) {
    converse(w, base - (uint32_t)sent_before);
    if (g_prescribed_ms < 0 && q_cm_task_vars().regist_start_flag == 1) {
      uint32_t ttl = w.cm->ttl ? w.cm->ttl : 10;
      uint32_t into = q_cm_task_vars().timer_count_1000ms % ttl;
      g_prescribed_ms = (double)(sim::now_ms() - start) + 1000.0 * (ttl - into);
    }
    for (auto& i : w.app->indications())
      if (AppDouble::id_of(i) == Q_KV_CM_IND_REGIST) {
        *cpu_us = (thread_cpu_us(CLOCK_PROCESS_CPUTIME_ID) - p0) - (thread_cpu_us(CLOCK_THREAD_CPUTIME_ID) - t0);
        return (double)(sim::now_ms() - start);
      }
    sim::advance_ms(1000);
    tick();
  }
  return -1;
}

void BM_RegistrationSimulatedTime(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError(("the telephone or the PBX simulator did not start: " + w.error).c_str());
    return;
  }
  double cpu = 0, total_cpu = 0;
  g_prescribed_total = 0;
  for (auto _ : state) {
    double ms = register_once(w, &cpu);
    if (ms < 0 || g_prescribed_ms < 0) {
      state.SkipWithError("no registration within 120 simulated seconds");
      return;
    }
    total_cpu += cpu;
    g_prescribed_total += g_prescribed_ms;
    state.SetIterationTime(ms / 1000.0);
  }
  g_prescribed_runs = state.iterations();
  state.counters["cm_cpu_us"] = benchmark::Counter(total_cpu / (double)state.iterations());
}
BENCHMARK(BM_RegistrationSimulatedTime)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// What the registrations above had to wait by their rules (the mean of
// g_prescribed_ms over their runs).
void BM_RegistrationSimulatedTime_Baseline(benchmark::State& state) {
  if (g_prescribed_runs == 0) {
    state.SkipWithError("no registration ran");
    return;
  }
  double prescribed = g_prescribed_total / (double)g_prescribed_runs;
  for (auto _ : state) state.SetIterationTime(prescribed / 1000.0);
}
BENCHMARK(BM_RegistrationSimulatedTime_Baseline)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
