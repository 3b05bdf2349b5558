// The drawing helpers of the picture generator.
#include <cmath>

#include "imagegen.h"

namespace imagegen {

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

}  // namespace imagegen
