// Host tool of the build: lays out the telephone's built-in bitmap fonts as
// glyph tables of C++ source. The body fonts come from the X11 bitmap fonts
// of Debian (misc-fixed and Sony fixed in xfonts-base, Baekmuk in
// xfonts-baekmuk for the KS X 1001 double-width glyphs), the digit fonts are
// rendered from DejaVu Sans Bold (fonts-dejavu-core) through FreeType. The
// fonts' licence notices (data/fonts/NOTICES.txt) are copied into the output.
//
// usage: fontgen OUTPUT.cpp NOTICE-FILE...
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kMisc = "/usr/share/fonts/X11/misc/";
const char* kBaekmuk = "/usr/share/fonts/X11/75dpi/";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "fontgen: %s\n", what.c_str());
  std::exit(1);
}

std::vector<uint8_t> read_gz(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) die("cannot open " + path + " (is its font package installed?)");
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

// ---- a PCF font file: table of contents, metrics, bitmaps, encodings ----
struct Glyph {
  int lsb = 0, width = 0, ascent = 0, descent = 0;  // ink box
  std::vector<uint8_t> ink;                         // (rsb - lsb) x (ascent + descent), 0/1
  int ink_w = 0, ink_h = 0;
};

class Pcf {
 public:
  explicit Pcf(const std::string& path) : d_(read_gz(path)), path_(path) {
    if (d_.size() < 8 || std::memcmp(d_.data(), "\1fcp", 4) != 0) die(path + ": not a PCF font");
    uint32_t n = le32(4);
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = 8 + i * 16;
      need(e + 16);
      toc_[le32(e)] = {le32(e + 4), le32(e + 8), le32(e + 12)};
    }
    load_metrics();
    load_bitmaps();
    load_encodings();
    load_ascent();
  }
  // the glyph of an encoding (byte 1 << 8 | byte 2, or the byte), or null
  const Glyph* glyph(unsigned code) const {
    unsigned b1 = code >> 8, b2 = code & 0xFF;
    if (b1 < min_b1_ || b1 > max_b1_ || b2 < min_b2_ || b2 > max_b2_) return nullptr;
    size_t i = (b1 - min_b1_) * (max_b2_ - min_b2_ + 1) + (b2 - min_b2_);
    if (i >= index_.size() || index_[i] == 0xFFFF || index_[i] >= glyphs_.size()) return nullptr;
    return &glyphs_[index_[i]];
  }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }

 private:
  struct Toc { uint32_t format, size, offset; };
  enum { kAccel = 1 << 1, kMetrics = 1 << 2, kBitmaps = 1 << 3, kEncodings = 1 << 5, kBdfAccel = 1 << 8 };
  void need(size_t end) const { if (end > d_.size()) die(path_ + ": truncated"); }
  uint32_t le32(size_t o) const { need(o + 4); return d_[o] | d_[o + 1] << 8 | d_[o + 2] << 16 | (uint32_t)d_[o + 3] << 24; }
  uint32_t u32(size_t o, bool be) const {
    need(o + 4);
    return be ? (uint32_t)d_[o] << 24 | d_[o + 1] << 16 | d_[o + 2] << 8 | d_[o + 3] : le32(o);
  }
  int16_t s16(size_t o, bool be) const {
    need(o + 2);
    return (int16_t)(be ? (d_[o] << 8 | d_[o + 1]) : (d_[o] | d_[o + 1] << 8));
  }
  const Toc& table(uint32_t type) const {
    auto it = toc_.find(type);
    if (it == toc_.end()) die(path_ + ": table missing");
    return it->second;
  }
  void load_metrics() {
    const Toc& t = table(kMetrics);
    uint32_t fmt = le32(t.offset);
    bool be = fmt & 4;
    size_t o = t.offset + 4;
    if (fmt & 0x100) {  // compressed: five bytes offset by 0x80
      uint32_t n = (uint16_t)s16(o, be);
      o += 2;
      glyphs_.resize(n);
      for (uint32_t i = 0; i < n; ++i, o += 5) {
        need(o + 5);
        Glyph& g = glyphs_[i];
        int lsb = d_[o] - 0x80, rsb = d_[o + 1] - 0x80;
        g.lsb = lsb;
        g.ink_w = rsb - lsb;
        g.width = d_[o + 2] - 0x80;
        g.ascent = d_[o + 3] - 0x80;
        g.descent = d_[o + 4] - 0x80;
      }
    } else {
      uint32_t n = u32(o, be);
      o += 4;
      glyphs_.resize(n);
      for (uint32_t i = 0; i < n; ++i, o += 12) {
        Glyph& g = glyphs_[i];
        int lsb = s16(o, be), rsb = s16(o + 2, be);
        g.lsb = lsb;
        g.ink_w = rsb - lsb;
        g.width = s16(o + 4, be);
        g.ascent = s16(o + 6, be);
        g.descent = s16(o + 8, be);
      }
    }
    for (Glyph& g : glyphs_) {
      if (g.ink_w < 0) g.ink_w = 0;
      g.ink_h = g.ascent + g.descent;
      if (g.ink_h < 0) g.ink_h = 0;
    }
  }
  void load_bitmaps() {
    const Toc& t = table(kBitmaps);
    uint32_t fmt = le32(t.offset);
    bool be = fmt & 4, msb = fmt & 8;
    int pad = 1 << (fmt & 3);
    int unit = 1 << ((fmt >> 4) & 3);
    size_t o = t.offset + 4;
    uint32_t n = u32(o, be);
    if (n != glyphs_.size()) die(path_ + ": glyph counts differ");
    std::vector<uint32_t> offs(n);
    for (uint32_t i = 0; i < n; ++i) offs[i] = u32(o + 4 + 4 * i, be);
    size_t data = o + 4 + 4 * n + 16;
    for (uint32_t i = 0; i < n; ++i) {
      Glyph& g = glyphs_[i];
      int row_bytes = ((g.ink_w + 7) / 8 + pad - 1) / pad * pad;
      g.ink.assign((size_t)g.ink_w * g.ink_h, 0);
      for (int y = 0; y < g.ink_h; ++y)
        for (int x = 0; x < g.ink_w; ++x) {
          size_t byte = (size_t)y * row_bytes + x / 8;
          // byte order inside a scan unit
          if (be != msb && unit > 1) {
            size_t base = byte / unit * unit;
            byte = base + (unit - 1 - (byte - base));
          }
          size_t at = data + offs[i] + byte;
          need(at + 1);
          uint8_t b = d_[at];
          int bit = msb ? 7 - (x % 8) : x % 8;
          g.ink[(size_t)y * g.ink_w + x] = (b >> bit) & 1;
        }
    }
  }
  void load_encodings() {
    const Toc& t = table(kEncodings);
    uint32_t fmt = le32(t.offset);
    bool be = fmt & 4;
    size_t o = t.offset + 4;
    min_b2_ = s16(o, be);
    max_b2_ = s16(o + 2, be);
    min_b1_ = s16(o + 4, be);
    max_b1_ = s16(o + 6, be);
    size_t n = (size_t)(max_b2_ - min_b2_ + 1) * (max_b1_ - min_b1_ + 1);
    index_.resize(n);
    for (size_t i = 0; i < n; ++i) index_[i] = (uint16_t)s16(o + 10 + 2 * i, be);
  }
  void load_ascent() {
    uint32_t type = toc_.count(kBdfAccel) ? kBdfAccel : kAccel;
    const Toc& t = table(type);
    uint32_t fmt = le32(t.offset);
    bool be = fmt & 4;
    // format, eight flag bytes, then font ascent and descent
    ascent_ = (int)u32(t.offset + 4 + 8, be);
    descent_ = (int)u32(t.offset + 4 + 8 + 4, be);
  }

  std::vector<uint8_t> d_;
  std::string path_;
  std::map<uint32_t, Toc> toc_;
  std::vector<Glyph> glyphs_;
  std::vector<uint16_t> index_;
  unsigned min_b1_ = 0, max_b1_ = 0, min_b2_ = 0, max_b2_ = 0;
  int ascent_ = 0, descent_ = 0;
};

// ---- cells: a glyph laid into a w x h box, rows of 16-bit words, MSB left ----
struct Cell {
  int w, h;
  std::vector<uint8_t> px;
  Cell(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, 0) {}
  void set(int x, int y) { if (x >= 0 && x < w && y >= 0 && y < h) px[(size_t)y * w + x] = 1; }
  int words() const { return (w + 15) / 16; }
  void emit(std::vector<uint16_t>& out) const {
    for (int y = 0; y < h; ++y)
      for (int k = 0; k < words(); ++k) {
        uint16_t v = 0;
        for (int b = 0; b < 16; ++b) {
          int x = k * 16 + b;
          if (x < w && px[(size_t)y * w + x]) v |= (uint16_t)(0x8000u >> b);
        }
        out.push_back(v);
      }
  }
};

// The glyph placed with its baseline at row `base`; `scale` repeats pixels.
Cell place(const Glyph* g, int w, int h, int base, int scale = 1) {
  Cell c(w, h);
  if (!g) return c;
  for (int y = 0; y < g->ink_h; ++y)
    for (int x = 0; x < g->ink_w; ++x)
      if (g->ink[(size_t)y * g->ink_w + x])
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx)
            c.set((g->lsb + x) * scale + sx, (base - g->ascent + y) * scale + sy);
  return c;
}

// ---- output ----
std::ostringstream out;

void emit_words(const std::string& name, const std::vector<uint16_t>& w) {
  out << "extern const uint16_t " << name << "[];\n";
  out << "const uint16_t " << name << "[" << (w.empty() ? 1 : w.size()) << "] = {";
  for (size_t i = 0; i < w.size(); ++i) {
    if (i % 16 == 0) out << "\n";
    char b[8];
    std::snprintf(b, sizeof b, "0x%04x,", w[i]);
    out << b;
  }
  if (w.empty()) out << "0";
  out << "\n};\n";
}

void emit_record(const std::string& var, const std::string& name, int maxwidth, int height, int ascent,
                 int first, int count, const std::string& bits, const std::string& offsets,
                 const std::string& widths) {
  out << "extern const gen_font_record " << var << ";\n";
  out << "const gen_font_record " << var << " = {\"" << name << "\", " << maxwidth << ", " << height << ", "
      << ascent << ", " << first << ", " << count << ", " << bits << ", " << offsets << ", " << widths
      << "};\n\n";
}

// A body font: the 224 glyphs of codes 0x20..0xFF in cells of w x h (the
// record says `count` glyphs; the drawing never reaches past the 224th).
void body_font(const std::string& var, const std::string& name, const Pcf& f, int w, int h, int base,
               int maxwidth, int count, int ascent, int scale = 1) {
  std::vector<uint16_t> bits;
  for (int code = 0x20; code <= 0xFF; ++code) {
    const Glyph* g = f.glyph((unsigned)code);
    place(g, w, h, base, scale).emit(bits);
  }
  emit_words(var + "_bits", bits);
  emit_record(var, name, maxwidth, h, ascent, 0x20, count, var + "_bits", "nullptr", "nullptr");
}

// The 94 x 94 cells of KS X 1001 (rows and columns 0xA1..0xFE), w x h each.
void ksx_table(const std::string& var, const Pcf& f, int w, int h) {
  std::vector<uint16_t> bits;
  int base = f.ascent() + (h - f.ascent() - f.descent()) / 2;
  for (int r = 0; r < 94; ++r)
    for (int c = 0; c < 94; ++c) place(f.glyph((unsigned)((0x21 + r) << 8 | (0x21 + c))), w, h, base).emit(bits);
  emit_words(var, bits);
}

// A digit font rendered from DejaVu Sans Bold: the codes `chars` (the first
// is the space, glyph 0) in cells of w x h; every code of first..first+count-1
// not in `chars` is drawn with glyph 0.
void digit_font(FT_Face face, const std::string& var, const std::string& name, int w, int h, int ascent,
                int first, int count, const std::string& chars, bool with_offsets = true) {
  // the largest pixel size whose digits fit the cell
  int px = h;
  int top = 0, digit_h = 0;
  for (; px > 4; --px) {
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px);
    int maxw = 0, maxh = 0, maxtop = 0;
    for (char ch : std::string("0123456789#*")) {
      if (FT_Load_Char(face, (FT_ULong)ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) die("FreeType cannot render");
      maxw = std::max(maxw, (int)face->glyph->bitmap.width);
      maxtop = std::max(maxtop, face->glyph->bitmap_top);
      maxh = std::max(maxh, (int)face->glyph->bitmap.rows);
    }
    if (maxw <= w - 2 && maxh <= h - 2) {
      top = maxtop;
      digit_h = maxh;
      break;
    }
  }
  int base = top + (h - digit_h) / 2;  // digits centred in the cell
  std::vector<uint16_t> bits;
  std::vector<uint16_t> offsets((size_t)count, 0);
  int words = (w + 15) / 16;
  for (size_t i = 0; i < chars.size(); ++i) {
    Cell c(w, h);
    if (chars[i] != ' ') {
      if (FT_Load_Char(face, (FT_ULong)(unsigned char)chars[i], FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
        die("FreeType cannot render");
      const FT_Bitmap& b = face->glyph->bitmap;
      int x0 = (w - (int)b.width) / 2, y0 = base - face->glyph->bitmap_top;
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x)
          if (b.buffer[y * b.pitch + x / 8] & (0x80 >> (x % 8))) c.set(x0 + (int)x, y0 + (int)y);
    }
    int code = (unsigned char)chars[i];
    if (code >= first && code < first + count) offsets[(size_t)(code - first)] = (uint16_t)(i * words * h);
    c.emit(bits);
  }
  emit_words(var + "_bits", bits);
  if (with_offsets) emit_words(var + "_offsets", offsets);
  emit_record(var, name, 2 * w, h, ascent, first, count, var + "_bits",
              with_offsets ? var + "_offsets" : std::string("nullptr"), "nullptr");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: fontgen OUTPUT.cpp NOTICE-FILE...");
  out << "// Built-in bitmap fonts of the telephone, generated at build time by\n"
         "// tools/fontgen from Debian's font packages. Do not edit.\n//\n"
         "// Licence notices of the fonts these glyphs come from:\n";
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) die(std::string("cannot read the notice ") + argv[i]);
    out << "//\n// ---- " << argv[i] << " ----\n";
    std::string line;
    while (std::getline(in, line)) out << "// " << line << "\n";
  }
  out << "\n#include <cstdint>\n\n#include \"gui/gui-microwin/drivers/gen_fonts.h\"\n\n";

  Pcf sys(std::string(kMisc) + "7x14-ISO8859-1.pcf.gz");
  Pcf sony16(std::string(kMisc) + "8x16.pcf.gz");
  Pcf fix18(std::string(kMisc) + "9x18-ISO8859-1.pcf.gz");
  Pcf sony24(std::string(kMisc) + "12x24.pcf.gz");
  Pcf gulim16(std::string(kBaekmuk) + "gulim16.pcf.gz");
  Pcf gulim18(std::string(kBaekmuk) + "gulim18.pcf.gz");

  // "System": 7 x 16 with an offset table and a width table
  {
    std::vector<uint16_t> bits, offs;
    std::vector<uint8_t> widths;
    for (int code = 0x20; code <= 0xFF; ++code) {
      offs.push_back((uint16_t)bits.size());
      widths.push_back(7);
      place(sys.glyph((unsigned)code), 7, 16, 13).emit(bits);
    }
    emit_words("font_system_bits", bits);
    emit_words("font_system_offsets", offs);
    out << "extern const uint8_t font_system_widths[];\nconst uint8_t font_system_widths[224] = {";
    for (size_t i = 0; i < widths.size(); ++i) out << (i % 32 ? "" : "\n") << (int)widths[i] << ",";
    out << "\n};\n";
    emit_record("font_system", "System", 14, 16, 13, 0x20, 224, "font_system_bits", "font_system_offsets",
                "font_system_widths");
  }
    // (cell, baseline in the cell, record's maximum width, glyph count, ascent)
  body_font("font_linden16x16", "znp_linden16x16", sony16, 8, 16, 13, 16, 3562, 13);
  body_font("font_linden18x18", "znp_linden18x18", fix18, 9, 18, 14, 18, 3562, 14);
  // the 16 x 32 full-width font is the 8 x 16 one doubled
  body_font("font_linden16x32", "znp_linden16x32", sony16, 16, 32, 13, 16, 3562, 13, 2);
  body_font("font_eng12x32", "qrm_eng12x32", sony24, 12, 28, 22, 24, 3433, 13);
  ksx_table("ksx1001_16x16", gulim16, 16, 16);
  ksx_table("ksx1001_18x18", gulim18, 18, 18);

  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kDejaVu, 0, &face))
    die(std::string("cannot open ") + kDejaVu + " (is fonts-dejavu-core installed?)");
  digit_font(face, "font_num16x22", "znp_number_bitmap_16x22", 16, 22, 16, 0x30, 10, "0123456789",
             false);
  digit_font(face, "font_num24x38", "qrm_number_bitmap_24x38", 24, 38, 36, 0x20, 37, " #*0123456789:");
  digit_font(face, "font_num24x40", "znp_number_bitmap_24x40", 24, 40, 32, 0x20, 64, " #*0123456789:IU");
  digit_font(face, "font_num27x45", "qrm_number_bitmap_27x45", 28, 43, 82, 0x20, 37, " #*,-.0123456789");
  digit_font(face, "font_num39x61", "qrm_number_bitmap_39x61", 39, 59, 82, 0x20, 37, " #*,-.0123456789");
  digit_font(face, "font_num33x51", "qrm_number_bitmap_33x51", 33, 51, 50, 0x20, 27, " 0123456789:");
  digit_font(face, "font_num52x84", "qrm_number_bitmap_52x84", 52, 79, 82, 0x20, 37, " #*,-.0123456789");
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  std::string tmp = std::string(argv[1]) + ".tmp";
  std::ofstream o(tmp, std::ios::binary);
  o << out.str();
  o.close();
  if (!o || std::rename(tmp.c_str(), argv[1]) != 0) die(std::string("cannot write ") + argv[1]);
  return 0;
}
