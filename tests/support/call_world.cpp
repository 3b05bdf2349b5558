/*
 * Runs a registered call manager one step at a time and tells what the step did as a line of
 * words. begin() empties the pipes, the PBX, the recorded platform calls and the console, and
 * keeps a snapshot of the handle; the step follows; effects() then collects what has arrived and
 * compares the handle with the snapshot. Since effects() uses up what it reads, another step needs
 * a new begin(). press() does all three for a key.
 */
#include "support/call_world.h"

#include <sys/socket.h>

#include <cstring>

#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-if/q_if.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace call_world {
// Kept outside the class because the service callbacks are plain functions with no argument to
// carry the fixture. They therefore outlive a test, and reset_call() puts them back.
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
  // The 3 covers two brackets and the closing zero: "12" needs 5 bytes for "[12]". Digits that do
  // not fit give an empty string.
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
  voice_double::install();
  app = new AppDouble;
  ASSERT_TRUE(app->ok());
  reset_call();
}

void CallWorld::TearDown() {
  voice_double::remove();
  q_cm_app_register(nullptr);
  delete app;
  CmWorld::TearDown();
}

// The handle is changed under its lock, while the pipes are emptied after the unlock, so that
// whatever the reset itself sent is thrown away too. Key events are read before indications, which
// would otherwise count them as dropped.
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
  uint8_t r[Q_CM_IF_KEY_EVENT_SIZE];
  ssize_t n;
  // Reads until nothing is waiting; a record the decoder refuses is left out of the result.
  while ((n = ::recv((int)kbd->h2l_target, r, sizeof r, MSG_DONTWAIT)) > 0) {
    QCmIndKeyEvent k;
    if (q_cm_decode_ind_key_event(r, (size_t)n, &k)) out.emplace_back(k.code, k.state);
  }
  return out;
}

std::vector<std::vector<uint8_t>> CallWorld::indications() { return app->indications(); }

std::vector<std::string> CallWorld::leds(const std::string& t) {
  std::vector<std::string> out;
  size_t p = 0;
  while ((p = t.find("[PM] LED O", p)) != std::string::npos) {
    // "[PM] LED ON id=" is 15 characters long and the OFF form 16, so at points to the number:
    // "[PM] LED OFF id=7" gives "led-7".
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

CallWorld::Snapshot CallWorld::snap() {
  return Snapshot{cm->state,        cm->hook,        cm->speaker,          cm->is_vol_state,   cm->is_mmc_state,
                  cm->manner_mode,  cm->enbloc_vmode, q_cm_overlap_aom_flag(), cm->own_call_flag,
                  (uint32_t)q_cm_digit_count(), q_cm_protect_window()};
}

void CallWorld::begin() {
  key_events();
  indications();
  if (pbx_) pbx_->drain();
  platform_double::clear_calls();
  console();
  // The tone counter is not reset, only remembered, so effects() looks for a difference.
  tones_before_ = pm_keytone_state().played;
  before_ = snap();
}

namespace {
std::string hex4(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%04X", v);
  return t;
}
std::string num(uint32_t v) { return std::to_string(v); }
}  // namespace

std::string CallWorld::effects() {
  std::vector<std::string> e;
  // Must come before indications(), which empties the key pipe as soon as it finds an indication.
  for (const auto& k : key_events()) e.push_back("key:" + hex4(k.first) + "/" + num(k.second));
  for (const auto& ind : indications()) {
    uint32_t id = AppDouble::id_of(ind);
    switch (id) {
      case Q_KV_CM_IND_BIG_LCD: {
        QCmIndBigLcd b = AppDouble::ind(ind, q_cm_decode_ind_big_lcd);
        e.push_back("lcd:" + std::string(b.digits) + "/" + num(b.done));
        break;
      }
      case Q_KV_CM_IND_IDLE_SCREEN: e.push_back("idle"); break;
      case Q_KV_CM_IND_ENBLOC_START: e.push_back("enbloc:" + num(AppDouble::value(ind))); break;
      case Q_KV_CM_IND_STATUS: e.push_back("status:" + num(AppDouble::value(ind))); break;
      case Q_KV_CM_IND_CONF_INIT: e.push_back("confinit"); break;
      case Q_KV_CM_IND_VOL_SET: {
        QCmIndVolume v = AppDouble::ind(ind, q_cm_decode_ind_volume);
        e.push_back("vol:" + num(v.type) + "/" + num(v.level));
        break;
      }
      case Q_KV_CM_IND_KEY_MODE: e.push_back("keymode:" + num(AppDouble::value(ind))); break;
      case Q_KV_CM_IND_ANIMATION: e.push_back("anim:" + num(AppDouble::value(ind))); break;
      case Q_KV_CM_IND_SPEED_DIAL:
        e.push_back("speed:" + std::string(AppDouble::ind(ind, q_cm_decode_ind_speed_dial).digits));
        break;
      case Q_KV_CM_IND_REDIAL: e.push_back("redial"); break;
      case Q_KV_CM_IND_ERROR_MESSAGE: e.push_back("error:" + num(AppDouble::value(ind))); break;
      // An indication without a word of its own still shows, by its number, so an unexpected one
      // changes the result.
      default: e.push_back("ind:" + num(id)); break;
    }
  }
  if (pbx_) {
    for (const auto& g : pbx_->drain()) {
      const auto& b = g.bytes;
      if (b.size() < 13) continue;
      // Byte 11 selects the word and its arguments start at byte 12. Other values show in decimal:
      // 0x66 gives "wide:102".
      switch (b[11]) {
        case 0x00: e.push_back("ev:" + num(b[12]) + "/" + num(b[13])); break;
        case 0x65: e.push_back("hs:" + num(b[12])); break;
        case 0x04: e.push_back("busy:" + num(b[12])); break;
        case 0x0E: e.push_back("prog:" + num(b[12])); break;
        case 0x05: {
          char digits[40] = {0};
          // 32 BCD digits take 16 bytes, and 12 + 16 = 28; a shorter message gives "dial:" with no
          // digits.
          if (b.size() >= 28) q_cm_bcd_to_string(digits, b.data() + 12, 32);
          e.push_back(std::string("dial:") + digits);
          break;
        }
        default: e.push_back("wide:" + num(b[11])); break;
      }
    }
  }
  PmKeytoneState t = pm_keytone_state();
  // Several tones in one step still give one word, with the last digit; a negative last_digit
  // means a plain key tone.
  if (t.played != tones_before_) e.push_back(t.last_digit < 0 ? "tone" : "tone" + num((uint32_t)t.last_digit));
  for (const auto& c : platform_double::calls()) {
    if (c.rfind("kp_tone_on(0, 0", 0) == 0) e.push_back("dsptone:on");
    else if (c.rfind("kp_tone_off(0)", 0) == 0) e.push_back("dsptone:off");
  }
  for (const auto& l : leds(console())) e.push_back(l);
  Snapshot now = snap();
  // Adds a word only for a changed field, with its new value: hook going from 0 to 1 gives
  // "hook=1".
  auto field = [&](const char* name, uint32_t was, uint32_t is) {
    if (was != is) e.push_back(std::string(name) + "=" + num(is));
  };
  field("state", before_.state, now.state);
  field("hook", before_.hook, now.hook);
  field("spk", before_.speaker, now.speaker);
  field("vol", before_.vol, now.vol);
  field("mmc", before_.mmc, now.mmc);
  field("manner", before_.manner, now.manner);
  field("vmode", before_.vmode, now.vmode);
  field("aomflag", before_.aomflag, now.aomflag);
  field("own", before_.own, now.own);
  field("digits", before_.digits, now.digits);
  // The value is shown unsigned, so -1 would read "protect=4294967295".
  field("protect", (uint32_t)before_.protect, (uint32_t)now.protect);
  std::string out;
  for (const auto& w : e) out += (out.empty() ? "" : " ") + w;
  return sorted(out);
}

std::string CallWorld::press(uint32_t code, uint32_t kind) {
  begin();
  key((uint16_t)code, (uint8_t)kind);
  return effects();
}

// Sorting makes the result independent of the order in which the sources are read, so it says
// nothing about which effect came first. Repeated words are kept: "tone key:0021/0 tone" becomes
// "key:0021/0 tone tone".
std::string CallWorld::sorted(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  std::sort(v.begin(), v.end());
  std::string out;
  for (const auto& w : v) out += (out.empty() ? "" : " ") + w;
  return out;
}
