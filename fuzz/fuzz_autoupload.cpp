// libFuzzer target: arbitrary bytes as what a management client sends to the
// auto-upload service on one connection.
#include <cstdlib>

#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("autoupload");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::upld_one(data, size) != 0) std::abort();
  return 0;
}
