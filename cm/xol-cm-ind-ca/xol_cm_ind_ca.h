// Indications to the graphical applications: each builder fills one record
// (a 32-bit id, then its payload, in the processor's order) and writes it
// with one send on the indication pipe. Builders never wait for an answer.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

enum : uint32_t {
  Q_KV_CM_IND_BIG_LCD = 0,
  Q_KV_CM_IND_LCD = 1,
  Q_KV_CM_IND_REGIST = 2,
  Q_KV_CM_IND_RESPONSE = 3,
  Q_KV_CM_IND_IDLE_SCREEN = 4,
  Q_KV_CM_IND_ENBLOC_START = 5,
  Q_KV_CM_IND_STATUS = 6,
  Q_KV_CM_IND_SOFT_LIST = 7,
  Q_KV_CM_IND_PROGRAM_MENU = 8,
  Q_KV_CM_IND_CONF_INIT = 18,
  Q_KV_CM_IND_CONF_GROUP = 21,
  Q_KV_CM_IND_CALL_LOG = 24,
  Q_KV_CM_IND_LED_DATA = 27,
  Q_KV_CM_IND_CALL_DISCONNECT = 28,
  Q_KV_CM_IND_SPOT_NEWS = 29,
  Q_KV_CM_IND_SPOT_CALL = 30,
  Q_KV_CM_IND_DURATION = 33,
  Q_KV_CM_IND_REGIST_COUNT = 35,
  Q_KV_CM_IND_IP_DUP = 37,
  Q_KV_CM_IND_UPGRADE = 45,
  Q_KV_CM_IND_EXEC_STATUS = 39,
  Q_KV_CM_IND_VOL_SET = 42,
  Q_KV_CM_IND_CHANGE_DATE = 46,
  Q_KV_CM_IND_KEY_MODE = 47,
  Q_KV_CM_IND_KEY_EVENT = 48,
  Q_KV_CM_IND_ANIMATION = 49,
  Q_KV_CM_IND_SPEED_DIAL = 50,
  Q_KV_CM_IND_REDIAL = 51,
  Q_KV_CM_IND_ERROR_MESSAGE = 54,
  Q_KV_CM_IND_HOTDESK_LOGOUT = 60,
  Q_KV_CM_IND_HOTDESK_IND = 61,
  Q_KV_CM_IND_CHAR_PER_LINE = 62,
};

// The registration indication: the registered flag, then the addresses of
// the own number, the lock and the shared sections, which the applications
// read in place (one address space). Addresses are whole pointers, eight
// bytes each on this host, in the processor's order.
constexpr int Q_CM_IND_REGIST_POINTERS = 14;  // alias, mutex, 12 sections
constexpr int Q_CM_IND_REGIST_SIZE = 8 + 8 * Q_CM_IND_REGIST_POINTERS;
// Pointer i of the record (0 alias, 1 app_cm_mutex, 2 soft_menu, 3
// program_key, 4 phone_setup, 5 forward, 6 program_msg, 7 text_msg, 8
// exec_secr, 9 spot_choice, 10 idle_screen, 11 onoff_disp, 12 phone_start,
// 13 msg_mode) starts at this offset.
constexpr int q_cm_ind_regist_at(int i) { return 8 + 8 * i; }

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
// The key event (12 bytes on the key pipe: id 48, u32 press kind, u32 key
// code): 1 sent, 14 not sent, 500 without a handle.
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

// The network layer's address-conflict callback.
int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void* unused);

// ---- a call and the PBX's display ----
constexpr int Q_CM_IND_LCD_SIZE = 108;        // +4 line 1, +55 line 2, 51 bytes each
constexpr int Q_CM_IND_CALL_LOG_SIZE = 60;
constexpr int Q_CM_IND_LED_DATA_SIZE = 508;   // +4 count, +8 keys, +108 states
constexpr int Q_CM_IND_SPOT_NEWS_SIZE = 308;
constexpr int Q_CM_IND_SPOT_TEXT = 300;
constexpr uint32_t Q_CM_PROGRAM_KEY_DATA_MAX = 100;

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
