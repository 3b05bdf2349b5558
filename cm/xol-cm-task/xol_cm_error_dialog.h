// The error dialogs that the call manager asks the applications to open
// (the ERROR_MESSAGE indication with the dialog's number).
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

constexpr uint32_t Q_KV_CM_IND_ERROR_MESSAGE = 54;

// Writes the 8-byte indication (id, number); 1 sent, 516 not, 500 without
// a handle. Callers ignore the result.
int JwCmErrorDialog(QCm* cm, uint32_t number);
