// libFuzzer target: arbitrary bytes as the DSP image in the flash section DSP.
#include <cstdlib>

#include "fuzz/fuzz_dsp_image.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sim::console_set_echo(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dsp_image_one(data, size) != 0) std::abort();
  return 0;
}
