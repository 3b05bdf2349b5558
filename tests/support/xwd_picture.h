// A window's picture as xwd writes it, read into RGB for tests that look at
// a window on an X server.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // three bytes a pixel, line after line
};

// Reads an XWD file (a big-endian header of 25 words, the window's name, the
// colour map, then the pixels in the byte order the header names); false,
// with the reason in *why, for a file that is not a 32-bit ZPixmap.
bool read_xwd(const std::string& path, Picture* out, std::string* why);
