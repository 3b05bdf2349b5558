// What the board and the DSP's voice tell the DSP model, and what the model
// tells its voice. Not for the firmware.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {
// 0 holds the DSP in reset, 1 releases it (from tnetv1050_reset_ctrl).
void dsp_model_reset_line(int level);

// ---- the voice's side, called under the model's lock ----
// A host frame the model accepted, with the channel's state after it.
void dsp_voice_on_frame(int tcid, uint16_t id, const std::vector<uint16_t>& payload, int state_after);
// Everything the host wrote into the host-to-DSP voice FIFO at once.
void dsp_voice_take(const std::vector<uint16_t>& words);
// Fills the receive/transmit statistics answer (52 words); reset clears the counters after.
void dsp_voice_fill_rxtx(int tcid, std::vector<uint16_t>& words, bool reset);
// The error statistics (id 66): the packets dropped for an unexpected SSRC.
void dsp_voice_fill_errors(int tcid, std::vector<uint16_t>& words, bool reset);
// The microphone's packets due by `now`, each handed to `put` (its words);
// `put` answers false when the FIFO has no room (the packet is dropped).
void dsp_voice_due(uint64_t now, const std::function<bool(const std::vector<uint16_t>&)>& put);
// Power-on or a reset of the DSP: every channel silent, every counter zero.
void dsp_voice_reset();
}  // namespace sim
