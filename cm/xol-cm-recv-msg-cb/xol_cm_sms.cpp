// Text and short messages. Every text from the PBX is copied within its
// field (16 or 80 bytes) and measured there; fields a short message does not
// carry read as zero from a copy of its own size, never past its end. Texts
// to the PBX are cut to their field and padded with blanks.
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"

namespace {
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Several messages differ by protocol: this picks the DB0 field q_cm_send_sms_cancel reads and
// whether q_cm_send_sms_text fills its number and time.
bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// A text of the applications, at most `room` bytes, always ended.
struct Text {
  char t[96];
  // room is held to 95 so that the closing NUL fits in t. strnlen stops at room, so a source field
  // without a NUL is not read past its end: eight digits in a field of 8 give n = 8 and the NUL
  // lands in t[8].
  Text(const char* at, int room) {
    if (room > (int)sizeof t - 1) room = (int)sizeof t - 1;
    size_t n = strnlen(at, (size_t)room);
    std::memcpy(t, at, n);
    t[n] = 0;
  }
};

// Writes five bytes at `at`, year to minute, and drops the seconds. tm_year counts from 1900 and
// tm_mon from 0, so tm_year 124 and tm_mon 0 go out as 24 and 1.
void local_time(uint8_t* at, uint32_t seconds) {
  QTm t{};
  q_os_localtime(&seconds, &t);
  at[0] = (uint8_t)(t.tm_year + 1900 - 2000);
  at[1] = (uint8_t)(t.tm_mon + 1);
  at[2] = (uint8_t)t.tm_mday;
  at[3] = (uint8_t)t.tm_hour;
  at[4] = (uint8_t)t.tm_min;
}
}  // namespace

// ---------------------------------------------------------------- from the PBX

int q_cm_msg_large_text_recv(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_text_recv ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  // The text starts at body + 6 and its field is 16 bytes wide, which makes 22 the least length
  // that holds it whole.
  Q_CM_REFUSE_SHORT(length, 22);
  q_cm_ind_ca_text_recv(cm, body + 2, body + 6);
  return Q_CM_OK;
}

int q_cm_msg_large_text_start(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_text_start ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  // There is no length refusal here, so the mode is read through QCmBody instead of straight from
  // body.
  QCmBody b{body, length};
  if (b[2] > 1) {
    q_assert_failed("(mode == 0) || (mode == 1)", __FILE__, __LINE__);
    return 224;
  }
  q_cm_ind_ca_text_start(cm, b[2]);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_recv(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_recv ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  // The 80-byte text runs from byte 12 to byte 91, so a body of 98 holds it whole.
  Q_CM_REFUSE_SHORT(length, 98);
  if (!cm->app_cm_mutex) return 514;
  q_cm_ind_ca_sms_recv(cm, q_be32(body + 4), body + 8, body + 12);
  // and the companion on the PC, once it has logged in
  q_cm_pclink_door().sms_received(cm, body + 8, body + 12);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_send(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_send ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 10);
  // a message the companion sent is answered to it alone
  if (q_cm_pclink_door().sms_from_pc() != 1) q_cm_ind_ca_sms_send(cm, q_be32(body + 2), body + 6);
  // Runs whichever way the test above went, and after it, so the companion's door hears of the
  // answer even when the applications were told.
  q_cm_pclink_door().sms_answered(cm);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_open(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_open ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 6);
  q_cm_ind_ca_sms_open(cm, q_be32(body + 2));
  return Q_CM_OK;
}

int q_cm_msg_large_sms_clear(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_clear ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  // This handler has no length refusal either. Both the number and byte 6 are taken through b, so
  // a short body is not read past its end.
  QCmBody b{body, length};
  uint8_t number[4];
  b.copy(number, 2, 4);
  vx::printf("[%d]RECV SMS CLEAR No.[%d]\n", (int)cm->state, b[6]);
  q_cm_ind_ca_sms_clear(cm, q_be32(number), b[6]);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_text(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_text ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 98);
  q_cm_ind_ca_sms_text(cm, body[2], body + 12);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_allreq(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_allreq ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 3);
  q_cm_ind_ca_sms_allreq(cm, body[2]);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_cancel(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_cancel ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  // The floor of 14 leaves eight bytes from body + 6 for the text handed on.
  Q_CM_REFUSE_SHORT(length, 14);
  q_cm_ind_ca_sms_cancel(cm, q_be32(body + 2), body + 6);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_sent(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_sent ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 98);
  QTm t{};
  // Undoes the packing of local_time: the wire year counts from 2000 and tm_year from 1900, so 24
  // becomes 124, and month 1 becomes 0. The five bytes start at 92, right behind the text that
  // ends at 91.
  t.tm_year = body[92] + 100;
  t.tm_mon = body[93] - 1;
  t.tm_mday = body[94];
  t.tm_hour = body[95];
  t.tm_min = body[96];
  // The message carries no seconds, so the time is taken at the full minute.
  t.tm_sec = 0;
  t.tm_isdst = 0;
  uint32_t when = q_os_mktime(&t);
  q_cm_ind_ca_sms_sent(cm, body[2], q_be32(body + 4), body + 8, body + 12, when);
  return Q_CM_OK;
}

int q_cm_msg_large_sms_canceled(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_sms_canceled ");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 12);
  q_cm_ind_ca_sms_canceled(cm, q_be32(body + 2), body + 6, body[10]);
  return Q_CM_OK;
}

// ---------------------------------------------------------------- to the PBX

int q_cm_send_text_msg(QCm* cm) {
  if (!cm || !cm->app_cm_mutex) return Q_CM_ERR_MISSING;
  // The texts start at byte 12 and take 16 bytes each, so 172 leaves room for ten of them.
  uint8_t p[172];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x16);
  // The lock keeps text_msg unchanged while it is copied into p. It is released before the send,
  // which works from the copy alone.
  q_vxworks_mutex_lock(cm->app_cm_mutex);
  for (int i = 0; i < Q_CM_TEXT_MSG_MAX; ++i) {
    const char* e = reinterpret_cast<const char*>(cm->text_msg + 17 * i);
    size_t n = strnlen(e, 17);
    // A stored entry is 17 bytes, 16 of text and a NUL. No NUL within 17 means a damaged table:
    // the whole message is given up, and the mutex has to be released on this way out too.
    if (n >= 17) {
      q_vxworks_mutex_unlock(cm->app_cm_mutex);
      q_assert_failed("len < 17", __FILE__, __LINE__);
      return Q_CM_ERR_LENGTH;
    }
    // The stride shrinks from 17 to 16 because the NUL stays behind: entry 1 is read from offset
    // 17 and written at p + 28.
    q_cm_pad_text(p + 12 + 16 * i, 16, e, 16);
    CM_TRACE(2, "Msg = %s ", e);
  }
  q_vxworks_mutex_unlock(cm->app_cm_mutex);
  return q_cm_wide_send(cm, p, sizeof p, 109);
}

int q_cm_send_text_send(QCm* cm, const uint8_t* number4, uint8_t text_no) {
  if (!cm || !number4) return Q_CM_ERR_MISSING;
  uint8_t p[18];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x17);
  std::memcpy(p + 12, number4, 4);
  p[16] = text_no;
  CM_TRACE(2, "SEND TEXT MSG[%02x%02x%02x%02x][%d]", number4[0], number4[1], number4[2], number4[3], text_no);
  return q_cm_wide_send(cm, p, sizeof p, 110);
}

int q_cm_send_text_stop(QCm* cm) {
  if (!cm || !cm->app_cm_mutex) return Q_CM_ERR_MISSING;
  uint8_t p[14];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x20);
  CM_TRACE(2, "Send Text Stop ");
  return q_cm_wide_send(cm, p, sizeof p, 111);
}

int q_cm_send_sms_send(QCm* cm, const uint8_t* number4, const char* text) {
  if (!cm || !number4 || !text) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_SMS_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x18);
  std::memcpy(p + 18, number4, 4);
  q_cm_pad_text(p + 22, Q_CM_SMS_TEXT_MAX, text, Q_CM_SMS_TEXT_MAX);
  return q_cm_wide_send(cm, p, sizeof p, 112);
}

int q_cm_send_sms_open(QCm* cm, uint32_t number) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[16];
  // The class comes from q_cm_wide_family_class() here, where q_cm_send_sms_send always uses
  // IAP_MID_WIDE_27.
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x19);
  q_put_be32(p + 12, number);
  return q_cm_wide_send(cm, p, sizeof p, 113);
}

int q_cm_send_sms_cancel(QCm* cm, uint32_t number, const uint8_t* number4) {
  if (!cm || !number4) return Q_CM_ERR_MISSING;
  uint8_t p[24];
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x1F);
  q_put_be32(p + 12, number);
  std::memcpy(p + 16, number4, 4);
  // up to four bytes of the record's first text, its NUL included
  const uint8_t* own = q_cm_db0_record(cm) + (iap() ? (int)DB0_STN_TEL : (int)DB0KP_STN_TEL);
  // The NUL is copied before the loop stops, so "12" fills three bytes, while "12345" goes out as
  // "1234" with no NUL. The field ends at byte 23, the last of p.
  for (int i = 0; i < 4; ++i) {
    p[20 + i] = own[i];
    if (own[i] == 0) break;
  }
  return q_cm_wide_send(cm, p, sizeof p, 115);
}

int q_cm_send_sms_text(QCm* cm, uint8_t sequence, uint8_t index, const char* text) {
  if (!cm || !text) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_SMS_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x1B);
  p[12] = index;
  q_cm_pad_text(p + 22, Q_CM_SMS_TEXT_MAX, text, Q_CM_SMS_TEXT_MAX);
  p[107] = sequence;
  // Outside IAP the number field is filled with FF and the present time is stamped in. Under IAP
  // both stay as q_cm_wide_begin left them.
  if (!iap()) {
    std::memset(p + 18, 0xFF, 4);
    local_time(p + 102, q_os_time());
  }
  return q_cm_wide_send(cm, p, sizeof p, 116);
}

// The fields sit ten bytes further on than where q_cm_msg_large_sms_sent reads them in a body:
// number 14 against 4, text 22 against 12, time 102 against 92. The text ends at 101, the time at
// 106, and the sequence follows at 107, so a wider text would run into both.
int q_cm_send_sms_box(QCm* cm, uint8_t sequence, uint8_t box_count, uint8_t state, uint32_t number,
                      const uint8_t* number4, const char* text, uint32_t time) {
  if (!cm || !number4) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_SMS_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_29, 0x1B);
  p[12] = box_count;
  p[13] = state;
  q_put_be32(p + 14, number);
  std::memcpy(p + 18, number4, 4);
  q_cm_pad_text(p + 22, Q_CM_SMS_TEXT_MAX, text, Q_CM_SMS_TEXT_MAX);
  // Time 0 means no time: the field is left as it was instead of being filled with the start of
  // the epoch.
  if (time) local_time(p + 102, time);
  p[107] = sequence;
  int r = q_cm_wide_send(cm, p, sizeof p, 117);
  if (r != Q_CM_OK) vx::printf("SEND WIDE MSG[%d] FAIL\n", 0x1B);
  return r;
}

// ---------------------------------------------------------------- the requests

int q_cm_req_ca_text_msg(QCm* cm) { return q_cm_send_text_msg(cm); }

int q_cm_req_ca_text_send(QCm* cm, uint32_t text_no) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t n = (uint8_t)text_no;
  if (n >= Q_CM_TEXT_MSG_MAX) {
    q_assert_failed("text_no < Q_CM_TEXT_MSG_MAX", __FILE__, __LINE__);
    return Q_CM_ERR_ARGS;
  }
  // Held over the whole loop, sends included, so that the flags and numbers of the partners cannot
  // change between two messages. q_cm_send_text_send does not take this mutex itself.
  q_vxworks_mutex_lock(cm->app_cm_mutex);
  const QCmExecSecr& e = cm->exec_secr;
  for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i) {
    uint32_t flag;
    std::memcpy(&flag, e.reserved + 4 * i, 4);  // the applications' choice of partners
    if (!flag) continue;
    uint8_t tel[4];
    q_cm_pack_number(tel, 4, e.partner_tel[i]);
    vx::printf("[%s] : Text Send -Text No[%d], Tel no[%s]\n", __func__, n, e.partner_tel[i]);
    // The result is dropped, so a failed send to one partner does not keep the text from the next.
    q_cm_send_text_send(cm, tel, n);
  }
  q_vxworks_mutex_unlock(cm->app_cm_mutex);
  return Q_CM_OK;
}

int q_cm_req_ca_text_stop(QCm* cm) { return q_cm_send_text_stop(cm); }

int q_cm_req_ca_sms_send(QCm* cm, const char* number, const char* text) {
  if (!cm || !number || !text) return Q_CM_ERR_MISSING;
  uint8_t tel[4];
  q_cm_pack_number(tel, 4, number);
  return q_cm_send_sms_send(cm, tel, text);
}

int q_cm_req_ca_sms_open(QCm* cm, uint32_t number) { return q_cm_send_sms_open(cm, number); }

int q_cm_req_ca_sms_cancel(QCm* cm, uint32_t number, const char* tel) {
  if (!cm || !tel) return Q_CM_ERR_MISSING;
  uint8_t t[4];
  q_cm_pack_number(t, 4, tel);
  return q_cm_send_sms_cancel(cm, number, t);
}

namespace {
// Frees a list whole: every node and the record it carries.
void free_list(tagQDlist* list) {
  // The records go first, while the nodes can still be walked. Nodes without a record are passed
  // over.
  for (tagQDlist* n = list; n; n = n->next)
    if (n->data) q_free(n->data);
  q_dlist_free_all(list);
}

// One list of _QSmsRx records as box messages, counts from base + remaining.
bool upload_messages(QCm* cm, tagQDlist* list, uint8_t base, uint8_t* seq) {
  uint32_t left = q_dlist_get_length(list);
  for (tagQDlist* n = list; n; n = n->next) {
    // Counted down before use, so the last message carries the bare base: three records with base
    // 10 go out as 12, 11 and 10.
    --left;
    QCmSmsRx r;
    if (!n->data || !q_cm_decode_sms_rx(static_cast<const uint8_t*>(n->data), Q_CM_SMS_RX_SIZE, &r)) {
      q_assert_failed("message", __FILE__, __LINE__);
      // Messages sent before the bad record stay sent. The caller learns of the failure and skips
      // what would follow.
      return false;
    }
    uint8_t tel[4];
    // r.tel may fill its eight bytes without a NUL, so it passes through Text. The temporary lives
    // to the end of this statement, long enough for the call that reads it.
    q_cm_pack_number(tel, 4, Text(r.tel, 8).t);
    // seq belongs to the caller and is advanced through the pointer, so the numbering runs on from
    // one list to the next.
    q_cm_send_sms_box(cm, (*seq)++, (uint8_t)(base + left), r.state, r.number, tel,
                      Text(r.text, Q_CM_SMS_TEXT_MAX).t, r.time);
  }
  return true;
}
}  // namespace

// Sends the saved texts, then the sent and the received messages, and closes with an end message.
// Past the null check it owns the three lists and frees them with their records, so the caller
// must not touch them afterwards.
int q_cm_req_ca_sms_allreq(QCm* cm, const QCmReqSmsBox* box) {
  if (!cm || !box) return Q_CM_ERR_MISSING;
  tagQDlist* lists[3] = {box->received, box->sent, box->saved};
  // One sequence for all three lists: two saved, three sent and one received message take 0 to 5,
  // and the end message takes 6.
  uint8_t seq = 0;
  bool ok = true;
  for (tagQDlist* n = lists[2]; ok && n; n = n->next) {
    QCmSmsKeep k;
    if (!n->data || !q_cm_decode_sms_keep(static_cast<const uint8_t*>(n->data), Q_CM_SMS_KEEP_SIZE, &k)) {
      q_assert_failed("message", __FILE__, __LINE__);
      ok = false;
      // Leaves only the loop, so the lists are still freed below.
      break;
    }
    q_cm_send_sms_text(cm, seq++, k.index, Text(k.text, Q_CM_SMS_TEXT_MAX).t);
  }
  if (ok) ok = upload_messages(cm, lists[1], 10, &seq);
  if (ok) ok = upload_messages(cm, lists[0], 20, &seq);
  // Runs after a failure as well, or the records not yet sent would leak.
  for (tagQDlist* l : lists) free_list(l);
  if (!ok) return Q_CM_OK;
  const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The end message has FF in its count, state and number fields, a blank text and no time. It
  // goes out only when each list was sent without a bad record.
  q_cm_send_sms_box(cm, seq, 0xFF, 0xFF, 0xFFFFFFFFu, none, "", 0);
  return Q_CM_OK;
}


// The index is the sid, byte 1 of the body. A handler added above is not reached through the table
// until it has its slot here.
void q_cm_sms_install() {
  QCmMsgHandler* l = _cm_recv_large_func;
  l[0x23] = q_cm_msg_large_text_recv;
  l[0x24] = q_cm_msg_large_text_start;
  l[0x25] = q_cm_msg_large_sms_recv;
  l[0x26] = q_cm_msg_large_sms_send;
  l[0x27] = q_cm_msg_large_sms_open;
  l[0x28] = q_cm_msg_large_sms_clear;
  l[0x29] = q_cm_msg_large_sms_text;
  l[0x2A] = q_cm_msg_large_sms_allreq;
  l[0x32] = q_cm_msg_large_sms_cancel;
  l[0x40] = q_cm_msg_large_sms_sent;
  l[0x42] = q_cm_msg_large_sms_canceled;
}
