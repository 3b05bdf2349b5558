// libFuzzer target: arbitrary texts as the PPPoE fast-reconnection keys of the
// boot environment, read back as the start-up does.
#include <cstdlib>

#include "fuzz/fuzz_pppoe_env.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("pppoeenv");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::pppoe_env_one(data, size) != 0) std::abort();
  return 0;
}
