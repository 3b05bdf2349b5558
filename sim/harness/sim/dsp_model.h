// The simulated voice DSP, as a test or the console works it. The DSP sits
// behind the HPI window (sim/dsp_hpi.h) with 256 KB of its own memory. It
// spins in the host's wait loop until started, then publishes its FIFO
// descriptor through the boot mailbox, tells the host it restarted (with its
// capability words), takes the hardware configuration, reports ready, and
// from then on keeps the state of each voice channel, answers status and
// statistics requests and logs every control frame in both directions.
//
// What the host writes into a host-to-DSP FIFO is taken at once, in the
// writer's own call, when the host moves the FIFO's "in" index; answers are
// queued into the DSP-to-host normal FIFO as room allows. The voice FIFOs,
// the microphone, the speaker and the tone programs are the DSP's voice
// (sim/dsp_voice.h).
//
// Faults on demand: stop consuming, never finish the boot handshake, never
// report ready, a wrong boot record, raw (malformed or oversized) frames and
// any indication the test composes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

// ---- the descriptor the DSP publishes (word addresses) ----
constexpr uint32_t kDspDescriptorWord = 0x9000;  // the boot record's start address
constexpr uint16_t kDspD2hNormalWords = 516;     // DSP-to-host normal FIFO
constexpr uint16_t kDspD2hVoiceWords = 1024;
constexpr uint16_t kDspH2dNormalWords = 520;     // host-to-DSP normal FIFO
constexpr uint16_t kDspH2dVoiceWords = 1024;

// ---- the frame log ----
struct DspFrame {
  ns_t at = 0;
  bool to_dsp = false;          // true: written by the host
  uint16_t length = 0;          // word 0: payload bytes + 8
  uint16_t channel_word = 0;    // word 1
  uint16_t id = 0;              // word 2
  int tcid = 0;                 // channel field - 1 (255 for field 0)
  std::vector<uint16_t> payload;
};
std::vector<DspFrame> dsp_frames();
// Only the host's frames (to_dsp) with that id, oldest first.
std::vector<DspFrame> dsp_frames_to_dsp(uint16_t id);
void dsp_clear_frames();

// ---- state ----
enum class DspState { Reset, Halted, Running, Booted, Ready };
DspState dsp_state();
// Channel states as the DSP keeps them: 0 closed, 1 idle, 2 DTMF, 3 voice.
int dsp_channel_state(int tcid);
int dsp_boot_count();            // handshakes completed since power-on
int dsp_reset_pulses();          // releases of the reset line since power-on
bool dsp_running();              // the control register's run bit
uint32_t dsp_register(uint32_t addr);  // the last value written to a subsystem register
uint32_t dsp_register_writes(uint32_t addr);
// A word of the DSP's memory (word address).
uint16_t dsp_peek(uint32_t word_addr);
void dsp_poke(uint32_t word_addr, uint16_t value);
// 32-bit window accesses since power-on (reads + writes).
uint64_t dsp_hpi_accesses();

// ---- the downloaded program ----
// One section of a DSP program as it should stand in memory.
struct DspSection { uint32_t word_addr; std::vector<uint16_t> words; };
// Compares the DSP's memory, as it was when the host started it, with the
// sections. Empty when every word agrees, else the first differences.
std::string dsp_compare_download(const std::vector<DspSection>& sections);
// Words written into the DSP's memory while it was held (halted or in the
// wait loop) since the last release of the reset line.
uint32_t dsp_downloaded_words();

// ---- capabilities sent with the restart indication (26 words) ----
void dsp_set_capabilities(const std::vector<uint16_t>& words);
std::vector<uint16_t> dsp_default_capabilities();

// ---- faults ----
// The DSP stops taking frames from the host-to-DSP FIFOs; the next reset of
// the DSP clears this unless `persistent`.
void dsp_set_stop_consuming(bool stop, bool persistent = false);
// The boot handshake never reports status 5.
void dsp_set_never_boot(bool never);
// The DSP never sends the ready indication after hw_config.
void dsp_set_never_ready(bool never);
// The boot record the DSP writes (normally options 0, version 0x100); from
// the `after_boots`-th handshake on (0 = the next one).
void dsp_set_boot_record(uint16_t options, uint16_t version, int after_boots = 0);
// Puts raw words into the DSP-to-host normal FIFO as they are (a frame the
// test composes, malformed or not). False when they do not fit now.
bool dsp_inject_raw(const std::vector<uint16_t>& words);
// Sends a well-formed DSP-to-host message (channel field tcid + 1, or 0 for 255).
void dsp_send_message(int tcid, uint16_t id, const std::vector<uint16_t>& payload);
void dsp_send_error_indication(int tcid, uint16_t cause, uint16_t errnum);
void dsp_send_alarm_indication(int tcid, uint16_t w0, uint16_t w1);
// Messages waiting for room in the DSP-to-host FIFO.
int dsp_pending_messages();

// ---- console ----
// Registers the console command "dspsim" (state, frames, faults).
void dsp_console_init();

}  // namespace sim
