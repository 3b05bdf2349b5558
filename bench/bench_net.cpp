// The network set-up's figures: the DHCP client's DISCOVER-to-bound time in
// simulated time against dnsmasq, beside busybox udhcpc getting a lease from
// the same dnsmasq; the PC port's DHCP server's requests per second with
// many udhcpc clients, beside dnsmasq serving as many clients in the same
// run; and the 802.1X supplicant's start-to-authenticated time against
// hostapd, beside wpa_supplicant authenticating straight to the same hostapd.
// The program runs in a network namespace of its own, with the test
// networks' namespaces and veth pairs.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
#include "pform/application/net/dot1x.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/net_start.h"
#include "pform/application/prov/appconfig.h"
#include "sim/eth.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "tests/support/eap_peers.h"
#include "net_bench_storage.h"
#include "tests/support/net_world.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {

constexpr int kClients = 16;
constexpr int kDot1xWorld = 2;  // World::up: hostapd in place of dnsmasq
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
    if (!net_bench_open_flash(dir.path + "/flash.bin")) return fail("flash");
    return boot();
  }
  // The storage start-up and the boot environment, after a reset.
  bool boot() {
    net_bench_boot_storage();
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
    if (want == kDot1xWorld) {
      if (!dot1x_peers() || !wire(0)) return false;
      type = want;
      return true;
    }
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
    if (!wire(want)) return false;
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
  // The telephone on fresh storage, its ports wired in that network type.
  bool wire(int network_type) {
    if (!storage()) return false;
    DRN48XX_set_network_type((uint32_t)network_type);
    std::string err = net_world::wire_board(board, network_type);
    if (!err.empty()) return fail(err);
    if (net_start() != 0) return fail("net_start");
    return true;
  }
  // One hostapd serving the telephone's LAN port (lan0) and a PC of its own
  // on lan1, where wpa_supplicant runs in "cli".
  bool dot1x_peers() {
    if (peer(lan, eap_peers::hostapd_command(dir.path, {"lan0", "lan1"}, {{"phone", "secret"}, {"pc", "pcpass"}}),
             eap_peers::hostapd_ready("lan1"), "hostapd") <= 0)
      return false;
    return peer(cli, eap_peers::wpa_supplicant_command(dir.path, "cli0", {"pc", "pcpass"}), eap_peers::kWpaReady,
                "wpa") > 0;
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

// wpa_supplicant's control interface, as its own wpa_cli speaks it: one
// datagram a request, and the events once attached.
class WpaControl {
 public:
  ~WpaControl() {
    if (fd_ >= 0) ::close(fd_);
    if (!local_.empty()) ::unlink(local_.c_str());
  }
  bool open(const std::string& control_dir, const std::string& ifname) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    local_ = control_dir + "/bench-" + std::to_string(::getpid());
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", local_.c_str());
    ::unlink(local_.c_str());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s/%s", control_dir.c_str(), ifname.c_str());
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    return request("ATTACH") == "OK\n";
  }
  // The reply to a request (events that come first are skipped).
  std::string request(const std::string& command) {
    if (::send(fd_, command.data(), command.size(), 0) != (ssize_t)command.size()) return "";
    for (std::string m; !(m = next(2000)).empty();)
      if (m[0] != '<') return m;
    return "";
  }
  // Waits for an event that holds the text; false after `ms`.
  bool wait_event(const std::string& text, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      std::string m = next(ms);
      if (m[0] == '<' && m.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::string next(int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, (size_t)n) : std::string(1, '\0');
  }
  int fd_ = -1;
  std::string local_;
};

int supp_state() {
  DOT1X_SUPP_app* s = usrDot1xSuppGet();
  return s ? s->state.load() : -1;
}

// After a logoff hostapd keeps the station, marked for removal, for a few
// seconds (it fails a new authentication meanwhile): waits, in real time,
// until it has freed the station once more than `freed` times.
bool hostapd_forgets(World& w, const std::string& mac, int* freed) {
  const std::string line = "ap_free_sta: cancel ap_handle_timer for " + mac;
  auto count = [&] {
    std::string log = net_world::read_file(w.dir.path + "/hostapd.log");
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (count() <= *freed && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  *freed = count();
  return std::chrono::steady_clock::now() < until;
}

// The telephone's supplicant from its start (the start-up's call) to
// AUTHENTICATED, in simulated time on the running clock: its own start-up
// waits and the EAP exchange with hostapd through the board's switch. Each
// round ends with the supplicant's stop, which logs the port off, and
// hostapd forgetting the station (not timed).
void BM_Dot1xStartToAuthenticated(benchmark::State& state) {
  World& w = world();
  if (!w.up(kDot1xWorld)) { state.SkipWithError(w.error.c_str()); return; }
  int freed = 0;
  double start_wait = 0, exchange = 0;
  for (auto _ : state) {
    sim::ns_t t0 = sim::now_ns(), t_start = 0;
    // the start returns after its own wait; the EAPOL-Start is then on its way
    std::thread starter([] { usrDot1xSuppInit("phone", "secret"); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (supp_state() != DOT1X_AUTHENTICATED_IDLE && std::chrono::steady_clock::now() < until) {
      DOT1X_SUPP_app* s = usrDot1xSuppGet();
      if (!t_start && s && s->startsSent.load()) t_start = sim::now_ns();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    sim::ns_t t1 = sim::now_ns();
    starter.join();
    bool ok = supp_state() == DOT1X_AUTHENTICATED_IDLE;
    usrDot1xSuppStop();
    dot1xEapolShutdown_app();
    if (!ok) { state.SkipWithError("not authenticated by hostapd within 10 s"); return; }
    state.SetIterationTime((double)(t1 - t0) / 1e9);
    if (!t_start) t_start = t1;
    start_wait += (double)(t_start - t0) / 1e6;
    exchange += (double)(t1 - t_start) / 1e6;
    if (!hostapd_forgets(w, "00:11:22:33:44:55", &freed)) { state.SkipWithError("hostapd kept the station"); return; }
  }
  // simulated milliseconds of the start's own wait, and of the exchange after the EAPOL-Start
  state.counters["start_wait_ms"] = benchmark::Counter(start_wait, benchmark::Counter::kAvgIterations);
  state.counters["exchange_ms"] = benchmark::Counter(exchange, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Dot1xStartToAuthenticated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// hostapd's own round trips: wpa_supplicant, authenticated, asked through
// its control interface to authenticate again, from its EAPOL-Start to its
// EAP success, in wall time, straight over a veth pair to the same hostapd:
// the same exchange (Start, Identity, MD5-Challenge, Success) without the
// telephone's start-up and switch.
void BM_Dot1xStartToAuthenticated_Baseline(benchmark::State& state) {
  World& w = world();
  if (!w.up(kDot1xWorld)) { state.SkipWithError(w.error.c_str()); return; }
  WpaControl wpa;
  if (!wpa.open(eap_peers::wpa_control_dir(w.dir.path), "cli0")) { state.SkipWithError("wpa_supplicant's control"); return; }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wpa.request("STATUS").find("\nSupplicant PAE state=AUTHENTICATED") == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) { state.SkipWithError("wpa_supplicant never authenticated"); return; }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (wpa.request("REAUTHENTICATE") != "OK\n") { state.SkipWithError("wpa_supplicant refused REAUTHENTICATE"); return; }
    if (!wpa.wait_event("CTRL-EVENT-EAP-SUCCESS", 10000)) { state.SkipWithError("wpa_supplicant: no success"); return; }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_Dot1xStartToAuthenticated_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
