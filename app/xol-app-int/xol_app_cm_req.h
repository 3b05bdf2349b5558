// The requests of the graphical side to the call manager: every action the
// PBX must learn of (dialling, soft and program keys, messages, conference
// groups, volume, the screen now shown, registration) is one request record
// written whole, as one datagram, on the request pipe of "APPCM". Each
// sender fills a zeroed record through the call manager's encoder of that
// record and returns what the pipe write returned (the bytes written, or a
// value below 1 when the pipe is full or broken); a null handle or record is
// reported and sends nothing (-1).
#pragma once
#include <cstdint>

struct _QApp;

int q_app_cm_req_key(_QApp* app, int key);   // sends nothing: 0
// The dial text is prefix then number, each without its leading blanks, cut
// to the record's 49 characters.
int q_app_cm_req_call_start(_QApp* app, const uint8_t* prefix, const uint8_t* number, uint8_t flag);
int q_app_cm_req_program_msg(_QApp* app);
int q_app_cm_req_program_msg_select(_QApp* app, uint8_t index);   // index above 20 reported, sent
int q_app_cm_req_text_msg(_QApp* app);
int q_app_cm_req_text_send(_QApp* app, int text_no);   // above 9 reported, sent
int q_app_cm_req_text_stop(_QApp* app);
// tx: a 108-byte short-message record (_QSmsRx, the target's layout).
int q_app_cm_req_sms_send(_QApp* app, const void* tx);
int q_app_cm_req_sms_open(_QApp* app, const void* tx);
int q_app_cm_req_sms_clear(_QApp* app, const void* tx);
int q_app_cm_req_sms_cancel(_QApp* app, const void* tx);
// sel: the message screen's box request, three list addresses (received,
// sent, kept) that pass to the call manager.
struct tagQDlist;
struct QAppSmsBoxRequest {
  tagQDlist* received;
  tagQDlist* sent;
  tagQDlist* saved;
};
int q_app_cm_req_sms_allreq(_QApp* app, const QAppSmsBoxRequest* sel);
// msg: the caller's 552-byte buffer, five groups from byte 4 (the id word is
// written by the sender).
int q_app_cm_req_conf_group(_QApp* app, void* msg);
// msg: the caller's buffer, four member numbers of 23 bytes from byte 4; the
// non-empty ones go to the front in their order.
int q_app_cm_req_conf_set(_QApp* app, void* msg);
int q_app_cm_req_conf_delete(_QApp* app, uint8_t index);
// msg: the caller's 28-byte buffer, 24 bytes of member data from byte 4.
int q_app_cm_req_conf_add(_QApp* app, void* msg);
// The number, cut to the record's 8 digits.
int q_app_cm_req_conf_trans(_QApp* app, const char* tel_number);
int q_app_cm_req_conf_state(_QApp* app, int value);
int q_app_cm_req_conf_mute(_QApp* app, int on);
int q_app_cm_req_soft_key(_QApp* app, uint8_t a, uint8_t b);
int q_app_cm_req_prog_key(_QApp* app, uint8_t a, uint8_t b);
int q_app_cm_req_phone_setup(_QApp* app);
int q_app_cm_req_set_forward(_QApp* app);
int q_app_cm_req_ring_type(_QApp* app, int type);   // 16 or more reported, sent
// choice: the eight key bytes of the chosen spot-news item.
int q_app_cm_req_spot_choice(_QApp* app, const uint8_t* choice);
int q_app_cm_req_regist(_QApp* app);
int q_app_cm_req_exec_status(_QApp* app, int a, int b);
int q_app_cm_req_vol_set(_QApp* app, int level_type, int level, int close);
int q_app_cm_req_indup(_QApp* app);
// Reports a failed write ("result > 0"); nothing is retried.
void q_app_cm_req_prog_busy(_QApp* app, int busy, uint32_t state);
int q_app_cm_req_timeout(_QApp* app);
int q_app_cm_req_vol_open(_QApp* app, int value);
int q_app_cm_req_warning_open(_QApp* app);
int q_app_cm_req_warning_close(_QApp* app);
int q_app_cm_req_mirel_ok(_QApp* app);
int q_app_cm_req_mirel_err(_QApp* app);
int q_app_cm_req_spot_news_disp_info(_QApp* app);
int q_app_cm_req_logout_req(_QApp* app);
int q_app_cm_req_regist_forced(_QApp* app);
// A soft key at a position of the soft-menu list: the entry's two bytes as
// SOFT_KEY; position -1 (no entry) sends nothing (-1, reported). The list's
// count is taken as at most 18.
int q_app_cm_req_soft_key_at(_QApp* app, int position);
