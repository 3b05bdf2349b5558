// The request senders (see xol_app_cm_req.h). Every record is built in a
// zero-filled buffer by the call manager's encoder of that record; texts are
// joined and cut with bounded copies, so nothing of an earlier request or
// of the caller's memory beyond a field travels with a request.
#include "app/xol-app-int/xol_app_cm_req.h"

#include <cstring>

#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"

namespace {
// A text's start after its leading blanks, looked for within `bound` bytes.
const char* skip_blanks(const uint8_t* s, int bound) {
  const char* p = reinterpret_cast<const char*>(s);
  // The text's ending zero also stops the loop, so an all-blank text yields an empty one. Only
  // spaces are skipped, not tabs.
  for (int i = 0; i < bound && *p == ' '; ++i) ++p;
  return p;
}

// Appends at most room - 1 - used bytes of src to dst, always ended.
void append_bounded(char* dst, size_t room, const char* src) {
  // dst must already hold an ended text, if only an empty one, since its length decides where src
  // goes.
  size_t used = std::strlen(dst);
  // A full field takes nothing more and stays as it is.
  if (used + 1 >= room) return;
  // With room 8 and 5 bytes used, at most 8 - 1 - 5 = 2 bytes are copied and the end lands on
  // index 7. src is not read past that limit.
  size_t n = strnlen(src, room - 1 - used);
  std::memcpy(dst + used, src, n);
  dst[used + n] = 0;
}

// True means the handle is missing: it has been reported and the sender must return before
// touching app->req_fd.
bool no_handle(const _QApp* app) {
  if (app) return false;
  q_assert_failed("app", __FILE__, __LINE__);
  return true;
}

// The same check for a caller's record; `what` is the text that appears in the report.
bool no_record(const void* p, const char* what) {
  if (p) return false;
  q_assert_failed(what, __FILE__, __LINE__);
  return true;
}

// Writes the encoded record; the encoder's 0 (nothing encoded) is reported.
int send(const _QApp* app, const uint8_t* msg, size_t n) {
  if (n == 0) {
    q_assert_failed("n > 0", __FILE__, __LINE__);
    return -1;
  }
  // The pipe's own result goes back to the caller, so -1 from the checks above and the pipe's
  // answer share one return value.
  return q_vxworks_pipe_send(app->req_fd, msg, (int)n);
}

// For requests that consist of their id alone.
int send_bare(_QApp* app, uint32_t id) {
  if (no_handle(app)) return -1;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_bare(id, m, sizeof m));
}

// For requests with one 32-bit value. Signed arguments are cast by the callers, so -1 would travel
// as 0xFFFFFFFF.
int send_word(_QApp* app, uint32_t id, uint32_t value) {
  if (no_handle(app)) return -1;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  QCmReqWord r;
  r.id = id;
  r.value = value;
  return send(app, m, q_cm_encode_req_word(r, m, sizeof m));
}

int send_byte(_QApp* app, uint32_t id, uint8_t value) {
  if (no_handle(app)) return -1;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  QCmReqByte r;
  r.id = id;
  r.value = value;
  return send(app, m, q_cm_encode_req_byte(r, m, sizeof m));
}

// Send, open, clear and cancel share this record and differ only in the id. If the caller's record
// cannot be decoded, -1 is returned and nothing is sent.
int send_sms(_QApp* app, uint32_t id, const void* tx) {
  if (no_handle(app) || no_record(tx, "tx")) return -1;
  QCmReqSms r;
  r.id = id;
  // the caller's record in the target's layout, read field by field
  if (!q_cm_decode_sms_rx(static_cast<const uint8_t*>(tx), Q_CM_SMS_RX_SIZE, &r.rx)) return -1;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_sms(r, m, sizeof m));
}

int send_key_code(_QApp* app, uint32_t id, uint8_t a, uint8_t b) {
  if (no_handle(app)) return -1;
  QCmReqKeyCode r;
  r.id = id;
  // The first argument travels as the entry and the second as the code, for soft keys and
  // programme keys alike.
  r.entry = a;
  r.code = b;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_key_code(r, m, sizeof m));
}

// A member number of the caller's buffer: at most 22 bytes and its end.
void copy_number(char (&dst)[Q_CM_CONF_NUMBER_SIZE], const uint8_t* src) {
  // The search stops one byte short of the field size, so a source field filled to its last byte
  // is cut and dst still gets its end.
  size_t n = strnlen(reinterpret_cast<const char*>(src), Q_CM_CONF_NUMBER_SIZE - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}
}  // namespace

// Sends nothing and gives 0 for any key.
int q_app_cm_req_key(_QApp*, int) { return 0; }

int q_app_cm_req_call_start(_QApp* app, const uint8_t* prefix, const uint8_t* number, uint8_t flag) {
  if (no_handle(app) || no_record(prefix, "prefix") || no_record(number, "number")) return -1;
  QCmReqCallStart r;
  // each text without its leading blanks, joined and cut to the field
  append_bounded(r.number, sizeof r.number, skip_blanks(prefix, 1024));
  // Prefix "9" and number " 201" become "9201". The prefix goes first, so when the field is too
  // small it is the end of the number that is lost.
  append_bounded(r.number, sizeof r.number, skip_blanks(number, 1024));
  r.source = flag;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_call_start(r, m, sizeof m));
}

int q_app_cm_req_program_msg(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_PROGRAM_MSG); }

int q_app_cm_req_program_msg_select(_QApp* app, uint8_t index) {
  // The check only reports; the request is still sent with the index as given.
  if (index > 20) q_assert_failed("index <= 20", __FILE__, __LINE__);
  return send_byte(app, Q_KV_CM_REQ_PROGRAM_MSG_SELECT, index);
}

int q_app_cm_req_text_msg(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_TEXT_MSG); }

int q_app_cm_req_text_send(_QApp* app, int text_no) {
  if (text_no > 9) q_assert_failed("text_no <= 9", __FILE__, __LINE__);
  return send_word(app, Q_KV_CM_REQ_TEXT_SEND, (uint32_t)text_no);
}

int q_app_cm_req_text_stop(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_TEXT_STOP); }
int q_app_cm_req_sms_send(_QApp* app, const void* tx) { return send_sms(app, Q_KV_CM_REQ_SMS_SEND, tx); }
int q_app_cm_req_sms_open(_QApp* app, const void* tx) { return send_sms(app, Q_KV_CM_REQ_SMS_OPEN, tx); }
int q_app_cm_req_sms_clear(_QApp* app, const void* tx) { return send_sms(app, Q_KV_CM_REQ_SMS_CLEAR, tx); }
int q_app_cm_req_sms_cancel(_QApp* app, const void* tx) { return send_sms(app, Q_KV_CM_REQ_SMS_CANCEL, tx); }

// Carries the three box selections of the caller over into one request, field by field.
int q_app_cm_req_sms_allreq(_QApp* app, const QAppSmsBoxRequest* sel) {
  if (no_handle(app) || no_record(sel, "sel")) return -1;
  QCmReqSmsBox r;
  r.received = sel->received;
  r.sent = sel->sent;
  r.saved = sel->saved;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_sms_box(r, m, sizeof m));
}

// Works on the caller's buffer in place: the id is written into it, then the whole record is
// decoded and encoded again. The decoder is told that Q_CM_IF_MSG_MAX bytes are there, so the
// caller has to provide that many.
int q_app_cm_req_conf_group(_QApp* app, void* msg) {
  if (no_handle(app) || no_record(msg, "msg")) return -1;
  uint8_t* in = static_cast<uint8_t*>(msg);
  // the id goes into the caller's first word, as the caller expects; the
  // record itself is read from the buffer and encoded afresh
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  // Encoding an empty record is the way to get the id's four bytes exactly as the encoder lays
  // them out.
  size_t n = q_cm_encode_req_conf_group(QCmConfGroups{}, m, sizeof m);
  // Too short a result holds no id; passing length 0 to send() reports it and gives -1, and the
  // caller's buffer stays untouched.
  if (n < 4) return send(app, m, 0);
  std::memcpy(in, m, 4);
  QCmConfGroups g;
  if (!q_cm_decode_req_conf_group(in, Q_CM_IF_MSG_MAX, &g)) return -1;
  // m still holds the empty record from the first encoding, so it is cleared before the real one
  // is written.
  std::memset(m, 0, sizeof m);
  return send(app, m, q_cm_encode_req_conf_group(g, m, sizeof m));
}

int q_app_cm_req_conf_set(_QApp* app, void* msg) {
  if (no_handle(app) || no_record(msg, "msg")) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(msg);
  QCmReqConfSet r;
  int next = 0;
  for (int i = 0; i < Q_CM_CONF_MEMBERS; ++i) {
    // The members follow the four id bytes at a fixed stride of Q_CM_CONF_NUMBER_SIZE, here 23:
    // member 2 starts at 4 + 46 = 50.
    const uint8_t* field = in + 4 + Q_CM_CONF_NUMBER_SIZE * i;
    // Fields "", "201", "", "305" end up as "201", "305" at the front. `next` never overtakes i,
    // so the array cannot overflow.
    if (field[0]) copy_number(r.member[next++], field);   // the non-empty ones to the front
  }
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_conf_set(r, m, sizeof m));
}

int q_app_cm_req_conf_delete(_QApp* app, uint8_t index) { return send_byte(app, Q_KV_CM_REQ_CONF_DELETE, index); }

int q_app_cm_req_conf_add(_QApp* app, void* msg) {
  if (no_handle(app) || no_record(msg, "msg")) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(msg);
  QCmReqConfAdd r;
  // In the caller's buffer byte 4 is the index and the number starts at byte 5; the first four
  // bytes are not read, as the encoder supplies the id.
  r.index = in[4];
  copy_number(r.number, in + 5);
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_conf_add(r, m, sizeof m));
}

int q_app_cm_req_conf_trans(_QApp* app, const char* tel_number) {
  if (no_handle(app) || no_record(tel_number, "tel_number")) return -1;
  QCmReqConfTrans r;
  // Cut to the field like a dialled number, but leading blanks are kept here.
  append_bounded(r.number, sizeof r.number, tel_number);
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_conf_trans(r, m, sizeof m));
}

int q_app_cm_req_conf_state(_QApp* app, int value) { return send_word(app, Q_KV_CM_REQ_CONF_STATE, (uint32_t)value); }
int q_app_cm_req_conf_mute(_QApp* app, int on) { return send_word(app, Q_KV_CM_REQ_CONF_MUTE, (uint32_t)on); }
int q_app_cm_req_soft_key(_QApp* app, uint8_t a, uint8_t b) { return send_key_code(app, Q_KV_CM_REQ_SOFT_KEY, a, b); }
int q_app_cm_req_prog_key(_QApp* app, uint8_t a, uint8_t b) { return send_key_code(app, Q_KV_CM_REQ_PROG_KEY, a, b); }
int q_app_cm_req_phone_setup(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_PHONE_SETUP); }
int q_app_cm_req_set_forward(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_SET_FORWARD); }

int q_app_cm_req_ring_type(_QApp* app, int type) {
  // As with the other range checks, a value outside is reported and still sent.
  if (type >= 16) q_assert_failed("type < 16", __FILE__, __LINE__);
  return send_word(app, Q_KV_CM_REQ_RING_TYPE, (uint32_t)type);
}

int q_app_cm_req_spot_choice(_QApp* app, const uint8_t* choice) {
  if (no_handle(app) || no_record(choice, "choice")) return -1;
  QCmReqSpotChoice r;
  // Copies the full key size whatever the content, so `choice` must point at no fewer bytes than
  // r.key holds.
  std::memcpy(r.key, choice, sizeof r.key);
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_spot_choice(r, m, sizeof m));
}

int q_app_cm_req_regist(_QApp* app) {
  vx::printf("%s[%d] Q_KV_CM_REQ_REGIST  \n", __func__, __LINE__);
  return send_bare(app, Q_KV_CM_REQ_REGIST);
}

int q_app_cm_req_exec_status(_QApp* app, int a, int b) {
  if (no_handle(app)) return -1;
  QCmReqExecStatus r;
  r.index = (uint32_t)a;
  r.state = b;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_exec_status(r, m, sizeof m));
}

// The three values are passed on as unsigned words without a range check; limits are the caller's
// affair.
int q_app_cm_req_vol_set(_QApp* app, int level_type, int level, int close) {
  if (no_handle(app)) return -1;
  QCmReqVolSet r;
  r.type = (uint32_t)level_type;
  r.level = (uint32_t)level;
  r.close = (uint32_t)close;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  return send(app, m, q_cm_encode_req_vol_set(r, m, sizeof m));
}

int q_app_cm_req_indup(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_IPDUP); }

// Returns nothing, so a failure shows only in the report. A pipe result of 0 counts as a failure
// too.
void q_app_cm_req_prog_busy(_QApp* app, int busy, uint32_t state) {
  if (no_handle(app)) return;
  QCmReqProgBusy r;
  r.busy = (uint32_t)busy;
  r.window = state;
  uint8_t m[Q_CM_IF_MSG_MAX] = {};
  int result = send(app, m, q_cm_encode_req_prog_busy(r, m, sizeof m));
  if (!(result > 0)) q_assert_failed("result > 0", __FILE__, __LINE__);
}

int q_app_cm_req_timeout(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_TIMEOUT); }
int q_app_cm_req_vol_open(_QApp* app, int value) { return send_word(app, Q_KV_CM_REQ_VOL_OPEN, (uint32_t)value); }
int q_app_cm_req_warning_open(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_WARNING_OPEN); }
int q_app_cm_req_warning_close(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_WARNING_CLOSE); }

int q_app_cm_req_mirel_ok(_QApp* app) {
  vx::printf("mirel....load ok..!!\n");
  return send_bare(app, Q_KV_CM_REQ_MIREL_OK);
}

int q_app_cm_req_mirel_err(_QApp* app) {
  vx::printf("mirel....load err..!!\n");
  return send_bare(app, Q_KV_CM_REQ_MIREL_ERR);
}

int q_app_cm_req_spot_news_disp_info(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_SPOT_DISP_INFO); }
int q_app_cm_req_logout_req(_QApp* app) { return send_bare(app, Q_KV_CM_REQ_LOGOUT_REQ); }

int q_app_cm_req_regist_forced(_QApp* app) {
  vx::printf("%s[%d] Q_KV_CM_REQ_REGIST_FORCED  \n", __func__, __LINE__);
  return send_bare(app, Q_KV_CM_REQ_REGIST_FORCED);
}

// Turns a position in the soft menu list into the key's two codes and sends them as a soft key
// request. An unknown position is reported and gives -1.
int q_app_cm_req_soft_key_at(_QApp* app, int position) {
  if (no_handle(app)) return -1;
  QCmSoftMenu* menu = app->soft_menu;
  if (no_record(menu, "soft_menu")) return -1;
  // Copies taken under the lock, so that the send after it no longer needs the menu.
  uint8_t a = 0, b = 0;
  bool found = false;
  // The mutex is optional. Where there is one, the list entry and the data it leads to are read
  // under a single lock, so they belong together.
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  // the list holds at most 18 soft keys, whatever its count says
  uint32_t keys = menu->list_count > sizeof menu->list ? (uint32_t)sizeof menu->list : menu->list_count;
  // A count of 25 is taken as 18, which leaves positions 0 to 17. Negative positions are refused
  // before the cast to unsigned.
  if (position >= 0 && (uint32_t)position < keys) {
    // The list holds menu ids, not places in data[], so the id is looked up first; a negative
    // result means that it has no entry.
    int at = q_app_get_soft_menu_index_by_menu_id(app, menu->list[position]);
    if (at >= 0) {
      // `second` becomes the entry and `id` the code of the request.
      a = menu->data[at].second;
      b = menu->data[at].id;
      found = true;
    }
  }
  // No path returns between lock and unlock, and both the report and the pipe write come after the
  // release, so the mutex is not held during them.
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  if (!found) {
    q_assert_failed("position != -1", __FILE__, __LINE__);
    return -1;
  }
  return q_app_cm_req_soft_key(app, a, b);
}
