// The telephone's messages during a call: the number to dial (DIGIT_STR),
// a key or feature event with one data byte (EVENT_DATA) and the handset
// mode of en-bloc dialling (HANDSET_MODE). They run in the task of their
// caller and share only the socket and read-only fields of the handle.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr uint8_t IAP_SID_WIDE_EVENT_DATA = 0x00;
constexpr uint8_t IAP_SID_WIDE_DIGIT_STR = 0x05;
constexpr uint8_t IAP_SID_WIDE_HANDSET_MODE = 0x65;
constexpr int Q_CM_DIGIT_STR_SIZE = 32;     // 30 with the KP family
constexpr int Q_CM_DIGIT_STR_SIZE_KP = 30;
constexpr int Q_CM_DIGIT_STR_DIGITS = 32;
constexpr int Q_CM_EVENT_DATA_SIZE = 14;

// ---- events to the PBX (EVENT_DATA event, data) ----
enum : uint8_t {
  Q_CM_EVENT_KEY = 0,        // with one of the key data below
  Q_CM_EVENT_HOOK_OFF = 1,   // data 0
  Q_CM_EVENT_HOOK_ON = 2,    // data 0
  Q_CM_EVENT_DIGIT = 4,      // the digit value
  Q_CM_EVENT_DIGIT_LONG = 41,
  Q_CM_EVENT_DIGIT_CONT = 42,  // the key's ASCII code
};
enum : uint8_t {
  Q_CM_EVENT_SPEAKER = 120,
  Q_CM_EVENT_HOLD = 121,  // also hook-on in en-bloc dialling with background music
  Q_CM_EVENT_TRANSFER = 122,
  Q_CM_EVENT_CONFERENCE = 123,
  Q_CM_EVENT_VOL_DOWN = 124,
  Q_CM_EVENT_VOL_UP = 125,
  Q_CM_EVENT_SEND = 128,
  Q_CM_EVENT_CALL_END = 129,
  Q_CM_EVENT_ESCAPE = 130,
};

// Where these messages go: with the IAP family the call-manager node when
// the version check named one, else the PBX in use.
uint32_t q_cm_call_destination(const QCm* cm);

// DIGIT_STR: up to 32 digits ('*' and '#' included) packed from byte 12,
// the hook state at 28; KP: 30 bytes with `flag` at 29. 1 sent; 500 no
// handle, 503 no memory, 106 the send failed.
int q_cm_send_digit_str(QCm* cm, const char* digits, uint8_t flag);
// EVENT_DATA(event, data); with in-band DTMF on, a digit event also goes to
// the DTMF sender. 1 sent; 500, 503, 101 the send failed.
int q_cm_send_event_data(QCm* cm, uint8_t event, uint8_t data);
// HANDSET_MODE(mode); 1 once built (the send result is not looked at), 500, 503.
int q_cm_send_enbloc_handset_mode(QCm* cm, uint8_t mode);
