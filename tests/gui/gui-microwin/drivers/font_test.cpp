// The built-in bitmap fonts: the font table, glyph lookup and the font
// procedures' metrics.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/gui-microwin/drivers/gen_fonts.h"

namespace {

const gen_font_record* rec(const char* name) {
  const gen_font_entry* e = gen_font_by_name(name);
  return e ? e->cfont : nullptr;
}

// One expected table entry: drawn_w is the width a character takes on the screen, which for a
// half-width font is half the record's maxwidth, and offsets says whether the record has an offset
// table.
struct FontRow {
  int index;
  const char* name;
  bool full;
  int drawn_w, h, ascent, first, count;
  bool offsets;
};
// The size in a name cannot stand in for the columns: qrm_number_bitmap_27x45 is expected to be 28
// wide and 43 high, with a baseline of 82, larger than its height.
const FontRow kFonts[] = {
    {0, "System", false, 7, 16, 13, 0x20, 224, true},
    {1, "znp_linden16x16", false, 8, 16, 13, 0x20, 3562, false},
    {2, "znp_linden18x18", false, 9, 18, 14, 0x20, 3562, false},
    {3, "znp_linden16x32", true, 16, 32, 13, 0x20, 3562, false},
    {4, "znp_number_bitmap_16x22", false, 16, 22, 16, 0x30, 10, false},
    {5, "qrm_number_bitmap_24x38", false, 24, 38, 36, 0x20, 37, true},
    {6, "znp_number_bitmap_24x40", false, 24, 40, 32, 0x20, 64, true},
    {7, "qrm_number_bitmap_27x45", false, 28, 43, 82, 0x20, 37, true},
    {8, "qrm_number_bitmap_39x61", false, 39, 59, 82, 0x20, 37, true},
    {9, "qrm_number_bitmap_33x51", false, 33, 51, 50, 0x20, 27, true},
    {10, "qrm_number_bitmap_52x84", false, 52, 79, 82, 0x20, 37, true},
    {11, "qrm_eng12x32", false, 12, 28, 13, 0x20, 3433, false},
};

TEST(BuiltInFonts, TableHoldsEveryFontWithItsMetrics) {
  for (const FontRow& f : kFonts) {
    SCOPED_TRACE(f.name);
    const gen_font_entry& e = gen_fonts[f.index];
    EXPECT_STREQ(e.name, f.name);
    EXPECT_EQ(e.procs, f.full ? &fullfontprocs : &fontprocs);
    gen_font_info info;
    e.procs->GetFontInfo(&e, &info);
    EXPECT_EQ(info.maxwidth, f.drawn_w);
    EXPECT_EQ(info.height, f.h);
    EXPECT_EQ(info.baseline, f.ascent);
    EXPECT_EQ(info.firstchar, f.first);
    EXPECT_EQ(info.lastchar, f.first + f.count - 1);
    EXPECT_EQ(info.fixed, f.index != 0);
    // znp_linden16x16 records 16 and draws 8, while the full-width znp_linden16x32 records and
    // draws 16.
    EXPECT_EQ(e.cfont->maxwidth, f.full ? f.drawn_w : 2 * f.drawn_w);
    EXPECT_EQ(e.cfont->offset != nullptr, f.offsets);
    int w, h, base;
    e.procs->GetTextSize(&e, "abc", 3, 0, &w, &h, &base);
    EXPECT_EQ(w, 3 * f.drawn_w);
  }
}

TEST(BuiltInFonts, GlyphLookupFollowsTheRecord) {
  const gen_font_record* f8 = rec("znp_linden16x16");
  ASSERT_TRUE(f8);
  // byte 0xE5 is half-width glyph 0xC5: one word a row, 16 rows
  EXPECT_EQ(get_znp_font_offset(0xE5, f8), 0xC5 * 16);
  // below the first code, beyond the last glyph and past the drawn glyphs
  EXPECT_EQ(get_znp_font_offset(0x05, f8), 0);
  EXPECT_EQ(get_znp_font_offset(0x20 + 5000, f8), 0);
  // Index 300 is within the record's 3562 glyphs, so a check against the count alone would let it
  // through; the lookup must still fall back to offset 0.
  EXPECT_EQ(get_znp_font_offset(0x20 + 300, f8), 0);
  const gen_font_record* f10 = rec("znp_linden18x18");
  // Offsets count 16-bit words: 0x21 is glyph 1, and a 9-pixel row takes one word, so it starts
  // after 18 rows.
  EXPECT_EQ(get_znp_font_offset(0x21, f10), 18);
  const gen_font_record* f12 = rec("znp_linden16x32");
  EXPECT_EQ(get_znp_fullfont_offset(0x22, f12), 2 * 32);
  // a letter in the clock digits is the first glyph, the space
  const gen_font_record* f19 = rec("qrm_number_bitmap_33x51");
  EXPECT_EQ(get_znp_font_offset('A', f19), 0);
  EXPECT_EQ(get_znp_font_offset(' ', f19), 0);
  EXPECT_NE(get_znp_font_offset('5', f19), 0);
  // font 16 draws 'I' and 'U' with glyphs of their own
  const gen_font_record* f16 = rec("znp_number_bitmap_24x40");
  // With 64 codes from 0x20 both letters are in range, so it is the offset table, not the range
  // check, that sends 'A' to 0.
  EXPECT_NE(get_znp_font_offset('I', f16), 0);
  EXPECT_EQ(get_znp_font_offset('A', f16), 0);
  // font 14 starts at '0'
  const gen_font_record* f14 = rec("znp_number_bitmap_16x22");
  EXPECT_EQ(get_znp_font_offset('1', f14), 22);
  EXPECT_EQ(get_znp_font_offset(' ', f14), 0);
}

int ink(const uint16_t* bits, int words) {
  int n = 0;
  for (int i = 0; i < words; ++i) n += __builtin_popcount(bits[i]);
  return n;
}

TEST(BuiltInFonts, GlyphsHaveInkWhereTheyShould) {
  uint16_t bits[GEN_GLYPH_MAX_WORDS];
  int w, h, base;
  for (const FontRow& f : kFonts) {
    SCOPED_TRACE(f.name);
    const gen_font_entry& e = gen_fonts[f.index];
    // Rows are padded to whole 16-bit words: a width of 52 takes (52 + 15) / 16 = 4 words, and 79
    // rows make 316.
    int words = (f.drawn_w + 15) / 16 * f.h;
    e.procs->GetTextBits(&e, '8', bits, &w, &h, &base);
    EXPECT_EQ(w, f.drawn_w);
    EXPECT_EQ(h, f.h);
    EXPECT_GT(ink(bits, words), 10);
    // The font that starts at '0' has no blank to test: its offset 0, where a space falls back to,
    // is the digit '0'.
    if (f.first == 0x20) {
      e.procs->GetTextBits(&e, ' ', bits, &w, &h, &base);
      EXPECT_EQ(ink(bits, words), 0);
    }
  }
  // the hangul syllable GA (0xB0 0xA1) in every size the body fonts draw it
  for (int size : {16, 18, 32}) {
    ASSERT_TRUE(gen_ksx_glyph(size, 0xB0, 0xA1, bits, &w, &h));
    EXPECT_EQ(w, size);
    EXPECT_GT(ink(bits, (size + 15) / 16 * size), 20);
  }
  // In the KS X 1001 double-byte form the second byte starts at 0xA1, so 0x41 names no syllable;
  // the next call has a good code but a size with no glyphs.
  EXPECT_FALSE(gen_ksx_glyph(16, 0xB0, 0x41, bits, &w, &h));
  EXPECT_FALSE(gen_ksx_glyph(20, 0xB0, 0xA1, bits, &w, &h));
}

}  // namespace
