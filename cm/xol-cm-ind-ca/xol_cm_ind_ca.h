// Indications to the graphical applications: each builder fills one record
// (a 32-bit id, then its payload, in the processor's order) and writes it
// with one send on the indication pipe. Builders never wait for an answer.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

enum : uint32_t {
  Q_KV_CM_IND_LCD = 1,
  Q_KV_CM_IND_REGIST = 2,
  Q_KV_CM_IND_RESPONSE = 3,
  Q_KV_CM_IND_STATUS = 6,
  Q_KV_CM_IND_SOFT_LIST = 7,
  Q_KV_CM_IND_PROGRAM_MENU = 8,
  Q_KV_CM_IND_CONF_GROUP = 21,
  Q_KV_CM_IND_CALL_LOG = 24,
  Q_KV_CM_IND_SET_ICON = 26,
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
  Q_KV_CM_IND_ANIMATION = 49,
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
// The network layer's address-conflict callback.
int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void* unused);

// ---- a call and the PBX's display ----
constexpr int Q_CM_IND_LCD_SIZE = 108;        // +4 line 1, +55 line 2, 51 bytes each
constexpr int Q_CM_IND_CALL_LOG_SIZE = 60;
constexpr int Q_CM_IND_LED_DATA_SIZE = 508;   // +4 count, +8 keys, +108 states
constexpr int Q_CM_IND_SPOT_NEWS_SIZE = 308;
constexpr int Q_CM_IND_SPOT_TEXT = 300;
constexpr uint32_t Q_CM_PROGRAM_KEY_DATA_MAX = 100;

// The icons of Q_KV_CM_IND_SET_ICON (11: the message-waiting icon).
enum : uint32_t {
  Q_CM_ICON_EXEC_SEC = 0,
  Q_CM_ICON_FORWARD = 1,
  Q_CM_ICON_LOCK = 2,
  Q_CM_ICON_ANSER = 3,
  Q_CM_ICON_DND = 4,
  Q_CM_ICON_HEADSET = 5,
  Q_CM_ICON_GROUP_LISTEN = 6,
  Q_CM_ICON_MUTE = 7,
  Q_CM_ICON_ALARM = 8,
  Q_CM_ICON_MESSAGE = 9,
  Q_CM_ICON_NETWORK = 10,
  Q_CM_ICON_MSG_WAITING = 11,
};
// The applications' trace name of an icon ("" for 11 and beyond).
const char* q_cm_icon_name(uint32_t icon);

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
// 1 sent, 11 the send failed, 500 no handle.
int q_cm_ind_ca_status(QCm* cm, uint8_t status);
void q_cm_ind_ca_key_mode(QCm* cm, uint8_t mode);
// Volume type (0 key tone, 1 ring, 2 handset, 3 loudspeaker, 4 music, 5
// off-hook ring, 6 paging, 255 close) and level.
void q_cm_ind_ca_volume_key(QCm* cm, uint32_t type, uint32_t level);

// The key-LED state of a PBX LED code's three low bits: 0 off, 1 on (7), 2 flicker.
uint32_t q_cm_led_state_of(uint32_t code);
// `count` keys (at most 100; more are reported and cut) with their states;
// the send result.
int q_cm_ind_ca_led_data(QCm* cm, uint32_t count, const uint8_t* keys, const uint32_t* states);
int q_cm_ind_ca_led_one_data(QCm* cm, uint8_t key, uint32_t code);

// Icons: state 1 on, 0 off; the send result.
int q_cm_ind_ca_set_icon(QCm* cm, uint32_t icon, uint32_t state);
int q_cm_ind_ca_icon_exec_secr(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_forward(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_lock(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_answer(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_dnd(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_headset(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_group_listen(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_mute(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_alarm(QCm* cm, uint32_t state);
void q_cm_ind_ca_icon_message(QCm* cm, uint32_t state, uint32_t icon);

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
