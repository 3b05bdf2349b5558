// The header, addressing, number and text rules shared by the WIDE messages
// of the requests, the text and short messages, spot news, the executive
// and secretary messages and the program messages.
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"

#include <cstring>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "common/common-debug/q_assert.h"

// Prepares and sends WIDE datagrams in a fixed order: q_cm_wide_begin clears the buffer and writes
// header, class and sid, the caller fills the body from byte 12, partly with the two packing
// helpers, and q_cm_wide_send picks the destination. The protocol family is asked anew on each
// call, for the class as for the address.
uint8_t q_cm_wide_family_class() {
  return get_protocol_type() == Q_CM_PROTOCOL_IAP ? IAP_MID_WIDE_27 : IAP_MID_WIDE_29;
}

// Must come before any body field is written, since it clears them, and needs a length of at least
// 12.
void q_cm_wide_begin(QCm* cm, uint8_t* p, int length, uint8_t mid, uint8_t sid) {
  std::memset(p, 0, (size_t)length);
  iap_header_from_template(p, _header, (uint16_t)length, cm->v_port, IAP_DTASK_CALL);
  p[10] = mid;
  p[11] = sid;
}

uint32_t q_cm_call_server(const QCm* cm) {
  if (get_protocol_type() == Q_CM_PROTOCOL_IAP && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) return cm->cm_ip;
  return cm->server_ip;
}

int q_cm_wide_send(QCm* cm, const uint8_t* p, int length, int fail) {
  // A message discarded during an address conflict returns 1 and so counts as sent.
  if (IAP_netpacket_send(cm->send_fd, p, length, q_cm_call_server(cm), cm->server_port) < 1) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return fail;
  }
  return Q_CM_OK;
}

void q_cm_pack_number(uint8_t* out, int bytes, const char* text) {
  std::memset(out, 0xFF, (size_t)bytes);
  if (!text) return;
  // Room for 64 digits and a NUL, which covers fields of up to 32 bytes.
  char digits[2 * 32 + 1] = {0};
  int n = 0;
  while (n < 2 * bytes && n < (int)sizeof digits - 1 && text[n]) {
    digits[n] = text[n];
    ++n;
  }
  if (n) q_cm_string_to_bcd(out, digits, n);
}

// text_room bounds the reading of a source without a NUL. With size 8, "AB" becomes AB and six
// blanks; a full field carries no NUL.
void q_cm_pad_text(uint8_t* out, int size, const char* text, int text_room) {
  std::memset(out, ' ', (size_t)size);
  if (!text) return;
  int n = 0;
  while (n < size && n < text_room && text[n]) ++n;
  std::memcpy(out, text, (size_t)n);
}
