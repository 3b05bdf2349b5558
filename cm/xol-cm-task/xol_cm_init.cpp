// The call manager's start: the handle's start-up values, the application
// interface, every handler table, both tasks, and what the call manager
// registers with the platform and the shell.
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_backup.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_volume.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-task/xol_cm_key_handler.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/net/netutl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/shell.h"
#include "vx_io.h"

namespace {
// Pipe sizes: message count and largest message.
constexpr int kReqPipeCount = 200, kReqPipeSize = 552;
constexpr int kIndPipeCount = 100, kIndPipeSize = 552;
constexpr int kKeyPipeCount = 100, kKeyPipeSize = 12;

const uint32_t kRingVolTable[8] = {0, 1, 3, 4, 5, 6, 7, 9};

// A decimal boot-environment key; 0 when missing or not a number.
uint32_t env_number(const char* key) {
  const char* v = sys_getenv(key);
  if (!v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (end == v) return 0;
  return (uint32_t)n;
}

void env_copy(char* out, size_t size, const char* key) {
  const char* v = sys_getenv(key);
  std::strncpy(out, v ? v : "", size - 1);
  out[size - 1] = 0;
}

int create_pipe(int count, int size, const char* expression) {
  int fd = q_vxworks_pipe_create(count, size);
  if (fd <= 0) q_assert_failed(expression, __FILE__, __LINE__);
  return fd;
}

}  // namespace

int _q_cm_handle_init(QCm* cm) {
  // the pipes to and from the applications
  cm->req_ca_fd = create_pipe(kReqPipeCount, kReqPipeSize, "cm->req_ca_fd > 0");
  cm->ind_ca_fd = create_pipe(kIndPipeCount, kIndPipeSize, "cm->ind_ca_fd > 0");
  cm->key_ca_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->key_ca_fd > 0");
  cm->req_pclink_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->req_pclink_fd > 0");
  cm->ind_pclink_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->ind_pclink_fd > 0");
  // the lock of the shared sections
  cm->app_cm_mutex = q_vxworks_mutex_create(0);
  if (!cm->app_cm_mutex) q_assert_failed("cm->app_cm_mutex > 0", __FILE__, __LINE__);
  // states
  cm->state = cm->speaker = cm->hook = cm->audio_path = 0;
  cm->link_test_count = 0;
  cm->upgrade_timer = nullptr;
  cm->soft_menu_vers = (uint8_t)q_confs_get(Q_CONFS_SOFT_MENU_VERSION);
  cm->ver_result = -1;
  cm->is_req_data_end = cm->group_listen = cm->regist_running = 0;
  cm->bgm_state = cm->broadcast_status = cm->broadcast_volume_shown = cm->prog_busy = 0;
  cm->link_up = 1;
  cm->reg_mark = 255;
  // the PHONE_START body from the current addresses
  q_cm_get_phone_info(cm);
  // the sections
  cm->phone_start[Q_CM_PHONE_START_FORCED] = 0;
  std::memset(cm->phone_start + 50, 0, 10);  // body bytes 52 to 61
  std::memset(cm->alias, 0, sizeof cm->alias);
  std::memset(&cm->soft_menu, 0, sizeof cm->soft_menu);
  std::memset(&cm->phone_setup, 0, sizeof cm->phone_setup);
  std::memset(&cm->forward, 0, sizeof cm->forward);
  std::memset(cm->program_msg, 0, sizeof cm->program_msg);
  std::memset(cm->text_msg, 0, sizeof cm->text_msg);
  std::memset(&cm->exec_secr, 0, sizeof cm->exec_secr);
  std::memset(&cm->program_key, 0, sizeof cm->program_key);
  std::memset(cm->spot_choice, 0, sizeof cm->spot_choice);
  std::memset(cm->idle_screen, 0, sizeof cm->idle_screen);
  std::memset(enbloc_info, 0, sizeof enbloc_info);
  std::memset(gJwCmDigitBuf, 0, sizeof gJwCmDigitBuf);
  q_cm_key_event_reset();
  for (int i = 0; i < Q_CM_REQUEST_ITEMS; ++i) cm->request_data[i] = -1;
  if (get_protocol_type() == Q_CM_PROTOCOL_KP)
    std::memset(cm->db0 + Q_CM_DB0_KP_FF_FROM, 0xFF, Q_CM_DB0_KP_FF_COUNT);
  for (auto& line : cm->lcd)
    for (auto& cell : line) cell = QCmLcdCell{0, ' '};
  cm->lcd_flag = 0;
  QCmPhoneSetup& s = cm->phone_setup;
  s.ring_vol = s.handset_vol = s.speaker_vol = s.keysound_vol = s.offring_vol = s.page_vol = 2;
  s.bgm_vol = 4;
  std::memcpy(s.ring_vol_table, kRingVolTable, sizeof kRingVolTable);
  // the socket, the modes and the flags of a fresh start
  cm->sock_fd = 0;
  cm->manner_mode = cm->is_vol_state = cm->own_call_flag = cm->is_mmc_state = cm->WinState = 0;
  cm->get_time = cm->restart_linktest = cm->enbloc_vmode = cm->is_upgrading = cm->srtp_on = 0;
  cm->srtp_key_byte = 0;
  cm->sys_status = 1;
  // the call manager is busy starting: no flash reclaim now
  set_busy_by_user_flag();
  // the MAC address and the bell
  hwu_get_mac_address(cm->mac);
  cm->bell_index = (uint8_t)env_number("BELL_INDEX");
  // the PBX datagrams' time to live; no send socket yet
  cm->ttl = 5;
  cm->send_fd = 0;
  // the start-up values of the boot environment
  env_copy(cm->system_ip, sizeof cm->system_ip, "SYSTEM_IP");
  env_copy(cm->phone_id, sizeof cm->phone_id, "PHONE_ID");
  env_copy(cm->phone_pass, sizeof cm->phone_pass, "PHONE_PASS");
  cm->hotdesk_status_flag = env_number("HOTDESK_MODE");
  cm->hotdesk_id = env_number("HOTDESK_ID");
  cm->hotdesk_pw = env_number("HOTDESK_PW");
  cm->hotdesk_lan_change = env_number("HOTDESK_LAN_CHANGE");
  // the hot-desk mode on the console; no DTMF being sent
  const char* mode = sys_getenv("HOTDESK_MODE");
  vx::printf("%s[%d] : %s, %x\n", __func__, __LINE__, mode ? mode : "", (unsigned)cm->hotdesk_status_flag);
  cm->dtmf_send = 0;
  return 0;
}

int q_cm_init() {
  // the state of the run's transport starts afresh
  phone_start_first_send = 0;
  first_wrong_restart_msg = 0;
  q_cm_linktest_toggles_reset();
  kp_close_media_fd();
  q_cm_recv_stats_reset();
  _q_cm_handle_init(q_cm_get_handle());
  q_cm_if_init(q_cm_get_handle());
  q_cm_regist_handlers_install();
  q_cm_call_handlers_install();
  q_cm_volume_handlers_install();
  q_cm_normal_reset();
  q_cm_ind_duration_reset();
  q_cm_req_regist_install();
  q_cm_req_install();
  q_cm_pclink_install();
  q_cm_call_register_end_key(JwEndKeyEventProcess);
  load_initial_Data_Msg = 0;
  link_fail_cnt = 0;
  q_cm_task_init(q_cm_get_handle());
  // the platform's key, hook, tick and network reports reach the queue
  platform_cm_services services{};
  services.send_msg_to_cm = send_msg_to_cm_drn4870W;
  services.phone_get_time = phone_get_time;
  services.ma_stop = maStop;
  platform_register_cm(&services);
  platform_register_protocol_type(get_protocol_type);
  // the background reclaim waits while a call runs or a busy program is reported
  doreclaim_register_cm_busy(is_cm_state_busy_for_doreclaim);
  q_cm_shell_register();
  q_cm_backup_shell_register();
  q_cm_send_shell_register();
  pm_device_shell_register();
  return 0;
}

void q_cm_shell_register() {
  sim::shell_add_symbol("print_qcm", &print_qcm);
  sim::shell_add_symbol("get_protocol_type", &get_protocol_type);
  sim::shell_add_symbol("set_protocol_type", &set_protocol_type);
  sim::shell_add_symbol("tt_print", &tt_print);
  sim::shell_add_symbol("get_cm_enbloc_vmode", &get_cm_enbloc_vmode);
}
