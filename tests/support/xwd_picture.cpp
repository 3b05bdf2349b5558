/*
 * Checks an xwd dump's header and sizes, then turns each 32-bit pixel into three RGB bytes using
 * the file's own colour masks.
 */
#include "support/xwd_picture.h"

#include <fstream>
#include <iterator>

#include "sim/window_proto.h"

bool read_xwd(const std::string& path, Picture* out, std::string* why) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Does no bounds check, so it may be called only after the size test below: 25 words are 100
  // bytes.
  auto word = [&](int i) { return window_proto::get_be32(&d[(size_t)i * 4]); };
  if (d.size() < 100) return *why = "short file", false;
  uint32_t header = word(0), format = word(2), w = word(4), h = word(5), order = word(7), bpp = word(11),
           bpl = word(12), rmask = word(14), gmask = word(15), bmask = word(16), ncolors = word(19);
  if (word(1) != 7 || format != 2 || bpp != 32) return *why = "not a 32-bit ZPixmap", false;
  // The header length covers the window's name; each colour map entry takes 12 bytes.
  size_t data = header + (size_t)ncolors * 12;
  if (d.size() < data + (size_t)bpl * h) return *why = "short pixel data", false;
  // Counts the zero bits below a mask: 0xFF00 gives 8, and an empty mask gives 0.
  auto shift = [](uint32_t m) { int s = 0; while (m && !(m & 1)) { m >>= 1; ++s; } return s; };
  out->w = (int)w;
  out->h = (int)h;
  out->rgb.resize((size_t)w * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Rows lie bpl bytes apart, which can exceed w * 4.
      const uint8_t* p = &d[data + (size_t)y * bpl + (size_t)x * 4];
      uint32_t v = order ? window_proto::get_be32(p) : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
      uint8_t* o = &out->rgb[((size_t)y * w + x) * 3];
      o[0] = uint8_t((v & rmask) >> shift(rmask));
      o[1] = uint8_t((v & gmask) >> shift(gmask));
      o[2] = uint8_t((v & bmask) >> shift(bmask));
    }
  return true;
}
