// The PBX's volume and gain messages: DGP_VOL changes one volume (and may
// open the volume window), DGPINST loads the voice side's volume levels and
// the PBX's sixteen call-progress tones, DSP_VALUE loads the gain tables of
// handset and loudspeaker, the ring-volume table, the frame size, the jitter
// and the type-of-service byte of the voice stream.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

enum : uint8_t { NORMAL_DGP_VOL = 0x15, NORMAL_DGPINST = 0x19, NORMAL_DSP_VALUE = 0x47 };
// Volume kinds of DGP_VOL.
enum : uint8_t {
  Q_KV_VOL_RING = 0, Q_KV_VOL_HSET = 1, Q_KV_VOL_SPKR = 2, Q_KV_VOL_RING_COLOR = 3, Q_KV_VOL_SIDE = 4,
  Q_KV_VOL_KEY = 5, Q_KV_VOL_TX = 6, Q_KV_VOL_AMP_GAIN = 7, Q_KV_VOL_NOS_GUARD = 8, Q_KV_VOL_NOS_THRES = 9,
  Q_KV_VOL_ALC_THRES = 10, Q_KV_VOL_TRX_THRES = 11, Q_KV_VOL_TRX_COMP = 12, Q_KV_VOL_OFFHOOK_RING = 13,
  Q_KV_VOL_BPTN = 14,
};
// Volume-event levels go to the voice side clamped to this range.
constexpr int Q_CM_VOL_LEVEL_MAX = 15;

// The first DGP_VOL of kinds 0, 1 and 2 after each registration attempt is
// taken silently (the registration sets these to 1).
extern volatile uint32_t first_ring_volume_popup;
extern volatile uint32_t first_hset_volume_popup;
extern volatile uint32_t first_spk_volume_popup;

int q_cm_msg_normal_volume(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_install(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_normal_dsp_value(QCm* cm, const uint8_t* body, int length);
// Puts the three handlers into the NORMAL table of the dispatch.
void q_cm_volume_handlers_install();

// Conversion rows of DSP_VALUE's gain codes (clamped to the table).
int q_cm_gain_row_handset_tx(int code);
int q_cm_gain_row_rx(int code);           // handset receive and loudspeaker transmit
int q_cm_gain_row_speaker_rx(int code, int step);
