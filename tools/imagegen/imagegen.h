// The picture generator's shared parts: a picture, the colour schemes, the
// drawing helpers the screens' pictures are made of, and the table every
// file of pictures adds its rows to. A screen's pictures live in a file of
// their own (rows_*.cpp), which registers its rows with one RowsFile.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace imagegen {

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

// The colours of a scheme's bars and tiles; 0 is blue, 1 orange.
struct Scheme {
  uint32_t face, edge, light;
};
inline const Scheme kSchemes[2] = {{0x3182C0, 0x1B486A, 0xA9CFEA}, {0xCD783B, 0x973100, 0xF2C9A6}};

inline constexpr double kTextContrast = 4.5;
inline constexpr uint32_t kTitleInk = 0xFFFFFF, kMenuInk = 0xFBFBFB;
inline constexpr uint32_t kClockInk[2] = {0xC0C5CA, 0xD9D7CE};

double luminance(uint32_t c);
double contrast(uint32_t a, uint32_t b);
uint32_t under_text(uint32_t c, std::initializer_list<uint32_t> inks);
Picture menu_indicator(uint32_t face, uint32_t edge);
Picture mark(bool round, bool on);
Picture popup_icon(const Scheme& s, char kind);
Picture badge(const Scheme& s, bool selected);
Picture icon(int size, const Scheme& s, int n);
Picture bar(int w, int h, const Scheme& s);
Picture arrow(const Scheme& s, bool up);
Picture page_arrows();
Picture side_arrow(bool right, bool light);
Picture sign(bool plus);
Picture level_bar(int w, int level, int levels, uint32_t ink);
Picture mute(const Scheme& s);

// One picture of the fresh /configs tree.
struct Row {
  std::string path;   // under /configs
  bool as_jpeg;
  std::function<Picture()> draw;
};
using Rows = std::vector<Row>;

// A file of pictures: `add` appends its rows to the table when the
// generator starts (one static RowsFile per file).
struct RowsFile {
  explicit RowsFile(void (*add)(Rows& rows));
};
// Every registered file's rows, in the order of registration.
Rows all_rows();

}  // namespace imagegen
