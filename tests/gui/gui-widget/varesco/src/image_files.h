// Image files for the image tests, written field by field: BMP of every
// depth the decoder takes (with palette or bit fields, bottom-up or
// top-down) and JPEG through libjpeg, plus the damaged forms of a table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace image_files {

struct Bmp {
  int width = 2, height = 2;
  int bpp = 24;
  bool top_down = false;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;      // 0xRRGGBB
  std::vector<uint32_t> masks;        // bit fields (compression 3)
  std::vector<uint32_t> pixels;       // colours (24/32 bits) or palette indexes / raw values, top row first
  int32_t colours_used = -1;          // -1: the palette's size
};

std::vector<uint8_t> bmp(const Bmp& b);
// A width x height JPEG of the pixels (0xRRGGBB, top row first).
std::vector<uint8_t> jpeg(int width, int height, const std::vector<uint32_t>& pixels, int quality = 95);

void put16(std::vector<uint8_t>& v, size_t at, uint32_t value);
void put32(std::vector<uint8_t>& v, size_t at, uint32_t value);

}  // namespace image_files
