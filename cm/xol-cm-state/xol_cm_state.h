// The call state machine: one evaluation recomputes the call state (state of
// the handle, Q_CM_STATE_*) from the state, the loudspeaker and hook flags,
// the applications' window and the PBX's last call status, and performs the
// side effects of the transition (LED requests, the protect-dialog reset,
// emptying the digit buffer, the call window's key set). It never sends to
// the PBX: the PBX drives the call.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// Returned when the state machine does not run (unregistered or a state out
// of range).
constexpr uint32_t Q_CM_STATE_NOT_RUN = 1001;

// The PBX's call-status values as the machine reads them (sys_status).
enum : uint32_t {
  Q_CM_SYS_ANSWERED = 0,
  Q_CM_SYS_IDLE = 1,
  Q_CM_SYS_SETUP = 5,     // also set locally for call responses 0 and 9
  Q_CM_SYS_RINGING = 6,
  Q_CM_SYS_DIALING = 10,
  Q_CM_SYS_DIALING2 = 11,
  Q_CM_SYS_CONFERENCE = 12,
  Q_CM_SYS_CONF_END = 13,  // ends a conference call
};
// 1 for the statuses that end a call (2, 3, 4, 7, 9).
int q_cm_sys_is_release(uint32_t status);

enum : uint32_t {
  Q_CM_STATE_SPEAKER_OFF = 0,
  Q_CM_STATE_SPEAKER_ON = 1,
  Q_CM_STATE_HOOK_ON = 0,
  Q_CM_STATE_HOOK_OFF = 1,
};

// LED ids the machine asks for.
constexpr uint32_t Q_CM_LED_SPEAKER = 0;
constexpr uint32_t Q_CM_LED_RINGING = 39;

// One evaluation, at most one transition: the new state after a transition,
// 1 when nothing changed, 1001 unregistered or for a state above 12, 500
// without a handle. Runs in the CM task with the handle lock held.
uint32_t JwCmStateMachine(QCm* cm);
