/*
 * Stands in for the services around the logging code: some are handed over as function tables,
 * others are global functions. A test sets the public switches, the logging code reads them
 * through these functions, and the recorded calls and picture come back as copies. The recordings
 * are guarded by one mutex, which is not recursive, so note() must be called without holding it.
 * reset() has to run before the code under test, since it registers the tables and creates the
 * semaphore that a held reclaim stop waits on.
 */
#include "doubles.h"

#include <arpa/inet.h>

#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "sim/board.h"
#include "sim/lcd.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/voice_services.h"
#include "vx_io.h"

namespace doubles {

int ip_is_valid(const char* t);  // the voice code's server-address check (below)

std::string phone_time = "250101-120000";
std::string phone_id = "1000";
std::atomic<int> reclaim_exists{0};
std::atomic<uint32_t> upgrade_running{0};
std::atomic<uint32_t> jitter{0}, total_packets{0}, lost_packets{0};
std::atomic<uint32_t> boot_mode{0};

namespace {
std::mutex g_mx;
std::vector<std::string> g_calls;
std::vector<uint8_t> g_flushed;
std::atomic<bool> g_hold{false};
std::atomic<int> g_waiters{0};
SEM_ID g_release = nullptr;

void note(const std::string& c) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_calls.push_back(c);
}

// ---- call manager ----
char* phone_get_time() {
  // The text lives in one static buffer, so the pointer stays valid after the return but the next
  // call overwrites what it shows.
  static char text[128];
  std::snprintf(text, sizeof text, "%s", phone_time.c_str());
  return text;
}
int ma_stop() {
  note("maStop");
  return 0;
}

// ---- voice statistics and the server-address check ----
uint32_t qos_jitter() { return jitter.load(); }
uint32_t qos_total() { return total_packets.load(); }
uint32_t qos_loss() { return lost_packets.load(); }

// Registered as the call manager and the voice subsystem register
// themselves when they start.
void register_stand_ins() {
  platform_cm_services cm{};
  cm.phone_get_time = phone_get_time;
  cm.ma_stop = ma_stop;
  platform_register_cm(&cm);
  platform_voice_services voice{};
  voice.get_qos_jitter = qos_jitter;
  voice.get_total_packet = qos_total;
  voice.get_qos_loss = qos_loss;
  voice.IPisValid = ip_is_valid;
  platform_register_voice(&voice);
}
}  // namespace

void reset() {
  register_stand_ins();
  std::lock_guard<std::mutex> lk(g_mx);
  phone_time = "250101-120000";
  phone_id = "1000";
  reclaim_exists = 0;
  upgrade_running = 0;
  jitter = total_packets = lost_packets = 0;
  boot_mode = 0;
  g_calls.clear();
  g_flushed.clear();
  g_hold = false;
  g_waiters = 0;
  // Created empty, so the first task to reach a held reclaim stop blocks until a give.
  g_release = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_calls;
}

std::vector<uint8_t> last_flushed_picture() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_flushed;
}

void hold_reclaim_stop() { g_hold = true; }
void release_reclaim_stop() {
  // The hold is cleared before the gives, so a task that arrives later passes straight through
  // instead of waiting.
  g_hold = false;
  for (int i = g_waiters.load(); i > 0; --i) semGive(g_release);
}
int reclaim_stop_waiters() { return g_waiters.load(); }

// ---- GUI toolkit: the LCD task shows the drawing buffer (log_world
// registers it with the display driver) ----
int flush_lcd() {
  note("flush_lcd");
  dispdrv_databuf_flush();
  std::lock_guard<std::mutex> lk(g_mx);
  g_flushed = sim::lcd_snapshot_rgb();
  return 0;
}

}  // namespace doubles

// ---- background reclaim ----
void stop_doreclaim_task() {
  doubles::note("stop_doreclaim_task");
  if (doubles::g_hold) {
    // Counted before the wait: a test sees from the count that the task has arrived, and the
    // release takes its number of gives from it.
    ++doubles::g_waiters;
    semTake(doubles::g_release, WAIT_FOREVER);
    --doubles::g_waiters;
  }
}
int is_doreclaim_task_exist() { return doubles::reclaim_exists.load(); }


// ---- validators ----
namespace {
bool dotted(const char* t) {
  in_addr a{};
  return t && inet_pton(AF_INET, t, &a) == 1;
}
}  // namespace
namespace doubles {
int ip_is_valid(const char* t) {
  if (!dotted(t) || std::strlen(t) < 7) return 0;
  const char* last = std::strrchr(t, '.');
  return std::strcmp(last, ".0") != 0;
}
}  // namespace doubles


// ---- board start-up: the SoC reset as the board layer does it ----
int tnetv1050_sys_reset(int mode) {
  // A wrong mode returns before the call is noted, so calls() lists accepted resets only.
  if (mode != 1 && mode != 2) {
    vx::printf("ERROR : Wrong Parameter for reset\n");
    vx::printf("Valid Modes :  1 or 2 \n");
    return -1;
  }
  doubles::note("sys_reset(" + std::to_string(mode) + ")");
  lcd_dac_control(20);
  KHD270PA_power_off_sequence();
  mmio_write32(SW_RESET_REG, (uint32_t)mode);
  return 0;
}

// ---- platform control block ----
const char* app_get_phone_id() {
  static char id[64];
  std::snprintf(id, sizeof id, "%s", doubles::phone_id.c_str());
  return id;
}
uint32_t get_bootMode() { return doubles::boot_mode.load(); }
