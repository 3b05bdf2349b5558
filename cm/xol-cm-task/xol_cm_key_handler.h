// The key handlers: one per key (the dial keys one per press kind). Each
// decides from the call state, the dial mode, the PBX's call status and the
// applications' state whether its key goes to the PBX as EVENT_DATA, starts
// or feeds en-bloc dialling, opens a volume popup of the applications, or
// only reaches the applications as a key event. They change the hook,
// loudspeaker and mode flags of the handle but never run the call state
// machine: the PBX's answer does.
//
// Each returns 1 when handled, 1001 in Q_CM_STATE_UNREGISTER (those that test
// the state), 500 without a handle; the dispatcher ignores the result. They
// run in the CM_DRN4870W task with the handle lock held (the CALL_END handler
// also in the CM task, for the applications' time-out request).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr uint32_t Q_CM_KEY_UNREGISTERED = 1001;
constexpr uint32_t Q_CM_KEY_NOT_DIAL_KEY = 510;
constexpr uint32_t Q_CM_KEY_BAD_STATE = 1000;

// is_vol_state
enum : uint32_t { Q_APP_VOL_STATE_CLOSE = 0, Q_APP_VOL_STATE_OPEN = 1 };
// volume popup types of q_cm_ind_ca_volume_key
enum : uint32_t {
  Q_CM_VOL_KEYTONE = 0,
  Q_CM_VOL_RING = 1,
  Q_CM_VOL_HANDSET = 2,
  Q_CM_VOL_SPEAKER = 3,
  Q_CM_VOL_BGM = 4,
  Q_CM_VOL_CLOSE = 255,
};
// LED of manner mode
constexpr uint32_t Q_CM_LED_MANNER = 36;
// program keys the record, play and secretary keys stand for
constexpr uint8_t Q_CM_PROG_KEY_RECORD = 61;
constexpr uint8_t Q_CM_PROG_KEY_PLAY = 62;
constexpr uint8_t Q_CM_PROG_KEY_SECRETARY = 63;

uint32_t JwNumericNormKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwNumericLongKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwNumericContKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwHookOnEventProcess(QCm* cm, uint32_t code);
uint32_t JwHookOffEventProcess(QCm* cm, uint32_t code);
uint32_t JwSpeakerEventProcess(QCm* cm, uint32_t code);
uint32_t JwVolumeKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwConferenceKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwEndKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwCancelNormKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwCancelLongKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwHoldKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwMannerKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwSendNormKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwSendLongKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwRecordKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwPlayKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwSecretaryKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwEnterKeyEventProcess(QCm* cm, uint32_t code);
uint32_t JwTransferKeyEventProcess(QCm* cm, uint32_t code);
