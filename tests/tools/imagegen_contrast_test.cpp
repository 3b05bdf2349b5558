// The pictures the build draws for the screens (imagegen, in the seed of
// /configs): wherever a screen writes its light texts over one of them
// (titles, the clock, the menu indicator), every pixel under the text gives
// the text at least 4.5:1 contrast; where the idle pop-up writes its labels
// over its buttons, the buttons' pictures are empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Bmp {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, top row first
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A 24-bit bottom-up BMP as the generator writes it.
bool read_bmp(const std::string& path, Bmp* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return false;
  uint32_t off = le32(b, 10);
  out->w = (int)le32(b, 18);
  out->h = (int)le32(b, 22);
  size_t stride = ((size_t)out->w * 3 + 3) / 4 * 4;
  if (out->w <= 0 || out->h <= 0 || b.size() < off + stride * (size_t)out->h) return false;
  out->px.resize((size_t)out->w * out->h);
  for (int y = 0; y < out->h; ++y)
    for (int x = 0; x < out->w; ++x) {
      const uint8_t* p = &b[off + stride * (size_t)(out->h - 1 - y) + (size_t)x * 3];
      out->px[(size_t)y * out->w + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  return true;
}

double luminance(uint32_t c) {
  auto lin = [](uint32_t v) {
    double x = (double)(v & 0xFF) / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c >> 16) + 0.7152 * lin(c >> 8) + 0.0722 * lin(c);
}
double contrast(uint32_t a, uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

struct TextArea {
  const char* picture;  // under the seed's images/gui/gui-widget/varesco/
  int x0;               // the columns the text may cover, from x0 on
  std::vector<uint32_t> inks;
};

TEST(GeneratedPictures, TextOverThemHasAtLeastFourAndAHalfToOneContrast) {
  EXPECT_NEAR(contrast(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(contrast(0xFFFFFF, 0xA9CFEA), 1.6, 0.05) << "the old pale title, for scale";
  const TextArea areas[] = {
      {"0/00_popup_title_bg.bmp", 0, {0xFFFFFF}},
      {"1/00_popup_title_bg.bmp", 0, {0xFFFFFF}},
      {"0/00_top_bg.bmp", 0, {0xFFFFFF, 0xC0C5CA}},  // the title, the clock in colour 63
      {"1/00_top_bg.bmp", 0, {0xFFFFFF, 0xD9D7CE}},
      {"0/00_btn_menu_modify.bmp", 15, {0xFBFBFB}},  // the indicator's text right of its sign
      {"1/00_btn_menu_modify.bmp", 15, {0xFBFBFB}},
  };
  const std::string dir = std::string(PHONE_BINARY_DIR) + "/configs-seed/images/gui/gui-widget/varesco/";
  for (const TextArea& a : areas) {
    SCOPED_TRACE(a.picture);
    Bmp b;
    ASSERT_TRUE(read_bmp(dir + a.picture, &b)) << "not built or not a 24-bit BMP";
    double worst = 21;
    uint32_t at = 0;
    for (int y = 0; y < b.h; ++y)
      for (int x = a.x0; x < b.w; ++x)
        for (uint32_t ink : a.inks) {
          double c = contrast(b.px[(size_t)y * b.w + x], ink);
          if (c < worst) worst = c, at = (uint32_t)(y << 16 | x);
        }
    EXPECT_GE(worst, 4.5) << "at x " << (at & 0xFFFF) << ", y " << (at >> 16);
  }
}

// The idle pop-up writes each button's label over the top of its image
// (rows 6 to 38 hold its two lines at most): the drawing stays below them.
TEST(GeneratedPictures, TheIdlePopupButtonsLeaveTheirLabelRowsFree) {
  const std::string dir = std::string(PHONE_BINARY_DIR) + "/configs-seed/images/korvane/app/idle05/";
  for (const char* scheme : {"0/", "1/"})
    for (const char* name : {"09_idlePopup01", "09_idlePopup02", "09_idlePopup03"})
      for (const char* selected : {"", "_select"}) {
        std::string picture = std::string(scheme) + name + selected + ".bmp";
        SCOPED_TRACE(picture);
        Bmp b;
        ASSERT_TRUE(read_bmp(dir + picture, &b)) << "not built or not a 24-bit BMP";
        ASSERT_GE(b.h, 39);
        const uint32_t ground = b.px[0];
        int drawn = 0;
        for (int y = 6; y <= 38; ++y)
          for (int x = 0; x < b.w; ++x) drawn += b.px[(size_t)y * b.w + x] != ground;
        EXPECT_EQ(drawn, 0) << "pixels drawn under the label";
        int below = 0;
        for (int y = 39; y < b.h; ++y)
          for (int x = 0; x < b.w; ++x) below += b.px[(size_t)y * b.w + x] != ground;
        EXPECT_GT(below, 0) << "no picture under the label";
      }
}

}  // namespace
