// libFuzzer target: arbitrary bytes as what a management client sends to the
// auto-upload service on one connection.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_receive_entries.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_autoupload_XXXXXX";
  if (!::mkdtemp(&t[0])) std::abort();
  sim::console_set_echo(false);
  sim::clock_set_manual(true);  // as the tests: the clock moves only when told
  sim::kernel_reset();
  sim::kernel_start_services();
  if (!fuzz_entry::receive_world_start(t)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::upld_one(data, size) != 0) std::abort();
  return 0;
}
