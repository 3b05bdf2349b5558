// The indication builders: registration and its progress, the address
// conflict, the upgrade dialog, the network animation, the hot-desk log-out,
// the soft keys, program keys, conference groups and executive state.
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"

#include <cstring>

#include "cm/xol-cm-task/xol_cm_conv.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "common/common-debug/q_assert.h"
#include "vx_io.h"

namespace {
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }  // the processor's own order
void put_text(uint8_t* at, const char* text, size_t size) {
  std::strncpy(reinterpret_cast<char*>(at), text ? text : "", size - 1);
  at[size - 1] = 0;
}
}  // namespace

int q_cm_ind_ca_send(QCm* cm, const uint8_t* record, int length) {
  if (!cm) return 500;
  int i = q_vxworks_pipe_send(cm->ind_ca_fd, record, length);
  if (i <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return 516;
  }
  return 1;
}

int q_cm_ind_ca_regist_count(QCm* cm, uint32_t peer, int32_t code) {
  uint8_t r[12] = {0};
  put32(r, Q_KV_CM_IND_REGIST_COUNT);
  put32(r + 4, (uint32_t)code);
  put32(r + 8, peer);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_anim_change(QCm* cm, uint32_t animation) {
  uint8_t r[8];
  put32(r, Q_KV_CM_IND_ANIMATION);
  put32(r + 4, animation);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_upgrade(QCm* cm, uint32_t kind, const char* text) {
  uint8_t r[108] = {0};
  put32(r, Q_KV_CM_IND_UPGRADE);
  put32(r + 4, kind);
  put_text(r + 8, text, 100);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void*) {
  uint8_t r[44] = {0};
  put32(r, Q_KV_CM_IND_IP_DUP);
  put_text(r + 4, mac, 20);
  put_text(r + 24, ip, 20);
  return q_cm_ind_ca_send(q_cm_get_handle(), r, sizeof r);
}

namespace {
void put_ptr(uint8_t* at, const void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  std::memcpy(at, &v, sizeof v);
}
void send_id_only(QCm* cm, uint32_t id) {
  uint8_t r[4];
  put32(r, id);
  q_cm_ind_ca_send(cm, r, sizeof r);
}
void send_id_value(QCm* cm, uint32_t id, uint32_t value) {
  uint8_t r[8];
  put32(r, id);
  put32(r + 4, value);
  q_cm_ind_ca_send(cm, r, sizeof r);
}
}  // namespace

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
    for (int32_t& f : cm->request_data) f = -1;
    std::memset(cm->lcd, 0, sizeof cm->lcd);
    cm->lcd_flag = 0;
    vx::printf("RTP CLOSE\n");
    return;
  }
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  cm->link_test_count = 0;
  uint8_t r[Q_CM_IND_REGIST_SIZE] = {0};
  put32(r, Q_KV_CM_IND_REGIST);
  put32(r + 4, 1);
  const void* ptrs[Q_CM_IND_REGIST_POINTERS] = {
      cm->alias,        reinterpret_cast<const void*>(cm->app_cm_mutex), &cm->soft_menu, &cm->program_key,
      &cm->phone_setup, &cm->forward,     cm->program_msg, cm->text_msg,   &cm->exec_secr, cm->spot_choice,
      cm->idle_screen,  cm->onoff_disp,  cm->phone_start, &cm->msg_mode};
  for (int i = 0; i < Q_CM_IND_REGIST_POINTERS; ++i) put_ptr(r + q_cm_ind_regist_at(i), ptrs[i]);
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_change_date(QCm* cm) { send_id_only(cm, Q_KV_CM_IND_CHANGE_DATE); }
void q_cm_ind_ca_logout_req(QCm* cm) { send_id_value(cm, Q_KV_CM_IND_HOTDESK_LOGOUT, 0); }
void q_cm_ind_ca_hotdesk_ind(QCm* cm, uint8_t kind) { send_id_value(cm, Q_KV_CM_IND_HOTDESK_IND, kind); }
void q_cm_ind_ca_program_menu(QCm* cm) { send_id_only(cm, Q_KV_CM_IND_PROGRAM_MENU); }
void q_cm_ind_ca_exec_state(QCm* cm, uint32_t value) { send_id_value(cm, Q_KV_CM_IND_EXEC_STATUS, value); }

void q_cm_ind_ca_soft_list(QCm* cm, uint32_t flag) {
  if (!cm) return;
  uint32_t s = cm->state;
  int32_t v = (s == Q_CM_STATE_IDLE || s == Q_CM_STATE_DISCONNECTED) ? 1 : (flag ? 0 : -1);
  send_id_value(cm, Q_KV_CM_IND_SOFT_LIST, (uint32_t)v);
}

void q_cm_ind_ca_conf_group(QCm* cm, const uint8_t* groups) {
  if (!cm || !groups) return;  // nothing is sent without a source
  uint8_t r[552] = {0};  // the largest indication
  put32(r, Q_KV_CM_IND_CONF_GROUP);
  for (int g = 0; g < 5; ++g) {
    const uint8_t* src = groups + 60 * g;
    uint8_t* dst = r + 4 + 109 * g;
    for (int m = 0; m < 4; ++m) q_cm_bcd_to_string(reinterpret_cast<char*>(dst + 23 * m), src + 11 * m, 22);
    int n = q_cm_get_rear_space(src + 44, 16);
    if (n < 0) n = 0;
    if (n > 16) n = 16;
    std::memcpy(dst + 92, src + 44, (size_t)n);
    dst[92 + n] = 0;
  }
  q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_key_event(QCm* cm, uint32_t code, uint32_t state) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[12];
  put32(r, Q_KV_CM_IND_KEY_EVENT);
  put32(r + 4, state);
  put32(r + 8, code);
  if (q_vxworks_pipe_send(cm->key_ca_fd, r, sizeof r) <= 0) {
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
  uint8_t r[8] = {0};
  put32(r, id);
  if (value) {
    if (byte) r[4] = (uint8_t)*value;  // a u8 field: the rest of its slot carries nothing
    else put32(r + 4, *value);
  }
  return q_cm_ind_ca_send(cm, r, value ? 8 : 4) == 1 ? 1 : failed;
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
  return r == 1 ? 1 : 16;
}

void q_cm_ind_ca_volume_key(QCm* cm, uint32_t type, uint32_t level) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return;
  }
  uint8_t r[12];
  put32(r, Q_KV_CM_IND_VOL_SET);
  put32(r + 4, type);
  put32(r + 8, level);
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_key_mode(QCm* cm, uint8_t mode) {
  uint32_t v = mode;
  send_small(cm, Q_KV_CM_IND_KEY_MODE, &v, true, 0);
}
