// The state of a call shared by the key machine, the call state machine and
// the requests (see xol_cm_call.h).
#include "cm/xol-cm-state/xol_cm_call.h"

#include <atomic>
#include <cstring>

#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"

// Keeps the dialled digits, the dialog protection count, the overlap flag and the end-key hook
// that several call modules share. The count and the hook are atomic, the digit buffer and the
// flag are plain memory.
char gJwCmDigitBuf[gJwCmMaxBuf];

namespace {
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

std::atomic<int32_t> protectWindow{0};
uint32_t overlap_aom_flag = 0;
std::atomic<uint32_t (*)(QCm*, uint32_t)> g_end_key{nullptr};
}  // namespace

// The two modes swap numbers with the family: a stored 0 is overlap under IAP but en-bloc under
// KP.
uint32_t q_cm_dial_mode_overlap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP ? 0 : 1; }
uint32_t q_cm_dial_mode_enbloc() { return get_protocol_type() == Q_CM_PROTOCOL_IAP ? 1 : 0; }
int q_cm_dial_is_overlap(const QCm* cm) { return cm && cm->phone_setup.dial_mode == q_cm_dial_mode_overlap(); }
int q_cm_dial_is_enbloc(const QCm* cm) { return cm && cm->phone_setup.dial_mode == q_cm_dial_mode_enbloc(); }
int q_cm_dial_is_enbloc_or_mixed(const QCm* cm) {
  return cm && (q_cm_dial_is_enbloc(cm) || cm->phone_setup.dial_mode == Q_KV_DIAL_MODE_MIXED);
}

// Bounded by the buffer size, so a full buffer without a NUL is still counted correctly.
int q_cm_digit_count() { return (int)strnlen(gJwCmDigitBuf, sizeof gJwCmDigitBuf); }

int JwCmClearDigit(QCm* cm) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  std::memset(gJwCmDigitBuf, 0, sizeof gJwCmDigitBuf);
  return 1;
}

// Mode 1 adds one, 2 clears, anything else takes one away: after two calls with 1 and one with 0,
// the count is still 1.
int JwCmProtectDialogSet(uint32_t mode) {
  if (mode == 1) {
    protectWindow.fetch_add(1);
    CM_TRACE(2, "protect DialogBox is On");
  } else if (mode == 2) {
    protectWindow.store(0);
  } else {
    // never below 0, also when another task counts at the same moment
    int32_t v = protectWindow.load();
    // A failed exchange reloads v, so the new value is worked out afresh on each round.
    while (!protectWindow.compare_exchange_weak(v, v > 0 ? v - 1 : 0)) {
    }
    CM_TRACE(2, "protect DialogBox is Off");
  }
  return 1;
}

int32_t q_cm_protect_window() { return protectWindow.load(); }

uint32_t q_cm_overlap_aom_flag() { return overlap_aom_flag; }
void q_cm_set_overlap_aom_flag(uint32_t on) { overlap_aom_flag = on; }

void q_cm_call_register_end_key(uint32_t (*end_key)(QCm*, uint32_t)) { g_end_key.store(end_key); }

uint32_t q_cm_call_end_key(QCm* cm, uint32_t code) {
  // Loaded once, so a registration in between cannot change the pointer after the test.
  auto f = g_end_key.load();
  return f ? f(cm, code) : 0;
}

// The digits and the registered end key survive a reset.
void q_cm_call_reset() {
  protectWindow.store(0);
  overlap_aom_flag = 0;
}
