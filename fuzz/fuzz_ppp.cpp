// libFuzzer target: arbitrary frames and time steps into the PPP-over-Ethernet
// link in each phase, from discovery to IPCP open.
#include <cstdlib>

#include "fuzz/fuzz_ppp.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("ppp");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::ppp_link_one(data, size) != 0) std::abort();
  return 0;
}
