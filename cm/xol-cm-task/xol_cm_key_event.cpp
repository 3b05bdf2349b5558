// The key dispatcher (see xol_cm_key_event.h): it names the key and its press
// kind, lets the hot-desk filter take digits first, plays the key tone and
// runs the key's handler or hands the key to the applications. Also the
// protect-dialog counter, the held-back hook-off and the error dialog.
#include "cm/xol-cm-task/xol_cm_key_event.h"

#include <atomic>
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_key_handler.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "pform/application/main/appmain.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// Raised at the top of JwCmKeyEventProcess, before its checks, so keys with a null handle, an
// unknown code or an unknown press kind count too.
std::atomic<uint32_t> g_count{0};
// the applications' task changes it too: one atomic word

// Current and last accepted time in milliseconds of a debounced key.
struct Debounce {
  // Both hold readings of get_current_timet_time(); last moves only when a press gets past the
  // limit.
  uint32_t now, last;
};
// One clock for each key, so a press of one key does not hold back another.
Debounce g_speaker{0, 0}, g_aom{0, 0}, g_transfer{0, 0};

#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
}  // namespace

// '*' (0x2A) and '#' (0x23) lie outside the digit range 0x30 to 0x39 and need their own tests.
int q_cm_is_dial_key(uint32_t code) { return (code >= Q_KEY_0 && code <= Q_KEY_9) || code == Q_KEY_STAR || code == Q_KEY_POUND; }

// Code 0x37 gives 0x37 - 0x30 = 7. The numeric handlers cast the result to a byte, where -1 would
// become 255, so they check q_cm_is_dial_key first.
int q_cm_digit_value(uint32_t code) {
  if (code >= Q_KEY_0 && code <= Q_KEY_9) return (int)(code - Q_KEY_0);
  if (code == Q_KEY_STAR) return 10;
  if (code == Q_KEY_POUND) return 11;
  return -1;
}

void q_cm_key_tone(uint32_t code) {
  // q_cm_digit_value numbers these two the other way round, so passing its result to the sound
  // call would swap the tones of '*' and '#'.
  constexpr int kSampleHash = 10, kSampleStar = 11;
  if (code >= Q_KEY_0 && code <= Q_KEY_9) pm_keytone_play_start_numkey((int)(code - Q_KEY_0));
  else if (code == Q_KEY_POUND) pm_keytone_play_start_numkey(kSampleHash);
  else if (code == Q_KEY_STAR) pm_keytone_play_start_numkey(kSampleStar);
  else pm_keytone_play_start();
}

// JwHookOffEventProcess raises the flag when it holds the hook-off back, and JwHookOnEventProcess
// drops it if the handset goes down first.
void q_cm_resolve_overlap_aom(QCm* cm) {
  if (!cm || q_cm_overlap_aom_flag() != 1) return;
  // Cleared before the send, so the hook-off is reported once; a failed send is traced and not
  // tried again.
  q_cm_set_overlap_aom_flag(0);
  cm_send_to_dsp_message(1, 0, 0);  // tone 0 off
  cm->hook = 1;
  int r = q_cm_send_event_data(cm, Q_CM_EVENT_HOOK_OFF, 0);
  if (r != 1) CM_TRACE(3, "**ERROR CODE : [%d] ** ", r);
}

namespace {

// The name of a key the dispatcher knows, or null.
const char* key_name(uint32_t code) {
  // The tables are indexed by the distance from the first code of each range, so those codes must
  // stay contiguous and in this order. Code 0xF913 gives 0xF913 - 0xF911 = 2, which is "Q_KEY_L3".
  static const char* const kDigits[10] = {"Q_KEY_0", "Q_KEY_1", "Q_KEY_2", "Q_KEY_3", "Q_KEY_4",
                                          "Q_KEY_5", "Q_KEY_6", "Q_KEY_7", "Q_KEY_8", "Q_KEY_9"};
  static const char* const kL[6] = {"Q_KEY_L1", "Q_KEY_L2", "Q_KEY_L3", "Q_KEY_L4", "Q_KEY_L5", "Q_KEY_L6"};
  static const char* const kR[6] = {"Q_KEY_R1", "Q_KEY_R2", "Q_KEY_R3", "Q_KEY_R4", "Q_KEY_R5", "Q_KEY_R6"};
  if (code >= Q_KEY_0 && code <= Q_KEY_9) return kDigits[code - Q_KEY_0];
  if (code >= Q_KEY_L1 && code <= Q_KEY_L6) return kL[code - Q_KEY_L1];
  if (code >= Q_KEY_R1 && code <= Q_KEY_R6) return kR[code - Q_KEY_R1];
  // This lookup is also the dispatcher's filter: a code without a name here is refused before any
  // handler runs, so a new key must be added here as well as to the dispatcher's switch.
  switch (code) {
    case Q_KEY_STAR: return "Q_KEY_STAR";
    case Q_KEY_POUND: return "Q_KEY_POUND";
    case Q_KEY_LEFT: return "Q_KEY_LEFT";
    case Q_KEY_RIGHT: return "Q_KEY_RIGHT";
    case Q_KEY_UP: return "Q_KEY_UP";
    case Q_KEY_DOWN: return "Q_KEY_DOWN";
    case Q_KEY_VOL_UP: return "Q_KEY_VOL_UP";
    case Q_KEY_VOL_DOWN: return "Q_KEY_VOL_DOWN";
    case Q_KEY_ENTER: return "Q_KEY_ENTER";
    case Q_KEY_MENU: return "Q_KEY_MENU";
    case Q_KEY_SEND: return "Q_KEY_SEND";
    case Q_KEY_ESCAPE: return "Q_KEY_ESCAPE";
    case Q_KEY_CALL_END: return "Q_KEY_CALL_END";
    case Q_KEY_MANNER: return "Q_KEY_MANNER";
    case Q_KEY_RECORD: return "Q_KEY_RECORD";
    case Q_KEY_PLAY: return "Q_KEY_PLAY";
    case Q_KEY_AOM: return "Q_KEY_AOM";
    case Q_KEY_SECRETARY: return "Q_KEY_SECRETARY";
    case Q_KEY_CONFERENCE: return "Q_KEY_CONFERENCE";
    case Q_KEY_TRANSFER: return "Q_KEY_TRANSFER";
    case Q_KEY_HOLD: return "Q_KEY_HOLD";
    case Q_KEY_SPEAKER: return "Q_KEY_SPEAKER";
    case Q_KEY_ON_HOOK: return "Q_KEY_ON_HOOK";
    case Q_KEY_OFF_HOOK: return "Q_KEY_OFF_HOOK";
    case Q_KEY_AOM1: return "Q_KEY_AOM1";
    case Q_KEY_AOM2: return "Q_KEY_AOM2";
    case Q_KEY_AOM3: return "Q_KEY_AOM3";
    case Q_KEY_WHEEL_UP: return "Q_KEY_WHEEL_UP";
    case Q_KEY_WHEEL_DOWN: return "Q_KEY_WHEEL_DOWN";
    default: return nullptr;
  }
}

// Null makes the dispatcher refuse the key, so the values between the known kinds, such as 1 and
// 2, do not reach a handler.
const char* kind_name(uint32_t state) {
  switch (state) {
    case Q_KEY_STATE_NORMAL: return "NormKeyState";
    case Q_KEY_STATE_LONG: return "LongKeyState";
    case Q_KEY_STATE_CONT: return "ContKeyState";
    default: return nullptr;
  }
}

void tone() { pm_keytone_play_start(); }
void digit_tone(int value) { pm_keytone_play_start_numkey(value); }

// A failed indication is only traced; the dispatcher still reports the key as taken.
void to_apps(QCm* cm, uint32_t code, uint32_t state) {
  int r = q_cm_ind_ca_key_event(cm, code, state);
  if (r != 1) CM_TRACE(3, "**ERROR CODE : [%d] ** ", r);
}

// true when the key may act: its last accepted time is at least `limit`
// milliseconds back (then the clock becomes its last time) and it is a
// normal press.
bool debounced(Debounce& d, uint32_t limit, uint32_t state) {
  d.now = get_current_timet_time();
  // The absolute difference keeps a clock that stepped back from wrapping: last 1000 and now 900
  // give 100, not a huge unsigned value that would pass the limit.
  uint32_t diff = d.now >= d.last ? d.now - d.last : d.last - d.now;
  // A refused press leaves last alone, so bouncing does not stretch the wait. With the speaker
  // limit of 320, after a press accepted at 1000, one at 1200 is refused and one at 1330 passes.
  if (diff < limit) return false;
  // The clock moves before the press kind is tested, so a long or repeated report past the limit
  // returns false yet still starts a new waiting time for the next normal press.
  d.last = d.now;
  return state == Q_KEY_STATE_NORMAL;
}

// The volume keys sound their key tone outside calls.
bool volume_tone(uint32_t s) {
  // Ringing and MMC mode are not in the list, so the tone does sound there.
  switch (s) {
    case Q_CM_STATE_OVERLAP_DIAL:
    case Q_CM_STATE_CONNECTING:
    case Q_CM_STATE_CONNECTED:
    case Q_CM_STATE_DISCONNECTED:
    case Q_CM_STATE_CONFERENCING:
    case Q_CM_STATE_PROG_CONF: return false;
    default: return true;
  }
}

}  // namespace

// The result 10 means "not taken" and lets the dispatcher go on; it is also the answer to a null
// handle.
int JwHotDeskEventProcess(QCm* cm, uint32_t code) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 10;
  }
  vx::printf("cm->state=%d, cm->WinState=%d, cm->SysState=%d\n", (int)cm->state, (int)cm->WinState,
             (int)cm->sys_status);
  // The digit goes to the applications alone. Returning 1 ends the dispatch, so neither the
  // numeric handler nor the PBX gets it, and the tone has to be played here.
  if (code >= Q_KEY_0 && code <= Q_KEY_9) {
    vx::printf("%s[%d] Number Key !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n", __func__, __LINE__);
    q_cm_key_tone(code);
    to_apps(cm, code, Q_KEY_STATE_NORMAL);
    return 1;
  }
  // These keys are swallowed without tone or report while the window is up. Keys outside the list,
  // such as on-hook, the arrows and enter, continue through the dispatcher.
  switch (code) {
    case Q_KEY_STAR:
    case Q_KEY_POUND:
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN:
    case Q_KEY_CONFERENCE:
    case Q_KEY_TRANSFER:
    case Q_KEY_HOLD:
    case Q_KEY_SPEAKER:
    case Q_KEY_OFF_HOOK:
      vx::printf("%s[%d] Other key Skipped!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n", __func__, __LINE__);
      return 1;
    default:
      vx::printf("%s[%d] Another key event should be processed !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n", __func__,
                 __LINE__);
      return 10;
  }
}

// The handlers' own result codes are not passed on: once code and press kind are known the answer
// is 1, even if the handler found the telephone unregistered or a window blocked the key.
int JwCmKeyEventProcess(QCm* cm, uint32_t code, uint32_t state) {
  g_count.fetch_add(1);
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 10;
  }
  const char* name = key_name(code);
  if (!name) {
    CM_TRACE(3, "Error, ?????? key pressed, keycode = 0%04x, return", code);
    return 10;
  }
  // Must come before kind_name, so a wheel step is accepted whatever press kind was delivered with
  // it.
  if (code == Q_KEY_WHEEL_UP || code == Q_KEY_WHEEL_DOWN) state = Q_KEY_STATE_NORMAL;
  const char* kind = kind_name(state);
  if (!kind) {
    CM_TRACE(3, "Error, ?????? key status = 0x%02x ", state);
    return 10;
  }
  CM_TRACE(3, "......key = %s(code=0x%04x), status = %s", name, code, kind);
  // Only normal presses are offered to the filter; long and repeated presses take the usual path
  // even in this application state.
  if (state == Q_KEY_STATE_NORMAL && q_cm_app().current_state() == Q_APP_STATE_PCLINK &&
      JwHotDeskEventProcess(cm, code) == 1)
    return 1;

  bool normal = state == Q_KEY_STATE_NORMAL;
  if (q_cm_is_dial_key(code)) {
    q_cm_key_tone(code);
    // Has to run before the numeric handler, so the PBX gets the held-back hook-off ahead of the
    // first digit.
    q_cm_resolve_overlap_aom(cm);
    // kind_name has already refused other values, so the last branch is reached by the repeat kind
    // only.
    if (state == Q_KEY_STATE_NORMAL) JwNumericNormKeyEventProcess(cm, code);
    else if (state == Q_KEY_STATE_LONG) JwNumericLongKeyEventProcess(cm, code);
    else JwNumericContKeyEventProcess(cm, code);
    return 1;
  }
  if ((code >= Q_KEY_L1 && code <= Q_KEY_L6) || (code >= Q_KEY_R1 && code <= Q_KEY_R6) || code == Q_KEY_MENU) {
    // Long and repeated presses are dropped silently but still count as taken.
    if (normal) {
      tone();
      to_apps(cm, code, Q_KEY_STATE_NORMAL);
    }
    return 1;
  }
  switch (code) {
    case Q_KEY_RECORD:
    case Q_KEY_ENTER:
    case Q_KEY_MANNER:
    case Q_KEY_PLAY:
    case Q_KEY_SECRETARY:
    case Q_KEY_CONFERENCE:
    case Q_KEY_HOLD: {
      if (!normal) break;
      tone();
      if (code == Q_KEY_RECORD) JwRecordKeyEventProcess(cm, code);
      else if (code == Q_KEY_ENTER) JwEnterKeyEventProcess(cm, code);
      else if (code == Q_KEY_MANNER) JwMannerKeyEventProcess(cm, code);
      else if (code == Q_KEY_PLAY) JwPlayKeyEventProcess(cm, code);
      else if (code == Q_KEY_SECRETARY) JwSecretaryKeyEventProcess(cm, code);
      else if (code == Q_KEY_CONFERENCE) JwConferenceKeyEventProcess(cm, code);
      else JwHoldKeyEventProcess(cm, code);
      break;
    }
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN:
      // The press kind is not tested and the handler is not told it, so long and repeated reports
      // each act as another volume step.
      if (volume_tone(cm->state)) tone();
      JwVolumeKeyEventProcess(cm, code);
      break;
    case Q_KEY_LEFT:
    case Q_KEY_RIGHT:
    case Q_KEY_UP:
    case Q_KEY_DOWN:
      tone();
      // The arrow keys keep their press kind, so the applications can tell a held key from a
      // single press.
      to_apps(cm, code, state);
      break;
    case Q_KEY_ESCAPE:
      // A repeat report sounds the tone but matches neither handler below; a long report runs its
      // handler without a tone.
      if (state != Q_KEY_STATE_LONG) digit_tone(0);
      if (normal) JwCancelNormKeyEventProcess(cm, code);
      else if (state == Q_KEY_STATE_LONG) JwCancelLongKeyEventProcess(cm, code);
      break;
    case Q_KEY_SEND:
      if (state != Q_KEY_STATE_LONG) tone();
      if (normal) JwSendNormKeyEventProcess(cm, code);
      else if (state == Q_KEY_STATE_LONG) JwSendLongKeyEventProcess(cm, code);
      break;
    case Q_KEY_CALL_END:
      if (!normal) break;
      digit_tone(0);
      JwEndKeyEventProcess(cm, code);
      break;
    case Q_KEY_AOM:
      if (!debounced(g_aom, Q_CM_AOM_DEBOUNCE_MS, state)) break;
      tone();
      to_apps(cm, Q_KEY_AOM, Q_KEY_STATE_NORMAL);
      break;
    case Q_KEY_TRANSFER:
      if (!debounced(g_transfer, Q_CM_TRANSFER_DEBOUNCE_MS, state)) break;
      tone();
      JwTransferKeyEventProcess(cm, code);
      break;
    case Q_KEY_SPEAKER:
      // No key tone is played for this key here, unlike the other two debounced keys.
      if (!debounced(g_speaker, Q_CM_SPEAKER_DEBOUNCE_MS, state)) break;
      JwSpeakerEventProcess(cm, code);
      break;
    case Q_KEY_ON_HOOK:
      // With headset_use at 1 both hook keys are dropped here, so cm->hook keeps its previous
      // value.
      if (normal && cm->phone_setup.headset_use != 1) JwHookOnEventProcess(cm, code);
      break;
    case Q_KEY_OFF_HOOK:
      if (normal && cm->phone_setup.headset_use != 1) {
        // The audio path is switched before the handler runs, since the handler may start a dial
        // tone or dialling.
        cm_send_to_dsp_message(0, 1, 0);  // the audio path to the handset
        cm->audio_path = 2;
        JwHookOffEventProcess(cm, code);
      }
      break;
    case Q_KEY_AOM1: JwCmProtectDialogSet(1); break;
    case Q_KEY_AOM2:
    case Q_KEY_AOM3: break;
    // A wheel step reaches the applications as a normal press of the matching arrow key, without a
    // key tone.
    case Q_KEY_WHEEL_UP: to_apps(cm, Q_KEY_UP, Q_KEY_STATE_NORMAL); break;
    case Q_KEY_WHEEL_DOWN: to_apps(cm, Q_KEY_DOWN, Q_KEY_STATE_NORMAL); break;
    default: break;
  }
  return 1;
}

uint32_t q_cm_key_event_count() { return g_count.load(); }

// Run by _q_cm_handle_init at start. With the times at 0, the first press of a debounced key
// passes once the clock has reached that key's limit. g_count is not touched here.
void q_cm_key_event_reset() {
  q_cm_call_reset();
  g_speaker = g_aom = g_transfer = Debounce{0, 0};
}
