// The short-message boxes: received, sent and saved texts, ten records
// each, in "/configs/kv-sms-rx.dat", "kv-sms-tx.dat" and "kv-sms-kp.dat" by
// the personal store-file scheme. The records with their one encoder and
// decoder each, the lists in memory, the saved box's IDs, and the reads and
// writes through which the message events and screens use the boxes. The
// events themselves ("call-sms") are the message event handler's.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

constexpr int Q_SMS_NUM_MAX_LEN = 9;     // 8 digits and the NUL
constexpr int Q_SMS_MSG_MAX_LEN = 81;    // 80 bytes of text and the NUL
constexpr int Q_SMS_BOX_MAX = 10;
constexpr int Q_SMS_RX_SIZE = 108;       // _QSmsRx in the file
constexpr int Q_SMS_KEEP_SIZE = 82;      // _QSmsKeep in the file
constexpr uint8_t Q_SMS_NEW_ID = 40;     // the ID a new saved text is written with ("(")
constexpr int Q_SMS_NO_MEMORY = 503;

// Which box.
enum _QSmsDbWhere : int {
  Q_SMS_DB_RX = 0,
  Q_SMS_DB_TX = 1,
  Q_SMS_DB_KEEP = 2,
};

// A saved text (82 bytes): ID u8 0, text char[81] 1-81. Bytes 24-105 of a
// received or sent record have this layout.
struct _QSmsKeep {
  uint8_t id;
  char message[Q_SMS_MSG_MAX_LEN];
};

// A received or sent message (108 bytes, big-endian): state u8 0 (received:
// 1 unread, 0 read; sent: 2 cancelled), (1-3), message number u32 4-7,
// number char[9] 8-16, (17-19), time u32 20-23, slot u8 24, text char[81]
// 25-105, (106-107). The bytes in parentheses are kept as they came.
struct _QSmsRxHeader {
  uint8_t state;
  uint8_t reserved1[3];
  uint32_t sms_no;
  char tel_number[Q_SMS_NUM_MAX_LEN];
  uint8_t reserved17[3];
  uint32_t time;
};
struct _QSmsRx {
  _QSmsRxHeader header;
  _QSmsKeep msg;
  uint8_t reserved106[2];
};

void q_app_sms_rx_encode(const _QSmsRx* r, uint8_t out[Q_SMS_RX_SIZE]);
void q_app_sms_rx_decode(const uint8_t in[Q_SMS_RX_SIZE], _QSmsRx* r);
void q_app_sms_keep_encode(const _QSmsKeep* r, uint8_t out[Q_SMS_KEEP_SIZE]);
void q_app_sms_keep_decode(const uint8_t in[Q_SMS_KEEP_SIZE], _QSmsKeep* r);

// What the event handler and the write path share: set by the handler just
// before it writes a sent message the PBX reported (resp. a cancelled one
// back), cleared by the next write to the sent box; the text last handed to
// the call manager for sending.
extern int _sended_flag;
extern int _canceled_flag;
extern char _tx_message[Q_SMS_MSG_MAX_LEN];

// The boxes' lists: copies of the records, oldest first.
extern tagQDlist* gList_sms_rx;
extern tagQDlist* gList_sms_tx;
extern tagQDlist* gList_sms_keep;

// Opens the three boxes once (the "call-sms" handler registered first, when
// the event handler has set its registration); 0.
int q_app_sms_fs_open();
void q_app_sms_set_ind_register(int (*ind_register)());
int initializeSmsRxMemoryPool();
int initializeSmsTxMemoryPool();
int initializeSmsKeepMemoryPool();
// 0 a file was read; -1 none, or it was rejected.
int loadSmsMessageFile(int where, tagQDlist** list);
int saveSmsMessageFile(int where, tagQDlist* list);

// Copies of every record, newest first (cmd 0 only); null when empty.
tagQDlist* q_app_sms_read(int cmd, int where, const void* key);
int q_app_sms_get_len(int cmd, int where, const void* key, int* count);
// Adds or updates a record by the box's rules; 0 stored or dropped, -1.
int q_app_sms_write(int where, const void* record);
int q_app_sms_delete(int where, const void* record);
int removeRxRecord(const _QSmsRx* record);
int removeTxRecord(const _QSmsRx* record);
int removeKeepRecord(const _QSmsKeep* record);
// Empties a box and deletes its files, ".bak" included; 0.
int q_app_sms_delete_all(int where);
int _q_app_mesg_doc_free_data(tagQDlist* list);

// The IDs: of the saved texts (the other boxes keep theirs too); an
// unknown box is an assertion report and get() answers -1.
int initializeSmsMessageID(int where, tagQDlist* list);
int nullifySmsMessageID(int where);
int getSmsMessageID(int where);
int getSmsMessageID(int where, int id);
int restoreSmsMessageID(int where, int id);

// Forgets the boxes, as a restart does (tests).
void q_app_sms_power_on_reset();
