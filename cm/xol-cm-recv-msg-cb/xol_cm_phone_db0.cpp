// The station record (PHONE_DB0) both ways. Received, it replaces the record
// in the handle whole and its values go into the sections the applications
// read, under app_cm_mutex; out-of-range values are handled field by field
// and never refuse the record. Sent back, it is the record as the setting
// requests left it. The telephone password in it is never traced.
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-debug/q_assert.h"
#include "pform/application/main/appmain.h"
#include "vx_io.h"

namespace {
// Moves the station record between the PBX and the telephone. A received record is cached, copied
// into the handle and spread by take_iap or take_kp, depending on the protocol family, into
// settings, icons, lamps and DSP actions while AppLock holds the mutex. The sending side puts the
// same stored bytes behind a 12-byte header. Both directions find the record through
// q_cm_db0_record and print it through trace_record. Apart from the handle, the only state kept
// between records is the last language.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Lets language() tell a real change from a record that repeats the same value.
uint32_t g_last_language = 0;

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// Holds the mutex for the life of the object, so it is released at the end of the block however
// the block is left. The mutex must exist before this is built.
struct AppLock {
  explicit AppLock(QCm* c) : cm(c) { q_vxworks_mutex_lock(cm->app_cm_mutex); }
  ~AppLock() { q_vxworks_mutex_unlock(cm->app_cm_mutex); }
  QCm* cm;
};

// A blank-padded text of `size` bytes into dest (size + 1 or more), ended
// after its last character that is not a blank.
void trimmed(char* dest, const uint8_t* src, int size) {
  int n = q_cm_get_rear_space(src, size);
  if (n < 0) n = 0;
  // With n held between 0 and size, the closing NUL lands at dest[size] at the furthest, which is
  // why dest needs size + 1 bytes.
  if (n > size) n = size;
  std::memcpy(dest, src, (size_t)n);
  dest[n] = 0;
}

// The text length of a field: up to its first NUL or 0xFF.
int text_length(const uint8_t* s, int size) {
  // Stops at size when neither end mark occurs, so an unterminated field is never read beyond its
  // width.
  int n = 0;
  while (n < size && s[n] != 0 && s[n] != 0xFF) ++n;
  return n;
}

void own_number(QCm* cm, const uint8_t* bcd) {
  // Eight digits from four packed bytes and the NUL make nine. The applications hear of the number
  // only if it differs from the current alias.
  char own[9] = {0};
  q_cm_bcd_to_string(own, bcd, 8);
  if (std::strcmp(own, cm->alias) != 0) {
    std::memcpy(cm->alias, own, sizeof own);
    q_cm_ind_ca_change_alias(cm);
  }
}

void language(QCm* cm, uint32_t value) {
  cm->phone_setup.language = value;
  // The status is indicated only for a new language while idle. The remembered value moves on in
  // every state, so the same language arriving again later counts as no change.
  if (value != g_last_language && cm->state == Q_CM_STATE_IDLE) q_cm_ind_ca_status(cm, 1);
  g_last_language = value;
}

// Four bytes, one digit each in the low nibble, 0xFF ending early.
void password(QCm* cm, const uint8_t* p) {
  // The buffer needs five bytes. The bytes 01 02 FF give "12": the 0xFF ends the loop and the NUL
  // follows at once.
  char* out = cm->phone_setup.passwd;
  int n = 0;
  for (int i = 0; i < 4 && p[i] != 0xFF; ++i) {
    char c = (char)('0' + (p[i] & 0x0F));
    // A low nibble of 10-15 lands past '9' in ASCII: 0x0B gives '0' + 11, a semicolon. The message
    // printed leaves the digit out.
    if (c > '9') {
      vx::printf("PHONE_DB0: a password digit out of range, taken as 0\n");
      c = '0';
    }
    out[n++] = c;
  }
  out[n] = 0;
}

void answer_mode(QCm* cm, uint8_t v) {
  cm->phone_setup.answer_mode = v;
  // The icon is lit for mode 1 alone, while the setting keeps whatever value came.
  q_cm_ind_ca_icon_answer(cm, v == 1 ? 1 : 0);
}

// Lamp, icon and setting change together: 1 flickers and 2 is steady, both with the lock icon. The
// flag lets the IAP side leave the lamp alone on unlocking, while the other family switches it
// off.
void lock(QCm* cm, uint8_t v, bool led_off_when_unlocked) {
  switch (v) {
    case 0:
      if (led_off_when_unlocked) pm_led_off(PM_LED_LOCK);
      q_cm_ind_ca_icon_lock(cm, 0);
      cm->phone_setup.lock = 0;
      break;
    case 1:
      pm_led_flickering(PM_LED_LOCK, 1);
      q_cm_ind_ca_icon_lock(cm, 1);
      cm->phone_setup.lock = 1;
      break;
    case 2:
      pm_led_on(PM_LED_LOCK);
      q_cm_ind_ca_icon_lock(cm, 1);
      cm->phone_setup.lock = 2;
      break;
    default:
      vx::printf("PHONE_DB0: stn_lock %d unknown, the lock stays\n", v);
      break;
  }
}

// value + 1 when below `limit`, else the setting stays; true when set.
bool volume(uint32_t* setting, uint8_t value, int limit) {
  // The record counts volumes from 0 and the telephone from 1. With limit 9 the values 0-8 become
  // 1-9, and 9 or more, such as 0xFF, leaves the old volume. The result tells the caller whether
  // the device needs the new value.
  if (value >= limit) return false;
  *setting = (uint32_t)value + 1;
  return true;
}

void forward_number(QCm* cm, int type, const uint8_t* bcd) {
  // Eleven packed bytes hold the 22 digits, and type picks the destination slot in the handle.
  q_cm_bcd_to_string(cm->forward.dest[type], bcd, 22);
}

// ---- the traces: every field with its value, the password never ----
struct Field {
  const char* name;
  int at;
  int width;           // 1 a number; 4 a packed number of 8 digits; 11 a text or 22 digits
  const char* const* names;
  int count;
};
const char* const kLanguage[] = {"English", "Korean"};
const char* const kDss[] = {"Number", "Name"};
const char* const kCid[] = {"No Display", "Number", "Name"};
const char* const kAnswer[] = {"Ring", "AutoAns"};
const char* const kExec[] = {"No", "Executive", "Secr"};
const char* const kDial[] = {"Enblock", "Overlap"};
const char* const kLock[] = {"Unlock", "Outgoing", "All"};
const char* const kFwd[] = {"No", "All", "Busy", "No Answer", "BNA", "DND", "Follow Me"};
const char* const kCodec[] = {"H.261", "H.263"};
const char* const kSize[] = {"4CIF", "CIF", "QCIF", "SCIF"};

// Forward numbers use width 22, which trace_record handles in its last branch as packed digits.
const Field kIapFields[] = {
    {"stn_tel", DB0_STN_TEL, 4, nullptr, 0},          {"dial_mode", DB0_DIAL_MODE, 1, nullptr, 0},
    {"stn_language", DB0_LANGUAGE, 1, nullptr, 0},    {"dsskey_disp", DB0_DSSKEY_DISP, 1, nullptr, 0},
    {"cid_disp", DB0_CID_DISP, 1, nullptr, 0},        {"answer_mode", DB0_ANSWER_MODE, 1, nullptr, 0},
    {"ring_color", DB0_RING_COLOR, 1, nullptr, 0},    {"ring_vol", DB0_RING_VOL, 1, nullptr, 0},
    {"handset_vol", DB0_HANDSET_VOL, 1, nullptr, 0},  {"speaker_vol", DB0_SPEAKER_VOL, 1, nullptr, 0},
    {"stn_name", DB0_STN_NAME, 11, nullptr, 0},       {"stn_lock", DB0_STN_LOCK, 1, nullptr, 0},
    {"pgm_msg", DB0_PGM_MSG, 1, nullptr, 0},          {"forward_all_set", DB0_FWD_ALL_SET, 1, nullptr, 0},
    {"forward_all_num", DB0_FWD_ALL_NUM, 22, nullptr, 0}, {"forward_busy_set", DB0_FWD_BUSY_SET, 1, nullptr, 0},
    {"forward_busy_num", DB0_FWD_BUSY_NUM, 22, nullptr, 0}, {"forward_noa_set", DB0_FWD_NOA_SET, 1, nullptr, 0},
    {"forward_noa_num", DB0_FWD_NOA_NUM, 22, nullptr, 0},
};
// The ten switches lie in consecutive bytes from DB0KP_SWITCHES. Their order here must match the
// pointer array in take_kp, or the trace would name the wrong setting.
const Field kKpFields[] = {
    {"stn_language", DB0KP_LANGUAGE, 1, kLanguage, 2}, {"dsskey_disp", DB0KP_DSSKEY_DISP, 1, kDss, 2},
    {"cid_disp", DB0KP_CID_DISP, 1, kCid, 3},          {"answer_mode", DB0KP_ANSWER_MODE, 1, kAnswer, 2},
    {"boss_answer", DB0KP_BOSS_ANSWER, 1, nullptr, 0}, {"idle_screen", DB0KP_IDLE_SCREEN, 1, nullptr, 0},
    {"ring_vol", DB0KP_RING_VOL, 1, nullptr, 0},       {"offring_vol", DB0KP_OFFRING_VOL, 1, nullptr, 0},
    {"handset_vol", DB0KP_HANDSET_VOL, 1, nullptr, 0}, {"speaker_vol", DB0KP_SPEAKER_VOL, 1, nullptr, 0},
    {"page_vol", DB0KP_PAGE_VOL, 1, nullptr, 0},       {"ring_color", DB0KP_RING_COLOR, 1, nullptr, 0},
    {"stn_tel", DB0KP_STN_TEL, 4, nullptr, 0},         {"vdial_buf", DB0KP_VDIAL_BUF, 1, nullptr, 0},
    {"exec_secr", DB0KP_EXEC_SECR, 1, kExec, 3},       {"dial_mode", DB0KP_DIAL_MODE, 1, kDial, 2},
    {"stn_name", DB0KP_STN_NAME, 11, nullptr, 0},      {"stn_lock", DB0KP_STN_LOCK, 1, kLock, 3},
    {"pgm_msg", DB0KP_PGM_MSG, 1, nullptr, 0},         {"fwd_type", DB0KP_FWD_TYPE, 1, kFwd, 7},
    {"auto_hold", DB0KP_SWITCHES, 1, nullptr, 0},      {"auto_timer", DB0KP_SWITCHES + 1, 1, nullptr, 0},
    {"headset_use", DB0KP_SWITCHES + 2, 1, nullptr, 0}, {"hot_keypad", DB0KP_SWITCHES + 3, 1, nullptr, 0},
    {"page_rejoin", DB0KP_SWITCHES + 4, 1, nullptr, 0}, {"ring_pref", DB0KP_SWITCHES + 5, 1, nullptr, 0},
    {"ame_pswd", DB0KP_SWITCHES + 6, 1, nullptr, 0},   {"auto_campon", DB0KP_SWITCHES + 7, 1, nullptr, 0},
    {"disp_spdname", DB0KP_SWITCHES + 8, 1, nullptr, 0}, {"secure_ohva", DB0KP_SWITCHES + 9, 1, nullptr, 0},
    {"bgm_vol", DB0KP_BGM_VOL, 1, nullptr, 0},         {"video_codec", DB0KP_VIDEO_CODEC, 1, kCodec, 2},
    {"video_size", DB0KP_VIDEO_SIZE, 1, kSize, 4},     {"video_start", DB0KP_VIDEO_START, 1, nullptr, 0},
    {"video_ring", DB0KP_VIDEO_RING, 1, nullptr, 0},
};

// Walks the table of the family and reads each value at its offset. The record's password has no
// table entry, only the fixed line, so adding one would print it.
void trace_record(const uint8_t* r, bool kp, const char* banner) {
  IAP_TRACE(1, "%s", banner);
  IAP_TRACE(1, "%20s: (not shown)", "stn_pswd");
  const Field* f = kp ? kKpFields : kIapFields;
  int n = kp ? (int)(sizeof kKpFields / sizeof *f) : (int)(sizeof kIapFields / sizeof *f);
  for (int i = 0; i < n; ++i) {
    const uint8_t* v = r + f[i].at;
    if (f[i].width == 1) {
      // The count guards the name lookup: stn_lock 1 prints "1 Outgoing", while 7 prints only the
      // number.
      const char* name = f[i].names && v[0] < f[i].count ? f[i].names[v[0]] : "";
      IAP_TRACE(1, "%20s: %d %s", f[i].name, v[0], name);
    } else if (f[i].width == 4) {
      IAP_TRACE(1, "%20s: %02x %02x %02x %02x", f[i].name, v[0], v[1], v[2], v[3]);
    } else if (f[i].width == 11) {
      char t[12];
      trimmed(t, v, 11);
      IAP_TRACE(1, "%20s: %s", f[i].name, t);
    } else {
      char t[23];
      q_cm_bcd_to_string(t, v, 22);
      IAP_TRACE(1, "%20s: %s", f[i].name, t);
    }
  }
}

// ---- the two families ----
void take_iap(QCm* cm, const uint8_t* r) {
  QCmPhoneSetup& s = cm->phone_setup;
  own_number(cm, r + DB0_STN_TEL);
  s.dial_mode = r[DB0_DIAL_MODE];
  uint32_t lang = r[DB0_LANGUAGE];
  // Indexes 0-11 are accepted and anything above falls back to 0, since a language unknown to the
  // telephone must not reach the setting.
  if (lang > 11) {
    vx::printf("\nAbnormal Language Index Received....so set default 0 (English)!!");
    lang = 0;
  }
  language(cm, lang);
  password(cm, r + DB0_PSWD);
  s.dsskey_disp = r[DB0_DSSKEY_DISP];
  s.cid = r[DB0_CID_DISP];
  answer_mode(cm, r[DB0_ANSWER_MODE]);
  s.ring_color = cm->bell_index;  // the telephone keeps its own ring choice
  trimmed(s.my_name, r + DB0_STN_NAME, 11);
  lock(cm, r[DB0_STN_LOCK], false);
  volume(&s.ring_vol, r[DB0_RING_VOL], 9);
  // The device is told only when the value was accepted, so an out-of-range byte changes neither
  // the setting nor the sound.
  if (volume(&s.handset_vol, r[DB0_HANDSET_VOL], 9)) pm_volume_control(2, (uint16_t)s.handset_vol);
  if (volume(&s.speaker_vol, r[DB0_SPEAKER_VOL], 17)) pm_volume_control(3, (uint16_t)s.speaker_vol);
  // Messages 0-20 are valid; above that the setting becomes 0, unlike the volumes, which keep
  // their old value.
  s.prog_msg = r[DB0_PGM_MSG] < 21 ? r[DB0_PGM_MSG] : 0;
  QCmForward& f = cm->forward;
  f.on[Q_CM_FORWARD_ALL] = r[DB0_FWD_ALL_SET];
  // The lamp stands for forward-all alone, whereas the icon further down lights for any of the
  // three.
  if (f.on[Q_CM_FORWARD_ALL]) pm_led_on(PM_LED_FORWARD);
  else pm_led_off(PM_LED_FORWARD);
  f.on[Q_CM_FORWARD_BUSY] = r[DB0_FWD_BUSY_SET];
  f.on[Q_CM_FORWARD_NOANSWER] = r[DB0_FWD_NOA_SET];
  forward_number(cm, Q_CM_FORWARD_ALL, r + DB0_FWD_ALL_NUM);
  forward_number(cm, Q_CM_FORWARD_BUSY, r + DB0_FWD_BUSY_NUM);
  forward_number(cm, Q_CM_FORWARD_NOANSWER, r + DB0_FWD_NOA_NUM);
  bool any = f.on[0] || f.on[1] || f.on[2];
  q_cm_ind_ca_icon_forward(cm, any ? 1 : 0);
}

// Reads the longer layout of the other family. The order matters where later fields refine earlier
// ones, as the long name does with the short one.
void take_kp(QCm* cm, const uint8_t* r) {
  QCmPhoneSetup& s = cm->phone_setup;
  own_number(cm, r + DB0KP_STN_TEL);
  s.vdial_buf = r[DB0KP_VDIAL_BUF];
  s.exec_secr = r[DB0KP_EXEC_SECR];
  q_cm_ind_ca_icon_exec_secr(cm, s.exec_secr ? 1 : 0);
  s.dial_mode = r[DB0KP_DIAL_MODE];
  language(cm, r[DB0KP_LANGUAGE]);
  password(cm, r + DB0KP_PSWD);
  s.dsskey_disp = r[DB0KP_DSSKEY_DISP];
  s.cid = r[DB0KP_CID_DISP];
  answer_mode(cm, r[DB0KP_ANSWER_MODE]);
  s.boss_answer = r[DB0KP_BOSS_ANSWER];
  s.ring_color = r[DB0KP_RING_COLOR];
  // The screen is redrawn only when its number changes, and not before registration; the setting
  // is stored either way.
  if (s.idle_screen != r[DB0KP_IDLE_SCREEN]) {
    s.idle_screen = r[DB0KP_IDLE_SCREEN];
    if (cm->state != Q_CM_STATE_UNREGISTER) q_cm_ind_ca_hotel_screen(cm);
  }
  trimmed(s.my_name, r + DB0KP_STN_NAME, 11);
  const uint8_t* long_name = r + DB0KP_LONG_NAME;
  // The long name wins only if it has more than 11 characters after trimming, the most the short
  // field can hold. A 15-character name replaces the short one; a 20-character name passes the
  // test and is cut to 19.
  if (long_name[0] != 0xFF && q_cm_get_rear_space(long_name, text_length(long_name, 20)) > 11) {
    vx::printf("stn_name is over 11 character !\n");
    trimmed(s.my_name, long_name, text_length(long_name, 19));
  }
  lock(cm, r[DB0KP_STN_LOCK], true);
  volume(&s.ring_vol, r[DB0KP_RING_VOL], 9);
  volume(&s.handset_vol, r[DB0KP_HANDSET_VOL], 9);
  volume(&s.speaker_vol, r[DB0KP_SPEAKER_VOL], 17);
  volume(&s.page_vol, r[DB0KP_PAGE_VOL], 17);
  volume(&s.bgm_vol, r[DB0KP_BGM_VOL], 17);
  volume(&s.offring_vol, r[DB0KP_OFFRING_VOL], 9);
  s.prog_msg = r[DB0KP_PGM_MSG] < 21 ? r[DB0KP_PGM_MSG] : 0;
  QCmForward& f = cm->forward;
  uint8_t fwd = r[DB0KP_FWD_TYPE];
  // Type is one less than the record's value, so it can index f.on: 1 (All) gives 0 and 6 (Follow
  // Me) gives 5, while 0 (No) gives -1 and must not be used as an index. At 7 or above type, flags
  // and icon stay.
  if (fwd < 7) {
    f.type = (int32_t)fwd - 1;
    // Cleared first, because in this family at most one kind of forwarding is active at a time.
    std::memset(f.on, 0, sizeof f.on);
    if (f.type != Q_CM_FORWARD_NONE) f.on[f.type] = 1;
    if (f.type == Q_CM_FORWARD_NONE) {
      q_cm_ind_ca_icon_forward(cm, 0);
    } else {
      if (f.type == Q_CM_FORWARD_ALL) pm_led_on(PM_LED_FORWARD);
      else pm_led_off(PM_LED_FORWARD);
      q_cm_ind_ca_icon_forward(cm, 1);
    }
  }
  // busy-or-no-answer has no destination of its own
  const int kDestTypes[5] = {Q_CM_FORWARD_ALL, Q_CM_FORWARD_BUSY, Q_CM_FORWARD_NOANSWER, Q_CM_FORWARD_DND,
                             Q_CM_FORWARD_FOLLOW_ME};
  // Five numbers of 11 bytes follow each other in the record, the last starting at offset 44. The
  // list maps each to its slot, skipping the kind without a number.
  for (int i = 0; i < 5; ++i) forward_number(cm, kDestTypes[i], r + DB0KP_FWD_DGT + 11 * i);
  QCmExecSecr& e = cm->exec_secr;
  uint32_t partners = 0;
  for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i) {
    std::memset(e.partner_tel[i], 0, sizeof e.partner_tel[i]);
    q_cm_bcd_to_string(e.partner_tel[i], r + DB0KP_SECR_TEL + 4 * i, 8);
    // A partner counts when its number has at least one digit, so an empty entry between two
    // filled ones does not stop the count.
    if (e.partner_tel[i][0]) ++partners;
    trimmed(e.partner_name[i], r + DB0KP_SECR_NAME + 11 * i, 11);
  }
  e.mode = r[DB0KP_EXEC_SECR];
  if (e.mode == 0) {
    q_cm_ind_ca_icon_exec_secr(cm, 0);
    q_cm_ind_ca_exec_state(cm, 0);
  } else {
    // Updated only in a mode other than 0; with mode 0 the old count stays, though numbers and
    // names have been replaced.
    e.partner_count = partners;
    q_cm_ind_ca_icon_exec_secr(cm, 1);
  }
  uint32_t* sw[10] = {&s.auto_hold, &s.auto_timer, &s.headset_use,  &s.hot_keypad,   &s.page_rejoin,
                      &s.ring_pref, &s.ame_pswd,   &s.auto_campon,  &s.disp_spdname, &s.secure_ohva};
  // The position in sw decides which byte goes to which setting. headset_use is among them, so
  // this loop must run before the headset test below.
  for (int i = 0; i < 10; ++i) *sw[i] = r[DB0KP_SWITCHES + i];
  for (int i = 0; i < 10; ++i) s.add_onoff[i] = r[DB0KP_ADD_ONOFF + i];
  if (s.headset_use == 0) {
    // The DSP is told to drop the headset only if the sound runs through it, so a call on the
    // handset or loudspeaker is not disturbed.
    if (cm->audio_path == 3) cm_send_to_dsp_message(0, 5, 0);  // the headset off
    q_cm_ind_ca_icon_headset(cm, 0);
  } else {
    cm_send_to_dsp_message(0, 4, 0);  // the headset on
    cm->audio_path = 3;
    q_cm_ind_ca_icon_headset(cm, 1);
  }
  s.aom_soft = r[DB0KP_CONV_MENU];
  s.idle_display = r[DB0KP_IDLE_DISPLAY];
  s.aom_cursor = r[DB0KP_AOM_CURSOR];
  struct Video { uint32_t* word; uint8_t value; uint8_t limit; const char* name; } v[4] = {
      {&s.video_codec, r[DB0KP_VIDEO_CODEC], 2, "video_codec"},
      {&s.video_size, r[DB0KP_VIDEO_SIZE], 4, "video_size"},
      {&s.video_start, r[DB0KP_VIDEO_START], 2, "video_start"},
      {&s.video_ring, r[DB0KP_VIDEO_RING], 2, "video_ring"}};
  for (auto& x : v) {
    // Each video value has its own limit and is judged alone: a bad size of 4 is reported and the
    // old size kept, while codec, start and ring are still taken.
    if (x.value < x.limit) *x.word = x.value;
    else vx::printf("PHONE_DB0: %s %d out of range, kept\n", x.name, x.value);
  }
}
}  // namespace

// Both layouts live in the one db0 buffer, IAP at its start and the other at Q_CM_DB0_KP_AT, so
// receiver and sender must ask here and agree on the family.
uint8_t* q_cm_db0_record(QCm* cm) { return cm->db0 + (iap() ? 0 : Q_CM_DB0_KP_AT); }
// After this, the first language other than 0 counts as a change again.
void q_cm_db0_reset_language() { g_last_language = 0; }

int q_cm_msg_large_phone_db0(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_phone_db0");
  if (!cm || !body || length < 1) {
    q_assert_failed("cm && body && length > 0", __FILE__, __LINE__);
    return Q_CM_ERR_ARGS;
  }
  // the data of the message: whatever lies past its end reads as zero
  int room = length - 2 < 0 ? 0 : length - 2;
  // Data starts after two leading bytes. The cache gets no more than the message holds and no more
  // than its own slot, and it is filled even if the missing mutex ends the handling below.
  q_cm_cache_store(Q_CM_IDC_DB0, body + 2, room < Q_CM_IDC_DB0_SIZE ? room : Q_CM_IDC_DB0_SIZE);
  if (cm->broadcast_status == 1 && cm->broadcast_volume_shown == 1) cm->broadcast_volume_shown = 0;
  // Must come before AppLock, which locks this mutex without a check.
  if (!cm->app_cm_mutex) return 514;
  bool kp = !iap();
  int size = kp ? Q_CM_DB0_KP_SIZE : Q_CM_DB0_IAP_SIZE;
  uint8_t* rec = q_cm_db0_record(cm);
  {
    AppLock lk(cm);
    // Cleared first so that a short message leaves no bytes of the old record. With length 12 only
    // 10 bytes arrive and the rest count as 0, which for a volume means level 1.
    std::memset(rec, 0, (size_t)size);
    std::memcpy(rec, body + 2, (size_t)(room < size ? room : size));
    if (kp) take_kp(cm, rec);
    else take_iap(cm, rec);
  }
  // Runs after the block has ended, so the mutex is already free during this call.
  if (kp && cm->state == Q_CM_STATE_UNREGISTER) q_cm_init_exec_secr_data(cm);
  cm->request_data[0] = 1;
  trace_record(rec, kp, kp ? "================ recv DB0 ======================================"
                           : "======== recv db 0 ===================================");
  // While the initial data is being loaded under IAP, the record is taken but the step that
  // follows a received item is left out.
  if (!kp && load_initial_Data_Msg) return Q_CM_OK;
  return q_cm_item_received(cm, 0);
}

int q_cm_send_phonedb0(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  iapPrint_sendfunction("q_cm_send_phonedb0");
  bool kp = !iap();
  int size = kp ? Q_CM_DB0_KP_SIZE : Q_CM_DB0_IAP_SIZE;
  // Sized for the larger need of the KP record; only 12 + size bytes are filled and sent, and that
  // same total goes into the header.
  uint8_t p[12 + Q_CM_DB0_KP_SIZE] = {0};
  iap_header_from_template(p, kp ? _header_kp : _header, (uint16_t)(12 + size), cm->v_port, IAP_DTASK_CALL);
  // These two bytes complete the 12-byte header, so they are written after the template and the
  // record starts right behind them.
  p[10] = IAP_MID_WIDE_27;
  p[11] = 0x06;
  std::memcpy(p + 12, q_cm_db0_record(cm), (size_t)size);
  if (kp) {
    trace_record(p + 12, true, "================ send DB0 ======================================");
  } else {
    IAP_TRACE(1, "======== db 0 ===================================");
    IAP_TRACE(1, "  db0 size = %d", size);
    trace_record(p + 12, false, "");
  }
  // Under IAP a known cm_ip takes the place of the server address; 0 and all ones count as not
  // set. The port is the server's in both cases.
  uint32_t to = cm->server_ip;
  if (!kp && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) to = cm->cm_ip;
  // A result of 0 is treated as a failure like a negative one, and the caller gets 118.
  if (IAP_netpacket_send(cm->send_fd, p, 12 + size, to, cm->server_port) < 1) {
    q_assert_failed("send phone db0", __FILE__, __LINE__);
    return 118;
  }
  return Q_CM_OK;
}
