// The short-message events: the call manager's short-message indications,
// re-posted by the indication reader on the hub mailbox "call-sms", land in
// the boxes here; the count of unread received messages (`sms_count` of the
// shared settings record) and the new-message status icon follow them, a
// new message is announced, and an open message list is built anew. The
// message screens' requests (send, opened, clear, cancel, the box upload)
// go out on "sms-call", whose receiver turns each into a call-manager
// request; the send sequence (the waiting dialog, the PBX's answer, the
// offer to keep the sent message) runs here. Everything runs in the APP task.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"
#include "app_lib/xol-app-message/q_app_sms_db.h"

// Set by the message lists and views while they exist (their free functions
// clear them).
extern int focus_rcv_store, focus_rcv_store_view, focus_re_trans, focus_re_trans_view, focus_keep,
    focus_keep_view;
// The new-message warning dialog is open.
extern int _sms_warning_on;

// Registers _q_app_sms_cb under "call-sms" once (the boxes' open calls it).
int _q_app_sms_ind_register();
// The hub callback: 0, or -1 for a null payload; an unknown command is
// reported and ignored.
int32_t _q_app_sms_cb(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);

// Post the record on "sms-call" (108 bytes in the record's layout); the send
// also runs the send sequence. 0, or -1 for a null record.
int q_app_sms_send_ind(const _QSmsRx* record);
int q_app_sms_open_ind(const _QSmsRx* record);
int q_app_sms_clr_ind(const _QSmsRx* record);
int q_app_sms_cancel_ind(const _QSmsRx* record);
// The box upload: 0 saved, 10 sent, 20 received, any other value all three.
int q_app_sms_all_ind(int box);

// sms_count: mode 0 one more, 1 one less, 2 none (never below 0); then the icon.
void _q_app_msg_icon_flsh(int mode);
// Without a record: recount the unread received messages. With one: mark
// the newest unread copy of its message number read (and tell the PBX).
void _q_app_get_new_msg_cnt(const _QSmsRx* record);
// The icon from sms_count (the first call after the start recounts).
void _q_app_msg_set_top_icon();
// Builds the open message list anew.
void _q_app_sms_window_restore();
// Prepares the message screens once: 0 (later calls: 0 at once).
int q_app_mesg_init();

// The message lists the events build anew, each registered by its owner
// when it starts; an entry not registered is skipped.
struct QAppSmsScreens {
  QAppFactory rcv_list;             // the received list (argument 0)
  void (*rcv_list_free)(void*);
  QAppFactory sent_list;
  void (*sent_list_free)(void*);
  QAppFactory keep_list;
  void (*keep_list_free)(void*);
};
// Takes the non-null entries; null forgets every entry.
void q_app_sms_register_screens(const QAppSmsScreens* screens);

// The unread count as the events keep it (sms_count when the settings
// record is there), for the screens and the tests.
int q_app_sms_count();
// The send sequence's state: 1 while the PBX's answer waits to be handled.
int q_app_sms_tx_pending();
// The text of the open new-message warning ("" when none is open).
const char* q_app_sms_warning_text();
// Forgets the module's state, as a restart does.
void q_app_sms_ind_power_on_reset();
