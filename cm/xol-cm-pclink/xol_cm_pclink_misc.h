// The companion's dial, short-message and settings frames (main ids 5, 6
// and 7), the short message it sends through the PBX, and the frames the
// telephone sends it on its own about short messages.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr int MIREL_DIAL_REPLY_LENGTH = 46;
constexpr int MIREL_SETTINGS_LENGTH = 87;
constexpr int MIREL_SMS_RESULT_LENGTH = 15;
constexpr int MIREL_SMS_RECV_LENGTH = 110;
// the forward section's slots that the settings frames' five numbers stand
// for, in their order (the slots the forward request sends to the PBX)
constexpr int MIREL_FORWARD_SLOTS[5] = {0, 1, 2, 4, 5};

// Frames of the logged-in session, from ip (the whole frame, n bytes).
int mirel_dial_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
int mirel_sms_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
int mirel_settings_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);

// WIDE SMS_SEND of 108 bytes to the system address: 1 sent; 500 an
// argument missing, 112 the send failed.
int q_cm_mirel_sms_send(QCm* cm, const uint8_t* number4, const char* text);

// The PBX answered a short message: 1 when it was the companion's (no
// indication to the applications then). Sends the result frame 0x06/0x02
// to a logged-in companion in any case and clears the PC message flag.
int q_cm_mirel_sms_answered(QCm* cm);
// A short message arrived from the PBX (sender number and 80-byte text as
// in its data): the frame 0x06/0x03 to a logged-in companion.
void q_cm_mirel_sms_received(QCm* cm, const uint8_t* number4, const uint8_t* text80);
