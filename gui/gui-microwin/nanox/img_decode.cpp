// The BMP and JPEG decoders (see img_decode.h). BMP layout (little-endian):
// file header "BM", u32 file size, u32 reserved, u32 pixel offset; then the
// info header: u32 header size (12 for the old core header, 40 or more),
// width and height (16-bit in the core header, else signed 32-bit; a negative
// height stores the rows top-down), u16 planes (1), u16 bits a pixel (1, 4,
// 8, 16, 24, 32), u32 compression (0 none, 3 bit fields), u32 image size,
// two resolutions, u32 colours used, u32 important colours; the bit-field
// masks (three u32) follow a 40-byte header; the palette (4 bytes an entry,
// 3 for the core header) follows them; rows are padded to 4 bytes and stored
// bottom-up.
#include "gui/gui-microwin/nanox/img_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

bool refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// A colour mask's shift and width; false for an empty or broken mask.
bool mask_shape(uint32_t mask, int* shift, int* bits) {
  if (!mask) return false;
  int s = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++s;
  }
  int b = 0;
  while (mask & 1u) {
    mask >>= 1;
    ++b;
  }
  if (mask) return false;  // not one run of bits
  *shift = s;
  *bits = b;
  return true;
}

uint32_t scale_to_8(uint32_t v, int bits) {
  if (bits >= 8) return v >> (bits - 8);
  uint32_t max = (1u << bits) - 1;
  return (v * 255u + max / 2) / max;
}

}  // namespace

bool img_decode_bmp(const uint8_t* d, size_t size, DecodedImage* out, std::string* why) {
  if (!d || size < 26) return refuse(why, "too short for a BMP");
  if (d[0] != 'B' || d[1] != 'M') return refuse(why, "not a BMP");
  uint64_t offset = le32(d + 10);
  uint64_t hsize = le32(d + 14);
  if (hsize != 12 && hsize < 40) return refuse(why, "unknown BMP header");
  if (14 + hsize > size) return refuse(why, "BMP header beyond the file");
  int64_t width, height;
  uint32_t planes, bpp, compression = 0, colours_used = 0;
  if (hsize == 12) {
    width = le16(d + 18);
    height = le16(d + 20);
    planes = le16(d + 22);
    bpp = le16(d + 24);
  } else {
    width = (int32_t)le32(d + 18);
    height = (int32_t)le32(d + 22);
    planes = le16(d + 26);
    bpp = le16(d + 28);
    compression = le32(d + 30);
    colours_used = le32(d + 46);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1) return refuse(why, "BMP planes not 1");
  if (width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE)
    return refuse(why, "BMP size out of range");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return refuse(why, "BMP depth not supported");
  if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32)))
    return refuse(why, "BMP compression not supported");
  if (top_down && hsize == 12) return refuse(why, "BMP core header cannot be top-down");

  // bit fields: after a 40-byte header as three words, inside a larger one
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  uint64_t after_header = 14 + hsize;
  if (compression == 3) {
    uint64_t at = hsize == 40 ? after_header : 14 + 40;
    if (at + 12 > size) return refuse(why, "BMP bit fields beyond the file");
    for (int i = 0; i < 3; ++i) masks[i] = le32(d + at + 4 * i);
    if (hsize == 40) after_header += 12;
  }
  int shift[3], bits[3];
  for (int i = 0; i < 3; ++i)
    if (!mask_shape(masks[i], &shift[i], &bits[i])) return refuse(why, "BMP bit field broken");

  // the palette
  uint32_t palette[256] = {0};
  uint64_t entries = 0;
  if (bpp <= 8) {
    uint64_t most = 1ull << bpp;
    entries = colours_used ? colours_used : most;
    if (entries > most) return refuse(why, "BMP palette larger than its depth allows");
    uint64_t esize = hsize == 12 ? 3 : 4;
    if (after_header + entries * esize > size) return refuse(why, "BMP palette beyond the file");
    if (after_header + entries * esize > offset) return refuse(why, "BMP palette overlaps the pixels");
    for (uint64_t i = 0; i < entries; ++i) {
      const uint8_t* e = d + after_header + i * esize;
      palette[i] = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
    }
  }
  if (offset < after_header) return refuse(why, "BMP pixels overlap the header");
  uint64_t stride = ((uint64_t)width * bpp + 31) / 32 * 4;
  if (offset > size || stride * (uint64_t)height > size - offset) return refuse(why, "BMP pixels beyond the file");

  DecodedImage img;
  img.width = (int)width;
  img.height = (int)height;
  img.pixels.resize((size_t)width * (size_t)height);
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = d + offset + (uint64_t)row * stride;
    int64_t y = top_down ? row : height - 1 - row;
    uint32_t* dst = img.pixels.data() + (size_t)y * (size_t)width;
    for (int64_t x = 0; x < width; ++x) {
      uint32_t c;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          uint64_t bit = (uint64_t)x * bpp;
          uint32_t v = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          if (v >= entries) return refuse(why, "BMP pixel outside the palette");
          c = palette[v];
          break;
        }
        case 24:
          c = (uint32_t)src[x * 3 + 2] << 16 | (uint32_t)src[x * 3 + 1] << 8 | src[x * 3];
          break;
        default: {
          uint32_t v = bpp == 16 ? le16(src + x * 2) : le32(src + x * 4);
          uint32_t r = scale_to_8((v & masks[0]) >> shift[0], bits[0]);
          uint32_t g = scale_to_8((v & masks[1]) >> shift[1], bits[1]);
          uint32_t b = scale_to_8((v & masks[2]) >> shift[2], bits[2]);
          c = r << 16 | g << 8 | b;
        }
      }
      dst[x] = c;
    }
  }
  *out = std::move(img);
  return true;
}

namespace {
// libjpeg's errors come here: back to the decoder instead of exit().
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->text);
  longjmp(e->back, 1);
}
void jpeg_quiet(j_common_ptr) {}

// Everything the decoder allocates lives in this frame before setjmp, so the
// jump back skips no destructor.
bool decode_jpeg(const uint8_t* data, size_t size, DecodedImage* img, std::string* why, int flags) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&err, 0, sizeof err);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.output_message = jpeg_quiet;
  std::vector<uint8_t>& line = *new std::vector<uint8_t>();
  volatile bool created = false;
  if (setjmp(err.back)) {
    if (created) jpeg_destroy_decompress(&cinfo);
    delete &line;
    if (why) *why = std::string("JPEG refused: ") + err.text;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  created = true;
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), (unsigned long)size);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(err.text, sizeof err.text, "no image");
    longjmp(err.back, 1);
  }
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > (unsigned)IMG_MAX_SIDE ||
      cinfo.image_height > (unsigned)IMG_MAX_SIDE) {
    std::snprintf(err.text, sizeof err.text, "size out of range");
    longjmp(err.back, 1);
  }
  cinfo.out_color_space = JCS_RGB;
  cinfo.mem->max_memory_to_use = 64L << 20;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    std::snprintf(err.text, sizeof err.text, "colour space not supported");
    longjmp(err.back, 1);
  }
  img->width = (int)cinfo.output_width;
  img->height = (int)cinfo.output_height;
  img->pixels.assign((size_t)img->width * (size_t)img->height, 0);
  line.resize((size_t)cinfo.output_width * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {line.data()};
    size_t y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    uint32_t* dst = img->pixels.data() + y * (size_t)img->width;
    for (int x = 0; x < img->width; ++x)
      dst[x] = (uint32_t)line[(size_t)x * 3] << 16 | (uint32_t)line[(size_t)x * 3 + 1] << 8 | line[(size_t)x * 3 + 2];
  }
  jpeg_finish_decompress(&cinfo);
  if ((flags & IMG_DECODE_STRICT) && err.mgr.num_warnings > 0) {
    // libjpeg mended the data (a cut-short file gets grey rows): refused
    std::snprintf(err.text, sizeof err.text, "damaged data (%ld repairs)", err.mgr.num_warnings);
    longjmp(err.back, 1);
  }
  jpeg_destroy_decompress(&cinfo);
  delete &line;
  return true;
}
}  // namespace

bool img_decode_jpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why) {
  return img_decode_jpeg(data, size, out, why, 0);
}

bool img_decode_jpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why, int flags) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return refuse(why, "not a JPEG");
  DecodedImage* img = new DecodedImage();
  bool ok = decode_jpeg(data, size, img, why, flags);
  if (ok) *out = std::move(*img);
  delete img;
  return ok;
}

bool img_decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why) {
  return img_decode(data, size, out, why, 0);
}

bool img_decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why, int flags) {
  if (data && size >= 2 && data[0] == 'B' && data[1] == 'M') return img_decode_bmp(data, size, out, why);
  if (data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return img_decode_jpeg(data, size, out, why, flags);
  return refuse(why, "neither BMP nor JPEG");
}
