// Entry functions that feed arbitrary bytes to the image decoders (BMP and
// JPEG) and check what must hold afterwards: a refused file leaves no image
// and names its reason; an accepted one is within the size limits with one
// pixel a position. The libFuzzer targets under fuzz/ call them, and so does
// the replay of the committed corpus among the ordinary tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/gui-microwin/nanox/img_decode.h"

namespace fuzz_entry {

inline int image_checked(bool ok, const DecodedImage& img, const std::string& why) {
  if (!ok) return img.pixels.empty() && !why.empty() ? 0 : 1;
  if (img.width <= 0 || img.height <= 0 || img.width > IMG_MAX_SIDE || img.height > IMG_MAX_SIDE) return 1;
  return img.pixels.size() == (size_t)img.width * (size_t)img.height ? 0 : 1;
}

inline int bmp_one(const uint8_t* data, size_t size) {
  DecodedImage img;
  std::string why;
  bool ok = img_decode_bmp(data, size, &img, &why);
  return image_checked(ok, img, why);
}

inline int jpeg_one(const uint8_t* data, size_t size) {
  DecodedImage img;
  std::string why;
  bool ok = img_decode_jpeg(data, size, &img, &why);
  return image_checked(ok, img, why);
}

}  // namespace fuzz_entry
