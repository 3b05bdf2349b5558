// Host tool of the build: draws the pictures the screens load from
// /configs/images and writes them into the fresh /configs tree (configs-seed):
// BMP files written field by field (24 bits, bottom-up rows padded to four
// bytes), JPEG files through libjpeg. Each picture is one row of the table,
// at the size the screens' coordinates give it.
//
// usage: imagegen SEED-DIR
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// libjpeg needs size_t and FILE first
#include <jpeglib.h>

namespace {

struct Picture {
  int w, h;
  std::vector<uint32_t> px;   // 0xRRGGBB
  Picture(int w_, int h_, uint32_t fill) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  void rect(int x, int y, int rw, int rh, uint32_t c) {
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) set(i, j, c);
  }
};

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// File header, 40-byte info header, then the rows bottom-up.
std::vector<uint8_t> bmp24(const Picture& p) {
  uint32_t stride = ((uint32_t)p.w * 3 + 3) / 4 * 4;
  uint32_t pixels = stride * (uint32_t)p.h;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, 14 + 40 + pixels);  // file size
  put32(b, 0);                 // reserved
  put32(b, 14 + 40);           // pixel offset
  put32(b, 40);                // info header size
  put32(b, (uint32_t)p.w);
  put32(b, (uint32_t)p.h);     // positive: bottom-up
  put16(b, 1);                 // planes
  put16(b, 24);                // bits a pixel
  put32(b, 0);                 // no compression
  put32(b, pixels);
  put32(b, 2835);              // 72 dpi in pixels a metre
  put32(b, 2835);
  put32(b, 0);                 // colours used
  put32(b, 0);                 // important colours
  for (int y = p.h - 1; y >= 0; --y) {
    size_t start = b.size();
    for (int x = 0; x < p.w; ++x) {
      uint32_t c = p.px[(size_t)y * p.w + x];
      b.push_back((uint8_t)c);
      b.push_back((uint8_t)(c >> 8));
      b.push_back((uint8_t)(c >> 16));
    }
    while (b.size() - start < stride) b.push_back(0);
  }
  return b;
}

std::vector<uint8_t> jpeg(const Picture& p) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = (JDIMENSION)p.w;
  c.image_height = (JDIMENSION)p.h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row((size_t)p.w * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < p.w; ++x) {
      uint32_t v = p.px[(size_t)c.next_scanline * p.w + x];
      row[(size_t)x * 3] = (uint8_t)(v >> 16);
      row[(size_t)x * 3 + 1] = (uint8_t)(v >> 8);
      row[(size_t)x * 3 + 2] = (uint8_t)v;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

// ---- text on the pictures: at least 4.5:1 ----
// The relative luminance of an sRGB colour, and the contrast of two.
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
constexpr double kTextContrast = 4.5;
// The colour, darkened in its own hue as far as needed, under light text of
// every one of `inks`.
uint32_t under_text(uint32_t c, std::initializer_list<uint32_t> inks) {
  for (int k = 100; k >= 0; --k) {
    auto ch = [&](int shift) { return (uint32_t)(((c >> shift) & 0xFF) * (uint32_t)k / 100u); };
    uint32_t d = ch(16) << 16 | ch(8) << 8 | ch(0);
    bool ok = true;
    for (uint32_t ink : inks) ok = ok && contrast(d, ink) >= kTextContrast;
    if (ok) return d;
  }
  return 0;
}
// The screens' light texts over these pictures: the title (white), the
// clock of the top bar (the scheme's colour 63) and the menu indicator's
// text (251, 251, 251).
constexpr uint32_t kTitleInk = 0xFFFFFF, kMenuInk = 0xFBFBFB;
constexpr uint32_t kClockInk[2] = {0xC0C5CA, 0xD9D7CE};

// The menu indicator: a tab in the scheme's colour with a menu sign at its
// left; the indicator's text is drawn over its right part.
Picture menu_indicator(uint32_t face, uint32_t edge) {
  face = under_text(face, {kMenuInk});
  Picture p(58, 16, face);
  p.rect(0, 0, 58, 1, edge);
  p.rect(0, 0, 1, 16, edge);
  p.rect(57, 0, 1, 16, edge);
  for (int i = 0; i < 3; ++i) p.rect(4, 4 + 3 * i, 8, 2, 0xFFFFFF);
  return p;
}

struct Row {
  const char* path;   // under /configs
  bool as_jpeg;
  std::function<Picture()> draw;
};

const Row kRows[] = {
    {"images/gui/gui-widget/varesco/0/00_btn_menu_modify.bmp", false,
     [] { return menu_indicator(0x3182C0, 0x1B486A); }},
    {"images/gui/gui-widget/varesco/1/00_btn_menu_modify.bmp", false,
     [] { return menu_indicator(0xCD783B, 0x973100); }},
};

// ---- the widget set's pictures ----
struct Scheme {
  uint32_t face, edge, light;
};
const Scheme kSchemes[2] = {{0x3182C0, 0x1B486A, 0xA9CFEA}, {0xCD783B, 0x973100, 0xF2C9A6}};

// A round mark (radio) or a square one (check), on or off.
Picture mark(bool round, bool on) {
  Picture p(16, 16, 0xFFFFFF);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
      bool edge = round ? (d >= 169 && d <= 225) : (x == 0 || y == 0 || x == 15 || y == 15);
      bool inner = round ? d <= 49 : (x >= 4 && x <= 11 && y >= 4 && y <= 11);
      if (edge) p.set(x, y, 0x404040);
      else if (on && inner) p.set(x, y, 0x202020);
    }
  return p;
}

// A pop-up's icon: a round face of the scheme with a sign of its kind
// ('?' question, 'i' information, '!' alert) in white.
Picture popup_icon(const Scheme& s, char kind) {
  Picture p(56, 56, 0xFFFFFF);
  uint32_t face = kind == '!' ? 0xD03020 : s.face;
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 56; ++x) {
      int dx = 2 * x - 55, dy = 2 * y - 55;
      if (dx * dx + dy * dy <= 52 * 52) p.set(x, y, face);
    }
  if (kind == '?') {
    p.rect(20, 12, 16, 4, 0xFFFFFF);
    p.rect(32, 12, 4, 14, 0xFFFFFF);
    p.rect(26, 24, 10, 4, 0xFFFFFF);
    p.rect(26, 24, 4, 10, 0xFFFFFF);
    p.rect(26, 38, 4, 5, 0xFFFFFF);
  } else {
    bool info = kind == 'i';
    p.rect(26, info ? 22 : 12, 5, info ? 22 : 22, 0xFFFFFF);
    p.rect(26, info ? 13 : 38, 5, 5, 0xFFFFFF);
  }
  return p;
}

// The number badge: a framed tile of the scheme, lighter when selected.
Picture badge(const Scheme& s, bool selected) {
  Picture p(24, 28, selected ? s.light : s.face);
  p.rect(0, 0, 24, 1, s.edge);
  p.rect(0, 27, 24, 1, s.edge);
  p.rect(0, 0, 1, 28, s.edge);
  p.rect(23, 0, 1, 28, s.edge);
  return p;
}

// A status icon or an application icon: a tile with a pattern of its number.
Picture icon(int size, const Scheme& s, int n) {
  Picture p(size, size, s.light);
  p.rect(0, 0, size, 2, s.edge);
  p.rect(0, size - 2, size, 2, s.edge);
  for (int i = 0; i < n; ++i) p.rect(3 + (i % 3) * (size / 3), 4 + (i / 3) * (size / 3), size / 4, size / 4, s.face);
  return p;
}

// A bar: the scheme's colour running from light at the top to full below.
Picture bar(int w, int h, const Scheme& s) {
  Picture p(w, h, s.face);
  for (int y = 0; y < h / 3; ++y) p.rect(0, y, w, 1, s.light);
  p.rect(0, h - 2, w, 2, s.edge);
  return p;
}

// An arrow of the add-on-module title, up or down.
Picture arrow(const Scheme& s, bool up) {
  Picture p(16, 12, s.face);
  for (int j = 0; j < 8; ++j) p.rect(8 - j, up ? 2 + j : 9 - j, 2 * j, 1, 0xFFFFFF);
  return p;
}

// The text input's page mark (a small up and down arrow) and the value
// chooser's side arrows, dark or light (unfocused).
Picture page_arrows() {
  Picture p(10, 18, 0xFFFFFF);
  for (int j = 0; j < 5; ++j) {
    p.rect(5 - j, 1 + j, 2 * j, 1, 0x404040);
    p.rect(5 - j, 16 - j, 2 * j, 1, 0x404040);
  }
  return p;
}
Picture side_arrow(bool right, bool light) {
  Picture p(8, 16, 0xFFFFFF);
  uint32_t ink = light ? 0xB0B0B0 : 0x3182C0;
  // rows growing to the middle: the point is on the arrow's side
  for (int j = 0; j < 6; ++j) {
    int len = j + 1;
    p.rect(right ? 1 : 7 - len, 2 + j, len, 1, ink);
    p.rect(right ? 1 : 7 - len, 13 - j, len, 1, ink);
  }
  return p;
}

// The volume slider's pictures: a minus or plus sign on a round tile, the
// level bars (each higher than the one before, standing on the bottom edge
// of the slider's 84-pixel height), and the mute mark of a scheme.
Picture sign(bool plus) {
  Picture p(19, 19, 0xFFFFFF);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 19; ++x) {
      int dx = 2 * x - 18, dy = 2 * y - 18;
      if (dx * dx + dy * dy <= 18 * 18) p.set(x, y, 0x52789A);
    }
  p.rect(4, 8, 11, 3, 0xFFFFFF);
  if (plus) p.rect(8, 4, 3, 11, 0xFFFFFF);
  return p;
}
Picture level_bar(int w, int level, int levels, uint32_t ink) {
  Picture p(w, 56, 0xE6EBED);
  int h = 8 + (48 * (level + 1)) / levels;
  if (h > 56) h = 56;
  p.rect(0, 56 - h, w, h, ink);
  return p;
}
Picture mute(const Scheme& s) {
  Picture p(22, 19, 0xFFFFFF);
  p.rect(2, 6, 5, 7, s.edge);
  for (int j = 0; j < 6; ++j) p.rect(7, 6 - j, 1 + j / 2, 7 + 2 * j, s.edge);
  for (int j = 0; j < 9; ++j) {
    p.set(12 + j, 5 + j, 0xD60407);
    p.set(20 - j, 5 + j, 0xD60407);
  }
  return p;
}

std::vector<Row> all_rows() {
  std::vector<Row> rows(std::begin(kRows), std::end(kRows));
  auto add = [&](std::string path, std::function<Picture()> f) {
    static std::deque<std::string> keep;   // the rows hold the names as C strings
    keep.push_back(std::move(path));
    rows.push_back({keep.back().c_str(), false, std::move(f)});
  };
  const std::string v = "images/gui/gui-widget/varesco/";
  add(v + "00_radio_select.bmp", [] { return mark(true, true); });
  add(v + "00_radio_unselect.bmp", [] { return mark(true, false); });
  add(v + "00_check_select.bmp", [] { return mark(false, true); });
  add(v + "00_check_unselect.bmp", [] { return mark(false, false); });
  add(v + "00_arrow_ime.bmp", [] { return page_arrows(); });
  add(v + "00_arrow_right.bmp", [] { return side_arrow(true, false); });
  add(v + "00_arrow_left.bmp", [] { return side_arrow(false, false); });
  add(v + "00_arrow_right_light.bmp", [] { return side_arrow(true, true); });
  add(v + "00_arrow_left_light.bmp", [] { return side_arrow(false, true); });
  add(v + "00_arrow_minus.bmp", [] { return sign(false); });
  add(v + "00_arrow_plus.bmp", [] { return sign(true); });
  for (int i = 0; i < 8; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    add(v + "00_soundbar8_" + n + ".bmp", [i] { return level_bar(20, i, 8, 0x3182C0); });
    add(std::string("images/korvane/app/myphone/07_brightness_") + n + ".bmp",
        [i] { return level_bar(20, i, 8, 0xFF9003); });
  }
  for (int i = 0; i < 16; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    add(v + "00_soundbar16_" + n + ".bmp", [i] { return level_bar(8, i, 16, 0x3182C0); });
  }
  const char* stat[9] = {"transfer", "nocall", "absentMsg", "inMsg", "sms", "lock", "morningcall", "alarm1", "alarm2"};
  const char* apps[8] = {"phonebook", "ediary", "message", "sound", "conf", "transfer", "myphone", "setting"};
  for (int k = 0; k < 2; ++k) {
    const Scheme& s = kSchemes[k];
    std::string d = v + std::to_string(k) + "/";
    add(d + "00_sound_no.bmp", [&s] { return mute(s); });
    add(d + "00_number.bmp", [&s] { return badge(s, false); });
    add(d + "00_number_select.bmp", [&s] { return badge(s, true); });
    // the title and the clock are written over the bars
    add(d + "00_top_bg.bmp", [&s, k] {
      return bar(320, 40, Scheme{under_text(s.face, {kTitleInk, kClockInk[k]}), s.edge,
                                 under_text(s.light, {kTitleInk, kClockInk[k]})});
    });
    add(d + "00_top_right.bmp", [&s] { return bar(8, 40, Scheme{s.edge, s.edge, s.face}); });
    add(d + "00_popup_title_bg.bmp", [&s] {
      return bar(320, 40, Scheme{under_text(s.face, {kTitleInk}), s.edge, under_text(s.light, {kTitleInk})});
    });
    const std::string a = "images/gui/gui-widget/app-widget/" + std::to_string(k) + "/";
    add(a + "00_popup_question.bmp", [&s] { return popup_icon(s, '?'); });
    add(a + "00_popup_info.bmp", [&s] { return popup_icon(s, 'i'); });
    add(a + "00_popup_alert.bmp", [&s] { return popup_icon(s, '!'); });
    add(d + "scroll_shaft.bmp", [&s] { return bar(10, 200, Scheme{s.light, s.edge, s.light}); });
    for (int i = 0; i < 8; ++i)
      add(d + "00_top_icon_" + apps[i] + ".bmp", [&s, i] { return icon(40, s, i + 1); });
    for (int i = 0; i < 9; ++i)
      add("images/korvane/app/idle01/" + std::to_string(k) + "/07_icon_" + stat[i] + ".bmp",
          [&s, i] { return icon(24, s, i + 1); });
    add("images/korvane/app/aom/" + std::to_string(k) + "/12_AOM_up.bmp", [&s] { return arrow(s, true); });
    add("images/korvane/app/aom/" + std::to_string(k) + "/12_AOM_down.bmp", [&s] { return arrow(s, false); });
  }
  return rows;
}

bool make_dirs(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') {
      std::string d = path.substr(0, i);
      if (::mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imagegen SEED-DIR\n");
    return 2;
  }
  for (const Row& r : all_rows()) {
    std::string path = std::string(argv[1]) + "/" + r.path;
    Picture p = r.draw();
    std::vector<uint8_t> bytes = r.as_jpeg ? jpeg(p) : bmp24(p);
    if (!make_dirs(path)) {
      std::fprintf(stderr, "imagegen: cannot make the folders of %s\n", path.c_str());
      return 1;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "imagegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
