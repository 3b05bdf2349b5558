// Registration with the PBX and the link that keeps it: PHONE_START every
// registration period until the PBX answers with VERS_CHECK, the initial
// data request, the link test every period the PBX sets, and the move to the
// next configured server set when the PBX goes silent, with the probe that
// brings the telephone back to the primary. Passwords go on the wire only.
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_aom.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_volume.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_sock.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"
#include "vx_net.h"

// Keeps the telephone tied to one of the configured servers by alternating between two timer
// steps. _q_cm_tmr_registerstart sends PHONE_START until q_cm_msg_large_ver_check accepts an
// answer; _q_cm_tmr_linktest then watches the link and falls back to q_cm_regist_start when
// answers stay away. Both steps raise the same link_test_count, and at 5 the server is taken as
// silent. current_server_index names the server set in use, 1 being the primary, while on_primary
// and on_backup steer the way back to it. Message handlers run with the CM lock held and give it
// back around firmware writes and resets.
volatile uint32_t phone_start_first_send = 0;
// Set by a first manager restart message during a call; cleared by a restart message outside a
// call and by each registration step that gets as far as sending.
volatile uint32_t first_wrong_restart_msg = 0;
volatile uint32_t link_fail_cnt = 0;

namespace {
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Datagram lengths of PHONE_START. The first 12 bytes are the header, class and sid; the rest is
// copied from phone_start, 80 bytes for IAP and 60 for KP.
constexpr int kStartIap = 92;
constexpr int kStartKp = 72;
constexpr int kServerText = 120;
uint32_t g_iap_link_second_toggle = 0;
// KP: the next link test takes the voice path (0: the signalling path)
uint32_t g_kp_link_voice_next = 0;

// Addresses the body by its byte number in the message. The array starts at body byte 2, so ps(cm,
// 20) is phone_start[18].
uint8_t* ps(QCm* cm, int body_byte) { return cm->phone_start + q_cm_phone_start_at(body_byte); }

// Gives host byte order. Missing, empty and malformed text all give 0, so the callers have one
// value to test for "no address".
uint32_t dotted_to_host(const char* text) {
  if (!text || !*text) return 0;
  uint32_t a = vx::inet_addr(text);
  return a == 0xFFFFFFFFu ? 0 : ntohl(a);
}

void host_to_dotted(uint32_t ip, char* out, size_t size) {
  std::snprintf(out, size, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// Copies a text into a fixed field, NUL-padded and cut to the field.
void put_field(uint8_t* at, int size, const char* text) {
  std::memset(at, 0, (size_t)size);
  if (!text) return;
  size_t n = std::strlen(text);
  // A text as long as the field fills it without a closing NUL, for instance a password of eight
  // characters.
  if (n > (size_t)size) n = (size_t)size;
  std::memcpy(at, text, n);
}

// The four digits of the running firmware's version ("1.2.3.4", "1234" ...).
int version_number(const char* text) {
  // Anything but digits is skipped and digits after the fourth are ignored. A shorter version is
  // not scaled up: "1.2" gives 12, not 1200.
  int v = 0, digits = 0;
  for (const char* p = text ? text : ""; *p && digits < 4; ++p) {
    if (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p - '0');
      ++digits;
    }
  }
  return v;
}

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// The WIDE message's datagram: the header template, the assigned port, the
// length and dtask, then the body's class and sid.
void wide(uint8_t* p, int length, uint8_t dtask, uint8_t mid, uint8_t sid, uint16_t port) {
  // The length must be at least 12, as bytes 10 and 11 are written below. The rest of the body
  // stays zero until the caller fills it.
  std::memset(p, 0, (size_t)length);
  iap_header_from_template(p, _header, (uint16_t)length, port, dtask);
  p[10] = mid;
  p[11] = sid;
}

// Where the IAP family sends most WIDE messages: the call-manager node when
// the version check named one.
uint32_t call_server(QCm* cm) {
  // Without a usable cm_ip, and in the KP family, messages go to the registered server.
  if (iap() && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) return cm->cm_ip;
  return cm->server_ip;
}

// Needs 13 bytes in out: twelve digits and the NUL. Each pair overwrites the NUL of the one
// before.
void mac_digits(const QCm* cm, char* out) {
  for (int i = 0; i < 6; ++i) std::snprintf(out + 2 * i, 3, "%02X", cm->mac[i]);
}

// Fills the registration fields of the body for one server set.
void fill_start(QCm* cm, uint32_t server, const char* id, const char* pass) {
  int v = version_number(cm->phone_ver);
  q_cm_ip_to_array(ps(cm, 4), server);
  // IAP leaves here without using id or pass; its id field, bytes 66-81, was written by
  // q_cm_get_phone_info.
  if (iap()) {
    *ps(cm, 2) = (uint8_t)(v / 100);
    *ps(cm, 3) = (uint8_t)(v % 100);
    *ps(cm, 44) = 0x40;
    *ps(cm, 64) = 1;
    *ps(cm, 65) = 0;
    return;
  }
  *ps(cm, 2) = (uint8_t)(((v / 1000) % 10) << 4 | ((v / 100) % 10));
  *ps(cm, 3) = (uint8_t)(((v / 10) % 10) << 4 | (v % 10));
  vx::printf("phoneVer[0], [1] = %x, %x, tempVer = %04d\n", *ps(cm, 2), *ps(cm, 3), v);
  *ps(cm, 44) = 0x4F;
  char pnp[13] = {0};
  // The MAC digits replace whatever id the caller passed, a hot-desk id included. The password is
  // still the caller's.
  if (app_get_pnp_enable()) {
    mac_digits(cm, pnp);
    id = pnp;
  }
  put_field(ps(cm, 20), 16, id);
  put_field(ps(cm, 36), 8, pass);
  const char* hd = sys_getenv("HOTDESK_MODE");
  *ps(cm, 51) = (hd && !std::strcmp(hd, "1")) ? 1 : 0;
  std::memset(ps(cm, 52), 0, 10);
}

// Sends the body as it stands in the handle, so fill_start must have run for the same server
// first. With direct set the datagram goes through q_sock_dgram_send instead of
// IAP_netpacket_send; the probe of the primary uses this.
int send_start(QCm* cm, int fd, uint32_t to, bool direct) {
  int length = iap() ? kStartIap : kStartKp;
  uint8_t p[kStartIap];
  std::memset(p, 0, sizeof p);
  iap_header_from_template(p, iap() ? _header : _header_kp, (uint16_t)length, IAP_PORT_UNASSIGNED,
                           IAP_DTASK_REGIST);
  p[10] = IAP_MID_WIDE_29;
  p[11] = IAP_SID_WIDE_PHONE_START;
  std::memcpy(p + 12, cm->phone_start, (size_t)(length - 12));
  int r = direct ? q_sock_dgram_send(fd, p, length, to, cm->server_port)
                 : IAP_netpacket_send(fd, p, length, to, cm->server_port);
  // the copy on the stack held the password: clear it
  std::memset(p, 0, sizeof p);
  // A failed send is only reported. Both callers drop the result and leave the next try to a later
  // timer step.
  if (r < 0) {
    IAP_TRACE(4, "[IAP] q_cm_send_phone_start(), Send PKT ERROR, CODE = %d", 104);
    vx::printf("[IAP] q_cm_send_phone_start(), Send PKT ERROR, CODE = %d\n", 104);
  }
  return r;
}

void print_server(const char* what, uint32_t server, const char* id) {
  char dotted[20];
  host_to_dotted(server, dotted, sizeof dotted);
  vx::printf("%s server = %s, id = %s\n", what, dotted, id ? id : "");
}
}  // namespace

// ---------------------------------------------------------------- start, stop

int q_cm_regist_start(QCm* cm) {
  if (!cm) return -1;
  // The count is shared with the link test, which has usually just reached its limit; registration
  // has to start from 0 to give the new server its full number of tries.
  cm->link_test_count = 0;
  cm->is_req_data_end = 0;
  cm->regist_running = 1;
  cm->manner_mode = cm->is_vol_state = cm->own_call_flag = cm->is_mmc_state = cm->WinState = 0;
  cm->sys_status = 1;
  cm->get_time = cm->restart_linktest = 0;
  cm->phone_setup.headset_use = 0;
  cm_send_to_dsp_message(0, 5, 0);  // the headset path off
  cm->audio_path = cm->hook ? 2 : 1;
  cm_send_to_rtp_message(1, 0, 0, nullptr, nullptr);
  // A manager restart has already stopped the tones and the ring and put out the LEDs in
  // q_cm_msg_ipphone_restart, so this is skipped. The acquire load pairs with the release store
  // there.
  if (!__atomic_load_n(&q_cm_restart_state().ipt_manager_restart, __ATOMIC_ACQUIRE)) {
    cm_send_to_dsp_message(1, 0, 0);  // tones off
    pm_ring_off();
    for (uint32_t led : {0x7Du, 0x78u, 0x79u, 0x7Au, 0x7Eu}) cm_send_to_led_message(3, led, 0, 0);
  }
  // No PHONE_START is sent from here: the flag marks the registration as started, and
  // _q_cm_tmr_registerstart does the sending.
  q_cm_task_vars().regist_start_flag = 1;
  vx::printf("%s[%d]\n", __func__, __LINE__);
  return 0;
}

int q_cm_regist_stop(QCm* cm) {
  vx::printf("\n___ q_cm_regist_stop() !!\n");
  if (!cm) return 0;
  cm->link_test_count = 0;
  cm->regist_running = 0;
  q_cm_task_vars().regist_start_flag = 0;
  if (cm->hotdesk_status_flag != 0) {
    cm->speaker = 0;
    pm_led_off(0);
  }
  return 0;
}

// ---------------------------------------------------------------- the registration step

void _q_cm_tmr_registerstart(QCm* cm) {
  vx::printf("_q_cm_tmr_registerstart....\n");
  if (!cm || cm->state == Q_CM_STATE_PCLINK) return;
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  cm->link_test_count += 1;
  if (cm->hotdesk_status_flag == 1) {
    vx::printf("%s[%d] HOTDESK_LOGOUT state, go to Hotdesk window\n", __func__, __LINE__);
    q_cm_ind_ca_logout_req(cm);
    return;
  }
  // Two counts decide on a move: at least five steps since the start, and at least three
  // PHONE_STARTs since phone_start_count was last zeroed. With both starting from 0, step 5 finds
  // four sent and moves on; the count starts again, so the next moves come at steps 8 and 11.
  if (cm->link_test_count >= 5) {
    vx::printf("current server down!!! move to next server~ \n");
    if (cm->phone_start_count >= 3) {
      // Silence while link_up is not 1 is not put down to the server: the index stays, though the
      // count still starts again.
      if (cm->link_up == 1) current_server_index = (uint32_t)next_server_check((int)current_server_index);
      vx::printf("next current server = %d\n", (int)current_server_index);
      cm->phone_start_count = 0;
    }
  }
  // KP's version check carries no period, so in that family this value holds until a link-test
  // message sets another. IAP overwrites it with the period in the version check.
  cm->ttl = 10;
  // the PBX's first volumes after this attempt are taken without a window
  first_ring_volume_popup = first_hset_volume_popup = first_spk_volume_popup = 1;
  initialize_Data_Msg_index();
  first_wrong_restart_msg = 0;
  // Opens q_cm_recv_msg_cb, which drops message bodies while this is 0. It is set before the send
  // so that even a quick answer gets through.
  if (phone_start_first_send == 0) {
    vx::printf("_q_cm_tmr_registerstart... phone_start_first_send !!!\n");
    phone_start_first_send = 1;
  }
  q_cm_send_phone_start(cm);
}

int q_cm_send_phone_start(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  iapPrint_sendfunction("q_cm_send_phone_start");
  IAP_TRACE(3, "cm->link_test_count = %d", (int)cm->link_test_count);
  if (!get_ip_conflict_info() && cm->link_up == 1) q_cm_ind_ca_regist_count(cm, 0, cm->link_test_count);
  cm->phone_start_count += 1;
  // The port assigned by an earlier registration no longer counts; the next version check brings a
  // new one.
  cm->v_port = IAP_PORT_UNASSIGNED;
  char ip[kServerText] = {0}, id[kServerText] = {0}, pw[kServerText] = {0};
  getServer(ip, id, pw);
  // The order matters. q_cm_get_phone_info refreshes the whole body and also sets server_ip; the
  // address from getServer then replaces it, and fill_start writes that address and the
  // registration fields over the refreshed body.
  q_cm_get_phone_info(cm);
  cm->server_ip = dotted_to_host(ip);
  if (!iap()) {
    vx::printf("getServer ID:%s\n", id);
    vx::printf("[%s]hotdesk_status_flag = %d\n", __func__, (int)cm->hotdesk_status_flag);
    // Any non-zero hot-desk state replaces the id and password of the server set. A missing
    // setting gives an empty text, not the server set's value.
    if (cm->hotdesk_status_flag != 0) {
      vx::printf("HOTDESK, get the hotdesk id/pw\n");
      const char* hid = sys_getenv("HOTDESK_ID");
      const char* hpw = sys_getenv("HOTDESK_PW");
      std::snprintf(id, sizeof id, "%s", hid ? hid : "");
      std::snprintf(pw, sizeof pw, "%s", hpw ? hpw : "");
      vx::printf("HOTDESK ID:%s\n", id);
    }
  }
  fill_start(cm, cm->server_ip, id, pw);
  std::memset(pw, 0, sizeof pw);
  print_server(iap() ? "q_cm_send_phone_start....IAP" : "q_cm_send_phone_start....KP", cm->server_ip, id);
  send_start(cm, cm->send_fd, cm->server_ip, false);
  return Q_CM_OK;
}

// Probes the primary while a backup is in use. The body in the handle is borrowed for it: filled
// for the primary, sent, then filled again for the server in use. The answer arrives in
// q_cm_msg_large_ver_check as a version check from the primary's address.
int q_cm_send_primary_phone_start(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  cm->phone_start_count += 1;
  if (!iap()) cm->v_port = IAP_PORT_UNASSIGNED;
  uint32_t primary = dotted_to_host(cm->system_ip);
  q_cm_get_phone_info(cm);
  fill_start(cm, primary, cm->phone_id, cm->phone_pass);
  print_server(iap() ? "q_cm_send_primary_phone_start....IAP" : "q_cm_send_primary_phone_start....KP", primary,
               cm->phone_id);
  send_start(cm, cm->sock_fd, primary, true);
  // the body in the handle goes back to the server set in use
  char ip[kServerText] = {0}, id[kServerText] = {0}, pw[kServerText] = {0};
  getServer(ip, id, pw);
  // The address is server_ip as q_cm_get_phone_info refreshed it above; only id and password are
  // taken from getServer here.
  fill_start(cm, cm->server_ip, id, pw);
  std::memset(pw, 0, sizeof pw);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the version check

int q_cm_msg_large_ver_check(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_ver_check");
  if (!cm || !body || length < 1) return Q_CM_ERR_ARGS;
  q_cm_cache_store(Q_CM_IDC_VERS, body + 2, length - 2 < Q_CM_IDC_VERS_SIZE ? length - 2 : Q_CM_IDC_VERS_SIZE);
  uint32_t primary = dotted_to_host(cm->system_ip);
  if (current_server_index != 1 && current_rx_ip == primary && !load_initial_Data_Msg) {
    vx::printf("LARGE_VER_CHECK from primary Server !!!\n");
    // During a conversation the return is put off. Nothing is remembered: a later link test on the
    // backup sends the probe again.
    if (get_current_rtp_status()) {
      vx::printf("Conversation !!! \n");
      return 0;
    }
    // Makes the link to the backup fail on purpose. The next link-test step raises the count from
    // 5 to 6, which is past the limit, and on_primary then makes that step choose server 1. The
    // short ttl brings the step on soon.
    cm->on_primary = 1;
    cm->ttl = 5;
    cm->link_test_count = 5;
    return 0;
  }
  // IAP fields reach up to byte 69, the end of the address text at bytes 54-69. A KP answer may be
  // shorter.
  if (iap() && length < 70) return Q_CM_ERR_LENGTH;
  // the receive buffer is cleared before each datagram: short fields read as zero
  uint8_t b[70] = {0};
  std::memcpy(b, body, (size_t)(length < 70 ? length : 70));
  cm->tftp_ip = q_cm_array_to_ip(b + 6);
  cm->phone_ip = q_cm_array_to_ip(b + 16);
  q_cm_bcd_to_string(cm->alias, b + 12, 8);
  cm->alias[8] = 0;
  cm->id = (uint16_t)(b[10] << 8 | b[11]);
  cm->soft_menu_vers = b[3];
  uint8_t status = b[32];
  if (iap()) {
    cm->soft_menu_lang = b[20];
    cm->srtp_on = b[21] == 1 ? 1 : 0;
    set_srtp_onoff(cm->srtp_on);
    cm->ttl = (uint16_t)(b[26] << 8 | b[27]);
    cm->node_no = b[28];
    cm->v_port = (uint16_t)(b[34] << 8 | b[35]);
    cm->ver_result = b[2];
    char cmip[17] = {0};
    std::memcpy(cmip, b + 54, 16);
    // Cuts blanks and NULs from the back of the 16-byte field. A field of padding only becomes an
    // empty text, cm_ip becomes 0, and call_server falls back to the registered server.
    for (int i = 15; i >= 0 && (cmip[i] == ' ' || cmip[i] == 0); --i) cmip[i] = 0;
    cm->cm_ip = dotted_to_host(cmip);
    cm->place_mode = b[37];
    IAP_TRACE(1, " vers_result = 0x%02x, %s", b[2], b[2] == 0 ? "OK" : "NOK");
    IAP_TRACE(1, " TTL = %d", (int)cm->ttl);
    IAP_TRACE(1, " v_port = 0x%04x", (unsigned)cm->v_port);
    IAP_TRACE(1, " cm_ip = %s", cmip);
    vx::printf("cm_ip = %x\n", (unsigned)cm->cm_ip);
  } else {
    // KP has no separate port field: the two bytes that gave cm->id above are the assigned port as
    // well.
    cm->v_port = (uint16_t)(b[10] << 8 | b[11]);
    IAP_TRACE(1, " v_port [%x], size[%d]", (unsigned)cm->v_port, length);
    IAP_TRACE(1, "cm->alias = %s", cm->alias);
    cm->ver_result = b[2];
    if (status != 0) {
      IAP_TRACE(1, "ver->status = %d", status);
      JwCmErrorDialog(cm, status);
    }
  }
  // Values under 5 and 0xFFFF are not used as a period. In IAP, bytes 0x00 0x03 would give 3 and
  // become 30, while 0x00 0x3C gives 60 and stays.
  if (cm->ttl < 5 || cm->ttl == 0xFFFF) cm->ttl = iap() ? 30 : 5;
  int result = cm->ver_result;
  // Both bytes must be 0: a good result with a non-zero status is treated as a failure further
  // down.
  if (result == 0 && status == 0) {
    // KP ends its registration steps here; for IAP this handler leaves them running.
    if (!iap()) {
      cm->link_test_count = 0;
      q_cm_regist_stop(cm);
    }
    IAP_TRACE(1, "Version Check OK");
    std::memset(cm->spot_choice, 0, 24);
    // A repeated acceptance while load_initial_Data_Msg is set does not ask for the data a second
    // time.
    if (!load_initial_Data_Msg) q_cm_send_initial_request(cm);
    cm->phone_start[Q_CM_PHONE_START_FORCED] = 0;
    return Q_CM_OK;
  }
  if (result == 1) {
    char server[20];
    host_to_dotted(cm->tftp_ip, server, sizeof server);
    IAP_TRACE(1, "Upgrade Start, Correct Version = 0x%04x", (unsigned)(b[4] << 8 | b[5]));
    IAP_TRACE(1, "               TFTP Server = %s", server);
    cm->phone_start[Q_CM_PHONE_START_FORCED] = 0;
    vx::printf("\nversion check mismatch!!!");
    if (cm->upgrade_timer) cm->upgrade_timer = nullptr;
    // No second upgrade beside a running one, and none while load_initial_Data_Msg is set. The
    // message still counts as handled.
    if (cm->is_upgrading || load_initial_Data_Msg) return Q_CM_OK;
    __atomic_store_n(&cm->is_upgrading, 1, __ATOMIC_RELAXED);
    q_cm_ind_ca_upgrade(cm, 3, "Upgrade Started\n- Version Mismatch -");
    // the procedure writes only images whose signature checks out; the
    // other task's keys and ticks go on meanwhile
    q_cm_unlock(cm);
    int written = kp_upgrade_by_tftp(server);
    q_cm_lock(cm);
    // Without a written image there is no reset. The flag is cleared so that a later version check
    // can start the upgrade again.
    if (!written) {
      vx::printf("version check mismatch: no image was written from %s, the telephone keeps its firmware\n",
                 server);
      __atomic_store_n(&cm->is_upgrading, 0, __ATOMIC_RELAXED);
      return 201;
    }
    save_log_msg("[BOOT] Reboot cause of Upgrade by System(Version Check msg)");
    send_event_syslog(1, "[BOOT] Reboot cause of Upgrade by System(Version Check msg)");
    // The lock stays free during the delay and the reset, so the other task can go on. It is taken
    // again afterwards because the caller will release it.
    q_cm_unlock(cm);
    q_vxworks_task_delay(1500);
    app_hw_reset("[q_cm_msg_large_ver_check]UPGRADE BY SYSTEM");
    q_cm_lock(cm);
    return Q_CM_OK;
  }
  // These results stop the registration steps instead of letting them repeat, and the applications
  // are told which one it was.
  if (result == 15 || (result >= 17 && result <= 20)) {
    vx::printf("Version Check Result: Duplicate User ID\n");
    q_cm_regist_stop(cm);
    q_cm_ind_ca_hotdesk_ind(cm, (uint8_t)result);
    return Q_CM_OK;
  }
  // IAP carries the reason in the status byte, KP in the result itself. The registration is not
  // stopped here, so its steps go on after the dialog.
  int reason = iap() ? status : result;
  IAP_TRACE(1, "Version Check Fail, Reason = %d", reason);
  IAP_TRACE(1, "cm->link_test_count = %d", (int)cm->link_test_count);
  vx::printf("Version Check Fail, Reason = %d\n", reason);
  JwCmErrorDialog(cm, (uint32_t)reason);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- small senders

int q_cm_send_initial_request(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[12];
  wide(p, 12, IAP_DTASK_REGIST, IAP_MID_WIDE_29, 0x02, cm->v_port);
  IAP_netpacket_send(cm->send_fd, p, 12, cm->server_ip, cm->server_port);
  return Q_CM_OK;
}

// prog_busy in the handle changes only after the send went through, so it holds the state last
// sent. Answers 100 when the send failed.
int q_cm_send_prog_busy(QCm* cm, int busy) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[14];
  wide(p, 14, IAP_DTASK_CALL, iap() ? IAP_MID_WIDE_27 : IAP_MID_WIDE_29, 0x04, cm->v_port);
  p[12] = (uint8_t)busy;
  if (IAP_netpacket_send(cm->send_fd, p, 14, call_server(cm), cm->server_port) < 1) return 100;
  cm->prog_busy = (uint32_t)busy;
  return Q_CM_OK;
}

// The two families have different layouts: IAP sends 26 bytes with node number and telephone
// address, KP 20 bytes with the MAC address. flag and second reach the wire in IAP only.
int q_cm_send_link_test(QCm* cm, int flag, int second) {
  if (!cm) return Q_CM_ERR_MISSING;
  IAP_TRACE(3, "cm->link_test_count = %d", (int)cm->link_test_count);
  uint8_t p[26];
  int length = iap() ? 26 : 20;
  wide(p, length, IAP_DTASK_REGIST, IAP_MID_WIDE_29, IAP_SID_LINK_TEST, cm->v_port);
  if (iap()) {
    p[12] = (uint8_t)flag;
    p[13] = 1;
    p[14] = 1;
    p[15] = 0;
    p[16] = cm->node_no;
    q_cm_ip_to_array(p + 20, cm->phone_ip);
    p[24] = (uint8_t)cm->place_mode;
    // Byte 25 alternates between the caller's value and 1. The timer passes 0, so successive tests
    // carry 0, 1, 0, 1.
    g_iap_link_second_toggle ^= 1;
    p[25] = g_iap_link_second_toggle ? (uint8_t)second : 1;
  } else {
    p[12] = 1;
    p[13] = 1;
    std::memcpy(p + 14, cm->mac, 6);
  }
  int r;
  if (!iap() && g_kp_link_voice_next) {
    // KP: every other test goes from the voice-port socket to the server's
    // voice port, and that socket is released after it
    int mfd = kp_get_media_fd();
    r = mfd >= 0 ? IAP_netpacket_send(mfd, p, length, cm->server_ip, IAP_MEDIA_PORT) : -1;
    kp_close_media_fd();
  } else {
    r = IAP_netpacket_send(cm->sock_fd, p, length, cm->server_ip, cm->server_port);
  }
  // Flipped after a failed send too, so a test that could not use the voice path is followed by
  // one on the signalling path.
  if (!iap()) g_kp_link_voice_next ^= 1;
  if (r < 1) {
    q_assert_failed("send link test", __FILE__, __LINE__);
    return 120;
  }
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the link test

void q_cm_linktest_start(QCm* cm) {
  cm->link_test_count = 0;
  g_kp_link_voice_next = 0;  // a link test starts on the signalling path
  if (cm->state == Q_CM_STATE_PCLINK) return;
  q_cm_task_vars().link_start_flag = 1;
  // Saved for the failure case: _q_cm_tmr_linktest reads the index back and looks for the next
  // server from there.
  save_current_server_index((int)current_server_index);
  cm->phone_start_count = 0;
  // On a backup, on_backup makes each link-test step probe the primary as well, and on_primary
  // stays 0 until the primary answers. On the primary no probe is sent.
  if (current_server_index == 1) {
    cm->on_backup = 0;
    cm->on_primary = 1;
  } else {
    cm->on_backup = 1;
    cm->on_primary = 0;
  }
}

void q_cm_linktest_stop(QCm* cm) {
  cm->link_test_count = 0;
  q_cm_task_vars().link_start_flag = 0;
}

void _q_cm_tmr_linktest(QCm* cm) {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  IAP_TRACE(3, "[Timer_linktest]  YY-MM-DD-HH-MM-SS:%d-%d-%d-%d-%d-%d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday,
            t.tm_hour, t.tm_min, t.tm_sec);
  if (cm->state == Q_CM_STATE_PCLINK) return;
  const char* hd = sys_getenv("HOTDESK_MODE");
  if (hd && !std::strcmp(hd, "1") && cm->hotdesk_status_flag == 1) {
    vx::printf("cm->state=%d\n", (int)cm->state);
    if (cm->state == Q_CM_STATE_IDLE) vx::printf("HOTDESK_MODE is enable && cm->hotdesk_status_flag == HOTDESK_LOGOUT\n");
    if (cm->state == Q_CM_STATE_UNREGISTER) {
      vx::printf("Hotdesk Mode: Do not link test!!!!!!\n");
      return;
    }
  }
  IAP_TRACE(3, "%s[%d] cm->hotdesk_status_flag = %x\n", __func__, __LINE__, (unsigned)cm->hotdesk_status_flag);
  cm->link_test_count += 1;
  // The count is raised before the test and cleared by the answer. Four unanswered tests bring it
  // to 4; the fifth step finds 5 and gives up without sending another.
  if (cm->link_test_count < 5) {
    IAP_TRACE(3, "cm->link_test_count = %d\n", (int)cm->link_test_count);
    q_cm_send_link_test(cm, 0, 0);
    if (current_server_index != 1 && cm->on_backup == 1) q_cm_send_primary_phone_start(cm);
    return;
  }
  link_fail_cnt = link_fail_cnt + 1;
  save_log_msg("Link Test Fail!!!");
  q_cm_linktest_stop(cm);
  IAP_TRACE(3, "Link test stop and Phone Start Send, period = 5 sec");
  vx::printf("Link test stop and Phone Start Send by Link Fail\n");
  q_cm_ind_ca_regist_count(cm, 0, -1);
  q_cm_ind_ca_regist_count(cm, 0, 0x04D2);
  vx::printf("LINK TEST Fail !!!!   current server down!!! move to next server~ \n");
  current_server_index = (uint32_t)get_current_server_index();
  vx::printf("current_server_index = %d\n", (int)current_server_index);
  // A link that failed on the primary still has on_primary set from q_cm_linktest_start. It must
  // be cleared before the choice below, or the move to a backup would be undone at once.
  if (current_server_index == 1) cm->on_primary = 0;
  if (cm->link_up == 1) current_server_index = (uint32_t)next_server_check((int)current_server_index);
  vx::printf("next current server = %d\n", (int)current_server_index);
  // On a backup, on_primary is 1 only after the primary has answered a probe. It then takes
  // precedence over the server that next_server_check chose.
  if (cm->on_primary == 1 && current_server_index != 1) current_server_index = 1;
  q_cm_regist_start(cm);
}

int q_cm_msg_large_link_test(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_link_test");
  if (!cm || !body || length < 1) return Q_CM_ERR_ARGS;
  // on a backup whose primary has answered, the failover back must happen
  if (current_server_index != 1 && cm->on_primary == 1) return Q_CM_OK;
  cm->link_test_count = 0;
  IAP_TRACE(5, "LARGE_LINK_TEST received, set cm->link_test_count to 0");
  // Bytes 4 and 5 hold the period, high byte first: 0x00 0x3C is 60. A message too short to carry
  // it, a value under 5 or 65535 gives the family's default, 30 for IAP and 5 for KP.
  uint32_t period = length >= 6 ? (uint32_t)(body[4] << 8 | body[5]) : 0;
  cm->ttl = (uint16_t)((period >= 5 && period <= 65534) ? period : (iap() ? 30 : 5));
  return Q_CM_OK;
}

// Needs four bytes, yet the value in byte 2 is only traced; it does not change what the reset
// does.
int q_cm_msg_large_sys_reset(QCm* cm, const uint8_t* body, int length) {
  if (!cm || !body) return Q_CM_ERR_ARGS;
  if (length < 4) return Q_CM_ERR_LENGTH;
  IAP_TRACE(1, "SYS RESET = %d", body[2]);
  vx::printf("SYS RESET = %d\n", body[2]);
  q_cm_unlock(cm);  // the reset does not return; let the other task finish its event
  app_hw_reset("[q_cm_msg_large_sys_reset]q_cm_msg_large_sys_reset: SYSTEM RESET");
  q_cm_lock(cm);
  return Q_CM_OK;
}

int q_cm_msg_GKIP_change(QCm* cm, const uint8_t* body, int length) {
  if (!cm || !body || !iap()) return Q_CM_OK;
  char text[20] = {0};
  int n = length - 2;
  // Keeps at most 19 characters, enough for the 15 of a dotted address; the zeroed array supplies
  // the closing NUL.
  if (n > (int)sizeof text - 1) n = (int)sizeof text - 1;
  if (n > 0) std::memcpy(text, body + 2, (size_t)n);
  uint32_t a = dotted_to_host(text);
  if (a == 0) return 200;  // not a dotted address: the server stays
  // From now on recv_datagram takes the new address as the server in use. It lasts until the next
  // PHONE_START, which sets server_ip from the configured server set again.
  cm->server_ip = a;
  vx::printf("q_cm_msg_GKIP_change ip = %x\n", (unsigned)cm->server_ip);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- the add-on module

void _q_cm_aom_setup_start(QCm* cm) {
  cm->aom_step = 0;
  // While this is 1, recv_datagram lets the module's address through its sender check.
  // _q_cm_aom_setup_stop clears it but leaves aom_mode set.
  cm->aom_setup = 1;
  cm->aom_answered = 0;
  cm->aom_mode = 1;  // the dispatch takes messages before any PHONE_START; no abnormal-state reset
}

void _q_cm_aom_setup_stop(QCm* cm) { cm->aom_setup = 0; }

void _q_cm_tmr_aom_setup(QCm* cm) {
  iapPrint_sendfunction("_q_cm_tmr_aom_setup");
  if (!cm || cm->aom_setup != 1) return;
  // Three steps send, the fourth ends the set-up. If the module answers after the first step, the
  // sequence is one alive request, two set-up requests and then the report 2; without an answer it
  // is three alive requests and the report 1.
  cm->aom_step += 1;
  if (cm->aom_step < 4) {
    if (cm->aom_answered != 1) q_cm_send_aom_alive_req(cm);
    else q_cm_send_aom_setup_req(cm);
    return;
  }
  _q_cm_aom_setup_stop(cm);
  cm_send_to_menusetup_message(0, cm->aom_answered == 1 ? 2 : 1);
}

// For callers that have no handle at hand: it fetches the handle itself and sends the same kind of
// upgrade indication as the version check.
void sendto_app_for_upgradedlg(const char* text) { q_cm_ind_ca_upgrade(q_cm_get_handle(), 3, text); }
int cm_protocol_search() { return 0; }
