// Registration with the PBX, the link test and the add-on module's set-up,
// as the tick of the CM_DRN4870W task drives them: the flags that make a step
// due at each period, and the steps themselves.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

// 1 once the first PHONE_START has gone out since start-up: from then on the
// PBX's messages are dispatched.
extern volatile uint32_t phone_start_first_send;
// A PBX-manager restart ignored once during a call.
extern volatile uint32_t first_wrong_restart_msg;

void q_cm_regist_start(QCm* cm);
void q_cm_regist_stop(QCm* cm);
void q_cm_linktest_start(QCm* cm);
void q_cm_linktest_stop(QCm* cm);
// One registration, link-test or add-on-module set-up step (a period step).
void _q_cm_tmr_registerstart(QCm* cm);
void _q_cm_tmr_linktest(QCm* cm);
void _q_cm_tmr_aom_setup(QCm* cm);
// Starts the add-on module's set-up with the record the boot menu entered.
void _q_cm_aom_setup_start(QCm* cm);
