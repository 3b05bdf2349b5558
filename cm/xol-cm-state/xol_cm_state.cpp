// The call state machine (see xol_cm_state.h). Each state's rows are tested
// in order; the first whose condition holds makes the transition, performs
// its actions in order and traces its line. The lines of the en-bloc entry
// and the digit-buffer error go to the switchable debug print, the others to
// the CM channel at level 2.
#include "cm/xol-cm-state/xol_cm_state.h"

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_debug_print.h"

// Works out the next call state from what the handle holds and performs what goes with the change.
// JwCmStateMachine wraps the handle in an Eval and hands it to the from_ function of the current
// state, which tests its rows from top to bottom and leaves at the first match, so the order of
// rows is part of the behaviour. A matching row does its side effects around go() or go_quiet(),
// which set the state and trace the text. The flags own_call_flag and is_mmc_state carry facts
// from one evaluation to a later one and are cleared by rows here once they have served.
int q_cm_sys_is_release(uint32_t s) { return s == 2 || s == 3 || s == 4 || s == 7 || s == 9; }

namespace {

constexpr int kTraceLevel = 2;

// Holds only the pointer, so each test reads the handle afresh and sees what an earlier line of
// the same evaluation wrote to it.
struct Eval {
  QCm* cm;
  uint32_t S() const { return cm->sys_status; }
  uint32_t W() const { return cm->WinState; }
  bool up() const { return cm->speaker == Q_CM_STATE_SPEAKER_ON || cm->hook == Q_CM_STATE_HOOK_OFF; }
  bool down() const { return cm->speaker == Q_CM_STATE_SPEAKER_OFF && cm->hook == Q_CM_STATE_HOOK_ON; }
  bool dialing() const { return S() == Q_CM_SYS_DIALING || S() == Q_CM_SYS_DIALING2; }
  // Compares the raw setting with 2 whatever the protocol family, while the en-bloc test before it
  // depends on the family.
  bool enbloc_or_2() const { return q_cm_dial_is_enbloc(cm) || cm->phone_setup.dial_mode == Q_KV_DIAL_MODE_MIXED; }
  bool overlap() const { return q_cm_dial_is_overlap(cm) != 0; }

  // the transition itself and its line
  uint32_t go(uint32_t to, const char* line) {
    // The file and line passed to the trace are those of this helper, the same for each row, so
    // the text is what tells the rows apart in a log.
    q_cm_set_state(cm, to);
    dbg_cmPrint(__FILE__, __LINE__, kTraceLevel, "%s", line);
    return to;
  }
  uint32_t go_quiet(uint32_t to, const char* line) {
    q_cm_set_state(cm, to);
    mPrintf("%s", line);
    return to;
  }
  void protect() { JwCmProtectDialogSet(2); }
  void aom() { q_cm_app().call_change_aom_soft((int)cm->phone_setup.aom_soft); }
  void clear() {
    // A result other than 1 is only printed; the transition that asked for the emptying goes ahead
    // regardless.
    int r = JwCmClearDigit(cm);
    if (r != 1) mPrintf("**ERROR CODE : [%d] **\n\n ", r);
  }
};

// The handle dump's name table places IDLE at 1 too, so a return of 1 alone does not tell a move
// to IDLE from no move.
constexpr uint32_t kUnchanged = 1;

uint32_t from_idle(Eval& e) {
  QCm* cm = e.cm;
  // Tested before the PBX status: with the en-bloc window open and status 6 (ringing), this
  // evaluation still goes to ENBLOC_DIAL, and the ringing has to be dealt with from there.
  if (e.W() == Q_APP_STATE_ENBLOC && e.enbloc_or_2()) {
    if (cm->speaker == Q_CM_STATE_SPEAKER_ON) pm_led_on(Q_CM_LED_SPEAKER);
    return e.go_quiet(Q_CM_STATE_ENBLOC_DIAL, "\n*****3. IDLE --> ENBLOC_DIAL*****\n");
  }
  if (e.S() == Q_CM_SYS_RINGING) {
    e.protect();
    pm_led_on(Q_CM_LED_RINGING);
    e.aom();
    return e.go(Q_CM_STATE_RINGING, "*****1. IDLE --> RINGING*****");
  }
  if (e.S() == Q_CM_SYS_ANSWERED) {
    e.protect();
    e.aom();
    return e.go(Q_CM_STATE_CONNECTED, "*****5. IDLE --> CONNECTED*****");
  }
  // The rows below lead to OVERLAP_DIAL unless is_mmc_state is 1; they differ in the flag they use
  // up, the extra actions and the line traced. MMC is asked first, so it wins over a pending own
  // call.
  if (e.dialing()) {
    if (cm->is_mmc_state == 1) return e.go(Q_CM_STATE_MMC_MODE, "*****3. IDLE --> MMC_MODE*****");
    if (cm->own_call_flag == 1) {
      // Used up here; left at 1 it would make the next dialling from IDLE take this row again.
      cm->own_call_flag = 0;
      e.aom();
      return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2-1. IDLE --> OVERLAP_DIAL*****");
    }
    // Without a registered window the state stays IDLE and a later evaluation tries again. The
    // own-call row above does not wait for the window.
    if (e.overlap()) {
      // the applications' screens must be up before the dialling screen
      if (!q_cm_app().is_window_registered()) return kUnchanged;
      q_cm_ind_ca_anim_change(cm, 10);
      e.aom();
      return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2-3. IDLE --> OVERLAP_DIAL*****");
    }
    e.aom();
    return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****6. IDLE --> OVERLAP_DIAL *****");
  }
  if (e.W() == Q_APP_STATE_CONFERENCE) return e.go(Q_CM_STATE_CONFERENCE, "*****5. IDLE --> CONFERENCE*****");
  // Of the statuses that end a call, 7 alone moves the telephone out of IDLE; 2, 3, 4 and 9 fall
  // through and change nothing.
  if (e.S() == 7) return e.go(Q_CM_STATE_DISCONNECTED, "\n*****8. IDLE --> ERROR*****");
  return kUnchanged;
}

uint32_t from_enbloc(Eval& e) {
  QCm* cm = e.cm;
  // With headset_use at 1 the loudspeaker and hook flags, the window and the PBX status are not
  // looked at: own_call_flag is the one way out of this state here.
  if (cm->phone_setup.headset_use == 1) {
    if (cm->own_call_flag != 1) return kUnchanged;
    e.clear();
    cm->own_call_flag = 0;
    e.aom();
    return e.go(Q_CM_STATE_OVERLAP_DIAL, "***** 5. ENBLOC_DIAL --> OVERLAP DIALING*****");
  }
  // With handset and loudspeaker both down the window alone decides and the PBX status is not
  // read. Any window other than IDLE or ENBLOC leaves the state as it is.
  if (e.down()) {
    if (e.W() == Q_APP_STATE_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1-1. ENBLOC_DIAL --> IDLE*****");
    if (e.W() == Q_APP_STATE_ENBLOC) {
      e.clear();
      e.protect();
      pm_led_on(Q_CM_LED_RINGING);
      return e.go(Q_CM_STATE_RINGING, "***** ENBLOC_DIAL --> RINGING*****");
    }
    return kUnchanged;
  }
  if (e.S() == Q_CM_SYS_RINGING) {
    e.clear();
    e.protect();
    pm_led_on(Q_CM_LED_RINGING);
    return e.go(Q_CM_STATE_RINGING, "*****1. IDLE --> RINGING*****");
  }
  // Reached with the handset or loudspeaker still up while the window is already idle, so both
  // flags are forced down to agree with the IDLE state that follows.
  if (e.W() == Q_APP_STATE_IDLE) {
    cm->speaker = Q_CM_STATE_SPEAKER_OFF;
    cm->hook = Q_CM_STATE_HOOK_ON;
    pm_led_off(Q_CM_LED_SPEAKER);
    return e.go(Q_CM_STATE_IDLE, "*****1-2. ENBLOC_DIAL --> IDLE*****");
  }
  // The applications show the call window, so the PBX status and own_call_flag say how far the
  // call has got. Status 5 is tested first: with the flag also at 1 the result is CONNECTING, and
  // the flag is cleared there too so that it cannot affect a later call.
  if (e.W() == Q_APP_STATE_CALL) {
    if (e.S() == Q_CM_SYS_SETUP) {
      e.clear();
      cm->own_call_flag = 0;
      e.aom();
      return e.go(Q_CM_STATE_CONNECTING, "***** 2. ENBLOC_DIAL --> CONNECTING*****");
    }
    if (cm->own_call_flag == 1) {
      e.clear();
      cm->own_call_flag = 0;
      e.aom();
      return e.go(Q_CM_STATE_OVERLAP_DIAL, "***** 5. ENBLOC_DIAL --> OVERLAP DIALING*****");
    }
    if (q_cm_sys_is_release(e.S()))
      return e.go(Q_CM_STATE_DISCONNECTED, "*****3. ENBLOC_DIAL --> DISCONNECTED*****");
    return kUnchanged;
  }
  if (e.W() == Q_APP_STATE_CONFERENCE) {
    e.clear();
    return e.go(Q_CM_STATE_CONFERENCE, "*****3. ENBLOC_DIAL --> CONFERENCE*****");
  }
  return kUnchanged;
}

uint32_t from_overlap(Eval& e) {
  uint32_t s = e.S();
  if (s == Q_CM_SYS_IDLE) {
    // The state is set to IDLE before maStop() runs; go() then sets it a second time and traces
    // the line.
    q_cm_set_state(e.cm, Q_CM_STATE_IDLE);
    maStop();
    return e.go(Q_CM_STATE_IDLE, "*****1. OVERLAP_DIAL --> IDLE *****");
  }
  if (s == Q_CM_SYS_SETUP) {
    e.aom();
    return e.go(Q_CM_STATE_CONNECTING, "*****2. OVERLAP_DIAL --> CONNECTING*****");
  }
  // The release statuses 2, 3, 4, 7 and 9 do not overlap with 0, 1 and 5, so the order of the rows
  // has no effect in this function.
  if (q_cm_sys_is_release(s)) return e.go(Q_CM_STATE_DISCONNECTED, "*****3. OVERLAP_DIAL --> DISCONNECTED*****");
  if (s == Q_CM_SYS_ANSWERED) return e.go(Q_CM_STATE_CONNECTED, "*****4. OVERLAP_DIAL --> CONNECTED*****");
  return kUnchanged;
}

uint32_t from_connecting(Eval& e) {
  uint32_t s = e.S();
  if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1. CONNECTING --> IDLE*****");
  if (s == Q_CM_SYS_ANSWERED) return e.go(Q_CM_STATE_CONNECTED, "*****2. CONNECTING --> CONNECTED*****");
  if (q_cm_sys_is_release(s)) return e.go(Q_CM_STATE_DISCONNECTED, "*****3. CONNECTING --> DISCONNECTED*****");
  // Status 10 alone leads back to dialling; 11, which dialing() accepts elsewhere, changes nothing
  // here.
  if (s == Q_CM_SYS_DIALING) return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****4. CONNECTING --> OVERLAP_DIAL*****");
  return kUnchanged;
}

uint32_t from_connected(Eval& e) {
  uint32_t s = e.S();
  if (q_cm_sys_is_release(s)) return e.go(Q_CM_STATE_DISCONNECTED, "*****2. CONNECTED --> DISCONNECTED*****");
  // Dialling during an established call does not lead to OVERLAP_DIAL but to PROG_CONF, whose own
  // rows then decide how it ends.
  if (s == Q_CM_SYS_DIALING) return e.go(Q_CM_STATE_PROG_CONF, "*****3. CONNECTED --> PROGRESS CONFERENCING*****");
  if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1-2. CONNECTED --> IDLE*****");
  if (s == Q_CM_SYS_CONFERENCE) return e.go(Q_CM_STATE_CONFERENCING, "*****4. CONNECTED --> CONFERENCING*****");
  return kUnchanged;
}

uint32_t from_ringing(Eval& e) {
  uint32_t s = e.S();
  // A caller who gives up takes the telephone straight to IDLE. DISCONNECTED is skipped, unlike in
  // the connecting and connected states.
  if (s == Q_CM_SYS_IDLE || q_cm_sys_is_release(s)) return e.go(Q_CM_STATE_IDLE, "*****1. RINGING --> IDLE*****");
  if (s == Q_CM_SYS_ANSWERED) return e.go(Q_CM_STATE_CONNECTED, "*****2. RINGING --> CONNECTED*****");
  return kUnchanged;
}

uint32_t from_disconnected(Eval& e) {
  uint32_t s = e.S();
  // With everything down the state waits for status 1 alone. With the handset or loudspeaker up,
  // status 10 also leaves it: the user can dial again without hanging up.
  if (e.down()) {
    if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1-1. DISCONNECTED --> IDLE*****");
    return kUnchanged;
  }
  if (s == Q_CM_SYS_IDLE) {
    // Cleared on the rows taken with the handset or loudspeaker up, so that group listening does
    // not carry over into the next call.
    e.cm->group_listen = 0;
    return e.go(Q_CM_STATE_IDLE, "*****1-2. DISCONNECTED --> IDLE*****");
  }
  if (s == Q_CM_SYS_DIALING) {
    e.cm->group_listen = 0;
    return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2. DISCONNECTED --> OVERLAP_DIAL*****");
  }
  return kUnchanged;
}

uint32_t from_conference(Eval& e) {
  QCm* cm = e.cm;
  // As from IDLE, the en-bloc window is tested before the PBX status. The rows of this function
  // resemble those of from_idle but do not call aom().
  if (e.W() == Q_APP_STATE_ENBLOC && e.enbloc_or_2()) {
    if (cm->speaker == Q_CM_STATE_SPEAKER_ON) pm_led_on(Q_CM_LED_SPEAKER);
    return e.go_quiet(Q_CM_STATE_ENBLOC_DIAL, "\n*****3. CONFERENCE --> ENBLOC_DIAL*****\n");
  }
  if (e.S() == Q_CM_SYS_RINGING) {
    e.protect();
    pm_led_on(Q_CM_LED_RINGING);
    return e.go(Q_CM_STATE_RINGING, "*****1. CONFERENCE --> RINGING*****");
  }
  if (e.S() == Q_CM_SYS_ANSWERED) {
    e.protect();
    return e.go(Q_CM_STATE_CONNECTED, "*****5. CONFERENCE --> CONNECTED*****");
  }
  // Stands after ringing and answered but before dialling: with an idle window and status 10
  // together, this evaluation goes to IDLE and the dialling is left for a later one.
  if (e.W() == Q_APP_STATE_IDLE) {
    cm->speaker = Q_CM_STATE_SPEAKER_OFF;
    cm->hook = Q_CM_STATE_HOOK_ON;
    return e.go(Q_CM_STATE_IDLE, "*****1-1. CONFERENCE --> IDLE*****");
  }
  if (e.dialing()) {
    if (cm->is_mmc_state == 1) return e.go(Q_CM_STATE_MMC_MODE, "*****3. CONFERENCE --> MMC_MODE*****");
    if (cm->own_call_flag == 1) {
      cm->own_call_flag = 0;
      return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2-1. CONFERENCE --> OVERLAP_DIAL*****");
    }
    // This row and the next reach the same state; the traced text alone shows whether overlap mode
    // was on.
    if (e.overlap()) return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2-3. CONFERENCE --> OVERLAP_DIAL*****");
    return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****6. CONFERENCE --> OVERLAP_DIAL *****");
  }
  if (e.S() == Q_CM_SYS_CONFERENCE) return e.go(Q_CM_STATE_CONFERENCING, "*****3. CONFERENCE --> CONFERENCING*****");
  if (q_cm_sys_is_release(e.S())) return e.go(Q_CM_STATE_DISCONNECTED, "*****4. CONFERENCE --> DISCONNECTED*****");
  return kUnchanged;
}

uint32_t from_conferencing(Eval& e) {
  uint32_t s = e.S();
  // While down, a release status or 13 changes nothing and the state waits for status 1; with the
  // handset or loudspeaker up, the same statuses lead to DISCONNECTED.
  if (e.down()) {
    if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1. CONFERENCING --> IDLE*****");
    return kUnchanged;
  }
  if (q_cm_sys_is_release(s) || s == Q_CM_SYS_CONF_END)
    return e.go(Q_CM_STATE_DISCONNECTED, "*****2. CONFERENCING --> DISCONNECTED*****");
  if (s == Q_CM_SYS_IDLE) {
    e.cm->group_listen = 0;
    return e.go(Q_CM_STATE_IDLE, "*****1-2. CONFERENCING --> IDLE*****");
  }
  if (s == Q_CM_SYS_DIALING) return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****3. CONFERENCING --> OVERLAP_DIAL*****");
  return kUnchanged;
}

uint32_t from_mmc(Eval& e) {
  QCm* cm = e.cm;
  uint32_t s = e.S();
  if (s == Q_CM_SYS_IDLE) {
    // Each way out of this state clears the flag. Left at 1, the next dialling status in IDLE
    // would lead back into MMC_MODE instead of OVERLAP_DIAL.
    cm->is_mmc_state = 0;
    return e.go(Q_CM_STATE_IDLE, "*****1. MMC_MODE --> IDLE *****");
  }
  if (s == Q_CM_SYS_RINGING) {
    // A call interrupts the programming, so keyed digits, the dialog counter and the key mode are
    // reset before RINGING is entered.
    e.clear();
    e.protect();
    pm_led_on(Q_CM_LED_RINGING);
    cm->is_mmc_state = 0;
    q_cm_ind_ca_key_mode(cm, 0);
    return e.go(Q_CM_STATE_RINGING, "*****2. MMC_MODE --> RINGING*****");
  }
  if (s == Q_CM_SYS_DIALING) {
    cm->is_mmc_state = 0;
    return e.go(Q_CM_STATE_OVERLAP_DIAL, "*****2. MMC_MODE --> OVERLAP_DIAL*****");
  }
  return kUnchanged;
}

uint32_t from_prog_conf(Eval& e) {
  uint32_t s = e.S();
  if (e.down()) {
    if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1. PROGRESS CONFERENCING --> IDLE*****");
    return kUnchanged;
  }
  // Status 4 alone ends this state as a disconnection; 2, 3, 7 and 9 leave it unchanged.
  if (s == 4) {
    // With the loudspeaker off this makes down() true, so DISCONNECTED then waits for status 1 and
    // does not react to status 10.
    e.cm->hook = Q_CM_STATE_HOOK_ON;
    return e.go(Q_CM_STATE_DISCONNECTED, "*****2. PROGRESS CONFERENCING --> DISCONNECTED*****");
  }
  if (s == Q_CM_SYS_IDLE) return e.go(Q_CM_STATE_IDLE, "*****1-2. PROGRESS CONFERENCING --> IDLE*****");
  return kUnchanged;
}

}  // namespace

// Dispatches once on the state found at entry, so a change that needs two steps, such as IDLE to
// ENBLOC_DIAL to RINGING, needs two evaluations.
uint32_t JwCmStateMachine(QCm* cm) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  dbg_cmPrint(__FILE__, __LINE__, kTraceLevel, "CUR STATE:[%d] SPK:[%d] H_SET:[%d] SYSSTATE:[%d]", (int)cm->state,
              (int)cm->speaker, (int)cm->hook, (int)cm->sys_status);
  Eval e{cm};
  switch (cm->state) {
    case Q_CM_STATE_IDLE: return from_idle(e);
    case Q_CM_STATE_ENBLOC_DIAL: return from_enbloc(e);
    case Q_CM_STATE_OVERLAP_DIAL: return from_overlap(e);
    case Q_CM_STATE_CONNECTING: return from_connecting(e);
    case Q_CM_STATE_CONNECTED: return from_connected(e);
    case Q_CM_STATE_RINGING: return from_ringing(e);
    case Q_CM_STATE_DISCONNECTED: return from_disconnected(e);
    case Q_CM_STATE_CONFERENCE: return from_conference(e);
    case Q_CM_STATE_CONFERENCING: return from_conferencing(e);
    case Q_CM_STATE_MMC_MODE: return from_mmc(e);
    case Q_CM_STATE_PROG_CONF: return from_prog_conf(e);
    case Q_CM_STATE_PCLINK: return kUnchanged;  // nothing enters it; no rows
    default: return Q_CM_STATE_NOT_RUN;          // UNREGISTER, or out of range (left as it is)
  }
}
