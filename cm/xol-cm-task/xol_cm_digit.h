// Dialling: the digit buffer of en-bloc dialling and its display on the
// pre-dial screen, the start and end of en-bloc dialling, speed dial by a long
// key press and last-number redial. In overlap dialling the keys go to the
// PBX one by one (xol_cm_key_handler.h) and the buffer stays empty.
//
// The buffer is written by the key machine (CM_DRN4870W task) and emptied by
// the state machine (CM task); both run with the handle lock held
// (q_cm_lock), which is the buffer's lock: no digit is lost between them.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-state/xol_cm_call.h"


// The display form of the buffer and the flag (0 while keying, 1 when the
// number has just been dialled or dialling ended) to the applications: 1, 17
// when the pipe took nothing, 500 without a handle.
int JwCmDisplayDigit(QCm* cm, uint32_t flag);
// Appends the key's character and redisplays: the display's result, 504 when
// the buffer already holds 32 characters (nothing changes).
int JwCmSaveDigit(QCm* cm, uint32_t key);
// Removes the last character and redisplays; 505 on an empty buffer.
int JwCmRemoveLastDigit(QCm* cm);

// Dials the buffer (SEND or hook-off in en-bloc dialling): a non-empty buffer
// goes to the call-start request as a zero-filled 64-byte text and is
// emptied; an empty buffer dials nothing. The request's result, or 1.
int q_cm_dial_digit_buffer(QCm* cm);

// The long press of a dial key with digits keyed: a number that begins with
// '*' or '#' or is 1000 or more is dialled at once (own_call_flag set); a
// shorter one goes to the applications' speed-dial list (indication 50, the
// buffer kept). 1, or 17 when the indication was refused.
int JwCmSpeedDial(QCm* cm);
// The applications open their redial list (indication 51): 1, 17 refused.
int JwCmLastNumberReDial(QCm* cm);
// En-bloc dialling starts: the loudspeaker when the handset is down, the
// pre-dial screen, the first digit (or an empty number, with HANDSET_MODE 1
// when the handset was lifted), the telephone reported busy. 1.
int JwCmEnblocDialStart(QCm* cm, uint32_t key);
// En-bloc dialling ends: loudspeaker off, state IDLE, the buffer emptied and
// shown, the idle screen, the pre-dial screen closed, HANDSET_MODE 2 for a
// hook-on, the telephone reported not busy. 1.
int JwCmEnblocDialEnd(QCm* cm, uint32_t key);
// 0 en-bloc dialling on the loudspeaker, 1 with the handset.
uint32_t get_cm_enbloc_vmode();
