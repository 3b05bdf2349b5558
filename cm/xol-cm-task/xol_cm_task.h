// The call manager's two tasks. "CM" waits in a select loop on the
// applications' request pipe and the UDP signalling socket; "CM_DRN4870W"
// waits on a queue of small internal messages (_QCmTaskMsg) that the platform
// posts: keys and hook changes, a tick every second, network status and the
// add-on module's set-up. All timing of the call manager runs off that tick.
//
// The two tasks share the handle; each takes the handle lock (q_cm_lock)
// around one event, so no field is ever written by both at once.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_lock.h"

// Spawns both tasks and sets up the key tone; returns 0.
int q_cm_task_init(QCm* cm);

void _q_cm_task(intptr_t cm);
void _q_cm_task_drn4870W(intptr_t cm);
// Handles one internal message as the CM_DRN4870W task does (the task's
// loop body, with the handle lock held).
void q_cm_task_handle_msg(QCm* cm, const uint8_t* msg, int length);



// The nightly reclaim window check, run every 60th tick.
void check_DoReclaimtask_start();
