#include "support/call_world.h"

#include <sys/socket.h>

#include <cstring>

#include "cm/xol-cm-task/xol_cm_app.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-task/xol_cm_state.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "common/common-if/q_if.h"

namespace call_world {
int window_registered = 1;
uint32_t app_state = 0;
int aom_idle = 0;
std::vector<int> aom_calls;
}  // namespace call_world

namespace {
void aom_soft(int v) { call_world::aom_calls.push_back(v); }
int registered() { return call_world::window_registered; }
uint32_t state() { return call_world::app_state; }
int aom_idle() { return call_world::aom_idle; }
// the display form the test can read: the digits in brackets
void dialnum(char* out, const char* digits) {
  out[0] = 0;
  if (std::strlen(digits) + 3 > (size_t)Q_CM_DIAL_DISPLAY_SIZE) return;
  std::strcpy(out, "[");
  std::strcat(out, digits);
  std::strcat(out, "]");
}
}  // namespace

void CallWorld::SetUp() {
  CmWorld::SetUp();
  if (HasFatalFailure()) return;
  QCmAppServices s{};
  s.call_change_aom_soft = aom_soft;
  s.is_window_registered = registered;
  s.current_state = state;
  s.aom_idle_shown = aom_idle;
  s.divide_dialnum = dialnum;
  q_cm_app_register(&s);
  app = new AppDouble;
  ASSERT_TRUE(app->ok());
  reset_call();
}

void CallWorld::TearDown() {
  q_cm_app_register(nullptr);
  delete app;
  CmWorld::TearDown();
}

void CallWorld::reset_call() {
  call_world::window_registered = 1;
  call_world::app_state = 0;
  call_world::aom_idle = 0;
  q_cm_lock(cm);
  q_cm_set_state(cm, Q_CM_STATE_IDLE);
  cm->sys_status = Q_CM_SYS_IDLE;
  cm->speaker = cm->hook = 0;
  cm->WinState = Q_APP_STATE_IDLE;
  cm->is_mmc_state = cm->own_call_flag = cm->group_listen = 0;
  cm->is_vol_state = cm->bgm_state = cm->manner_mode = 0;
  cm->enbloc_vmode = 0;
  cm->phone_setup.headset_use = 0;
  cm->phone_setup.dial_mode = q_cm_dial_mode_overlap();
  cm->phone_setup.aom_soft = 0;
  JwCmClearDigit(cm);
  q_cm_key_event_reset();
  q_cm_unlock(cm);
  key_events();
  indications();
  call_world::aom_calls.clear();
  console();
}

std::vector<std::pair<uint32_t, uint32_t>> CallWorld::key_events() {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  tagQIf* kbd = q_if_find("KBDCM");
  if (!kbd) return out;
  uint8_t r[12];
  while (::recv((int)kbd->h2l_target, r, sizeof r, MSG_DONTWAIT) == (ssize_t)sizeof r) {
    uint32_t id, st, code;
    std::memcpy(&id, r, 4);
    std::memcpy(&st, r + 4, 4);
    std::memcpy(&code, r + 8, 4);
    if (id == 48) out.emplace_back(code, st);
  }
  return out;
}

std::vector<std::vector<uint8_t>> CallWorld::indications() { return app->indications(); }

std::vector<std::string> CallWorld::leds(const std::string& t) {
  std::vector<std::string> out;
  size_t p = 0;
  while ((p = t.find("[PM] LED O", p)) != std::string::npos) {
    bool is_on = t.compare(p, 15, "[PM] LED ON id=") == 0;
    size_t at = p + (is_on ? 15 : 16);
    out.push_back(std::string(is_on ? "led+" : "led-") + std::to_string(std::atoi(t.c_str() + at)));
    p = at;
  }
  return out;
}

uint32_t CallWorld::evaluate() {
  q_cm_lock(cm);
  uint32_t r = JwCmStateMachine(cm);
  q_cm_unlock(cm);
  return r;
}
