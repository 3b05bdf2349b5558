// Font selection, text widths and the line splitter.
// GoogleTest before FLTK: the X headers beneath FLTK define names such as None
#include "support/gui_world.h"

#include <FL/fl_draw.H>

#include <cstring>
#include <string>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_gdriver.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"

namespace {
using TextLayout = GuiToolkitTest;

// Counts font creations as differences from made, because the driver may already have created
// fonts before this test. A pair is the font number with the size: repeating (8, 14) creates
// nothing, while (8, 16) creates one more.
TEST_F(TextLayout, FontIsCreatedOnlyWhenThePairChanges) {
  Zn_Graphics_Driver& d = zn_graphics_driver();
  fl_font(8, 14);
  int made = d.fonts_created();
  fl_font(8, 14);
  EXPECT_EQ(d.fonts_created(), made);
  fl_font(8, 16);
  EXPECT_EQ(d.fonts_created(), made + 1);
  const gen_font_entry* body = d.server_font();
  fl_font(3, 14);  // not a built-in font: the server's stays
  EXPECT_EQ(d.server_font(), body);
  EXPECT_EQ(d.fonts_created(), made + 1);
}

// Widths go by bytes, not characters: font 8 advances 8 pixels a byte, so "abc" is 24 wide, and
// font 20 advances 52, giving 156.
TEST_F(TextLayout, EveryByteCountsTheFontsWidth) {
  struct Case {
    int font;
    int width_of_abc;
  } cases[] = {{8, 24}, {9, 24}, {10, 27}, {11, 27}, {12, 48}, {14, 48}, {15, 72}, {20, 156}, {21, 36}};
  for (const Case& c : cases) {
    fl_font(c.font, 14);
    EXPECT_EQ((int)fl_width("abc", 3), c.width_of_abc) << "font " << c.font;
  }
  // a two-byte character counts two bytes
  fl_font(8, 14);
  EXPECT_EQ((int)fl_width("\xB0\xA1", 2), 16);
}

TEST_F(TextLayout, NominalSizes) {
  // Both tables start at font 8. For fonts 8 to 11 and 21 the nominal width is twice the advance
  // of one byte, for example 16 against 8 for font 8; for fonts 12, 14, 15 and 20 the two are
  // equal.
  const int w[] = {16, 16, 18, 18, 16, 16, 16, 24, 24, 27, 39, 33, 52, 24};
  const int h[] = {16, 16, 18, 18, 32, 32, 22, 38, 40, 45, 61, 51, 84, 28};
  for (int f = 8; f <= 21; ++f) {
    EXPECT_EQ(fl_font_width(f), w[f - 8]);
    EXPECT_EQ(fl_font_height(f), h[f - 8]);
  }
  // The numbers just outside 8 to 21 answer 0.
  EXPECT_EQ(fl_font_width(7), 0);
  EXPECT_EQ(fl_font_height(22), 0);
}

// All lines fl_expand makes of a text, as a caller walks them.
std::vector<std::string> lines_of(const char* text, double maxw, int align) {
  std::vector<std::string> out;
  // One byte more than the longest line, for the terminating zero.
  char buf[ZN_LINE_MAX + 1];
  const char* p = text;
  // The guard ends the walk after 100 lines, so a splitter that stops advancing fails the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 100 && p && *p; ++guard) {
    int n;
    double w;
    const char* next = fl_expand(p, buf, sizeof buf, maxw, n, w, align);
    out.push_back(std::string(buf, (size_t)n));
    // A result that points into buf and not into the text leaves nothing to continue from. The
    // line is stored before this check, so the last one is kept.
    if (next >= buf && next <= buf + sizeof buf) break;  // the caller stops at the line's end
    p = next;
  }
  return out;
}

struct ExpandCase {
  const char* name;
  const char* text;
  int width_bytes;   // maximum width in bytes of font 8
  int align;
  std::vector<std::string> lines;
};

TEST_F(TextLayout, LineSplitterTable) {
  fl_font(8, 14);
  const ExpandCase cases[] = {
      {"space wrap", "hello word", 7, ZN_ALIGN_WRAP_SPACE, {"hello", "word"}},
      {"no wrap shows the first line only", "one\ntwo", 20, 0, {"one"}},
      {"wrap at spaces keeps both lines", "one\ntwo", 20, ZN_ALIGN_WRAP_SPACE, {"one", "two"}},
      {"wrap consumes the newline", "one\ntwo", 20, ZN_ALIGN_WRAP, {"one", "two"}},
      {"no wrap cuts at the width", "abcdefgh", 5, 0, {"abcde"}},
      {"wrap breaks at the width", "abcdefgh", 5, ZN_ALIGN_WRAP, {"abcde", "fgh"}},
      {"tab to the next multiple of 8", "a\tb", 20, 0, {"a       b"}},
      {"double ampersand", "a&&b", 20, 0, {"a&b"}},
      {"control byte becomes a space", "a\x01" "b", 20, 0, {"a b"}},
      // the second byte of a character does not fit: the whole character moves
      {"two-byte character moves whole", "ab\xB0\xA1\xB3\xAA", 5, ZN_ALIGN_WRAP, {"ab\xB0\xA1", "\xB3\xAA"}},
      {"two-byte character at the break", "abc\xB0\xA1", 4, ZN_ALIGN_WRAP, {"abc", "\xB0\xA1"}},
  };
  // Font 8 takes 8 pixels a byte, so width_bytes times 8 is the limit in pixels. With 7 bytes the
  // limit is 56: "hello" needs 40 and fits, "hello word" needs 80 and is split.
  for (const ExpandCase& c : cases)
    EXPECT_EQ(lines_of(c.text, c.width_bytes * 8, c.align), c.lines) << c.name;
}

TEST_F(TextLayout, WrappedLinesAreSpacedByTheirPitch) {
  fl_font(8, 14);
  // w goes in as the maximum width and comes back as the measured one, so it is set to 40 again
  // before each call. 40 pixels hold five bytes, so each four-letter word gets its own line.
  int w = 40, h = 0;
  zn_measure_text("aaaa bbbb cccc", w, h, ZN_ALIGN_WRAP_SPACE);
  EXPECT_EQ(h, 3 * 16) << "three lines of the font's height";
  w = 40;
  zn_measure_text("aaaa bbbb cccc", w, h, ZN_ALIGN_WRAP_SPACE | ZN_ALIGN_WRAP);
  // The extra pitch applies between lines, not to the first: 16 + 2 * 19 = 54 here, and 16 + 2 *
  // 26 = 68 with the wide pitch.
  EXPECT_EQ(h, 16 + 2 * (16 + 3)) << "wrapping adds 3 pixels a line";
  w = 40;
  zn_measure_text("aaaa bbbb cccc", w, h, ZN_ALIGN_WRAP_SPACE | ZN_ALIGN_WRAP | ZN_ALIGN_WIDE_PITCH);
  EXPECT_EQ(h, 16 + 2 * (16 + 10)) << "the wide pitch adds 10";
  EXPECT_EQ(w, 32);
}

TEST_F(TextLayout, ShortcutIsMarkedAndTheAmpersandDropped) {
  fl_font(8, 14);
  char buf[64];
  int n;
  double w;
  // Mode 1 drops the sign and reports the marked letter's index in the output, 1 for the x of
  // "Exit"; the width of 32 counts only the four letters left. Mode 2 drops the sign too but
  // reports -1, no underline.
  fl_draw_shortcut = 1;
  fl_expand("E&xit", buf, sizeof buf, 1000, n, w, 0);
  EXPECT_STREQ(buf, "Exit");
  EXPECT_EQ(fl_expand_underline(), 1);
  EXPECT_EQ(w, 32);
  fl_draw_shortcut = 2;
  fl_expand("E&xit", buf, sizeof buf, 1000, n, w, 0);
  EXPECT_STREQ(buf, "Exit");
  EXPECT_EQ(fl_expand_underline(), -1);
  // with shortcut drawing off the sign stays
  fl_draw_shortcut = 0;
  fl_expand("E&xit", buf, sizeof buf, 1000, n, w, 0);
  EXPECT_STREQ(buf, "E&xit");
}

TEST_F(TextLayout, LineNeverPassesItsBuffer) {
  fl_font(8, 14);
  std::string long_text(1000, 'x');
  char small[10];
  std::memset(small, 'Z', sizeof small);
  int n;
  double w;
  // The size given is 8 although small has 10 bytes, which leaves small[8] as a sentinel. The huge
  // width rules out a break by pixels, so the buffer alone ends the line: 7 letters and the
  // terminator, with the result pointing at the eighth letter.
  const char* next = fl_expand(long_text.c_str(), small, 8, 1e9, n, w, ZN_ALIGN_WRAP);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(small[7], 0);
  EXPECT_EQ(small[8], 'Z');   // nothing past the size given
  EXPECT_EQ(next, long_text.c_str() + 7);
  // tabs that would pass it stop before it
  const char* tabs = "\t\t\t\t";
  // The first tab would fill 8 columns, but only 7 fit beside the terminator, so it is left out
  // whole and the line stays empty.
  fl_expand(tabs, small, 8, 1e9, n, w, ZN_ALIGN_WRAP);
  EXPECT_EQ(n, 0);
  // With a buffer larger than needed, ZN_LINE_MAX itself becomes the limit.
  char big[ZN_LINE_MAX + 50];
  fl_expand(long_text.c_str(), big, sizeof big, 1e9, n, w, ZN_ALIGN_WRAP);
  EXPECT_EQ(n, ZN_LINE_MAX);
}
}  // namespace
