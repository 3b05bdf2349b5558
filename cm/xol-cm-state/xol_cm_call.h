// The state of a call that the key machine, the call state machine and the
// applications' requests share: the dial mode by family, the digit buffer of
// en-bloc dialling, the protect-dialog counter, the hook-off held back on the
// add-on module's idle screen, and the end key as the key machine runs it.
// The key machine itself is above (cm/xol-cm-task/); it registers its end
// key here when the call manager starts.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// ---- dial mode (phone_setup.dial_mode), by protocol family ----
// IAP: 0 overlap, 1 en-bloc, 2 mixed. KP: 0 en-bloc (which also counts as
// mixed), 1 overlap. The family is read at the moment of use.
uint32_t q_cm_dial_mode_overlap();
uint32_t q_cm_dial_mode_enbloc();
constexpr uint32_t Q_KV_DIAL_MODE_MIXED = 2;
int q_cm_dial_is_overlap(const QCm* cm);
int q_cm_dial_is_enbloc(const QCm* cm);
// The family's en-bloc code or mode 2 (mixed).
int q_cm_dial_is_enbloc_or_mixed(const QCm* cm);

// ---- the digit buffer of en-bloc dialling ----
constexpr int gJwCmMaxBuf = 64;      // the buffer's size
constexpr int Q_CM_DIGIT_MAX = 32;   // characters it takes at most
// The keyed characters ('0'-'9', '*', '#') as a NUL-terminated text; empty at
// start-up. Touch it only with the handle lock held.
extern char gJwCmDigitBuf[gJwCmMaxBuf];
// Empties the buffer without redisplaying; 1, 500 without a handle.
int JwCmClearDigit(QCm* cm);
// The number of characters in the buffer.
int q_cm_digit_count();

// ---- the protect-dialog counter ----
// While above 0 a dialog of the applications is open and most key handlers
// leave keys alone. Mode 1 counts one up, 2 resets to 0, any other counts
// one down (never below 0); 1. Any task may call it.
int JwCmProtectDialogSet(uint32_t mode);
int32_t q_cm_protect_window();

// ---- the hook-off held back on the add-on-module idle screen ----
// 1 while a hook-off in overlap dialling is kept from the PBX and tone 0
// plays locally. Only the CM_DRN4870W task and the request handlers (both
// under the handle lock) touch it.
uint32_t q_cm_overlap_aom_flag();
void q_cm_set_overlap_aom_flag(uint32_t on);

// ---- the end key ----
// The key machine registers how it ends a call by the end key; the
// applications' time-out request ends the call that way. Until it is
// registered the call runs on (0).
void q_cm_call_register_end_key(uint32_t (*end_key)(QCm* cm, uint32_t code));
uint32_t q_cm_call_end_key(QCm* cm, uint32_t code);

// Counter 0, flag 0 (the start-up values).
void q_cm_call_reset();
