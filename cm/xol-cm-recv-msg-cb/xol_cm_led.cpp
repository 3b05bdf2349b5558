// The handlers of the LED, icon and screen-mode messages, in the CM task.
// The IAP family sends one LED per message (device, state byte with colour);
// the KP family sends all program keys and the hardware LEDs at once.
#include "cm/xol-cm-recv-msg-cb/xol_cm_led.h"

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "pform/application/main/appmain.h"

// Turns LED, icon, key-mode and volume-window message bodies into calls on the LED task,
// indications to the applications, or fields of the QCm handle. LED data splits by protocol
// family, and within each family into program keys, which go out as indications, and hardware
// LEDs, which go to the LED task. The two globals carry the last ring LED message over to later KP
// LED data, so a ring colour takes effect only when its message is handled first. Handlers refuse
// a missing handle or body before acting on the message, though LED data is offered to the cache
// earlier.
uint32_t ring_state = 0;
uint32_t ring_led_color = 0;

namespace {
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// The IAP state byte's colour code (bits 6-7) as the LED task's colour.
uint32_t iap_colour(uint8_t s) {
  static const uint32_t kColour[4] = {1, 3, 2, 0};
  return kColour[s >> 6];
}

const char* state_name(uint32_t command) {
  return command == Q_CM_LED_CMD_OFF ? "OFF" : command == Q_CM_LED_CMD_ON ? "On" : "Flicker";
}

int led_data_iap(QCm* cm, const QCmBody& b) {
  uint8_t d = b[2], s = b[3];
  // Bit 3 marks the whole message as carrying no usable state, so it is tested before either the
  // key or the hardware path and the LED keeps its state.
  if (s & 0x08) {
    CM_TRACE(2, "LED Data is Invalid");
    return Q_CM_OK;
  }
  if (d < Q_CM_LED_KEYS) {
    CM_TRACE(2, "Soft LED, led_device = 0x%02x, led_state = 0x%02x", d, s);
    q_cm_ind_ca_led_one_data(cm, d, s);
    return Q_CM_OK;
  }
  // The low three bits choose the command: 0 is off, 7 is on, and 1 to 6 flicker, with the number
  // passed along as the state. So 0x83 has state 3 and colour index 2, a flicker in colour 2.
  uint32_t state = s & 0x07;
  uint32_t command = state == 0 ? Q_CM_LED_CMD_OFF : state == 7 ? Q_CM_LED_CMD_ON : Q_CM_LED_CMD_FLICKER;
  uint32_t colour = iap_colour(s);
  CM_TRACE(2, "Hardware LED, led_device = %s(0x%02x), led_state = %s(0x%02x), led_color = 0x%02x",
           q_cm_led_device_name(d), d, state_name(command), state, colour);
  cm_send_to_led_message(command, d, colour, state);
  return Q_CM_OK;
}

int led_data_kp(QCm* cm, const QCmBody& b) {
  if (cm->state == Q_CM_STATE_UNREGISTER) return 0;
  uint8_t keys[Q_CM_LED_KEYS];
  uint32_t states[Q_CM_LED_KEYS];
  uint32_t count = 0;
  // Compacts the changed keys into parallel arrays: keys[i] and states[i] belong together and only
  // the first count entries are filled. If only keys 4 and 9 changed, count is 2 and keys holds 4,
  // 9. A key beyond the received length reads as 0, so it is reported with that state rather than
  // skipped.
  for (int k = 0; k < Q_CM_LED_KEYS; ++k) {
    uint8_t v = b[2 + k];
    if (v & 0x08) continue;  // no change
    keys[count] = (uint8_t)k;
    states[count] = q_cm_led_state_of(v);
    ++count;
  }
  if (count) {
    CM_TRACE(2, "[%d] LED DATA COUNT[%d]\n", (int)cm->state, (int)count);
    q_cm_ind_ca_led_data(cm, count, keys, states);
  }
  static const uint8_t kOrder[] = {Q_CM_LED_DEV_RINGED, Q_CM_LED_DEV_SPEAKER, Q_CM_LED_DEV_HOLD,
                                   Q_CM_LED_DEV_TRANSFER, Q_CM_LED_DEV_RINGED_BUSY};
  for (uint8_t d : kOrder) {
    uint32_t v = b[2 + d];
    // 0x0F means off for a hardware LED, whereas in the key loop its bit 3 means no change.
    // Without this mapping it would match no branch below and the LED would stay as it was.
    if (v == 0x0F) v = 0;
    // an incoming call flickers the ringed-busy LED whatever the PBX says
    if (d == Q_CM_LED_DEV_RINGED_BUSY && cm->state == Q_CM_STATE_RINGING && cm->own_call_flag != 1) v = 3;
    CM_TRACE(2, "led_device = %s(0x%02x), led_state = %s(0x%02x)\n", q_cm_led_device_name(d), d,
             v == 0 ? "OFF" : v == 7 ? "On" : "Flicker", (int)v);
    if (v == 0) {
      cm_send_to_led_message(Q_CM_LED_CMD_OFF, d, 1, 0);
    } else if (v == 7) {
      cm_send_to_led_message(Q_CM_LED_CMD_ON, d, 1, 7);
    } else if (v >= 1 && v <= 6) {
      // While ring_state is nonzero, a flickering Transfer or Ringed Busy LED takes the ring
      // colour; the other LEDs, and steady on or off, use colour 1.
      bool ring_coloured = ring_state != 0 && (d == Q_CM_LED_DEV_TRANSFER || d == Q_CM_LED_DEV_RINGED_BUSY);
      cm_send_to_led_message(Q_CM_LED_CMD_FLICKER, d, ring_coloured ? ring_led_color : 1, v);
    }
    // other values leave the LED as it is
  }
  return Q_CM_OK;
}
}  // namespace

const char* q_cm_led_device_name(uint32_t device) {
  switch (device) {
    case Q_CM_LED_DEV_SPEAKER: return "Speaker";
    case Q_CM_LED_DEV_HOLD: return "Hold";
    case Q_CM_LED_DEV_TRANSFER: return "Transfer";
    case Q_CM_LED_DEV_RINGED: return "Ringed";
    case Q_CM_LED_DEV_RINGED_BUSY: return "Ringed Busy";
    default: return "Unknown";
  }
}

int q_cm_msg_large_led_data(QCm* cm, const uint8_t* body, int length) {
  QCmBody b{body, length};
  // The cache store runs ahead of the argument refusal, so it needs its own check of body and
  // length. The copy pads a short message with zeros, so the cached section is always filled in
  // full.
  if (body && length > 0) {
    uint8_t data[Q_CM_IDC_LED_DATA_SIZE];
    b.copy(data, 2, sizeof data);
    q_cm_cache_store(Q_CM_IDC_LED_DATA, data, sizeof data);
  }
  Q_CM_REFUSE_ARGS(cm, body, length);
  return iap() ? led_data_iap(cm, b) : led_data_kp(cm, b);
}

int q_cm_msg_normal_ring_led(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  QCmBody b{body, length};
  ring_state = b[3];
  uint8_t c = b[4];
  ring_led_color = c == 0x7D ? 1 : c == 0x7E ? 2 : c == 0x7F ? 3 : 0;
  return Q_CM_OK;
}

int q_cm_msg_large_bgm_state(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  // body[2] is read directly here, not through the zero-padding view, so the length has to be
  // checked first.
  Q_CM_REFUSE_SHORT(length, 4);
  cm->bgm_state = body[2] ? 1 : 0;
  CM_TRACE(2, "Cm State = %x, BGM STATE = %d", (unsigned)cm->state, (int)cm->bgm_state);
  return Q_CM_OK;
}

int q_cm_msg_large_video_conn(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 18);
  // The value is only checked against its range and not kept; the result is Q_CM_OK either way if
  // the assertion returns.
  if (body[2] >= 5) q_assert_failed("video_conn < 5", __FILE__, __LINE__);
  return Q_CM_OK;
}

int q_cm_msg_large_icon_status(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  QCmBody b{body, length};
  CM_TRACE(2, "available=%d, work=%d", b[2], b[3]);
  return Q_CM_OK;
}

int q_cm_msg_large_key_mode(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  QCmBody b{body, length};
  CM_TRACE(2, "Key_mode =%d", b[2]);
  q_cm_ind_ca_key_mode(cm, b[2]);
  return Q_CM_OK;
}

int q_cm_msg_large_volume_window(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  QCmBody b{body, length};
  cm->is_vol_state = 1;
  switch (b[2]) {
    case 3:
      // Window 3 serves two volumes: during a broadcast it opens kind 6 and records that in
      // broadcast_volume_shown, otherwise it opens kind 3.
      if (cm->broadcast_status == 1) {
        q_cm_ind_ca_volume_key(cm, 6, 1);  // the paging volume
        cm->broadcast_volume_shown = 1;
      } else {
        q_cm_ind_ca_volume_key(cm, 3, 1);
      }
      break;
    case 2: q_cm_ind_ca_volume_key(cm, 2, 1); break;
    case 1: q_cm_ind_ca_volume_key(cm, 1, 1); break;
    // A body too short to hold byte 2 reads as 0 and lands here too; is_vol_state has already been
    // set by then.
    default: q_assert_failed("volume window 1, 2 or 3", __FILE__, __LINE__); break;
  }
  return Q_CM_OK;
}

int q_cm_msg_large_video_resend(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 4);
  CM_TRACE(2, " : video_resend [%d]", body[2]);
  return Q_CM_OK;
}
