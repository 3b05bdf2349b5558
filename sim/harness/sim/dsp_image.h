// The simulated DSP's program as it is kept in flash: a DSP image in the
// layout the telephone's loader reads (FlashImageHeader, a second
// FlashImageHeader, one image header, its overlay table with the core code,
// the capability page and a description), built from the sections the
// program puts into DSP memory. The DSP model can then compare what the
// host downloaded with these sections (sim/dsp_model.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/dsp_model.h"

namespace sim {

struct DspImageSpec {
  uint32_t image_id = 0x00010001;
  std::vector<DspSection> sections;
  std::vector<uint16_t> ipage;       // 25 capability words
  std::string description = "Simulated voice DSP\nsim/dsp_image\nflashtool dspimage";
  uint32_t outer_options = 4;        // FlashImageHeader options (bit 0 compressed, bit 2 DSP)
  bool inner_header = true;
  uint32_t inner_options = 4;
  uint32_t core_flags = 0;           // 16-bit units, big-endian
};

// Three sections (one in the low 16 KB, one above it, one above 128 KB of
// DSP memory) of `words` words each, filled from `seed`, and a capability
// page matching the model's default capabilities.
DspImageSpec dsp_image_default(uint32_t words = 2048, uint32_t seed = 1);
// The image bytes.
std::vector<uint8_t> dsp_image_build(const DspImageSpec& spec);
// Byte offsets in the built image (for tests that damage it on purpose).
struct DspImageLayout {
  size_t inner, header, overlay_table, ipage, description, core, checksum;
};
DspImageLayout dsp_image_layout(const DspImageSpec& spec);

}  // namespace sim
