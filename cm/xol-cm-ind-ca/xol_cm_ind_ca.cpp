// The indication builders: registration and its progress, the address
// conflict, the upgrade dialog, the network animation, the hot-desk log-out,
// the soft keys, program keys, conference groups and executive state.
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"

#include <cstring>

#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-debug/q_assert.h"
#include "vx_io.h"

namespace {
// A text into a decoded field of its record: cut to the field, always ended.
template <size_t N>
void set_text(char (&field)[N], const char* text) {
  // The scan stops at N - 1, which leaves room for the end mark: a 20-character text in a 16-byte
  // field keeps 15 characters and ends at index 15. A null text gives an empty field.
  size_t n = text ? strnlen(text, N - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}
}  // namespace

// The builders that write to ind_ca_fd end here. It returns 1 when the pipe took the record, 500
// without a handle and 516 for a refused record or a failed write. Builders pass the encoder's
// length on unchecked, because a length of 0 is caught here.
int q_cm_ind_ca_send(QCm* cm, const uint8_t* record, int length) {
  if (!cm) return 500;
  if (!record || length <= 0) {  // the encoder refused the record
    q_assert_failed("record", __FILE__, __LINE__);
    return 516;
  }
  int i = q_vxworks_pipe_send(cm->ind_ca_fd, record, length);
  if (i <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return 516;
  }
  return 1;
}

int q_cm_ind_ca_regist_count(QCm* cm, uint32_t peer, int32_t code) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  // The record takes the code first and the peer second, the reverse of the parameters.
  size_t n = q_cm_encode_ind_regist_count({code, peer}, r, sizeof r);
  return q_cm_ind_ca_send(cm, r, (int)n);
}

int q_cm_ind_ca_anim_change(QCm* cm, uint32_t animation) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_word({Q_KV_CM_IND_ANIMATION, animation}, r, sizeof r);
  return q_cm_ind_ca_send(cm, r, (int)n);
}

int q_cm_ind_ca_upgrade(QCm* cm, uint32_t kind, const char* text) {
  QCmIndUpgrade u;
  u.kind = kind;
  set_text(u.text, text);
  uint8_t r[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_upgrade(u, r, sizeof r);
  return q_cm_ind_ca_send(cm, r, (int)n);
}

int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void*) {
  QCmIndIpDup d;
  set_text(d.mac, mac);
  set_text(d.ip, ip);
  uint8_t r[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_ip_dup(d, r, sizeof r);
  // The caller has no handle to give, so the current one is fetched; if there is none, the send
  // returns 500.
  return q_cm_ind_ca_send(q_cm_get_handle(), r, (int)n);
}

namespace {
void send_id_only(QCm* cm, uint32_t id) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_bare(id, r, sizeof r));
}
void send_id_value(QCm* cm, uint32_t id, uint32_t value) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_word({id, value}, r, sizeof r));
}
void send_id_byte(QCm* cm, uint32_t id, uint8_t value) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_byte({id, value}, r, sizeof r));
}
}  // namespace

// Works in two directions: 0 only clears the handle's call data and sends no record, while any
// other value makes the state idle and sends the registration record, always with registered as 1.
void q_cm_ind_ca_register(QCm* cm, uint32_t registered) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return;
  }
  if (registered == 0) {
    cm->alias[0] = 0;
    q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
    cm->speaker = cm->hook = cm->is_req_data_end = 0;
    cm->reg_mark = 255;
    cm->bgm_state = cm->broadcast_status = cm->broadcast_volume_shown = cm->prog_busy = 0;
    // The unused mark in these fields is -1, not 0, so a memset to zero would not do in place of
    // this loop.
    for (int32_t& f : cm->request_data) f = -1;
    std::memset(cm->lcd, 0, sizeof cm->lcd);
    cm->lcd_flag = 0;
    vx::printf("RTP CLOSE\n");
    return;
  }
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // A new registration starts with no link tests counted from the previous one.
  cm->link_test_count = 0;
  QCmIndRegist g;
  g.registered = 1;
  g.alias = cm->alias;
  g.app_cm_mutex = cm->app_cm_mutex;
  g.soft_menu = &cm->soft_menu;
  g.program_key = &cm->program_key;
  g.phone_setup = &cm->phone_setup;
  g.forward = &cm->forward;
  g.program_msg = cm->program_msg;
  g.text_msg = cm->text_msg;
  g.exec_secr = &cm->exec_secr;
  g.spot_choice = cm->spot_choice;
  g.idle_screen = cm->idle_screen;
  g.onoff_disp = cm->onoff_disp;
  g.phone_start = cm->phone_start;
  g.msg_mode = &cm->msg_mode;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_regist(g, r, sizeof r));
}

// These short forms drop the send result, so their callers can't tell whether the record reached
// the pipe. A null handle is stopped in q_cm_ind_ca_send.
void q_cm_ind_ca_change_date(QCm* cm) { send_id_only(cm, Q_KV_CM_IND_CHANGE_DATE); }
void q_cm_ind_ca_logout_req(QCm* cm) { send_id_value(cm, Q_KV_CM_IND_HOTDESK_LOGOUT, 0); }
void q_cm_ind_ca_hotdesk_ind(QCm* cm, uint8_t kind) { send_id_byte(cm, Q_KV_CM_IND_HOTDESK_IND, kind); }
void q_cm_ind_ca_program_menu(QCm* cm) { send_id_only(cm, Q_KV_CM_IND_PROGRAM_MENU); }
void q_cm_ind_ca_exec_state(QCm* cm, uint32_t value) { send_id_value(cm, Q_KV_CM_IND_EXEC_STATUS, value); }

void q_cm_ind_ca_soft_list(QCm* cm, uint32_t flag) {
  if (!cm) return;
  uint32_t s = cm->state;
  // Idle and disconnected give 1 whatever the flag is. In other states a set flag gives 0 and a
  // clear one -1, which travels as 0xFFFFFFFF in the unsigned value.
  int32_t v = (s == Q_CM_STATE_IDLE || s == Q_CM_STATE_DISCONNECTED) ? 1 : (flag ? 0 : -1);
  send_id_value(cm, Q_KV_CM_IND_SOFT_LIST, (uint32_t)v);
}

void q_cm_ind_ca_conf_group(QCm* cm, const uint8_t* groups) {
  if (!cm || !groups) return;  // nothing is sent without a source
  QCmConfGroups c;
  for (int g = 0; g < Q_CM_CONF_GROUPS; ++g) {
    // Each source group takes 60 bytes: members 11 bytes apart from offset 0, then a 16-byte name
    // at offset 44. The name of group 2 thus starts at 2 * 60 + 44 = 164.
    const uint8_t* src = groups + 60 * g;
    QCmConfGroup& dst = c.group[g];
    // Each member is packed two digits to a byte, so its 11 bytes hold the 22 digits asked for
    // here.
    for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) q_cm_bcd_to_string(dst.member[m], src + 11 * m, 22);
    int n = q_cm_get_rear_space(src + 44, 16);
    if (n < 0) n = 0;
    // The limits keep the copy inside the 16 source bytes and the end mark at index 16 at the
    // latest, whatever length the helper returns.
    if (n > 16) n = 16;
    std::memcpy(dst.name, src + 44, (size_t)n);
    dst.name[n] = 0;
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_conf_group(c, r, sizeof r));
}

// Key events go to their own pipe, key_ca_fd, and so bypass q_cm_ind_ca_send. A failed write
// returns 14 here, not 516.
int q_cm_ind_ca_key_event(QCm* cm, uint32_t code, uint32_t state) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[Q_CM_IF_KEY_EVENT_SIZE];
  // State comes before code in the record, the reverse of the parameters.
  size_t n = q_cm_encode_ind_key_event({state, code}, r, sizeof r);
  if (q_vxworks_pipe_send(cm->key_ca_fd, r, (int)n) <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return 14;
  }
  return 1;
}

namespace {
// A record of an id and one value; `failed` when the pipe took nothing.
int send_small(QCm* cm, uint32_t id, const uint32_t* value, bool byte, int failed) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  // A null value selects the record with the id alone; otherwise the byte flag chooses between one
  // byte, which keeps the low 8 bits, and a full word.
  size_t n = !value ? q_cm_encode_ind_bare(id, r, sizeof r)
             : byte ? q_cm_encode_ind_byte({id, (uint8_t)*value}, r, sizeof r)
                    : q_cm_encode_ind_word({id, *value}, r, sizeof r);
  // The caller's own failure code replaces the 516 of the common send. Only a null handle, caught
  // above, still gives 500.
  return q_cm_ind_ca_send(cm, r, (int)n) == 1 ? 1 : failed;
}
}  // namespace

int q_cm_ind_ca_idle_screen(QCm* cm) { return send_small(cm, Q_KV_CM_IND_IDLE_SCREEN, nullptr, false, 12); }

int q_cm_ind_ca_enbloc_start(QCm* cm, uint32_t on) {
  return send_small(cm, Q_KV_CM_IND_ENBLOC_START, &on, false, 12);
}

int q_cm_ind_ca_status(QCm* cm, uint8_t status) {
  uint32_t v = status;
  return send_small(cm, Q_KV_CM_IND_STATUS, &v, true, 11);
}

int q_cm_ind_ca_conf_init(QCm* cm) {
  int r = send_small(cm, Q_KV_CM_IND_CONF_INIT, nullptr, false, 16);
  // Folds the 500 of a null handle into 16 as well, so callers see just 1 or 16.
  return r == 1 ? 1 : 16;
}

void q_cm_ind_ca_volume_key(QCm* cm, uint32_t type, uint32_t level) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return;
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_volume({type, level}, r, sizeof r));
}

void q_cm_ind_ca_key_mode(QCm* cm, uint8_t mode) {
  uint32_t v = mode;
  // The failure code of 0 has no effect, since the result is dropped.
  send_small(cm, Q_KV_CM_IND_KEY_MODE, &v, true, 0);
}

int JwCmErrorDialog(QCm* cm, uint32_t number) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  // The send result is returned unchanged, so a failure shows as 516 and not as a code of its own,
  // as it does in the builders that use send_small.
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_word({Q_KV_CM_IND_ERROR_MESSAGE, number}, r, sizeof r));
}
