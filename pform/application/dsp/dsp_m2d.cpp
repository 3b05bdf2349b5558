// The host-to-DSP command senders (see dsp_m2d.h). Each zeroes a payload of
// the message's length, fills the words the message carries (16-bit, in
// order; negative values as two's complement) and sends it with class 1.
#include "pform/application/dsp/dsp_m2d.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>

#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "vx_io.h"
#include "vxworks.h"

// dsp_profile_define offers the DSP only the codecs whose flag is set here, and adds a
// comfort-noise entry when SID_p is set.
uint8_t G711Ulaw_v = 1, G711Alaw_v = 1, G723_1_v = 0, G726_32K_v = 0, G729AB_v = 0, G728_v = 0, SID_p = 1,
        G722_64_v = 0, iLBC_v = 0;
uint32_t dsp_tcid0_ssrc = 0;
uint32_t ext_connectivity = 0;
uint32_t useSpeaker = 1;

// Must give the same values as the initialisers above, so that a reset equals a fresh start.
void dsp_codec_flags_reset() {
  G711Ulaw_v = G711Alaw_v = SID_p = 1;
  G723_1_v = G726_32K_v = G729AB_v = G728_v = G722_64_v = iLBC_v = 0;
}

namespace {

constexpr int kClass = 1;
// Bounds the payload array in send(). dsp_send_msg reads (length + 1) / 2 words from it, so a
// length passed to send() may not exceed 128 bytes; the longest here is 94.
constexpr int kWordsMax = 64;

// Sends `length` payload bytes whose first words are given (the rest zero).
void send(int ch, int id, const char* name, int length, std::initializer_list<int> words) {
  // Zeroed in full because many senders give fewer words than their length covers; gain_control,
  // for instance, gives 5 of its 8.
  uint16_t p[kWordsMax] = {};
  int i = 0;
  for (int w : words) {
    if (i < kWordsMax) p[i++] = uint16_t(w);
  }
  dsp_send_msg(length, ch, id, p, name, kClass);
}

// For payloads built by the caller. The array must hold at least (length + 1) / 2 words, since
// that many are read whatever its real size.
void send_array(int ch, int id, const char* name, int length, const uint16_t* words) {
  dsp_send_msg(length, ch, id, words, name, kClass);
}

// The two coefficient sets of dsp_equalizer_config, handsfree here and handset below. The count of
// 42 is also written into the message, so the size, that word and the length of 94 bytes (5 + 42
// words) have to change together.
const int16_t eq_coefs_hf[42] = {16384, -32113, 15735, 0, 0, 0, 0, 0, 0, 32767, -31227, 15735, 0, 0,
                                 0,     0,      0,     0, 31681, -27317, -3146, 9183, -11967, 5446, -12163, 11494, -5451, 0,
                                 0,     0,      0,     0, 0, 0, 0, 0, 0, -1, -1, 1, 0, 3};
const int16_t eq_coefs_hs[42] = {16384, -17313, 13338, 0, 0, 0, 0, 0, 0, 32767, -31119, 15840, 0, 0,
                                 0,     0,      0,     0, -5039, -6723, 16418, 811, -5504, 0, 0, 0, 0, 0,
                                 0,     0,      0,     0, 0, 0, 0, 0, 0, -1, -5, 1, 0, 8};

// A codec's payload type (0 for u-law and anything unknown).
int payload_type_of(int codec_type) {
  switch (codec_type) {
    case DSP_CODEC_G729: return 18;
    case DSP_CODEC_PCMA: return 8;
    case DSP_CODEC_G726: return 2;
    case DSP_CODEC_G722: return 9;
    case DSP_CODEC_G723: return 4;
    case DSP_CODEC_ILBC: return 116;
    default: return 0;
  }
}

struct ProfileEntry { int pt, type, vif, ptime; };

// One profile entry for a codec at the packet time; `ptime` becomes the
// packet time the entry takes, which carries over to the codecs after it
// except for G.722.
ProfileEntry profile_entry(int type, int& ptime) {
  int t = ptime;
  switch (type) {
    case DSP_CODEC_G723:
      if (t == 30 || t == 60) return {4, type, t * 64 / 10, t};
      ptime = 30;
      return {4, type, 192, 30};
    case DSP_CODEC_G729:
      if (t >= 10 && t <= 80 && t % 10 == 0) return {18, type, t * 8, t};
      ptime = 20;
      return {18, type, 160, 20};
    case DSP_CODEC_PCMU:
    case DSP_CODEC_PCMA: {
      int pt = type == DSP_CODEC_PCMU ? 0 : 8;
      if (t == 10 || t == 20 || t == 30) return {pt, type, t * 64, t};
      ptime = 20;
      return {pt, type, 1280, 20};
    }
    case DSP_CODEC_G726:
      if (t == 10 || t == 20 || t == 30) return {2, type, t * 32, t};
      ptime = 30;
      return {2, type, 960, 30};
    case DSP_CODEC_G722:
      if (t == 10 || t == 20 || t == 30) return {9, type, t * 64, t};
      // Leaves `ptime` alone, so an iLBC entry built after this one still sees the time from
      // before the fallback.
      return {9, type, 1280, 20};
    default:  // iLBC
      return {116, DSP_CODEC_ILBC, 304, t};
  }
}

bool codec_enabled(int type) {
  switch (type) {
    case DSP_CODEC_G723: return G723_1_v;
    case DSP_CODEC_G729: return G729AB_v;
    case DSP_CODEC_PCMU: return G711Ulaw_v;
    case DSP_CODEC_PCMA: return G711Alaw_v;
    case DSP_CODEC_G726: return G726_32K_v;
    case DSP_CODEC_G722: return G722_64_v;
    case DSP_CODEC_ILBC: return iLBC_v;
    default: return false;
  }
}

// The second word of a profile entry. For payload types 0, 8 and 9, 20 ms gives 16 and 30 ms gives
// 24; iLBC is fixed at 10; the others get 4 for each full 10 ms, so G.729 at 20 ms gives 8 and the
// comfort-noise entry with time 0 gives 0.
int frame_word(int pt, int ptime) {
  if (pt == 0 || pt == 8 || pt == 9) return (ptime * 4 / 5) & ~3;
  if (pt == 116) return 10;
  return (ptime / 10) * 4;
}

}  // namespace

// ------------------------------------------------------------ helpers

int get_vifsize_from_ptime(int type, int ptime) {
  switch (type) {
    case DSP_CODEC_G729:
      return (ptime >= 10 && ptime <= 80 && ptime % 10 == 0) ? ptime * 8 : 240;
    case DSP_CODEC_PCMA:
    case DSP_CODEC_PCMU:
    case DSP_CODEC_G722:
      return (ptime == 10 || ptime == 20 || ptime == 30) ? ptime * 64 : 1920;
    case DSP_CODEC_G726:
      return (ptime == 10 || ptime == 20 || ptime == 30) ? ptime * 32 : 960;
    case DSP_CODEC_G723:
      return (ptime == 30 || ptime == 60) ? ptime * 64 / 10 : 192;
    case DSP_CODEC_ILBC:
      return 304;
    default:
      return 1920;
  }
}

// Packs bytes in pairs, the first into the high half, which keeps their order once dsp_send_msg
// writes the words big-endian. An odd count pads the last low byte with zero: 01 02 03 becomes
// 0x0102, 0x0300. `dest` needs (count + 1) / 2 words.
void dsp_8to16_be(uint16_t* dest, const uint8_t* src, int count) {
  for (int i = 0; i < (count + 1) / 2; ++i) {
    uint8_t lo = 2 * i + 1 < count ? src[2 * i + 1] : 0;
    dest[i] = uint16_t((src[2 * i] << 8) | lo);
  }
}

// ------------------------------------------------------------ the catalogue

void dsp_idle_mode(int ch) { send(ch, 5, "idle_mode", 0, {}); }
void dsp_pcm_loopback_mode(int ch, int v) { send(ch, 7, "pcm_loopback_mode", 2, {v}); }
void dsp_status_request(int ch) { send(ch, 8, "status_request", 0, {}); }
void dsp_tone_off(int ch) { send(ch, 9, "tone_off", 2, {0x1001}); }

// The record is 9 fixed words followed by the program, hence 18 + 2 * n bytes; n = 16 gives 50
// bytes, the full 25-word record. `n` only sets the length, so the caller must have put the
// matching contents into the record.
void dsp_tone_on2(int ch, const uint16_t* program, int n) {
  if (!program) return;
  if (n < 0) n = 0;
  if (n > 16) n = 16;   // the record holds 16 program words
  send_array(ch, 10, "tone_on2", 18 + 2 * n, program);
}

// Builds the same 25-word record as dsp_tone_on2 takes: 9 fixed words, then p0 to p5 as the first
// of the 16 program words, the other ten being zero. It shares id 10 and the traced name with that
// sender.
void dsp_tone_on3(int ch, int f1, int f2, int l1, int l2, int p0, int p1, int p2, int p3, int p4, int p5) {
  send(ch, 10, "tone_on2", 50, {f1, f2, 0, 0, l1, l2, 0, 0, 0x1001, p0, p1, p2, p3, p4, p5});
}

void dsp_aer_mute_indication(int ch, int v) { send(ch, 19, "aer_mute_indication", 2, {v}); }
void dsp_snd_loopback_on(int ch) { send(ch, 36, "snd_loopback_on", 0, {}); }
void dsp_snd_loopback_off(int ch) { send(ch, 37, "snd_loopback_off", 0, {}); }
void dsp_rcv_loopback_on(int ch) { send(ch, 38, "rcv_loopback_on", 0, {}); }
void dsp_rcv_loopback_off(int ch) { send(ch, 39, "rcv_loopback_off", 0, {}); }
void dsp_pcm_pattern_det_ctrl(int ch, int a, int b, int c, int d) {
  send(ch, 46, "pcm_pattern_det_ctrl", 8, {a, b, c, d});
}

// Builds a body of type, length and text parameters behind five header words. Date and name have
// defaults, while an empty or null number is left out. With no date, a 10-digit number and no
// name, the body is 10 + 12 + 9 = 31 bytes and the payload 41.
void dsp_caller_id_ctrl(int ch, const char* date, const char* number, const char* name, int v) {
  constexpr int kBodyMax = 100;   // the body fits the 110-byte payload
  uint8_t body[kBodyMax];
  int len = 0;
  auto param = [&](uint8_t type, const char* text) {
    int n = int(std::strlen(text));
    if (n > 255) n = 255;
    // A parameter needs room for its two header bytes and at least one character, otherwise it is
    // dropped whole. An overlong date can therefore crowd out the number and the name.
    if (len + 2 >= kBodyMax) return;
    if (len + 2 + n > kBodyMax) n = kBodyMax - len - 2;   // cut to what fits
    body[len++] = type;
    body[len++] = uint8_t(n);
    std::memcpy(body + len, text, size_t(n));
    len += n;
  };
  param(1, date && *date ? date : "01020304");
  if (number && *number) param(2, number);
  param(7, name && *name ? name : "unknown");
  // The last header word is the body's byte count, which is known only after all parameters are
  // in. The array is 5 + 50 words, exactly the largest payload of 110 bytes.
  uint16_t p[5 + kBodyMax / 2] = {uint16_t(1), uint16_t(v), 0, 0x80, uint16_t(len)};
  dsp_8to16_be(p + 5, body, len);
  send_array(ch, 47, "caller_id_ctrl", len + 10, p);
}

void dsp_conf_connect(int ch, int a, int b, int c, int d) {
  dsp_sm_trace(2, "HOST2DSP_CONF_CONNECT--------------------%s", "dsp_conf_connect");
  send(ch, 48, "conf_connect", 8, {a, b, c, d});
}

void dsp_conf_disconnect(int ch, int a, int b, int c, int d) {
  dsp_sm_trace(2, "HOST2DSP_CONF_DISCONNECT--------------------%s", "dsp_conf_disconnect");
  send(ch, 49, "conf_disconnect", 8, {a, b, c, d});
}

// Offers the DSP the requested codec first and then the other enabled ones in the order of kOrder.
// With the start flags, u-law at 20 ms gives u-law, A-law and comfort noise: n = 3, first word
// 0x423, length 4 * 3 + 26 = 38 bytes.
void dsp_profile_define(int ch, int codec_type, int ptime) {
  // Channel 0 keeps the values as requested, even if the entry built below falls back to another
  // packet time or the codec is not enabled.
  if (ch == 0) {
    main_mcb.ccb[0].ptime = uint32_t(ptime);
    main_mcb.ccb[0].payload_type = uint32_t(payload_type_of(codec_type));
  }
  static const int kOrder[] = {DSP_CODEC_G723, DSP_CODEC_G729, DSP_CODEC_PCMU, DSP_CODEC_PCMA,
                               DSP_CODEC_G726, DSP_CODEC_G722, DSP_CODEC_ILBC};
  ProfileEntry e[10];
  int n = 0;
  if (codec_enabled(codec_type)) {
    // One running packet time for the whole list: profile_entry may change it, and the next codec
    // starts from the changed value.
    int t = ptime;
    e[n++] = profile_entry(codec_type, t);
    for (int type : kOrder)
      if (type != codec_type && codec_enabled(type)) e[n++] = profile_entry(type, t);
  } else {
    // the requested codec is not enabled: the enabled ones, each at its own
    // packet time, u-law first
    static const ProfileEntry kDefaults[] = {
        {0, DSP_CODEC_PCMU, 1280, 20}, {8, DSP_CODEC_PCMA, 1280, 20}, {4, DSP_CODEC_G723, 192, 30},
        {18, DSP_CODEC_G729, 160, 20}, {2, DSP_CODEC_G726, 960, 30},  {9, DSP_CODEC_G722, 1920, 30},
        {116, DSP_CODEC_ILBC, 304, 20},
    };
    for (const ProfileEntry& d : kDefaults)
      if (codec_enabled(d.type)) e[n++] = d;
  }
  // Goes last, after the voice codecs. Seven codecs and this entry make at most 8, which fits the
  // 10 places of `e` and leaves the count clear of the bits of 0x420.
  if (SID_p) e[n++] = {13, DSP_CODEC_SID, 8, 0};
  uint16_t p[8 + 2 * 10 + 5] = {};
  p[0] = uint16_t(n | 0x420);
  p[2] = 0x107;
  p[3] = 0x0D;
  int w = 8;
  for (int i = 0; i < n; ++i) {
    // Codec type in the high byte and payload type in the low one: A-law gives 0x0808, comfort
    // noise 0xE00D.
    p[w++] = uint16_t((e[i].type << 8) | (e[i].pt & 0x7F));
    int fw = frame_word(e[i].pt, e[i].ptime);
    p[w++] = uint16_t(fw);
    dsp_trace(0, "DSPAPI:TCID(%d) VP(%d)-PT(%d) CODECT(%d) VIF(%d:%d)", ch, i, e[i].pt, e[i].type, e[i].vif, fw / 4);
  }
  p[w++] = 0x1000;
  p[w++] = 3;
  dsp_trace(0, "DSPAPI:TCID(%d) PP-0x%04x, 0x%04x", ch, 0x1000, 3);
  // In words this is 8 header words, 2 for each entry and 5 behind them, of which the two just
  // written are set and three stay zero.
  send_array(ch, 56, "profile_define", 4 * n + 26, p);
}

void dsp_pattern_generation_control(int ch, int a, int b) { send(ch, 58, "pattern_generation_control", 4, {a, b}); }
void dsp_gain_ctrl(int ch, int mask, int tx_dg, int rx_dg, int tx_ag, int rx_ag) {
  send(ch, 62, "gain_control", 16, {mask, tx_dg, rx_dg, tx_ag, rx_ag});
}
// Packs four flags into one word, which only works if each is 0 or 1: (1, 0, 1, 0) gives 5.
void dsp_pcm_pkttrace(int ch, int a, int b, int c, int d) { send(ch, 71, "pcm_pkttrace", 2, {a + 2 * b + 4 * c + 8 * d}); }
void dsp_hw_config(int wide) {
  send(DSP_TCID_ALL, 80, "hw_config", 56, {4, 2, 0, 5000, 0, 2, 1, 1, 0, 8, 0, 1, 0, 0, wide, 1, 1, 5});
}
void dsp_analog_codec_reg_ctrl(int ch, int a, int b, int c, int d) {
  send(ch, 84, "analog_codec_reg_ctrl", 8, {a, b, c, d});
}
void dsp_get_gains(int ch) { send(ch, 87, "get_gains", 4, {15, 0}); }
void dsp_p2p_rx_stm_config(int ch) {
  send(ch, 88, "p2p_rx_stm_config", 34, {4, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0x100});
}
void dsp_req_voice_notification(int ch) { send(ch, 89, "req_voice_notification", 0, {}); }
// Values of 6 and above are sent as 0.
void dsp_slim_config(int ch, int v) { send(ch, 95, "slim_config", 2, {v < 6 ? v : 0}); }
void dsp_agc_control(int ch, int control, int sat_thresh, int sat_hangover) {
  send(ch, 1047, "agc_control", 8, {7, control, sat_thresh, sat_hangover});
}
void dsp_analog_codec_config(int ch, int connectivity, int second) {
  // Bit 0x100 in `connectivity` clears useSpeaker; a word without it sets useSpeaker to 1. Both
  // globals keep what the last call asked for, whichever channel it named.
  useSpeaker = (connectivity & 0x100) ? 0 : 1;
  send(ch, 1048, "analog_codec_config", 6, {3, connectivity, second});
  ext_connectivity = uint32_t(connectivity);
}
void dsp_ipp_mode_control(int ch, int v) {
  send(ch, 1049, v == 1 ? "ipp_mode_control(START)" : "ipp_mode_control(END)", 4, {1, v});
}
void dsp_get_agc_dbgstat(int ch, int v) { send(ch, 1052, "get_agc_dbgstat", 2, {v}); }
void dsp_dtmf_mode(int ch) { send(ch, 2048, "dtmf_mode", 0, {}); }
void dsp_voice_mode(int ch) { send(ch, 2050, "voice_mode", 0, {}); }
void dsp_open_channel(int ch) { send(ch, 2051, "open_channel", 0, {}); }
void dsp_close_channel(int ch) { send(ch, 2052, "close_channel", 0, {}); }
void dsp_commit_state(int ch) { send(ch, 2053, "commit_state", 0, {}); }

// The concealment setting goes out as a message of its own before vp_config. The second argument
// is ignored.
void dsp_vp_config(int ch, int) {
  logMsg(" concealment on\n");
  dsp_plc_config(ch, 2);
  send(ch, 2054, "vp_config", 24, {0x1F, 0, 150, 300, 2, 0, 0, 2});
}

void dsp_vad_config(int ch, int mode) { send(ch, 2055, "vad_config", 16, {11, mode, 0x7FFF}); }

// A `path` of exactly 0x2000 selects the speaker tuning: it is sent as 0x2001 and switches several
// values, such as 200 instead of 20 in the third word. The gains go out in another order than the
// arguments: tx_dg, then after two words rx_dg, tx_ag, rx_ag.
void dsp_ec_config(int ch, int bits, int path, int tx_ag, int rx_ag, int rx_dg, int tx_dg, int clip, int clt,
                   int thresh) {
  bool spk = path == 0x2000;
  send(ch, 2056, "ec_config", 58,
       {2, 0x3FFF, spk ? 200 : 20, clip, clt, tx_dg, bits | 0x88, spk ? 0x2001 : path, rx_dg, tx_ag, rx_ag, 0x1504,
        0x1504, spk ? 20 : 30, 10, thresh, 0xFF0, 0, 1600, spk ? -70 : -60, 900, 1, spk ? 4 : -11, 10, 700, 1});
}

// Bit i of the mask in the second word matches word 2 + i. 0x214E has bits 1, 2, 3, 6, 8 and 13
// set, which are exactly the words filled here: clip, clt, tx_dg, rx_dg, rx_ag and thresh. A new
// value needs its bit as well.
void dsp_ec_config2(int ch, int, int rx_ag, int rx_dg, int tx_dg, int clip, int clt, int thresh) {
  send(ch, 2056, "ec_config2", 58, {2, 0x214E, 0, clip, clt, tx_dg, 0, 0, rx_dg, 0, rx_ag, 0, 0, 0, 0, thresh});
}

// Sends the same message as dsp_ec_config, with the mask and the 14 words behind it chosen by the
// caller. Null `params` sends them as zeros.
void dsp_aer(int ch, int mask, const int params[14]) {
  uint16_t p[29] = {2, uint16_t(mask)};
  for (int i = 0; i < 14 && params; ++i) p[2 + i] = uint16_t(params[i]);
  send_array(ch, 2056, "ec_config", 58, p);
}

void dsp_tdm_config(int ch) {
  int s = ch == 0 ? 1 : ch == 1 ? 2 : 0;
  send(ch, 2057, "tdm_config", 12, {19, s, s, 0, 0, 0xFFFF});
}
void dsp_channel_state(int ch) { send(ch, 2058, "channel_state", 8, {1, 0, 0, 0}); }

// Mode 99 sends a short form and leaves the SSRC alone; any other value sends the same full
// configuration with a newly drawn SSRC.
void dsp_encap_control(int ch, int mode) {
  if (mode == 99) {
    send(ch, 2059, "encap_control", 24, {1, 99});
    return;
  }
  uint8_t mac[6] = {};
  platform_net().hwu_get_mac_address(mac);   // the network set-up registers it
  unsigned seed = 0;
  for (uint8_t b : mac) seed += b;
  // The tick count makes repeated calls differ, and the MAC sum makes devices with different sums
  // differ at the same tick.
  std::minstd_rand draw(seed + tickGet());  // a generator of this one use
  int r1 = (int)draw(), r2 = (int)draw();
  send(ch, 2059, "encap_control", 24, {0x7F, 3, r1 & 0xFFFF, r2 & 0xFFFF, 0, 0, 0x80, 0, 0, 0, 0, 1});
  // Must join the halves in the order they were sent, high one first: 0x1234 and 0xABCD give
  // 0x1234ABCD.
  if (ch == 0) dsp_tcid0_ssrc = (uint32_t(r1 & 0xFFFF) << 16) | uint32_t(r2 & 0xFFFF);
}

// An unlisted payload type is treated as u-law but still sent under its own number. Type 18 at 20
// ms sends codec 0x44 and a size of 160.
void dsp_encode_config(int ch, int payload_type, int ptime) {
  int type;
  switch (payload_type) {
    case 2: type = DSP_CODEC_G726; break;
    case 4: type = DSP_CODEC_G723; break;
    case 8: type = DSP_CODEC_PCMA; break;
    case 9: type = DSP_CODEC_G722; break;
    case 18: type = DSP_CODEC_G729; break;
    case 116: type = DSP_CODEC_ILBC; break;
    default: type = DSP_CODEC_PCMU; break;
  }
  send(ch, 2060, "encode_config", 12, {14, 1, 0, type, payload_type & 0x7F, get_vifsize_from_ptime(type, ptime)});
}

void dsp_p2p_to_pkt_config(int ch) {
  uint16_t p[25] = {};
  p[0] = 4;
  p[14] = 5;
  p[15] = 50;
  send_array(ch, 2062, "p2p_to_pkt_config", 50, p);
}
void dsp_digit_actions_config(int ch, int v) { send(ch, 2063, "digit_actions_config", 2, {v}); }
void dsp_mfdet_config(int ch, int flag) { send(ch, 2065, "mfdet_config", 16, {0x7F, 0, flag ? 1 : 2, -30, 0, 5, 9, -32}); }
// The payload carries `kinds2` before `kinds`, the reverse of the arguments.
void dsp_stats_req(int ch, int kinds, int kinds2, int reset) { send(ch, 2067, "stats_req", 6, {kinds2, kinds, reset}); }
void dsp_trans_commit(int ch) { send(ch, 2068, "trans_commit", 0, {}); }
void dsp_sid_options(int ch) { send(ch, 2069, "sid_options", 4, {0, 0}); }
void dsp_vqm_control(int ch) { send(ch, 2078, "vqm_control", 6, {3, 0, 0}); }
void dsp_tx_nmu_config(int ch) { send(ch, 2079, "tx_nmu_config", 6, {3, 2, 5}); }
void dsp_rx_nmu_config(int ch) { send(ch, 2080, "rx_nmu_config", 8, {7, 2, 5, -73}); }
void dsp_plc_config(int ch, int v) { send(ch, 2081, "plc_config", 2, {v}); }

// Payload is a 16-bit count and the packed 3-byte records; n = 3 gives 11 bytes in 6 words. Null
// `records` still sends the count, with zeroed records.
void dsp_conn_req(int ch, int n, const uint8_t* records) {
  if (n < 0) n = 0;
  if (n > 16) n = 16;
  uint8_t bytes[2 + 3 * 16] = {uint8_t(n >> 8), uint8_t(n)};
  if (records) std::memcpy(bytes + 2, records, size_t(3 * n));
  uint16_t p[(2 + 3 * 16 + 1) / 2] = {};
  dsp_8to16_be(p, bytes, 2 + 3 * n);
  send_array(ch, 2085, "conn_req", 3 * n + 2, p);
}

void dsp_security_ctrl(int ch, int v) { send(ch, 2088, "security_ctrl", 2, {v}); }
void dsp_security_prof(int ch) { send(ch, 2090, "security_prof", 0, {}); }

void dsp_equalizer_config(int ch, int which) {
  const int16_t* c = which == 1 ? eq_coefs_hf : which == 2 ? eq_coefs_hs : nullptr;
  // Any selector other than 1 or 2 sends nothing.
  if (!c) return;
  uint16_t p[47] = {7, 0, 1, 2, 42};
  for (int i = 0; i < 42; ++i) p[5 + i] = uint16_t(c[i]);
  send_array(ch, 2097, which == 1 ? "equalizer_config(Handsfree)" : "equalizer_config(Handset)", 94, p);
}

// Has the id and length of dsp_equalizer_config but carries no coefficients; the rest of the 94
// bytes is zero.
void dsp_equalizer_config2(int ch, int v) { send(ch, 2097, "equalizer_config2", 94, {v, 0, 0, 3, 0}); }

void dsp_bert_mode(int) {}
void dsp_bidir_silence_det_ctrl(int) {}
void dsp_boot_core_control(int) {}
void dsp_channel_rst_request(int) {}
void dsp_dc_offset_filter_ctrl(int) {}
void dsp_digitsig_rqst(int) {}
void dsp_get_ecpath_coeff(int) {}
void dsp_mem_read(int) {}
void dsp_mem_write(int) {}
void dsp_multiple_tone_detect_config(int) {}
void dsp_net_encap_control(int) {}
void dsp_security_key_ctrl(int) {}
void dsp_send_packet(int) {}
void dsp_sys_dbg_request(int) {}
