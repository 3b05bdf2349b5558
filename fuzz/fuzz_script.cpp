// libFuzzer target: arbitrary bytes as the download script of an upgrade.
#include <cstdlib>

#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("script");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::script_one(data, size) != 0) std::abort();
  return 0;
}
