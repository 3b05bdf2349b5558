// Requests per second from the applications' request pipe to the datagram
// at the PBX simulator: each iteration writes a burst of 64 soft-key
// requests on "APPCM" and waits until the simulator has logged all 64 WIDE
// SOFT_KEY datagrams (the CM task reads each request, runs its handler,
// builds the message, traces it and sends it). The baseline in the same run
// is the bare path: a thread that takes each message from a pipe and sends
// one datagram of the same size to the same simulator, which is waited for
// the same way. bench_main prints the ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "bench_cm_world.h"
#include "support/app_double.h"
#include "support/pbx_peer.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
constexpr int kBurst = 64;
const char* const kPhone = "127.0.0.93";
const char* const kPbx = "127.0.0.92";

struct World {
  std::unique_ptr<PbxPeer> pbx;
  std::unique_ptr<AppDouble> app;
  bool ok = false;
  std::string error;
};

World& world() {
  static World w;
  static bool started = false;
  if (started) return w;
  started = true;
  QCm* cm = bench_start_call_manager(kPhone, kPbx, false);
  if (!cm) return w;
  q_cm_lock(cm);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);  // registered as far as the requests go
  cm->v_port = 0x0101;
  q_cm_unlock(cm);
  w.pbx = std::make_unique<PbxPeer>(kPbx, kPhone, "--silent");
  if (!w.pbx->started()) {
    w.error = w.pbx->error();
    return w;
  }
  w.app = std::make_unique<AppDouble>();
  w.ok = w.app->ok() && cm->server_ip != 0;
  return w;
}

// Until the simulator has logged `n` datagrams since the last clear.
bool simulator_got(World& w, size_t n) {
  for (int i = 0; i < 20000; ++i) {
    if (!w.pbx->sync()) return false;
    if (w.pbx->received().size() >= n) {
      w.pbx->clear();
      return true;
    }
  }
  return false;
}

void BM_RequestToDatagram(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError(("the telephone or the PBX simulator did not start: " + w.error).c_str());
    return;
  }
  w.pbx->clear();
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) w.app->request(Q_KV_CM_REQ_SOFT_KEY, {0, (uint8_t)k, 0, 0});
    if (!simulator_got(w, kBurst)) {
      state.SkipWithError("the simulator did not see every request's datagram");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_RequestToDatagram)->UseRealTime()->MinTime(2.0);

void BM_RequestToDatagram_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("the PBX simulator did not start");
    return;
  }
  int pipe = q_vxworks_pipe_create(200, 552);
  int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(6000);
  ::inet_pton(AF_INET, kPbx, &to.sin_addr);
  std::atomic<bool> stop{false};
  std::thread relay([&] {
    uint8_t msg[552], d[13] = {0x7E, 0x80, 0x01, 0x01, 0x00, 0x0D, 0x02, 0x8B, 0x10, 0x11, 0x27, 0x0D, 0};
    while (!stop.load()) {
      if (q_vxworks_pipe_receive(pipe, msg, sizeof msg) <= 0) continue;
      if (stop.load()) break;
      d[12] = msg[5];
      ::sendto(out, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  });
  w.pbx->clear();
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) {
      uint8_t m[8] = {19, 0, 0, 0, 0, (uint8_t)k, 0, 0};
      q_vxworks_pipe_send(pipe, m, sizeof m);
    }
    if (!simulator_got(w, kBurst)) {
      state.SkipWithError("the simulator did not see every datagram");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  stop.store(true);
  uint8_t m[8] = {0};
  q_vxworks_pipe_send(pipe, m, sizeof m);  // wakes the relay
  relay.join();
  q_vxworks_pipe_destroy(pipe);
  ::close(out);
}
BENCHMARK(BM_RequestToDatagram_Baseline)->UseRealTime()->MinTime(2.0);

}  // namespace
