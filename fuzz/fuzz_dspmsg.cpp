// libFuzzer target: arbitrary bytes as the DSP's control messages as one block of the DSP-to-host FIFO.
#include <cstdlib>

#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("dspmsg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dsp_msg_one(data, size) != 0) std::abort();
  return 0;
}
