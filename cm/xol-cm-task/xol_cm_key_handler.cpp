// The key handlers (see xol_cm_key_handler.h), one table of states each.
#include "cm/xol-cm-task/xol_cm_key_handler.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_digit.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-debug/q_assert.h"
#include "pform/application/main/appmain.h"
#include "vx_io.h"

namespace {

#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Means the handler finished, not that the key had an effect: it is also returned when a window
// blocks the key or a send failed.
constexpr uint32_t kDone = 1;

// True stops the caller, which then returns 500 before it touches the handle.
bool no_handle(const QCm* cm) {
  if (cm) return false;
  q_assert_failed("cm", __FILE__, __LINE__);
  return true;
}

// A failed send is traced; the flow goes on.
void traced(int r) {
  if (r != 1) CM_TRACE(3, "**ERROR CODE : [%d] ** ", r);
}
void event(QCm* cm, uint8_t ev, uint8_t data) { traced(q_cm_send_event_data(cm, ev, data)); }
void key_event(QCm* cm, uint32_t code, uint32_t kind) { traced(q_cm_ind_ca_key_event(cm, code, kind)); }
// Only tells the applications to close the popup; the caller must set is_vol_state itself, or
// later keys would still be treated as going to an open popup.
void close_popup(QCm* cm) { q_cm_ind_ca_volume_key(cm, Q_CM_VOL_CLOSE, 0); }

// The volume popup is left out here because the end and cancel keys treat an open popup
// differently from a blocking window.
bool blocked_window(const QCm* cm) {
  return cm->WinState == Q_APP_STATE_MAINMENU || cm->WinState == Q_APP_STATE_SHORT || q_cm_protect_window() > 0;
}
// The common guard: a volume popup, the main menu, a short-cut window or a
// dialog of the applications keeps the key from acting.
bool guarded(const QCm* cm) { return cm->is_vol_state == Q_APP_VOL_STATE_OPEN || blocked_window(cm); }

bool unregistered(const QCm* cm) { return cm->state == Q_CM_STATE_UNREGISTER; }

// The applications show the add-on module's idle screen.
bool aom_idle_screen() {
  // The screen question is asked only when the applications are in their idle state.
  QCmAppServices app = q_cm_app();
  return app.current_state() == Q_APP_STATE_IDLE && app.aom_idle_shown() != 0;
}

// The states in which a key goes to the PBX during a call.
bool in_call(uint32_t s) {
  // The two conference states are not listed, so a handler that needs them must name them itself.
  switch (s) {
    case Q_CM_STATE_OVERLAP_DIAL:
    case Q_CM_STATE_CONNECTING:
    case Q_CM_STATE_CONNECTED:
    case Q_CM_STATE_RINGING:
    case Q_CM_STATE_DISCONNECTED:
    case Q_CM_STATE_MMC_MODE:
    case Q_CM_STATE_PROG_CONF: return true;
    default: return false;
  }
}

// The whole buffer must be a single star; "*5" does not match and counts as ordinary digits.
bool buffer_is_star() { return std::strcmp(gJwCmDigitBuf, "*") == 0; }

// Shared body of the record, play and secretary keys. It does not look at cm->state, so an
// unregistered telephone makes the request too.
uint32_t prog_key(QCm* cm, uint8_t key) {
  if (no_handle(cm)) return 500;
  if (cm->is_vol_state != Q_APP_VOL_STATE_OPEN && !blocked_window(cm)) traced(q_cm_req_ca_prog_key(cm, 0, key));
  return kDone;
}

}  // namespace

uint32_t JwNumericNormKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  if (!q_cm_is_dial_key(code)) {
    q_assert_failed("key is a dial key", __FILE__, __LINE__);
    return Q_CM_KEY_NOT_DIAL_KEY;
  }
  // The applications get the digit before any guard, so an open popup, menu or dialog can use it
  // even though the key goes no further.
  key_event(cm, code, Q_KEY_STATE_NORMAL);
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    CM_TRACE(3, "JwNumericNormKeyEventProcess(), cm->is_vol_state = Q_APP_VOL_STATE_OPEN");
    return kDone;
  }
  if (blocked_window(cm)) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  // The dial-key check above limits this to 0 to 11, so it fits the byte that the event carries:
  // '7' gives 7 and '#' gives 11.
  uint8_t value = (uint8_t)q_cm_digit_value(code);
  if (cm->state == Q_CM_STATE_IDLE) {
    // With enbloc or mixed dialling the first digit starts local collection and nothing is sent to
    // the PBX here; with overlap dialling the PBX gets it at once.
    if (q_cm_dial_is_enbloc_or_mixed(cm)) JwCmEnblocDialStart(cm, code);
    else if (q_cm_dial_is_overlap(cm)) event(cm, Q_CM_EVENT_DIGIT, value);
  } else if (cm->state == Q_CM_STATE_ENBLOC_DIAL) {
    // The digit buffer takes the key code, not the digit value.
    traced(JwCmSaveDigit(cm, code));
  } else if (in_call(cm->state)) {
    event(cm, Q_CM_EVENT_DIGIT, value);
  }
  return kDone;
}

uint32_t JwNumericLongKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  if (!q_cm_is_dial_key(code)) {
    q_assert_failed("key is a dial key", __FILE__, __LINE__);
    return Q_CM_KEY_NOT_DIAL_KEY;
  }
  // Unlike a normal press, a long one is not reported to the applications, so when guarded it has
  // no effect at all.
  if (guarded(cm)) return kDone;
  CM_TRACE(3, "JwNumericLongKeyEventProcess(), cm->state = %d\n", (int)cm->state);
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  uint8_t value = (uint8_t)q_cm_digit_value(code);
  switch (cm->state) {
    case Q_CM_STATE_IDLE:
      // A lone star turns the held key into a long-digit event for the PBX. Otherwise the digits
      // collected so far are used for speed dialling, and with an empty buffer nothing happens.
      if (buffer_is_star()) event(cm, Q_CM_EVENT_DIGIT_LONG, value);
      else if (q_cm_digit_count() > 0) traced(JwCmSpeedDial(cm));
      break;
    case Q_CM_STATE_ENBLOC_DIAL:
      if (buffer_is_star()) {
        event(cm, Q_CM_EVENT_DIGIT_LONG, value);
        // The star is used up by this key; left in the buffer, it would turn the next long press
        // into a long-digit event as well.
        JwCmClearDigit(cm);
      } else if (q_cm_digit_count() > 0) {
        traced(JwCmSpeedDial(cm));
      }
      break;
    case Q_CM_STATE_OVERLAP_DIAL:
      // the PBX takes the character: '+' for a long '#'
      event(cm, Q_CM_EVENT_DIGIT_LONG, code == Q_KEY_POUND ? '+' : (uint8_t)code);
      break;
    default:
      // Overlap dialling has its own case above because it sends the character; the other call
      // states send the digit value, so a long '#' is 11 here and '+' there.
      if (in_call(cm->state)) event(cm, Q_CM_EVENT_DIGIT_LONG, value);
      break;
  }
  return kDone;
}

uint32_t JwNumericContKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  if (!q_cm_is_dial_key(code)) {
    q_assert_failed("key is a dial key", __FILE__, __LINE__);
    return Q_CM_KEY_NOT_DIAL_KEY;
  }
  // Narrower than guarded(): the main menu and a short-cut window do not stop repeats, which can
  // still reach the applications below.
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN || q_cm_protect_window() > 0) return kDone;
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE:
    case Q_CM_STATE_ENBLOC_DIAL:
    case Q_CM_STATE_CONFERENCE:
    case Q_CM_STATE_CONFERENCING: key_event(cm, code, Q_KEY_STATE_CONT); break;
    // Carries the key code, not the digit value: a held '5' is sent as 0x35, while a normal press
    // sends 5.
    default: event(cm, Q_CM_EVENT_DIGIT_CONT, (uint8_t)code); break;
  }
  return kDone;
}

uint32_t JwHookOnEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    // Closing the popup does not use up the event; the handset going down is still handled below.
    cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    vx::printf("JwHookOnEventProcess... q_cm_ind_ca_volume_key\n");
    close_popup(cm);
  }
  // Set before the headset and state tests, so the hook position is recorded even when the handler
  // returns early.
  cm->hook = Q_CM_STATE_HOOK_ON;
  // The PBX has not heard of this hook-off yet, so it is simply dropped and the dial tone stopped;
  // sending it later would report a handset that is already down.
  if (q_cm_overlap_aom_flag() == 1) {
    q_cm_set_overlap_aom_flag(0);
    cm_send_to_dsp_message(1, 0, 0);  // tone 0 off
  }
  CM_TRACE(3, "%s, cm->state = %d", __func__, (int)cm->state);
  // Any nonzero value stops here, while the dispatcher filters out only the value 1.
  if (cm->phone_setup.headset_use != 0) return kDone;
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE: key_event(cm, Q_KEY_ON_HOOK, Q_KEY_STATE_NORMAL); break;
    case Q_CM_STATE_ENBLOC_DIAL:
      key_event(cm, Q_KEY_ON_HOOK, Q_KEY_STATE_NORMAL);
      if (cm->bgm_state == 1) event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_HOLD);
      // An enbloc_vmode of 0 means dialling on the loudspeaker, which goes on when the handset is
      // put down.
      if (cm->enbloc_vmode == 1) JwCmEnblocDialEnd(cm, code);  // dialling with the handset ends
      break;
    case Q_CM_STATE_OVERLAP_DIAL:
    case Q_CM_STATE_CONNECTING:
    case Q_CM_STATE_CONNECTED:
    case Q_CM_STATE_RINGING:
    case Q_CM_STATE_DISCONNECTED:
    case Q_CM_STATE_CONFERENCING:
    case Q_CM_STATE_MMC_MODE:
    case Q_CM_STATE_PROG_CONF: event(cm, Q_CM_EVENT_HOOK_ON, 0); break;
    case Q_CM_STATE_CONFERENCE:
      // With the loudspeaker on, the conference carries on without the handset and nothing is
      // reported.
      if (cm->speaker == Q_CM_STATE_SPEAKER_OFF) {
        traced(q_cm_ind_ca_status(cm, 1));
        q_cm_send_prog_busy(cm, 0);
      }
      break;
    case Q_CM_STATE_PCLINK: break;
    // Reached only by a state value with no case above; a new state must be added to this switch
    // or hanging up in it will assert.
    default: q_assert_failed("cm->state <= Q_CM_STATE_PROG_CONF", __FILE__, __LINE__); return Q_CM_KEY_BAD_STATE;
  }
  return kDone;
}

uint32_t JwHookOffEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  // Recorded before the headset and state tests, as in the hook-on handler.
  cm->hook = Q_CM_STATE_HOOK_OFF;
  CM_TRACE(3, " ==== Audio Path Connect : Handset ====");
  JwCmProtectDialogSet(2);
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    close_popup(cm);
  }
  if (cm->phone_setup.headset_use != 0) return kDone;
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE:
    case Q_CM_STATE_CONFERENCE:
      key_event(cm, Q_KEY_OFF_HOOK, Q_KEY_STATE_NORMAL);
      if (q_cm_dial_is_enbloc(cm)) {
        // On the add-on module's idle screen only the handset mode is announced and local
        // collection is not started; on other screens dialling begins at once.
        if (aom_idle_screen()) q_cm_send_enbloc_handset_mode(cm, 1);
        else JwCmEnblocDialStart(cm, code);
      } else if (aom_idle_screen()) {
        // the add-on module's idle screen dials itself: the dial tone plays
        // here and the PBX hears of the hook-off with the first digit
        q_cm_set_overlap_aom_flag(1);
        // Tone 0x10 is the dial tone. It runs until q_cm_resolve_overlap_aom or
        // JwHookOnEventProcess sends tone 0.
        cm_send_to_dsp_message(1, 0x10, 0);
      } else {
        event(cm, Q_CM_EVENT_HOOK_OFF, 0);
      }
      break;
    case Q_CM_STATE_ENBLOC_DIAL:
      key_event(cm, Q_KEY_OFF_HOOK, Q_KEY_STATE_NORMAL);
      // The handset takes over from the loudspeaker in the middle of dialling. enbloc_vmode must
      // become 1 here, because JwHookOnEventProcess ends the dialling only for that value.
      cm->speaker = Q_CM_STATE_SPEAKER_OFF;
      pm_led_off(Q_CM_LED_SPEAKER);
      cm->enbloc_vmode = 1;
      q_cm_send_enbloc_handset_mode(cm, 1);
      // The same call as the send key makes, so lifting the handset also acts on the digits
      // already collected.
      q_cm_dial_digit_buffer(cm);
      break;
    case Q_CM_STATE_PCLINK: break;
    default: event(cm, Q_CM_EVENT_HOOK_OFF, 0); break;
  }
  return kDone;
}

// Menus and dialogs do not block this key: there is no blocked_window test, and an open popup is
// closed before the key acts.
uint32_t JwSpeakerEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  CM_TRACE(3, "JwSpeakerEventProcess()");
  CM_TRACE(3, "cm->phone_setup.dial_mode = %d", (int)cm->phone_setup.dial_mode);
  CM_TRACE(3, "cm->is_mmc_state = %d", (int)cm->is_mmc_state);
  CM_TRACE(3, "cm->state = %d", (int)cm->state);
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    close_popup(cm);
  }
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE:
    case Q_CM_STATE_CONFERENCE:
      if (q_cm_dial_is_enbloc(cm)) {
        JwCmProtectDialogSet(2);
        JwCmEnblocDialStart(cm, code);
      } else {
        key_event(cm, Q_KEY_SPEAKER, Q_KEY_STATE_NORMAL);
        cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
        // The request goes to the PBX; cm->speaker and the LED are left unchanged here.
        event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_SPEAKER);
      }
      break;
    case Q_CM_STATE_ENBLOC_DIAL:
      if (cm->enbloc_vmode == 0) {
        // dialling on the loudspeaker: the key ends it
        pm_led_off(Q_CM_LED_SPEAKER);
        JwCmEnblocDialEnd(cm, code);
      } else {
        // dialling with the handset: the loudspeaker takes over
        pm_led_on(Q_CM_LED_SPEAKER);
        // Speaker state, LED and enbloc_vmode change together. With enbloc_vmode at 0, putting the
        // handset down no longer ends the dialling, and another press of this key does.
        cm->speaker = Q_CM_STATE_SPEAKER_ON;
        cm->enbloc_vmode = 0;
      }
      // Reported after the switch-over in both branches, so the applications get the key whether
      // dialling ended or moved to the loudspeaker.
      key_event(cm, Q_KEY_SPEAKER, Q_KEY_STATE_NORMAL);
      cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
      break;
    case Q_CM_STATE_PCLINK: break;
    default: event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_SPEAKER); break;
  }
  return kDone;
}

uint32_t JwVolumeKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  // Any code other than volume up counts as down; the dispatcher passes only the two volume keys.
  uint8_t vol = code == Q_KEY_VOL_UP ? Q_CM_EVENT_VOL_UP : Q_CM_EVENT_VOL_DOWN;
  bool open = cm->is_vol_state == Q_APP_VOL_STATE_OPEN;
  CM_TRACE(3, "cm->is_vol_state = %s", open ? "Q_APP_VOL_STATE_OPEN" : "Q_APP_VOL_STATE_CLOSE");
  if (get_protocol_type() == Q_CM_PROTOCOL_KP) {
    if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
    // Under the KP protocol a busy system leaves the volume to the PBX unless a popup is already
    // open. An idle system falls through to the state table below.
    if (cm->sys_status != Q_CM_SYS_IDLE) {
      vx::printf("JwVolumeKeyEventProcess() NOT IDLE!\n");
      if (open) {
        vx::printf(" ... cm->is_vol_state == Q_APP_VOL_STATE_OPEN\n");
        key_event(cm, code, Q_KEY_STATE_NORMAL);
      } else {
        vx::printf(" ... cm->is_vol_state != Q_APP_VOL_STATE_OPEN\n");
        event(cm, Q_CM_EVENT_KEY, vol);
      }
      return kDone;
    }
  }
  auto popup = [&](uint32_t type) {
    // Marked open before the applications are told. The opening press already carries its
    // direction; later presses find the popup open and go to it as plain key events.
    cm->is_vol_state = Q_APP_VOL_STATE_OPEN;
    q_cm_ind_ca_volume_key(cm, type, vol);
  };
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE:
      // The background-music volume is offered only while the music plays and the idle window is
      // shown; otherwise the popup is for the key tone.
      if (open) key_event(cm, code, Q_KEY_STATE_NORMAL);
      else popup(cm->bgm_state == 1 && cm->WinState == Q_APP_STATE_IDLE ? Q_CM_VOL_BGM : Q_CM_VOL_KEYTONE);
      break;
    case Q_CM_STATE_ENBLOC_DIAL:
    case Q_CM_STATE_CONFERENCE:
      // In these two states the first press both opens the popup and is reported as a key, unlike
      // in the idle state.
      if (!open) popup(Q_CM_VOL_KEYTONE);
      key_event(cm, code, Q_KEY_STATE_NORMAL);
      break;
    case Q_CM_STATE_RINGING:
      if (open) {
        key_event(cm, code, Q_KEY_STATE_NORMAL);
      } else {
        // The opening press also goes to the PBX; while the popup stays open, further presses go
        // to the applications only.
        popup(Q_CM_VOL_RING);
        event(cm, Q_CM_EVENT_KEY, vol);
      }
      break;
    case Q_CM_STATE_MMC_MODE: event(cm, Q_CM_EVENT_KEY, vol); break;
    case Q_CM_STATE_PCLINK: break;
    default:
      // The popup follows the sound path in use: the handset if it is lifted or headset_use is 1,
      // otherwise the loudspeaker.
      if (open) key_event(cm, code, Q_KEY_STATE_NORMAL);
      else popup(cm->hook == Q_CM_STATE_HOOK_OFF || cm->phone_setup.headset_use == 1 ? Q_CM_VOL_HANDSET
                                                                                     : Q_CM_VOL_SPEAKER);
      break;
  }
  return kDone;
}

uint32_t JwConferenceKeyEventProcess(QCm* cm, uint32_t) {
  if (no_handle(cm)) return 500;
  if (guarded(cm)) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  if (cm->state == Q_CM_STATE_IDLE) {
    // In the idle state the conference begins in the applications, and the PBX gets a program-busy
    // report of 0 instead of a key event.
    traced(q_cm_ind_ca_conf_init(cm));
    q_cm_send_prog_busy(cm, 0);
  } else if (in_call(cm->state) && cm->state != Q_CM_STATE_DISCONNECTED) {
    // A disconnected call counts as in_call for other keys but is excluded here, so the key does
    // nothing then.
    event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_CONFERENCE);
  }
  return kDone;
}

// Also registered by q_cm_init as the end-key callback, so it can run without the dispatcher's
// press-kind test and tone; its signature must fit both uses.
uint32_t JwEndKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  if (cm->sys_status != Q_CM_SYS_IDLE) {
    // During a call an open popup takes the first press and closes; it takes a second press to
    // send the call-end event.
    if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
      key_event(cm, code, Q_KEY_STATE_NORMAL);
      cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    } else {
      event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_CALL_END);
    }
    return kDone;
  }
  // The key belongs to the window that is open: the applications get it, and neither local
  // dialling nor the PBX is affected.
  if (blocked_window(cm)) {
    key_event(cm, code, Q_KEY_STATE_NORMAL);
    return kDone;
  }
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE: key_event(cm, code, Q_KEY_STATE_NORMAL); break;
    case Q_CM_STATE_ENBLOC_DIAL:
      key_event(cm, code, Q_KEY_STATE_NORMAL);
      // Ends collection locally; the PBX is sent no call-end event from here.
      JwCmEnblocDialEnd(cm, code);
      break;
    case Q_CM_STATE_CONFERENCE:
      key_event(cm, code, Q_KEY_STATE_NORMAL);
      q_cm_send_prog_busy(cm, 0);
      break;
    case Q_CM_STATE_PCLINK: break;
    default: event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_CALL_END); break;
  }
  return kDone;
}

uint32_t JwCancelNormKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  key_event(cm, code, Q_KEY_STATE_NORMAL);
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    // No close indication is needed, since the applications already received the key above; only
    // the flag has to follow.
    cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    return kDone;
  }
  if (blocked_window(cm)) return kDone;
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_ENBLOC_DIAL:
      // Works as a backspace first: with "12" collected, two presses empty the buffer and the
      // third ends the dialling.
      if (q_cm_digit_count() == 0) JwCmEnblocDialEnd(cm, code);
      else traced(JwCmRemoveLastDigit(cm));
      break;
    case Q_CM_STATE_CONFERENCING: break;
    // The idle state also lands here, so the PBX gets the escape key even without a call.
    default: event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_ESCAPE); break;
  }
  return kDone;
}

uint32_t JwCancelLongKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  key_event(cm, code, Q_KEY_STATE_LONG);
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) {
    cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
    return kDone;
  }
  if (blocked_window(cm)) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  if (cm->state == Q_CM_STATE_ENBLOC_DIAL) {
    // Cleared before the display call, so the screen is drawn from the empty buffer. Dialling
    // itself goes on, unlike a normal press on an empty buffer.
    JwCmClearDigit(cm);
    traced(JwCmDisplayDigit(cm, 0));
  }
  return kDone;
}

uint32_t JwHoldKeyEventProcess(QCm* cm, uint32_t) {
  if (no_handle(cm)) return 500;
  if (guarded(cm) || cm->WinState == Q_APP_STATE_CONFERENCE) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  // The upper bound keeps unknown state values from sending. The idle state passes, so hold
  // reaches the PBX without a call too.
  if (cm->state != Q_CM_STATE_PCLINK && cm->state <= Q_CM_STATE_PROG_CONF)
    event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_HOLD);
  return kDone;
}

uint32_t JwMannerKeyEventProcess(QCm* cm, uint32_t) {
  if (no_handle(cm)) return 500;
  // Any value other than 1 counts as off and is switched on. The mode and its LED change here
  // alone, without a message to the applications or the PBX, and in any call state.
  if (cm->manner_mode != 1) {
    cm->manner_mode = 1;
    pm_led_on(Q_CM_LED_MANNER);
  } else {
    cm->manner_mode = 0;
    pm_led_off(Q_CM_LED_MANNER);
  }
  return kDone;
}

uint32_t JwSendNormKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  key_event(cm, code, Q_KEY_STATE_NORMAL);
  if (guarded(cm)) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  // While digits are being collected the key dials them locally; during a call it is the PBX's
  // key. In the idle state the report above is all that happens.
  if (cm->state == Q_CM_STATE_ENBLOC_DIAL) q_cm_dial_digit_buffer(cm);
  else if (in_call(cm->state)) event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_SEND);
  return kDone;
}

uint32_t JwSendLongKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  key_event(cm, code, Q_KEY_STATE_NORMAL);  // reported as a normal press
  if (guarded(cm)) return kDone;
  if (unregistered(cm)) return Q_CM_KEY_UNREGISTERED;
  // Redialling needs an empty buffer while dialling, so digits already entered are not replaced by
  // the last number.
  if (cm->state == Q_CM_STATE_IDLE || (cm->state == Q_CM_STATE_ENBLOC_DIAL && q_cm_digit_count() == 0))
    traced(JwCmLastNumberReDial(cm));
  return kDone;
}

uint32_t JwRecordKeyEventProcess(QCm* cm, uint32_t) { return prog_key(cm, Q_CM_PROG_KEY_RECORD); }
uint32_t JwPlayKeyEventProcess(QCm* cm, uint32_t) { return prog_key(cm, Q_CM_PROG_KEY_PLAY); }
uint32_t JwSecretaryKeyEventProcess(QCm* cm, uint32_t) { return prog_key(cm, Q_CM_PROG_KEY_SECRETARY); }

uint32_t JwEnterKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  key_event(cm, code, Q_KEY_STATE_NORMAL);
  // The popup's flag is cleared after the key was reported; the applications close the popup
  // themselves and the PBX hears nothing.
  if (cm->is_vol_state == Q_APP_VOL_STATE_OPEN) cm->is_vol_state = Q_APP_VOL_STATE_CLOSE;
  return kDone;
}

uint32_t JwTransferKeyEventProcess(QCm* cm, uint32_t code) {
  if (no_handle(cm)) return 500;
  // Reported before the guard, so a window or dialog still receives the key when the transfer
  // itself is blocked.
  key_event(cm, code, Q_KEY_STATE_NORMAL);
  if (guarded(cm)) return kDone;
  switch (cm->state) {
    case Q_CM_STATE_UNREGISTER: return Q_CM_KEY_UNREGISTERED;
    case Q_CM_STATE_IDLE:
      // Set before the event goes out, so the flag is already in place when the PBX answers.
      cm->is_mmc_state = 1;  // the PBX's dial status answers with MMC mode
      event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_TRANSFER);
      break;
    case Q_CM_STATE_MMC_MODE:
      cm->is_mmc_state = 0;
      // The idle screen returns only if neither loudspeaker nor handset is in use; otherwise the
      // screen is left as it is.
      if (cm->speaker == Q_CM_STATE_SPEAKER_OFF && cm->hook == Q_CM_STATE_HOOK_ON) traced(q_cm_ind_ca_idle_screen(cm));
      event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_TRANSFER);
      break;
    case Q_CM_STATE_PCLINK: break;
    default: event(cm, Q_CM_EVENT_KEY, Q_CM_EVENT_TRANSFER); break;
  }
  return kDone;
}
