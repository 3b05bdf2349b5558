// libFuzzer target: arbitrary frames as the switch hands them up to the
// 802.1X relay and the supplicant.
#include <cstdlib>

#include "fuzz/fuzz_eapol.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("eapol");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::eapol_one(data, size) != 0) std::abort();
  return 0;
}
