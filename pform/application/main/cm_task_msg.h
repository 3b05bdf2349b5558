// The call manager's internal message (_QCmTaskMsg) as the platform posts it
// to the call manager's queue and as the call manager reads it: byte 0 0x7E,
// byte 1 0x80, bytes 2-3 the type (low byte first), bytes 4-5 the length
// (high byte first), byte 6 the sub code, byte 7 the key state, bytes 8-9
// the key code (low byte first); at most 32 bytes in all. The one encoder
// and decoder of those ten bytes.
#pragma once
#include <cstdint>

constexpr uint8_t CM_TASK_MSG_MAGIC = 0x7E;
constexpr uint8_t CM_TASK_MSG_FLAG = 0x80;
constexpr int CM_TASK_MSG_HEADER = 10;
constexpr int CM_TASK_MSG_MAX = 32;

// The types of the message, the one list of them.
enum : uint16_t {
  CM_TASK_MSG_IAP_BODY = 1,  // an IAP body from byte 10 (no producer sends it)
  CM_TASK_MSG_KEY = 2,       // a key or the hook
  CM_TASK_MSG_TICK = 3,      // the one-second tick
  CM_TASK_MSG_TIMER = 4,     // a task timer (no action)
  CM_TASK_MSG_NETWORK = 8,   // network status (32 bytes)
  CM_TASK_MSG_AOM = 10,      // the add-on module's set-up
};

struct cm_task_msg_fields {
  uint16_t type = 0;
  uint16_t length = 0;    // 0 in key, hook and tick messages
  uint8_t sub_code = 0;   // a network-status message's status code ...
  uint8_t key_state = 0;  // 0 normal press, 3 long press, 4 continuous press
  uint16_t key_code = 0;  // the tick: 0x9900 (bytes 0x00 0x99)
};

// Writes the ten header bytes into out (room for at least ten).
void cm_task_msg_encode(const cm_task_msg_fields& f, uint8_t* out);
// Reads them; false for fewer than ten bytes or a message not marked 0x7E 0x80.
bool cm_task_msg_decode(const uint8_t* msg, int length, cm_task_msg_fields* f);
