// The add-on key module's set-up through the signalling protocol (alive
// request and answer, the module's network settings and their
// confirmation), the PBX's hot-desk log-out and the PBX's error response to
// a request of the telephone.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// The module waits for its settings at a fixed address of its own small
// network; the boot-environment key AOM_FIXED_IP (a dotted address) moves it.
constexpr const char* Q_CM_AOM_FIXED_IP = "10.0.0.3";
uint32_t q_cm_aom_address();

constexpr int Q_CM_AOM_ALIVE_REQ_SIZE = 20;
constexpr int Q_CM_AOM_INFO_SET_SIZE = 114;
constexpr int Q_CM_LOGOUT_RESP_SIZE = 13;

int q_cm_send_aom_alive_req(QCm* cm);
int q_cm_send_aom_setup_req(QCm* cm);
int q_cm_send_logout_resp(QCm* cm);

// LARGE 0xAB, 0xAD, 0x6F and 0x3E.
int q_cm_msg_aom_alive_res(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_aom_setup_ok(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_logout_req(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_error_resp(QCm* cm, const uint8_t* body, int length);

// Puts the four handlers into the LARGE table.
void q_cm_aom_handlers_install();
