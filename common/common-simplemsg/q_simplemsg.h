// The named callback hub of the graphical applications: a screen registers up
// to five callbacks under a mailbox name ("cm-call", "idle-win", "pb-call" ...)
// and any code of the same task sends a four-character command with a payload
// to that name, or to the id it stands for; every callback registered there
// is called at once, in registration order, in the sender's task. No lock:
// registration, removal and sending all happen in the "APP" task.
#pragma once
#include <cstdint>

constexpr int Q_SIMPLEMSG_SLOTS = 5;
constexpr int Q_SIMPLEMSG_NAME_MAX = 1024;

// A message id: the node's address; -1 stands for a name that does not exist.
typedef intptr_t QSimpleMsgId;
constexpr QSimpleMsgId Q_SIMPLEMSG_NO_ID = -1;

// callback(source, registered data, command, payload, length)
typedef int32_t (*QSimpleMsgCallback)(intptr_t source, intptr_t data, uint32_t command,
                                      void* payload, int32_t length);

struct tagQSimpleMsgSlot {
  QSimpleMsgCallback callback;
  intptr_t data;
};

// One node per name; the copy of the name with its NUL follows the node in
// the same allocation.
struct tagQSimpleMsg {
  tagQSimpleMsgSlot slot[Q_SIMPLEMSG_SLOTS];   // occupied slots first
  char* name;
};
typedef tagQSimpleMsg QSimpleMsg;

// four characters packed first-in-most-significant-byte, e.g. Q_SIMPLEMSG_CMD('b','o','o','k')
constexpr uint32_t Q_SIMPLEMSG_CMD(char a, char b, char c, char d) {
  return ((uint32_t)(uint8_t)a << 24) | ((uint32_t)(uint8_t)b << 16) | ((uint32_t)(uint8_t)c << 8) |
         (uint32_t)(uint8_t)d;
}

int q_simplemsg_init();
QSimpleMsgId q_simplemsg_register(const char* name, QSimpleMsgCallback callback, intptr_t data);
int q_simplemsg_unreigster(QSimpleMsgId id, QSimpleMsgCallback callback, intptr_t data);
QSimpleMsgId q_simplemsg_get_id(const char* name);
int32_t q_simplemsg_send(intptr_t source, QSimpleMsgId id, uint32_t command, void* payload,
                         int32_t length);
int32_t q_simplemsg_send_with_name(intptr_t source, const char* name, uint32_t command, void* payload,
                                   int32_t length);
