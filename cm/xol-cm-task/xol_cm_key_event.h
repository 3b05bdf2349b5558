// The key and hook events of the call manager's key machine.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

// Handles one key or hook event that the CM_DRN4870W task let through.
void JwCmKeyEventProcess(QCm* cm, uint16_t code, uint8_t state);
// Key events handled since start-up.
uint32_t q_cm_key_event_count();
