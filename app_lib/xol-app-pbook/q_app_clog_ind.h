// The call-log recording: the call screen reports the start and the end of
// every call on the mailbox "call-pb"; ten slots follow the calls in
// progress, and a finished call is named from the phonebook and handed to
// the call log. The mailbox "idle-pb" answers the call-log shortcuts of the
// idle and call screens: show the call log ('shor'), redial the last dialled
// number ('long') and dial a phonebook number by its short key ('book').
// Dial requests leave on the call screen's mailbox "pb-call".
#pragma once
#include <cstdint>

#include "app_lib/xol-app-pbook/q_app_clog_db.h"

constexpr int Q_CLOG_SLOTS = 10;
constexpr int Q_CLOG_MSG_SIZE = 88;     // the "call-pb" payload
constexpr int Q_PB_CALL_SIZE = 33;      // the "pb-call" dial payload
constexpr int Q_PB_CALL_NUMBER_MAX = 31;   // characters of a dialled number handed on
constexpr uint32_t Q_CLOG_NO_CALL = 0xFFFFFFFFu;

// The "call-pb" payload, words in the host's order: direction 0, is_start
// 4, time 8, then the record at 12 (call id at 64, missed flag at 68).
struct QAppClogMsg {
  uint32_t dir;
  uint32_t is_start;
  uint32_t time;
  tagQPbookClogBase rec;
};
void q_app_clog_msg_encode(const QAppClogMsg* m, uint8_t out[Q_CLOG_MSG_SIZE]);
void q_app_clog_msg_decode(const uint8_t in[Q_CLOG_MSG_SIZE], QAppClogMsg* m);

// Registers "idle-pb" and "call-pb" and makes the ten slots; 0, or 1 when
// already done.
int q_app_pbook_clog_ind_init();
int32_t _q_app_pbook_clog_cb(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);
int32_t _q_app_pbook_clog_show_cb(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);
// Names a finished record from the phonebook and stores it.
int _q_app_pbook_clog_save_ex(tagQPbookClogBase* record, int dir);

// The call-log list window that 'shor' opens (the windows register it):
// returns 0 when it opened.
typedef int (*QAppClogShowFunc)();
void q_app_pbook_clog_set_show(QAppClogShowFunc show);

// The slots as they stand (tests and the debug views).
const tagQPbookClogBase* q_app_clog_slot(int i);
int q_app_clog_pending_slot();

// Forgets the slots, the pending mark and the registration (tests).
void q_app_clog_ind_power_on_reset();

// A dial request on the call screen's mailbox "pb-call": the number (at
// most 31 characters, the rest zero) and the call type; a null number
// sends the command without payload.
void q_app_pbook_dial(uint32_t command, const char* number, uint8_t call_type);

// The phonebook engine's part of the start-up at the first registration:
// the three phonebook stores opened and the call-log mailboxes registered.
// 0.
int q_app_pbook_stores_init();
