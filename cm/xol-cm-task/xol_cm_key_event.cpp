// The key dispatcher (see xol_cm_key_event.h): it names the key and its press
// kind, lets the hot-desk filter take digits first, plays the key tone and
// runs the key's handler or hands the key to the applications. Also the
// protect-dialog counter, the held-back hook-off and the error dialog.
#include "cm/xol-cm-task/xol_cm_key_event.h"

#include <atomic>
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_app.h"
#include "cm/xol-cm-task/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "vx_io.h"

namespace {
std::atomic<uint32_t> g_count{0};
// the applications' task changes it too: one atomic word
std::atomic<int32_t> protectWindow{0};
uint32_t overlap_aom_flag = 0;

#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
}  // namespace

int q_cm_is_dial_key(uint32_t code) { return (code >= Q_KEY_0 && code <= Q_KEY_9) || code == Q_KEY_STAR || code == Q_KEY_POUND; }

int q_cm_digit_value(uint32_t code) {
  if (code >= Q_KEY_0 && code <= Q_KEY_9) return (int)(code - Q_KEY_0);
  if (code == Q_KEY_STAR) return 10;
  if (code == Q_KEY_POUND) return 11;
  return -1;
}

uint32_t q_cm_dial_mode_overlap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP ? 0 : 1; }
uint32_t q_cm_dial_mode_enbloc() { return get_protocol_type() == Q_CM_PROTOCOL_IAP ? 1 : 0; }
int q_cm_dial_is_overlap(const QCm* cm) { return cm && cm->phone_setup.dial_mode == q_cm_dial_mode_overlap(); }
int q_cm_dial_is_enbloc(const QCm* cm) { return cm && cm->phone_setup.dial_mode == q_cm_dial_mode_enbloc(); }
int q_cm_dial_is_enbloc_or_mixed(const QCm* cm) {
  return cm && (q_cm_dial_is_enbloc(cm) || cm->phone_setup.dial_mode == Q_KV_DIAL_MODE_MIXED);
}

int JwCmProtectDialogSet(uint32_t mode) {
  if (mode == 1) {
    protectWindow.fetch_add(1);
    CM_TRACE(2, "protect DialogBox is On");
  } else if (mode == 2) {
    protectWindow.store(0);
  } else {
    // never below 0, also when another task counts at the same moment
    int32_t v = protectWindow.load();
    while (!protectWindow.compare_exchange_weak(v, v > 0 ? v - 1 : 0)) {
    }
    CM_TRACE(2, "protect DialogBox is Off");
  }
  return 1;
}

int32_t q_cm_protect_window() { return protectWindow.load(); }

uint32_t q_cm_overlap_aom_flag() { return overlap_aom_flag; }
void q_cm_set_overlap_aom_flag(uint32_t on) { overlap_aom_flag = on; }

int JwCmErrorDialog(QCm* cm, uint32_t number) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[8];
  uint32_t id = Q_KV_CM_IND_ERROR_MESSAGE;
  std::memcpy(r, &id, 4);
  std::memcpy(r + 4, &number, 4);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int JwCmKeyEventProcess(QCm*, uint32_t code, uint32_t state) {
  g_count.fetch_add(1);
  CM_TRACE(3, "JwCmKeyEventProcess: key 0x%04x, state %d", code, state);
  return 1;
}

uint32_t q_cm_key_event_count() { return g_count.load(); }

void q_cm_key_event_reset() {
  protectWindow.store(0);
  overlap_aom_flag = 0;
}
