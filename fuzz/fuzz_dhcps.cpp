// libFuzzer target: arbitrary bytes as a request to the PC port's DHCP server.
#include <cstdlib>

#include "fuzz/fuzz_dhcps.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("dhcps");
  if (!fuzz_entry::dhcps_world_start()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dhcps_request_one(data, size) != 0) std::abort();
  return 0;
}
