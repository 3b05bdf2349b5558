// Entry of the key machine: every key and hook event the CM_DRN4870W task
// lets through arrives here, is counted and traced on the CM channel.
#include "cm/xol-cm-task/xol_cm_key_event.h"

#include <atomic>

#include "cm/xol-cm-task/xol_cm_debug.h"

namespace {
std::atomic<uint32_t> g_count{0};
}

void JwCmKeyEventProcess(QCm*, uint16_t code, uint8_t state) {
  g_count.fetch_add(1);
  dbg_cmPrint(__FILE__, __LINE__, 3, "JwCmKeyEventProcess: key 0x%04x, state %d", code, state);
}

uint32_t q_cm_key_event_count() { return g_count.load(); }
