// libFuzzer target: arbitrary bytes as the string database /configs/qstr.bin.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_entries.h"
#include "sim/sim.h"
#include "sim/volume.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_qstr_XXXXXX";
  // mkdtemp replaces the X's inside t itself, so it must run before the mount path is built from
  // t.
  if (!::mkdtemp(&t[0]) || !sim::volume_mount_host_dir(t + "/configs")) std::abort();
  sim::console_set_echo(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer saves an input only when the process dies, so failed checks must abort.
  if (fuzz_entry::qstr_one(data, size) != 0) std::abort();
  return 0;
}
