// The named callback hub: mailbox names map, through one hash table, to nodes
// of up to five (callback, data) registrations. A send calls each of them in
// registration order, in the sender's task, and returns the last result.
// The screens of the graphical applications talk to each other this way
// without knowing each other.
#include "common/common-simplemsg/q_simplemsg.h"

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_hash.h"
#include "common/common-qlib/util/q_strings.h"

namespace {
tagQHash* _msg = nullptr;

// XOR of the name's bytes, each a signed 8-bit value widened to 32 bits; only
// the characters that take part in the comparison are hashed, so names equal
// over their first 1024 characters land in the same bucket.
uint32_t _hash_function(const void* key) {
  const signed char* p = static_cast<const signed char*>(key);
  int32_t h = 0;
  for (int i = 0; i < Q_SIMPLEMSG_NAME_MAX && p[i]; ++i) h ^= (int32_t)p[i];
  return (uint32_t)h;
}

int _equal_function(const void* a, const void* b) {
  return q_strncmp(static_cast<const char*>(a), static_cast<const char*>(b), Q_SIMPLEMSG_NAME_MAX) == 0;
}

struct IdSearch {
  const tagQSimpleMsg* wanted;
  bool found;
};

void match_node(void*, void* value, void* context) {
  IdSearch* s = static_cast<IdSearch*>(context);
  if (value == s->wanted) s->found = true;
}

// The node an id stands for, or null when no registered name has it (an id
// whose last registration was removed is no longer valid).
tagQSimpleMsg* node_of(QSimpleMsgId id) {
  if (!_msg || id == Q_SIMPLEMSG_NO_ID || id == 0) return nullptr;
  IdSearch s{reinterpret_cast<const tagQSimpleMsg*>(id), false};
  q_hash_call_user_func(_msg, match_node, &s);
  return s.found ? reinterpret_cast<tagQSimpleMsg*>(id) : nullptr;
}
}  // namespace

int q_simplemsg_init() {
  if (_msg) return 0;
  _msg = q_hash_create(_hash_function, _equal_function);
  if (!_msg) {
    q_assert_text("0");
    return -1;
  }
  return 0;
}

QSimpleMsgId q_simplemsg_register(const char* name, QSimpleMsgCallback callback, intptr_t data) {
  if (q_simplemsg_init() != 0) return Q_SIMPLEMSG_NO_ID;
  if (!name || !callback) {
    q_assert_text("0");
    return Q_SIMPLEMSG_NO_ID;
  }
  tagQSimpleMsg* node = static_cast<tagQSimpleMsg*>(q_hash_get_val(_msg, name));
  if (!node) {
    int len = q_sized_strlen(name, Q_SIMPLEMSG_NAME_MAX);
    node = static_cast<tagQSimpleMsg*>(q_malloc_bzero(sizeof(tagQSimpleMsg) + (size_t)len + 1));
    if (!node) {
      q_assert_text("0");
      return Q_SIMPLEMSG_NO_ID;
    }
    char* copy = reinterpret_cast<char*>(node + 1);
    q_sized_strcpy(copy, name, len + 1);
    node->name = copy;
    q_hash_insert(_msg, copy, node, 0);
    if (q_hash_get_val(_msg, copy) != node) {   // the table had no room for it
      q_free(node);
      q_assert_text("0");
      return Q_SIMPLEMSG_NO_ID;
    }
  }
  for (auto& slot : node->slot) {
    if (!slot.callback) {
      slot.callback = callback;
      slot.data = data;
      return reinterpret_cast<QSimpleMsgId>(node);
    }
  }
  q_assert_text("0");   // five registrations already
  return Q_SIMPLEMSG_NO_ID;
}

int q_simplemsg_unreigster(QSimpleMsgId id, QSimpleMsgCallback callback, intptr_t data) {
  tagQSimpleMsg* node = node_of(id);
  if (!node || !node->name) {
    q_assert_text("0");
    return -1;
  }
  int found = -1;
  for (int i = 0; i < Q_SIMPLEMSG_SLOTS; ++i) {
    if (!node->slot[i].callback) break;
    if (node->slot[i].callback == callback && node->slot[i].data == data) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    q_assert_text("0");
    return -1;
  }
  for (int i = found; i + 1 < Q_SIMPLEMSG_SLOTS; ++i) node->slot[i] = node->slot[i + 1];
  node->slot[Q_SIMPLEMSG_SLOTS - 1] = tagQSimpleMsgSlot{nullptr, 0};
  if (!node->slot[0].callback) {
    if (!q_hash_remove(_msg, node->name, 0)) return -1;
    q_free(node);
  }
  return 0;
}

QSimpleMsgId q_simplemsg_get_id(const char* name) {
  tagQSimpleMsg* node = (_msg && name) ? static_cast<tagQSimpleMsg*>(q_hash_get_val(_msg, name)) : nullptr;
  if (!node || !node->slot[0].callback) {
    q_assert_text("0");
    return Q_SIMPLEMSG_NO_ID;
  }
  return reinterpret_cast<QSimpleMsgId>(node);
}

int32_t q_simplemsg_send(intptr_t source, QSimpleMsgId id, uint32_t command, void* payload,
                         int32_t length) {
  tagQSimpleMsg* node = node_of(id);
  if (!node || !node->slot[0].callback) return -1;
  // the registrations as they stand when the send begins: a callback that
  // changes them cannot pull the node away under this loop
  tagQSimpleMsgSlot slots[Q_SIMPLEMSG_SLOTS];
  std::memcpy(slots, node->slot, sizeof slots);
  int32_t result = -1;
  for (const auto& slot : slots) {
    if (!slot.callback) break;
    result = slot.callback(source, slot.data, command, payload, length);
  }
  return result;
}

int32_t q_simplemsg_send_with_name(intptr_t source, const char* name, uint32_t command, void* payload,
                                   int32_t length) {
  if (!_msg || !name) return -1;
  tagQSimpleMsg* node = static_cast<tagQSimpleMsg*>(q_hash_get_val(_msg, name));
  if (!node) return -1;
  return q_simplemsg_send(source, reinterpret_cast<QSimpleMsgId>(node), command, payload, length);
}
