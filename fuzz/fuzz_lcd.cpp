// libFuzzer target: arbitrary bytes as the display command stream of the
// PBX's LCD message (byte 0 the starting write cursor).
#include <cstdlib>

#include "fuzz/fuzz_lcd.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sim::console_set_echo(false);  // the interpreter's assertions stay off the terminal
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::lcd_one(data, size) != 0) std::abort();
  return 0;
}
