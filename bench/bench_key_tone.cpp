// A dial key pressed on the board's matrix until its key tone starts on the
// synthesizer, in real time: the keypad scan with its debounce, MAIN, the
// call manager's queue and key handling, the sound API loading nothing (the
// key samples are in memory) and the ring-tone player setting up the
// middleware and starting the chip's sequencer. The baseline is the key
// road's own delay, from the same press to the moment MAIN posts the key to
// the call manager's queue, so the ratio shows what the sound adds.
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
#include "cm/xol-pm-api/xol_pm_sound.h"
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
#include "sim/synth.h"
#include "sim/volume.h"
#include "target/board.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
using Clock = std::chrono::steady_clock;
// Addresses of this benchmark's own on loopback, clear of a telephone run
// beside it at 127.0.0.2.
constexpr uint32_t kPbx = 0x7F00005E;  // 127.0.0.94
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

bool one_press(int64_t* pressed, int64_t* posted, int64_t* arrived);

// The build's fresh /configs tree (tools/soundgen writes its sounds there):
// beside the bench folder of the build.
std::string seed_dir() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "configs-seed";
  std::string p(exe, (size_t)n);
  p = p.substr(0, p.rfind('/'));         // .../bench
  return p.substr(0, p.rfind('/')) + "/configs-seed";
}

// A registered, idle telephone in overlap dialling with its keypad scanning
// in real time; once per program.
int g_pbx = -1;
bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  char dir[] = "/tmp/bench-keytone-XXXXXX";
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
  sys_setenv("SYSTEM_IP", "127.0.0.94");
  sys_setenv("IPA", "127.0.0.95");
  vx::ifAddrSet("esw3", "127.0.0.95");
  // /configs with the seed's key-tone samples
  std::string configs = std::string(dir) + "/configs";
  std::string cp = "mkdir -p '" + configs + "' && cp -r '" + seed_dir() + "/sound_key' '" + configs + "/'";
  if (std::system(cp.c_str()) != 0) return false;
  if (!sim::volume_mount_host_dir(configs)) return false;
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
  pm_sound_start();
  pm_keytone_set(0, 15, 1);  // the piano set: each digit its own sample
  pm_keytone_enable();
  // one untimed press: the player's first start waits ten ticks
  int64_t a, b, c;
  one_press(&a, &b, &c);
  ok = h->server_ip == kPbx && c != 0;
  return ok;
}

// Waits for a key tone to start on the synthesizer (the play log grows);
// the time it was seen, or 0 after two seconds.
int64_t wait_key_tone(size_t before) {
  int64_t until = now_ns() + 2000000000LL;
  while (now_ns() < until) {
    if (sim::synth::play_log().size() > before) return now_ns();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return 0;
}

// One press of the 5 (row 1, column 1): the press time, the post time and the
// key tone's start; false when the telephone did not answer in time.
bool one_press(int64_t* pressed, int64_t* posted, int64_t* arrived) {
  sim::synth::clear_play_log();
  g_posted_ns.store(0);
  *pressed = now_ns();
  sim::key_press(1, 1);
  *arrived = wait_key_tone(0);
  *posted = g_posted_ns.load();
  sim::key_release(1, 1);
  // released and out of MAIN's same-key window before the next press
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return *arrived != 0 && *posted != 0;
}

void run(benchmark::State& state, bool whole_road) {
  if (!start_telephone()) {
    state.SkipWithError("the telephone did not start (is 127.0.0.94:6000 free?)");
    return;
  }
  for (auto _ : state) {
    int64_t pressed, posted, arrived;
    if (!one_press(&pressed, &posted, &arrived)) {
      state.SkipWithError("no key tone for the key within 2 s");
      return;
    }
    state.SetIterationTime((double)((whole_road ? arrived : posted) - pressed) / 1e9);
  }
}

void BM_KeyToKeyTone(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_KeyToKeyTone)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The key road alone: press to MAIN's post into the call manager's queue.
void BM_KeyToKeyTone_Baseline(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_KeyToKeyTone_Baseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
