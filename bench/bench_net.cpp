// The network set-up's figures: the DHCP client's DISCOVER-to-bound time in
// simulated time against dnsmasq, beside busybox udhcpc getting a lease from
// the same dnsmasq; and the PC port's DHCP server's requests per second with
// many udhcpc clients, beside dnsmasq serving as many clients in the same
// run. The program runs in a network namespace of its own, with the test
// networks' namespaces and veth pairs.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/dhcp_server.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/net_start.h"
#include "pform/application/prov/appconfig.h"
#include "sim/eth.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "tests/support/net_world.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {

constexpr int kClients = 16;
using net_world::Ns;

// Before main, while the program has one thread: a namespace of its own.
const bool g_isolated = ::unshare(CLONE_NEWNET) == 0 && ::system("ip link set lo up") == 0;

struct World {
  int type = -1;
  Ns board, lan, pc, cli;
  std::vector<pid_t> peers;
  net_world::TempDir dir;
  std::string error;

  ~World() { down(); }
  void down() {
    for (auto& p : peers) net_world::stop(p);
    peers.clear();
    sim::kernel_reset();
    sim::eth_unwire();
    for (Ns* n : {&cli, &pc, &lan, &board}) net_world::remove_ns(*n);
    type = -1;
  }
  bool fail(const std::string& e) {
    error = e;
    return false;
  }
  bool ns(Ns& n, const char* name) {
    std::string err;
    n = net_world::make_ns(name, &err);
    return n.holder > 0 || fail(err);
  }
  bool in(const Ns& n, std::vector<std::string> argv) {
    std::string out;
    return net_world::run_in(n, argv, &out) == 0 || fail(argv[0] + ": " + out);
  }
  pid_t peer(const Ns& n, const std::vector<std::string>& argv, const std::string& ready, const char* name) {
    std::string log = dir.path + "/" + name + ".log";
    pid_t p = net_world::spawn_in(n, argv, log);
    if (p > 0) peers.push_back(p);
    if (p <= 0 || !net_world::wait_for_text(log, ready, 5000)) {
      fail(std::string(name) + " did not start: " + net_world::read_file(log));
      return -1;
    }
    return p;
  }
  bool storage() {
    sim::console_set_echo(std::getenv("BENCH_NET_ECHO") != nullptr);
    sim::kernel_reset();
    sim::clock_set_manual(false);
    sim::kernel_start_services();
    sysClkRateSet(500);
    sim::flash_set_block_size(sim::kFlashBlock128K);
    sim::flash_set_boot_loader_size(0x10000);
    sim::flash_set_busy_polls(1, 1);
    if (!sim::flash_open(dir.path + "/flash.bin")) return fail("flash");
    return boot();
  }
  // The storage start-up and the boot environment, after a reset.
  bool boot() {
    sim::kernel_reset();
    sim::kernel_start_services();
    sysClkRateSet(500);
    sys_initenv();
    FMMInit();
    FMMConfigSections();
    flash_lock_create();
    EnvInit();
    appConfigRestore();
    sys_setenv("HWA_0", "00:11:22:33:44:55");
    main_mcb.network.network_mode = 2;
    return true;
  }
  // Clients with MAC addresses of their own, on macvlans of `parent`.
  bool clients(const Ns& n, const char* parent) {
    for (int i = 0; i < kClients; ++i) {
      std::string name = "mv" + std::to_string(i);
      if (!in(n, {"ip", "link", "add", name, "link", parent, "type", "macvlan", "mode", "bridge"}) ||
          !in(n, {"ip", "link", "set", name, "up"}))
        return false;
    }
    return true;
  }
  // The LAN with dnsmasq on a bridge, the phone's port and a client namespace on it.
  bool up(int want) {
    if (type == want) return true;
    down();
    std::string why, err;
    if (!g_isolated) return fail("no network namespace of its own");
    if (!net_world::usable(&why)) return fail(why);
    if (!ns(board, "board") || !ns(lan, "lan") || !ns(pc, "pc") || !ns(cli, "cli")) return false;
    if (!net_world::veth(board, "blan", lan, "lan0", &err) || !net_world::veth(board, "bpc", pc, "pc0", &err) ||
        !net_world::veth(lan, "lan1", cli, "cli0", &err))
      return fail(err);
    if (!in(lan, {"ip", "link", "add", "br0", "type", "bridge"}) || !in(lan, {"ip", "link", "set", "lan0", "master", "br0"}) ||
        !in(lan, {"ip", "link", "set", "lan1", "master", "br0"}) ||
        !in(lan, {"ip", "addr", "add", "10.0.0.1/24", "dev", "br0"}) || !in(lan, {"ip", "link", "set", "br0", "up"}))
      return false;
    if (peer(lan, {"dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0", "--interface=br0", "--bind-interfaces",
                   "--no-ping", "--log-facility=-", "--dhcp-leasefile=" + dir.path + "/leases",
                   "--pid-file=" + dir.path + "/pid", "--dhcp-range=10.0.0.20,10.0.0.250,255.255.255.0,1h",
                   "--dhcp-option=3,10.0.0.1"},
             "DHCP, IP range", "dnsmasq") <= 0)
      return false;
    if (!clients(cli, "cli0") || !clients(pc, "pc0")) return false;
    if (!storage()) return false;
    DRN48XX_set_network_type((uint32_t)want);
    sim::EthWiring w;
    w.network_type = want;
    w.board_netns = board.path();
    w.lan_if = "blan";
    w.pc_if = "bpc";
    err = sim::eth_wire(w);
    if (!err.empty()) return fail(err);
    if (net_start() != 0) return fail("net_start");
    if (want == 1) {
      vx::ifMaskSet("cpmac1", "255.255.255.0");
      vx::ifAddrSet("cpmac1", "192.168.100.1");
      mac_list_alldelete();
      int r = 0;
      taskSpawn("starter", 100, 0, 8192, [](intptr_t a, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                            intptr_t, intptr_t, intptr_t) {
        *reinterpret_cast<int*>(a) = gw_dhcpsInit(nullptr) && gw_dhcpsActivate();
      }, (intptr_t)&r);
      for (int i = 0; i < 200 && !r; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!r) return fail("the PC port's server did not start");
    }
    type = want;
    return true;
  }
  // All clients of a namespace at once; true when every one got a lease.
  bool all_lease(const Ns& n) {
    std::vector<pid_t> p;
    for (int i = 0; i < kClients; ++i)
      p.push_back(net_world::spawn_in(n, {"busybox", "udhcpc", "-i", "mv" + std::to_string(i), "-f", "-q", "-n", "-t",
                                          "5", "-T", "1", "-s", "/bin/true"},
                                      "/dev/null"));
    bool ok = true;
    for (pid_t x : p) {
      int st = 0;
      ok = ::waitpid(x, &st, 0) == x && WIFEXITED(st) && WEXITSTATUS(st) == 0 && ok;
    }
    return ok;
  }
};

World& world() {
  static World* w = new World;
  return *w;
}

void BM_DhcpDiscoverToBound(benchmark::State& state) {
  World& w = world();
  if (!w.up(0)) { state.SkipWithError(w.error.c_str()); return; }
  for (auto _ : state) {
    w.boot();
    net_start();
    sim::ns_t t0 = sim::now_ns();
    dhcpc_init(XSPY_FATAL);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dhcp_success && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!dhcp_success) {
      state.SkipWithError("no lease from dnsmasq within 10 s");
      return;
    }
    state.SetIterationTime((double)(sim::now_ns() - t0) / 1e9);
  }
}
BENCHMARK(BM_DhcpDiscoverToBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DhcpDiscoverToBound_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.up(0)) { state.SkipWithError(w.error.c_str()); return; }
  for (auto _ : state) {
    std::string out;
    auto t0 = std::chrono::steady_clock::now();
    if (net_world::run_in(w.cli, {"busybox", "udhcpc", "-i", "cli0", "-f", "-q", "-n", "-s", "/bin/true"}, &out) != 0) {
      state.SkipWithError(("udhcpc: " + out).c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
// udhcpc's time includes its start as a process
BENCHMARK(BM_DhcpDiscoverToBound_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PcServerRequests(benchmark::State& state) {
  World& w = world();
  if (!w.up(1)) { state.SkipWithError(w.error.c_str()); return; }
  for (auto _ : state)
    if (!w.all_lease(w.pc)) { state.SkipWithError("a PC got no lease"); return; }
  state.SetItemsProcessed(state.iterations() * kClients * 2);  // DISCOVER and REQUEST each
}
BENCHMARK(BM_PcServerRequests)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PcServerRequests_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.up(1)) { state.SkipWithError(w.error.c_str()); return; }
  for (auto _ : state)
    if (!w.all_lease(w.cli)) { state.SkipWithError("a client got no lease from dnsmasq"); return; }
  state.SetItemsProcessed(state.iterations() * kClients * 2);
}
BENCHMARK(BM_PcServerRequests_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
