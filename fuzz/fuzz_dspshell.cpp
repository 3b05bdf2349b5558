// libFuzzer target: arbitrary text as the words of a "dsp" console command.
#include <cstdlib>

#include "fuzz/fuzz_dspshell.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("dspshell");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dsp_shell_cmd_one(data, size) != 0) std::abort();
  return 0;
}
