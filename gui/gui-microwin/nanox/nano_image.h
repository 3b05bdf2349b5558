// The graphics server's images: image files of the flash volume loaded and
// decoded (BMP, JPEG), their size and pixels, and drawing them scaled into a
// box, at their own size, as a part, or as palette pixels (the built-in
// bitmaps). Drawing goes through the engine, clipped like everything else;
// coordinates are the screen's.
#pragma once
#include <cstdint>

typedef int GR_IMAGE_ID;   // 0: none

struct GR_IMAGE_INFO {
  int id;
  int width, height;
  int planes, bpp;
  int pitch;            // bytes a row of the bits
  int bytesperpixel;
  int compression;
  int palsize;
  uint32_t transcolor;
};

// Opens and decodes a file of the flash volume; 0 (with a console line
// naming the file and the reason) when it cannot be read or is refused.
// With GR_IMAGE_STRICT a JPEG that needed mending is refused too.
constexpr int GR_IMAGE_STRICT = 1;
GR_IMAGE_ID GrLoadImageFromFile(const char* path, int flags);
// The same from bytes in memory.
GR_IMAGE_ID GrLoadImageFromBuffer(const void* data, int size, int flags);
void GrGetImageInfo(GR_IMAGE_ID id, GR_IMAGE_INFO* info);
// The image's pixels, 0x00RRGGBB row by row, or null.
const uint32_t* GrGetImageBits(GR_IMAGE_ID id);
void GrFreeImage(GR_IMAGE_ID id);
// Images loaded and not yet freed (tests).
int GrImageCount();

// Scaled to the box (nearest pixel).
void GrDrawImageToFit(int x, int y, int w, int h, GR_IMAGE_ID id);
// The part from (sx, sy) of the image into the box, unscaled.
void GrImageBlit(int x, int y, int w, int h, GR_IMAGE_ID id, int sx, int sy);
// w x h bytes, each an index 0..15 of the server's 16-colour palette.
void GrAreaPalette(int x, int y, int w, int h, const uint8_t* pixels);
// The server's 16-colour palette (0 black .. 15 white) as 0xRRGGBB.
uint32_t GrPaletteColour(int index);
