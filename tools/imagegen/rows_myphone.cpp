// The settings' pictures: the thumbnails of the five built-in idle faces,
// the previews of the two menu types and the two colour schemes, the
// browsers' side arrows, and the frames of the ring choosers' animation.
#include <cmath>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// Draws small pictures from rectangles, discs and rings, and lists each one as a row of a path, a
// JPEG-or-BMP flag and a closure that returns the picture. Listing draws nothing: the drawing
// functions run when a row's closure is called. The thumbnails and previews share one size and
// fixed pixel positions, so changing these two constants moves the edges but not the contents.
constexpr int kThumbW = 190, kThumbH = 144;

void disc(Picture& p, int cx, int cy, int r, uint32_t c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.set(x, y, c);
}

// Squared distances avoid a root. Both bounds are inclusive, so r 56 and width 4 keep distances 52
// to 56, five pixels along an axis. Width must not exceed r, or the squared inner bound grows
// again.
void ring(Picture& p, int cx, int cy, int r, int width, uint32_t c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= r * r && d2 >= (r - width) * (r - width)) p.set(x, y, c);
    }
}

// The faces in small: 0 digital clock, 1 and 2 analog clocks, 3 calendar, 4 weekly view.
Picture face_thumb(int face) {
  Picture p(kThumbW, kThumbH, face == 0 ? 0x101820 : face == 3 ? 0x2E5D8A : 0xE8EEF4);
  switch (face) {
    case 0:
      // The last two digits shift by 8 to make room for the colon: the second ends at x 89, the
      // third starts at 108, and the dots stand at 93.
      for (int d = 0; d < 4; ++d) p.rect(28 + d * 36 + (d >= 2 ? 8 : 0), 50, 26, 44, 0xDDE6EE);
      p.rect(93, 62, 4, 4, 0xDDE6EE);
      p.rect(93, 78, 4, 4, 0xDDE6EE);
      break;
    case 1:
    case 2: {
      const uint32_t ink = face == 1 ? 0x1B486A : 0x973100;
      ring(p, 95, 72, 56, 4, ink);
      for (int h = 0; h < 12; ++h) {
        // The angle runs clockwise from the top, hence sine for x and minus cosine for y, which
        // grows downwards. Hour 3 lands at (141, 72).
        const double a = h * 3.14159265 / 6;
        disc(p, 95 + (int)(46 * std::sin(a)), 72 - (int)(46 * std::cos(a)), 3, ink);
      }
      p.rect(93, 34, 4, 40, ink);
      p.rect(95, 70, 32, 4, ink);
      break;
    }
    case 3:
      // The remainder is zero just for c = 0, so the left column takes the warm colour.
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) p.rect(14 + c * 24, 20 + r * 23, 20, 19, (r * 7 + c) % 7 == 0 ? 0xF2C9A6 : 0xA9CFEA);
      break;
    default:
      for (int d = 0; d < 7; ++d) p.rect(12 + d * 25, 24, 21, 96, d == 3 ? 0xCD783B : 0x3182C0);
      break;
  }
  return p;
}

// Menu type A: the grid of eight buttons; type B: one large picture.
Picture menu_preview(bool type_b, bool english) {
  const Scheme& s = kSchemes[0];
  Picture p(kThumbW, kThumbH, 0xE8EEF4);
  p.rect(0, 0, kThumbW, 16, s.face);
  if (!type_b) {
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) {
        p.rect(8 + c * 45, 24 + r * 58, 39, 52, s.edge);
        p.rect(11 + c * 45, 27 + r * 58, 33, 34, s.light);
      }
  } else {
    p.rect(20, 26, 150, 92, s.edge);
    p.rect(26, 32, 138, 64, s.light);
    disc(p, 95, 64, 22, s.face);
  }
  // the label strip, a shade apart for the English pictures
  p.rect(26, 124, 138, 10, english ? 0x8FA7BA : 0x6F8FA8);
  return p;
}

Picture scheme_preview(int k) {
  const Scheme& s = kSchemes[k];
  Picture p(kThumbW, kThumbH, 0xE8EEF4);
  p.rect(0, 0, kThumbW, 22, s.face);
  p.rect(0, 22, kThumbW, 3, s.edge);
  for (int i = 0; i < 4; ++i) p.rect(12, 36 + i * 26, 166, 20, i == 0 ? s.face : s.light);
  return p;
}

// The ring choosers' animation: a bell's waves, wider frame by frame.
Picture ring_frame(int k, int frame) {
  const Scheme& s = kSchemes[k];
  Picture p(290, 100, 0xE8EEF4);
  disc(p, 145, 50, 16, s.face);
  // Frames build up: radii start at 28 and grow by 12, so frame 3 has rings at 28, 40 and 52, odd
  // ones in the edge colour.
  for (int w = 1; w <= frame; ++w) {
    ring(p, 145, 50, 16 + 12 * w, 3, w % 2 ? s.edge : s.light);
  }
  return p;
}

void add_rows(Rows& rows) {
  auto jpg = [&](std::string path, std::function<Picture()> f) { rows.push_back({std::move(path), true, std::move(f)}); };
  auto bmp = [&](std::string path, std::function<Picture()> f) { rows.push_back({std::move(path), false, std::move(f)}); };
  const std::string d = "images/korvane/app/myphone/";
  const char* faces[5] = {"07_myphone_idle01.jpg", "07_myphone_idle02a.jpg", "07_myphone_idle02b.jpg",
                          "07_myphone_idle03.jpg", "07_myphone_idle04a.jpg"};
  // The index is captured by value because the closure outlives the loop pass; face_thumb's cases
  // must keep the order of the names.
  for (int i = 0; i < 5; ++i) jpg(d + faces[i], [i] { return face_thumb(i); });
  jpg(d + "menu_atype.jpg", [] { return menu_preview(false, false); });
  jpg(d + "menu_atype_eng.jpg", [] { return menu_preview(false, true); });
  jpg(d + "menu_btype.jpg", [] { return menu_preview(true, false); });
  jpg(d + "menu_btype_eng.jpg", [] { return menu_preview(true, true); });
  jpg(d + "bg_blue.jpg", [] { return scheme_preview(0); });
  jpg(d + "bg_orange.jpg", [] { return scheme_preview(1); });
  for (int k = 0; k < 2; ++k) {
    const std::string s = d + std::to_string(k) + "/";
    // The arrow's arguments do not depend on k, so both scheme folders get the same pictures.
    bmp(s + "00_arrow_left_blue.bmp", [] { return side_arrow(false, false); });
    bmp(s + "00_arrow_right_blue.bmp", [] { return side_arrow(true, false); });
    const std::string a = "images/korvane/app/sound/" + std::to_string(k) + "/";
    for (int f = 1; f <= 5; ++f)
      jpg(a + "01_ringtype_ani_" + std::to_string(f) + ".jpg", [k, f] { return ring_frame(k, f); });
  }
}

// Constructing this object during static initialisation hands add_rows over; nothing else here
// refers to it.
RowsFile file(add_rows);

}  // namespace
}  // namespace imagegen
