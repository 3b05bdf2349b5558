// IAP datagrams dispatched per second through the call manager's CM task
// (socket read, header and sender checks, field-by-field traces, the handler
// table) against a bare loop of recvfrom on one UDP socket, in the same run.
// Each iteration is one burst of 32 datagrams from a "PBX" socket on
// loopback, received until the last one has reached its handler.
// bench_main prints the time beside its _Baseline and the ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_udp.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
constexpr int kBurst = 32;
// Addresses of this benchmark's own on loopback, clear of a telephone run
// beside it at 127.0.0.2.
constexpr uint32_t kPhone = 0x7F00004D;  // 127.0.0.77
constexpr uint32_t kPbx = 0x7F00004C;    // 127.0.0.76
constexpr uint16_t kPort = 6000;

std::atomic<uint64_t> g_handled{0};
int counting_handler(QCm*, const uint8_t*, int) {
  g_handled.fetch_add(1, std::memory_order_release);
  return 1;
}

// A LARGE CALL_STATUS, 13 bytes.
std::vector<uint8_t> call_status() {
  std::vector<uint8_t> d(_header, _header + IAP_HEADER_SIZE);
  d.insert(d.end(), {IAP_MID_LARGE, 0x03, 0x06});
  d[5] = (uint8_t)d.size();
  return d;
}

// A telephone whose call manager runs, once per program.
bool start_call_manager() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  char dir[] = "/tmp/bench-cm-XXXXXX";
  if (!mkdtemp(dir)) return false;
  sim::clock_set_manual(false);
  sim::kernel_start_services();
  sim::set_state_dir(dir);
  if (!sim::flash_open(std::string(dir) + "/flash.bin")) return false;
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  sys_setenv("SYSTEM_IP", "127.0.0.76");
  sys_setenv("IPA", "127.0.0.77");
  vx::ifAddrSet("esw3", "127.0.0.77");
  app_initialize_main();
  char ip[120], id[120], pw[120];
  getServer(ip, id, pw);
  q_cm_init();
  sim::settle(5000);
  // the traces are formatted and handed to the trace facility, which shows
  // none of them at this level
  set_cm_spykey(gg_spy_table_add_entry("CM", 8));
  set_iap_spykey(gg_spy_table_add_entry("IAP", 8));
  phone_start_first_send = 1;
  _cm_recv_large_func[0x03] = counting_handler;
  ok = q_cm_get_handle()->sock_fd > 0 && q_cm_get_handle()->server_ip == kPbx;
  return ok;
}

void BM_CmTaskDispatch(benchmark::State& state) {
  if (!start_call_manager()) {
    state.SkipWithError("the call manager did not start (is 127.0.0.77:6000 free?)");
    return;
  }
  int out = bench_udp(kPbx, 0);
  auto d = call_status();
  for (auto _ : state) {
    uint64_t want = g_handled.load() + kBurst;
    bench_send_to(out, d, kPhone, kPort, kBurst);
    while (g_handled.load(std::memory_order_acquire) < want) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  ::close(out);
}
BENCHMARK(BM_CmTaskDispatch)->UseRealTime();

// The same bursts read by a bare recvfrom loop on one UDP socket in a thread
// of its own.
void BM_CmTaskDispatch_Baseline(benchmark::State& state) {
  int in = bench_udp(0x7F00004E, 0);  // 127.0.0.78, any port
  sockaddr_in a{};
  socklen_t l = sizeof a;
  ::getsockname(in, reinterpret_cast<sockaddr*>(&a), &l);
  std::atomic<uint64_t> got{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    uint8_t buf[4096];
    while (!stop.load()) {
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      if (::recvfrom(in, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl) > 0)
        got.fetch_add(1, std::memory_order_release);
    }
  });
  int out = bench_udp(kPbx, 0);
  auto d = call_status();
  for (auto _ : state) {
    uint64_t want = got.load() + kBurst;
    bench_send_to(out, d, 0x7F00004E, ntohs(a.sin_port), kBurst);
    while (got.load(std::memory_order_acquire) < want) std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  stop.store(true);
  bench_send_to(out, d, 0x7F00004E, ntohs(a.sin_port), kBurst);  // wakes the reader
  reader.join();
  ::close(in);
  ::close(out);
}
BENCHMARK(BM_CmTaskDispatch_Baseline)->UseRealTime();

}  // namespace
