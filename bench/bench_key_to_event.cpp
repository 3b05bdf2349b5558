// A dial key pressed on the board's matrix until its EVENT_DATA (4, digit)
// datagram reaches the PBX's socket on loopback, in real time: the keypad
// scan with its debounce, MAIN, the call manager's queue, the key machine
// and the send. The baseline is the key road's own delay, from the same
// press to the moment MAIN posts the key to the call manager's queue, so the
// ratio shows what the call manager adds to the road.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "cm/xol-cm-task/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "target/board.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
using Clock = std::chrono::steady_clock;
// Addresses of this benchmark's own on loopback, clear of a telephone run
// beside it at 127.0.0.2.
constexpr uint32_t kPbx = 0x7F00005C;  // 127.0.0.92
constexpr uint16_t kPort = 6000;

std::atomic<int64_t> g_posted_ns{0};  // when MAIN last posted a key press
int (*g_cm_post)(const uint8_t*, int) = nullptr;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// MAIN's post to the call manager, timed, then passed on.
int timed_post(const uint8_t* m, int n) {
  if (n >= 8 && m[2] == 2 && m[7] == 0) g_posted_ns.store(now_ns());
  return g_cm_post(m, n);
}

int pbx_socket() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(kPbx);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A registered, idle telephone in overlap dialling with its keypad scanning
// in real time; once per program.
int g_pbx = -1;
bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  char dir[] = "/tmp/bench-key-XXXXXX";
  if (!mkdtemp(dir)) return false;
  g_pbx = pbx_socket();
  if (g_pbx < 0) return false;
  sim::clock_set_manual(false);
  sim::kernel_start_services();
  sim::console_set_echo(false);
  sim::set_state_dir(dir);
  if (!sim::flash_open(std::string(dir) + "/flash.bin")) return false;
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  sys_setenv("SYSTEM_IP", "127.0.0.92");
  sys_setenv("IPA", "127.0.0.93");
  vx::ifAddrSet("esw3", "127.0.0.93");
  std::memset(&main_mcb, 0, sizeof main_mcb);
  main_mcb.last_released_key = 255;
  app_initialize_main();
  char ip[120], id[120], pw[120];
  getServer(ip, id, pw);
  if (appmain_task_create() != 1) return false;
  sim::settle(5000);
  q_cm_init();
  sim::settle(5000);
  set_cm_spykey(gg_spy_table_add_entry("CM", 8));
  set_iap_spykey(gg_spy_table_add_entry("IAP", 8));
  platform_cm_services cm = platform_cm();
  g_cm_post = cm.send_msg_to_cm;
  cm.send_msg_to_cm = timed_post;
  platform_register_cm(&cm);
  sim::key_release_all();
  sim::hook_on();
  enable_refresh_watchdog();
  set_key_mapping(4);
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QCm* h = q_cm_get_handle();
  q_cm_task_vars().link_start_flag = 1;  // a link test runs: no abnormal-state restart
  q_cm_set_state(h, Q_CM_STATE_IDLE);
  h->phone_setup.dial_mode = q_cm_dial_mode_overlap();
  ok = h->server_ip == kPbx;
  return ok;
}

// Waits for the EVENT_DATA of the digit 5; its arrival time, or 0.
int64_t wait_event_data() {
  for (;;) {
    pollfd p{g_pbx, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return 0;
    uint8_t b[256];
    ssize_t n = ::recv(g_pbx, b, sizeof b, 0);
    if (n == 14 && b[11] == 0x00 && b[12] == 4 && b[13] == 5) return now_ns();
  }
}

// One press of the 5 (row 1, column 1): the press time, the post time and the
// datagram's arrival; false when the telephone did not answer in time.
bool one_press(int64_t* pressed, int64_t* posted, int64_t* arrived) {
  g_posted_ns.store(0);
  *pressed = now_ns();
  sim::key_press(1, 1);
  *arrived = wait_event_data();
  *posted = g_posted_ns.load();
  sim::key_release(1, 1);
  // released and out of MAIN's same-key window before the next press
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return *arrived != 0 && *posted != 0;
}

void run(benchmark::State& state, bool whole_road) {
  if (!start_telephone()) {
    state.SkipWithError("the telephone did not start (is 127.0.0.92:6000 free?)");
    return;
  }
  for (auto _ : state) {
    int64_t pressed, posted, arrived;
    if (!one_press(&pressed, &posted, &arrived)) {
      state.SkipWithError("no EVENT_DATA for the key within 2 s");
      return;
    }
    state.SetIterationTime((double)((whole_road ? arrived : posted) - pressed) / 1e9);
  }
}

void BM_KeyToEventData(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_KeyToEventData)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The key road alone: press to MAIN's post into the call manager's queue.
void BM_KeyToEventData_Baseline(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_KeyToEventData_Baseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
