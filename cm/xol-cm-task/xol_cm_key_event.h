// The key machine's entry: the key codes and press kinds of the telephone,
// the events that keys send to the PBX, the dial-mode codes of both protocol
// families, the dispatcher with its debounce and hot-desk filter, the
// protect-dialog counter the applications' dialogs keep, and the error
// dialog. The per-key handlers live in xol_cm_key_handler.h.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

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

// ---- events to the PBX (EVENT_DATA event, data) ----
enum : uint8_t {
  Q_CM_EVENT_KEY = 0,        // with one of the key data below
  Q_CM_EVENT_HOOK_OFF = 1,   // data 0
  Q_CM_EVENT_HOOK_ON = 2,    // data 0
  Q_CM_EVENT_DIGIT = 4,      // the digit value
  Q_CM_EVENT_DIGIT_LONG = 41,
  Q_CM_EVENT_DIGIT_CONT = 42,  // the key's ASCII code
};
enum : uint8_t {
  Q_CM_EVENT_SPEAKER = 120,
  Q_CM_EVENT_HOLD = 121,  // also hook-on in en-bloc dialling with background music
  Q_CM_EVENT_TRANSFER = 122,
  Q_CM_EVENT_CONFERENCE = 123,
  Q_CM_EVENT_VOL_DOWN = 124,
  Q_CM_EVENT_VOL_UP = 125,
  Q_CM_EVENT_SEND = 128,
  Q_CM_EVENT_CALL_END = 129,
  Q_CM_EVENT_ESCAPE = 130,
};

// 1 for '0'-'9', '*' and '#'.
int q_cm_is_dial_key(uint32_t code);
// The digit value of a dial key: 0-9, 10 '*', 11 '#'; -1 for any other code.
int q_cm_digit_value(uint32_t code);
// Sounds the key tone of a key: a dial key its own sample in the sound
// API's numbering (0-9 the digits, 10 '#', 11 '*'; not the digit value),
// any other key the general key tone.
void q_cm_key_tone(uint32_t code);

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
// When the flag is raised: clear it, tone off, hook off and EVENT_DATA (1, 0)
// to the PBX. Run before a dial key and a program-key request.
void q_cm_resolve_overlap_aom(QCm* cm);

// The error dialog `number` of the applications (indication id 54); 1, or
// the send's failure.
int JwCmErrorDialog(QCm* cm, uint32_t number);

// Back to the start-up values: counter 0, flag 0, debounce times 0.
void q_cm_key_event_reset();
