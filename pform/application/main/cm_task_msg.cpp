// The header of the call manager's internal message, field by field.
#include "pform/application/main/cm_task_msg.h"

void cm_task_msg_encode(const cm_task_msg_fields& f, uint8_t* out) {
  out[0] = CM_TASK_MSG_MAGIC;
  out[1] = CM_TASK_MSG_FLAG;
  out[2] = (uint8_t)(f.type & 0xFF);
  // The type goes out low byte first but the length high byte first, so type 8 with length 32
  // gives the bytes 08 00 00 20.
  out[3] = (uint8_t)(f.type >> 8);
  out[4] = (uint8_t)(f.length >> 8);
  out[5] = (uint8_t)(f.length & 0xFF);
  out[6] = f.sub_code;
  out[7] = f.key_state;
  out[8] = (uint8_t)(f.key_code & 0xFF);
  out[9] = (uint8_t)(f.key_code >> 8);
}

bool cm_task_msg_decode(const uint8_t* m, int n, cm_task_msg_fields* f) {
  if (!m || n < CM_TASK_MSG_HEADER || m[0] != CM_TASK_MSG_MAGIC || m[1] != CM_TASK_MSG_FLAG) return false;
  // A null f turns the call into a mere check of the marks; when the result is false, f is left
  // untouched.
  if (f) {
    f->type = (uint16_t)(m[2] | m[3] << 8);
    f->length = (uint16_t)(m[4] << 8 | m[5]);
    f->sub_code = m[6];
    f->key_state = m[7];
    f->key_code = (uint16_t)(m[8] | m[9] << 8);
  }
  return true;
}
