// The PBX's LARGE messages of a call's progress: the call response and call
// status that drive the call state machine, the idle status (do-not-disturb,
// waiting messages, alarm), the calling and dialled party, and the end of a
// call or a missed call. (The on/off display, idle-screen and virtual-dial
// items are handled with the initial data.)
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

enum : uint8_t {
  LARGE_CALL_RESP = 0x02,
  LARGE_CALL_STATUS = 0x03,
  LARGE_IDLE_STATUS = 0x04,
  LARGE_CALL_NUMBER = 0x05,
  LARGE_CALL_NAME = 0x06,   // named only: no handler
  LARGE_DIAL_NUMBER = 0x07,
  LARGE_DIAL_NAME = 0x08,   // named only: no handler
  LARGE_CALL_DICONNECT = 0x34,
  LARGE_MISSED_CALL = 0x35,
};
// The call-id bytes of a CALL_NUMBER that names no call.
constexpr uint32_t Q_CM_NO_CALL_ID = 0x30303030;
// The PC-link frame that tells the companion the caller's number.
constexpr int Q_CM_PCLINK_CALLER_SIZE = 22;

int q_cm_msg_large_call_resp(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_call_status(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_idle_status(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_call_number(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_dial_number(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_call_disconnect(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_missed_call(QCm* cm, const uint8_t* body, int length);

// The 22-byte frame for the companion: the session's four bytes and the 8
// packed bytes of the number (bytes 20 and 21 are zero).
void q_cm_pclink_caller_frame(uint8_t* frame, const uint8_t* session, const uint8_t* number);
