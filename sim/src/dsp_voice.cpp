// The simulated DSP's voice (see sim/dsp_voice.h): per channel the codec
// and packet time of its profile, the SSRC of its encapsulation, the
// microphone that becomes RTP packets while the channel is in voice state,
// the speaker that decodes the host's records, and the tone programs with
// their log. The model calls in under its own lock; this file keeps a lock
// of its own beneath it and never calls back into the model.
#include "sim/dsp_voice.h"

// bcg729's headers declare C functions without saying so
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}
#include <spandsp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "dsp_model_impl.h"
#include "target/shell.h"
#include "vx_io.h"

namespace sim {
namespace {

constexpr int kChannels = 8;
constexpr int kRate = 8000;
constexpr ns_t kSampleNs = 125000;   // one sample at 8 kHz
constexpr int kSpeakerKeep = 8000;   // one second of speaker samples
constexpr int kEventPayload = 101;
// The speaker follows one source: packets of another SSRC are dropped and
// counted as the DSP's error statistics count them, until the followed
// source has been silent this long and the new one takes its place.
constexpr ns_t kSourceGone = 1000 * kMs;

// ---- message ids the voice follows ----
enum : uint16_t {
  kIdToneOff = 9, kIdToneOn = 10, kIdVoice = 2050, kIdProfile = 56, kIdEncap = 2059, kIdClose = 2052, kIdIdle = 5,
};
enum : uint16_t { kCodecG723 = 0x51, kCodecG729 = 0x44, kCodecPcmu = 0x09, kCodecPcma = 0x08, kCodecG726 = 0x0C,
                  kCodecG722 = 0x60, kCodecIlbc = 0xCB };

struct Segment {
  ns_t start, end;
  int freqs[4];
  int amps[4];
  int n;
};

struct ToneProgram {
  std::vector<Segment> segs;   // absolute times, in order
  bool to_network = false;     // the control word's bit 1: mixed into the microphone
};

struct Channel {
  int state = 0;
  int codec = kCodecPcmu, pt = 0, ptime = 20;
  uint32_t ssrc = 0;
  DspMic mic;
  std::vector<int16_t> wav;
  size_t wav_pos = 0;
  // microphone
  bool sending = false;
  ns_t voice_start = 0;
  uint64_t made = 0;   // packet times handled since voice_start
  uint16_t seq = 0;
  uint32_t ts = 0;
  DspMicStats mic_stats;
  // speaker
  DspSpeakerStats spk;
  bool have_seq = false;
  uint16_t max_seq = 0;
  uint32_t cycles = 0, base_seq = 0, received = 0, expected_prior = 0, received_prior = 0;
  double jitter = 0;
  int64_t last_transit = 0;
  bool have_transit = false;
  std::deque<int16_t> heard;
  // the source the speaker follows: its SSRC and when it was last heard
  bool have_source = false;
  uint32_t source = 0;
  ns_t source_at = 0;
  dtmf_rx_state_t* dtmf = nullptr;
  std::string digits;
  std::vector<DspEvent> events;
  FILE* wav_out = nullptr;
  uint32_t wav_bytes = 0;
  ns_t last_at = 0;
  uint16_t last_seq_heard = 0;
  // tones
  ToneProgram tone;
  // the state of the coders that remember across frames (made when first used)
  bcg729EncoderChannelContextStruct* g729_enc = nullptr;
  bcg729DecoderChannelContextStruct* g729_dec = nullptr;
  g722_encode_state_t* g722_enc = nullptr;
  g722_decode_state_t* g722_dec = nullptr;
};

constexpr int kG729Frame = 80;        // samples of one 10-ms frame
constexpr int kG729FrameBytes = 10;

void free_coders(Channel& c) {
  if (c.g729_enc) closeBcg729EncoderChannel(c.g729_enc);
  if (c.g729_dec) closeBcg729DecoderChannel(c.g729_dec);
  if (c.g722_enc) g722_encode_free(c.g722_enc);
  if (c.g722_dec) g722_decode_free(c.g722_dec);
  c.g729_enc = nullptr;
  c.g729_dec = nullptr;
  c.g722_enc = nullptr;
  c.g722_dec = nullptr;
}

// Encodes the samples into the payload with the channel's codec: G.711 and
// G.722 (spandsp, fed at 8 kHz) and G.729 (bcg729, without silence
// suppression); the others leave the payload silent (G.723.1 and iLBC have
// no coding library in Debian; G.726 the telephone never selects). `bytes`
// is the payload size.
void encode_locked(Channel& c, const int16_t* amp, int samples, uint8_t* out, int bytes) {
  switch (c.codec) {
    case kCodecPcmu:
    case kCodecPcma: {
      g711_state_t* g = g711_init(nullptr, c.codec == kCodecPcmu ? G711_ULAW : G711_ALAW);
      g711_encode(g, out, amp, samples);
      g711_free(g);
      break;
    }
    case kCodecG722:
      if (!c.g722_enc) c.g722_enc = g722_encode_init(nullptr, 64000, G722_SAMPLE_RATE_8000);
      if (c.g722_enc && samples <= bytes) g722_encode(c.g722_enc, out, amp, samples);
      break;
    case kCodecG729:
      if (!c.g729_enc) c.g729_enc = initBcg729EncoderChannel(0);
      for (int f = 0; c.g729_enc && (f + 1) * kG729Frame <= samples && (f + 1) * kG729FrameBytes <= bytes; ++f) {
        uint8_t n = 0;
        bcg729Encoder(c.g729_enc, amp + f * kG729Frame, out + f * kG729FrameBytes, &n);
      }
      break;
    default:
      break;
  }
}

// Decodes a voice payload of payload type `pt` into samples at 8 kHz; an
// empty result for a payload type without sound here.
std::vector<int16_t> decode_locked(Channel& c, int pt, const uint8_t* data, int n) {
  std::vector<int16_t> amp;
  if (n <= 0) return amp;
  if (pt == 0 || pt == 8) {
    amp.resize(size_t(n));
    g711_state_t* g = g711_init(nullptr, pt == 0 ? G711_ULAW : G711_ALAW);
    g711_decode(g, amp.data(), data, n);
    g711_free(g);
  } else if (pt == 9) {
    if (!c.g722_dec) c.g722_dec = g722_decode_init(nullptr, 64000, G722_SAMPLE_RATE_8000);
    if (!c.g722_dec) return amp;
    amp.resize(size_t(2 * n));
    amp.resize(size_t(std::max(0, g722_decode(c.g722_dec, amp.data(), data, n))));
  } else if (pt == 18) {
    if (!c.g729_dec) c.g729_dec = initBcg729DecoderChannel();
    if (!c.g729_dec) return amp;
    // 10-byte frames, then possibly one 2-byte comfort-noise frame
    int at = 0;
    while (at < n) {
      int frame = n - at >= kG729FrameBytes ? kG729FrameBytes : n - at == 2 ? 2 : 0;
      if (!frame) break;
      int16_t out[kG729Frame];
      bcg729Decoder(c.g729_dec, data + at, uint8_t(frame), 0, frame == 2 ? 1 : 0, 0, out);
      amp.insert(amp.end(), out, out + kG729Frame);
      at += frame;
    }
  }
  return amp;
}

struct Voice {
  std::mutex mx;
  Channel ch[kChannels];
  std::vector<DspTone> log;
  // the last sounding set logged per channel (to merge equal neighbours)
  std::vector<int> logged[kChannels];
};

Voice& V() {
  static Voice* v = new Voice;
  return *v;
}

bool valid(int tcid) { return tcid >= 0 && tcid < kChannels; }

int payload_bytes(int codec, int ptime) {
  switch (codec) {
    case kCodecG729: return ptime;                 // 10 bytes per 10 ms
    case kCodecG723: return 24 * (ptime / 30 ? ptime / 30 : 1);
    case kCodecG726: return 4 * ptime;
    case kCodecIlbc: return ptime == 30 ? 50 : 38;
    default: return 8 * ptime;                     // G.711, G.722
  }
}

void dtmf_digit_cb(void* user, const char* digits, int len) {
  auto* c = static_cast<Channel*>(user);
  c->digits.append(digits, size_t(len));
}

// ---- the tone log ----

std::vector<int> sounding(const Segment& s) {
  std::vector<int> f;
  for (int i = 0; i < s.n; ++i) f.push_back(s.freqs[i]);
  return f;
}

void log_change_locked(Voice& v, int tcid, ns_t at, const std::vector<int>& freqs) {
  if (v.logged[tcid] == freqs) return;
  v.logged[tcid] = freqs;
  v.log.push_back({at, tcid, freqs});
}

// Writes the log entries of the program's segments that began by `until`.
void commit_locked(Voice& v, int tcid, ns_t until) {
  ToneProgram& p = v.ch[tcid].tone;
  size_t i = 0;
  for (; i < p.segs.size() && p.segs[i].start <= until; ++i) log_change_locked(v, tcid, p.segs[i].start, sounding(p.segs[i]));
  if (i == p.segs.size() && !p.segs.empty() && p.segs.back().end <= until) log_change_locked(v, tcid, p.segs.back().end, {});
  p.segs.erase(p.segs.begin(), p.segs.begin() + long(i > 0 ? i - 1 : 0));
  if (!p.segs.empty() && p.segs.back().end <= until) p.segs.clear();
}

// Stops the channel's tone at `at`.
void cut_locked(Voice& v, int tcid, ns_t at) {
  commit_locked(v, tcid, at);
  v.ch[tcid].tone.segs.clear();
  log_change_locked(v, tcid, at, {});
}

// Duration in ms of a segment word's code: 5 ms units below 200, whole
// seconds from 200 on (200 = 1 s).
int code_ms(int code) { return code < 200 ? code * 5 : (code - 199) * 1000; }

// A tone_on2 payload: four frequencies, four amplitudes, the control word,
// then program words; bit 12 of the control word starts a new program,
// without it the message follows what is queued.
void tone_on_locked(Voice& v, int tcid, const std::vector<uint16_t>& p, ns_t now) {
  auto w = [&](size_t i) -> uint16_t { return i < p.size() ? p[i] : 0; };
  uint16_t control = w(8);
  Channel& c = v.ch[tcid];
  commit_locked(v, tcid, now);
  ns_t t = now;
  if (control & 0x1000) {
    if (!c.tone.segs.empty()) log_change_locked(v, tcid, now, {});
    c.tone.segs.clear();
  } else if (!c.tone.segs.empty()) {
    t = std::max(now, c.tone.segs.back().end);
  }
  c.tone.to_network = (control & 0x2) != 0;
  std::vector<Segment> body;   // the words since the start or the last repeat
  auto add = [&](uint16_t word) {
    Segment s{};
    int mask = (word >> 8) & 0xF;
    for (int k = 0; k < 4; ++k)
      if (mask & (1 << k)) {
        s.freqs[s.n] = w(size_t(k));
        s.amps[s.n] = w(size_t(4 + k));
        ++s.n;
      }
    s.start = t;
    s.end = t + ns_t(code_ms(word & 0xFF)) * kMs;
    t = s.end;
    body.push_back(s);
    c.tone.segs.push_back(s);
  };
  for (size_t i = 9; i < p.size(); ++i) {
    uint16_t word = p[i];
    if (word == 0 || word == 0x5000) break;
    if ((word & 0xF000) == 0x1000) {
      add(word);
    } else if ((word & 0xF000) == 0x3000 || word == 0x2FFF) {
      // repeat the words before it: 0x3000 + k plays them k + 1 times in all
      int more = word == 0x2FFF ? 0 : (word & 0xFFF);
      std::vector<Segment> again = body;
      for (int r = 0; r < more; ++r)
        for (const Segment& s0 : again) {
          Segment s = s0;
          ns_t d = s.end - s.start;
          s.start = t;
          s.end = t + d;
          t = s.end;
          c.tone.segs.push_back(s);
        }
      body.clear();
    }
  }
}

// The tone sample of a channel's program at time t (0 when silent).
int tone_sample_locked(const Channel& c, ns_t t) {
  for (const Segment& s : c.tone.segs) {
    if (t < s.start) break;
    if (t >= s.end) continue;
    int sum = 0;
    for (int k = 0; k < s.n; ++k) {
      uint32_t phase = uint32_t(uint64_t(double(s.freqs[k]) * double(t) * 4294967296.0 / 1e9));
      sum += int(dds_lookup(phase)) * s.amps[k] / 32767;
    }
    return sum;
  }
  return 0;
}

// ---- the microphone ----

int mic_sample(Channel& c, uint64_t n) {
  switch (c.mic.kind) {
    case DspMic::Sine: {
      uint32_t phase = uint32_t(uint64_t(double(c.mic.f1) * double(n) * 4294967296.0 / kRate));
      return int(dds_lookup(phase)) * c.mic.amplitude / 32767;
    }
    case DspMic::Dtmf: {
      uint32_t p1 = uint32_t(uint64_t(double(c.mic.f1) * double(n) * 4294967296.0 / kRate));
      uint32_t p2 = uint32_t(uint64_t(double(c.mic.f2) * double(n) * 4294967296.0 / kRate));
      return (int(dds_lookup(p1)) + int(dds_lookup(p2))) * c.mic.amplitude / 32767;
    }
    case DspMic::Wav:
      if (c.wav.empty()) return 0;
      if (c.wav_pos >= c.wav.size()) c.wav_pos = 0;
      return c.wav[c.wav_pos++];
    default:
      return 0;
  }
}

int16_t clip16(int v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// One RTP packet of the channel's packet time number `k` since voice began.
std::vector<uint16_t> make_packet_locked(Voice& v, int tcid, uint64_t k) {
  Channel& c = v.ch[tcid];
  int samples = kRate * c.ptime / 1000;
  int bytes = payload_bytes(c.codec, c.ptime);
  std::vector<uint8_t> pkt(12 + size_t(bytes), 0);
  pkt[0] = 0x80;
  pkt[1] = uint8_t((k == 0 ? 0x80 : 0) | (c.pt & 0x7F));
  pkt[2] = uint8_t(c.seq >> 8);
  pkt[3] = uint8_t(c.seq);
  for (int i = 0; i < 4; ++i) pkt[4 + i] = uint8_t(c.ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) pkt[8 + i] = uint8_t(c.ssrc >> (24 - 8 * i));
  std::vector<int16_t> amp(static_cast<size_t>(samples));
  ns_t t0 = c.voice_start + k * ns_t(c.ptime) * kMs;
  uint64_t n0 = k * uint64_t(samples);
  for (int i = 0; i < samples; ++i) {
    int s = mic_sample(c, n0 + uint64_t(i));
    ns_t t = t0 + ns_t(i) * kSampleNs;
    for (int o = 0; o < kChannels; ++o)
      if (v.ch[o].tone.to_network) s += tone_sample_locked(v.ch[o], t);
    amp[size_t(i)] = clip16(s);
  }
  encode_locked(c, amp.data(), samples, pkt.data() + 12, bytes);
  c.mic_stats.packets++;
  c.mic_stats.octets += uint32_t(bytes);
  c.mic_stats.ssrc = c.ssrc;
  c.mic_stats.payload_type = c.pt;
  c.mic_stats.ptime = c.ptime;
  c.mic_stats.last_seq = c.seq;
  c.mic_stats.last_timestamp = c.ts;
  c.seq++;
  c.ts += uint32_t(samples);
  // the record: length with its header, the channel word, the packet
  uint16_t len = uint16_t(4 + pkt.size());
  std::vector<uint16_t> rec = {len, uint16_t(0x0800 | ((tcid + 1) & 0x7FF))};
  for (size_t i = 0; i < pkt.size(); i += 2)
    rec.push_back(uint16_t((pkt[i] << 8) | (i + 1 < pkt.size() ? pkt[i + 1] : 0)));
  if (rec.size() % 2) rec.push_back(0);   // records start on 4-byte boundaries
  return rec;
}

// ---- the speaker ----

void wav_header(FILE* f, uint32_t data_bytes) {
  auto u32 = [&](uint32_t x) { uint8_t b[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}; std::fwrite(b, 1, 4, f); };
  auto u16 = [&](uint16_t x) { uint8_t b[2] = {uint8_t(x), uint8_t(x >> 8)}; std::fwrite(b, 1, 2, f); };
  std::fseek(f, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data_bytes);
  std::fseek(f, 0, SEEK_END);
}

void hear_locked(Channel& c, const int16_t* amp, int n) {
  for (int i = 0; i < n; ++i) {
    c.heard.push_back(amp[i]);
    if (c.heard.size() > size_t(kSpeakerKeep)) c.heard.pop_front();
  }
  if (!c.dtmf) c.dtmf = dtmf_rx_init(nullptr, dtmf_digit_cb, &c);
  dtmf_rx(c.dtmf, amp, n);
  if (c.wav_out) {
    for (int i = 0; i < n; ++i) {
      uint8_t b[2] = {uint8_t(amp[i]), uint8_t(uint16_t(amp[i]) >> 8)};
      std::fwrite(b, 1, 2, c.wav_out);
    }
    c.wav_bytes += uint32_t(2 * n);
    wav_header(c.wav_out, c.wav_bytes);
    std::fflush(c.wav_out);
  }
}

// RFC 3550 A.1 and A.8: the sequence and jitter accounting of one packet.
void count_locked(Channel& c, uint16_t seq, uint32_t ts, ns_t now) {
  if (!c.have_seq) {
    c.have_seq = true;
    c.base_seq = seq;
    c.max_seq = seq;
    c.cycles = 0;
  } else {
    uint16_t delta = uint16_t(seq - c.max_seq);
    if (delta < 0x8000) {
      if (seq < c.max_seq) c.cycles += 0x10000;
      c.max_seq = seq;
    }
  }
  c.received++;
  uint32_t ext = c.cycles + c.max_seq;
  c.spk.ext_highest_seq = ext;
  c.spk.expected = ext - c.base_seq + 1;
  c.spk.lost = c.spk.expected > c.received ? c.spk.expected - c.received : 0;
  int64_t arrival = int64_t(now / kSampleNs);   // in timestamp units
  int64_t transit = arrival - int64_t(ts);
  if (c.have_transit) {
    int64_t d = transit - c.last_transit;
    if (d < 0) d = -d;
    c.jitter += (double(d) - c.jitter) / 16.0;
  }
  c.have_transit = true;
  c.last_transit = transit;
  c.spk.jitter = uint32_t(c.jitter);
}

void take_packet_locked(Channel& c, const uint8_t* p, int n, ns_t now) {
  if (n < 12 || (p[0] >> 6) != 2) {
    c.spk.malformed++;
    return;
  }
  int cc = p[0] & 0x0F;
  int head = 12 + 4 * cc;
  if (p[0] & 0x10) {
    if (n < head + 4) { c.spk.malformed++; return; }
    head += 4 + 4 * ((p[head + 2] << 8) | p[head + 3]);
  }
  int end = n;
  if (p[0] & 0x20) end -= p[n - 1];
  if (head > end) {
    c.spk.malformed++;
    return;
  }
  int pt = p[1] & 0x7F;
  uint16_t seq = uint16_t((p[2] << 8) | p[3]);
  uint32_t ts = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
  uint32_t ssrc = (uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11];
  if (c.have_source && ssrc != c.source) {
    if (now - c.source_at < kSourceGone) {
      c.spk.bad_ssrc++;   // neither played nor in the receive figures
      return;
    }
    // the followed source is gone: the new one starts its own accounting
    c.have_seq = c.have_transit = false;
  }
  c.have_source = true;
  c.source = ssrc;
  c.source_at = now;
  c.spk.packets++;
  c.spk.ssrc = ssrc;
  c.last_at = now;
  c.last_seq_heard = seq;
  count_locked(c, seq, ts, now);
  if (pt == kEventPayload) {
    if (end - head >= 4) {
      const uint8_t* e = p + head;
      c.events.push_back({seq, ts, (p[1] & 0x80) != 0, e[0], (e[1] & 0x80) != 0, e[1] & 0x3F, (e[2] << 8) | e[3]});
    }
    return;
  }
  c.spk.payload_type = pt;
  std::vector<int16_t> amp = decode_locked(c, pt, p + head, end - head);
  if (!amp.empty()) hear_locked(c, amp.data(), int(amp.size()));
}

void reset_channel_locked(Channel& c, bool keep_mic) {
  DspMic mic = c.mic;
  std::vector<int16_t> wav = c.wav;
  if (c.dtmf) dtmf_rx_free(c.dtmf);
  if (c.wav_out) std::fclose(c.wav_out);
  free_coders(c);
  c = Channel();
  if (keep_mic) {
    c.mic = mic;
    c.wav = wav;
  }
}

// ---- the console command "voicesim" ----

int cmd_voicesim(int argc, char** argv) {
  std::string what = argc > 1 ? argv[1] : "";
  int tcid = 0;
  if (what == "mic" && argc >= 3) {
    DspMic m;
    std::string kind = argv[2];
    if (kind == "silence" && argc == 3) {
      m.kind = DspMic::Silence;
    } else if (kind == "sine" && argc == 4) {
      m.kind = DspMic::Sine;
      m.f1 = std::atoi(argv[3]);
    } else if (kind == "dtmf" && argc == 5) {
      m.kind = DspMic::Dtmf;
      m.f1 = std::atoi(argv[3]);
      m.f2 = std::atoi(argv[4]);
    } else if (kind == "wav" && argc == 4) {
      m.kind = DspMic::Wav;
      m.wav = argv[3];
    } else {
      vx::printf("usage: voicesim mic silence | sine HZ | dtmf HZ HZ | wav FILE\n");
      return -1;
    }
    if (m.f1 < 0 || m.f1 > 4000 || m.f2 < 0 || m.f2 > 4000) {
      vx::printf("voicesim: a frequency from 0 to 4000 Hz\n");
      return -1;
    }
    dsp_set_microphone(tcid, m);
    vx::printf("voicesim: microphone set\n");
    return 0;
  }
  if (what == "speaker" && (argc == 2 || argc == 3)) {
    DspSpeakerStats s = dsp_speaker_stats(tcid);
    vx::printf("voicesim: speaker packets %u lost %u jitter %u ssrc 0x%08x pt %d", s.packets, s.lost, s.jitter,
               s.ssrc, s.payload_type);
    if (argc == 3) {
      int f = std::atoi(argv[2]);
      vx::printf(" tone %d Hz %.2f", f, dsp_speaker_tone(tcid, f));
    }
    vx::printf("\n");
    DspMicStats m = dsp_mic_stats(tcid);
    vx::printf("voicesim: microphone packets %u ssrc 0x%08x pt %d ptime %d\n", m.packets, m.ssrc, m.payload_type,
               m.ptime);
    return 0;
  }
  if (what == "wav" && argc == 3) {
    bool ok = dsp_speaker_wav(tcid, argv[2]);
    vx::printf(ok ? "voicesim: the speaker is dumped to %s\n" : "voicesim: cannot write %s\n", argv[2]);
    return ok ? 0 : -1;
  }
  if (what == "tones" && argc == 2) {
    for (const DspTone& t : dsp_tone_log()) {
      vx::printf("%llu ms tcid %d", (unsigned long long)(t.at / kMs), t.tcid);
      if (t.freqs.empty()) vx::printf(" off");
      for (int f : t.freqs) vx::printf(" %d", f);
      vx::printf("\n");
    }
    return 0;
  }
  vx::printf("usage: voicesim [mic silence | mic sine HZ | mic dtmf HZ HZ | mic wav FILE | speaker [HZ] | wav FILE | tones]\n");
  return -1;
}

const bool g_console = (shell_add_command("voicesim", cmd_voicesim,
                                          "the simulated DSP's voice: voicesim mic ... | speaker [HZ] | wav FILE | tones"),
                        true);

}  // namespace

// ------------------------------------------------------------ model side

void dsp_voice_on_frame(int tcid, uint16_t id, const std::vector<uint16_t>& p, int state_after) {
  if (!valid(tcid)) return;
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  Channel& c = v.ch[tcid];
  ns_t now = now_ns();
  auto w = [&](size_t i) -> uint16_t { return i < p.size() ? p[i] : 0; };
  int before = c.state;
  c.state = state_after;
  switch (id) {
    case kIdProfile: {
      if (c.codec != (w(8) >> 8)) free_coders(c);   // a new codec starts from a fresh state
      c.codec = w(8) >> 8;
      c.pt = w(8) & 0x7F;
      int fw = w(9);
      if (c.pt == 0 || c.pt == 8 || c.pt == 9) c.ptime = fw * 5 / 4;
      else if (c.pt == 116) c.ptime = 20;
      else c.ptime = fw / 4 * 10;
      if (c.ptime <= 0) c.ptime = 20;
      break;
    }
    case kIdEncap:
      if (w(1) != 99) c.ssrc = (uint32_t(w(2)) << 16) | w(3);
      break;
    case kIdToneOn: tone_on_locked(v, tcid, p, now); break;
    case kIdToneOff: cut_locked(v, tcid, now); break;
    default: break;
  }
  if (state_after == 3 && before != 3) {
    c.have_source = false;   // a new call: the first source heard is followed
    c.sending = true;
    c.voice_start = now;
    c.made = 0;
    c.seq = uint16_t(std::rand());
    c.ts = uint32_t(std::rand());
  } else if (state_after != 3) {
    c.sending = false;
  }
  if (state_after == 0 && before != 0) cut_locked(v, tcid, now);
}

void dsp_voice_due(uint64_t now, const std::function<bool(const std::vector<uint16_t>&)>& put) {
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  for (int t = 0; t < kChannels; ++t) {
    Channel& c = v.ch[t];
    if (!c.sending) continue;
    ns_t period = ns_t(c.ptime) * kMs;
    // a packet is ready once its packet time of sound has been taken
    while (c.voice_start + (c.made + 1) * period <= now) {
      std::vector<uint16_t> rec = make_packet_locked(v, t, c.made);
      if (!put(rec)) c.mic_stats.dropped++;
      c.made++;
    }
  }
}

void dsp_voice_take(const std::vector<uint16_t>& words) {
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  ns_t now = now_ns();
  size_t i = 0;
  while (i + 2 <= words.size()) {
    uint16_t len = words[i];
    int ch = words[i + 1] & 0x7FF;
    size_t wn = (len + 1u) / 2;
    if (len < 4 || i + wn > words.size()) break;
    std::vector<uint8_t> bytes;
    for (size_t k = i + 2; k < i + wn; ++k) {
      bytes.push_back(uint8_t(words[k] >> 8));
      bytes.push_back(uint8_t(words[k]));
    }
    bytes.resize(size_t(len - 4));
    int tcid = ch - 1;
    if (valid(tcid)) {
      v.ch[tcid].spk.records++;
      take_packet_locked(v.ch[tcid], bytes.data(), int(bytes.size()), now);
    }
    i += (wn + 1) & ~size_t(1);
  }
}

void dsp_voice_fill_rxtx(int tcid, std::vector<uint16_t>& words, bool reset) {
  if (!valid(tcid)) return;
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  Channel& c = v.ch[tcid];
  auto put32 = [&](size_t at, uint32_t x) {
    if (at + 1 < words.size()) {
      words[at] = uint16_t(x >> 16);
      words[at + 1] = uint16_t(x);
    }
  };
  put32(0, c.received);
  put32(2, c.mic_stats.packets);
  put32(10, c.spk.jitter);
  put32(14, c.mic_stats.octets);
  put32(28, c.mic_stats.last_timestamp);
  put32(30, c.spk.ext_highest_seq);
  put32(36, c.spk.ssrc);
  put32(40, c.spk.lost);
  put32(48, c.received);
  if (reset) {
    c.have_seq = c.have_transit = false;
    c.received = 0;
    c.jitter = 0;
    c.spk.lost = c.spk.expected = c.spk.ext_highest_seq = c.spk.jitter = 0;
  }
}

void dsp_voice_fill_errors(int tcid, std::vector<uint16_t>& words, bool reset) {
  if (!valid(tcid)) return;
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  Channel& c = v.ch[tcid];
  if (words.size() > 15) {
    words[14] = uint16_t(c.spk.bad_ssrc >> 16);
    words[15] = uint16_t(c.spk.bad_ssrc);
  }
  if (reset) c.spk.bad_ssrc = 0;
}

void dsp_voice_reset() {
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  for (auto& c : v.ch) reset_channel_locked(c, true);
  for (auto& l : v.logged) l.clear();
}

// ------------------------------------------------------------ harness side

void dsp_set_microphone(int tcid, const DspMic& mic) {
  if (!valid(tcid)) return;
  std::vector<int16_t> wav;
  if (mic.kind == DspMic::Wav) {
    if (FILE* f = std::fopen(mic.wav.c_str(), "rb")) {
      std::fseek(f, 44, SEEK_SET);   // past the canonical header
      uint8_t b[2];
      while (std::fread(b, 1, 2, f) == 2) wav.push_back(int16_t(b[0] | (b[1] << 8)));
      std::fclose(f);
    }
  }
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  v.ch[tcid].mic = mic;
  v.ch[tcid].wav = std::move(wav);
  v.ch[tcid].wav_pos = 0;
}

DspMicStats dsp_mic_stats(int tcid) {
  if (!valid(tcid)) return {};
  std::lock_guard<std::mutex> lk(V().mx);
  return V().ch[tcid].mic_stats;
}

DspSpeakerStats dsp_speaker_stats(int tcid) {
  if (!valid(tcid)) return {};
  std::lock_guard<std::mutex> lk(V().mx);
  return V().ch[tcid].spk;
}

double dsp_speaker_tone(int tcid, int freq, int ms) {
  if (!valid(tcid) || ms <= 0) return 0;
  std::vector<int16_t> s;
  {
    std::lock_guard<std::mutex> lk(V().mx);
    const std::deque<int16_t>& h = V().ch[tcid].heard;
    size_t n = std::min(h.size(), size_t(kRate * ms / 1000));
    s.assign(h.end() - long(n), h.end());
  }
  if (s.size() < 80) return 0;
  double energy = 0;
  for (int16_t x : s) energy += double(x) * x;
  if (energy <= 0) return 0;
  goertzel_descriptor_t d;
  make_goertzel_descriptor(&d, float(freq), int(s.size()));
  goertzel_state_t g;
  goertzel_init(&g, &d);
  goertzel_update(&g, s.data(), int(s.size()));
  double power = goertzel_result(&g);
  // a pure sine of the bin's frequency gives power = N * energy (spandsp's
  // result is twice the squared magnitude)
  double share = power / (double(s.size()) * energy);
  return share > 1 ? 1 : share;
}

std::string dsp_speaker_digits(int tcid) {
  if (!valid(tcid)) return {};
  std::lock_guard<std::mutex> lk(V().mx);
  return V().ch[tcid].digits;
}

std::vector<DspEvent> dsp_speaker_events(int tcid) {
  if (!valid(tcid)) return {};
  std::lock_guard<std::mutex> lk(V().mx);
  return V().ch[tcid].events;
}

bool dsp_speaker_wav(int tcid, const std::string& path) {
  if (!valid(tcid)) return false;
  std::lock_guard<std::mutex> lk(V().mx);
  Channel& c = V().ch[tcid];
  if (c.wav_out) std::fclose(c.wav_out);
  c.wav_out = nullptr;
  c.wav_bytes = 0;
  if (path.empty()) return true;
  c.wav_out = std::fopen(path.c_str(), "wb");
  if (!c.wav_out) return false;
  wav_header(c.wav_out, 0);
  return true;
}

ns_t dsp_speaker_last_at(int tcid, uint16_t* seq) {
  if (!valid(tcid)) return 0;
  std::lock_guard<std::mutex> lk(V().mx);
  if (seq) *seq = V().ch[tcid].last_seq_heard;
  return V().ch[tcid].last_at;
}

void dsp_speaker_clear(int tcid) {
  if (!valid(tcid)) return;
  std::lock_guard<std::mutex> lk(V().mx);
  Channel& c = V().ch[tcid];
  c.spk = DspSpeakerStats();
  c.have_seq = c.have_transit = c.have_source = false;
  c.received = 0;
  c.jitter = 0;
  c.heard.clear();
  c.digits.clear();
  c.events.clear();
}

std::vector<DspTone> dsp_tone_log() {
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  ns_t now = now_ns();
  for (int t = 0; t < kChannels; ++t) commit_locked(v, t, now);
  return v.log;
}

void dsp_clear_tone_log() {
  Voice& v = V();
  std::lock_guard<std::mutex> lk(v.mx);
  ns_t now = now_ns();
  for (int t = 0; t < kChannels; ++t) commit_locked(v, t, now);
  v.log.clear();
}

void dsp_voice_console_init() {}

}  // namespace sim
