// libFuzzer target: arbitrary bytes as an upgrade file, its prefix and header checked for every kind of image.
#include <cstdlib>

#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("upgradefile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::upgrade_file_one(data, size) != 0) std::abort();
  return 0;
}
