// Internals shared by the synthesizer chip model and the sound middleware's
// stand-in: the chip tells the middleware when a soft reset stopped its
// sequencer. Not for the firmware.
#pragma once
#include <functional>

namespace sim {
namespace synth {
// Called (outside the chip's lock) after every sequencer reset of the chip.
void set_chip_reset_listener(std::function<void()> fn);
}  // namespace synth
}  // namespace sim
