// The pictures of the main menu (the type-A buttons of both schemes and the
// type-B entry pictures with their animation frames), of the weekly idle
// face (day and night), of the user-picture faces' clock digits, the three
// default user pictures and the preview's selector bar.
#include <cmath>
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// A filled circle, and a circle's ring.
void disc(Picture& p, int cx, int cy, int r, uint32_t c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.set(x, y, c);
}
void ring(Picture& p, int cx, int cy, int r, int t, uint32_t c) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d <= r * r && d >= (r - t) * (r - t)) p.set(x, y, c);
    }
}
void frame(Picture& p, int x, int y, int w, int h, int t, uint32_t c) {
  p.rect(x, y, w, t, c);
  p.rect(x, y + h - t, w, t, c);
  p.rect(x, y, t, h, c);
  p.rect(x + w - t, y, t, h, c);
}

// The pictogram of menu entry `app` (0 phonebook .. 7 setup) in a square of
// side s at (x, y); `pose` 1 and 2 are the two animation poses.
void pictogram(Picture& p, int app, int x, int y, int s, uint32_t ink, uint32_t paper, int pose = 0) {
  int u = s / 16;   // a unit of the 16-unit grid
  auto R = [&](int gx, int gy, int gw, int gh, uint32_t c) { p.rect(x + gx * u, y + gy * u, gw * u, gh * u, c); };
  int lift = pose == 1 ? -1 : 0;
  switch (app) {
    case 0:   // a book with a spine and lines
      R(3, 2 + lift, 10, 12, ink);
      R(5, 3 + lift, 7, 10, paper);
      for (int i = 0; i < 4; ++i) R(6, 4 + 2 * i + lift, 5, 1, ink);
      if (pose == 2) R(12, 1, 2, 3, ink);
      break;
    case 1:   // a calendar sheet
      R(2, 3, 12, 11, ink);
      R(3, 6, 10, 7, paper);
      R(4, 1 + lift, 2, 4, ink);
      R(10, 1 + lift, 2, 4, ink);
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) R(4 + 2 * i, 7 + 3 * j, 1, 1, ink);
      if (pose == 2) R(10, 10, 2, 2, ink);
      break;
    case 2:   // an envelope
      R(2, 4 + lift, 12, 9, ink);
      R(3, 5 + lift, 10, 7, paper);
      for (int i = 0; i < 5; ++i) {
        R(3 + i, 5 + i / 2 + lift, 1, 1, ink);
        R(12 - i, 5 + i / 2 + lift, 1, 1, ink);
      }
      if (pose == 2) R(13, 2, 2, 2, ink);
      break;
    case 3:   // a loudspeaker and its waves
      R(2, 6, 3, 4, ink);
      for (int i = 0; i < 4; ++i) R(5 + i, 5 - i, 1, 6 + 2 * i, ink);
      if (pose != 1) R(11, 6, 1, 4, ink);
      if (pose != 2) R(13, 4, 1, 8, ink);
      break;
    case 4:   // three heads
      disc(p, x + 4 * u, y + (6 + lift) * u, 2 * u, ink);
      disc(p, x + 12 * u, y + (6 + lift) * u, 2 * u, ink);
      disc(p, x + 8 * u, y + 5 * u, 2 * u + u / 2, ink);
      R(1, 10, 6, 4, ink);
      R(9, 10, 6, 4, ink);
      R(5, 9, 6, 5, ink);
      break;
    case 5:   // an arrow bending away
      R(2, 9, 8 + (pose == 1 ? 1 : 0), 2, ink);
      R(8, 4, 2, 7, ink);
      for (int i = 0; i < 4; ++i) R(6 + i + (pose == 2 ? 1 : 0), 4 - i / 2, 1, 1 + i, ink);
      R(10, 3, 4, 2, ink);
      R(12, 3, 2, 4, ink);
      break;
    case 6:   // a desk telephone
      R(2, 8, 12, 6, ink);
      R(3, 4 + lift, 10, 3, ink);
      R(4, 9, 8, 2, paper);
      for (int i = 0; i < 3; ++i) R(4 + 3 * i, 12, 2, 1, paper);
      break;
    default: {   // a gear
      int cx = x + 8 * u, cy = y + 8 * u;
      disc(p, cx, cy, 5 * u, ink);
      for (int k = 0; k < 8; ++k) {
        double a = (k + (pose == 1 ? 0.5 : 0)) * 3.14159265 / 4;
        int tx = cx + (int)std::lround(std::cos(a) * 6 * u), ty = cy + (int)std::lround(std::sin(a) * 6 * u);
        disc(p, tx, ty, u + u / 2, ink);
      }
      disc(p, cx, cy, 2 * u, paper);
      break;
    }
  }
}

// ---- the main menu ----
const char* const kMenuA[8] = {"phonebook", "ediary", "message", "sound", "conf", "transfer", "myphone", "setting"};
const char* const kMenuB[8] = {"01_pbook", "02_ediary", "03_message", "04_screen",
                               "05_conf",  "06_callfw", "07_myphone", "08_setting"};
// each type-B entry's ground
const uint32_t kGroundB[8] = {0x2E6BA8, 0x3C8A5A, 0x8A4FA0, 0xB0663A, 0x2F8C96, 0xA04848, 0x4A5FB0, 0x5A6470};

// A type-A button, 75 x 114: a tile with the pictogram above and the
// title's place below (light, or the scheme's colour when selected).
Picture menu_button(int app, int scheme, bool selected) {
  const Scheme& s = kSchemes[scheme];
  // the title's place: white under the dark inks, the scheme's colour
  // (dark enough for white) under the selected title
  uint32_t paper = selected ? under_text(s.face, {0xFFFFFF}) : 0xFFFFFF;
  Picture p(75, 114, paper);
  frame(p, 0, 0, 75, 114, 2, s.edge);
  uint32_t well = selected ? 0xFFFFFF : s.light;
  p.rect(9, 6, 57, 62, well);
  frame(p, 9, 6, 57, 62, 1, s.edge);
  pictogram(p, app, 13, 13, 48, selected ? paper : s.edge, well);
  return p;
}

// A type-B picture, 320 x 240: the title band across the top (the white
// title is written at 70, 12), the entry's ground with the pictogram in the
// middle, and the entry number at the band's left.
Picture menu_big(int app) {
  uint32_t ground = kGroundB[app];
  uint32_t band = under_text(ground, {0xFBFBFB});
  Picture p(320, 240, ground);
  p.rect(0, 0, 320, 52, band);
  p.rect(0, 52, 320, 2, 0xFFFFFF);
  // the number tile
  p.rect(12, 8, 44, 36, 0xFFFFFF);
  for (int d = 0; d <= app; ++d) p.rect(16 + (d % 4) * 9, 14 + (d / 4) * 14, 6, 10, band);
  // the stage the animation frames cover: (80, 59) .. (240, 179)
  disc(p, 160, 119, 58, 0xFFFFFF);
  pictogram(p, app, 112, 71, 96, ground, 0xFFFFFF);
  p.rect(0, 226, 320, 14, band);
  return p;
}

// A frame of the type-B animation, 160 x 120, drawn at (80, 59) over the
// entry picture: the same stage with the pictogram in pose 1 or 2.
Picture menu_frame(int app, int pose) {
  uint32_t ground = kGroundB[app];
  Picture p(160, 120, ground);
  disc(p, 80, 60, 58, 0xFFFFFF);
  if (pose == 2) ring(p, 80, 60, 58, 3, under_text(ground, {0xFBFBFB}));
  pictogram(p, app, 32, 12, 96, ground, 0xFFFFFF, pose);
  return p;
}

void add_menu(Rows& rows) {
  const std::string a = "images/korvane/app/modify_menu/";
  const std::string b = "images/korvane/app/modify_bigmenu/";
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 2; ++k)
      for (int sel = 0; sel < 2; ++sel) {
        std::string path = a + "menu_" + kMenuA[i] + (sel ? "_select_" : "_unselect_") + (k ? "orange" : "blue") + ".jpg";
        rows.push_back({path, true, [i, k, sel] { return menu_button(i, k, sel != 0); }});
      }
    rows.push_back({b + kMenuB[i] + ".jpg", true, [i] { return menu_big(i); }});
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i + 1);
    rows.push_back({b + n + "_2.jpg", true, [i] { return menu_frame(i, 1); }});
    rows.push_back({b + n + "_3.jpg", true, [i] { return menu_frame(i, 2); }});
  }
}

void add_rows(Rows& rows) { add_menu(rows); }

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
