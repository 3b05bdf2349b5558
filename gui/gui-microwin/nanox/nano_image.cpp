// The server's image table and image drawing (see nano_image.h).
#include "gui/gui-microwin/nanox/nano_image.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui-microwin/drivers/scr_veld.h"
#include "gui/gui-microwin/engine/gr_engine.h"
#include "gui/gui-microwin/nanox/img_decode.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// Loads image files or buffers into a table of decoded 32-bit pictures and draws them through the
// engine. Both loaders pass the bytes to img_decode and store an accepted picture under a new id,
// which the info, pixel and drawing calls then look up. The table owns the pixels until
// GrFreeImage. The two image drawing calls cut their loops to the screen first and send one row at
// a time to GdArea, which applies the clip region; palette bitmaps need no table entry and go out
// point by point.
std::map<GR_IMAGE_ID, std::unique_ptr<DecodedImage>> g_images;
GR_IMAGE_ID g_next = 1;

const DecodedImage* find(GR_IMAGE_ID id) {
  auto it = g_images.find(id);
  return it == g_images.end() ? nullptr : it->second.get();
}

GR_IMAGE_ID keep(DecodedImage&& img) {
  GR_IMAGE_ID id = g_next++;
  if (g_next <= 0) g_next = 1;
  g_images[id] = std::make_unique<DecodedImage>(std::move(img));
  return id;
}

// the standard 16 colours of the server's palette
const uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
}  // namespace

GR_IMAGE_ID GrLoadImageFromBuffer(const void* data, int size, int) {
  DecodedImage img;
  std::string why;
  // size is tested first because a negative int cast to size_t would become a huge length; this
  // case leaves why blank, which is printed as "empty".
  if (size <= 0 || !img_decode(static_cast<const uint8_t*>(data), (size_t)size, &img, &why)) {
    vx::printf("[image] refused: %s\n", why.empty() ? "empty" : why.c_str());
    return 0;
  }
  return keep(std::move(img));
}

GR_IMAGE_ID GrLoadImageFromFile(const char* path, int flags) {
  if (!path) return 0;
  int fd = q_io_fs_open(path, 0, 0666);
  if (fd < 0) {
    vx::printf("[image] %s: cannot open\n", path);
    return 0;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    int n = q_io_fs_read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Tested after each chunk, so an oversized file stops the loop at most 4096 bytes past the
    // limit; exactly IMG_MAX_FILE bytes still pass.
    if (bytes.size() > IMG_MAX_FILE) break;
  }
  q_io_fs_close(fd);
  if (bytes.size() > IMG_MAX_FILE) {
    vx::printf("[image] %s: larger than %u bytes\n", path, (unsigned)IMG_MAX_FILE);
    return 0;
  }
  DecodedImage img;
  std::string why;
  int decode = (flags & GR_IMAGE_STRICT) ? IMG_DECODE_STRICT : 0;
  if (!img_decode(bytes.data(), bytes.size(), &img, &why, decode)) {
    vx::printf("[image] %s: %s\n", path, why.c_str());
    return 0;
  }
  return keep(std::move(img));
}

void GrGetImageInfo(GR_IMAGE_ID id, GR_IMAGE_INFO* info) {
  if (!info) return;
  *info = GR_IMAGE_INFO{};
  const DecodedImage* img = find(id);
  if (!img) return;
  info->id = id;
  info->width = img->width;
  info->height = img->height;
  info->planes = 1;
  info->bpp = 32;
  info->bytesperpixel = 4;
  info->pitch = img->width * 4;
}

// The pointer stays valid until this id is freed; loading other images does not move the pixels.
const uint32_t* GrGetImageBits(GR_IMAGE_ID id) {
  const DecodedImage* img = find(id);
  return img ? img->pixels.data() : nullptr;
}

void GrFreeImage(GR_IMAGE_ID id) { g_images.erase(id); }
int GrImageCount() { return (int)g_images.size(); }

void GrDrawImageToFit(int x, int y, int w, int h, GR_IMAGE_ID id) {
  const DecodedImage* img = find(id);
  if (!img || w <= 0 || h <= 0) return;
  // only the rows and columns of the box that lie on the screen
  int j0 = std::max(0, -y), j1 = std::min(h, SCR_HEIGHT - y);
  // With x = -10 and w = 50, columns 10 to 49 remain.
  int i0 = std::max(0, -x), i1 = std::min(w, SCR_WIDTH - x);
  if (j0 >= j1 || i0 >= i1) return;
  std::vector<uint32_t> row((size_t)(i1 - i0));
  for (int j = j0; j < j1; ++j) {
    // j < h keeps the source row below img->height: a picture 100 rows high in a box of 50 takes
    // row 20 for j = 10. The product is 64-bit so that a large j cannot overflow it.
    const uint32_t* src = img->pixels.data() + (size_t)((int64_t)j * img->height / h) * (size_t)img->width;
    for (int i = i0; i < i1; ++i) row[(size_t)(i - i0)] = src[(int64_t)i * img->width / w];
    GdArea(x + i0, y + j, i1 - i0, 1, row.data(), i1 - i0);
  }
}

void GrImageBlit(int x, int y, int w, int h, GR_IMAGE_ID id, int sx, int sy) {
  const DecodedImage* img = find(id);
  if (!img || w <= 0 || h <= 0) return;
  // only the part that lies inside the image
  int x0 = std::max(0, -sx), y0 = std::max(0, -sy);
  // An image 100 wide with sx = 90 leaves 10 columns of a box 20 wide.
  int x1 = std::min(w, img->width - sx), y1 = std::min(h, img->height - sy);
  // and of that, what lies on the screen
  x0 = std::max(x0, -x);
  y0 = std::max(y0, -y);
  x1 = std::min(x1, SCR_WIDTH - x);
  y1 = std::min(y1, SCR_HEIGHT - y);
  if (x0 >= x1 || y0 >= y1) return;
  for (int j = y0; j < y1; ++j)
    GdArea(x + x0, y + j, x1 - x0, 1, img->pixels.data() + (size_t)(sy + j) * img->width + (sx + x0), x1 - x0);
}

// The mask keeps any index inside the 16 entries: 16 gives entry 0.
uint32_t GrPaletteColour(int index) { return kPalette[index & 15]; }

void GrAreaPalette(int x, int y, int w, int h, const uint8_t* pixels) {
  if (!pixels) return;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) GdPoint(x + i, y + j, kPalette[pixels[(size_t)j * w + i] & 15]);
}
