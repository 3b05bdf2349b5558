// libFuzzer target: arbitrary bytes as an INI file of the configuration tree.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_entries.h"
#include "sim/sim.h"
#include "sim/volume.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_ini_XXXXXX";
  if (!::mkdtemp(&t[0]) || !sim::volume_mount_host_dir(t + "/configs")) std::abort();
  sim::console_set_echo(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::ini_one(data, size) != 0) std::abort();
  return 0;
}
