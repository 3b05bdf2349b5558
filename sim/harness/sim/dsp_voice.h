// The simulated DSP's voice, as a test or the console works it: in voice
// state a channel's microphone (silence, a sine, a DTMF pair or a WAV file)
// becomes one complete RTP packet every packet time in the DSP-to-host voice
// FIFO, and what the host writes into the host-to-DSP voice FIFO is decoded
// into the channel's speaker, which keeps the RFC 3550 receive counters, a
// tone detector, a DTMF detector, the telephone events it was sent and an
// optional WAV dump. Tone programs sent with tone_on2 become a time-stamped
// tone log, and those meant for the network are mixed into the microphone.
//
// G.711 and G.722 coding, the tones and their detection are spandsp's,
// G.729 coding is bcg729's; the other codecs (G.723.1 and iLBC, which have no
// coding library in Debian, and G.726, which the telephone never selects)
// are frames of the right size that carry no sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

// ---- the microphone ----
struct DspMic {
  enum Kind { Silence, Sine, Dtmf, Wav } kind = Silence;
  int f1 = 0, f2 = 0;     // Hz (Sine: f1; Dtmf: both)
  int amplitude = 8000;   // linear peak of each frequency
  std::string wav;        // Wav: a 16-bit mono 8 kHz file, played in a loop
};
void dsp_set_microphone(int tcid, const DspMic& mic);

// ---- what the microphone sent ----
struct DspMicStats {
  uint32_t packets = 0, octets = 0, dropped = 0;   // dropped: the FIFO had no room
  uint32_t ssrc = 0;
  int payload_type = -1;
  int ptime = 0;
  uint16_t last_seq = 0;
  uint32_t last_timestamp = 0;
};
DspMicStats dsp_mic_stats(int tcid);

// ---- the speaker ----
struct DspSpeakerStats {
  uint32_t records = 0;        // voice records the host wrote for the channel
  uint32_t packets = 0;        // RTP packets among them (voice and events)
  uint32_t ssrc = 0;           // of the last packet
  int payload_type = -1;       // of the last voice packet
  uint32_t ext_highest_seq = 0;
  uint32_t expected = 0, lost = 0;   // RFC 3550 A.3
  uint32_t jitter = 0;               // RFC 3550 A.8, timestamp units
  uint32_t malformed = 0;
  // Packets of another SSRC than the source the speaker follows (the first
  // one heard in a call, until it has been silent a second): not played,
  // not in the receive figures; the DSP's error statistics report them.
  uint32_t bad_ssrc = 0;
};
DspSpeakerStats dsp_speaker_stats(int tcid);
// The share (0 to 1) of the speaker's power over its last `ms` that lies at
// `freq` (a Goertzel bin against the whole power); 0 when it heard nothing.
double dsp_speaker_tone(int tcid, int freq, int ms = 200);
// The DTMF digits the speaker's detector found since the last clear.
std::string dsp_speaker_digits(int tcid);
// Telephone events (RFC 2833) received, one entry per packet.
struct DspEvent { uint16_t seq; uint32_t timestamp; bool marker; int event; bool end; int volume; int duration; };
std::vector<DspEvent> dsp_speaker_events(int tcid);
// Dumps what the speaker plays from now on to a WAV file (empty: stop).
bool dsp_speaker_wav(int tcid, const std::string& path);
// When the last record for a channel reached the speaker (0: never), and
// the sequence number of the packet in it.
ns_t dsp_speaker_last_at(int tcid, uint16_t* seq = nullptr);
void dsp_speaker_clear(int tcid);

// ---- tone programs ----
struct DspTone {
  ns_t at;
  int tcid;
  std::vector<int> freqs;   // sounding from `at` on; empty: silence
};
// Every change of the sounding frequencies, oldest first.
std::vector<DspTone> dsp_tone_log();
void dsp_clear_tone_log();

// Registers the console command "voicesim".
void dsp_voice_console_init();

}  // namespace sim
