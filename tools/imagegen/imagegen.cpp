// Host tool of the build: draws the pictures the screens load from
// /configs/images and writes them into the fresh /configs tree (configs-seed):
// BMP files written field by field (24 bits, bottom-up rows padded to four
// bytes), JPEG files through libjpeg. Each picture is one row of the table,
// at the size the screens' coordinates give it; the rows come from the
// files rows_*.cpp (imagegen.h).
//
// usage: imagegen SEED-DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

// libjpeg needs size_t and FILE first
#include <jpeglib.h>

#include "imagegen.h"

namespace imagegen {
namespace {
std::vector<void (*)(Rows&)>& files() {
  static std::vector<void (*)(Rows&)> f;
  return f;
}
}  // namespace

RowsFile::RowsFile(void (*add)(Rows& rows)) { files().push_back(add); }

Rows all_rows() {
  Rows rows;
  for (auto add : files()) add(rows);
  return rows;
}
}  // namespace imagegen

namespace {
using namespace imagegen;
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// File header, 40-byte info header, then the rows bottom-up.
std::vector<uint8_t> bmp24(const Picture& p) {
  uint32_t stride = ((uint32_t)p.w * 3 + 3) / 4 * 4;
  uint32_t pixels = stride * (uint32_t)p.h;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, 14 + 40 + pixels);  // file size
  put32(b, 0);                 // reserved
  put32(b, 14 + 40);           // pixel offset
  put32(b, 40);                // info header size
  put32(b, (uint32_t)p.w);
  put32(b, (uint32_t)p.h);     // positive: bottom-up
  put16(b, 1);                 // planes
  put16(b, 24);                // bits a pixel
  put32(b, 0);                 // no compression
  put32(b, pixels);
  put32(b, 2835);              // 72 dpi in pixels a metre
  put32(b, 2835);
  put32(b, 0);                 // colours used
  put32(b, 0);                 // important colours
  for (int y = p.h - 1; y >= 0; --y) {
    size_t start = b.size();
    for (int x = 0; x < p.w; ++x) {
      uint32_t c = p.px[(size_t)y * p.w + x];
      b.push_back((uint8_t)c);
      b.push_back((uint8_t)(c >> 8));
      b.push_back((uint8_t)(c >> 16));
    }
    while (b.size() - start < stride) b.push_back(0);
  }
  return b;
}

std::vector<uint8_t> jpeg(const Picture& p) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = (JDIMENSION)p.w;
  c.image_height = (JDIMENSION)p.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row((size_t)p.w * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < p.w; ++x) {
      uint32_t v = p.px[(size_t)c.next_scanline * p.w + x];
      row[(size_t)x * 3] = (uint8_t)(v >> 16);
      row[(size_t)x * 3 + 1] = (uint8_t)(v >> 8);
      row[(size_t)x * 3 + 2] = (uint8_t)v;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

bool make_dirs(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') {
      std::string d = path.substr(0, i);
      if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagegen SEED-DIR\n");
    return 2;
  }
  // two files drawing one path would leave the last one's picture
  std::set<std::string> seen;
  for (const Row& r : all_rows()) {
    if (!seen.insert(r.path).second) {
      std::fprintf(stderr, "imagegen: %s is drawn twice\n", r.path.c_str());
      return 1;
    }
    std::string path = std::string(argv[1]) + "/" + r.path;
    Picture p = r.draw();
    std::vector<uint8_t> bytes = r.as_jpeg ? jpeg(p) : bmp24(p);
    if (!make_dirs(path)) {
      std::fprintf(stderr, "imagegen: cannot make the folders of %s\n", path.c_str());
      return 1;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "imagegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
