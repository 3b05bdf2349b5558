// The call manager's handle: its one instance, its start-up values, the
// getters other subsystems read, the protocol family and the shell dump of
// the handle. The telephone password in the handle is never printed.
#include "cm/xol-cm-task/xol_cm.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_volume.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_backup.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-task/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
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

// Owns the single call manager handle and brings the call manager up. q_cm_init resets the
// transport counters, fills the handle through _q_cm_handle_init, installs the message handlers,
// starts the task part and last hands the platform, the flash reclaim and the shell their entry
// points. Other subsystems then read the handle through the small getters, and the protocol family
// is kept beside it in an atomic of its own. The handle has to be filled before the steps that
// receive its address.
uint8_t enbloc_info[Q_CM_ENBLOC_INFO_SIZE];

namespace {
QCm _cm;
// Kept outside the handle, so filling the handle again does not change the family. It is KP until
// set_protocol_type is called.
std::atomic<int> g_protocol_type{Q_CM_PROTOCOL_KP};

// Pipe sizes: message count and largest message.
constexpr int kReqPipeCount = 200, kReqPipeSize = 552;
constexpr int kIndPipeCount = 100, kIndPipeSize = 552;
// These sizes serve the key pipe and both pclink pipes.
constexpr int kKeyPipeCount = 100, kKeyPipeSize = 12;

const uint32_t kRingVolTable[8] = {0, 1, 3, 4, 5, 6, 7, 9};

// A decimal boot-environment key; 0 when missing or not a number.
uint32_t env_number(const char* key) {
  const char* v = sys_getenv(key);
  if (!v) return 0;
  char* end = nullptr;
  // Digits up to the first other character count: "12ab" gives 12, and "abc" leaves end at v and
  // gives 0.
  long n = std::strtol(v, &end, 10);
  if (end == v) return 0;
  return (uint32_t)n;
}

void env_copy(char* out, size_t size, const char* key) {
  const char* v = sys_getenv(key);
  // strncpy fills the rest of the field with zeros but does not terminate a text that is too long,
  // hence the explicit last byte. A missing key gives an empty text. The size must be at least 1.
  std::strncpy(out, v ? v : "", size - 1);
  out[size - 1] = 0;
}

int create_pipe(int count, int size, const char* expression) {
  int fd = q_vxworks_pipe_create(count, size);
  // A failure is reported and the bad descriptor returned as it is; the start-up carries on.
  if (fd <= 0) q_assert_failed(expression, __FILE__, __LINE__);
  return fd;
}

// Indexed by the state number, so the order must follow the Q_CM_STATE_ values from 0 to 12. A new
// state needs its name here, or print_qcm would read past the table.
const char* const kStateNames[] = {
    "Q_CM_STATE_UNREGISTER", "Q_CM_STATE_IDLE",         "Q_CM_STATE_ENBLOC_DIAL", "Q_CM_STATE_OVERLAP_DIAL",
    "Q_CM_STATE_CONNECTING", "Q_CM_STATE_CONNECTED",    "Q_CM_STATE_RINGING",     "Q_CM_STATE_DISCONNECTED",
    "Q_CM_STATE_CONFERENCE", "Q_CM_STATE_CONFERENCING", "Q_CM_STATE_MMC_MODE",    "Q_CM_STATE_PCLINK",
    "Q_CM_STATE_PROG_CONF"};
// Indexed by WinState in the same way, from 0 to the en-bloc window at 7.
const char* const kWinStateNames[] = {"Q_APP_STATE_IDLE",       "Q_APP_STATE_CALL",     "Q_APP_STATE_MAINMENU",
                                      "Q_APP_STATE_CONFERENCE", "Q_APP_STATE_PCLINK",   "Q_APP_STATE_CALL_AOM",
                                      "Q_APP_STATE_SHORT",      "Q_APP_STATE_ENBLOC"};

void print_phone_setup(const QCmPhoneSetup& s) {
  // the password (passwd) is a secret of the user: never printed
  vx::printf("my_name      = %s \n", s.my_name);
  vx::printf("language     = %d \n", (int)s.language);
  vx::printf("cid          = %d \n", (int)s.cid);
  vx::printf("dial_mode    = %d \n", (int)s.dial_mode);
  vx::printf("answer_mode  = %d \n", (int)s.answer_mode);
  vx::printf("ring_color   = %d \n", (int)s.ring_color);
  vx::printf("ring_vol     = %d \n", (int)s.ring_vol);
  vx::printf("ring_vol_table[8] = %d %d %d %d %d %d %d %d \n", (int)s.ring_vol_table[0], (int)s.ring_vol_table[1],
             (int)s.ring_vol_table[2], (int)s.ring_vol_table[3], (int)s.ring_vol_table[4],
             (int)s.ring_vol_table[5], (int)s.ring_vol_table[6], (int)s.ring_vol_table[7]);
  // Collects the plain numeric settings so that one loop prints them in one format, with the names
  // padded to 12 characters.
  struct Row { const char* name; uint32_t v; };
  const Row rows[] = {
      {"handset_vol", s.handset_vol},   {"speaker_vol", s.speaker_vol},   {"keysound_vol", s.keysound_vol},
      {"lock", s.lock},                 {"prog_msg", s.prog_msg},         {"dsskey_disp", s.dsskey_disp},
      {"server_msg_count", s.server_msg_count}, {"tolm_msg_count", s.tolm_msg_count}, {"dnd", s.dnd},
      {"sms_count", s.sms_count},       {"vdial_buf", s.vdial_buf},       {"boss_answer", s.boss_answer},
      {"boss_msg_count", s.boss_msg_count}, {"bgm_vol", s.bgm_vol},       {"offring_vol", s.offring_vol},
      {"page_vol", s.page_vol},         {"idle_screen", s.idle_screen},   {"exec_secr", s.exec_secr},
      {"auto_hold", s.auto_hold},       {"auto_timer", s.auto_timer},     {"headset_use", s.headset_use},
      {"hot_keypad", s.hot_keypad},     {"page_rejoin", s.page_rejoin},   {"ring_pref", s.ring_pref},
      {"ame_pswd", s.ame_pswd},         {"auto_campon", s.auto_campon},   {"disp_spdname", s.disp_spdname},
      {"secure_ohva", s.secure_ohva},
  };
  for (const Row& r : rows) vx::printf("%-12s = %d \n", r.name, (int)r.v);
  vx::printf("add_onoff[10]\t = %d %d %d %d %d %d %d %d %d %d \n", (int)s.add_onoff[0], (int)s.add_onoff[1],
             (int)s.add_onoff[2], (int)s.add_onoff[3], (int)s.add_onoff[4], (int)s.add_onoff[5],
             (int)s.add_onoff[6], (int)s.add_onoff[7], (int)s.add_onoff[8], (int)s.add_onoff[9]);
  vx::printf("screen_mode\t\t = %d \n", (int)s.screen_mode);
  vx::printf("idle_opt\t\t = %d \n", (int)s.idle_opt);
  vx::printf("aom_cursor\t\t = %d \n", (int)s.aom_cursor);
  vx::printf("aom_soft\t\t = %d \n", (int)s.aom_soft);
}
}  // namespace

// Gives each section its start-up value in a fixed order: pipes and lock, states, the PHONE_START
// body, cleared sections, defaults, then the values of the boot environment. Several later lines
// overwrite part of what an earlier one set, so moving a block can undo a default. The result is 0
// even when a pipe or the lock could not be created.
int _q_cm_handle_init(QCm* cm) {
  // the pipes to and from the applications
  cm->req_ca_fd = create_pipe(kReqPipeCount, kReqPipeSize, "cm->req_ca_fd > 0");
  cm->ind_ca_fd = create_pipe(kIndPipeCount, kIndPipeSize, "cm->ind_ca_fd > 0");
  cm->key_ca_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->key_ca_fd > 0");
  cm->req_pclink_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->req_pclink_fd > 0");
  cm->ind_pclink_fd = create_pipe(kKeyPipeCount, kKeyPipeSize, "cm->ind_pclink_fd > 0");
  // the lock of the shared sections
  cm->app_cm_mutex = q_vxworks_mutex_create(0);
  // As with the pipes, a failure is reported but does not stop the start-up.
  if (!cm->app_cm_mutex) q_assert_failed("cm->app_cm_mutex > 0", __FILE__, __LINE__);
  // states
  cm->state = cm->speaker = cm->hook = cm->audio_path = 0;
  cm->link_test_count = 0;
  cm->upgrade_timer = nullptr;
  // Only the low 8 bits of the configured version are kept.
  cm->soft_menu_vers = (uint8_t)q_confs_get(Q_CONFS_SOFT_MENU_VERSION);
  cm->ver_result = -1;
  cm->is_req_data_end = cm->group_listen = cm->regist_running = 0;
  cm->bgm_state = cm->broadcast_status = cm->broadcast_volume_shown = cm->prog_busy = 0;
  // The link counts as up from the start, unlike most of the flags here, which begin at 0.
  cm->link_up = 1;
  cm->reg_mark = 255;
  // the PHONE_START body from the current addresses
  q_cm_get_phone_info(cm);
  // the sections
  cm->phone_start[Q_CM_PHONE_START_FORCED] = 0;
  // The array starts at body byte 2, so index 50 is byte 52 and the ten bytes end at 61. This
  // comes after q_cm_get_phone_info so that the zeros stand whatever that call wrote.
  std::memset(cm->phone_start + 50, 0, 10);  // body bytes 52 to 61
  std::memset(cm->alias, 0, sizeof cm->alias);
  std::memset(&cm->soft_menu, 0, sizeof cm->soft_menu);
  // Must come before the volume defaults further down, which would otherwise be wiped.
  std::memset(&cm->phone_setup, 0, sizeof cm->phone_setup);
  std::memset(&cm->forward, 0, sizeof cm->forward);
  std::memset(cm->program_msg, 0, sizeof cm->program_msg);
  std::memset(cm->text_msg, 0, sizeof cm->text_msg);
  std::memset(&cm->exec_secr, 0, sizeof cm->exec_secr);
  std::memset(&cm->program_key, 0, sizeof cm->program_key);
  std::memset(cm->spot_choice, 0, sizeof cm->spot_choice);
  std::memset(cm->idle_screen, 0, sizeof cm->idle_screen);
  std::memset(enbloc_info, 0, sizeof enbloc_info);
  // Clears all 64 bytes directly, which leaves an empty text without any display.
  std::memset(gJwCmDigitBuf, 0, sizeof gJwCmDigitBuf);
  q_cm_key_event_reset();
  // Marks each item with -1, because 0 could not be told from a genuine value of 0.
  for (int i = 0; i < Q_CM_REQUEST_ITEMS; ++i) cm->request_data[i] = -1;
  // The family is looked at once, at this moment. A later set_protocol_type stores the new number
  // but does not redo this fill.
  if (get_protocol_type() == Q_CM_PROTOCOL_KP)
    std::memset(cm->db0 + Q_CM_DB0_KP_FF_FROM, 0xFF, Q_CM_DB0_KP_FF_COUNT);
  // Blank cells hold a space and not a zero byte, so the lines start as empty text.
  for (auto& line : cm->lcd)
    for (auto& cell : line) cell = QCmLcdCell{0, ' '};
  cm->lcd_flag = 0;
  QCmPhoneSetup& s = cm->phone_setup;
  // The volumes start at 2, apart from the background music at 4 on the next line.
  s.ring_vol = s.handset_vol = s.speaker_vol = s.keysound_vol = s.offring_vol = s.page_vol = 2;
  s.bgm_vol = 4;
  // Copies the whole table of eight 32-bit entries, so the field must stay the same size and type.
  std::memcpy(s.ring_vol_table, kRingVolTable, sizeof kRingVolTable);
  // the socket, the modes and the flags of a fresh start
  cm->sock_fd = 0;
  cm->manner_mode = cm->is_vol_state = cm->own_call_flag = cm->is_mmc_state = cm->WinState = 0;
  cm->get_time = cm->restart_linktest = cm->enbloc_vmode = cm->is_upgrading = cm->srtp_on = 0;
  cm->srtp_key_byte = 0;
  // This is the idle status. Zero would mean answered, and the first evaluation in IDLE would then
  // go to CONNECTED.
  cm->sys_status = 1;
  // the call manager is busy starting: no flash reclaim now
  set_busy_by_user_flag();
  // the MAC address and the bell
  hwu_get_mac_address(cm->mac);
  // Narrowed to 8 bits: a setting of 256 would become 0. A missing key also gives 0.
  cm->bell_index = (uint8_t)env_number("BELL_INDEX");
  // the PBX datagrams' time to live; no send socket yet
  cm->ttl = 5;
  cm->send_fd = 0;
  // the start-up values of the boot environment
  env_copy(cm->system_ip, sizeof cm->system_ip, "SYSTEM_IP");
  env_copy(cm->phone_id, sizeof cm->phone_id, "PHONE_ID");
  env_copy(cm->phone_pass, sizeof cm->phone_pass, "PHONE_PASS");
  // A missing or non-numeric key gives 0 for each of these four, so an absent setting looks the
  // same as one set to 0.
  cm->hotdesk_status_flag = env_number("HOTDESK_MODE");
  cm->hotdesk_id = env_number("HOTDESK_ID");
  cm->hotdesk_pw = env_number("HOTDESK_PW");
  cm->hotdesk_lan_change = env_number("HOTDESK_LAN_CHANGE");
  // the hot-desk mode on the console; no DTMF being sent
  const char* mode = sys_getenv("HOTDESK_MODE");
  // Shows the text as stored beside the number read from it, the number in hexadecimal: "12"
  // prints as 12, c.
  vx::printf("%s[%d] : %s, %x\n", __func__, __LINE__, mode ? mode : "", (unsigned)cm->hotdesk_status_flag);
  cm->dtmf_send = 0;
  return 0;
}

// Runs once at start-up, before other tasks use the handle. The handlers are installed before the
// task part is initialised, and the platform is connected after it, since its reports go to the
// task's queue.
int q_cm_init() {
  // the state of the run's transport starts afresh
  phone_start_first_send = 0;
  first_wrong_restart_msg = 0;
  q_cm_linktest_toggles_reset();
  kp_close_media_fd();
  q_cm_recv_stats_reset();
  // The result is not used, as it is 0 in every case.
  _q_cm_handle_init(&_cm);
  q_cm_if_init(&_cm);
  q_cm_regist_handlers_install();
  q_cm_call_handlers_install();
  q_cm_volume_handlers_install();
  q_cm_normal_reset();
  q_cm_ind_duration_reset();
  q_cm_req_regist_install();
  q_cm_req_install();
  load_initial_Data_Msg = 0;
  link_fail_cnt = 0;
  q_cm_task_init(&_cm);
  // the platform's key, hook, tick and network reports reach the queue
  platform_cm_services services{};
  // The braces above zero the structure, so a service not assigned here is passed on as null.
  services.send_msg_to_cm = send_msg_to_cm_drn4870W;
  services.phone_get_time = phone_get_time;
  services.ma_stop = maStop;
  platform_register_cm(&services);
  // Passes the function and not its present value, so the platform can ask for the family anew
  // after it has changed.
  platform_register_protocol_type(get_protocol_type);
  // the background reclaim waits while a call runs or a busy program is reported
  doreclaim_register_cm_busy(is_cm_state_busy_for_doreclaim);
  q_cm_shell_register();
  q_cm_backup_shell_register();
  q_cm_send_shell_register();
  pm_device_shell_register();
  return 0;
}

// The address of a static object, so it is not null even before q_cm_init; what it points to is
// all zero until then.
QCm* q_cm_get_handle() { return &_cm; }
int q_cm_check_handle() { return 1; }

// Lets other tasks read this one word without the handle lock. The relaxed load keeps the value
// whole but gives no order with respect to other fields, so two getters called in a row may show
// different moments.
uint32_t get_cm_current_state() { return __atomic_load_n(&_cm.state, __ATOMIC_RELAXED); }
uint32_t get_cm_current_codec() { return __atomic_load_n(&_cm.codec, __ATOMIC_RELAXED); }
uint32_t get_cm_is_upgrading() { return __atomic_load_n(&_cm.is_upgrading, __ATOMIC_RELAXED); }

int is_cm_state_busy_for_doreclaim() {
  // Read once, so both ends of the range are compared with the same value even if the state
  // changes meanwhile.
  uint32_t s = get_cm_current_state();
  // The range runs from 3 to 12 and takes in ringing, disconnected and MMC mode. IDLE and
  // ENBLOC_DIAL lie below it and count as busy only while prog_busy is 1.
  return (s >= Q_CM_STATE_OVERLAP_DIAL && s <= Q_CM_STATE_PROG_CONF) ||
         __atomic_load_n(&_cm.prog_busy, __ATOMIC_RELAXED) == 1;
}

int get_protocol_type() { return g_protocol_type.load(std::memory_order_relaxed); }
void set_protocol_type(int type) { g_protocol_type.store(type, std::memory_order_relaxed); }

// Swaps the two bytes whatever the processor's order: 0x1234 gives 0x12 | 0x123400, and the cast
// keeps 0x3412. A second call restores the value.
uint16_t conv_byte_order_short(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

// Prints the section named by the selector, or each known section for "all"; a null selector
// prints nothing.
void print_qcm(const char* selector) {
  if (!selector) return;
  const QCm& cm = _cm;
  bool all = !std::strcmp(selector, "all");
  if (all || !std::strcmp(selector, "state"))
    vx::printf("p_cm->state = %s, %d \n", cm.state <= Q_CM_STATE_LAST ? kStateNames[cm.state] : "???",
               (int)cm.state);
  if (all || !std::strcmp(selector, "speaker"))
    vx::printf("p_cm->speaker = %s, %d \n", cm.speaker ? "Q_CM_STATE_SPEAKER_ON" : "Q_CM_STATE_SPEAKER_OFF",
               (int)cm.speaker);
  if (all || !std::strcmp(selector, "hook"))
    vx::printf("p_cm->hook = %s, %d \n", cm.hook ? "Q_CM_STATE_HOOK_OFF" : "Q_CM_STATE_HOOK_ON", (int)cm.hook);
  // Guarded like the state, with 7 as the last window that has a name.
  if (all || !std::strcmp(selector, "WinState"))
    vx::printf("p_cm->WinState = %s, %d \n", cm.WinState <= Q_APP_STATE_ENBLOC ? kWinStateNames[cm.WinState] : "???",
               (int)cm.WinState);
  if (all || !std::strcmp(selector, "phone_setup")) print_phone_setup(cm.phone_setup);
  if (all || !std::strcmp(selector, "ttl")) vx::printf("ttl = %d\n", (int)cm.ttl);
  // every other section name is accepted and prints nothing
}

void tt_print() { vx::printf("Hello?\n"); }

// Makes these functions callable by name from the target shell, which is how the protocol family
// can be read or changed by hand.
void q_cm_shell_register() {
  sim::shell_add_symbol("print_qcm", &print_qcm);
  sim::shell_add_symbol("get_protocol_type", &get_protocol_type);
  sim::shell_add_symbol("set_protocol_type", &set_protocol_type);
  sim::shell_add_symbol("tt_print", &tt_print);
  sim::shell_add_symbol("get_cm_enbloc_vmode", &get_cm_enbloc_vmode);
}
