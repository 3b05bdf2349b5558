// The CM task's reader of the signalling socket and the dispatch of the
// PBX's messages. Each datagram is checked (length field, magic), taken
// apart (PC-link frame, PBX-manager message, NORMAL or LARGE body), traced
// field by field and handed to the handler of its sid. Only the PBX in use
// is listened to: a datagram from another address is dropped, except a
// version check from a configured server and, during the add-on module's
// set-up, the module's own messages. PBX-manager messages (restart, download,
// QoS) are taken only from a configured server.
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <random>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_aom.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_sock.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vx_io.h"
#include "vx_net.h"

// Takes each datagram from the signalling socket to the handler of its class and sid. The stages
// run in a fixed order: refusals during a reset or an address conflict, PC-link frames, the header
// check, PBX-manager messages, the naming of the body, the sender check and last the table lookup.
// A datagram dropped on the way leaves a verdict in the shared statistics, which have a mutex of
// their own. The reader holds the CM lock throughout, except that the download handler gives it
// back while firmware is written. The PC-link entries are atomics, so they can be replaced while
// datagrams are being handled.
QCmMsgHandler _cm_recv_normal_func[IAP_NORMAL_HANDLERS];
QCmMsgHandler _cm_recv_large_func[IAP_LARGE_HANDLERS];
uint32_t current_rx_ip = 0;

namespace {
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Guards g_stats alone and is held just for one copy or update, so reading the statistics never
// waits for the CM lock or for a running handler.
QKernelMutex g_stats_mx;
QCmRecvStats g_stats{};

// Dispatched messages have a counter of their own, so refused[Q_CM_RECV_DISPATCHED] stays 0.
// PC-link frames are counted under refused as well, although they were handed on. Takes g_stats_mx
// itself: call it without holding that mutex.
void verdict(QCmRecvVerdict v) {
  std::lock_guard<QKernelMutex> lk(g_stats_mx);
  g_stats.last_verdict = v;
  if (v == Q_CM_RECV_DISPATCHED) ++g_stats.dispatched;
  else ++g_stats.refused[v];
}

const char* const kServerKeys[] = {"SYSTEM_IP", "SYSTEM_IP_2", "SYSTEM_IP_3", "SYSTEM_IP_4"};

// Reads IAP_HEADER_SIZE bytes of p, so the callers pass only datagrams that have passed the header
// check. Before each write n is at most 59, so the three characters and their NUL end within the
// 64 bytes; a longer header would be cut, not overrun.
void header_log(const char* prefix, const uint8_t* p, void (*sink)(const char*)) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%s", prefix);
  for (int i = 0; i < IAP_HEADER_SIZE && n < (int)sizeof text - 4; ++i)
    n += std::snprintf(text + n, sizeof text - n, " %02x", p[i]);
  sink(text);
}
void unknown_sink(const char* t) { save_unknown_msg(t); }
void log_sink(const char* t) { save_log_msg(t); }

// Also called for datagrams that failed the header check, which is why the length is tested again
// before the header is decoded.
void trace_fields(const uint8_t* p, int length, int level) {
  if (length < IAP_HEADER_SIZE) {
    // too short for a header: nothing beyond the datagram is read
    IAP_TRACE(level, "          --- IAP Packet Recv: %d bytes, no header", length);
    return;
  }
  iap_trace_header("Recv", p, length, level);
}


}  // namespace

// Returns a copy made under the mutex. A datagram updates the statistics in several steps, so a
// copy made in between may already show its verdict while datagrams does not count it yet.
QCmRecvStats q_cm_recv_stats() {
  std::lock_guard<QKernelMutex> lk(g_stats_mx);
  return g_stats;
}

void q_cm_recv_stats_reset() {
  std::lock_guard<QKernelMutex> lk(g_stats_mx);
  g_stats = QCmRecvStats{};
}

void iapPrint_recvfunction(const char* name) { IAP_TRACE(3, "%s", name); }

// The address is in host byte order. An address of 0 is refused at once, so an unset sender
// matches nothing. The settings are looked up again on each call; no result is kept here.
int q_cm_is_configured_server(uint32_t ip) {
  if (ip == 0) return 0;
  for (const char* key : kServerKeys) {
    const char* v = sys_getenv(key);
    if (!v || !*v || !std::strcmp(v, "0.0.0.0")) continue;
    uint32_t a = vx::inet_addr(v);
    // inet_addr answers 0xFFFFFFFF for text that is no address. Without this test a malformed
    // setting would match a sender with the broadcast address.
    if (a != 0xFFFFFFFFu && ntohl(a) == ip) return 1;
  }
  return 0;
}

int _q_cm_check_msg_header(const uint8_t* p, int length) {
  if (!p || length < 1) {
    q_assert_failed("packet && length > 0", __FILE__, __LINE__);
    return Q_CM_ERR_MISSING;
  }
  // The size is tested first, so the header is decoded only when all its bytes are there. The
  // length field must equal the datagram's size exactly: one that was padded or cut is refused.
  if (length < IAP_HEADER_SIZE || iap_header_decode(p).length != length) {
    q_assert_failed("header->length == length", __FILE__, __LINE__);
    return Q_CM_ERR_LENGTH;
  }
  if (p[0] != IAP_MAGIC || p[1] != IAP_SYSTEM_FLAG) {
    q_assert_failed("header->magic == 0x7E && header->system_flag == 0x80", __FILE__, __LINE__);
    return Q_CM_ERR_MAGIC;
  }
  return Q_CM_OK;
}

// Answers 0 when nothing could be read, 1 after a datagram whatever became of it. The lock is
// taken after the read, so waiting for data does not hold up the other task. The static buffer
// allows one reading task only.
int _q_cm_msg_recv_command(int fd, int, int, QCm* cm) {
  // one buffer, reused for every datagram: handlers copy what they keep
  static uint8_t buffer[IAP_MAX_DATAGRAM];
  std::memset(buffer, 0, sizeof buffer);
  uint32_t ip = 0;
  uint16_t port = 0;
  int n = q_sock_dgram_recv(fd, buffer, sizeof buffer, &ip, &port);
  if (n < 0) return 0;
  q_cm_lock(cm);
  q_cm_recv_datagram(cm, buffer, n, ip, port);
  q_cm_unlock(cm);
  return 1;
}

namespace {
void recv_datagram(QCm* cm, const uint8_t* p, int n, uint32_t ip, uint16_t port);
}

// Wraps the steps so that each early return of recv_datagram is still counted. The handler result
// is cleared first: a datagram that reaches no handler reports 0, not the result of the one
// before.
void q_cm_recv_datagram(QCm* cm, const uint8_t* p, int n, uint32_t ip, uint16_t port) {
  {
    std::lock_guard<QKernelMutex> lk(g_stats_mx);
    g_stats.last_handler_result = 0;
  }
  recv_datagram(cm, p, n, ip, port);
  std::lock_guard<QKernelMutex> lk(g_stats_mx);
  ++g_stats.datagrams;  // counted once handled
}

namespace {
void recv_datagram(QCm* cm, const uint8_t* p, int n, uint32_t ip, uint16_t port) {
  // Noted before the checks because q_cm_msg_large_ver_check compares it with the primary's
  // address. It therefore also changes with datagrams that are refused further down.
  current_rx_ip = ip;
  // 5. a PC-link frame: the header check does not apply to it
  bool pclink = n >= 4 && p[2] == 'P' && p[3] == 'Z';
  int check = pclink ? Q_CM_OK : _q_cm_check_msg_header(p, n);
  {
    std::lock_guard<QKernelMutex> lk(g_stats_mx);
    g_stats.last_header_result = check;
  }
  bool valid = check == Q_CM_OK;
  if (!valid) IAP_TRACE(4, "                      <========== ?????, and return error by callback function ");
  // A bad header is not refused yet: the reset and address-conflict states come first, so a broken
  // datagram that arrives in one of them is counted under that state.
  if (get_app_hw_reset_flag()) {
    vx::printf("___[CM] Discard message while app_hw_reset() is processing !!\n");
    verdict(Q_CM_RECV_RESETTING);
    return;
  }
  if (get_ip_conflict_info()) {
    vx::printf("___[CM] Discard system message because IP Conflict !!\n");
    send_event_syslog(1, "Discard system message because IP Conflict !!");
    verdict(Q_CM_RECV_IP_CONFLICT);
    return;
  }
  if (pclink) {
    q_cm_pclink_door().frame(cm, p, n, ip, port);
    verdict(Q_CM_RECV_PCLINK);
    return;
  }
  if (!valid) {
    trace_fields(p, n, 4);
    IAP_TRACE(4, " -- invalid IAP packet received, so do not operate cb functions. ");
    verdict(Q_CM_RECV_BAD_HEADER);
    return;
  }
  // 6. the PBX manager's messages, from a configured server only
  uint8_t main_id = p[8];
  if (main_id == IAP_MAIN_ID_MANAGER) {
    // An accepted manager message does not end here. It goes on to the naming and sender steps
    // like the others, so its last verdict may be Q_CM_RECV_UNNAMED although it was acted on.
    if (q_cm_is_configured_server(ip)) {
      q_cm_iap_recv_abnormal_msg_cb(cm, p, n);
    } else {
      char text[96];
      struct in_addr a{htonl(ip)};
      char dotted[18];
      vx::inet_ntoa_b(a, dotted);
      std::snprintf(text, sizeof text, "[Refused manager msg] from %s, not a configured server", dotted);
      save_unknown_msg(text);
      verdict(Q_CM_RECV_MANAGER_REFUSED);
      return;
    }
  } else if (main_id != IAP_MAIN_ID_CALL) {
    // An unknown main id is logged but not refused; the body's class and sid decide what happens
    // to it.
    header_log("[Unknown msg3]", p, unknown_sink);
  }
  // 7. name the body
  uint8_t mid = n > 10 ? p[10] : 0;
  uint8_t sid = n > 11 ? p[11] : 0;
  if (mid == IAP_MID_NORMAL || mid == IAP_MID_LARGE) {
    // A sid without a name is dropped before the tables are looked at. A new handler therefore
    // needs a name in iap_message_name besides its table entry.
    const char* name = iap_message_name(mid, sid);
    if (name) {
      IAP_TRACE(1, "                      <========== %20s, sid=0x%02x ", name, sid);
    } else {
      IAP_TRACE(4, "                      <========== %20s, sid=0x%02x ",
                mid == IAP_MID_NORMAL ? "??? maybe normal event " : "??? maybe large event ", sid);
      valid = false;
    }
  } else {
    IAP_TRACE(4, "                      <========== ?????, mid = 0x%02x ", mid);
    valid = false;
  }
  trace_fields(p, n, valid ? 1 : 4);
  if (!valid) {
    IAP_TRACE(4, " -- invalid IAP packet received, so do not operate cb functions. ");
    verdict(Q_CM_RECV_UNNAMED);
    return;
  }
  // 10. only the server in use, a version check from a configured server, or
  // the add-on module during its set-up
  if (ip != cm->server_ip) {
    bool version_check = mid == IAP_MID_LARGE && sid == IAP_SID_LARGE_VERS_CHECK && q_cm_is_configured_server(ip);
    bool aom = cm->aom_setup && ip == q_cm_aom_address();
    if (!version_check && !aom) {
      verdict(Q_CM_RECV_FOREIGN);
      return;
    }
  }
  // The body starts at the class byte: p[10] and p[11] above are body[0] and body[1] in the
  // handlers.
  q_cm_recv_msg_cb(cm, p + IAP_HEADER_SIZE, n - IAP_HEADER_SIZE);
}
}  // namespace

// Looks up the handler by class and sid. Apart from bad arguments it answers Q_CM_OK whatever the
// handler returned; the handler's own result goes to the statistics only.
int q_cm_recv_msg_cb(QCm* cm, const uint8_t* body, int length) {
  if (!cm || !body || length < 1) {
    q_assert_failed("cm && msg && length > 0", __FILE__, __LINE__);
    return Q_CM_ERR_ARGS;
  }
  // Before the first PHONE_START the telephone expects nothing from a PBX. The add-on module's
  // set-up talks before that, so aom_mode lifts the rule.
  if (!phone_start_first_send && !cm->aom_mode) {
    vx::printf("\nq_cm_recv_msg_cb :: phone_start_first_send == FALSE  return!!!\n");
    verdict(Q_CM_RECV_BEFORE_START);
    return Q_CM_OK;
  }
  uint8_t mid = body[0];
  uint8_t sid = length > 1 ? body[1] : 0;
  // The date and the link test do not raise the busy flag. Other messages do, even when no handler
  // is found for them.
  bool quiet = (mid == IAP_MID_NORMAL && sid == IAP_SID_NORMAL_DGP_DATE) ||
               (mid == IAP_MID_LARGE && sid == IAP_SID_LINK_TEST);
  if (!quiet) set_busy_by_svr_flag();
  QCmMsgHandler h = nullptr;
  // The NORMAL table starts at IAP_NORMAL_FIRST_SID (0x0F), so sid 0x11 uses entry 2. A NORMAL or
  // LARGE sid outside its range leaves h null and writes no log entry.
  if (mid == IAP_MID_NORMAL && sid >= IAP_NORMAL_FIRST_SID && sid < IAP_NORMAL_FIRST_SID + IAP_NORMAL_HANDLERS) {
    IAP_TRACE(3, "     .... _cm_recv_normal_func[%d]", sid - IAP_NORMAL_FIRST_SID);
    h = _cm_recv_normal_func[sid - IAP_NORMAL_FIRST_SID];
  } else if (mid == IAP_MID_LARGE && sid < IAP_LARGE_DISPATCHED) {
    IAP_TRACE(3, "     .... _cm_recv_large_func[%d]", sid);
    h = _cm_recv_large_func[sid];
  } else if (mid != IAP_MID_NORMAL && mid != IAP_MID_LARGE) {
    IAP_TRACE(4, "UNKOWN MESSAGE ID!!!");
    char text[64];
    std::snprintf(text, sizeof text, "[Unknown msg2] mid:%02x sid:%02x", mid, sid);
    save_unknown_msg(text);
  }
  // An empty table entry is no error: the result is 0 and the verdict is still
  // Q_CM_RECV_DISPATCHED.
  int r = h ? h(cm, body, length) : 0;
  {
    std::lock_guard<QKernelMutex> lk(g_stats_mx);
    g_stats.last_handler_result = r;
  }
  verdict(Q_CM_RECV_DISPATCHED);
  return Q_CM_OK;
}

int q_cm_iap_recv_abnormal_msg_cb(QCm* cm, const uint8_t* p, int length) {
  switch (p[9]) {
    case IAP_MGR_RESTART:
      header_log("[Rcv restart_msg]", p, log_sink);
      q_cm_msg_ipphone_restart(cm);
      break;
    case IAP_MGR_DOWNLOAD: {
      int r = q_cm_msg_download_req(cm, p + IAP_DOWNLOAD_ADDR_AT, length - IAP_DOWNLOAD_ADDR_AT);
      // Locked only after the download has returned, so the statistics stay readable while it
      // runs.
      std::lock_guard<QKernelMutex> lk(g_stats_mx);
      g_stats.last_handler_result = r;
      break;
    }
    case IAP_MGR_QOS:
      // the type-of-service value is taken in the IAP family only
      if (get_protocol_type() == Q_CM_PROTOCOL_IAP) q_cm_msg_qos_set(p[7]);
      break;
    default: header_log("[Unknown msg1]", p, unknown_sink); break;
  }
  return Q_CM_OK;
}

// During a call the first restart message is only noted in first_wrong_restart_msg; a second one
// is carried out. Outside a call the note is cleared and the restart goes ahead at once. Nothing
// is sent here: the telephone is silenced, marked unregistered and given a waiting time. Other
// families than IAP ignore the message.
int q_cm_msg_ipphone_restart(QCm* cm) {
  if (get_protocol_type() != Q_CM_PROTOCOL_IAP) return Q_CM_OK;
  save_log_msg("IPT Manager Restart Msg received!!!");
  uint32_t s = cm->state;
  if (s == Q_CM_STATE_CONNECTED || s == Q_CM_STATE_CONFERENCING || s == Q_CM_STATE_PROG_CONF) {
    if (first_wrong_restart_msg == 0) {
      first_wrong_restart_msg = 1;
      return Q_CM_OK;
    }
  } else {
    first_wrong_restart_msg = 0;
  }
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  cm_send_to_dsp_message(1, 0, 0);  // tones off on channel 0
  pm_ring_off();
  for (uint32_t led : {0x7Du, 0x78u, 0x79u, 0x7Au, 0x7Eu}) cm_send_to_led_message(3, led, 0, 0);
  // The MAC bytes, taken as signed, give the seed, so one telephone draws the same wait each time
  // while others can draw different ones. draw() % 10 + 1 lies between 1 and 10.
  int seed = 0;
  for (uint8_t b : cm->mac) seed += (int8_t)b;
  std::minstd_rand draw((unsigned)seed);  // a generator of this one use
  QCmRestartState& r = q_cm_restart_state();
  r.random_waiting_time = (uint32_t)(draw() % 10 + 1);
  vx::printf("q_cm_msg_ipphone_restart... delay = %d\n", (int)r.random_waiting_time);
  r.phone_reregist_count = 0;
  // Stored last and with release order: whoever sees the flag through an acquire load also sees
  // the waiting time and the cleared count.
  __atomic_store_n(&r.ipt_manager_restart, 1, __ATOMIC_RELEASE);
  return Q_CM_OK;
}

// Must be called with the CM lock held, because it gives the lock back and takes it again. Answers
// 200 for text that is no usable address, 201 when no image was written, and 1 when another
// upgrade is already running.
int q_cm_msg_download_req(QCm* cm, const uint8_t* data, int length) {
  if (get_protocol_type() != Q_CM_PROTOCOL_IAP) return Q_CM_OK;
  if (!cm || !data) return Q_CM_ERR_MISSING;
  if (length < IAP_DOWNLOAD_ADDR_LEN) return Q_CM_ERR_LENGTH;
  char server[IAP_DOWNLOAD_ADDR_LEN + 1];
  std::memcpy(server, data, IAP_DOWNLOAD_ADDR_LEN);
  server[IAP_DOWNLOAD_ADDR_LEN] = 0;
  IAP_TRACE(3, "               TFTP Server = %s", server);
  // the address text names the TFTP server: a dotted address and nothing else
  uint32_t a = vx::inet_addr(server);
  if (a == 0xFFFFFFFFu || a == 0) {
    vx::printf("[q_cm_msg_download_req] not a TFTP server address: the request is refused\n");
    return 200;
  }
  if (cm->upgrade_timer) cm->upgrade_timer = nullptr;
  // This flag, not the lock, keeps a second upgrade out, since the lock is free during the
  // transfer. The version check tests the same flag.
  if (cm->is_upgrading) return Q_CM_OK;
  __atomic_store_n(&cm->is_upgrading, 1, __ATOMIC_RELAXED);
  q_cm_ind_ca_upgrade(cm, 3, "Upgrade Started\n- Version Mismatch -");
  stop_doreclaim_task();
  // the procedure writes only images whose signature checks out; the keys
  // and ticks of the other task go on meanwhile
  q_cm_unlock(cm);
  int written = kp_upgrade_by_tftp(server);
  q_cm_lock(cm);
  // Clearing the flag lets a later request try again.
  if (!written) {
    __atomic_store_n(&cm->is_upgrading, 0, __ATOMIC_RELAXED);
    return 201;
  }
  save_log_msg("[BOOT] Reboot cause of Upgrade by System(IAP download Req Msg)");
  q_cm_unlock(cm);
  q_vxworks_task_delay(3000);
  app_hw_reset("[q_cm_msg_download_req]UPGRADE BY SYSTEM(IAP Msg)");
  q_cm_lock(cm);
  return Q_CM_OK;
}

namespace {
int no_frame(QCm*, const uint8_t*, int, uint32_t, uint16_t) { return 0; }
void no_caller(QCm*, const uint8_t*) {}
void no_sms_received(QCm*, const uint8_t*, const uint8_t*) {}
void no_sms_answered(QCm*) {}
int no_sms_from_pc() { return 0; }
int no_to_applications(QCm*, uint32_t) { return 0; }
// each entry on its own: a registration never tears a call in another task
struct PcLinkEntries {
  std::atomic<decltype(QCmPcLinkDoor::frame)> frame{no_frame};
  std::atomic<decltype(QCmPcLinkDoor::caller)> caller{no_caller};
  std::atomic<decltype(QCmPcLinkDoor::sms_received)> sms_received{no_sms_received};
  std::atomic<decltype(QCmPcLinkDoor::sms_answered)> sms_answered{no_sms_answered};
  std::atomic<decltype(QCmPcLinkDoor::sms_from_pc)> sms_from_pc{no_sms_from_pc};
  std::atomic<decltype(QCmPcLinkDoor::to_applications)> to_applications{no_to_applications};
} g_pclink;
// Puts the do-nothing function in place of a null, so an entry can be called without a test.
template <class F>
void put(std::atomic<F>& entry, F f, F none) {
  entry.store(f ? f : none);
}
}  // namespace

// A null table is treated as a table of nulls and so unregisters everything. The entries are
// stored one after another: a reader in another task may see new and old ones mixed, but each one
// whole.
void q_cm_pclink_door_register(const QCmPcLinkDoor* door) {
  QCmPcLinkDoor d = door ? *door : QCmPcLinkDoor{};
  put(g_pclink.frame, d.frame, no_frame);
  put(g_pclink.caller, d.caller, no_caller);
  put(g_pclink.sms_received, d.sms_received, no_sms_received);
  put(g_pclink.sms_answered, d.sms_answered, no_sms_answered);
  put(g_pclink.sms_from_pc, d.sms_from_pc, no_sms_from_pc);
  put(g_pclink.to_applications, d.to_applications, no_to_applications);
}

// Loads a copy of the entries. Fetch it for each use, as recv_datagram does; a copy that is kept
// misses later registrations.
QCmPcLinkDoor q_cm_pclink_door() {
  return {g_pclink.frame.load(),        g_pclink.caller.load(),      g_pclink.sms_received.load(),
          g_pclink.sms_answered.load(), g_pclink.sms_from_pc.load(), g_pclink.to_applications.load()};
}
