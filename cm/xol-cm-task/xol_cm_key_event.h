// The key machine's entry: the key codes and press kinds of the telephone,
// the events that keys send to the PBX, the dial-mode codes of both protocol
// families, the dispatcher with its debounce and hot-desk filter, the
// protect-dialog counter the applications' dialogs keep, and the error
// dialog. The per-key handlers live in xol_cm_key_handler.h.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-state/xol_cm_call.h"

// ---- key codes, shared with the device layer and the applications ----
enum : uint32_t {
  Q_KEY_0 = 0x30,
  Q_KEY_9 = 0x39,
  Q_KEY_STAR = 0x2A,
  Q_KEY_POUND = 0x23,
  Q_KEY_LEFT = 0xF800,
  Q_KEY_RIGHT = 0xF801,
  Q_KEY_UP = 0xF802,
  Q_KEY_DOWN = 0xF803,
  Q_KEY_VOL_UP = 0xF804,
  Q_KEY_VOL_DOWN = 0xF805,
  Q_KEY_ENTER = 0xF806,
  Q_KEY_MENU = 0xF807,
  Q_KEY_SEND = 0xF808,
  Q_KEY_ESCAPE = 0xF809,
  Q_KEY_CALL_END = 0xF80A,
  Q_KEY_MANNER = 0xF810,
  Q_KEY_RECORD = 0xF811,
  Q_KEY_PLAY = 0xF812,
  Q_KEY_AOM = 0xF813,
  Q_KEY_SECRETARY = 0xF814,
  Q_KEY_CONFERENCE = 0xF815,
  Q_KEY_TRANSFER = 0xF816,
  Q_KEY_HOLD = 0xF817,
  Q_KEY_SPEAKER = 0xF818,
  Q_KEY_ON_HOOK = 0xF820,
  Q_KEY_OFF_HOOK = 0xF821,
  Q_KEY_AOM1 = 0xF841,
  Q_KEY_AOM2 = 0xF842,
  Q_KEY_AOM3 = 0xF843,
  Q_KEY_L1 = 0xF911,
  Q_KEY_L6 = 0xF916,
  Q_KEY_R1 = 0xFF31,
  Q_KEY_R6 = 0xFF36,
  Q_KEY_WHEEL_UP = 0xFA00,
  Q_KEY_WHEEL_DOWN = 0xFA01,
};

// ---- press kinds (key state) ----
enum : uint32_t {
  Q_KEY_STATE_NORMAL = 0,  // "NormKeyState"
  Q_KEY_STATE_LONG = 3,    // "LongKeyState"
  Q_KEY_STATE_CONT = 4,    // "ContKeyState"
};


// 1 for '0'-'9', '*' and '#'.
int q_cm_is_dial_key(uint32_t code);
// The digit value of a dial key: 0-9, 10 '*', 11 '#'; -1 for any other code.
int q_cm_digit_value(uint32_t code);
// Sounds the key tone of a key: a dial key its own sample in the sound
// API's numbering (0-9 the digits, 10 '#', 11 '*'; not the digit value),
// any other key the general key tone.
void q_cm_key_tone(uint32_t code);

// ---- the dispatcher ----
// Runs one key the CM_DRN4870W task accepted: 1 taken (acted on or
// dropped), 10 an unknown code or press kind.
int JwCmKeyEventProcess(QCm* cm, uint32_t code, uint32_t state);
// Keys given to JwCmKeyEventProcess since start-up.
uint32_t q_cm_key_event_count();
// The hot-desk filter while the login window is up: 1 it took the key, 10
// the dispatcher goes on.
int JwHotDeskEventProcess(QCm* cm, uint32_t code);

// The debounce limits of three keys, in milliseconds.
constexpr uint32_t Q_CM_SPEAKER_DEBOUNCE_MS = 320;
constexpr uint32_t Q_CM_AOM_DEBOUNCE_MS = 400;
constexpr uint32_t Q_CM_TRANSFER_DEBOUNCE_MS = 400;

// When the hook-off held back on the add-on-module idle screen is raised: clear it, tone off, hook off and EVENT_DATA (1, 0)
// to the PBX. Run before a dial key and a program-key request.
void q_cm_resolve_overlap_aom(QCm* cm);

// Back to the start-up values: counter 0, flag 0, debounce times 0.
void q_cm_key_event_reset();
