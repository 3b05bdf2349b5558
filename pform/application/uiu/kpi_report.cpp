// Key reports to the call manager: key index to key code, the event-log line,
// and the ten bytes of the call manager's internal message. The message is
// built in the caller's frame; nothing here keeps state.
#include "pform/application/uiu/kpi_report.h"

#include <cstdio>

#include "pform/application/main/cm_services.h"
#include "pform/application/main/cm_task_msg.h"
#include "pform/application/main/log_service.h"

namespace {

// The internal call-manager message (cm_task_msg.h): a key or the tick.
constexpr uint8_t kTypeKey = CM_TASK_MSG_KEY;
constexpr uint8_t kTypeTick = CM_TASK_MSG_TICK;
constexpr uint16_t kTickCode = 0x9900;  // bytes 8 and 9: 0x00 0x99

// The common end of key, hook and tick reports, whose result is handed back unchanged. The buffer
// dies with this frame, so the receiver must not keep the pointer.
int send(uint8_t type, uint8_t state, uint16_t code) {
  cm_task_msg_fields f;
  f.type = type;
  f.key_state = state;
  f.key_code = code;
  uint8_t msg[KPI_MSG_LENGTH];
  cm_task_msg_encode(f, msg);
  return platform_cm().send_msg_to_cm(msg, KPI_MSG_LENGTH);
}

const char* const kDigitNames[10] = {"DIGIT 0 KEY", "DIGIT 1 KEY", "DIGIT 2 KEY", "DIGIT 3 KEY", "DIGIT 4 KEY",
                                     "DIGIT 5 KEY", "DIGIT 6 KEY", "DIGIT 7 KEY", "DIGIT 8 KEY", "DIGIT 9 KEY"};
// Read with the key index minus 14: index 24 takes entry 10, the menu key. An entry added or
// removed in the middle shifts the names after it.
const char* const kFunctionNames[19] = {  // indexes 14 to 32
    "DIGIT * KEY", "DIGIT # KEY", "VOLUME UP KEY", "VOLUE DOWN KEY", "REDIAL KEY", "CONFERENCE KEY", "L1 KEY",
    "CENTER KEY", "R1 KEY", "SCROLL KEY", "MENU KEY", "CALL KEY", "CANCEL KEY", "END KEY", "OK KEY",
    "UP ARROW KEY", "DOWN ARROW KEY", "LEFT ARROW KEY", "RIGHT ARROW KEY"};
const char* const kSingleNames[3] = {"TRANSFER KEY", "HOLD KEY", "SPEAKER KEY"};  // 48 to 50
const char* const kSideNames[12] = {"LEFT 1 KEY",  "LEFT 2 KEY",  "LEFT 3 KEY",  "LEFT 4 KEY",
                                    "LEFT 5 KEY",  "LEFT 6 KEY",  "RIGHT 1 KEY", "RIGHT 2 KEY",
                                    "RIGHT 3 KEY", "RIGHT 4 KEY", "RIGHT 5 KEY", "RIGHT 6 KEY"};  // 96 to 107
const char* const kWheelNames[2] = {"SCROLL WHEEL UP KEY", "SCROLL WHEEL DOWN KEY"};           // 112, 113

}  // namespace

// Digits, * and # give their ASCII codes, so index 7 becomes 0x37. The other codes do not follow
// the index order, hence the explicit list. Indexes 20 to 23 have a name but no code and yield 0.
uint16_t kpi_key_code(uint32_t k) {
  if (k <= 9) return (uint16_t)(0x30 + k);
  switch (k) {
    case 14: return 0x2A;
    case 15: return 0x23;
    case 16: return 0xF804;
    case 17: return 0xF805;
    case 18: return 0xF813;
    case 19: return 0xF815;
    case 24: return 0xF807;
    case 25: return 0xF808;
    case 26: return 0xF809;
    case 27: return 0xF80A;
    case 28: return 0xF806;
    case 29: return 0xF802;
    case 30: return 0xF803;
    case 31: return 0xF800;
    case 32: return 0xF801;
    case 48: return 0xF816;
    case 49: return 0xF817;
    case 50: return 0xF818;
    case 112: return 0xFA00;
    case 113: return 0xFA01;
    default: break;
  }
  // The left and right side keys form two separate code blocks of six: index 98 gives 0xF913 and
  // index 104 gives 0xFF33.
  if (k >= 96 && k <= 101) return (uint16_t)(0xF911 + (k - 96));
  if (k >= 102 && k <= 107) return (uint16_t)(0xFF31 + (k - 102));
  return 0;
}

// Each range must match the length of its table, as the subtraction is the only index calculation.
// Indexes in the gaps, such as 10 to 13, return null.
const char* kpi_key_name(uint32_t k) {
  if (k <= 9) return kDigitNames[k];
  if (k >= 14 && k <= 32) return kFunctionNames[k - 14];
  if (k >= 48 && k <= 50) return kSingleNames[k - 48];
  if (k >= 96 && k <= 107) return kSideNames[k - 96];
  if (k == 112 || k == 113) return kWheelNames[k - 112];
  return nullptr;
}

// The state goes into the message but not into the log line, so a short and a long press of one
// key read alike in the event log.
int send_key_msg_to_cm(uint8_t key, uint32_t, uint8_t state) {
  if (const char* name = kpi_key_name(key)) {
    char line[64];
    std::snprintf(line, sizeof line, "[EVT] %s", name);
    send_event_syslog(1, line);
  }
  // Sent even when the index has no name or no code; the call manager then receives key code 0.
  return send(kTypeKey, state, kpi_key_code(key));
}

// Any value but 0 counts as off hook. A hook change travels as a key message with its own two
// codes.
int send_hook_msg_to_cm(uint32_t off_hook) {
  send_event_syslog(1, off_hook ? "[EVT] HOOK OFF" : "[EVT] HOOK ON");
  return send(kTypeKey, KPI_STATE_NORMAL, off_hook ? KPI_CODE_OFF_HOOK : KPI_CODE_ON_HOOK);
}

// Writes no event line, unlike keys and hook, since the tick would add one every second.
int send_timer_msg_to_cm() { return send(kTypeTick, 0, kTickCode); }

// The index is cut to its low byte, so callers must stay within 0 to 255: 304 would be reported as
// 48. The long and continuous reports differ from this one only in the state.
int kpi_uiu_report_key_down(uint32_t key) { return send_key_msg_to_cm((uint8_t)key, 0, KPI_STATE_NORMAL); }
int kpi_uiu_report_key_longpress(uint32_t key) { return send_key_msg_to_cm((uint8_t)key, 0, KPI_STATE_LONG); }
int kpi_uiu_report_key_continpress(uint32_t key) {
  return send_key_msg_to_cm((uint8_t)key, 0, KPI_STATE_CONTINUOUS);
}
int kpi_uiu_report_key_up(uint32_t, uint32_t) { return 0; }  // releases are not reported
int kpi_uiu_report_hook(uint32_t off_hook) { return send_hook_msg_to_cm((uint8_t)off_hook); }
int kpi_uiu_report_timer_event() { return send_timer_msg_to_cm(); }
