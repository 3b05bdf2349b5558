// The PBX's volume and gain messages (see xol_cm_volume.h). Each handler
// copies its message into the initial-data cache first (DGP_VOL only for the
// kinds that have a slot there), so that a self-registration replays it.
#include "cm/xol-cm-recv-msg-cb/xol_cm_volume.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_audio.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"

// Turns the PBX's volume levels and gain codes into phone settings, voice-side events and the gain
// tables of the DSP. A single volume change is clamped, stored in phone_setup, passed on as an
// event where the audio path calls for it, and may open a window. The two bulk messages instead
// load whole sets of values, the gain codes passing through a row function and a conversion table.
// The handlers also run when the cache is replayed; load_initial_Data_Msg then keeps the windows
// shut while the settings still take effect.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)
#include "common/common-debug/q_assert.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_gain.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/main/appmain.h"
#include "vx_io.h"

volatile uint32_t first_ring_volume_popup = 0;
volatile uint32_t first_hset_volume_popup = 0;
volatile uint32_t first_spk_volume_popup = 0;

namespace {

constexpr int kVolumeBody = 6;
constexpr int kInstallBody = 192;
constexpr int kDspValueBody = 60;
constexpr uint32_t kDspVolumeEvent = 4;
constexpr uint32_t kDspAudioAction = 0;   // cm_send_to_dsp_message(0, action): an audio-path action
constexpr uint32_t kActionHeadsetOn = 4;  // headset on

// Indexed by the kind byte, so the order must follow the Q_KV_VOL values; the trace checks for
// kinds of 15 and above before it looks here.
const char* const kKindNames[15] = {
    "Q_KV_VOL_RING",      "Q_KV_VOL_HSET",      "Q_KV_VOL_SPKR",      "Q_KV_VOL_RING_COLOR", "Q_KV_VOL_SIDE",
    "Q_KV_VOL_KEY",       "Q_KV_VOL_TX",        "Q_KV_VOL_AMP_GAIN",  "Q_KV_VOL_NOS_GUARD",  "Q_KV_VOL_NOS_THRES",
    "Q_KV_VOL_ALC_THRES", "Q_KV_VOL_TRX_THRES", "Q_KV_VOL_TRX_COMP",  "Q_KV_VOL_OFFHOOK_RING", "Q_KV_VOL_BPTN",
};
// The highest level of each kind that sets a volume (the voice side's steps).
int level_max(uint8_t kind) {
  switch (kind) {
    case Q_KV_VOL_RING: case Q_KV_VOL_HSET: case Q_KV_VOL_OFFHOOK_RING: return 7;
    default: return Q_CM_VOL_LEVEL_MAX;
  }
}

bool replaying() { return load_initial_Data_Msg != 0; }

void volume_event(uint32_t type, uint32_t level) { cm_send_to_dsp_message(kDspVolumeEvent, type, level); }

// Shows the volume window unless this is the first message of its kind after
// a registration attempt (taken silently) or the cache is being replayed.
bool window_due(volatile uint32_t& first) {
  // The flag is tested before the replay, so a replayed message also uses up the one silent turn.
  if (first == 1) {
    first = 0;
    return false;
  }
  return !replaying();
}

// Conversion tables: (analog gain, echo-canceller digital gain) rows, and
// tone levels.
struct Row { int16_t analog, echo; };
// The d and a tables are read with the same row, from q_cm_gain_row_handset_tx, and fill separate
// gain sets.
const Row tbl_handset_tx_gain_conv_d[16] = {{33, 0}, {36, 0}, {39, 0}, {42, 0}, {45, 0}, {48, 0}, {51, 0}, {54, 0},
                                            {57, 0}, {60, 0}, {63, 0}, {66, 0}, {69, 0}, {72, 0}, {75, 0}, {78, 0}};
// From row 4 on, a higher analog figure is offset by -9 in the echo column. In rows 5 to 14 the
// sum equals the d table's figure: row 5 gives 57 - 9 = 48.
const Row tbl_handset_tx_gain_conv_a[16] = {{33, 0},  {36, 0},  {39, 0},  {42, 0},  {53, -9}, {57, -9},
                                            {60, -9}, {63, -9}, {66, -9}, {69, -9}, {72, -9}, {75, -9},
                                            {78, -9}, {81, -9}, {84, -9}, {84, -9}};
// The analog figure stops at -3 from row 10 on, and the echo column supplies the further steps.
// The two handsfree tables work the same way, with analog limits of 84 and -6.
const Row tbl_handset_rx_gain_conv[16] = {{-58, 2}, {-52, 2}, {-46, 2}, {-40, 2}, {-34, 2}, {-28, 2},
                                          {-27, 2}, {-21, 2}, {-15, 2}, {-9, 2},  {-3, 2},  {-3, 8},
                                          {-3, 14}, {-3, 20}, {-3, 24}, {-3, 28}};
const Row tbl_handsfree_tx_gain_conv[16] = {{51, 0}, {54, 0}, {57, 0}, {60, 0}, {63, 0}, {66, 0},
                                            {69, 0}, {72, 0}, {75, 0}, {78, 0}, {81, 0}, {84, 0},
                                            {84, 4}, {84, 8}, {84, 12}, {84, 16}};
const Row tbl_handsfree_rx_gain_conv[24] = {{-51, 0}, {-48, 0}, {-45, 0}, {-42, 0}, {-39, 0}, {-36, 0},
                                            {-33, 0}, {-30, 0}, {-27, 0}, {-24, 0}, {-21, 0}, {-18, 0},
                                            {-15, 0}, {-12, 0}, {-9, 0},  {-6, 0},  {-6, 4},  {-6, 7},
                                            {-6, 10}, {-6, 13}, {-6, 16}, {-6, 19}, {-6, 22}, {-6, 25}};
// Tone levels share the row of the receive gain, so each tone table needs as many entries as its
// gain table: 16 for the handset, 24 for the loudspeaker.
const uint16_t tbl_hs_tone_cov[16] = {2920, 2920, 2920, 2920, 2920, 2920, 2920, 3277,
                                      4125, 5193, 6538, 8231, 10362, 13045, 16422, 20675};
const uint16_t tbl_hf_tone_cov[24] = {2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920,
                                      2920, 2920, 2920, 2920, 3093, 3471, 3894, 4370, 4903, 5501, 6538, 7770};

// The cache copy is made before the length check: a short message is copied
// as far as it goes, the rest as zeros (as the cleared receive buffer reads),
// never past its end.
void cache_copy(int offset, int size, const uint8_t* body, int length) {
  // The first two bytes are not part of the cached data, so a body of two bytes or fewer leaves
  // the cache as it was.
  if (!body || length <= 2) return;
  uint8_t data[Q_CM_IDC_DGPINST_SIZE] = {};
  // Only size and the body limit n, so size must not exceed Q_CM_IDC_DGPINST_SIZE, the size of the
  // local buffer.
  int n = length - 2 < size ? length - 2 : size;
  std::memcpy(data, body + 2, (size_t)n);
  // Stores the full size, so the zeros also replace the tail of an earlier, longer message.
  q_cm_cache_store(offset, data, size);
}

void send_ring_volume(QCm* cm) {
  QCmIndRingVolume v;
  for (int i = 0; i < 8; ++i) v.level[i] = (uint8_t)cm->phone_setup.ring_vol_table[i];
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_ring_volume(v, r, sizeof r));
}

}  // namespace

// Two codes share a row: 26 gives row 5. Below 16 the first row is used, from 46 up the last.
int q_cm_gain_row_handset_tx(int c) { return c < 16 ? 0 : c >= 48 ? 15 : (c - 16) / 2; }
// The same scheme starting at 14: code 30 gives row 8, and 44 and above give row 15.
int q_cm_gain_row_rx(int c) { return c < 14 ? 0 : c >= 46 ? 15 : (c - 14) / 2; }
// There is no lower clamp here, so the code must not be negative; the caller passes unsigned
// bytes. Code 40 gives row 20, which is {-6, 16}.
int q_cm_gain_row_speaker_rx(int c, int step) {
  if (step < 8) return c < 48 ? c / 2 : 23;
  return c < 47 ? c / 2 : 23;
}

int q_cm_msg_normal_volume(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, kVolumeBody);
  uint8_t sub = body[2], kind = body[3], level = body[4], display = body[5];
  // Comes after the length check, so a short DGP_VOL is not cached, unlike the two bulk messages.
  q_cm_cache_store_volume(kind, body + 2);  // kinds without a slot are not cached
  vx::printf("q_cm_msg_normal_volume (kind:%d) \n", kind);
  // Ring, handset and off-hook ring stop at 7, the rest at 15: level 9 for the ring becomes 7.
  int lv = level > level_max(kind) ? level_max(kind) : level;
  QCmPhoneSetup& ps = cm->phone_setup;
  switch (kind) {
    case Q_KV_VOL_RING:
      // Ring, handset and speaker volumes are stored one higher than the level, so level 7 is kept
      // as 8. Voice-side events and offring_vol use the level itself.
      if (ps.ring_vol != (uint32_t)lv + 1) ps.ring_vol = (uint32_t)lv + 1;
      if (window_due(first_ring_volume_popup)) q_cm_ind_ca_volume_key(cm, 1, display);
      break;
    case Q_KV_VOL_HSET:
      // The event needs both a new level and audio path 2. On another path the level is only
      // stored, and repeating it later sends nothing.
      if (ps.handset_vol != (uint32_t)lv + 1) {
        ps.handset_vol = (uint32_t)lv + 1;
        if (cm->audio_path == 2) volume_event(1, (uint32_t)lv);
      }
      if (window_due(first_hset_volume_popup)) q_cm_ind_ca_volume_key(cm, 2, display);
      break;
    case Q_KV_VOL_SPKR:
      ps.speaker_vol = (uint32_t)lv + 1;
      // Unlike the handset, no change is needed: a repeated level is sent again.
      if (cm->audio_path == 1) volume_event(2, (uint32_t)lv);
      if (cm->bgm_state) volume_event(2, (uint32_t)lv);
      if (window_due(first_spk_volume_popup)) {
        vx::printf("############## BROADCAST STATUS = %d, display = %x, cm->state=%d\n", (int)cm->broadcast_status,
                   display, (int)cm->state);
        // broadcast_status is tested before bgm_state, and both need display to be exactly 1. With
        // bgm_state 1 and display 1, the idle state gives 4 and any other state 3; all remaining
        // cases give 3 with display passed on.
        if (cm->broadcast_status == 1 && display == 1) q_cm_ind_ca_volume_key(cm, 6, 1);
        else if (cm->bgm_state == 1 && display == 1) q_cm_ind_ca_volume_key(cm, cm->state == Q_CM_STATE_IDLE ? 4 : 3, 1);
        else q_cm_ind_ca_volume_key(cm, 3, display);
      }
      break;
    case Q_KV_VOL_SIDE: volume_event(4, (uint32_t)lv); break;
    case Q_KV_VOL_TX: volume_event(6, (uint32_t)lv); break;
    case Q_KV_VOL_OFFHOOK_RING:
      if (ps.offring_vol != (uint32_t)lv) {
        ps.offring_vol = (uint32_t)lv;
        set_offhook_vol(0, lv);
      }
      break;
    default: break;  // the other kinds change nothing here
  }
  IAP_TRACE(3, "volume->sub_id   = 0x%02x", sub);
  IAP_TRACE(3, "volume->kind_vol = 0x%02x(%s)", kind, kind < 15 ? kKindNames[kind] : "unknown");
  IAP_TRACE(3, "volume->level    = 0x%02x", level);
  IAP_TRACE(3, "volume->display  = 0x%02x", display);
  return Q_CM_OK;
}

int q_cm_msg_normal_install(QCm* cm, const uint8_t* body, int length) {
  // Runs before the argument checks, so a message refused below for its length is still cached,
  // padded with zeros.
  cache_copy(Q_CM_IDC_DGPINST, Q_CM_IDC_DGPINST_SIZE, body, length);
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, kInstallBody);
  // The bytes are picked in the order of the callee's parameters, not in that of the body.
  set_volume_all(body[5], body[2], body[10], body[17], body[3], body[19], body[9], body[25]);
  // Every value other than 8 selects mode 9.
  cm->msg_mode = body[20] == 8 ? 8 : 9;
  // Sixteen tones of 10 bytes from byte 32 end at 192, which is why kInstallBody is that long.
  set_tonetable(body + 32);
  for (int t = 0; t < 16; ++t) {
    const uint8_t* r = body + 32 + 10 * t;
    IAP_TRACE(3, "tone[%d] on_time1[%d],off_time1[%d]", t, r[0], r[1]);
    IAP_TRACE(3, "tone[%d] on_time2[%d],off_time2[%d],ctrl_type[%d]", t, r[2], r[3], r[4]);
    IAP_TRACE(3, "tone[%d] frequency1[%d],frequency2[%d]", t, r[6], r[7]);
  }
  if (body[23]) cm_send_to_dsp_message(kDspAudioAction, kActionHeadsetOn, 0);  // audio_path unchanged
  if (body[4]) vx::printf("key_vol\n");
  return Q_CM_OK;
}

int q_cm_msg_normal_dsp_value(QCm* cm, const uint8_t* body, int length) {
  cache_copy(Q_CM_IDC_DSP_VALUE, Q_CM_IDC_DSP_VALUE_SIZE, body, length);
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, kDspValueBody);
  set_tos_for_70W(body[20]);
  IAP_TRACE(3, "get_tos_for_70W() = %d ", (int)get_tos_for_70W());
  set_jitter_for_70W(body[19]);
  IAP_TRACE(3, "get_jitter_for_70W() = %d ", (int)get_jitter_for_70W());
  // A value of 2 gives a frame size of 20; the same result goes to both setters.
  uint32_t frame = body[18] ? body[18] : 10;  // 0 is taken as 10, giving 100 ms
  set_framesize_for_70W(frame * 10);
  set_framesize_org_for_70W(frame * 10);
  IAP_TRACE(3, "get_framesize_for_70W() = %d", (int)get_framesize_for_70W());
  // 0xFF leaves the stored entry as it is. The indication that follows carries all eight entries,
  // kept ones included.
  for (int i = 0; i < 8; ++i)
    if (body[21 + i] != 0xFF) cm->phone_setup.ring_vol_table[i] = body[21 + i];
  send_ring_volume(cm);
  // Each of the eight steps takes one code from each of three byte groups: 2 to 9 handset
  // transmit, 10 to 17 handset receive, 36 to 43 loudspeaker transmit. Transmit code 26 picks row
  // 5: {48, 0} for the d set and {57, -9} for the a set. Receive code 30 picks row 8: {-15, 2} and
  // tone level 4125.
  for (int i = 0; i < 8; ++i) {
    const Row& d = tbl_handset_tx_gain_conv_d[q_cm_gain_row_handset_tx(body[2 + i])];
    const Row& a = tbl_handset_tx_gain_conv_a[q_cm_gain_row_handset_tx(body[2 + i])];
    dHandSet_AnalogTx_Gain_T[i] = d.analog;
    dHandSet_Aer_tx_d_Gain_T[i] = d.echo;
    aHandSet_AnalogTx_Gain_T[i] = a.analog;
    aHandSet_Aer_tx_d_Gain_T[i] = a.echo;
    int r = q_cm_gain_row_rx(body[10 + i]);
    HandSet_AnalogRx_Gain_T[i] = tbl_handset_rx_gain_conv[r].analog;
    HandSet_Aer_rx_d_Gain_T[i] = tbl_handset_rx_gain_conv[r].echo;
    hs_tone_level[i] = tbl_hs_tone_cov[r];
    r = q_cm_gain_row_rx(body[36 + i]);
    Speaker_AnalogTx_Gain_T[i] = tbl_handsfree_tx_gain_conv[r].analog;
    Speaker_Aer_tx_d_Gain_T[i] = tbl_handsfree_tx_gain_conv[r].echo;
  }
  // Loudspeaker receive has sixteen steps, in bytes 44 to 59, the last of the 60 required. Only
  // the first eight also set a tone level.
  for (int i = 0; i < 16; ++i) {
    int r = q_cm_gain_row_speaker_rx(body[44 + i], i);
    Speaker_AnalogRx_Gain_T[i] = tbl_handsfree_rx_gain_conv[r].analog;
    Speaker_Aer_rx_d_Gain_T[i] = tbl_handsfree_rx_gain_conv[r].echo;
    if (i < 8) hf_tone_level[i] = tbl_hf_tone_cov[r];
  }
  return Q_CM_OK;
}

// The NORMAL table starts at IAP_NORMAL_FIRST_SID, so that id is subtracted to get the index.
void q_cm_volume_handlers_install() {
  QCmMsgHandler* n = _cm_recv_normal_func;
  n[NORMAL_DGP_VOL - IAP_NORMAL_FIRST_SID] = q_cm_msg_normal_volume;
  n[NORMAL_DGPINST - IAP_NORMAL_FIRST_SID] = q_cm_msg_normal_install;
  n[NORMAL_DSP_VALUE - IAP_NORMAL_FIRST_SID] = q_cm_msg_normal_dsp_value;
}
