// A recording stand-in for the call manager's internal queue (the task
// "CM_DRN4870W"), for tests of the platform side: it keeps every message
// handed to send_msg_to_cm_drn4870W with its bytes and the simulated time,
// and has that function's side effects: no post while a reboot is in
// progress or while the queue does not exist, a queue of 50 messages with
// the queue-full texts, and the counter whose 61st message is reported.
//
// reset() registers it with the platform (platform_register_cm) as the call
// manager registers itself when it starts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace cm_double {

constexpr int kQueueDepth = 50;
constexpr int kMaxMessage = 32;
constexpr uint32_t kCountLimit = 61;

struct Msg {
  sim::ns_t at;
  std::vector<uint8_t> bytes;
  // bytes 2-3 (low byte first), 7, 8-9 (low byte first)
  int type() const { return bytes.size() > 3 ? bytes[2] | bytes[3] << 8 : -1; }
  int state() const { return bytes.size() > 7 ? bytes[7] : -1; }
  int code() const { return bytes.size() > 9 ? bytes[8] | bytes[9] << 8 : -1; }
  uint64_t at_ms() const { return at / sim::kMs; }
};

// Back to an empty, existing queue that the call manager drains at once,
// registered with the platform.
void reset();
// What send_msg_to_cm_drn4870W does: 0 posted, -1 not.
int send(const uint8_t* msg, int length);

std::vector<Msg> messages();
// Messages of one type (2 key or hook, 3 tick, 8 network status).
std::vector<Msg> messages_of_type(int type);
void clear_messages();

void set_queue_exists(bool exists);
void set_reboot_in_progress(bool in_progress);
// false: messages stay pending until drain(); the queue fills after 50.
void set_auto_drain(bool drain);
int pending();
void drain(int n);
uint32_t counter();          // send_timer_msg_count
void reset_counter();
// The texts written to the log, the remote error log and the console.
std::vector<std::string> log_lines();

}  // namespace cm_double
