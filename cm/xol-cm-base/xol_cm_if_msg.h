// The records of the call manager's application interface: every request
// (_QCmIfReqMsg) the applications write on the request pipe, every
// indication (_QCmIfIndMsg) the call manager writes on the indication pipe,
// and the key event (_QCmIfIndKeyEvent) of the key pipe. Each record has one
// encoder and one decoder here, field by field; nothing else reads or writes
// these bytes by offset.
//
// How to use them:
//   - Write a request:
//       uint8_t m[Q_CM_IF_MSG_MAX];
//       QCmReqVolSet v{1, 5, 0};
//       size_t n = q_cm_encode_req_vol_set(v, m, sizeof m);
//       if (n) q_vxworks_pipe_send(req_fd, m, (int)n);
//     Requests without payload: q_cm_encode_req_bare(Q_KV_CM_REQ_REGIST, m, sizeof m).
//   - Read an indication: receive into a buffer of Q_CM_IF_MSG_MAX bytes, take
//     the id with q_cm_decode_id(m, n, &id), then the decoder of its record:
//       QCmIndLcd lcd;
//       if (id == Q_KV_CM_IND_LCD && q_cm_decode_ind_lcd(m, n, &lcd)) show(lcd.line1);
//     q_cm_ind_kind(id) names the record of each id.
//   - Encoders return the record's length, or 0 (nothing written) when `cap`
//     is too small or the id is not one of the record's ids. Decoders return
//     false when fewer bytes came than the record has or the id does not
//     belong to the record; they never read past `length`.
//
// Byte order: every integer field is big-endian, as on the target; a u8
// field is one byte and the rest of its 32-bit slot is zero. Texts are
// EUC-KR byte strings in fields of fixed size; an encoder cuts a longer text
// and always ends the field with NUL, a decoder always ends its copy with NUL.
//
// Records that carry an address (the registration indication, the spot call
// and spot information, the short-message box request) hold whole pointers,
// eight bytes each on this host, big-endian. Such an address is valid only
// for a reader in the same process: the call manager and the applications
// share one address space, and nothing else may read these records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

struct tagQDlist;

constexpr int Q_CM_IF_MSG_MAX = 552;   // the largest request or indication
constexpr int Q_CM_IF_KEY_EVENT_SIZE = 12;
constexpr int Q_CM_IF_ADDRESS_SIZE = 8;  // a whole pointer in a record

// ---------------------------------------------------------------- indication ids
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
  Q_KV_CM_IND_TEXT_RECV = 9,
  Q_KV_CM_IND_TEXT_START = 10,
  Q_KV_CM_IND_SMS_RECV = 11,
  Q_KV_CM_IND_SMS_TEXT = 12,
  Q_KV_CM_IND_SMS_ALLREQ = 13,
  Q_KV_CM_IND_SMS_OPEN = 14,
  Q_KV_CM_IND_SMS_SEND = 15,
  Q_KV_CM_IND_SMS_CLEAR = 16,
  Q_KV_CM_IND_SMS_CANCEL = 17,
  Q_KV_CM_IND_CONF_INIT = 18,
  Q_KV_CM_IND_CONF_START = 19,
  Q_KV_CM_IND_CONF_END = 20,
  Q_KV_CM_IND_CONF_GROUP = 21,
  Q_KV_CM_IND_CONF_STATUS = 22,
  Q_KV_CM_IND_CONF_TRANS = 23,
  Q_KV_CM_IND_CALL_LOG = 24,
  Q_KV_CM_IND_CALL_WINDOW = 25,
  Q_KV_CM_IND_SET_ICON = 26,
  Q_KV_CM_IND_LED_DATA = 27,
  Q_KV_CM_IND_CALL_DISCONNECT = 28,
  Q_KV_CM_IND_SPOT_NEWS = 29,
  Q_KV_CM_IND_SPOT_CALL = 30,
  Q_KV_CM_IND_SPOT_INFO = 31,
  Q_KV_CM_IND_SPOT_CHOICE = 32,
  Q_KV_CM_IND_DURATION = 33,
  Q_KV_CM_IND_PC_LINK = 34,
  Q_KV_CM_IND_REGIST_COUNT = 35,
  Q_KV_CM_IND_HOTEL_SCREEN = 36,
  Q_KV_CM_IND_IP_DUP = 37,
  Q_KV_CM_IND_CHANGE_ALIAS = 38,
  Q_KV_CM_IND_EXEC_STATUS = 39,
  Q_KV_CM_IND_SMS_SENDED = 40,
  Q_KV_CM_IND_DHCP_EXPIRE = 41,
  Q_KV_CM_IND_VOL_SET = 42,
  Q_KV_CM_IND_SMS_CANCELED = 43,
  Q_KV_CM_IND_NET_BIND = 44,
  Q_KV_CM_IND_UPGRADE = 45,
  Q_KV_CM_IND_CHANGE_DATE = 46,
  Q_KV_CM_IND_KEY_MODE = 47,
  Q_KV_CM_IND_KEY_EVENT = 48,
  Q_KV_CM_IND_ANIMATION = 49,
  Q_KV_CM_IND_SPEED_DIAL = 50,
  Q_KV_CM_IND_REDIAL = 51,
  Q_KV_CM_IND_RING_VOLUME = 52,
  Q_KV_CM_IND_VIDEO_WINDOW = 53,
  Q_KV_CM_IND_ERROR_MESSAGE = 54,
  Q_KV_CM_IND_MIREL_OPEN = 55,
  Q_KV_CM_IND_MIREL_CLOSE = 56,
  Q_KV_CM_IND_MIREL_PBOOK = 57,
  Q_KV_CM_IND_MIREL_BG_UPDATE = 58,
  Q_KV_CM_IND_MIREL_BELL_UPDATE = 59,
  Q_KV_CM_IND_HOTDESK_LOGOUT = 60,
  Q_KV_CM_IND_HOTDESK_IND = 61,
  Q_KV_CM_IND_CHAR_PER_LINE = 62,
};
constexpr int Q_KV_CM_IND_COUNT = 63;  // ids 0 to 62

// ---------------------------------------------------------------- request ids
enum : uint32_t {
  Q_KV_CM_REQ_KEY = 0,
  Q_KV_CM_REQ_CALL_START = 1,
  Q_KV_CM_REQ_PROGRAM_MSG = 2,
  Q_KV_CM_REQ_PROGRAM_MSG_SELECT = 3,
  Q_KV_CM_REQ_TEXT_MSG = 4,
  Q_KV_CM_REQ_TEXT_SEND = 5,
  Q_KV_CM_REQ_TEXT_STOP = 6,
  Q_KV_CM_REQ_SMS_SEND = 7,
  Q_KV_CM_REQ_SMS_OPEN = 8,
  Q_KV_CM_REQ_SMS_CLEAR = 9,
  Q_KV_CM_REQ_SMS_CANCEL = 10,
  Q_KV_CM_REQ_SMS_ALLREQ = 11,
  Q_KV_CM_REQ_CONF_GROUP = 12,
  Q_KV_CM_REQ_CONF_SET = 13,
  Q_KV_CM_REQ_CONF_DELETE = 14,
  Q_KV_CM_REQ_CONF_ADD = 15,
  Q_KV_CM_REQ_CONF_TRANS = 16,
  Q_KV_CM_REQ_CONF_STATE = 17,
  Q_KV_CM_REQ_CONF_MUTE = 18,
  Q_KV_CM_REQ_SOFT_KEY = 19,
  Q_KV_CM_REQ_PROG_KEY = 20,
  Q_KV_CM_REQ_PHONE_SETUP = 21,
  Q_KV_CM_REQ_APPSETUP = 22,
  Q_KV_CM_REQ_LOCKPHONE = 23,
  Q_KV_CM_REQ_RESPONSE = 24,
  Q_KV_CM_REQ_SET_FORWARD = 25,
  Q_KV_CM_REQ_RING_TYPE = 26,
  Q_KV_CM_REQ_PC_LINK = 27,
  Q_KV_CM_REQ_SPOT_CHOICE = 28,
  Q_KV_CM_REQ_REGIST = 29,
  Q_KV_CM_REQ_EXEC_STATUS = 30,
  Q_KV_CM_REQ_VOL_SET = 31,
  Q_KV_CM_REQ_IPDUP = 32,
  Q_KV_CM_REQ_PROG_BUSY = 33,
  Q_KV_CM_REQ_TIMEOUT = 34,
  Q_KV_CM_REQ_VOL_OPEN = 35,
  Q_KV_CM_REQ_WARNING_OPEN = 36,
  Q_KV_CM_REQ_WARNING_CLOSE = 37,
  Q_KV_CM_REQ_MIREL_OK = 38,
  Q_KV_CM_REQ_MIREL_ERR = 39,
  Q_KV_CM_REQ_SPOT_DISP_INFO = 40,
  Q_KV_CM_REQ_LOGOUT_REQ = 41,
  Q_KV_CM_REQ_REGIST_FORCED = 42,
};
constexpr int Q_KV_CM_REQ_COUNT = 43;  // ids 0 to 42

// ---------------------------------------------------------------- the catalogue
// The record of each id. Ids that share a layout share a kind.
enum class QCmIfKind : uint8_t {
  none,        // not a record of this direction (or never sent)
  bare,        // the id alone (4 bytes)
  word,        // +4 u32 (8 bytes)
  byte,        // +4 u8 (8 bytes)
  // indications
  big_lcd, lcd, regist, text_recv, sms, sms_text, conf_block, conf_end, conf_group, call_log, icon,
  led_data, call_disconnect, spot_news, address, duration, regist_count, ip_dup, volume, upgrade,
  key_event, speed_dial, ring_volume,
  // requests (conf_group and sms as above)
  call_start, sms_box, conf_set, conf_add, conf_trans, key_code, spot_choice, exec_status, vol_set,
  prog_busy,
};
// The kind and the length of an indication or request of this id (length 0
// and kind none for an id outside the catalogue).
QCmIfKind q_cm_ind_kind(uint32_t id);
int q_cm_ind_length(uint32_t id);
QCmIfKind q_cm_req_kind(uint32_t id);
int q_cm_req_length(uint32_t id);

// The id of any record (bytes 0-3); false for fewer than four bytes.
bool q_cm_decode_id(const uint8_t* msg, size_t length, uint32_t* id);

// ---------------------------------------------------------------- shared records
// _QSmsRx, the applications' short-message record (108 bytes), carried at +4
// by the short-message indications and requests and kept in the box lists.
constexpr int Q_CM_SMS_RX_SIZE = 108;
constexpr int Q_CM_SMS_TEL_SIZE = 12;    // up to 8 digits and NUL
constexpr int Q_CM_SMS_TEXT_SIZE = 81;   // up to 80 bytes and NUL
struct QCmSmsRx {
  uint8_t state = 0;                     // +0 (indications: 1 received; the result of a cancel)
  uint32_t number = 0;                   // +4 message number
  char tel[Q_CM_SMS_TEL_SIZE] = {};      // +8 the partner's number
  uint32_t time = 0;                     // +20 seconds
  uint8_t id = 0;                        // +24 message id
  char text[Q_CM_SMS_TEXT_SIZE] = {};    // +25
};
size_t q_cm_encode_sms_rx(const QCmSmsRx& r, uint8_t* out, size_t cap);
bool q_cm_decode_sms_rx(const uint8_t* in, size_t length, QCmSmsRx* r);

// _QSmsKeep, a kept text (82 bytes): index, then the text.
constexpr int Q_CM_SMS_KEEP_SIZE = 82;
struct QCmSmsKeep {
  uint8_t index = 0;
  char text[Q_CM_SMS_TEXT_SIZE] = {};
};
size_t q_cm_encode_sms_keep(const QCmSmsKeep& k, uint8_t* out, size_t cap);
bool q_cm_decode_sms_keep(const uint8_t* in, size_t length, QCmSmsKeep* k);

// Five conference groups (the applications' form): the payload of the
// indication CONF_GROUP and of the request CONF_GROUP, 109 bytes a group.
constexpr int Q_CM_CONF_GROUPS = 5;
constexpr int Q_CM_CONF_MEMBERS = 4;
constexpr int Q_CM_CONF_NUMBER_SIZE = 23;  // up to 22 digits and NUL
struct QCmConfGroup {
  char member[Q_CM_CONF_MEMBERS][Q_CM_CONF_NUMBER_SIZE] = {};  // +0, +23, +46, +69
  char name[17] = {};                                          // +92
};
struct QCmConfGroups {
  QCmConfGroup group[Q_CM_CONF_GROUPS];
};

// ---------------------------------------------------------------- indications
// Ids of the kinds bare, word and byte (q_cm_ind_kind tells which).
struct QCmIndWord {
  uint32_t id = 0;
  uint32_t value = 0;
};
struct QCmIndByte {
  uint32_t id = 0;
  uint8_t value = 0;
};
size_t q_cm_encode_ind_bare(uint32_t id, uint8_t* out, size_t cap);
bool q_cm_decode_ind_bare(const uint8_t* in, size_t length, uint32_t* id);
size_t q_cm_encode_ind_word(const QCmIndWord& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_word(const uint8_t* in, size_t length, QCmIndWord* r);
size_t q_cm_encode_ind_byte(const QCmIndByte& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_byte(const uint8_t* in, size_t length, QCmIndByte* r);

// 0 BIG_LCD (76): +4 the display form of the digits keyed (68), +72 u32 done.
struct QCmIndBigLcd {
  char digits[68] = {};
  uint32_t done = 0;
};
size_t q_cm_encode_ind_big_lcd(const QCmIndBigLcd& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_big_lcd(const uint8_t* in, size_t length, QCmIndBigLcd* r);

// 1 LCD (108): +4 line 1, +55 line 2, 51 bytes each.
struct QCmIndLcd {
  char line1[51] = {};
  char line2[51] = {};
};
size_t q_cm_encode_ind_lcd(const QCmIndLcd& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_lcd(const uint8_t* in, size_t length, QCmIndLcd* r);

// 2 REGIST (120): +4 u32 registered, then 14 addresses of 8 bytes from +8:
// alias, the app_cm_mutex handle, and the shared sections of the handle.
// The addresses are valid for a reader in this process only.
constexpr int Q_CM_IND_REGIST_SIZE = 8 + Q_CM_IF_ADDRESS_SIZE * 14;
struct QCmIndRegist {
  uint32_t registered = 0;
  char* alias = nullptr;
  QMutex app_cm_mutex = 0;
  QCmSoftMenu* soft_menu = nullptr;
  QCmProgramKey* program_key = nullptr;
  QCmPhoneSetup* phone_setup = nullptr;
  QCmForward* forward = nullptr;
  uint8_t* program_msg = nullptr;
  uint8_t* text_msg = nullptr;
  QCmExecSecr* exec_secr = nullptr;
  uint8_t* spot_choice = nullptr;
  uint8_t* idle_screen = nullptr;
  uint8_t* onoff_disp = nullptr;
  uint8_t* phone_start = nullptr;
  uint32_t* msg_mode = nullptr;
};
size_t q_cm_encode_ind_regist(const QCmIndRegist& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_regist(const uint8_t* in, size_t length, QCmIndRegist* r);

// 9 TEXT_RECV (32): +4 the sender's number (up to 8 digits), +13 the 16 text bytes.
struct QCmIndTextRecv {
  char number[9] = {};
  char text[17] = {};
};
size_t q_cm_encode_ind_text_recv(const QCmIndTextRecv& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_text_recv(const uint8_t* in, size_t length, QCmIndTextRecv* r);

// 11, 14-17, 40, 43 (112): the id, then _QSmsRx.
constexpr int Q_CM_IND_SMS_SIZE = 4 + Q_CM_SMS_RX_SIZE;  // 112
struct QCmIndSms {
  uint32_t id = 0;
  QCmSmsRx rx;
};
size_t q_cm_encode_ind_sms(const QCmIndSms& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_sms(const uint8_t* in, size_t length, QCmIndSms* r);

// 12 SMS_TEXT (88): the id, then _QSmsKeep.
size_t q_cm_encode_ind_sms_text(const QCmSmsKeep& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_sms_text(const uint8_t* in, size_t length, QCmSmsKeep* r);

// 19 CONF_START, 22 CONF_STATUS (104): +4 u8, four member numbers from +5
// (23 bytes each), +97 four status bytes.
struct QCmIndConfBlock {
  uint32_t id = 0;
  uint8_t value = 0;
  char member[Q_CM_CONF_MEMBERS][Q_CM_CONF_NUMBER_SIZE] = {};
  uint8_t status[Q_CM_CONF_MEMBERS] = {};
};
size_t q_cm_encode_ind_conf_block(const QCmIndConfBlock& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_conf_block(const uint8_t* in, size_t length, QCmIndConfBlock* r);

// 20 CONF_END (28): +4 u8 end mode, +5 the connected number (23).
struct QCmIndConfEnd {
  uint8_t mode = 0;
  char number[Q_CM_CONF_NUMBER_SIZE] = {};
};
size_t q_cm_encode_ind_conf_end(const QCmIndConfEnd& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_conf_end(const uint8_t* in, size_t length, QCmIndConfEnd* r);

// 21 CONF_GROUP (552): five groups from +4.
size_t q_cm_encode_ind_conf_group(const QCmConfGroups& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_conf_group(const uint8_t* in, size_t length, QCmConfGroups* r);

// 24 CALL_LOG (60): +4 u32 direction (1 dialled), +8 u32 call id, +12 the
// name (19 bytes, NUL at +31), +32 the number (17), +52 u32 time, +56 u8.
struct QCmIndCallLog {
  uint32_t direction = 0;
  uint32_t call_id = 0;
  char name[20] = {};
  char number[17] = {};
  uint32_t time = 0;
  uint8_t last = 0;
};
size_t q_cm_encode_ind_call_log(const QCmIndCallLog& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_call_log(const uint8_t* in, size_t length, QCmIndCallLog* r);

// 26 SET_ICON (12): +4 u32 icon, +8 u32 state.
struct QCmIndIcon {
  uint32_t icon = 0;
  uint32_t state = 0;
};
size_t q_cm_encode_ind_icon(const QCmIndIcon& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_icon(const uint8_t* in, size_t length, QCmIndIcon* r);

// 27 LED_DATA (508): +4 u32 count (at most 100), +8 100 key bytes, +108 100 u32 states.
constexpr int Q_CM_IND_LED_KEYS = 100;
struct QCmIndLedData {
  uint32_t count = 0;
  uint8_t key[Q_CM_IND_LED_KEYS] = {};
  uint32_t state[Q_CM_IND_LED_KEYS] = {};
};
size_t q_cm_encode_ind_led_data(const QCmIndLedData& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_led_data(const uint8_t* in, size_t length, QCmIndLedData* r);

// 28 CALL_DISCONNECT (16): +4 u32 call id, +8 u32 missed, +12 u32 time.
struct QCmIndCallDisconnect {
  uint32_t call_id = 0;
  uint32_t missed = 0;
  uint32_t time = 0;
};
size_t q_cm_encode_ind_call_disconnect(const QCmIndCallDisconnect& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_call_disconnect(const uint8_t* in, size_t length, QCmIndCallDisconnect* r);

// 29 SPOT_NEWS (308): +4 u32 mode, +8 the text (300).
struct QCmIndSpotNews {
  uint32_t mode = 0;
  char text[300] = {};
};
size_t q_cm_encode_ind_spot_news(const QCmIndSpotNews& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_spot_news(const uint8_t* in, size_t length, QCmIndSpotNews* r);

// 30 SPOT_CALL, 31 SPOT_INFO (12): +4 the address of the text, valid for a
// reader in this process only.
struct QCmIndAddress {
  uint32_t id = 0;
  const char* text = nullptr;
};
size_t q_cm_encode_ind_address(const QCmIndAddress& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_address(const uint8_t* in, size_t length, QCmIndAddress* r);

// 33 DURATION (24): +4 i32 mode, +8 minutes, +12 seconds, +16 column, +20 flag.
struct QCmIndDuration {
  int32_t mode = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  uint32_t column = 0;
  uint32_t flag = 0;
};
size_t q_cm_encode_ind_duration(const QCmIndDuration& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_duration(const uint8_t* in, size_t length, QCmIndDuration* r);

// 35 REGIST_COUNT (12): +4 i32 code, +8 u32 peer.
struct QCmIndRegistCount {
  int32_t code = 0;
  uint32_t peer = 0;
};
size_t q_cm_encode_ind_regist_count(const QCmIndRegistCount& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_regist_count(const uint8_t* in, size_t length, QCmIndRegistCount* r);

// 37 IP_DUP (44): +4 the other host's hardware address (20), +24 the address (20).
struct QCmIndIpDup {
  char mac[20] = {};
  char ip[20] = {};
};
size_t q_cm_encode_ind_ip_dup(const QCmIndIpDup& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_ip_dup(const uint8_t* in, size_t length, QCmIndIpDup* r);

// 42 VOL_SET (12): +4 u32 volume type, +8 u32 level.
struct QCmIndVolume {
  uint32_t type = 0;
  uint32_t level = 0;
};
size_t q_cm_encode_ind_volume(const QCmIndVolume& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_volume(const uint8_t* in, size_t length, QCmIndVolume* r);

// 45 UPGRADE (108): +4 u32 kind, +8 the text (100).
struct QCmIndUpgrade {
  uint32_t kind = 0;
  char text[100] = {};
};
size_t q_cm_encode_ind_upgrade(const QCmIndUpgrade& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_upgrade(const uint8_t* in, size_t length, QCmIndUpgrade* r);

// 48 KEY_EVENT (12, on the key pipe): +4 u32 key state, +8 u32 key code.
struct QCmIndKeyEvent {
  uint32_t state = 0;
  uint32_t code = 0;
};
size_t q_cm_encode_ind_key_event(const QCmIndKeyEvent& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_key_event(const uint8_t* in, size_t length, QCmIndKeyEvent* r);

// 50 SPEED_DIAL (68): +4 the digits keyed so far (64), zero-filled.
struct QCmIndSpeedDial {
  char digits[64] = {};
};
size_t q_cm_encode_ind_speed_dial(const QCmIndSpeedDial& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_speed_dial(const uint8_t* in, size_t length, QCmIndSpeedDial* r);

// 52 RING_VOLUME (12): +4 eight level bytes.
struct QCmIndRingVolume {
  uint8_t level[8] = {};
};
size_t q_cm_encode_ind_ring_volume(const QCmIndRingVolume& r, uint8_t* out, size_t cap);
bool q_cm_decode_ind_ring_volume(const uint8_t* in, size_t length, QCmIndRingVolume* r);

// ---------------------------------------------------------------- requests
// Ids of the kinds bare, word and byte (q_cm_req_kind tells which).
struct QCmReqWord {
  uint32_t id = 0;
  uint32_t value = 0;
};
struct QCmReqByte {
  uint32_t id = 0;
  uint8_t value = 0;
};
size_t q_cm_encode_req_bare(uint32_t id, uint8_t* out, size_t cap);
bool q_cm_decode_req_bare(const uint8_t* in, size_t length, uint32_t* id);
size_t q_cm_encode_req_word(const QCmReqWord& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_word(const uint8_t* in, size_t length, QCmReqWord* r);
size_t q_cm_encode_req_byte(const QCmReqByte& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_byte(const uint8_t* in, size_t length, QCmReqByte* r);

// 1 CALL_START (56): +4 the number (at most 49 characters), +54 u8 dial source.
struct QCmReqCallStart {
  char number[50] = {};
  uint8_t source = 0;
};
size_t q_cm_encode_req_call_start(const QCmReqCallStart& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_call_start(const uint8_t* in, size_t length, QCmReqCallStart* r);

// 7 SMS_SEND, 8 SMS_OPEN, 9 SMS_CLEAR, 10 SMS_CANCEL (112): the id, then _QSmsRx.
struct QCmReqSms {
  uint32_t id = 0;
  QCmSmsRx rx;
};
size_t q_cm_encode_req_sms(const QCmReqSms& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_sms(const uint8_t* in, size_t length, QCmReqSms* r);

// 11 SMS_ALLREQ (28): the addresses of three lists of copies (received and
// sent _QSmsRx, kept _QSmsKeep; 0 for none), each 8 bytes. The lists pass to
// the call manager, which frees them; valid in this process only.
struct QCmReqSmsBox {
  tagQDlist* received = nullptr;
  tagQDlist* sent = nullptr;
  tagQDlist* saved = nullptr;
};
size_t q_cm_encode_req_sms_box(const QCmReqSmsBox& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_sms_box(const uint8_t* in, size_t length, QCmReqSmsBox* r);

// 12 CONF_GROUP (552): five groups from +4.
size_t q_cm_encode_req_conf_group(const QCmConfGroups& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_conf_group(const uint8_t* in, size_t length, QCmConfGroups* r);

// 13 CONF_SET (96): four member numbers from +4 (23 bytes each).
struct QCmReqConfSet {
  char member[Q_CM_CONF_MEMBERS][Q_CM_CONF_NUMBER_SIZE] = {};
};
size_t q_cm_encode_req_conf_set(const QCmReqConfSet& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_conf_set(const uint8_t* in, size_t length, QCmReqConfSet* r);

// 15 CONF_ADD (28): +4 u8 member index, +5 the number (23).
struct QCmReqConfAdd {
  uint8_t index = 0;
  char number[Q_CM_CONF_NUMBER_SIZE] = {};
};
size_t q_cm_encode_req_conf_add(const QCmReqConfAdd& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_conf_add(const uint8_t* in, size_t length, QCmReqConfAdd* r);

// 16 CONF_TRANS (16): +4 the number, up to 8 digits.
struct QCmReqConfTrans {
  char number[9] = {};
};
size_t q_cm_encode_req_conf_trans(const QCmReqConfTrans& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_conf_trans(const uint8_t* in, size_t length, QCmReqConfTrans* r);

// 19 SOFT_KEY, 20 PROG_KEY (8): +4 u8 the entry's second byte (not used by
// the call manager), +5 u8 the soft-menu id or program-key code.
struct QCmReqKeyCode {
  uint32_t id = 0;
  uint8_t entry = 0;
  uint8_t code = 0;
};
size_t q_cm_encode_req_key_code(const QCmReqKeyCode& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_key_code(const uint8_t* in, size_t length, QCmReqKeyCode* r);

// 28 SPOT_CHOICE (12): +4 the eight key bytes of the chosen item.
struct QCmReqSpotChoice {
  uint8_t key[8] = {};
};
size_t q_cm_encode_req_spot_choice(const QCmReqSpotChoice& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_spot_choice(const uint8_t* in, size_t length, QCmReqSpotChoice* r);

// 30 EXEC_STATUS (12): +4 u32 partner index, +8 i32 state (-1: the status texts).
struct QCmReqExecStatus {
  uint32_t index = 0;
  int32_t state = 0;
};
size_t q_cm_encode_req_exec_status(const QCmReqExecStatus& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_exec_status(const uint8_t* in, size_t length, QCmReqExecStatus* r);

// 31 VOL_SET (16): +4 u32 level type, +8 u32 level, +12 u32 close.
struct QCmReqVolSet {
  uint32_t type = 0;
  uint32_t level = 0;
  uint32_t close = 0;
};
size_t q_cm_encode_req_vol_set(const QCmReqVolSet& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_vol_set(const uint8_t* in, size_t length, QCmReqVolSet* r);

// 33 PROG_BUSY (12): +4 u32 busy, +8 u32 window state.
struct QCmReqProgBusy {
  uint32_t busy = 0;
  uint32_t window = 0;
};
size_t q_cm_encode_req_prog_busy(const QCmReqProgBusy& r, uint8_t* out, size_t cap);
bool q_cm_decode_req_prog_busy(const uint8_t* in, size_t length, QCmReqProgBusy* r);
