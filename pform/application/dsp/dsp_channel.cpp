// The channel state machine and the audio path (see dsp_channel.h). A
// refused transition changes nothing, sends nothing and is traced.
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_gain.h"

#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/appconfig.h"
#include "mxp.h"
#include "pform/application/main/net_services.h"
#include <cstdlib>
#include <cstring>

#include "vx_io.h"
#include "vx_net.h"

namespace {

// Keeps each channel's state (CLOSE, IDLE, DTMF, VOICE) and turns a permitted change into the
// messages the DSP needs. The state, the volumes and the audio path live in main_mcb.ccb, which
// the restart code also reads. A channel is opened before it can enter DTMF or VOICE, and closing
// goes back through IDLE. app_phone_control sends the full setup of an audio path from the gain
// tables, while app_phone_control2 sends the shorter one for a volume change. Address checks, link
// display, gain listing and timer wrappers follow at the end.
const char* const DSP_Status_str[4] = {"CLOSE", "IDLE", "DTMF", "VOICE"};
// One flag for all channels. While it is false, the next app_phone_control loads the start levels.
bool g_levels_set = false;
// The last connectivity word of the speaker path, kept so that app_mic_reconfig can change one bit
// of it.
uint32_t current_connectivity = 0;

// ---- gain tables by level ----
const int HandSet_Aer_nlp_clipp_T[8] = {3, 3, 3, 3, 3, 3, 5, 5};
const int HandSet_Aer_nlp_clt_T[8] = {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767};
const int HandSet_Aer_rx_thresh_T[8] = {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768};
// Indexed by the clamped volume level: the speaker has 16 levels, the handset 8. A table must keep
// its length, because path_gains clamps to these fixed sizes.
const int Speaker_Aer_nlp_clipp_T[16] = {3, 3, 3, 3, 3, 3, 5, 5, 5, 7, 7, 7, 7, 7, 7, 7};
const int Speaker_Aer_nlp_clt_T[16] = {500, 500, 500, 500, 325, 325, 325, 325,
                                       300, 300, 300, 300, 300, 300, 300, 300};
const int Speaker_Aer_rx_thresh_T[16] = {16000, 16000, 16000, 16000, 16000, 16000, 16000, 16000,
                                         16000, 16000, 16000, 16000, 16000, 16000, 16000, 16000};
const int HandSet_tx_dg = 0, HandSet_rx_dg = 0, Speaker_tx_dg = 0, Speaker_rx_dg = -5;

// Positions in a channel's volume array. set_volume_all takes its arguments in this order and
// app_get_volume takes the same numbers, so reordering these changes what callers set and read.
enum { kRing = 0, kHsRx, kSpkRx, kRingFreq, kSide, kKey, kTx, kOffRing };

bool valid(int ch) { return ch >= 0 && ch < MCB_CHANNELS; }
uint16_t& status(int ch) { return main_mcb.ccb[ch].dsp_status; }
// The mask keeps the index within the four names whatever the status holds.
const char* name_of(int ch) { return DSP_Status_str[status(ch) & 3]; }

// A level clamped to its table (the handset tables have 8 levels, the speaker's 16).
int clamp(int level, int n) { return level < 0 ? 0 : level >= n ? n - 1 : level; }

}  // namespace

int app_codec_to_dsp(int codec) {
  switch (codec) {
    case 1: return DSP_CODEC_G723;
    case 2: return DSP_CODEC_G729;
    case 4: return DSP_CODEC_PCMA;
    case 5: return DSP_CODEC_G726;
    case 6: return DSP_CODEC_G722;
    case 7: return DSP_CODEC_ILBC;
    // Codec 3 and every number not listed end up as PCMU.
    default: return DSP_CODEC_PCMU;
  }
}

// Changes the record alone; no transition check is made and the DSP is told nothing.
void app_set_dsp_status(int ch, uint16_t st) {
  if (valid(ch)) status(ch) = st;
}
const char* app_get_dsp_status(int ch) { return valid(ch) ? name_of(ch) : "?"; }
// An invalid channel gives 0, the same value as the speaker path.
int app_get_dsp_mode(int ch) { return valid(ch) ? main_mcb.ccb[ch].audio_path : 0; }
void app_channel_reset() {
  g_levels_set = false;
  current_connectivity = 0;
}

int app_open_channel(int ch, int codec, int ptime) {
  if (!valid(ch)) return 0;
  // Opening is possible from CLOSE alone, so a channel must be closed before it can take another
  // codec or packet time.
  if (status(ch) != DSP_STATUS_CLOSE) {
    dsp_trace(3, "DSP(%d): Invalid Command( %s -> IDLE )", ch, name_of(ch));
    return 0;
  }
  status(ch) = DSP_STATUS_IDLE;
  dsp_trace(1, "DSP(%d): Open Channel", ch);
  int type = app_codec_to_dsp(codec);
  dsp_open_channel(ch);
  dsp_encap_control(ch, 3);
  dsp_tdm_config(ch);
  // Channels 0 and 1 use the caller's packet time, cut to its low byte; other channels get 30.
  dsp_profile_define(ch, type, (ch == 0 || ch == 1) ? (ptime & 0xFF) : 30);
  dsp_p2p_rx_stm_config(ch);
  dsp_p2p_to_pkt_config(ch);
  dsp_commit_state(ch);
  return 1;
}

int app_dtmf_mode(int ch) {
  if (!valid(ch)) return 0;
  // Reachable from IDLE and VOICE; a channel already in DTMF is refused.
  if (status(ch) != DSP_STATUS_IDLE && status(ch) != DSP_STATUS_VOICE) {
    dsp_trace(3, "DSP(%d): Invalid Command( %s -> DTMF )", ch, name_of(ch));
    return 0;
  }
  status(ch) = DSP_STATUS_DTMF;
  dsp_trace(1, "DSP(%d): DTMF Mode", ch);
  dsp_dtmf_mode(ch);
  dsp_commit_state(ch);
  return 1;
}

int app_voice_mode(int ch, int speaker) {
  if (!valid(ch)) return 0;
  dsp_trace(1, "%s(%d) DSP(%d): VOICE Mode", "app_voice_mode", 257, ch);
  // Reachable from IDLE and DTMF. A channel already in VOICE is refused, so a change of path
  // during a call goes through app_phone_control instead.
  if (status(ch) != DSP_STATUS_IDLE && status(ch) != DSP_STATUS_DTMF) {
    dsp_trace(3, "%s(%d) DSP(%d): Invalid Command( %s -> VOICE )", "app_voice_mode", 257, ch, name_of(ch));
    return 0;
  }
  status(ch) = DSP_STATUS_VOICE;
  dsp_trace(1, "%s(%d) DSP(%d): Command( %s -> VOICE )", "app_voice_mode", 264, ch, name_of(ch));
  // Channel 0 alone gets an audio path and the dsp_vp_config message; the speaker argument has no
  // effect on other channels.
  if (ch == 0) app_phone_control(0, speaker ? DSP_PATH_SPEAKER : DSP_PATH_HANDSET, 0);
  dsp_voice_mode(ch);
  if (ch == 0) dsp_vp_config(ch, 0);
  dsp_tx_nmu_config(ch);
  dsp_rx_nmu_config(ch);
  dsp_sid_options(ch);
  const gw_config_record* r = appConfig_get_config_record();
  // A vad setting of 1 is sent as 2; any other setting, or no record at all, is sent as 0.
  dsp_vad_config(ch, r && r->vad == 1 ? 2 : 0);
  dsp_trace(1, "DSP(%d): CAL---> dsp_digit_actions_config", ch);
  dsp_digit_actions_config(ch, 1);
  dsp_trace(1, "DSP(%d): CAL---> dsp_commit_state", ch);
  dsp_commit_state(ch);
  return 1;
}

int app_idle_mode(int ch) {
  if (!valid(ch)) return 0;
  dsp_trace(1, "%s[%d] :: dsp_status:%d", "app_idle_mode", 380, status(ch));
  // An open but idle channel is refused here too, with a trace at level 2 where the other
  // transitions use 3.
  if (status(ch) != DSP_STATUS_DTMF && status(ch) != DSP_STATUS_VOICE) {
    dsp_trace(2, "DSP(%d): Invalid Command( %s -> IDLE )", ch, name_of(ch));
    return 0;
  }
  status(ch) = DSP_STATUS_IDLE;
  dsp_trace(1, "DSP(%d): Idle Mode", ch);
  dsp_idle_mode(ch);
  return 1;
}

int app_close_channel(int ch) {
  if (!valid(ch)) return 0;
  dsp_trace(1, "%s[%d] main_mcb.ccb[%d].dsp_status=%d", "app_close_channel", 430, ch, status(ch));
  // The DSP gets the idle message before the close message: VOICE becomes IDLE and then CLOSE. A
  // channel already in CLOSE falls through to the refusal below.
  if (status(ch) == DSP_STATUS_DTMF || status(ch) == DSP_STATUS_VOICE) app_idle_mode(ch);
  if (status(ch) != DSP_STATUS_IDLE) {
    dsp_trace(3, "DSP(%d): Invalid Command( %s -> CLOSE )", ch, name_of(ch));
    return 0;
  }
  status(ch) = DSP_STATUS_CLOSE;
  dsp_trace(1, "DSP(%d): Close Mode", ch);
  dsp_close_channel(ch);
  return 1;
}

namespace {

// The gains and echo-canceller values of an audio path at the channel's
// volume levels (the handset's transmit gains by the opposite device).
struct PathGains {
  // The first seven go into the echo-canceller messages, and tx_ag and rx_ag are sent again with
  // the gain message. dtx and drx are used by the gain message alone.
  int rx_ag, rx_dg, clip, clt, thresh, tx_ag, tx_dg, dtx, drx;
};

PathGains path_gains(const main_channel_block& c, bool handset) {
  PathGains g;
  // The transmit level has 8 steps on both paths, even though the speaker's receive level has 16.
  int tx = clamp(c.volume[kTx], 8);
  if (handset) {
    int l = clamp(c.volume[kHsRx], 8);
    // An opp_device of 1 selects the transmit tables that begin with d, anything else those that
    // begin with a. The speaker branch does not look at it.
    bool d = main_mcb.opp_device == 1;
    g = {HandSet_AnalogRx_Gain_T[l], HandSet_Aer_rx_d_Gain_T[l], HandSet_Aer_nlp_clipp_T[l], HandSet_Aer_nlp_clt_T[l],
         HandSet_Aer_rx_thresh_T[l], d ? dHandSet_AnalogTx_Gain_T[tx] : aHandSet_AnalogTx_Gain_T[tx],
         d ? dHandSet_Aer_tx_d_Gain_T[tx] : aHandSet_Aer_tx_d_Gain_T[tx], HandSet_tx_dg, HandSet_rx_dg};
  } else {
    // A stored level of 20 is read as 15, the last entry; the stored value itself is not changed.
    int l = clamp(c.volume[kSpkRx], 16);
    g = {Speaker_AnalogRx_Gain_T[l], Speaker_Aer_rx_d_Gain_T[l], Speaker_Aer_nlp_clipp_T[l], Speaker_Aer_nlp_clt_T[l],
         Speaker_Aer_rx_thresh_T[l], Speaker_AnalogTx_Gain_T[tx], Speaker_Aer_tx_d_Gain_T[tx], Speaker_tx_dg,
         Speaker_rx_dg};
  }
  return g;
}

}  // namespace

// Records the path even for a closed channel and then, if the channel is open, sends the whole
// setup: echo canceller, AGC, analog codec, gains and equalizer. app_voice_mode calls it for
// channel 0, and the reconfig functions below are thin calls to it.
void app_phone_control(int ch, int path, int common) {
  if (!valid(ch)) return;
  main_channel_block& c = main_mcb.ccb[ch];
  // The handset is recorded as 1, or 2 with common set; the speaker is 0 either way. dsp_reset
  // relies on that 0 to bring the speaker back after a restart.
  if (path == DSP_PATH_HANDSET) c.audio_path = common ? 2 : 1;
  else if (path == DSP_PATH_SPEAKER) c.audio_path = 0;
  // Fills this channel's volumes and sets opp_device to 0, so levels stored for the channel before
  // this first call do not last.
  if (!g_levels_set) {
    g_levels_set = true;
    const uint16_t start[8] = {4, 4, 7, 4, 4, 4, 4, 4};
    for (int i = 0; i < 8; ++i) c.volume[i] = start[i];
    main_mcb.opp_device = 0;
  }
  // Nothing may be sent to a closed channel; the path and levels above are kept all the same.
  if (c.dsp_status == DSP_STATUS_CLOSE) return;
  int side, agc, conn, second;
  bool handset = path == DSP_PATH_HANDSET;
  const PathGains g = path_gains(c, handset);
  if (handset) {
    side = clamp(c.volume[kSide], 8);
    agc = 0;
    conn = common ? 0x2501 : 0x2101;
    // Either of the bits 0x1000 and 0x4000 in ext_connectivity is enough: 0x2101 then goes out as
    // 0x3101.
    if (ext_connectivity & 0x5000) conn |= 0x1000;
    dsp_trace(1, "app_phone_control ## tcid(%d) connectivity(%x)", ch, conn);
    second = 0xA00;
  } else {
    side = 0;
    agc = 2;
    // Mute leaves out bit 0x4, the one app_mic_reconfig switches. With common set, mute makes no
    // difference.
    conn = common ? 0x2501 : main_mcb.mute ? 0x2400 : 0x2404;
    dsp_trace(1, "%s[%d] tcid(%d) connectivity(%x)", "app_phone_control", 739, ch, conn);
    second = 0x822;
    // Saved before the external bit is added: with 0x2404 saved, 0x6404 may be what is sent.
    current_connectivity = uint32_t(conn);
    if (ext_connectivity & 0x5000) conn |= 0x4000;
  }
  const char* who = handset ? "HS" : "HF";
  // The setup messages stand between this call with 1 and the closing one with 2;
  // app_phone_control2 keeps the same frame. A new message of this kind belongs between them.
  dsp_ipp_mode_control(ch, 1);
  sidetone_enable(side, 0);
  dsp_trace(1, "%s - %s NLP", who, "Active");
  dsp_trace(1, "%s - %s AER", who, "Active");
  dsp_ec_config(ch, 0, path, g.tx_ag, g.rx_ag, g.rx_dg, g.tx_dg, g.clip, g.clt, g.thresh);
  dsp_agc_control(ch, agc, 0x7EF4, 20);
  // Keeps the configuration record in step with what was just sent: 0 for the handset, 2 for the
  // speaker.
  if (gw_config_record* r = appConfig_get_config_record()) r->agc = uint8_t(agc);
  if (agc != 1) dsp_trace(1, "%s - Active AGC(%s)", who, agc == 0 ? "Fixed" : "Adaptive");
  dsp_analog_codec_config(ch, conn, second);
  // An iLBC channel gets 12 as the second argument, every other codec 15; app_phone_control2 makes
  // the same choice and has to stay in step.
  dsp_gain_ctrl(ch, c.codec == DSP_CODEC_ILBC ? 12 : 15, g.dtx, g.drx, g.tx_ag, g.rx_ag);
  dsp_equalizer_config2(ch, 3);
  dsp_ipp_mode_control(ch, 2);
}

int app_handset_reconfig(int ch) {
  dsp_trace(1, "DSP(%d): reconfig HANDSET", ch);
  app_phone_control(ch, DSP_PATH_HANDSET, 0);
  return 1;
}

int app_speaker_reconfig(int ch) {
  dsp_trace(1, "DSP(%d): reconfig SPEAKER", ch);
  app_phone_control(ch, DSP_PATH_SPEAKER, 0);
  return 1;
}

// The speaker path with common set: the connectivity is 0x2501 and audio_path is still recorded as
// 0.
int app_speaker_listen(int ch) {
  dsp_trace(1, "DSP(%d): reconfig COMMON", ch);
  app_phone_control(ch, DSP_PATH_SPEAKER, 1);
  return 1;
}

// Makes the same two connections as enable_beeptone and adds a gain message for channel 1. After a
// restart during a call, wakeup_dsp_tasks calls it once both channels are in VOICE.
int enable_recording() {
  dsp_trace(1, "[Appapi.c] enable_recording ##");
  dsp_conf_connect(1, 0, 0, 1, 0);
  dsp_conf_connect(1, 0, 1, 1, 0);
  dsp_gain_ctrl(1, 15, 0, 0, 30, 0);
  return 1;
}

int enable_beeptone() {
  dsp_trace(1, "[Appapi.c] enable_beeptone ##");
  dsp_conf_connect(1, 0, 0, 1, 0);
  dsp_conf_connect(1, 0, 1, 1, 0);
  return 1;
}

int app_get_dsp_string(int ch) {
  vx::printf("TCID[%d] = %s\n", ch, app_get_dsp_status(ch));
  return 1;
}

// Switches bit 0x4 and leaves the rest of the word alone: 0x2404 becomes 0x2400 when off. It
// builds on the word saved by the speaker path, so app_phone_control must have set that path up
// first.
int app_mic_reconfig(int ch, int on) {
  uint32_t old = current_connectivity;
  uint32_t word = on ? (old | 0x4u) : (old & ~0x4u);
  vx::printf("connectivity = 0x%x, current_connectivity = 0x%x\n", (unsigned)word, (unsigned)old);
  dsp_analog_codec_config(ch, int(word), 0x822);
  current_connectivity = word;
  return 1;
}

// The short form for a volume change: it leaves sidetone, AGC, connectivity and equalizer as they
// are and sends the echo-canceller values and gains again.
void app_phone_control2(int ch, int path) {
  if (!valid(ch)) return;
  main_channel_block& c = main_mcb.ccb[ch];
  if (path == DSP_PATH_HANDSET) c.audio_path = 1;
  else if (path == DSP_PATH_SPEAKER) c.audio_path = 0;
  if (c.dsp_status == DSP_STATUS_CLOSE) return;
  // Any path other than the speaker takes the handset values here, whereas app_phone_control
  // treats any path other than the handset as the speaker.
  const PathGains g = path_gains(c, path != DSP_PATH_SPEAKER);
  dsp_ipp_mode_control(ch, 1);
  dsp_ec_config2(ch, g.tx_ag, g.rx_ag, g.rx_dg, g.tx_dg, g.clip, g.clt, g.thresh);
  dsp_gain_ctrl(ch, c.codec == DSP_CODEC_ILBC ? 12 : 15, g.dtx, g.drx, g.tx_ag, g.rx_ag);
  dsp_ipp_mode_control(ch, 2);
}

int dsp_volume_control(int ch, int path, int level) {
  if (!valid(ch)) return 0;
  // Only the low byte counts and it is stored unclamped: 300 becomes 44, app_get_volume returns
  // 44, and path_gains uses the table's last level.
  level &= 0xFF;
  dsp_trace(1, "KP: ## dsp_volume_control ## level[%d]", level);
  main_channel_block& c = main_mcb.ccb[ch];
  // With hook_status set, a speaker change goes through the full setup with common set, since the
  // short form does not send the connectivity word.
  if (main_mcb.hook_status && path == DSP_PATH_SPEAKER) {
    c.volume[kSpkRx] = uint16_t(level);
    app_speaker_listen(ch);
    return 1;
  }
  if (path == DSP_PATH_SPEAKER) c.volume[kSpkRx] = uint16_t(level);
  else c.volume[kHsRx] = uint16_t(level);
  app_phone_control2(ch, path);
  return 1;
}

int dsp_volume_headset_ring_control(int ch, int, int level) {
  if (!valid(ch)) return 0;
  dsp_trace(1, "KP: ## dsp_volume_headset_ring_control ##");
  // Shares its slot with the speaker's receive level, so the speaker volume changes with it.
  main_mcb.ccb[ch].volume[kSpkRx] = uint16_t(level & 0xFF);
  app_speaker_reconfig(0);
  return 1;
}

int ring_volume_control(int ch, int level) {
  // The level is checked after masking, and 8 or more is refused rather than clamped. An accepted
  // level is stored without a message to the DSP.
  if (!valid(ch) || (level & 0xFF) >= 8) return 0;
  main_mcb.ccb[ch].volume[kRing] = uint16_t(level & 0xFF);
  return 1;
}

int offhook_ring_volume_control(int ch, int level) {
  if (!valid(ch) || (level & 0xFF) >= 8) return 0;
  main_mcb.ccb[ch].volume[kOffRing] = uint16_t(level & 0xFF);
  return 1;
}

int set_offhook_vol(int ch, int level) { return offhook_ring_volume_control(ch, level); }

void set_volume_all(int ring_vol, int hs_rx_vol, int spk_rx_vol, int ring_freq, int side_vol, int key_vol,
                    int tx_vol, int off_ring_vol) {
  const int v[8] = {ring_vol, hs_rx_vol, spk_rx_vol, ring_freq, side_vol, key_vol, tx_vol, off_ring_vol};
  // Writes channel 0 alone, without a range check or a message; the levels wait there until a
  // later path setup reads them.
  for (int i = 0; i < 8; ++i) main_mcb.ccb[0].volume[i] = uint16_t(v[i] & 0xFF);
}

void set_opp_device(int v) { main_mcb.opp_device = v == 1 ? 1 : 0; }
// Takes any non-zero value as 1, while set_opp_device accepts 1 alone: 2 gives 1 here and 0 there.
void set_opp_device_KP(int v) { main_mcb.opp_device = v ? 1 : 0; }

int app_get_volume(int ch, int which) {
  if (!valid(ch) || which < 0 || which > 7) return -1;
  return main_mcb.ccb[ch].volume[which];
}

int IPisValid(const char* text) {
  if (!text || !*text) return 0;
  size_t n = strnlen(text, 64);
  // Seven characters is the shortest dotted form, four digits and three dots; 64 or more is
  // refused as well.
  if (n < 7 || n >= 64) return 0;
  for (size_t i = 0; i < n; ++i)
    if (!(text[i] == '.' || (text[i] >= '0' && text[i] <= '9'))) return 0;
  int dots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != '.') continue;
    // Each dot must be followed by a digit, which rules out two dots in a row and a dot at the
    // end.
    if (i + 1 >= n || text[i + 1] < '0' || text[i + 1] > '9') return 0;
    ++dots;
  }
  if (dots != 3) return 0;
  uint32_t a = vx::inet_addr(text);
  // inet_addr reports an error with this value, which is also the broadcast address, so both are
  // refused.
  if (a == 0xFFFFFFFFu) return 0;
  const char* last = std::strrchr(text, '.');
  // An address whose last part is 0 is refused, even though it parses.
  if (!last || std::atoi(last + 1) == 0) return 0;
  return 1;
}

int check_ip_format(const char* text) {
  if (!text) return 0;
  char copy[24];
  size_t n = strnlen(text, sizeof copy);
  if (n >= sizeof copy) return 0;   // longer than the keypad's field
  // The keypad's star stands for a dot. The change is made in a copy, so the caller's text stays
  // as typed.
  for (size_t i = 0; i < n; ++i) copy[i] = text[i] == '*' ? '.' : text[i];
  copy[n] = 0;
  return IPisValid(copy);
}

// The caller's buffer must have room for the dotted text and its closing zero, as no size is
// passed.
int app_get_ip_addr(char* buffer) {
  if (!buffer) return 0;
  uint32_t a = 0;
  platform_net().hwu_get_ip_address(&a);
  in_addr ia{};
  ia.s_addr = a;
  vx::inet_ntoa_b(ia, buffer);
  return 1;
}

void eimshow() {
  // One word describes both ports: the bits for Enet1 are those for Enet0 moved up by eight, as
  // 0x40 and 0x4000 for the speed.
  uint32_t w = platform_net().eimLinkConfigShow(0);
  vx::printf("Link Speed -    Enet0: %s  Enet1: %s\n", (w & 0x40) ? "100" : " 10", (w & 0x4000) ? "100" : " 10");
  vx::printf("Duplex Mode -   Enet0: %s  Enet1: %s\n", (w & 0x20) ? "FDX" : "HDX", (w & 0x2000) ? "FDX" : "HDX");
  vx::printf("Link         -  Enet0: %s  Enet1: %s\n", (w & 0x80) ? " ON" : "OFF", (w & 0x8000) ? " ON" : "OFF");
}

// The tables as they stand now: the start values or what DSP_VALUE wrote.
void show_gain_table(int kind) {
  vx::printf("\n");
  vx::printf("HandsetRx  HandsetTx  SpeakerRx  SpeakerTx  HsToneLvl  HfToneLvl\n");
  vx::printf("(ag, dg)   (ag, dg)   (ag, dg)   (ag, dg)    (level)    (level)\n");
  vx::printf("================================================================\n");
  for (int l = 0; l < 8; ++l) {
    // kind chooses between the two sets of handset transmit tables, as opp_device does in
    // path_gains; the other columns do not depend on it.
    int tx_ag = kind == 1 ? dHandSet_AnalogTx_Gain_T[l] : aHandSet_AnalogTx_Gain_T[l];
    int tx_dg = kind == 1 ? dHandSet_Aer_tx_d_Gain_T[l] : aHandSet_Aer_tx_d_Gain_T[l];
    vx::printf("(%03d,%03d)  (%03d,%03d)  (%03d,%03d)  (%03d,%03d)   (%05d)    (%05d)\n", HandSet_AnalogRx_Gain_T[l],
               HandSet_Aer_rx_d_Gain_T[l], tx_ag, tx_dg, Speaker_AnalogRx_Gain_T[l], Speaker_Aer_rx_d_Gain_T[l],
               Speaker_AnalogTx_Gain_T[l], Speaker_Aer_tx_d_Gain_T[l], int(hs_tone_level[l]), int(hf_tone_level[l]));
  }
  // Levels 8 to 15 exist for the speaker's receive gains and the hf tone level alone, so the other
  // columns stay blank.
  for (int l = 8; l < 16; ++l)
    vx::printf("                      (%03d,%03d)                         (%05d)\n", Speaker_AnalogRx_Gain_T[l],
               Speaker_Aer_rx_d_Gain_T[l], int(hf_tone_level[l]));
}

int apptimer_start(sim_xtmr* timer, int seconds, int argument) {
  (void)argument;   // the record the timer posts carries it
  // The timer is given milliseconds: 5 seconds become 5000. The product is 32 bits wide and wraps
  // above 4294967 seconds.
  return XtmrStart(timer, uint32_t(seconds) * 1000u, 0);
}

int apptimer_abort(sim_xtmr* timer) { return XtmrAbort(timer); }
