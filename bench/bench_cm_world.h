// A telephone whose call manager runs, for the call manager's benchmarks
// that talk to the PBX simulator: a network namespace of its own (as root;
// the call manager's pipes take fixed loopback ports), a fresh simulated
// flash with the telephone and its PBX on loopback addresses of the
// benchmark's own, q_cm_init done, and the traces formatted but shown at no
// level.
#pragma once
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vx_net.h"
#include "vxworks.h"

inline void bench_own_network() {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) return;
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
  if (::ioctl(s, SIOCGIFFLAGS, &ifr) == 0) {
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ::ioctl(s, SIOCSIFFLAGS, &ifr);
  }
  ::close(s);
}

// The handle, or null when the start failed.
inline QCm* bench_start_call_manager(const char* phone, const char* pbx, bool manual_clock) {
  bench_own_network();
  char dir[] = "/tmp/bench-cm-world-XXXXXX";
  if (!mkdtemp(dir)) return nullptr;
  sim::clock_set_manual(manual_clock);
  sim::kernel_start_services();
  sysClkRateSet(500);
  sim::set_state_dir(dir);
  if (!sim::flash_open(std::string(dir) + "/flash.bin")) return nullptr;
  sim::flash_erase_all();
  sys_initenv();
  EnvInit();
  sys_setenv("SYSTEM_IP", pbx);
  sys_setenv("IPA", phone);
  sys_setenv("PHONE_ID", "4021");
  sys_setenv("PHONE_PASS", "pw");
  sys_setenv("HOTDESK_MODE", "0");
  vx::ifAddrSet("esw3", phone);
  app_initialize_main();
  char ip[120], id[120], pw[120];
  getServer(ip, id, pw);
  set_cm_spykey(gg_spy_table_add_entry("CM", 8));
  set_iap_spykey(gg_spy_table_add_entry("IAP", 8));
  q_cm_init();
  sim::settle(5000);
  return q_cm_get_handle();
}
