// Images: the BMP and JPEG decoders on every depth and on damaged files,
// Zn_Pixmap drawn scaled, at its own size and as a part, built-in bitmaps,
// pixmap labels, and Jw_Zn_Pixmap following the colour scheme.
#include "support/gui_world.h"

#include <FL/Fl.H>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui-microwin/nanox/img_decode.h"
#include "gui/gui-microwin/nanox/nano_image.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "image_files.h"
#include "sim/sim.h"

namespace {
using image_files::Bmp;

const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

struct GoodCase {
  const char* name;
  Bmp bmp;
};

// Each BMP case stores the same four colours in another form, so one expected list serves them. In
// the 16-bit cases a full field must widen to 255: 0x7C00 holds 31 in its top five bits and has to
// come out as 0xFF0000.
TEST(ImageDecoders, EveryDepthDecodesToItsColours) {
  const std::vector<uint32_t> want = {R, G, B, W};
  const GoodCase cases[] = {
      {"24 bits", {2, 2, 24, false, 0, {}, {}, {R, G, B, W}}},
      {"24 bits top-down", {2, 2, 24, true, 0, {}, {}, {R, G, B, W}}},
      {"32 bits", {2, 2, 32, false, 0, {}, {}, {R, G, B, W}}},
      {"32 bits with fields", {2, 2, 32, false, 3, {}, {0xFF0000, 0xFF00, 0xFF}, {R, G, B, W}}},
      {"16 bits 5-5-5", {2, 2, 16, false, 0, {}, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF}}},
      {"16 bits 5-6-5", {2, 2, 16, false, 3, {}, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0xFFFF}}},
      {"8 bits", {2, 2, 8, false, 0, {R, G, B, W}, {}, {0, 1, 2, 3}}},
      {"4 bits", {2, 2, 4, false, 0, {R, G, B, W}, {}, {0, 1, 2, 3}}},
      {"1 bit", {2, 2, 1, false, 0, {R, W}, {}, {0, 1, 1, 1}}},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> f = image_files::bmp(c.bmp);
    DecodedImage img;
    std::string why;
    // ASSERT ends the whole test at the first refused file, because the checks below need a
    // decoded image.
    ASSERT_TRUE(img_decode(f.data(), f.size(), &img, &why)) << why;
    EXPECT_EQ(img.width, 2);
    EXPECT_EQ(img.height, 2);
    // One bit can name only two colours, so the indexes 0, 1, 1, 1 give red and three whites
    // instead of the common list.
    if (c.bmp.bpp == 1) EXPECT_EQ(img.pixels, (std::vector<uint32_t>{R, W, W, W}));
    else EXPECT_EQ(img.pixels, want);
  }
  // JPEG: lossy, so each quarter is near its colour
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[y * 16 + x] = y < 8 ? (x < 8 ? R : G) : (x < 8 ? B : W);
  std::vector<uint8_t> j = image_files::jpeg(16, 16, px);
  DecodedImage img;
  std::string why;
  ASSERT_TRUE(img_decode(j.data(), j.size(), &img, &why)) << why;
  ASSERT_EQ(img.width, 16);
  // Compares channel by channel and lets each differ by up to 40, so an error in one channel
  // cannot hide behind the other two.
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs((int)((a >> s) & 255) - (int)((b >> s) & 255)) > 40) return false;
    return true;
  };
  // The samples lie well inside their quarters, away from the seams at 8 where lossy compression
  // blends neighbouring colours.
  EXPECT_TRUE(near(img.pixels[2 * 16 + 2], R));
  EXPECT_TRUE(near(img.pixels[2 * 16 + 13], G));
  EXPECT_TRUE(near(img.pixels[13 * 16 + 2], B));
  EXPECT_TRUE(near(img.pixels[13 * 16 + 13], W));
}

// A damaged form of a good 2 x 2 file.
struct Damage {
  const char* name;
  // A plain function pointer, which the lambdas of the table convert to because they capture
  // nothing; each call builds a fresh file.
  std::vector<uint8_t> (*make)();
};

// 54 bytes of headers and two rows of 8 make 70 bytes. Each row ends in 2 bytes of padding, so a
// cut must take at least 3 bytes to reach a pixel.
std::vector<uint8_t> good24() { return image_files::bmp({2, 2, 24, false, 0, {}, {}, {R, G, B, W}}); }
// The palette's 16 bytes follow the headers, so the pixels start at 70 and, with two rows of 4,
// the file ends at 78.
std::vector<uint8_t> good8() { return image_files::bmp({2, 2, 8, false, 0, {R, G, B, W}, {}, {0, 1, 2, 3}}); }
std::vector<uint8_t> good_jpeg() { return image_files::jpeg(8, 8, std::vector<uint32_t>(64, G)); }

// The offsets follow the order in which image_files::bmp writes: 10 pixel offset, 14 header size,
// 18 width, 22 height, 26 planes, 28 depth, 30 compression, 46 colours used. A change of that
// layout must be carried over here. Most entries spoil one field of a good file, so a refusal
// points at the check for that field.
const Damage kDamaged[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }},
    {"magic only", [] { return std::vector<uint8_t>{'B', 'M'}; }},
    {"cut in the header", [] { auto f = good24(); f.resize(30); return f; }},
    {"cut in the pixels", [] { auto f = good24(); f.resize(f.size() - 3); return f; }},
    {"header size 0", [] { auto f = good24(); image_files::put32(f, 14, 0); return f; }},
    {"header beyond the file", [] { auto f = good24(); image_files::put32(f, 14, 0x7FFFFFF0); return f; }},
    {"width 0", [] { auto f = good24(); image_files::put32(f, 18, 0); return f; }},
    {"negative width", [] { auto f = good24(); image_files::put32(f, 18, 0xFFFFFFFE); return f; }},
    {"huge width", [] { auto f = good24(); image_files::put32(f, 18, 0x7FFFFFFF); return f; }},
    {"huge height, top-down", [] { auto f = good24(); image_files::put32(f, 22, 0x80000000); return f; }},
    {"width times height overflows", [] {
       // 0x10000 * 0x10000 is 2 to the 32nd, which becomes 0 in 32 bits, so a size check on the
       // wrapped product would see an empty image.
       auto f = good24(); image_files::put32(f, 18, 0x10000); image_files::put32(f, 22, 0x10000); return f; }},
    {"planes 2", [] { auto f = good24(); image_files::put16(f, 26, 2); return f; }},
    {"depth 7", [] { auto f = good24(); image_files::put16(f, 28, 7); return f; }},
    {"depth 0", [] { auto f = good24(); image_files::put16(f, 28, 0); return f; }},
    {"run-length compression", [] { auto f = good8(); image_files::put32(f, 30, 1); return f; }},
    {"offset beyond the file", [] { auto f = good24(); image_files::put32(f, 10, 0xFFFFFFF0); return f; }},
    {"offset into the header", [] { auto f = good24(); image_files::put32(f, 10, 20); return f; }},
    {"palette larger than the depth", [] { auto f = good8(); image_files::put32(f, 46, 300); return f; }},
    {"palette beyond the file", [] { auto f = good8(); image_files::put32(f, 46, 256); return f; }},
    {"pixel outside the palette", [] { auto f = good8(); image_files::put32(f, 46, 2); return f; }},
    {"empty bit field", [] {
       return image_files::bmp({2, 2, 16, false, 3, {}, {0xF800, 0, 0x1F}, {0, 0, 0, 0}}); }},
    {"broken bit field", [] {
       // The bits of 0xFF00FF are not contiguous, so no single shift and width describe that
       // field.
       return image_files::bmp({2, 2, 32, false, 3, {}, {0xFF00FF, 0xFF00, 0xFF}, {0, 0, 0, 0}}); }},
    {"bit fields on 24 bits", [] { auto f = good24(); image_files::put32(f, 30, 3); return f; }},
    {"JPEG marker only", [] { return std::vector<uint8_t>{0xFF, 0xD8}; }},
    {"JPEG cut short", [] { auto f = good_jpeg(); f.resize(f.size() / 2); return f; }},
    {"JPEG garbage after the marker", [] {
       std::vector<uint8_t> f = {0xFF, 0xD8};
       // A fixed byte pattern rather than random data, so every run decodes the same bytes.
       for (int i = 0; i < 200; ++i) f.push_back((uint8_t)(i * 37));
       return f; }},
    {"JPEG of 60000 x 60000", [] {
       auto f = good_jpeg();
       // The bound i + 8 keeps the last byte written below inside the file. After the two marker
       // bytes come two of length and one of precision, which puts the height at i + 5 and the
       // width at i + 7, high byte first: 0xEA60 is 60000.
       for (size_t i = 0; i + 8 < f.size(); ++i)
         if (f[i] == 0xFF && f[i + 1] == 0xC0) {   // the frame header: height, then width
           f[i + 5] = 0xEA; f[i + 6] = 0x60; f[i + 7] = 0xEA; f[i + 8] = 0x60;
           break;
         }
       return f; }},
    {"neither format", [] { return std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}; }},
};

// A refusal has three parts: the false result, a reason in why, and no pixels left in the image.
// EXPECT rather than ASSERT lets the remaining cases run after a failure.
TEST(ImageDecoders, EveryDamagedFileIsRefused) {
  for (const Damage& d : kDamaged) {
    std::vector<uint8_t> f = d.make();
    DecodedImage img;
    std::string why;
    EXPECT_FALSE(img_decode(f.data(), f.size(), &img, &why)) << d.name;
    EXPECT_FALSE(why.empty()) << d.name;
    EXPECT_TRUE(img.pixels.empty()) << d.name;
  }
}

// ---------------------------------------------------------------- drawing
class Pixmaps : public GuiToolkitTest {
 protected:
  // The tests load the file back as /configs/ plus the name. A second call with the same name
  // replaces the contents, and the stream closes on return, so the bytes are written before a
  // pixmap reads them.
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(configs_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
  // A white full-screen window whose one box draws with `drawer`.
  void show_drawing(void (*drawer)(Fl_Box*)) {
    // The box is created between the window's constructor and end(), which makes it a child that
    // the window deletes.
    win_ = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
    win_->box(FL_FLAT_BOX);
    win_->color(FL_WHITE);
    auto* box = new Zn_Box_Base(0, 0, 320, 240);
    box->owner_drawer(drawer);
    win_->end();
    win_->show();
    pump();
  }
  std::unique_ptr<Zn_Window_Base> win_;
};

// The pixmap the drawers use: a drawer is a plain function pointer and cannot capture a local.
// They use it unchecked, so it must be set before show_drawing and no redraw may run once it is
// null again.
Zn_Pixmap* g_pix = nullptr;

TEST_F(Pixmaps, FileImageAtItsOwnSizeScaledAndInPart) {
  // a 4 x 2 picture: R G B W / W B G R
  put("test4x2.bmp", image_files::bmp({4, 2, 24, false, 0, {}, {}, {R, G, B, W, W, B, G, R}}));
  Zn_Pixmap pix((char*)"/configs/test4x2.bmp");
  ASSERT_TRUE(pix.has_image());
  EXPECT_EQ(pix.width(), 4);
  EXPECT_EQ(pix.height(), 2);
  g_pix = &pix;
  show_drawing([](Fl_Box*) {
    g_pix->draw(10, 10);                 // own size
    g_pix->draw(20, 20, 8, 4);           // scaled to twice
    g_pix->draw(40, 40, 2, 2, 1, 0);     // the part from (1, 0): G B / B G
    g_pix->draw(60, 60, 4, 4, 3, 1);     // a part reaching past the image: only (3, 1) exists
    g_pix->draw(-400000, 200, 800000, 20);   // a box far wider than the screen: only what shows is drawn
  });
  // Positions the drawer leaves alone keep the window's white, so the expected lists also show
  // where drawing stopped.
  EXPECT_EQ(drawn(10, 10, 4, 2), (std::vector<uint32_t>{R, G, B, W, W, B, G, R}));
  EXPECT_EQ(drawn(20, 20, 8, 1), (std::vector<uint32_t>{R, R, G, G, B, B, W, W}));
  EXPECT_EQ(drawn(20, 23, 2, 1), (std::vector<uint32_t>{W, W}));
  EXPECT_EQ(drawn(40, 40, 2, 2), (std::vector<uint32_t>{G, B, B, G}));
  // Source column 3 of row 1 is red; the next column does not exist, so the window's white stays
  // there.
  EXPECT_EQ(drawn(60, 60, 2, 1), (std::vector<uint32_t>{R, W}));
  // Each source column is 200000 pixels wide here; x = 160 lies 400160 from the box's left edge,
  // which falls in column 2, the blue one.
  EXPECT_EQ(drawn(160, 205, 1, 1)[0], B) << "the middle of the scaled image's top row";
  g_pix = nullptr;
}

TEST_F(Pixmaps, JpegIsDrawnScaled) {
  put("green.jpg", image_files::jpeg(16, 16, std::vector<uint32_t>(256, 0x00C000)));
  Zn_Pixmap pix((char*)"/configs/green.jpg");
  ASSERT_TRUE(pix.has_image());
  g_pix = &pix;
  show_drawing([](Fl_Box*) { g_pix->draw(100, 100, 50, 30); });
  uint32_t c = drawn(125, 115, 1, 1)[0];
  // Wide bounds, since JPEG need not return 0x00C000 exactly.
  EXPECT_LT((c >> 16) & 255, 40u);
  EXPECT_GT((c >> 8) & 255, 150u);
  // The box covers columns 100 to 149, so 99 and 150 are the first ones outside it.
  EXPECT_EQ(drawn(99, 115, 1, 1)[0], W);
  EXPECT_EQ(drawn(150, 115, 1, 1)[0], W);
  g_pix = nullptr;
}

TEST_F(Pixmaps, RefusedFileLeavesAnEmptyPixmapAndAConsoleLine) {
  for (const Damage& d : kDamaged) {
    put("bad.img", d.make());
    // Made before the pixmap because loading happens in the constructor, and anew for each case so
    // that an earlier message cannot satisfy the checks.
    sim::ConsoleCapture cap;
    // An equal count afterwards shows that a refused file leaves no image registered, even one
    // whose decoding had begun.
    int images = GrImageCount();
    Zn_Pixmap pix((char*)"/configs/bad.img");
    EXPECT_FALSE(pix.has_image()) << d.name;
    EXPECT_EQ(GrImageCount(), images) << d.name;
    EXPECT_NE(cap.text().find("Zn_Pixmap:Load Fail!(/configs/bad.img)"), std::string::npos) << d.name;
    EXPECT_NE(cap.text().find("[image] /configs/bad.img"), std::string::npos) << d.name;
  }
  sim::ConsoleCapture cap;
  Zn_Pixmap none((char*)"/configs/no-such.bmp");
  Zn_Pixmap null_path((char*)nullptr);
  EXPECT_NE(cap.text().find("Zn_Pixmap:fail!, path is null"), std::string::npos);
  // drawing an empty pixmap draws nothing
  g_pix = &none;
  show_drawing([](Fl_Box*) { g_pix->draw(0, 0, 320, 240); });
  EXPECT_EQ(drawn(160, 120, 1, 1)[0], W);
  g_pix = nullptr;
}

const uint8_t kLevels[6] = {0, 15, 4, 15, 0, 2};
const _QBitmap16 kBitmap = {3, 2, kLevels};

TEST_F(Pixmaps, BuiltInBitmapDrawsOnlyOnceItsSizeIsKnown) {
  // A built-in bitmap reports -1 as its width until take_bitmap_size is called, and draw() paints
  // nothing before that.
  Zn_Pixmap pix(kBitmap);
  EXPECT_EQ(pix.width(), -1);
  g_pix = &pix;
  show_drawing([](Fl_Box*) { g_pix->draw(5, 5); });
  EXPECT_EQ(drawn(5, 5, 1, 1)[0], W) << "drawn before it was measured";
  pix.take_bitmap_size();
  // Measuring alone repaints nothing; the window has to be marked for redraw before the bitmap can
  // appear.
  win_->redraw();
  pump();
  // The values 0, 15, 4 and 2 of kLevels appear as black, white, 0xAA0000 and 0x00AA00, row after
  // row from the top.
  EXPECT_EQ(drawn(5, 5, 3, 2), (std::vector<uint32_t>{0x000000, W, 0xAA0000, W, 0x000000, 0x00AA00}));
  sim::ConsoleCapture cap;
  pix.draw(0, 0, 3, 2, 0, 0);   // a part of a bitmap: reported, nothing drawn
  EXPECT_NE(cap.text().find("q_assert_failed"), std::string::npos);
  g_pix = nullptr;
}

TEST_F(Pixmaps, PixmapLabelReplacesTheOldOneAndIsOwnedByTheWidget) {
  put("a.bmp", image_files::bmp({2, 2, 24, false, 0, {}, {}, {R, R, R, R}}));
  put("b.bmp", image_files::bmp({2, 2, 24, false, 0, {}, {}, {B, B, B, B}}));
  win_ = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  auto* box = new Zn_Box_Base(10, 10, 20, 20, "text");
  win_->end();
  const char* text = box->label();
  int images = GrImageCount();
  // Allocated with new because label() hands the pixmap to the widget, which deletes it when
  // another replaces it or the widget itself goes.
  auto* a = new Zn_Pixmap((char*)"/configs/a.bmp");
  a->label(box);
  EXPECT_EQ(box->labeltype(), ZN_PIXMAP_LABEL);
  EXPECT_STREQ(text, "text") << "the text label is the caller's and stays";
  auto* b = new Zn_Pixmap((char*)"/configs/b.bmp");
  b->label(box);   // a is deleted
  // One more than at the start: b's image is alive and a's has been released; a must not be used
  // from here on.
  EXPECT_EQ(GrImageCount(), images + 1);
  win_->show();
  pump();
  EXPECT_EQ(drawn(15, 15, 1, 1)[0], B);
  win_.reset();   // the box deletes b
  EXPECT_EQ(GrImageCount(), images);
}

TEST_F(Pixmaps, SchemePixmapFollowsTheSchemeAndReloadsOnlyOnAChange) {
  put("s0.bmp", image_files::bmp({2, 2, 24, false, 0, {}, {}, {R, R, R, R}}));
  put("s1.bmp", image_files::bmp({2, 2, 24, false, 0, {}, {}, {G, G, G, G}}));
  Jw_Zn_Pixmap two((char*)"/configs/s0.bmp", (char*)"/configs/s1.bmp");
  // Both schemes name the same file, so a change of scheme gives this one nothing new to load.
  Jw_Zn_Pixmap same((char*)"/configs/s0.bmp", (char*)"/configs/s0.bmp");
  EXPECT_EQ(two.state(), 0);
  two.load();
  same.load();
  Zn_Pixmap* first = two.image();
  Zn_Pixmap* same_first = same.image();
  EXPECT_EQ(two.state(), JW_PIXMAP_SCHEME0 | JW_PIXMAP_CHOSEN);
  // With the scheme unchanged, the pointer must be the same object, not merely an equal picture.
  two.load();
  EXPECT_EQ(two.image(), first) << "no change, no load";
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE);
  two.load();
  same.load();
  EXPECT_EQ(two.state(), JW_PIXMAP_SCHEME1 | JW_PIXMAP_CHOSEN);
  EXPECT_EQ(same.image(), same_first) << "equal paths reload nothing";
  // Static so that the drawer can reach it without a capture.
  static Jw_Zn_Pixmap* shown;
  shown = &two;
  show_drawing([](Fl_Box*) { shown->draw(50, 50); });
  EXPECT_EQ(drawn(50, 50, 1, 1)[0], G);
  // No load() follows this change: draw() has to notice the new scheme by itself and bring back
  // the red picture.
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_BLUE);
  win_->redraw();
  pump();
  EXPECT_EQ(drawn(50, 50, 1, 1)[0], R) << "the next redraw follows the scheme";
}

}  // namespace
