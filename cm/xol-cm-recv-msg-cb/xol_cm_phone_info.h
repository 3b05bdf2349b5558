// The PHONE_START body kept in the handle (phone_start holds its bytes from
// body byte 2 on) and its refresh from the telephone's current addresses.
#pragma once
#include "cm/xol-cm-base/xol_cm.h"

// Body byte n (counted from the class byte) is phone_start[n - 2].
constexpr int q_cm_phone_start_at(int body_byte) { return body_byte - 2; }

// Refreshes the addresses of the handle (phone_ip, server_ip, ports,
// phone_ver, phone_dsp) and the body bytes that come from them.
void q_cm_get_phone_info(QCm* cm);
