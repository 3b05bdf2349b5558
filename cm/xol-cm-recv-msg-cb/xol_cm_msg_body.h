// What the handlers of the PBX's call and display messages share: a view of
// a message body that reads zero beyond the received length (as the cleared
// receive buffer does, without ever reading past the data), and the common
// refusals, each reported as an assertion with the source place.
#pragma once
#include <cstdint>
#include <cstring>

#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "common/common-debug/q_assert.h"

// Body byte i (byte 0 the class, byte 1 the sid), 0 beyond the length.
struct QCmBody {
  const uint8_t* p;
  int n;
  uint8_t operator[](int i) const { return i >= 0 && i < n ? p[i] : 0; }
  // `size` bytes from body byte `from` into out, zero beyond the length.
  void copy(uint8_t* out, int from, int size) const {
    for (int i = 0; i < size; ++i) out[i] = (*this)[from + i];
  }
};

// 511 when the handle or body is missing or the length is below 1, 506 when
// shorter than `shortest`, 1000 when registration is needed and missing; 0
// when none applies.
#define Q_CM_REFUSE_ARGS(cm, body, length)                                 \
  do {                                                                     \
    if (!(cm) || !(body) || (length) < 1) {                                \
      q_assert_failed("cm && msg && length > 0", __FILE__, __LINE__);      \
      return Q_CM_ERR_ARGS;                                                \
    }                                                                      \
  } while (0)
#define Q_CM_REFUSE_SHORT(length, shortest)                                \
  do {                                                                     \
    if ((length) < (shortest)) {                                           \
      q_assert_failed("length >= " #shortest, __FILE__, __LINE__);         \
      return Q_CM_ERR_LENGTH;                                              \
    }                                                                      \
  } while (0)
#define Q_CM_REFUSE_UNREGISTERED(cm, result)                               \
  do {                                                                     \
    if ((cm)->state == Q_CM_STATE_UNREGISTER) {                            \
      q_assert_failed("cm->state != Q_CM_STATE_UNREGISTER", __FILE__, __LINE__); \
      return (result);                                                     \
    }                                                                      \
  } while (0)
