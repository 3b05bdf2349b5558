// libFuzzer target: arbitrary bytes as a DHCP server's reply to the client.
#include <cstdlib>

#include "fuzz/fuzz_dhcp.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sim::console_set_echo(false);
  sim::clock_set_manual(true);  // as the tests: the clock moves only when told
  sim::kernel_reset();
  sim::kernel_start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::dhcp_reply_one(data, size) != 0) std::abort();
  return 0;
}
