// Decoding of the image files the screens show (BMP, JPEG). Image files can
// come from outside the telephone (downloads, the PC link), so every header
// field, offset, depth, palette and size of a BMP is checked before a pixel is
// read (no product of width, height and depth can overflow), and JPEG goes
// through libjpeg with an error manager that returns instead of ending the
// task. A refused file yields no image and the reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int IMG_MAX_SIDE = 2048;                 // widest and tallest image accepted
constexpr size_t IMG_MAX_FILE = 8u << 20;          // largest file read

struct DecodedImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;   // 0x00RRGGBB, row by row from the top
};

// true with the image, or false with the reason (out untouched).
bool img_decode_bmp(const uint8_t* data, size_t size, DecodedImage* out, std::string* why);
bool img_decode_jpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why);
// By the file's first bytes ("BM", or 0xFF 0xD8).
bool img_decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why);

// A strict decode also refuses a JPEG that libjpeg could only show after
// mending it (data cut short, or corrupt between its markers): a picture
// from outside is shown whole or not at all.
constexpr int IMG_DECODE_STRICT = 1;
bool img_decode_jpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why, int flags);
bool img_decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why, int flags);
