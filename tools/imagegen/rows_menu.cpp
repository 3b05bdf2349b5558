// The pictures of the main menu (the type-A buttons of both schemes and the
// type-B entry pictures with their animation frames), of the weekly idle
// face (day and night), of the user-picture faces' clock digits, the three
// default user pictures and the preview's selector bar.
#include <cmath>
#include <cstdio>
#include <functional>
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

// ---- letters and digits of the face pictures ----
// A seven-segment digit of width w and height h, stroke t, in ink.
void segment_digit(Picture& p, int x, int y, int w, int h, int t, int digit, uint32_t ink) {
  static const int kSegs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  int s = kSegs[digit % 10];
  int mid = y + (h - t) / 2;
  if (s & 0x01) p.rect(x + t, y, w - 2 * t, t, ink);                 // a: top
  if (s & 0x02) p.rect(x + w - t, y + t, t, mid - y - t + 1, ink);     // b: top right
  if (s & 0x04) p.rect(x + w - t, mid + t, t, y + h - t - mid - t, ink);   // c: bottom right
  if (s & 0x08) p.rect(x + t, y + h - t, w - 2 * t, t, ink);         // d: bottom
  if (s & 0x10) p.rect(x, mid + t, t, y + h - t - mid - t, ink);     // e: bottom left
  if (s & 0x20) p.rect(x, y + t, t, mid - y - t + 1, ink);           // f: top left
  if (s & 0x40) p.rect(x + t, mid, w - 2 * t, t, ink);               // g: middle
}
// The letters A, M and P on a 5 x 7 grid, each cell k x k.
void letter(Picture& p, int x, int y, int k, char c, uint32_t ink) {
  static const char* const kA[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
  static const char* const kM[7] = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
  static const char* const kP[7] = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
  const char* const* g = c == 'A' ? kA : c == 'M' ? kM : kP;
  for (int r = 0; r < 7; ++r)
    for (int i = 0; i < 5; ++i)
      if (g[r][i] == '#') p.rect(x + i * k, y + r * k, k, k, ink);
}
// "AM" or "PM" in a picture of the given ground.
Picture ampm(int w, int h, bool pm, uint32_t ink, const std::function<uint32_t(int)>& ground, int top) {
  Picture p(w, h, 0);
  for (int y = 0; y < h; ++y) p.rect(0, y, w, 1, ground(top + y));
  int k = h >= 16 ? 2 : 1;
  int gx = (w - (11 * k)) / 2, gy = (h - 7 * k) / 2;
  letter(p, gx, gy, k, pm ? 'P' : 'A', ink);
  letter(p, gx + 6 * k, gy, k, 'M', ink);
  return p;
}

// ---- the weekly face ----
// The grounds of the day and night pictures: every row one colour, so the
// face can clear an area with a stretch of the first column.
uint32_t mix(uint32_t a, uint32_t b, int num, int den) {
  auto ch = [&](int sh) {
    int x = (int)((a >> sh) & 0xFF), y = (int)((b >> sh) & 0xFF);
    return (uint32_t)(x + (y - x) * num / den) << sh;
  };
  return ch(16) | ch(8) | ch(0);
}
uint32_t weekly_row(bool night, int y) {
  if (!night) {
    if (y >= 180 && y < 209) return 0xFFF7E4;   // the light band of the week's days
    if (y >= 209) return 0x6B4A2A;
    return mix(0xA9D8F5, 0xFFF1D2, y, 180);
  }
  if (y >= 180 && y < 209) return 0xC8D6E6;
  if (y >= 209) return 0x0B1736;
  return mix(0x0A1430, 0x24406E, y, 180);
}
const uint32_t kWeeklyInk[2] = {0x3A2A10, 0xEAF2FF};

Picture weekly_bg(bool night) {
  Picture p(320, 240, 0);
  for (int y = 0; y < 240; ++y) p.rect(0, y, 320, 1, weekly_row(night, y));
  if (night)
    for (int i = 0; i < 40; ++i) {
      // a few stars where nothing is written
      int x = (i * 97) % 320, y = 40 + (i * 53) % 26;
      if (x > 200) p.set(x, y, 0xFFFFFF);
    }
  return p;
}
// A picture placed at (x0, y0) on the face: its ground is the face's rows.
Picture on_rows(bool night, int w, int h, int y0) {
  Picture p(w, h, 0);
  for (int y = 0; y < h; ++y) p.rect(0, y, w, 1, weekly_row(night, y0 + y));
  return p;
}
Picture weekly_digit(bool night, int d) {
  Picture p = on_rows(night, 40, 56, 68);
  segment_digit(p, 3, 2, 34, 52, 6, d, kWeeklyInk[night]);
  return p;
}
Picture weekly_colon(bool night) {
  Picture p = on_rows(night, 10, 30, 81);
  p.rect(2, 4, 6, 6, kWeeklyInk[night]);
  p.rect(2, 20, 6, 6, kWeeklyInk[night]);
  return p;
}
// The week's heads on a panel; the days' row below is the face's band.
Picture weekly_week(bool night) {
  Picture p = on_rows(night, 304, 62, 146);
  uint32_t panel = night ? 0xDCE6F2 : 0xFFFBEF, edge = night ? 0x8CA6B5 : 0xC9A27A;
  p.rect(0, 0, 304, 30, panel);
  frame(p, 0, 0, 304, 30, 1, edge);
  p.rect(0, 33, 304, 1, edge);
  return p;
}
// The banner the alias is written on, with a telephone at its right end.
Picture weekly_top(bool night) {
  Picture p = on_rows(night, 170, 50, 9);
  uint32_t band = night ? 0x0E2240 : 0x5A3A1E;
  p.rect(4, 0, 162, 24, band);
  p.rect(0, 4, 170, 16, band);
  pictogram(p, 6, 140, 1, 22, 0xFFFFFF, band);
  return p;
}
Picture weekly_wing() {
  Picture p = on_rows(false, 6, 12, 192);
  for (int j = 0; j < 6; ++j) p.rect(3 - j / 2, j, 1 + j, 1, 0xC9A27A);
  for (int j = 0; j < 6; ++j) p.rect(j / 2, 6 + j, 6 - j, 1, 0xC9A27A);
  return p;
}
// The sun: frame 9 at rest, frames 1..8 its rays turning and growing.
Picture weekly_sun(int frame) {
  Picture p = on_rows(false, 56, 40, 27);
  int cx = 28, cy = 20;
  int r = 9 + (frame < 9 ? frame % 3 : 0);
  for (int k = 0; k < 8; ++k) {
    double a = (k + frame * 0.25) * 3.14159265 / 4;
    for (int t = r + 2; t < r + 8; ++t)
      p.rect(cx + (int)std::lround(std::cos(a) * t), cy + (int)std::lround(std::sin(a) * t), 2, 2, 0xF0A020);
  }
  disc(p, cx, cy, r, 0xFFC830);
  return p;
}
// The moon: frame 7 at rest (full), frames 1..6 its phases.
Picture weekly_moon(int frame) {
  Picture p = on_rows(true, 56, 40, 27);
  disc(p, 28, 20, 14, 0xF4F0C8);
  if (frame < 7) {
    int shift = 28 - frame * 4;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 56; ++x) {
        int dx = x - (28 - shift), dy = y - 20;
        if (dx * dx + dy * dy <= 14 * 14 && shift > 0) p.set(x, y, weekly_row(true, 27 + y));
      }
  }
  return p;
}

void add_weekly(Rows& rows) {
  const std::string d = "images/korvane/app/idle04/09_idle_04_";
  for (int n = 0; n < 2; ++n) {
    bool night = n == 1;
    std::string v = night ? "night_" : "day_";
    rows.push_back({d + v + "bg.bmp", false, [night] { return weekly_bg(night); }});
    for (int k = 0; k < 10; ++k)
      rows.push_back({d + v + "time_" + std::to_string(k) + ".bmp", false, [night, k] { return weekly_digit(night, k); }});
    rows.push_back({d + v + "time_am.bmp", false, [night] {
                      return ampm(36, 18, false, kWeeklyInk[night], [night](int y) { return weekly_row(night, y); }, 69);
                    }});
    rows.push_back({d + v + "time_pm.bmp", false, [night] {
                      return ampm(36, 18, true, kWeeklyInk[night], [night](int y) { return weekly_row(night, y); }, 69);
                    }});
    rows.push_back({d + v + "time_clock.bmp", false, [night] { return weekly_colon(night); }});
    rows.push_back({d + v + "week.bmp", false, [night] { return weekly_week(night); }});
    rows.push_back({d + v + "top_phone.bmp", false, [night] { return weekly_top(night); }});
  }
  rows.push_back({d + "day_wing.bmp", false, [] { return weekly_wing(); }});
  for (int k = 1; k <= 9; ++k) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", k);
    rows.push_back({d + "day_sun_" + n + ".bmp", false, [k] { return weekly_sun(k); }});
  }
  for (int k = 1; k <= 7; ++k) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", k);
    rows.push_back({d + "night_moon_" + n + ".bmp", false, [k] { return weekly_moon(k); }});
  }
}

// ---- the user-picture faces ----
// The compact clock's digits, colon and marks: white on a near-black tile
// (they sit on the darkened top strip).
constexpr uint32_t kCompactGround = 0x141414;
Picture compact_digit(int d) {
  Picture p(17, 26, kCompactGround);
  segment_digit(p, 2, 2, 13, 22, 3, d, 0xFFFFFF);
  return p;
}
Picture compact_colon() {
  Picture p(5, 26, kCompactGround);
  p.rect(1, 7, 3, 3, 0xFFFFFF);
  p.rect(1, 16, 3, 3, 0xFFFFFF);
  return p;
}

// The three pictures a new telephone offers until the user puts his own.
Picture user_picture(int n) {
  Picture p(320, 240, 0);
  for (int y = 0; y < 240; ++y) {
    uint32_t c = n == 0 ? mix(0x2C6FB8, 0xBFE2F7, y, 150) : n == 1 ? mix(0x3A1F5C, 0xF08A3C, y, 160)
                                                                   : mix(0x08304A, 0x3FA0C0, y, 200);
    p.rect(0, y, 320, 1, c);
  }
  for (int x = 0; x < 320; ++x) {
    double s = std::sin((x + 40 * n) / 41.0) * 14 + std::sin(x / 17.0) * 6;
    int top = (n == 2 ? 170 : 150) + (int)s;
    for (int y = top; y < 240; ++y)
      p.set(x, y, n == 0 ? mix(0x3E8A3A, 0x1E4A1C, y - top, 90) : n == 1 ? mix(0x2A1530, 0x120818, y - top, 90)
                                                                        : mix(0x1C5C78, 0x0A2A3C, y - top, 70));
  }
  if (n == 1) disc(p, 230, 120, 26, 0xFFD27A);
  if (n == 0) {
    disc(p, 60, 70, 14, 0xFFFFFF);
    disc(p, 80, 66, 18, 0xFFFFFF);
    disc(p, 100, 72, 12, 0xFFFFFF);
  }
  return p;
}

// The preview's selector bar: its name is written across it in blue.
Picture selector_bar() {
  Picture p(144, 26, 0xE6EBED);
  frame(p, 0, 0, 144, 26, 1, 0x52789A);
  p.rect(4, 12, 6, 2, 0x52789A);
  p.rect(134, 12, 6, 2, 0x52789A);
  return p;
}

void add_user(Rows& rows) {
  const std::string d = "images/korvane/app/idle05/";
  for (int k = 0; k < 10; ++k) rows.push_back({d + std::to_string(k) + ".bmp", false, [k] { return compact_digit(k); }});
  rows.push_back({d + "colon.bmp", false, [] { return compact_colon(); }});
  auto ground = [](int) { return kCompactGround; };
  rows.push_back({d + "am.bmp", false, [ground] { return ampm(22, 12, false, 0xFFFFFF, ground, 0); }});
  rows.push_back({d + "pm.bmp", false, [ground] { return ampm(22, 12, true, 0xFFFFFF, ground, 0); }});
  for (int n = 0; n < 3; ++n)
    rows.push_back({"images/user/user_defined" + std::to_string(n + 1) + ".jpg", true, [n] { return user_picture(n); }});
  rows.push_back({"images/korvane/app/myphone/set_bar.bmp", false, [] { return selector_bar(); }});
}

void add_rows(Rows& rows) {
  add_menu(rows);
  add_weekly(rows);
  add_user(rows);
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
