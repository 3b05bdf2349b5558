// The telephone the key benchmarks press on: registered in the eyes of its
// call manager, idle, in overlap dialling, its keypad scanning in real time,
// with MAIN's posts into the call manager's queue timed, so a benchmark can
// set the key road's own delay beside what follows it. Once per program.
#pragma once
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/uiu/uiu_start.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "target/board.h"
#include "vx_net.h"
#include "vxworks.h"

namespace key_bench {

constexpr uint16_t kPort = 6000;

inline std::atomic<int64_t> g_posted_ns{0};  // when MAIN last posted a key press
inline int (*g_cm_post)(const uint8_t*, int) = nullptr;
inline int g_pbx = -1;                        // the socket standing for the PBX

inline int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// MAIN's post to the call manager, timed, then passed on.
inline int timed_post(const uint8_t* m, int n) {
  if (n >= 8 && m[2] == 2 && m[7] == 0) g_posted_ns.store(now_ns());
  return g_cm_post(m, n);
}

inline int pbx_socket(const char* pbx) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  ::inet_pton(AF_INET, pbx, &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Starts the telephone with its PBX at `pbx` and itself at `phone` (both on
// loopback, clear of a telephone run beside it at 127.0.0.2), its state in
// a new folder named after `name`. `before_main` runs once the boot
// environment is set (e.g. to mount /configs), `after` once the call manager
// is idle; either may refuse. False when anything failed.
inline bool start(const char* name, const char* pbx, const char* phone,
                  const std::function<bool(const std::string& dir)>& before_main,
                  const std::function<bool()>& after) {
  std::string t = std::string("/tmp/bench-") + name + "-XXXXXX";
  if (!::mkdtemp(&t[0])) return false;
  const std::string dir = t;
  g_pbx = pbx_socket(pbx);
  if (g_pbx < 0) return false;
  sim::clock_set_manual(false);
  sim::kernel_start_services();
  sim::console_set_echo(false);
  sim::set_state_dir(dir);
  if (!sim::flash_open(dir + "/flash.bin")) return false;
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  sys_setenv("SYSTEM_IP", pbx);
  sys_setenv("IPA", phone);
  vx::ifAddrSet("esw3", phone);
  if (before_main && !before_main(dir)) return false;
  std::memset(&main_mcb, 0, sizeof main_mcb);
  main_mcb.last_released_key = 255;
  app_initialize_main();
  // MAIN's key and hook events reach the key reports, as the start-up registers them
  uiu_register_platform();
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
  uint32_t want = 0;
  ::inet_pton(AF_INET, pbx, &want);
  if (h->server_ip != ntohl(want)) return false;
  return !after || after();
}

// One press of the 5 (row 1, column 1): the press time, the post time and
// the time `wait` saw what the press leads to (0: nothing in time); false
// when the telephone did not answer.
inline bool one_press(int64_t* pressed, int64_t* posted, int64_t* arrived, const std::function<int64_t()>& wait) {
  g_posted_ns.store(0);
  *pressed = now_ns();
  sim::key_press(1, 1);
  *arrived = wait();
  *posted = g_posted_ns.load();
  sim::key_release(1, 1);
  // released and out of MAIN's same-key window before the next press
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return *arrived != 0 && *posted != 0;
}

// The timed loop: the whole road (press to what `wait` sees) or the key
// road alone (press to MAIN's post).
inline void run(benchmark::State& state, bool whole_road, bool started, const char* not_started,
                const std::function<bool(int64_t*, int64_t*, int64_t*)>& press, const char* no_answer) {
  if (!started) {
    state.SkipWithError(not_started);
    return;
  }
  for (auto _ : state) {
    int64_t pressed, posted, arrived;
    if (!press(&pressed, &posted, &arrived)) {
      state.SkipWithError(no_answer);
      return;
    }
    state.SetIterationTime((double)((whole_road ? arrived : posted) - pressed) / 1e9);
  }
}

}  // namespace key_bench
