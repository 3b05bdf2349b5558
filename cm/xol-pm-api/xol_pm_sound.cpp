// Key-tone selection and requests of the sound API. The sound itself is made
// by the voice side's tone generator when it is present; here the request is
// kept and traced.
#include "cm/xol-pm-api/xol_pm_sound.h"

#include <cstdlib>
#include <mutex>

#include "cm/xol-cm-task/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

namespace {
std::mutex g_mx;
PmKeytoneState g_state{0, 1, 2, 0, -1};
constexpr int kDefaultKeytoneVolume = 2;
const char kKeytoneVolFile[] = "/configs/keytonevol.dat";
}  // namespace

void pm_keytone_disable() {
  std::lock_guard<std::mutex> lk(g_mx);
  g_state.enabled = 0;
}

void pm_keytone_enable() {
  std::lock_guard<std::mutex> lk(g_mx);
  g_state.enabled = 1;
}

void pm_keytone_set(int set, int volume, int) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_state.set = set;
  g_state.volume = volume;
}

void pm_keytone_play_start_numkey(int digit) {
  {
    std::lock_guard<std::mutex> lk(g_mx);
    ++g_state.played;
    g_state.last_digit = digit;
  }
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] key tone %d", digit);
}

void pm_keytone_play_start() { pm_keytone_play_start_numkey(-1); }

int maStop() { return 0; }  // no melody plays in this build

namespace {
PmRingPlayer g_player{};
PmRingState g_ring{0, 255, 0};
int g_sys_keytone_enable = 1;
}  // namespace

void pm_register_ring_player(const PmRingPlayer* player) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_player = player ? *player : PmRingPlayer{};
}

void pm_ring_on(int ring) {
  std::unique_lock<std::mutex> lk(g_mx);
  if (g_ring.on && g_ring.id == ring) return;  // that ring sounds already
  PmRingPlayer p = g_player;
  bool replace = g_ring.on != 0;
  g_ring.on = 1;
  g_ring.id = ring;
  if (!p.play) ++g_ring.unplayed;
  lk.unlock();
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] ring on %d", ring);
  if (replace) {
    if (p.stop) p.stop();
    maStop();
  }
  if (p.play) p.play(ring, (int)get_cm_phone_setup_ring_vol());
}

void pm_ring_off() {
  std::unique_lock<std::mutex> lk(g_mx);
  bool sounding = g_ring.on != 0;
  g_ring.on = 0;
  g_ring.id = 255;
  PmRingPlayer p = g_player;
  lk.unlock();
  dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] ring off");
  if (!sounding) return;
  if (p.stop) p.stop();
  maStop();
}

PmRingState pm_ring_state() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_ring;
}

void set_system_keytone_enable(int on) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_sys_keytone_enable = on ? 1 : 0;
}

int get_system_keytone_enable() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_sys_keytone_enable;
}

PmKeytoneState pm_keytone_state() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_state;
}

int load_keytone_vol_data() {
  int fd = q_io_fs_fopen(kKeytoneVolFile, "r");
  if (fd <= 0) return kDefaultKeytoneVolume;
  char text[33] = {0};
  int n = q_io_fs_read(fd, text, 32);
  q_io_fs_close(fd);
  if (n <= 0) return kDefaultKeytoneVolume;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  return end == text ? kDefaultKeytoneVolume : (int)v;
}
