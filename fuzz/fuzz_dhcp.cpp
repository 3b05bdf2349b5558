// libFuzzer target: arbitrary bytes as a DHCP server's reply to the client.
#include <cstdlib>

#include "fuzz/fuzz_dhcp.h"
#include "fuzz/fuzz_receive_entries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_entry::fuzz_process_start("dhcp");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dhcp_reply_one(data, size) != 0) std::abort();
  return 0;
}
