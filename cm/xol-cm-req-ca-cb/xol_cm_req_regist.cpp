// The registration requests of the applications: REGIST chooses between the
// replay of the cached initial data, the refusal during an address conflict, and a normal
// registration after a random wait (with the hot-desk rules of the KP family).
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"

#include <cstdlib>
#include <cstring>
#include <random>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"

namespace {
// Handles registration by testing the possible cases in a fixed order, where the first that
// applies ends the request: restart flag, SELF_REGIST, address conflict, then the wait and the
// hot-desk mode. The two flags here are set from outside through the setters, while the
// environment values are read and reset by the REGIST handler itself. The handlers return 1 on
// every path, so the result does not tell whether a registration was started.
volatile int g_hotdesk_window = 0;
volatile int g_restart_force = 0;

// An unset variable equals no value, so it counts as false.
bool env_is(const char* key, const char* value) {
  const char* v = sys_getenv(key);
  return v && !std::strcmp(v, value);
}
}  // namespace

void q_cm_set_hotdesk_window_regist(int asked) { g_hotdesk_window = asked; }
void q_cm_set_app_restart_force(int restarted) { g_restart_force = restarted; }
int q_cm_app_restart_force() { return g_restart_force; }

uint32_t q_cm_regist_wait_ms(const QCm* cm) {
  int seed = 0;
  for (uint8_t b : cm->mac) seed += b;
  // The same address gives the same wait each time. A byte sum of 7 draws 48271 * 7 = 337897,
  // whose last digit 7 plus 1 makes 8000 ms.
  std::minstd_rand draw((unsigned)seed);  // a generator of this one use
  return (uint32_t)(draw() % 10 + 1) * 1000u;
}

int q_cm_req_ca_regist(QCm* cm, const uint8_t*, int) {
  // Tested before q_cm_regist_stop, so the registration in force is left alone. The flag is not
  // cleared here.
  if (g_restart_force) {
    q_cm_ind_ca_register(cm, 1);
    return 1;
  }
  q_cm_regist_stop(cm);
  for (int32_t& f : cm->request_data) f = -1;
  set_busy_by_user_flag();
  if (env_is("SELF_REGIST", "TRUE")) {
    vx::printf("self regist start!!!\n");
    load_initial_data();
    // Reset so that the cached data is replayed once; the next REGIST goes past this branch.
    sys_setenv("SELF_REGIST", "FALSE");
    return 1;
  }
  if (get_ip_conflict_info() == 1) {
    vx::printf("!! Catch IP Dup. on Booting\n");
    send_syslog_error("IP Dup. on Booting !!");
    cm->ip_conflict = 2;
    q_cm_ind_ca_regist_count(cm, 0, -1);
    q_cm_ind_ca_regist_count(cm, 0, 0x04D2);
    q_cm_ind_ca_regist_count(cm, 0, 0x162E);
    return 1;
  }
  vx::printf(" normal regist start!!!\n");
  uint32_t wait = q_cm_regist_wait_ms(cm);
  // telephones that restart together register at different times; the
  // other task's keys and ticks go on meanwhile
  q_cm_unlock(cm);
  q_vxworks_task_delay(wait);
  // The caller's lock is held again from here on; fields of the handle may have changed during the
  // wait.
  q_cm_lock(cm);
  vx::printf("%s[%d]\n", __func__, __LINE__);
  if (get_protocol_type() == Q_CM_PROTOCOL_IAP) {
    q_cm_regist_start(cm);
    return 1;
  }
  const char* mode = sys_getenv("HOTDESK_MODE");
  if (!mode) {
    sys_setenv("HOTDESK_MODE", "0");
    cm->hotdesk_status_flag = 0;
    q_cm_regist_start(cm);
  } else if (std::strcmp(mode, "1") != 0) {
    cm->hotdesk_status_flag = 0;
    vx::printf("%s[%d] cm->hotdesk_status_flag=%d\n", __func__, __LINE__, (int)cm->hotdesk_status_flag);
    q_cm_regist_start(cm);
  } else if (g_hotdesk_window) {
    // The window's wish counts for one registration.
    g_hotdesk_window = 0;
    vx::printf("register from hotdesk_window reset.\n");
    cm->hotdesk_status_flag = 2;
    vx::printf("cm->hotdesk_status_flag=%d\n", (int)cm->hotdesk_status_flag);
    q_cm_regist_start(cm);
  } else if (!env_is("HOTDESK_LAN_CHANGE", "1")) {
    vx::printf("register from normal reboot. Go to the hotdesk_window\n");
    // No registration is started on this path: status 1 leaves the telephone waiting for the
    // hot-desk window.
    cm->hotdesk_status_flag = 1;
  } else {
    vx::printf("[%s: %d] ....\n", __func__, __LINE__);
    // Used up like the window's wish, so a later plain restart goes to the window again.
    sys_setenv("HOTDESK_LAN_CHANGE", "0");
    cm->hotdesk_status_flag = 2;
    q_cm_regist_start(cm);
  }
  return 1;
}

int q_cm_req_ca_logout_req(QCm* cm, const uint8_t*, int) {
  vx::printf("[%s : %d] ...\n", __func__, __LINE__);
  cm->hotdesk_status_flag = 1;
  q_cm_regist_stop(cm);
  q_cm_ind_ca_logout_req(cm);
  return 1;
}

int q_cm_req_ca_regist_forced(QCm* cm, const uint8_t*, int) {
  // Set before the start, so that the registration finds the mark.
  cm->phone_start[Q_CM_PHONE_START_FORCED] = 1;
  q_cm_regist_start(cm);
  return 1;
}

void q_cm_req_regist_install() {
  _cm_req_func[Q_KV_CM_REQ_REGIST] = q_cm_req_ca_regist;
  _cm_req_func[Q_KV_CM_REQ_LOGOUT_REQ] = q_cm_req_ca_logout_req;
  _cm_req_func[Q_KV_CM_REQ_REGIST_FORCED] = q_cm_req_ca_regist_forced;
}
