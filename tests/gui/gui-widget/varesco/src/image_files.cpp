/*
 * Builds whole BMP and JPEG files in memory from lists of pixels. bmp() appends headers, masks,
 * palette and rows in file order, low byte first, while jpeg() hands libjpeg one row of RGB bytes
 * at a time. put16 and put32 instead overwrite bytes of a finished file, which lets a test damage
 * a single field.
 */
#include "image_files.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// libjpeg needs size_t and FILE first
#include <jpeglib.h>

namespace image_files {

namespace {
void add16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void add32(std::vector<uint8_t>& v, uint32_t x) {
  add16(v, x & 0xFFFF);
  add16(v, x >> 16);
}
}  // namespace

// Overwrites in place and never grows v, so at + 1 must already lie inside it.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = (uint8_t)x;
  v[at + 1] = (uint8_t)(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  put16(v, at, x & 0xFFFF);
  put16(v, at + 2, x >> 16);
}

std::vector<uint8_t> bmp(const Bmp& b) {
  // Rows are padded to whole 4-byte units: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 * 4 = 8
  // bytes.
  size_t stride = ((size_t)b.width * b.bpp + 31) / 32 * 4;
  // Compression 3 reserves 12 bytes for masks, so b.masks must hold three values then and none
  // otherwise, or the pixels miss their offset.
  size_t extra = b.compression == 3 ? 12 : 0;
  size_t pal = b.palette.size() * 4;
  size_t offset = 14 + 40 + extra + pal;
  std::vector<uint8_t> v;
  v.push_back('B');
  v.push_back('M');
  add32(v, (uint32_t)(offset + stride * b.height));
  add32(v, 0);
  add32(v, (uint32_t)offset);
  add32(v, 40);
  add32(v, (uint32_t)b.width);
  add32(v, (uint32_t)(b.top_down ? -b.height : b.height));
  add16(v, 1);
  add16(v, (uint32_t)b.bpp);
  add32(v, b.compression);
  add32(v, (uint32_t)(stride * b.height));
  add32(v, 2835);
  add32(v, 2835);
  add32(v, (uint32_t)(b.colours_used >= 0 ? b.colours_used : (int)b.palette.size()));
  add32(v, 0);
  for (uint32_t m : b.masks) add32(v, m);
  for (uint32_t c : b.palette) {
    v.push_back((uint8_t)c);
    v.push_back((uint8_t)(c >> 8));
    v.push_back((uint8_t)(c >> 16));
    v.push_back(0);
  }
  for (int r = 0; r < b.height; ++r) {
    int y = b.top_down ? r : b.height - 1 - r;
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < b.width; ++x) {
      uint32_t p = b.pixels[(size_t)y * b.width + x];
      switch (b.bpp) {
        case 1: case 4: case 8: {
          size_t bit = (size_t)x * b.bpp;
          // The leftmost pixel takes the high bits: at 4 bits, x = 1 gives bit 4 and shift 0, the
          // low half of byte 0.
          row[bit / 8] |= (uint8_t)(p << (8 - b.bpp - bit % 8));
          break;
        }
        case 16: row[x * 2] = (uint8_t)p; row[x * 2 + 1] = (uint8_t)(p >> 8); break;
        case 24: row[x * 3] = (uint8_t)p; row[x * 3 + 1] = (uint8_t)(p >> 8); row[x * 3 + 2] = (uint8_t)(p >> 16); break;
        case 32: for (int k = 0; k < 4; ++k) row[x * 4 + k] = (uint8_t)(p >> (8 * k)); break;
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

std::vector<uint8_t> jpeg(int width, int height, const std::vector<uint32_t>& pixels, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = (JDIMENSION)width;
  c.image_height = (JDIMENSION)height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row((size_t)width * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[(size_t)c.next_scanline * width + x];
      row[(size_t)x * 3] = (uint8_t)(p >> 16);
      row[(size_t)x * 3 + 1] = (uint8_t)(p >> 8);
      row[(size_t)x * 3 + 2] = (uint8_t)p;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // Copied only after jpeg_finish_compress, which flushes the data and settles mem and size; the
  // buffer is the caller's to free.
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

}  // namespace image_files
