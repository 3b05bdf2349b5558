// Key-tone selection and requests of the sound API. The sound itself is made
// by the voice side's tone generator when it is present; here the request is
// kept and traced.
#include "cm/xol-pm-api/xol_pm_sound.h"

#include <cstdlib>
#include <mutex>

#include "cm/xol-cm-task/xol_cm_debug.h"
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

void pm_ring_off() { dbg_cmPrint(__FILE__, __LINE__, 3, "[PM] ring off"); }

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
