// What the board tells the DSP model: the level of the DSP's reset line.
// Not for the firmware.
#pragma once

namespace sim {
// 0 holds the DSP in reset, 1 releases it (from tnetv1050_reset_ctrl).
void dsp_model_reset_line(int level);
}  // namespace sim
