// The recording stand-in for the call manager's internal queue.
#include "support/cm_double.h"

#include <cstdio>
#include <mutex>

#include "pform/application/main/cm_services.h"
#include "vx_io.h"

namespace cm_double {
namespace {
// mx guards all the other fields. Test code and the tasks that post messages may run at the same
// time, so each function below takes the lock before it reads or changes them.
struct State {
  std::mutex mx;
  std::vector<Msg> msgs;
  std::vector<std::string> logs;
  bool exists = true;
  bool rebooting = false;
  bool auto_drain = true;
  int pending = 0;
  uint32_t count = 0;
};
// Made on first use and never freed, so a task that still calls send() while the program ends
// finds a live mutex.
State& S() {
  static State* s = new State;
  return *s;
}
}  // namespace

void reset() {
  platform_cm_services cm{};
  cm.send_msg_to_cm = send;
  platform_register_cm(&cm);
  std::lock_guard<std::mutex> lk(S().mx);
  S().msgs.clear();
  S().logs.clear();
  S().exists = true;
  S().rebooting = false;
  S().auto_drain = true;
  S().pending = 0;
  S().count = 0;
}

int send(const uint8_t* msg, int length) {
  std::vector<std::string> out;
  int rc = 0;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    State& s = S();
    // The order of the cases decides what a test sees: a reboot in progress wins and logs its
    // text, while a missing queue or a bad length gives -1 with no text.
    if (s.rebooting) {
      out.push_back("[send_msg_to_cm_drn4870W]Discard message while app_hw_reset() is processing !!\n");
      rc = -1;
    } else if (!s.exists || !msg || length <= 0 || length > kMaxMessage) {
      rc = -1;
    } else if (s.pending >= kQueueDepth) {
      char text[96];
      bool tick = length > 2 && msg[2] == 0x03;
      // The key text reads bytes 8 and 9, so a message shorter than 10 bytes must take the timer
      // text. Bytes 34 12 there print as key:0x1234.
      if (tick || length < 10)
        std::snprintf(text, sizeof text, "[%s]ERROR in q_os_msgq_send(timer)\n", "send_msg_to_cm_drn4870W");
      else
        std::snprintf(text, sizeof text, "[%s]ERROR in q_os_msgq_send(key:0x%x)\n", "send_msg_to_cm_drn4870W",
                      (unsigned)(msg[8] | msg[9] << 8));
      char size[64];
      std::snprintf(size, sizeof size, "4870W Rxerror, size =%d, msg->size = %d\n", length, kMaxMessage);
      out.push_back(size);
      out.push_back(text);
      rc = -1;
    } else {
      s.msgs.push_back(Msg{sim::now_ns(), std::vector<uint8_t>(msg, msg + length)});
      ++s.count;
      if (s.count >= kCountLimit)
        out.push_back("[send_msg_to_cm_drn4870W] Count over of interrupt event message.\n");
      // the call manager's task takes the message at once and clears the counter
      if (s.auto_drain) s.count = 0;
      else ++s.pending;
    }
    for (auto& t : out) s.logs.push_back(t);
  }
  // Printed after the lock is released, so the console call never runs with mx held.
  for (auto& t : out) vx::fputs_console(t.c_str());
  return rc;
}

std::vector<Msg> messages() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().msgs;
}

std::vector<Msg> messages_of_type(int type) {
  std::vector<Msg> v;
  // messages() locks and returns a copy. Holding mx here as well would deadlock, as std::mutex is
  // not recursive.
  for (auto& m : messages())
    if (m.type() == type) v.push_back(m);
  return v;
}

void clear_messages() {
  std::lock_guard<std::mutex> lk(S().mx);
  // Only the record goes. pending and count stay, so a full queue is still full afterwards.
  S().msgs.clear();
}

void set_queue_exists(bool exists) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().exists = exists;
}

void set_reboot_in_progress(bool in_progress) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().rebooting = in_progress;
}

void set_auto_drain(bool drain) {
  std::lock_guard<std::mutex> lk(S().mx);
  // Turning this on does not release messages that are already pending; they wait for drain().
  S().auto_drain = drain;
}

int pending() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().pending;
}

void drain(int n) {
  std::lock_guard<std::mutex> lk(S().mx);
  if (n <= 0) return;
  // With 50 pending, drain(20) leaves 30 and drain(60) leaves 0. The counter goes to 0 whatever n
  // is, as long as it is positive.
  S().pending = n >= S().pending ? 0 : S().pending - n;
  S().count = 0;
}

uint32_t counter() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().count;
}

void reset_counter() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().count = 0;
}

std::vector<std::string> log_lines() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().logs;
}

}  // namespace cm_double
