// The applications' requests: each handler takes one request from the
// request pipe, reads its payload within the length the dispatcher checked,
// and builds its WIDE message or changes the station record and sends it
// whole. Settings requests while unregistered change nothing at the PBX:
// the applications' change stays in the shared section and goes with the
// next one.
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_exec.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_spot.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_call.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_sms.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-debug/q_assert.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/appmain.h"
#include "vx_io.h"

namespace {
// Requests come in through the t_ adapters at the end, which q_cm_req_install enters in
// _cm_req_func by request id. An adapter decodes the payload into a local struct where there is
// one, gives Q_CM_ERR_LENGTH if that decoder refuses it, and calls the q_cm_req_ca_ function that
// does the work. Those functions either fill a stack buffer between q_cm_wide_begin and
// q_cm_wide_send, or change bytes in the record from q_cm_db0_record and pass it on with
// q_cm_send_phonedb0. The record has two layouts, with DB0_ and DB0KP_ offsets, and the protocol
// type picks one. Where app_cm_mutex is taken, its block ends before anything is sent.
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Asked afresh at every use; true selects the DB0_ offsets of the station record, false the DB0KP_
// ones. Mixing the two families would write a setting into another field's byte.
bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// Holds app_cm_mutex from its declaration to the end of the enclosing block, early returns
// included. The handle must not be null, so callers test it first.
struct AppLock {
  explicit AppLock(QCm* c) : cm(c) { q_vxworks_mutex_lock(cm->app_cm_mutex); }
  ~AppLock() { q_vxworks_mutex_unlock(cm->app_cm_mutex); }
  QCm* cm;
};

// A text of at most `room` bytes, always ended.
struct Text {
  // Room for 63 characters and the ending zero, whatever `room` the caller asks for.
  char t[64];
  Text(const char* at, int room) {
    if (room > (int)sizeof t - 1) room = (int)sizeof t - 1;
    // The source needs no ending zero within `room`: with room 22 and 22 non-zero bytes, n is 22
    // and t[22] becomes the end.
    size_t n = strnlen(at, (size_t)room);
    std::memcpy(t, at, n);
    t[n] = 0;
  }
};

// The value of a one-word or one-byte request (the dispatcher checked its length).
uint32_t word_of(const uint8_t* m, int n) {
  QCmReqWord w;
  // A refused request reads as 0 and so looks the same as a sent 0; callers that must tell them
  // apart decode for themselves.
  return q_cm_decode_req_word(m, (size_t)n, &w) ? w.value : 0;
}
uint8_t byte_of(const uint8_t* m, int n) {
  QCmReqByte b;
  return q_cm_decode_req_byte(m, (size_t)n, &b) ? b.value : 0;
}

// Returns true for a null pointer after reporting it under the given name, so callers can use it
// directly as the condition of an early return.
bool missing(const void* p, const char* what) {
  if (p) return false;
  q_assert_failed(what, __FILE__, __LINE__);
  return true;
}

// Makes no registration test of its own: its callers have already returned in
// Q_CM_STATE_UNREGISTER. The result of the send is dropped.
void registered_send_db0(QCm* cm) { q_cm_send_phonedb0(cm); }

// After a conference change with the handset up: the off-hook event, and
// the loudspeaker's when it is on.
void hook_events(QCm* cm) {
  // With the handset down nothing is sent, not even for a loudspeaker that is on.
  if (cm->hook != Q_CM_STATE_HOOK_OFF) return;
  q_cm_send_event_data(cm, 1, 0);
  if (cm->speaker == Q_CM_STATE_SPEAKER_ON) q_cm_send_event_data(cm, 0, 120);
}

}  // namespace

// ---------------------------------------------------------------- program messages

int q_cm_send_program_msg(QCm* cm) {
  // The mutex is tested as well as the handle because AppLock takes it below without a check.
  if (!cm || !cm->app_cm_mutex) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_PROGRAM_MSG_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x0A);
  {
    AppLock lk(cm);
    // The texts lie 17 bytes apart in the shared section and 16 apart in the message. For i = 0
    // the source starts at byte 255 and goes to byte 12; for i = 4 it starts at 323 and goes to
    // bytes 76 to 91, the last of the 92-byte message.
    for (int i = 0; i < 5; ++i)
      q_cm_pad_text(p + 12 + 16 * i, 16, reinterpret_cast<const char*>(cm->program_msg + 17 * (15 + i)), 17);
  }
  return q_cm_wide_send(cm, p, sizeof p, 108);
}

// Indexes 0 to 20 are accepted; a larger one, or a null handle, gives Q_CM_ERR_MISSING before the
// record is touched.
int q_cm_send_program_msg_select(QCm* cm, uint8_t index) {
  if (!cm || index > 20) return Q_CM_ERR_MISSING;
  q_cm_db0_record(cm)[iap() ? (int)DB0_PGM_MSG : (int)DB0KP_PGM_MSG] = index;
  return q_cm_send_phonedb0(cm);
}

int q_cm_req_ca_program_msg(QCm* cm) { return q_cm_send_program_msg(cm); }

// An index above 20 is reported here and still passed on; the callee applies the same bound and
// returns the error, so the record stays as it was.
int q_cm_req_ca_program_msg_select(QCm* cm, uint8_t index) {
  if (index > 20) q_assert_failed("index <= Q_CM_PROGRAM_MSG_MAX", __FILE__, __LINE__);
  return q_cm_send_program_msg_select(cm, index);
}

// ---------------------------------------------------------------- conference

int q_cm_req_ca_conf_group(QCm* cm, const QCmConfGroups* groups) {
  if (missing(cm, "cm") || missing(groups, "groups")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_CONF_GROUP_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x0F);
  // A group takes 60 bytes: four 11-byte numbers (44) and a 16-byte name. Group 4 therefore starts
  // at 12 + 240 = 252 and ends at 312, exactly the size of the buffer.
  for (int g = 0; g < Q_CM_CONF_GROUPS; ++g) {
    const QCmConfGroup& src = groups->group[g];
    uint8_t* dst = p + 12 + 60 * g;
    // The temporary Text lives until the whole call has finished, so the pointer to its characters
    // is good for the packing and no longer.
    for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) q_cm_pack_number(dst + 11 * m, 11, Text(src.member[m], 22).t);
    q_cm_pad_text(dst + 44, 16, Text(src.name, 16).t, 16);
  }
  return q_cm_wide_send(cm, p, sizeof p, 516);
}

// Sends two messages, the member numbers (0x12) and then the dial message (0x11), and turns to the
// busy state and the hook events when both have gone out.
int q_cm_req_ca_conf_set(QCm* cm, const QCmReqConfSet* set) {
  if (missing(cm, "cm") || missing(set, "msg")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_CONF_SET_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x12);
  // Fills the number area, bytes 12 to 55, so that the field of an absent member stays 0xFF.
  std::memset(p + 12, 0xFF, 44);
  for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) {
    Text number(set->member[m], 22);
    // An empty member is skipped without closing the gap: if member 1 is empty, member 2 still
    // goes to offset 12 + 22 = 34.
    if (!number.t[0]) continue;
    CM_TRACE(3, "[%s] confset_msg->number[%s]", __func__, number.t);
    q_cm_pack_number(p + 12 + 11 * m, 11, number.t);
  }
  // Without the numbers there is nothing to dial, so a failed first send ends the request before
  // the dial message.
  if (q_cm_wide_send(cm, p, sizeof p, 516) != Q_CM_OK) return 516;
  uint8_t d[Q_CM_CONF_DIAL_SIZE];
  q_cm_wide_begin(cm, d, sizeof d, q_cm_wide_family_class(), 0x11);
  if (q_cm_wide_send(cm, d, sizeof d, 516) != Q_CM_OK) return 516;
  q_cm_send_prog_busy(cm, 1);
  hook_events(cm);
  return Q_CM_OK;
}

int q_cm_req_ca_conf_delete(QCm* cm, uint8_t index) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_CONF_DELETE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x13);
  p[12] = index;
  return q_cm_wide_send(cm, p, sizeof p, 516);
}

int q_cm_req_ca_conf_add(QCm* cm, uint8_t index, const char* number) {
  if (missing(cm, "cm") || missing(number, "number")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_CONF_ADD_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x14);
  p[12] = index;
  // The index takes byte 12, so the number starts one byte later than in the other conference
  // messages and ends at byte 23, the last of the message.
  q_cm_pack_number(p + 13, 11, number);
  q_cm_wide_send(cm, p, sizeof p, 516);
  return Q_CM_OK;
}

int q_cm_req_ca_conf_trans(QCm* cm, const char* number) {
  if (missing(cm, "cm") || missing(number, "number")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_CONF_TRANS_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, q_cm_wide_family_class(), 0x15);
  // The number has a field of four bytes here, 12 to 15, not the 11 bytes of the member numbers
  // above.
  q_cm_pack_number(p + 12, 4, number);
  return q_cm_wide_send(cm, p, sizeof p, 516);
}

// The two directions run in opposite order: switching on sets the conference state before the busy
// message, switching off sends the message first, then goes idle and repeats the hook events.
int q_cm_req_ca_conf_state(QCm* cm, uint32_t on) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  if (on) {
    q_cm_set_state(cm, Q_CM_STATE_CONFERENCE);
    int r = q_cm_send_prog_busy(cm, 1);
    // Results below 10 are not errors and are folded into Q_CM_OK; 10 and above go back to the
    // dispatcher. The state has changed by then in either case.
    return r >= 10 ? r : Q_CM_OK;
  }
  int r = q_cm_send_prog_busy(cm, 0);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  hook_events(cm);
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_req_ca_conf_mute(QCm* cm, uint32_t on) {
  vx::printf("[%s: %d] on_off = %d\n", __func__, __LINE__, (int)on);
  (void)cm;
  // Muting is done in the DSP and sends no WIDE message: any non-zero `on` gives command 2, zero
  // gives 3.
  return cm_send_to_dsp_message(0, on ? 2 : 3, 0);
}

// ---------------------------------------------------------------- soft and program keys

int q_cm_req_ca_soft_key(QCm* cm, uint8_t, uint8_t id) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_SOFT_KEY_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x0D);
  // Just the id goes out; the entry number that came with the key is not used.
  p[12] = id;
  return q_cm_wide_send(cm, p, sizeof p, 516);
}

int q_cm_req_ca_prog_key(QCm* cm, uint8_t, uint8_t code) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_PROG_KEY_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x0E);
  p[12] = code;
  // The busy state is taken back before the key goes out.
  q_cm_send_prog_busy(cm, 0);
  // With the handset up in en-bloc dialling the off-hook event must go ahead of the key. If it
  // fails, the key is not sent and 101 is returned; in any other state no event is sent at all.
  if (cm->hook == Q_CM_STATE_HOOK_OFF && cm->state == Q_CM_STATE_ENBLOC_DIAL &&
      q_cm_send_event_data(cm, 1, 0) != Q_CM_OK)
    return 101;
  return q_cm_wide_send(cm, p, sizeof p, 516);
}

// ---------------------------------------------------------------- settings into the station record

namespace {
// Keeps the lowest byte of a 32-bit setting, as the record has one byte for each: 0x105 becomes 5.
uint8_t low(uint32_t v) { return (uint8_t)v; }
// The shared section counts volumes from 1 and the record from 0, so 1 becomes 0 and 8 becomes 7.
// A value of 0 wraps to 255.
uint8_t less_one(uint32_t v) { return (uint8_t)(v - 1); }

// Reads exactly four characters and writes four bytes, one digit in each; no ending zero is
// needed.
void password_digits(uint8_t* at, const char* passwd) {
  for (int i = 0; i < 4; ++i) {
    // The low four bits turn a character into its digit, '7' (0x37) into 7. A character such as
    // ':' (0x3A) gives 10 and is replaced by 0; a zero byte also gives 0.
    int d = (uint8_t)passwd[i] & 0x0F;
    if (d > 9) {
      vx::printf("phone set-up: a password digit out of range, sent as 0\n");
      d = 0;
    }
    at[i] = (uint8_t)d;
  }
}
}  // namespace

// Copies the complete phone set-up into the record, not just the changed setting. An unregistered
// telephone returns before the record is touched.
void q_cm_req_ca_phone_setup(QCm* cm) {
  if (missing(cm, "cm") || cm->state == Q_CM_STATE_UNREGISTER) return;
  uint8_t* r = q_cm_db0_record(cm);
  {
    // One lock covers the whole copy, so the record cannot get half of an older set-up and half of
    // a newer one.
    AppLock lk(cm);
    const QCmPhoneSetup& s = cm->phone_setup;
    if (iap()) {
      password_digits(r + DB0_PSWD, s.passwd);
      r[DB0_LANGUAGE] = low(s.language);
      r[DB0_DSSKEY_DISP] = low(s.dsskey_disp);
      r[DB0_CID_DISP] = low(s.cid);
      r[DB0_DIAL_MODE] = low(s.dial_mode);
      r[DB0_ANSWER_MODE] = low(s.answer_mode);
      r[DB0_RING_COLOR] = low(s.ring_color);
      // The ring colour is also kept in bell_index in this branch; the other branch leaves that
      // field alone.
      cm->bell_index = low(s.ring_color);
      r[DB0_RING_VOL] = less_one(s.ring_vol);
      r[DB0_HANDSET_VOL] = less_one(s.handset_vol);
      r[DB0_SPEAKER_VOL] = less_one(s.speaker_vol);
      r[DB0_STN_LOCK] = low(s.lock);
      // Copies 11 bytes as they stand, with no padding or ending added, so bytes after a shorter
      // name's end go along too.
      std::memcpy(r + DB0_STN_NAME, s.my_name, 11);
    } else {
      password_digits(r + DB0KP_PSWD, s.passwd);
      r[DB0KP_LANGUAGE] = low(s.language);
      r[DB0KP_DSSKEY_DISP] = low(s.dsskey_disp);
      r[DB0KP_CID_DISP] = low(s.cid);
      r[DB0KP_DIAL_MODE] = low(s.dial_mode);
      r[DB0KP_ANSWER_MODE] = low(s.answer_mode);
      r[DB0KP_RING_COLOR] = low(s.ring_color);
      r[DB0KP_RING_VOL] = less_one(s.ring_vol);
      r[DB0KP_HANDSET_VOL] = less_one(s.handset_vol);
      r[DB0KP_SPEAKER_VOL] = less_one(s.speaker_vol);
      r[DB0KP_OFFRING_VOL] = less_one(s.offring_vol);
      r[DB0KP_PAGE_VOL] = less_one(s.page_vol);
      r[DB0KP_BGM_VOL] = less_one(s.bgm_vol);
      r[DB0KP_STN_LOCK] = low(s.lock);
      std::memcpy(r + DB0KP_STN_NAME, s.my_name, 11);
      // The name goes into this layout twice, its first 11 bytes above and 19 bytes here.
      std::memcpy(r + DB0KP_LONG_NAME, s.my_name, 19);
      // The order of this list is the order of the bytes in the record: auto_hold goes to
      // DB0KP_SWITCHES + 0, secure_ohva to + 9. Moving an entry would set a different switch.
      const uint32_t sw[10] = {s.auto_hold, s.auto_timer,  s.headset_use, s.hot_keypad,   s.page_rejoin,
                               s.ring_pref, s.ame_pswd,    s.auto_campon, s.disp_spdname, s.secure_ohva};
      for (int i = 0; i < 10; ++i) r[DB0KP_SWITCHES + i] = low(sw[i]);
      for (int i = 0; i < 10; ++i) r[DB0KP_ADD_ONOFF + i] = low(s.add_onoff[i]);
    }
  }
  registered_send_db0(cm);
}

void q_cm_req_ca_set_forward(QCm* cm) {
  CM_TRACE(3, "ca-cb %15s ", __func__);
  if (missing(cm, "cm") || cm->state == Q_CM_STATE_UNREGISTER) return;
  uint8_t* r = q_cm_db0_record(cm);
  const QCmForward& f = cm->forward;
  if (iap()) {
    // The two offset tables run in step with forward.on and forward.dest: index 0 is all calls, 1
    // busy, 2 no answer.
    const int set[3] = {DB0_FWD_ALL_SET, DB0_FWD_BUSY_SET, DB0_FWD_NOA_SET};
    const int num[3] = {DB0_FWD_ALL_NUM, DB0_FWD_BUSY_NUM, DB0_FWD_NOA_NUM};
    for (int i = 0; i < 3; ++i) {
      r[set[i]] = f.on[i];
      q_cm_pack_number(r + num[i], 11, Text(f.dest[i], 22).t);
    }
  } else {
    AppLock lk(cm);
    r[DB0KP_FWD_TYPE] = (uint8_t)f.type;
    vx::printf("[%s] : Forward type: [%d]\n", __func__, (int)f.type);
    // The destinations are indexed by forward type, the record's number fields are consecutive,
    // and type 3 has no field. So dest[4] goes to field 3, at + 33, and dest[5] to field 4, at +
    // 44.
    const int kTypes[5] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
      Text t(f.dest[kTypes[i]], 22);
      q_cm_pack_number(r + DB0KP_FWD_DGT + 11 * i, 11, t.t);
      vx::printf("[%s] : [%d] Forward Digit: [%s]\n", __func__, kTypes[i], t.t);
    }
  }
  registered_send_db0(cm);
}

// The request only names the volume. Its new value is taken from the shared phone set-up, which
// must be written before the request is sent; the level in the message is not used.
void q_cm_req_ca_vol_set(QCm* cm, uint32_t type, uint32_t level, uint32_t close) {
  (void)level;
  (void)close;
  if (missing(cm, "cm")) return;
  // Cleared ahead of the registration test, so the mark set by VOL_OPEN goes away on an
  // unregistered telephone too.
  cm->is_vol_state = 0;
  if (cm->state == Q_CM_STATE_UNREGISTER) return;
  uint8_t* r = q_cm_db0_record(cm);
  {
    AppLock lk(cm);
    const QCmPhoneSetup& s = cm->phone_setup;
    // Stays -1 when the type has no byte in the current layout; the value is then not used.
    int at = -1;
    uint32_t v = 0;
    if (iap()) {
      // This layout knows types 1 to 3; types 4 to 6 exist in the other one alone.
      if (type == 1) at = DB0_RING_VOL, v = s.ring_vol;
      else if (type == 2) at = DB0_HANDSET_VOL, v = s.handset_vol;
      else if (type == 3) at = DB0_SPEAKER_VOL, v = s.speaker_vol;
    } else {
      switch (type) {
        case 1: at = DB0KP_RING_VOL, v = s.ring_vol; break;
        case 2: at = DB0KP_HANDSET_VOL, v = s.handset_vol; break;
        case 3: at = DB0KP_SPEAKER_VOL, v = s.speaker_vol; break;
        case 4: at = DB0KP_BGM_VOL, v = s.bgm_vol; break;
        case 5: at = DB0KP_OFFRING_VOL, v = s.offring_vol; break;
        case 6: at = DB0KP_PAGE_VOL, v = s.page_vol; break;
        default: break;
      }
    }
    // An unknown type ends here with the record unchanged and nothing sent; leaving the block
    // releases the mutex.
    if (at < 0) return;
    r[at] = less_one(v);
  }
  registered_send_db0(cm);
}

// ---------------------------------------------------------------- executive status, spot choice

void q_cm_req_ca_exec_status(QCm* cm, uint32_t index, uint32_t state) {
  if (missing(cm, "cm")) return;
  uint8_t number[4];
  uint8_t texts[32];
  // All bits set asks for the status texts to be sent; any other value is a state, of which the
  // low byte goes out.
  bool data = state == 0xFFFFFFFFu;
  {
    AppLock lk(cm);
    const QCmExecSecr& e = cm->exec_secr;
    // An index beyond the partners falls back to partner 0, which keeps the reads below inside the
    // arrays.
    uint32_t i = index < Q_CM_EXEC_PARTNERS ? index : 0;
    // In mode 1 the telephone's own alias identifies the message; in the other modes it is the
    // number of the chosen partner.
    q_cm_pack_number(number, 4, e.mode == 1 ? cm->alias : e.partner_tel[i]);
    if (data) {
      // A partner owns two neighbouring texts: partner 3 has texts 6 and 7, which go to bytes 0 to
      // 15 and 16 to 31.
      for (int k = 0; k < 2; ++k) {
        const char* t = e.status_text[2 * i + k];
        // A text without an end in its 17 bytes is reported but still sent; the padding below is
        // given 16 as its limit.
        if (!std::memchr(t, 0, 17))
          q_assert_failed("(len <= Q_CM_EXEC_SECR_FIXED_DATA_MAX) && (len != Q_ERROR)", __FILE__, __LINE__);
        q_cm_pad_text(texts + 16 * k, 16, t, 16);
      }
    }
  }
  // The number and texts are local copies by now, so the send needs no lock.
  if (data) q_cm_send_exec_data(cm, number, texts);
  else q_cm_send_exec_state(cm, number, (uint8_t)state);
}

int q_cm_req_ca_spot_choice(QCm* cm, const uint8_t* key) { return q_cm_send_spot_choice(cm, key); }

// ---------------------------------------------------------------- the applications' state

int q_cm_req_ca_prog_busy(QCm* cm, uint32_t busy, uint32_t window) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  set_busy_by_user_flag();
  // The busy value and the window are stored before the state machine runs, so that it works with
  // the new ones.
  cm->prog_busy = busy;
  // The call window of the add-on module is recorded as the plain call window, so code that reads
  // WinState has one value to test.
  cm->WinState = window == Q_APP_STATE_CALL_AOM ? Q_APP_STATE_CALL : window;
  JwCmStateMachine(cm);
  JwCmProtectDialogSet(2);
  set_volume_dialog_state_close();
  // The KP family is always told 0 here, while cm->prog_busy keeps what the applications said.
  int r = q_cm_send_prog_busy(cm, iap() ? (int)busy : 0);
  if (r >= 10) {
    q_assert_failed("q_cm_send_prog_busy", __FILE__, __LINE__);
    return r;
  }
  return Q_CM_OK;
}

int q_cm_req_ca_timeout(QCm* cm) {
  if (missing(cm, "cm")) return Q_CM_ERR_MISSING;
  // A time-out matters in a conference or en-bloc dialling; elsewhere 2 is returned and nothing
  // changes.
  if (cm->state != Q_CM_STATE_CONFERENCE && cm->state != Q_CM_STATE_ENBLOC_DIAL) return 2;
  // The window is set to idle before the call is ended and the state machine runs, which would
  // otherwise still find the old window.
  cm->WinState = Q_APP_STATE_IDLE;
  q_cm_call_end_key(cm, 0);
  return (int)JwCmStateMachine(cm);
}

void q_cm_req_ca_spot_disp_info(QCm* cm) {
  CM_TRACE(3, "q_cm_req_ca_spot_disp_info()");
  if (missing(cm, "cm") || iap()) return;
  // The choice is tested before the news, so with both marks set just the choice is shown. Info 1
  // with neither mark sends no indication, and info 0 sends the news indication with 0.
  if (_spot_info.info == 1 && _spot_info.choice == 1) {
    CM_TRACE(3, " SPOT CHOICE DISPLAY");
    q_cm_ind_ca_spot_call(cm, _spot_call);
  } else if (_spot_info.info == 1 && _spot_info.new_text == 1) {
    CM_TRACE(3, " SPOT NEWS DISPLAY");
    q_cm_ind_ca_spot_news(cm, 1, _spot_news);
  } else if (_spot_info.info == 0) {
    q_cm_ind_ca_spot_news(cm, 0, _spot_news);
  }
}

// The two warning requests leave a trace line and change nothing.
void q_cm_req_ca_warning_open(QCm*) { CM_TRACE(3, "q_cm_req_ca_warning_open()"); }
void q_cm_req_ca_warning_close(QCm*) { CM_TRACE(3, "q_cm_req_ca_warning_close()"); }

// ---------------------------------------------------------------- the table

namespace {
int t_call_start(QCm* cm, const uint8_t* m, int n) {
  QCmReqCallStart c;
  if (!q_cm_decode_req_call_start(m, (size_t)n, &c)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_call_start(cm, c.number, c.source);
}
int t_program_msg(QCm* cm, const uint8_t*, int) { return q_cm_req_ca_program_msg(cm); }
int t_program_msg_select(QCm* cm, const uint8_t* m, int n) {
  return q_cm_req_ca_program_msg_select(cm, byte_of(m, n));
}
int t_conf_group(QCm* cm, const uint8_t* m, int n) {
  QCmConfGroups g;
  if (!q_cm_decode_req_conf_group(m, (size_t)n, &g)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_conf_group(cm, &g);
}
int t_conf_set(QCm* cm, const uint8_t* m, int n) {
  QCmReqConfSet s;
  if (!q_cm_decode_req_conf_set(m, (size_t)n, &s)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_conf_set(cm, &s);
}
int t_conf_delete(QCm* cm, const uint8_t* m, int n) { return q_cm_req_ca_conf_delete(cm, byte_of(m, n)); }
int t_conf_add(QCm* cm, const uint8_t* m, int n) {
  QCmReqConfAdd a;
  if (!q_cm_decode_req_conf_add(m, (size_t)n, &a)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_conf_add(cm, a.index, a.number);
}
int t_conf_trans(QCm* cm, const uint8_t* m, int n) {
  QCmReqConfTrans t;
  if (!q_cm_decode_req_conf_trans(m, (size_t)n, &t)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_conf_trans(cm, t.number);
}
int t_conf_state(QCm* cm, const uint8_t* m, int n) { return q_cm_req_ca_conf_state(cm, word_of(m, n)); }
int t_conf_mute(QCm* cm, const uint8_t* m, int n) { return q_cm_req_ca_conf_mute(cm, word_of(m, n)); }
int t_soft_key(QCm* cm, const uint8_t* m, int n) {
  QCmReqKeyCode k;
  if (!q_cm_decode_req_key_code(m, (size_t)n, &k)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_soft_key(cm, k.entry, k.code);
}
int t_prog_key(QCm* cm, const uint8_t* m, int n) {
  QCmReqKeyCode k;
  if (!q_cm_decode_req_key_code(m, (size_t)n, &k)) return Q_CM_ERR_LENGTH;
  // a program key of the add-on module while its overlap dialling waits
  if (q_cm_overlap_aom_flag()) {
    // Cleared at once, so the hook-off steps below run for one key only.
    q_cm_set_overlap_aom_flag(0);
    cm_send_to_dsp_message(1, 0, 0);
    // Set before q_cm_req_ca_prog_key is called, as its en-bloc test reads the hook state.
    cm->hook = Q_CM_STATE_HOOK_OFF;
    q_cm_send_event_data(cm, 1, 0);
  }
  return q_cm_req_ca_prog_key(cm, k.entry, k.code);
}
// The request carries no settings of its own; they are read from cm->phone_setup. Q_CM_OK comes
// back even when the telephone is unregistered and nothing was sent.
int t_phone_setup(QCm* cm, const uint8_t*, int) {
  q_cm_req_ca_phone_setup(cm);
  return Q_CM_OK;
}
int t_set_forward(QCm* cm, const uint8_t*, int) {
  q_cm_req_ca_set_forward(cm);
  return Q_CM_OK;
}
// For requests that are accepted without any action; an empty table entry would drop them instead
// of answering Q_CM_OK.
int t_nothing(QCm*, const uint8_t*, int) { return Q_CM_OK; }
int t_spot_choice(QCm* cm, const uint8_t* m, int n) {
  QCmReqSpotChoice c;
  if (!q_cm_decode_req_spot_choice(m, (size_t)n, &c)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_spot_choice(cm, c.key);
}
int t_exec_status(QCm* cm, const uint8_t* m, int n) {
  QCmReqExecStatus e;
  if (!q_cm_decode_req_exec_status(m, (size_t)n, &e)) return Q_CM_ERR_LENGTH;
  // The cast turns a state of -1 into 0xFFFFFFFF, the value the callee takes as the order to send
  // the texts.
  q_cm_req_ca_exec_status(cm, e.index, (uint32_t)e.state);
  return Q_CM_OK;
}
int t_vol_set(QCm* cm, const uint8_t* m, int n) {
  QCmReqVolSet v;
  if (!q_cm_decode_req_vol_set(m, (size_t)n, &v)) return Q_CM_ERR_LENGTH;
  uint32_t type = v.type, level = v.level, close = v.close;
  vx::printf("[CM] Get.msg(Q_KV_CM_REQ_VOL_SET)....level_type=%d, level=%d, close=%d\n", (int)type, (int)level,
             (int)close);
  q_cm_req_ca_vol_set(cm, type, level, close);
  return Q_CM_OK;
}
int t_prog_busy(QCm* cm, const uint8_t* m, int n) {
  QCmReqProgBusy b;
  if (!q_cm_decode_req_prog_busy(m, (size_t)n, &b)) return Q_CM_ERR_LENGTH;
  return q_cm_req_ca_prog_busy(cm, b.busy, b.window);
}
int t_timeout(QCm* cm, const uint8_t*, int) { return q_cm_req_ca_timeout(cm); }
int t_vol_open(QCm* cm, const uint8_t* m, int n) {
  // Holds the request's word until a VOL_SET request sets it back to 0.
  cm->is_vol_state = word_of(m, n);
  return Q_CM_OK;
}
int t_warning_open(QCm* cm, const uint8_t*, int) {
  q_cm_req_ca_warning_open(cm);
  return Q_CM_OK;
}
int t_warning_close(QCm* cm, const uint8_t*, int) {
  q_cm_req_ca_warning_close(cm);
  return Q_CM_OK;
}
int t_mirel_ok(QCm* cm, const uint8_t*, int) {
  vx::printf("\n Q_KV_CM_REQ_MIREL_OK msg received form UI \n");
  return q_cm_pclink_door().to_applications(cm, Q_KV_CM_IND_MIREL_CLOSE);
}
// An error from the applications has the same effect as their OK: both answer with the close
// indication, and only the printed line differs.
int t_mirel_err(QCm* cm, const uint8_t*, int) {
  vx::printf("\n Q_KV_CM_REQ_MIREL_ERR msg received form UI \n");
  return q_cm_pclink_door().to_applications(cm, Q_KV_CM_IND_MIREL_CLOSE);
}
int t_spot_disp_info(QCm* cm, const uint8_t*, int) {
  q_cm_req_ca_spot_disp_info(cm);
  return Q_CM_OK;
}
}  // namespace

// Also installs the text-message and short-message handlers. The registration handlers are not
// among them; q_cm_req_regist_install enters those. It must run before the first request is
// dispatched, since an id without a handler is dropped.
void q_cm_req_install() {
  q_cm_sms_install();
  q_cm_req_sms_install();
  QCmReqHandler* t = _cm_req_func;
  t[Q_KV_CM_REQ_CALL_START] = t_call_start;
  t[Q_KV_CM_REQ_PROGRAM_MSG] = t_program_msg;
  t[Q_KV_CM_REQ_PROGRAM_MSG_SELECT] = t_program_msg_select;
  t[Q_KV_CM_REQ_CONF_GROUP] = t_conf_group;
  t[Q_KV_CM_REQ_CONF_SET] = t_conf_set;
  t[Q_KV_CM_REQ_CONF_DELETE] = t_conf_delete;
  t[Q_KV_CM_REQ_CONF_ADD] = t_conf_add;
  t[Q_KV_CM_REQ_CONF_TRANS] = t_conf_trans;
  t[Q_KV_CM_REQ_CONF_STATE] = t_conf_state;
  t[Q_KV_CM_REQ_CONF_MUTE] = t_conf_mute;
  t[Q_KV_CM_REQ_SOFT_KEY] = t_soft_key;
  t[Q_KV_CM_REQ_PROG_KEY] = t_prog_key;
  t[Q_KV_CM_REQ_PHONE_SETUP] = t_phone_setup;
  t[Q_KV_CM_REQ_SET_FORWARD] = t_set_forward;
  t[Q_KV_CM_REQ_RING_TYPE] = t_nothing;
  t[Q_KV_CM_REQ_PC_LINK] = t_nothing;
  t[Q_KV_CM_REQ_SPOT_CHOICE] = t_spot_choice;
  t[Q_KV_CM_REQ_EXEC_STATUS] = t_exec_status;
  t[Q_KV_CM_REQ_VOL_SET] = t_vol_set;
  t[Q_KV_CM_REQ_IPDUP] = t_nothing;
  t[Q_KV_CM_REQ_PROG_BUSY] = t_prog_busy;
  t[Q_KV_CM_REQ_TIMEOUT] = t_timeout;
  t[Q_KV_CM_REQ_VOL_OPEN] = t_vol_open;
  t[Q_KV_CM_REQ_WARNING_OPEN] = t_warning_open;
  t[Q_KV_CM_REQ_WARNING_CLOSE] = t_warning_close;
  t[Q_KV_CM_REQ_MIREL_OK] = t_mirel_ok;
  t[Q_KV_CM_REQ_MIREL_ERR] = t_mirel_err;
  t[Q_KV_CM_REQ_SPOT_DISP_INFO] = t_spot_disp_info;
}
