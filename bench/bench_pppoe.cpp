// The PPPoE set-up's figure: from the start of PPPoE (discovery begins) to
// the default route in place, in simulated time, against the tests' access
// concentrator in "lan", beside a baseline of the set-up's own waits (the
// route task's 2 s) run by the same clock. The counter ipcp_ms is the part
// up to IPCP's accepted addresses. The program runs in a network namespace
// of its own, with the test networks' namespaces and veth pairs.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/net_start.h"
#include "pform/application/net/pppoe_setup.h"
#include "sim/eth.h"
#include "sim/sim.h"
#include "net_bench_storage.h"
#include "tests/support/net_world.h"
#include "tests/support/pppoe_peer.h"
#include "vxworks.h"

namespace {

using net_world::Ns;

// Before main, while the program has one thread: a namespace of its own.
const bool g_isolated = ::unshare(CLONE_NEWNET) == 0 && ::system("ip link set lo up") == 0;

// The route task's wait before it adds the default route.
constexpr uint64_t kRouteWaitMs = 2000;

struct World {
  bool ready = false;
  Ns board, lan;
  net_world::TempDir dir;
  std::unique_ptr<PppoePeer> ac;
  std::string error;

  ~World() {
    ac.reset();
    sim::kernel_reset();
    sim::eth_unwire();
    net_world::remove_ns(lan);
    net_world::remove_ns(board);
  }
  bool fail(const std::string& e) {
    error = e;
    return false;
  }
  // The storage start-up and the boot environment of a telephone set to
  // PPPoE, after a reset.
  void boot() {
    net_bench_boot_storage();
    sys_setenv("HWA_0", "00:11:22:33:44:56");
    sys_setenv("ADSL_ID", "phone");
    sys_setenv("ADSL_PASS", "secret");
    main_mcb.network.network_mode = 3;
  }
  bool up() {
    if (ready) return true;
    std::string why, err;
    if (!g_isolated) return fail("no network namespace of its own");
    if (!net_world::usable(&why)) return fail(why);
    board = net_world::make_ns("board", &err);
    if (board.holder < 0) return fail(err);
    lan = net_world::make_ns("lan", &err);
    if (lan.holder < 0) return fail(err);
    if (!net_world::veth(board, "blan", lan, "lan0", &err)) return fail(err);
    ac.reset(new PppoePeer(lan, dir.path, PppoePeer::Options{}));
    if (!ac->started()) return fail(ac->error());
    sim::console_set_echo(std::getenv("BENCH_PPPOE_ECHO") != nullptr);
    if (!net_bench_open_flash(dir.path + "/flash.bin")) return fail("flash");
    boot();
    DRN48XX_set_network_type(0);
    sim::EthWiring w;
    w.network_type = 0;
    w.board_netns = board.path();
    w.lan_if = "blan";
    err = sim::eth_wire(w);
    if (!err.empty()) return fail(err);
    ready = true;
    return true;
  }
};

World& world() {
  static World* w = new World;
  return *w;
}

// Waits in real time (the clock runs) until the flag is set; false after 20 s.
template <typename F>
bool wait(F done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return done();
}

void BM_PppoeDiscoveryToRoute(benchmark::State& state) {
  World& w = world();
  if (!w.up()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  double ipcp_ms = 0;
  for (auto _ : state) {
    w.boot();
    if (net_start() != 0) {
      state.SkipWithError("net_start");
      return;
    }
    main_mcb.ppp_local_addr[0] = 0;
    sim::ns_t t0 = sim::now_ns();
    sim::ns_t t_ipcp = 0;
    windnetPPPDemoStartup();
    if (!wait([&] {
          if (!t_ipcp && main_mcb.ppp_local_addr[0]) t_ipcp = sim::now_ns();
          return pppoe_success == 1;
        })) {
      state.SkipWithError(("no route within 20 s; the concentrator's log:\n" + w.ac->log()).c_str());
      return;
    }
    state.SetIterationTime((double)(sim::now_ns() - t0) / 1e9);
    if (t_ipcp) ipcp_ms += (double)(t_ipcp - t0) / 1e6;
  }
  state.counters["ipcp_ms"] = benchmark::Counter(ipcp_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PppoeDiscoveryToRoute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The set-up's own waits alone, on the same clock: a task that waits as long
// as the route task does.
void BM_PppoeDiscoveryToRoute_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.up()) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  for (auto _ : state) {
    w.boot();
    static std::atomic<bool> done;
    done = false;
    sim::ns_t t0 = sim::now_ns();
    taskSpawn("waits", 50, 0, 4096,
              [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
                taskDelay((int)(kRouteWaitMs * (uint64_t)sysClkRateGet() / 1000));
                done = true;
              });
    if (!wait([] { return done.load(); })) {
      state.SkipWithError("the waiting task did not end");
      return;
    }
    state.SetIterationTime((double)(sim::now_ns() - t0) / 1e9);
  }
}
BENCHMARK(BM_PppoeDiscoveryToRoute_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
