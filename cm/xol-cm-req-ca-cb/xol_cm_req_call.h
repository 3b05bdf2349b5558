// The call-start request: the applications, the key machine (hook-off, SEND
// and speed dial in en-bloc dialling) and the PC link dial a number here. It
// marks the dial as the telephone's own, lets the call state machine follow
// and sends the number to the PBX as one digit string.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// Numbers of this length or longer are refused.
constexpr int Q_CM_CALL_START_MAX = 100;
// The dial source the key machine gives.
constexpr uint8_t Q_CM_DIAL_SOURCE_KEYS = 255;

// The digit-string sender's result; 500 without a handle or a number, or for
// a number of 100 characters or more (nothing is sent).
int q_cm_req_ca_call_start(QCm* cm, const char* number, uint8_t source);
