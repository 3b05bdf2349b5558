// The entry that feeds one datagram to the call manager's receive path as if
// the signalling socket had read it: the length and magic checks, the "PZ"
// split to the PC link, the PBX-manager messages and the class and sub-id
// dispatch to the handlers of NORMAL, LARGE and WIDE messages, in either
// protocol family, after a PHONE_START has gone out. The libFuzzer target
// and the replay of the committed corpus call it.
//
// Input: byte 0 chooses the family (bit 0: IAP, else KP), the sender (bits
// 1-2: the server in use, a backup server, a host that is no server, the
// add-on module during its set-up) and the call state (bit 3: connected,
// else idle); the rest is the datagram.
#pragma once
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "sim/sim.h"
#include "vx_net.h"

namespace fuzz_entry {

constexpr uint32_t kCmServer = 0x7F000001;   // 127.0.0.1, the server in use
constexpr uint32_t kCmBackup = 0x7F000003;   // SYSTEM_IP_2
constexpr uint32_t kCmForeign = 0x7F000005;
constexpr uint32_t kCmModule = 0x7F000009;   // the add-on module

static_assert(std::is_trivially_copyable<QCm>::value, "the handle is restored by copy");

// The handle as the call manager's start-up leaves it, restored before each
// datagram.
inline QCm& cm_fresh_handle() {
  static QCm fresh;
  return fresh;
}

// The boot environment of the telephone at 127.0.0.2 with its PBX at
// 127.0.0.1 (as the call manager's tests provision it), then the handle's
// start-up. Once per process or test: the handle's pipes stay open.
inline void cm_world_start() {
  sys_setenv("IPA", "127.0.0.2");
  sys_setenv("SYSTEM_IP", "127.0.0.1");
  sys_setenv("SYSTEM_IP_2", "127.0.0.3");
  sys_setenv("SYSTEM_IP_3", "0.0.0.0");
  sys_setenv("SYSTEM_IP_4", "0.0.0.0");
  sys_setenv("PHONE_ID", "4021");
  sys_setenv("PHONE_PASS", "secret-pass");
  sys_setenv("HWA_0", "00:11:22:33:44:55");
  sys_setenv("AOM_FIXED_IP", "127.0.0.9");  // the add-on module's address
  QCm* cm = q_cm_get_handle();
  _q_cm_handle_init(cm);
  q_cm_regist_handlers_install();
  q_cm_call_handlers_install();
  q_cm_sms_install();
  _cm_recv_large_func[0x31] = nullptr;  // the system reset restarts the telephone: not followed here
  cm->server_ip = kCmServer;
  cm->sock_fd = -1;   // nothing is sent: every reply is refused by the socket layer
  cm->send_fd = -1;
  const uint8_t module[4] = {127, 0, 0, 9};
  std::memcpy(cm->aom_info.ip, module, 4);
  cm_fresh_handle() = *cm;
}

// Empties a pipe the handlers write to (nobody reads them here).
inline void cm_drain(int fd) {
  if (fd <= 0) return;
  char buf[4096];
  while (vx::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

// A handler may wait on the clock (the RTP start gives the DSP ticks between
// its channel commands): the datagram is read by a reader thread of its own
// while the caller's thread moves the manual clock until the reader is done.
// Most datagrams are read at once, so the clock moves only for one that waits.
class CmReader {
 public:
  CmReader() : thread_([this] { run(); }) { thread_.detach(); }
  void read(QCm* cm, const uint8_t* d, int n, uint32_t from) {
    {
      std::lock_guard<std::mutex> l(m_);
      cm_ = cm; data_ = d; n_ = n; from_ = from; done_ = false; go_ = true;
    }
    cv_.notify_all();
    auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> l(m_);
    while (!done_) {
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2)) {
        cv_.wait_for(l, std::chrono::microseconds(200));
      } else {
        l.unlock();
        sim::advance_ms(10);
        l.lock();
      }
    }
  }
 private:
  void run() {
    for (;;) {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [this] { return go_; });
      go_ = false;
      QCm* cm = cm_;
      const uint8_t* d = data_;
      int n = n_;
      uint32_t from = from_;
      l.unlock();
      q_cm_lock(cm);
      q_cm_recv_datagram(cm, d, n, from, 6000);
      q_cm_unlock(cm);
      l.lock();
      done_ = true;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  QCm* cm_ = nullptr;
  const uint8_t* data_ = nullptr;
  int n_ = 0;
  uint32_t from_ = 0;
  bool go_ = false, done_ = false;
  std::thread thread_;
};

inline void cm_read_with_clock(QCm* cm, const uint8_t* d, int n, uint32_t from) {
  static CmReader* reader = new CmReader();  // lives as long as the process
  reader->read(cm, d, n, from);
}

// 0 when everything held.
inline int cm_recv_one(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QCm* cm = q_cm_get_handle();
  *cm = cm_fresh_handle();
  uint8_t sel = data[0];
  set_protocol_type((sel & 1) ? Q_CM_PROTOCOL_IAP : Q_CM_PROTOCOL_KP);
  static const uint32_t kSenders[] = {kCmServer, kCmBackup, kCmForeign, kCmModule};
  uint32_t from = kSenders[(sel >> 1) & 3];
  cm->aom_setup = from == kCmModule ? 1 : 0;
  q_cm_set_state(cm, (sel & 8) ? Q_CM_STATE_CONNECTED : Q_CM_STATE_IDLE);
  cm->is_upgrading = 1;   // a download request is read but starts no fetch
  phone_start_first_send = 1;
  first_wrong_restart_msg = 0;
  q_cm_restart_state() = QCmRestartState{};
  q_cm_mirel_session() = QCmMirelSession{};
  q_cm_normal_reset();
  q_cm_ind_duration_reset();
  q_cm_recv_stats_reset();
  // exactly the datagram's bytes: a read past its end is a fault
  size_t n = size - 1 < size_t(IAP_MAX_DATAGRAM) ? size - 1 : size_t(IAP_MAX_DATAGRAM);
  std::unique_ptr<uint8_t[]> datagram(new uint8_t[n]);
  if (n) std::memcpy(datagram.get(), data + 1, n);
  cm_read_with_clock(cm, datagram.get(), int(n), from);
  int bad = q_cm_recv_stats().datagrams == 1 ? 0 : 1;
  for (int fd : {cm->req_ca_fd, cm->ind_ca_fd, cm->key_ca_fd, cm->req_pclink_fd, cm->ind_pclink_fd}) cm_drain(fd);
  return bad;
}

}  // namespace fuzz_entry
