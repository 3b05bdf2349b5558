// The font table and the font procedures of the built-in bitmap fonts (see
// gen_fonts.h); the glyph records themselves are generated.
#include "gui/gui-microwin/drivers/gen_fonts.h"

#include <cstring>

// Answers size, metrics and glyph bits for the fonts compiled into the program. Each table entry
// pairs a glyph record with one of two procedure sets, which differ only in the drawn width they
// pass on: half of maxwidth or all of it. Both sets end in the same helpers, which find a glyph's
// word offset and copy its rows into the caller's buffer. Two-byte Korean characters bypass the
// table and are cut from their own arrays. Everything here is constant data, so calls share no
// changing state and need no set order.
extern const gen_font_record font_system, font_linden16x16, font_linden18x18, font_linden16x32, font_num16x22,
    font_num24x38, font_num24x40, font_num27x45, font_num39x61, font_num33x51, font_num52x84, font_eng12x32;
// Glyphs lie back to back: 16 words each at 16x16, but 36 at 18x18, because an 18-pixel row needs
// two words.
extern const uint16_t ksx1001_16x16[];
extern const uint16_t ksx1001_18x18[];

const gen_font_procs fontprocs = {0, gen_getfontinfo, gen_gettextsize, gen_gettextbits, gen_unloadfont};
const gen_font_procs fullfontprocs = {0, gen_getfullfontinfo, gen_getfulltextsize, gen_getfulltextbits,
                                      gen_unloadfullfont};

// The procedure set must suit the record: the wrong one halves or doubles the drawn width and,
// without an offset table, can shift the glyph offsets too. An entry left out would have a null
// name, which the search by name would pass to strcmp.
const gen_font_entry gen_fonts[GEN_FONT_COUNT] = {
    {&fontprocs, 0, 0, 0, "System", &font_system},
    {&fontprocs, 0, 0, 0, "znp_linden16x16", &font_linden16x16},
    {&fontprocs, 0, 0, 0, "znp_linden18x18", &font_linden18x18},
    {&fullfontprocs, 0, 0, 0, "znp_linden16x32", &font_linden16x32},
    {&fontprocs, 0, 0, 0, "znp_number_bitmap_16x22", &font_num16x22},
    {&fontprocs, 0, 0, 0, "qrm_number_bitmap_24x38", &font_num24x38},
    {&fontprocs, 0, 0, 0, "znp_number_bitmap_24x40", &font_num24x40},
    {&fontprocs, 0, 0, 0, "qrm_number_bitmap_27x45", &font_num27x45},
    {&fontprocs, 0, 0, 0, "qrm_number_bitmap_39x61", &font_num39x61},
    {&fontprocs, 0, 0, 0, "qrm_number_bitmap_33x51", &font_num33x51},
    {&fontprocs, 0, 0, 0, "qrm_number_bitmap_52x84", &font_num52x84},
    {&fontprocs, 0, 0, 0, "qrm_eng12x32", &font_eng12x32},
};

namespace {
// Words in one row, rounded up: 16 pixels take 1 word, 18 take 2 and 52 take 4.
int words_of(int width) { return (width + 15) / 16; }

// The result counts 16-bit words from the start of r->bits, not bytes.
int offset_for(int code, const gen_font_record* r, int drawn_width) {
  // A code outside the record draws its first glyph instead of reading past the data.
  if (code < r->firstchar || code > r->firstchar + r->size - 1) code = r->firstchar;
  int index = code - r->firstchar;
  // The record may declare more glyphs than are drawn; those past the limit use offset 0.
  if (index >= GEN_FONT_DRAWN) return 0;
  if (r->offset) return r->offset[index];
  // Without an offset table every glyph takes the same space: index 33 at 12 pixels wide and 32
  // high starts at word 33 * 1 * 32 = 1056.
  return index * words_of(drawn_width) * r->height;
}

void info_for(const gen_font_entry* f, gen_font_info* info, int maxwidth) {
  const gen_font_record* r = f->cfont;
  info->height = r->height;
  info->baseline = r->ascent;
  info->firstchar = r->firstchar;
  info->lastchar = r->firstchar + r->size - 1;
  // Only the presence of a width table is reported; its values are not copied, and widths stays
  // all zero.
  info->fixed = r->width == nullptr;
  info->maxwidth = maxwidth;
  std::memset(info->widths, 0, sizeof info->widths);
}

// The caller's buffer must hold words_of(width) * height words; a 52x84 glyph needs 4 * 84 = 336.
void bits_for(const gen_font_record* r, int offset, int width, uint16_t* bits) {
  std::memcpy(bits, r->bits + offset, sizeof(uint16_t) * (size_t)(words_of(width) * r->height));
}
}  // namespace

int get_znp_font_maxwidth(const gen_font_record* r) { return r->maxwidth / 2; }
int get_znp_fullfont_maxwidth(const gen_font_record* r) { return r->maxwidth; }
int get_znp_font_offset(int code, const gen_font_record* r) { return offset_for(code, r, r->maxwidth / 2); }
int get_znp_fullfont_offset(int code, const gen_font_record* r) { return offset_for(code, r, r->maxwidth); }

void gen_getfontinfo(const gen_font_entry* f, gen_font_info* info) { info_for(f, info, f->cfont->maxwidth / 2); }
void gen_getfullfontinfo(const gen_font_entry* f, gen_font_info* info) { info_for(f, info, f->cfont->maxwidth); }

void gen_gettextsize(const gen_font_entry* f, const void*, int count, int, int* w, int* h, int* base) {
  *w = count * (f->cfont->maxwidth / 2);
  *h = f->cfont->height;
  *base = f->cfont->ascent;
}
void gen_getfulltextsize(const gen_font_entry* f, const void*, int count, int, int* w, int* h, int* base) {
  *w = count * f->cfont->maxwidth;
  *h = f->cfont->height;
  *base = f->cfont->ascent;
}

void gen_gettextbits(const gen_font_entry* f, int code, uint16_t* bits, int* w, int* h, int* base) {
  const gen_font_record* r = f->cfont;
  // The same halved width has to serve both the offset and the copy, or the rows would be read
  // from the wrong place.
  int width = get_znp_font_maxwidth(r);
  bits_for(r, get_znp_font_offset(code, r), width, bits);
  *w = width;
  *h = r->height;
  *base = r->ascent;
}
void gen_getfulltextbits(const gen_font_entry* f, int code, uint16_t* bits, int* w, int* h, int* base) {
  const gen_font_record* r = f->cfont;
  int width = get_znp_fullfont_maxwidth(r);
  bits_for(r, get_znp_fullfont_offset(code, r), width, bits);
  *w = width;
  *h = r->height;
  *base = r->ascent;
}

// The records are static, so there is nothing to release.
void gen_unloadfont(const gen_font_entry*) {}
void gen_unloadfullfont(const gen_font_entry*) {}

const gen_font_entry* gen_font_by_name(const char* name) {
  if (!name) return nullptr;
  for (const gen_font_entry& e : gen_fonts)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

bool gen_ksx_glyph(int height, uint8_t b1, uint8_t b2, uint16_t* bits, int* w, int* h) {
  if (b1 < 0xA1 || b1 > 0xFE || b2 < 0xA1 || b2 > 0xFE) return false;
  // Rows of 94 characters: the pair B0 A1 gives 15 * 94 + 0 = cell 1410.
  int cell = (b1 - 0xA1) * 94 + (b2 - 0xA1);
  if (height == 16) {
    std::memcpy(bits, ksx1001_16x16 + cell * 16, 16 * sizeof(uint16_t));
    *w = *h = 16;
    return true;
  }
  if (height == 18) {
    std::memcpy(bits, ksx1001_18x18 + cell * 36, 36 * sizeof(uint16_t));
    *w = *h = 18;
    return true;
  }
  if (height == 32) {
    // the 16-pixel glyph with every pixel doubled: rows of two words
    const uint16_t* src = ksx1001_16x16 + cell * 16;
    for (int y = 0; y < 16; ++y) {
      uint32_t wide = 0;
      // Source pixel x becomes pixels 2x and 2x + 1: x = 1 sets 0x30000000.
      for (int x = 0; x < 16; ++x)
        if (src[y] & (0x8000u >> x)) wide |= 0xC0000000u >> (2 * x);
      // Each widened row is stored twice: y = 5 fills rows 10 and 11, words 20 to 23, and the
      // whole glyph takes 64 words.
      for (int r = 0; r < 2; ++r) {
        bits[(2 * y + r) * 2] = (uint16_t)(wide >> 16);
        bits[(2 * y + r) * 2 + 1] = (uint16_t)wide;
      }
    }
    *w = *h = 32;
    return true;
  }
  // On a false return bits, w and h are left untouched.
  return false;
}
