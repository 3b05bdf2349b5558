// Indications to the graphical applications: each builder fills one record
// through its encoder (cm/xol-cm-base/xol_cm_if_msg.h) and writes it with one
// send on the indication pipe. Builders never wait for an answer.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// Sends `length` bytes of `record` (id first); 1 when sent, else 516.
int q_cm_ind_ca_send(QCm* cm, const uint8_t* record, int length);
int q_cm_ind_ca_regist_count(QCm* cm, uint32_t peer, int32_t code);
int q_cm_ind_ca_anim_change(QCm* cm, uint32_t animation);
int q_cm_ind_ca_upgrade(QCm* cm, uint32_t kind, const char* text);
// registered 1: state IDLE, link_test_count 0 and the record sent;
// 0: nothing sent, the handle back to its unregistered condition.
void q_cm_ind_ca_register(QCm* cm, uint32_t registered);
void q_cm_ind_ca_change_date(QCm* cm);
void q_cm_ind_ca_logout_req(QCm* cm);
void q_cm_ind_ca_hotdesk_ind(QCm* cm, uint8_t kind);
void q_cm_ind_ca_soft_list(QCm* cm, uint32_t flag);
void q_cm_ind_ca_program_menu(QCm* cm);
void q_cm_ind_ca_exec_state(QCm* cm, uint32_t value);
// The five 60-byte conference-group entries of the PBX, decoded.
void q_cm_ind_ca_conf_group(QCm* cm, const uint8_t* groups);
// ---- the call's screens ----
// The key event on the key pipe (press kind, key code): 1 sent, 14 not
// sent, 500 without a handle.
int q_cm_ind_ca_key_event(QCm* cm, uint32_t code, uint32_t state);
// The idle screen: 1, 12 not sent, 500.
int q_cm_ind_ca_idle_screen(QCm* cm);
// The pre-dial (en-bloc) screen opens (1) or closes (0): 1, 12 not sent, 500.
int q_cm_ind_ca_enbloc_start(QCm* cm, uint32_t on);
// The PBX's call status (one byte at +4): 1, 11 not sent, 500.
int q_cm_ind_ca_status(QCm* cm, uint8_t status);
// The conference screen opens: 1, 16 not sent (or without a handle).
int q_cm_ind_ca_conf_init(QCm* cm);
// A volume popup of type 0 key tone, 1 ring, 2 handset, 3 loudspeaker, 4
// background music, 5 off-hook ring at `level`; type 255 level 0 closes it.
void q_cm_ind_ca_volume_key(QCm* cm, uint32_t type, uint32_t level);
// The key mode of the call screen (one byte at +4).
void q_cm_ind_ca_key_mode(QCm* cm, uint8_t mode);

// The error dialog `number` of the applications (indication id 54); 1, or
// the send's failure.
int JwCmErrorDialog(QCm* cm, uint32_t number);

// The network layer's address-conflict callback.
int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void* unused);

// ---- a call and the PBX's display ----
constexpr uint32_t Q_CM_PROGRAM_KEY_DATA_MAX = Q_CM_IND_LED_KEYS;

// Both LCD lines of the handle as texts (a double-byte cell gives its two
// bytes, any other cell its character).
void q_cm_ind_ca_lcd(QCm* cm);
// 24 when the PBX says 24, otherwise 16.
void q_cm_ind_ca_char_per_line(QCm* cm, uint32_t chars);
// The call-log record: direction 1 dialled (last byte 0xFF) or 0 received
// (last byte `extra`), the call id, the name text, the 8 packed bytes of the
// number (16 digits) and the time.
void q_cm_ind_ca_dial_number(QCm* cm, uint32_t call_id, const uint8_t* number, const char* name);
void q_cm_ind_ca_call_number(QCm* cm, uint32_t call_id, const uint8_t* number, const char* name, uint8_t extra);
void q_cm_ind_ca_call_disconnect(QCm* cm, uint32_t call_id, uint32_t missed);
void q_cm_ind_ca_call_resp(QCm* cm, uint8_t response);

// The key-LED state of a PBX LED code's three low bits: 0 off, 1 on (7), 2 flicker.
uint32_t q_cm_led_state_of(uint32_t code);
// `count` keys (at most 100; more are reported and cut) with their states;
// the send result.
int q_cm_ind_ca_led_data(QCm* cm, uint32_t count, const uint8_t* keys, const uint32_t* states);
int q_cm_ind_ca_led_one_data(QCm* cm, uint8_t key, uint32_t code);

// The call timer on the screen. control 1 (re)starts counting from the
// minutes and seconds, 0 stops it; the records carry modes 1 start, 0 stop
// and 2 "runs on". 1 or the send result.
int q_cm_ind_ca_duration(QCm* cm, uint8_t control, uint8_t minutes, uint8_t seconds, uint8_t position);
// The column of a position code, or -1 for a code without one.
int q_cm_duration_column(uint8_t position);
// Whether a counter runs on the screen; the reset is for the tests.
bool q_cm_ind_duration_running();
void q_cm_ind_duration_reset();

// Spot displays: mode 0 off, 1 on, 2 new text, with a copy of the text
// (cut at 299 bytes); the spot call by the address of its text.
void q_cm_ind_ca_spot_news(QCm* cm, uint32_t mode, const char* text);
void q_cm_ind_ca_spot_call(QCm* cm, const char* text);
