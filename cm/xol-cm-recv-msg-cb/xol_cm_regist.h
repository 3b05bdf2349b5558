// Registration with the PBX, the link test and the add-on module's set-up,
// as the tick of the CM_DRN4870W task drives them: the flags that make a step
// due at each period, the steps themselves, PHONE_START and its probe of the
// primary, the version check and its outcomes, INITIAL_REQ, PROGRAM_BUSY,
// both link-test messages, the PBX's system reset and server change.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// 1 once the first PHONE_START has gone out since start-up: from then on the
// PBX's messages are dispatched.
extern volatile uint32_t phone_start_first_send;
// A PBX-manager restart ignored once during a call.
extern volatile uint32_t first_wrong_restart_msg;
// Link-test failures since start-up.
extern volatile uint32_t link_fail_cnt;

// 0, or -1 without a handle.
int q_cm_regist_start(QCm* cm);
int q_cm_regist_stop(QCm* cm);
void q_cm_linktest_start(QCm* cm);
void q_cm_linktest_stop(QCm* cm);
// One registration, link-test or add-on-module set-up step (a period step).
void _q_cm_tmr_registerstart(QCm* cm);
void _q_cm_tmr_linktest(QCm* cm);
void _q_cm_tmr_aom_setup(QCm* cm);
// Starts the add-on module's set-up with the record the boot menu entered.
void _q_cm_aom_setup_start(QCm* cm);
// Ends the add-on module's set-up steps.
void _q_cm_aom_setup_stop(QCm* cm);

// PHONE_START to the server set in use, and the probe of the primary; 1, or
// 500 without a handle. The password goes on the wire only.
int q_cm_send_phone_start(QCm* cm);
int q_cm_send_primary_phone_start(QCm* cm);
int q_cm_send_initial_request(QCm* cm);
int q_cm_send_prog_busy(QCm* cm, int busy);
int q_cm_send_link_test(QCm* cm, int flag, int second);

// LARGE handlers (body byte 0 the class, byte 1 the sid).
int q_cm_msg_large_ver_check(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_link_test(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sys_reset(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_GKIP_change(QCm* cm, const uint8_t* body, int length);

// The shell command: the upgrade indication of kind 3 with a text.
void sendto_app_for_upgradedlg(const char* text);
// Always 0: nothing sets the protocol-search mark.
int cm_protocol_search();
