// IAP sending: the trace of each message, the link-down and address-conflict
// rules, the alternation of the link tests between the signalling and the
// voice port, and the PBX-manager test tools of the shell.
#include "pform/application/dsp/rtp_manager.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"

#include <atomic>
#include <cstring>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-qlib/core/q_sock.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "target/shell.h"
#include "vx_io.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/eth_hooks.h"
#include "vx_net.h"

namespace {
// Checks, traces and sends finished datagrams; it does not alter their bytes, except in the
// manager tools, which build their own. The main path tests for an address conflict, then the
// arguments, traces, tests the link and finally picks a socket, which for link tests depends on a
// toggle kept per protocol family. The voice-port socket is opened on demand and given back after
// each test, whereas the socket of iap_send_widemsg_to_system stays open once bound. The toggles
// and both descriptors are atomics shared by all callers.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// 0 means the next link test takes the voice port, 1 the signalling socket. The KP toggle below
// reads the same way.
std::atomic<uint32_t> g_toggle_iap{0};
std::atomic<uint32_t> g_toggle_kp{0};
// Holds only a socket opened here, or -1; the RTP task's descriptor is never stored, so it cannot
// be closed by kp_close_media_fd.
std::atomic<int> g_media_fd{-1};
std::atomic<int> g_wide_fd{-1};

void trace_send(const uint8_t* p, int length) {
  uint8_t mid = length > 10 ? p[10] : 0;
  uint8_t sid = length > 11 ? p[11] : 0;
  const char* name = iap_message_name(mid, sid);
  // Messages without a known name are traced at level 4 instead of 1, and their header dump
  // follows at the same level.
  int level = name ? 1 : 4;
  if (name) IAP_TRACE(1, " %20s ==========>                       sid=0x%02x", name, sid);
  else IAP_TRACE(4, " %20s ==========>                       sid=0x%02x  ... %s ", "????", sid, "????");
  // The header trace reads ten bytes unconditionally, so a shorter datagram gets the summary line
  // alone.
  if (length < IAP_HEADER_SIZE) return;
  iap_trace_header("Send", p, length, level);
}

// Opens and releases around a single send, so that port 9000 is not kept between link tests. If no
// socket can be had the result is -1, and the release then finds nothing to close.
int send_via_media(const uint8_t* p, int length, uint32_t ip, uint16_t port) {
  int mfd = kp_get_media_fd();
  int r = mfd >= 0 ? q_sock_dgram_send(mfd, p, length, ip, port) : -1;
  kp_close_media_fd();
  return r;
}

// One datagram from a fresh UDP socket with broadcast allowed, closed after.
int manager_send(const char* ip, const uint8_t* p, int length) {
  // A null address takes the value inet_addr returns for unreadable text, so both end in -1 at the
  // send below without a datagram.
  uint32_t a = ip ? vx::inet_addr(ip) : 0xFFFFFFFFu;
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    vx::printf("send_udp_packet(), socket()\n");
    return -1;
  }
  int on = 1;
  vx::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(IAP_SIGNAL_PORT);
  // Already in network order from inet_addr, hence no htonl here, unlike server_ip further down.
  to.sin_addr.s_addr = a;
  int r = a == 0xFFFFFFFFu ? -1 : vx::sendto(s, p, (size_t)length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (r < 0) vx::printf("send_restart_packet(), sendto()\n");
  vx::close(s);
  return r;
}

// Builds a manager packet and returns its length, so the call can stand as the length argument of
// manager_send; arguments are evaluated before that function runs, so the buffer is filled in
// time.
int manager_packet(uint8_t* p, uint16_t length, uint8_t stask, uint8_t main_id, uint8_t sub_id) {
  std::memset(p, 0, length);
  IapHeader h = iap_header_decode(_header);
  h.port = IAP_PORT_UNASSIGNED;
  h.length = length;
  h.dtask = IAP_DTASK_REGIST;
  // An stask of 0 means keeping the template's 0x8B.
  if (stask) h.stask = stask;
  h.main_id = main_id;
  h.sub_id = sub_id;
  iap_header_encode(p, h);
  // The ten-byte packet has no body, and writing one would run past its array.
  if (length >= 12) {
    p[10] = IAP_MID_LARGE;
    p[11] = IAP_SID_LINK_TEST;
  }
  return length;
}
}  // namespace

void iapPrint_sendfunction(const char* name) { IAP_TRACE(3, "%s", name); }

// The conflict test comes before all others and returns 1, so callers that treat results below 1
// as failures see a discarded message as sent.
int IAP_netpacket_send(int fd, const uint8_t* p, int length, uint32_t ip, uint16_t port) {
  if (get_ip_conflict_info()) {
    vx::printf("___[CM] Discard CM to IAP message because IP Conflict !!\n");
    send_event_syslog(1, "Discard CM to IAP message because IP Conflict  !!");
    return 1;
  }
  if (!p || length < 1) return -1;
  // Traced before the link test, so a message in the trace has not necessarily left the telephone.
  trace_send(p, length);
  QCm* cm = q_cm_get_handle();
  if (__atomic_load_n(&cm->link_up, __ATOMIC_RELAXED) != 1) {
    IAP_TRACE(4, "Network Disconected,,, so Can't send Packet Event");
    return -1;
  }
  uint8_t sid = length > 11 ? p[11] : 0;
  // Only byte 11 is looked at, not the class in byte 10.
  if (sid == IAP_SID_LINK_TEST) {
    if (get_protocol_type() == Q_CM_PROTOCOL_IAP) {
      // fetch_xor returns the old value: the first test sees 0, leaves 1 and uses the voice port;
      // the second sees 1, leaves 0 and uses the signalling socket. The flip stands even if the
      // send fails, so the next test tries the other port.
      if (g_toggle_iap.fetch_xor(1) == 0) {
        vx::printf("\n send wide link test... media port = %d\n", IAP_MEDIA_PORT);
        return send_via_media(p, length, ip, port);
      }
      vx::printf("\nsend wide link test... signal port = %d\n", IAP_SIGNAL_PORT);
      return q_sock_dgram_send(fd, p, length, ip, port);
    }
    // The place mode is tested first, so in other modes the toggle stays untouched and the test
    // uses the signalling socket.
    if (get_place_mode() == 1 && g_toggle_kp.fetch_xor(1) == 0) return send_via_media(p, length, ip, port);
  }
  return q_sock_dgram_send(fd, p, length, ip, port);
}

uint32_t q_cm_linktest_toggle_iap() { return g_toggle_iap.load(); }
uint32_t q_cm_linktest_toggle_kp() { return g_toggle_kp.load(); }
void q_cm_linktest_toggles_reset() {
  g_toggle_iap.store(0);
  g_toggle_kp.store(0);
}

int init_socket_for_rtp() {
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    vx::printf("tx_media_port_with_kp_system : socket error for manager_info_index\n");
    return -1;
  }
  int on = 1;
  // Has to be set before bind to have an effect on it.
  vx::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // the voice port's datagrams carry the voice packets' type of service
  int tos = kp_get_tos();
  // With the KP family a value of 0 is kept as it is.
  if (tos == 0 && get_protocol_type() == Q_CM_PROTOCOL_IAP) tos = main_mcb.network.tos_value;
  vx::setsockopt(s, IPPROTO_IP, IP_TOS, &tos, sizeof tos);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(IAP_MEDIA_PORT);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    vx::close(s);
    vx::printf("tx_with_media_kp_system : binding error for kp server\n");
    return -1;
  }
  return s;
}

// The result may belong to the RTP task, so callers must release it through kp_close_media_fd and
// never close it themselves.
int kp_get_media_fd() {
  // while a call's RTP socket holds the voice port, the link test goes through it
  if (get_rtp_status() == 1 && get_rtp_fd() >= 0) return get_rtp_fd();
  int fd = g_media_fd.load();
  if (fd >= 0) return fd;
  fd = init_socket_for_rtp();
  // A failure stores -1, so the next call tries again.
  g_media_fd.store(fd);
  return fd;
}

int kp_close_media_fd() {
  // The exchange hands the descriptor to one caller only, so two releases at once cannot close it
  // twice.
  int fd = g_media_fd.exchange(-1);
  if (fd >= 0) {
    vx::close(fd);
    return 1;
  }
  return get_rtp_status() == 1 ? 0 : 1;  // the RTP socket is left alone
}

int send_restart_packet(const char* ip) {
  uint8_t p[18];
  return manager_send(ip, p, manager_packet(p, 18, 0, IAP_MAIN_ID_MANAGER, IAP_MGR_RESTART));
}

int send_qos_value(const char* ip, int value) {
  uint8_t p[10];
  manager_packet(p, 10, 0, IAP_MAIN_ID_MANAGER, IAP_MGR_QOS);
  // Written after the header because passing 0 as stask would leave 0x8B here. Only the low eight
  // bits of the value travel.
  p[7] = (uint8_t)value;
  return manager_send(ip, p, 10);
}

int send_srtp_onoff(const char* ip, int value) {
  uint8_t p[18];
  // The value travels in sub_id, cut to eight bits; main_id alone marks the message.
  return manager_send(ip, p, manager_packet(p, 18, 0, IAP_MGR_SRTP, (uint8_t)value));
}

// Returns 1 or 0, not a byte count. The local port stays the server_port of the first successful
// call, while the destination is read from cm each time.
int iap_send_widemsg_to_system(QCm* cm, const uint8_t* packet, int length) {
  int fd = g_wide_fd.load();
  if (fd < 0) {
    fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
      vx::printf("make_socket_for_kp : socket error for manager_info_index\n");
      return 0;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(cm->server_port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (vx::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      vx::printf("make_socket_for_kp : binding error for kp server\n");
      vx::close(fd);
      return 0;
    }
    // Stored only once bound, so a failed attempt is repeated on the next call.
    g_wide_fd.store(fd);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(cm->server_port);
  to.sin_addr.s_addr = htonl(cm->server_ip);
  return vx::sendto(fd, packet, (size_t)length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0;
}

void q_cm_send_shell_register() {
  sim::shell_add_symbol("send_restart_packet", &send_restart_packet);
  sim::shell_add_symbol("send_qos_value", &send_qos_value);
  sim::shell_add_symbol("send_srtp_onoff", &send_srtp_onoff);
}
