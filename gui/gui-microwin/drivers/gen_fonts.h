// The built-in bitmap fonts of the graphics server: the compiled-font record,
// the 12-entry font table `gen_fonts` the screen device carries, and the two
// sets of font procedures (half-width fonts store twice their drawn width,
// the full-width font its drawn width). A glyph is `height` rows of whole
// 16-bit words, the leftmost pixel in the most significant bit. The glyph
// data itself is generated at build time (tools/fontgen).
#pragma once
#include <cstdint>

// The compiled-font record.
struct gen_font_record {
  const char* name;
  int maxwidth;
  int height;
  int ascent;
  int firstchar;
  int size;                 // glyph count the record declares
  const uint16_t* bits;
  const uint16_t* offset;   // word offset of each glyph, or null
  const uint8_t* width;     // width of each glyph, or null (fixed pitch)
};

// What a font's information call answers.
struct gen_font_info {
  int height;
  int baseline;
  int firstchar;
  int lastchar;
  int fixed;
  int maxwidth;
  uint8_t widths[256];
};

struct gen_font_entry;
struct gen_font_procs {
  int encoding;   // 0: one byte a character
  void (*GetFontInfo)(const gen_font_entry*, gen_font_info*);
  void (*GetTextSize)(const gen_font_entry*, const void* text, int count, int flags, int* w, int* h, int* base);
  void (*GetTextBits)(const gen_font_entry*, int code, uint16_t* bits, int* w, int* h, int* base);
  void (*UnloadFont)(const gen_font_entry*);
};

struct gen_font_entry {
  const gen_font_procs* procs;
  int size, rotation, attr;
  const char* name;
  const gen_font_record* cfont;
};

constexpr int GEN_FONT_COUNT = 12;
constexpr int GEN_FONT_DRAWN = 224;       // glyphs the drawing reaches: codes 0x20..0xFF
constexpr int GEN_GLYPH_MAX_WORDS = 4 * 84;  // the largest glyph's words (bits buffers)
extern const gen_font_entry gen_fonts[GEN_FONT_COUNT];
extern const gen_font_procs fontprocs;
extern const gen_font_procs fullfontprocs;

void gen_getfontinfo(const gen_font_entry* f, gen_font_info* info);
void gen_getfullfontinfo(const gen_font_entry* f, gen_font_info* info);
void gen_gettextsize(const gen_font_entry* f, const void* text, int count, int flags, int* w, int* h, int* base);
void gen_getfulltextsize(const gen_font_entry* f, const void* text, int count, int flags, int* w, int* h, int* base);
void gen_gettextbits(const gen_font_entry* f, int code, uint16_t* bits, int* w, int* h, int* base);
void gen_getfulltextbits(const gen_font_entry* f, int code, uint16_t* bits, int* w, int* h, int* base);
void gen_unloadfont(const gen_font_entry* f);
void gen_unloadfullfont(const gen_font_entry* f);

int get_znp_font_offset(int code, const gen_font_record* rec);
int get_znp_fullfont_offset(int code, const gen_font_record* rec);
int get_znp_font_maxwidth(const gen_font_record* rec);
int get_znp_fullfont_maxwidth(const gen_font_record* rec);

// The font table entry of a name, or null.
const gen_font_entry* gen_font_by_name(const char* name);

// A KS X 1001 character (both bytes 0xA1..0xFE) as one double-width glyph of
// the body font of `height` 16 or 18 (32: the 16-pixel glyph doubled): its
// size and words (rows of ceil(w / 16) words) into bits (at least
// GEN_GLYPH_MAX_WORDS * 4). False for another pair or height.
bool gen_ksx_glyph(int height, uint8_t b1, uint8_t b2, uint16_t* bits, int* w, int* h);
