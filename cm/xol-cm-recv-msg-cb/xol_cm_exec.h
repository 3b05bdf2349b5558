// The telephone's own executive/secretary state and status texts to the
// PBX (WIDE EXEC_STATE and EXEC_DATA). The PBX's messages of the feature are
// taken by the initial-data handlers.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr int Q_CM_EXEC_STATE_WIDE_SIZE = 18;
constexpr int Q_CM_EXEC_DATA_WIDE_SIZE = 48;

// number4: the telephone number, 4 packed bytes. 1 sent; 500; 122 / 123
// when the send failed.
int q_cm_send_exec_state(QCm* cm, const uint8_t* number4, uint8_t state);
int q_cm_send_exec_data(QCm* cm, const uint8_t* number4, const uint8_t* texts32);
