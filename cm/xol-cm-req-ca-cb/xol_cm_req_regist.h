// The applications' requests that start and end a registration: REGIST (29),
// LOGOUT_REQ (41) and REGIST_FORCED (42).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

int q_cm_req_ca_regist(QCm* cm, const uint8_t* msg, int length);
int q_cm_req_ca_logout_req(QCm* cm, const uint8_t* msg, int length);
int q_cm_req_ca_regist_forced(QCm* cm, const uint8_t* msg, int length);
// The applications' hot-desk window asks for the next registration (taken
// and cleared by the REGIST request); 1 when the applications restarted
// after a failure (REGIST then only repeats the registration indication).
void q_cm_set_hotdesk_window_regist(int asked);
void q_cm_set_app_restart_force(int restarted);
// The flag as the applications' task reads it when it starts (restart_force).
int q_cm_app_restart_force();
// The random wait before a normal registration, in milliseconds (1 to 10 s,
// seeded with the sum of the MAC address bytes).
uint32_t q_cm_regist_wait_ms(const QCm* cm);

// Puts the three handlers into the request table.
void q_cm_req_regist_install();
