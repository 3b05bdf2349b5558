// libFuzzer target: arbitrary bytes as an image file for the BMP decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_image_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_entry::bmp_one(data, size) != 0) std::abort();
  return 0;
}
