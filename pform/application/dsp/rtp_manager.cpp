// The RTP sessions, their tasks and the DSP's voice FIFOs (see
// rtp_manager.h). The table is written by the controlling task and read by
// the sending, receiving and RTCP tasks without a lock: an entry is marked in
// use only after its sockets exist and its receive task runs, and marked
// free before its sockets are closed.
#include "pform/application/dsp/rtp_manager.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "mxp.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_dtmf.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/dsp/rtcp_report.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/audio_action.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/net/eth_hooks.h"
#include "vx_io.h"
#include "target/boot.h"
#include "vx_net.h"

rtp_session_entry manager_info[RTP_SESSIONS];
int g_RTP_index = 0;
int g_RTCP_index = 0;

namespace {

uint32_t media_rtp_status = 0;
rtp_ctrl_msg g_ctrl_ring[RTP_CTRL_RING];
int g_ctrl_next = 0;
bool g_first_init = true;
std::atomic<bool> g_replay_logged{false};
// Given when a session opens: the send task waits on it while no session
// is open, its report timer is off and the DSP has handed it nothing.
SEM_ID g_tx_wake = nullptr;

struct Counters {
  std::atomic<uint32_t> sent{0}, send_errors{0}, received{0}, dropped_source{0}, dropped_auth{0},
      protect_errors{0}, unprotect_errors{0}, fifo_full{0}, events_sent{0};
} g_count;

// A new power-on of the target: no session, no task, no semaphore.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             std::memset(manager_info, 0, sizeof manager_info);
                             for (auto& e : manager_info) e.rtp_socket = e.rtcp_socket = -1;
                             g_first_init = true;
                             media_rtp_status = 0;
                             g_semMutex_tx = g_semMutex_rx = nullptr;
                             g_tx_wake = nullptr;
                           }),
                           true);

int spy() { return get_rtpspykey(); }

bool rtp_any_session_open() {
  for (auto& e : manager_info)
    if (e.in_use) return true;
  return false;
}

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

sockaddr_in to_host(const rtp_sockaddr& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  std::memcpy(&s.sin_port, a.b + 2, 2);
  std::memcpy(&s.sin_addr.s_addr, a.b + 4, 4);
  return s;
}

void addr_text(const rtp_sockaddr& a, char* out) {
  in_addr ia{};
  ia.s_addr = rtp_addr_ip(a);
  vx::inet_ntoa_b(ia, out);
}

rtp_sockaddr port_plus_one(const rtp_sockaddr& a) {
  rtp_sockaddr r = a;
  uint16_t p = uint16_t(rtp_addr_port(a) + 1);
  r.b[2] = uint8_t(p >> 8);
  r.b[3] = uint8_t(p);
  return r;
}

bool same_remote(const rtp_sockaddr& a, const rtp_sockaddr& b) { return std::memcmp(a.b + 2, b.b + 2, 6) == 0; }

// The IP type of service of the voice sockets: the network set-up's value
// (the one store the PBX's DSP value also writes), or under the IAP family
// the control block's voice TOS when that is 0.
int voice_tos(int set_up) {
  int tos = set_up;
  if (tos == 0 && platform_protocol_type() == 0) tos = main_mcb.network.tos_value;
  return tos;
}

void rx_entry(intptr_t index, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
              intptr_t) {
  rtp_rx_task(index);
}
void rtcp_entry(intptr_t index, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t) {
  rtcp_rx_task(index);
}

void close_entry(int i) {
  if (manager_info[i].in_use) rtp_close(i);
}

}  // namespace

uint32_t rtp_addr_ip(const rtp_sockaddr& a) {
  uint32_t ip;
  std::memcpy(&ip, a.b + 4, 4);
  return ip;
}
uint16_t rtp_addr_port(const rtp_sockaddr& a) { return be16(a.b + 2); }
rtp_sockaddr rtp_addr_make(uint32_t ip, uint16_t port) {
  rtp_sockaddr a{};
  a.b[0] = 16;
  a.b[1] = AF_INET;
  a.b[2] = uint8_t(port >> 8);
  a.b[3] = uint8_t(port);
  std::memcpy(a.b + 4, &ip, 4);
  return a;
}

// ------------------------------------------------------------ start-up

void initRTPTask() {
  if (g_first_init) {
    g_first_init = false;
    for (auto& e : manager_info) e.in_use = 0;
    // the library is the process's: it is set up once however often the target restarts
    static srtp_err_status_t st = srtp_init();
    if (st == srtp_err_status_ok) logMsg("srtp_init(): Success\n");
    else logMsg("srtp_init(): Error!-> err code: %d\n", (intptr_t)st);
    logMsg("Tx/RX semaphore initialization\n");
    if (!g_semMutex_tx) g_semMutex_tx = semBCreate(SEM_Q_PRIORITY, SEM_FULL);
    if (!g_semMutex_rx) g_semMutex_rx = semBCreate(SEM_Q_PRIORITY, SEM_FULL);
    if (!g_tx_wake) g_tx_wake = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  } else {
    logMsg("srtp_init() is already called \n");
  }
  XtCreate("RTPT", 4, 16384, rtp_tx_task, 0);
  initRTCPReportSR();
  makeRTCPReportBYE();
}

// ------------------------------------------------------------ commands

int rtp_manager_command(int command, int tcid, const uint32_t* local_block, const uint32_t* remote_block,
                        int packet_time, int direction, int mode) {
  uint8_t block[44] = {};
  if (local_block) std::memcpy(block, local_block, 16);
  if (remote_block) std::memcpy(block + 16, remote_block, 16);
  uint32_t tail[3] = {uint32_t(packet_time), uint32_t(direction), uint32_t(mode)};
  std::memcpy(block + 32, tail, 12);
  return rtp_manager_control(uint16_t(command), uint8_t(tcid), block);
}

int rtp_manager_control(uint16_t command, uint8_t tcid, const uint8_t* block) {
  rtp_ctrl_msg& m = g_ctrl_ring[g_ctrl_next];
  g_ctrl_next = (g_ctrl_next + 1) % RTP_CTRL_RING;
  std::memset(&m, 0, sizeof m);
  m.command = command;
  m.tcid = tcid;
  if (block) {
    std::memcpy(m.local_rtp.b, block, 16);
    std::memcpy(m.remote_rtp.b, block + 16, 16);
    uint32_t tail[3];
    std::memcpy(tail, block + 32, 12);
    m.ptime = tail[0];
    m.direction = tail[1];
    m.mode = tail[2];
  }
  m.local_rtcp = port_plus_one(m.local_rtp);
  m.remote_rtcp = port_plus_one(m.remote_rtp);
  show_current_info(m, command);

  if (command == RTP_CMD_START) {
    // a stream already running to the same remote stays; one to another remote closes every session
    int first = -1;
    for (int i = 0; i < RTP_SESSIONS; ++i)
      if (manager_info[i].in_use && first < 0) first = i;
    if (first >= 0) {
      Xspy(spy(), XSPY_EVENT, "Now RTP Running... ");
      if (same_remote(manager_info[first].ctrl.remote_rtp, m.remote_rtp)) {
        Xspy(spy(), XSPY_EVENT, "### Same Network Information\n");
        return 0;
      }
      Xspy(spy(), XSPY_EVENT, "### Other Network Information....\n");
      Xspy(spy(), XSPY_EVENT, "### Close All RTP\n");
      for (int i = 0; i < RTP_SESSIONS; ++i) close_entry(i);
    }
    // a free entry of the session table
    int index = -1;
    for (int i = 0; i < RTP_SESSIONS && index < 0; ++i)
      if (!manager_info[i].in_use) index = i;
    if (index < 0) {
      Xspy(spy(), XSPY_MINOR, "RTP:TCID(%d):There is no useful index for RTP control", tcid);
      return 0;
    }
    // a new stream of mode 0 replaces the sessions of its channel
    if (m.mode == 0)
      for (int i = 0; i < RTP_SESSIONS; ++i)
        if (manager_info[i].in_use && manager_info[i].ctrl.tcid == m.tcid) close_entry(i);
    // the RTP and RTCP sockets of the session
    if (!make_socket_for_rtp(m.local_rtp, m.remote_rtp, index)) return 1;
    make_socket_for_rtcp(m.local_rtcp, m.remote_rtcp, index);
    // the entry takes the request and its logical channel
    rtp_session_entry& e = manager_info[index];
    e.ctrl = m;
    // what the session must be protected with is fixed here, never read from
    // the SRTP state the stop of the call clears before the session closes
    e.srtp = g_sec_servs;
    e.logical_channel = m.tcid + 1;
    if (m.mode == 1) e.logical_channel = m.tcid ? 1 : 2;
    // the session's receivers start
    rtp_open(index);
    return 1;
  }
  if (command == RTP_CMD_STOP) {
    bool remote_zero = rtp_addr_ip(m.remote_rtp) == 0;
    for (int i = 0; i < RTP_SESSIONS; ++i) {
      rtp_session_entry& e = manager_info[i];
      if (!e.in_use || e.ctrl.tcid != m.tcid) continue;
      if (m.mode == 0) {
        if (remote_zero || same_remote(e.ctrl.remote_rtp, m.remote_rtp)) {
          rtp_close(i);
          break;
        }
      } else if (m.mode == 1) {
        if (e.logical_channel == 2) {
          rtp_close(i);
          break;
        }
      } else if (m.mode == 2) {
        if (e.logical_channel == 2) e.logical_channel = 1;
        else rtp_close(i);
      } else {
        rtp_close(i);
      }
    }
    return 1;
  }
  if (command == RTP_CMD_CHANGE) {
    for (auto& e : manager_info)
      if (e.in_use && e.ctrl.tcid == m.tcid) e.ctrl.direction = m.direction;
    return 1;
  }
  return 1;
}

int make_socket_for_rtp(const rtp_sockaddr& local, const rtp_sockaddr&, int index) {
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    Xspy(spy(), XSPY_MINOR, "make_socket_for_rtp : socket error for manager_info_index(%d)", index);
    return 0;
  }
  int set_up = kp_get_tos();
  int tos = voice_tos(set_up);
  vx::printf("make_socket_for_rtp, kp_mcb.tos = %d, tos value = %d\n", set_up, tos);
  int v = tos;
  vx::setsockopt(s, IPPROTO_IP, IP_TOS, &v, sizeof v);
  sockaddr_in a = to_host(local);
  if (vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    Xspy(spy(), XSPY_MINOR, "make_socket_for_rtp : binding error for manager_info_index(%d)", index);
    vx::close(s);
    return 0;
  }
  manager_info[index].rtp_socket = s;
  g_RTP_index = index;
  media_rtp_status = 1;
  return 1;
}

int make_socket_for_rtcp(const rtp_sockaddr& local, const rtp_sockaddr&, int index) {
  manager_info[index].rtcp_socket = -1;
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    Xspy(spy(), XSPY_MINOR, "make_socket_for_rtcp : socket error for manager_info_index(%d)", index);
    return 0;
  }
  sockaddr_in a = to_host(local);
  if (vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    Xspy(spy(), XSPY_MINOR, "make_socket_for_rtcp : binding error for manager_info_index(%d)", index);
    vx::close(s);
    return 0;
  }
  manager_info[index].rtcp_socket = s;
  g_RTCP_index = index;
  return 1;
}

void rtp_open(int index) {
  rtp_session_entry& e = manager_info[index];
  dsp_tone_off(0);
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", "tRTPRX", index);
  e.rx_task = taskSpawn(name, 3, VX_FP_TASK, 16384, rx_entry, index);
  if (e.rx_task == ERROR || e.rx_task == 0) {
    e.rx_task = 0;
    Xspy(spy(), XSPY_MINOR, "RTP:rtp_open()-error in create rx task");
  }
  // digits typed before this session are not signalled into it
  mDTMF_ClearPending();
  e.in_use = e.rx_task ? 1 : 0;
  std::snprintf(name, sizeof name, "%s%d", "rtcp", index);
  e.rtcp_task = taskSpawn(name, 4, VX_FP_TASK, 4096, rtcp_entry, index);
  if (e.rtcp_task == ERROR || e.rtcp_task == 0) {
    e.rtcp_task = 0;
    Xspy(spy(), XSPY_MINOR, "RTP:rtcp_open()-error in create rx task");
  }
  initRTCPReportSR();
  open_generateRTCPpacket_timer(5000);
  if (g_tx_wake) semGive(g_tx_wake);
}

void rtp_close(int index) {
  rtp_session_entry& e = manager_info[index];
  if (e.rx_task && taskIdVerify(e.rx_task) == OK) {
    taskDelete(e.rx_task);
    if (e.rtcp_task) taskDelete(e.rtcp_task);
  }
  e.rx_task = e.rtcp_task = 0;
  e.in_use = 0;
  close_generateRTCPpacket_timer();
  makeRTCPReportBYE();
  if (e.rtcp_socket >= 0 && !rtp_send_all(e.rtcp_socket, drn_rtcp_bye, RTCP_BYE_BYTES, e.ctrl.remote_rtcp))
    vx::printf("Error in sending rtcp(bye)\n");
  dsp_stats_req(0, 2, 0, 1);
  if (e.rtcp_socket >= 0) vx::close(e.rtcp_socket);
  e.rtcp_socket = -1;
  vx::close(e.rtp_socket);
  e.rtp_socket = -1;
  media_rtp_status = 0;
}

bool rtp_send_all(int socket, const uint8_t* data, int length, const rtp_sockaddr& to) {
  sockaddr_in a = to_host(to);
  int done = 0;
  while (done < length) {
    int n = vx::sendto(socket, data + done, size_t(length - done), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n < 0) return false;
    done += n;
    if (done < length) taskDelay(1);
  }
  return true;
}

// ------------------------------------------------------------ sending

void rtp_tx_task(intptr_t) {
  for (;;) rtp_manager_tx_polling();
}

void rtp_manager_tx_polling() {
  static bool cleared = false;
  alignas(4) static uint8_t fifo[RTP_FIFO_BUFFER];
  alignas(4) static uint8_t protect[RTP_PROTECT_BUFFER];
  int pause = sysClkRateGet() / 500;
  if (pause < 1) pause = 1;
  // the protection buffer is wiped once when SRTP comes on
  if (g_sec_servs && !cleared) {
    std::memset(protect, 0, sizeof protect);
    cleared = true;
  } else if (!g_sec_servs) {
    cleared = false;
  }
  rtcp_timer_poll();
  // what the DSP encoded since the last round
  dsp_gate_pass();
  int left = dsp_read_rtp_from_fifo(fifo);
  int at = 0;
  while (left >= 5) {
    // one record: its length, its channel and the voice packet
    int rec = be16(fifo + at);
    int channel = be16(fifo + at + 2) & 0x7FF;
    int plen = rec - 4;
    if (rec < 4 || rec > left) break;   // a broken record ends the round
    uint8_t* pkt = fifo + at + 4;
    rtp_session_entry* e = nullptr;
    for (auto& s : manager_info)
      if (s.in_use && s.logical_channel == uint32_t(channel) && (s.ctrl.direction & RTP_DIR_SEND)) {
        e = &s;
        break;
      }
    // a telephone event may take this voice packet's place
    bool replaced = false;
    if (main_mcb.dtmf_use && e && plen >= 12) {
      uint8_t header[12];
      std::memcpy(header, pkt, 12);
      if (mDTMF_SendCheck_sRTP(e->rtp_socket, header, e->ctrl.remote_rtp, e->srtp ? 1 : 0) == 0) {
        replaced = true;
        g_count.events_sent++;
      }
    }
    // the voice packet leaves, protected under SRTP (never unprotected)
    if (!replaced && e && plen > 0) {
      const uint8_t* out = pkt;
      int n = plen;
      bool ok = true;
      if (e->srtp) {
        if (plen + 16 <= RTP_PROTECT_BUFFER) {
          std::memcpy(protect, pkt, size_t(plen));
          int st = srtp_protect_tx(protect, &n);
          if (st != 0) {
            // no session (closed or being renewed) or a refusal: an
            // unprotected packet never leaves the telephone
            ok = false;
            g_count.protect_errors++;
            if (st == srtp_err_status_replay_fail) {
              if (!g_replay_logged.exchange(true))
                vx::printf("##rtp_manager_tx_polling - srtp_protect err status:%d\n", st);
            } else {
              vx::printf("tx_polling->srtp_protect err status:%d\n", st);
            }
          }
          out = protect;
        } else {
          ok = false;
        }
      }
      if (ok) {
        if (rtp_send_all(e->rtp_socket, out, n, e->ctrl.remote_rtp)) {
          g_count.sent++;
        } else {
          g_count.send_errors++;
          vx::printf("Error in sending rtp data\n");
        }
      }
    }
    // the next record starts at the next word
    int step = (rec + 3) & ~3;
    at += step;
    left -= step;
  }
  // Nothing to send and nothing that could be: no round until a session
  // opens (an idle telephone does not poll the DSP 500 times a second).
  if (at == 0 && g_tx_wake && !rtcp_timer_armed() && !rtp_any_session_open()) {
    semTake(g_tx_wake, WAIT_FOREVER);
    return;
  }
  taskDelay(pause);
}

// ------------------------------------------------------------ receiving

void rtp_rx_task(intptr_t index) {
  for (;;) {
    rtp_manager_rx_polling(int(index));
    taskDelay(2);
  }
}

void rtp_manager_rx_polling(int index) {
  static bool cleared[RTP_SESSIONS] = {};
  alignas(4) uint8_t record[4 + RTP_RX_MAX + 4];
  alignas(4) uint8_t secure[RTP_RX_MAX + 16];
  rtp_session_entry& e = manager_info[index];
  int s = e.rtp_socket;
  if (s < 0) return;
  // every packet waiting on the socket, without blocking
  for (;;) {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(s, &rd);
    timeval tv{0, 0};
    if (vx::select(s + 1, &rd, nullptr, nullptr, &tv) <= 0) return;
    if (!e.in_use || !(e.ctrl.direction & RTP_DIR_RECV)) return;
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    bool srtp = e.srtp != 0;
    if (srtp && !cleared[index]) {
      std::memset(record, 0, sizeof record);
      std::memset(secure, 0, sizeof secure);
      cleared[index] = true;
    } else if (!srtp) {
      cleared[index] = false;
    }
    // read the packet; under SRTP into the buffer it is checked in
    uint8_t* into = srtp ? secure : record + 4;
    int n = vx::recvfrom(s, into, RTP_RX_MAX, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n <= 0) continue;
    // only the far end's address and port: anything else is neither
    // unprotected nor played, and never reaches the receive figures
    if (from.sin_addr.s_addr != rtp_addr_ip(e.ctrl.remote_rtp) ||
        ntohs(from.sin_port) != rtp_addr_port(e.ctrl.remote_rtp)) {
      g_count.dropped_source++;
      continue;
    }
    if (srtp) {
      int st = srtp_unprotect_rx(secure, &n);
      if (st != 0) {
        // neither a forged nor a replayed packet is played; without a
        // session nothing is
        if (st != srtp_err_status_replay_fail)
          vx::printf("rtp_manager_rx_polling - srtp_unprotect err status:%d\n", st);
        g_count.unprotect_errors++;
        if (st == srtp_err_status_auth_fail) g_count.dropped_auth++;
        continue;
      }
      if (n <= 0) continue;
      std::memcpy(record + 4, secure, size_t(n));
    }
    g_count.received++;
    // a record for the DSP: length, channel and the packet
    int len = n + 4;
    record[0] = uint8_t(len >> 8);
    record[1] = uint8_t(len);
    uint16_t ch = uint16_t(0x7800 | (e.logical_channel & 0x7FF));
    record[2] = uint8_t(ch >> 8);
    record[3] = uint8_t(ch);
    int padded = (len + 3) & ~3;
    // into the DSP's voice FIFO, a few tries; a full FIFO is a DSP error
    int ok = 0;
    for (int attempt = 0; attempt < RTP_FIFO_WRITE_ATTEMPTS && !ok; ++attempt) {
      dsp_gate_pass();
      ok = dsp_write_rtp_to_fifo(record, padded);
      if (!ok)
        for (volatile int k = 0; k < 1000; ++k) {
        }
    }
    if (!ok) {
      g_count.fifo_full++;
      vx::printf("RTPTASK: Can't write rtp pkt to dsp\n");
      dsp_error_action_api();
      return;
    }
  }
}

// ------------------------------------------------------------ the voice FIFOs

int dsp_read_rtp_from_fifo(uint8_t* buffer) {
  if (!buffer || dsp2host_fifo_vfd == HPI_NO_FIFO) return 0;
  return dsp_read_fifo(dsp2host_fifo_vfd, buffer, RTP_FIFO_BUFFER);
}

int dsp_write_rtp_to_fifo(const uint8_t* record, int length) {
  if (!record || host2dsp_fifo_vfd == HPI_NO_FIFO) return 0;
  int r = dsp_write_fifo(host2dsp_fifo_vfd, record, length);
  return r == 1 ? 1 : 0;
}

// ------------------------------------------------------------ status and shell

void set_rtp_status(uint32_t flag) { media_rtp_status = flag; }
uint32_t get_rtp_status() { return media_rtp_status; }
int get_rtp_fd() { return manager_info[g_RTP_index].rtp_socket; }

void rtpc() {
  for (int i = 0; i < RTP_SESSIONS; ++i) {
    const rtp_session_entry& e = manager_info[i];
    Xspy(spy(), XSPY_EVENT, "RTP index = %d(TCID:%d, LC:%d, TX/RX:%02x) Status = %s", i, (int)e.ctrl.tcid,
         (int)e.logical_channel, (unsigned)e.ctrl.direction, e.in_use ? "Run" : "Stop");
  }
}

void show_current_info(const rtp_ctrl_msg& m, int command) {
  char l[18], r[18];
  addr_text(m.local_rtp, l);
  addr_text(m.remote_rtp, r);
  int k = spy();
  Xspy(k, XSPY_ENTER, " --------------------------------------");
  Xspy(k, XSPY_ENTER, "%s", command == 32 ? " [START RTP]" : command == 33 ? " [STOP RTP]" : " [CHANGE RTP]");
  Xspy(k, XSPY_ENTER, " Local  Addr = %s, Port = %d", l, rtp_addr_port(m.local_rtp));
  Xspy(k, XSPY_ENTER, " Remote Addr = %s, Port = %d", r, rtp_addr_port(m.remote_rtp));
  Xspy(k, XSPY_ENTER, " TCID = %d, RTP MODE    = %d", (int)m.tcid, (int)m.mode);
  const char* d;
  switch (m.direction) {
    case 1: d = "inactive"; break;
    case 2: d = "sendrecv"; break;
    case 3: d = "sendonly"; break;
    case 4: d = "recvonly"; break;
    default: d = "default-sendrecv"; break;
  }
  Xspy(k, XSPY_ENTER, " Direction = %s             ", d);
  Xspy(k, XSPY_ENTER, " --------------------------------------\n");
}

void sysSemBGet_70W() {}
void sysSemBRelease_70W() {}

rtp_counters rtp_get_counters() {
  return {g_count.sent, g_count.send_errors, g_count.received, g_count.dropped_source, g_count.dropped_auth,
          g_count.protect_errors, g_count.unprotect_errors, g_count.fifo_full, g_count.events_sent};
}

void rtp_reset_counters() {
  g_count.sent = g_count.send_errors = g_count.received = g_count.dropped_source = g_count.dropped_auth = 0;
  g_count.protect_errors = g_count.unprotect_errors = g_count.fifo_full = g_count.events_sent = 0;
}
