// Key reports to the call manager: the platform side's only road for keypad,
// hook and wheel input into the call manager. Each report becomes a ten-byte
// internal call-manager message; keys and hook changes also write an event
// line to the event log. This module fixes which key code each key index
// produces. It keeps no state, so it runs in any context (the one-second tick
// comes from the 10 ms timer interrupt).
#pragma once
#include <cstdint>

constexpr int KPI_MSG_LENGTH = 10;
constexpr uint8_t KPI_STATE_NORMAL = 0;
constexpr uint8_t KPI_STATE_LONG = 3;
constexpr uint8_t KPI_STATE_CONTINUOUS = 4;
constexpr uint16_t KPI_CODE_ON_HOOK = 0xF820;
constexpr uint16_t KPI_CODE_OFF_HOOK = 0xF821;

// The call manager's key code of a key index (0 for an index without one).
uint16_t kpi_key_code(uint32_t key_index);
// The event-log name of a key index, or null.
const char* kpi_key_name(uint32_t key_index);

int kpi_uiu_report_key_down(uint32_t key);
int kpi_uiu_report_key_longpress(uint32_t key);
int kpi_uiu_report_key_continpress(uint32_t key);
int kpi_uiu_report_key_up(uint32_t key, uint32_t value);
int kpi_uiu_report_hook(uint32_t off_hook);
int kpi_uiu_report_timer_event();
// 0 sent, -1 not sent (the result of send_msg_to_cm_drn4870W).
int send_key_msg_to_cm(uint8_t key, uint32_t unused, uint8_t state);
int send_hook_msg_to_cm(uint32_t off_hook);
int send_timer_msg_to_cm();
