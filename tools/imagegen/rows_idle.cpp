// The idle window's faces: the digital clock's backgrounds and digits, the
// two analogue dials with their centre caps and date bars, the calendar's
// background and digits, and the status icons of the strip that the widget
// set does not draw already.
#include <cmath>
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// Seven segments a..g of a digit: top, upper right, lower right, bottom,
// lower left, upper left, middle.
const unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Lays out seven filled bars from the stroke t, the margin m and the top of the middle bar, so
// that they meet corner to corner without overlapping. A number outside 0..9 lights no segment and
// leaves the plain ground.
Picture digit(int w, int h, int n, uint32_t ink, uint32_t ground) {
  Picture p(w, h, ground);
  // A sixth of the width, but at least 2: the widths 45, 39 and 21 give 7, 6 and 3.
  int t = w / 6 > 2 ? w / 6 : 2;   // stroke
  int m = t / 2 + 1;               // margin
  // Top of the middle bar: at 45 x 72, t is 7, m is 4 and mid is 33, so that bar covers rows 33 to
  // 39.
  int mid = h / 2 - t / 2;
  unsigned s = n >= 0 && n <= 9 ? kSegments[n] : 0;
  if (s & 0x01) p.rect(m + t, m, w - 2 * m - 2 * t, t, ink);
  if (s & 0x02) p.rect(w - m - t, m + t, t, mid - m - t, ink);
  // The rows left between the middle and bottom bars: at 45 x 72 that is 21, from row 40 to 60,
  // with the bottom bar starting at 61. The upper bars get 22, as integer division splits the
  // height unevenly.
  if (s & 0x04) p.rect(w - m - t, mid + t, t, h - m - t - mid - t, ink);
  if (s & 0x08) p.rect(m + t, h - m - t, w - 2 * m - 2 * t, t, ink);
  if (s & 0x10) p.rect(m, mid + t, t, h - m - t - mid - t, ink);
  if (s & 0x20) p.rect(m, m + t, t, mid - m - t, ink);
  if (s & 0x40) p.rect(m + t, mid, w - 2 * m - 2 * t, t, ink);
  return p;
}

// The leading "1" of the months 10 to 12, on the right of its picture.
Picture one(int w, int h, uint32_t ink, uint32_t ground) {
  Picture p(w, h, ground);
  // The stroke digit() gives the 39-pixel month digits, 6; the margin of 4 is theirs too, so the 1
  // matches the digit shown with it.
  int t = 39 / 6;
  p.rect(w - t - 4, 4, t, h - 8, ink);
  return p;
}

// Two square dots centred near a quarter and three quarters of the height. The side is w - 4, so w
// must exceed 4 for anything to show; 14 x 34 gives 10-pixel dots from rows 3 and 20.
Picture colon(int w, int h, uint32_t ink, uint32_t ground) {
  Picture p(w, h, ground);
  int d = w - 4;
  p.rect(2, h / 4 - d / 2, d, d, ink);
  p.rect(2, 3 * h / 4 - d / 2, d, d, ink);
  return p;
}

// "AM" or "PM" in block letters of 5 x 7 cells.
Picture ampm(int w, int h, bool pm, uint32_t ink, uint32_t ground) {
  static const char* const kA[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
  static const char* const kP[7] = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
  static const char* const kM[7] = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
  Picture p(w, h, ground);
  // Pixels a cell, never below 1: a height of 20 gives 2, a height of 16 gives 1.
  int c = h / 9 > 1 ? h / 9 : 1;
  // Two letters of 5 cells and a gap of one make 11 cells; at 40 x 20 the text starts at (9, 3).
  int x0 = (w - 11 * c) / 2, y0 = (h - 7 * c) / 2;
  const char* const* letters[2] = {pm ? kP : kA, kM};
  for (int l = 0; l < 2; ++l)
    for (int r = 0; r < 7; ++r)
      for (int k = 0; k < 5; ++k)
        if (letters[l][r][k] == '#') p.rect(x0 + (l * 6 + k) * c, y0 + r * c, c, c, ink);
  return p;
}

// A Picture has no transparency, so the digits, colon and AM/PM marks carry this ground themselves
// and must share it with digital_back().
constexpr uint32_t kNight = 0x000000;
constexpr uint32_t kDigitInk = 0xE8F4FF;

// The digital face: black, a thin rule under the icons and above the ticker.
Picture digital_back(bool ampm_place) {
  Picture p(320, 240, kNight);
  p.rect(16, 34, 288, 1, 0x2A3A48);
  p.rect(16, 200, 288, 1, 0x2A3A48);
  // As wide as the 40-pixel AM and PM pictures.
  if (ampm_place) p.rect(23, 92, 40, 1, 0x2A3A48);
  return p;
}

// A dial: the face's disc with hour marks around the pivot.
Picture dial(int cx, int cy, uint32_t ground, uint32_t disc, uint32_t mark) {
  Picture p(320, 240, ground);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      int dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= 88 * 88) p.set(x, y, disc);
    }
  // Hour 0 points up and the hours run clockwise: sine moves x, and cosine is subtracted because y
  // grows downwards. The marks come after the disc, which would cover them.
  for (int h = 0; h < 12; ++h) {
    double a = h * 3.14159265358979 / 6;
    int len = h % 3 == 0 ? 10 : 5;
    // Quarter hours run from radius 74 to 84, the others from 79. The 3 x 3 stamps close gaps left
    // by rounding and still end inside the disc's radius of 88.
    for (int r = 84 - len; r <= 84; ++r) {
      int x = cx + (int)std::lround(std::sin(a) * r), y = cy - (int)std::lround(std::cos(a) * r);
      p.rect(x - 1, y - 1, 3, 3, mark);
    }
  }
  return p;
}

// The inside colour stays only within c - 2 of pixel (c, c); the band around it and the corners
// take the ring colour. For size 20, c is 10 and the inner radius 8.
Picture cap(int size, uint32_t ring, uint32_t inside) {
  Picture p(size, size, inside);
  int c = size / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int dx = x - c, dy = y - c;
      int d = dx * dx + dy * dy;
      if (d > c * c) p.set(x, y, inside == ring ? inside : ring);
      else if (d > (c - 2) * (c - 2)) p.set(x, y, ring);
    }
  return p;
}

Picture date_bar(uint32_t face, uint32_t edge) {
  Picture p(90, 22, face);
  p.rect(0, 0, 90, 1, edge);
  p.rect(0, 21, 90, 1, edge);
  p.rect(0, 0, 1, 22, edge);
  p.rect(89, 0, 1, 22, edge);
  return p;
}

// Shared by the calendar's background and its digits, for the same reason as kNight.
constexpr uint32_t kCalGround = 0x0B1A2A;

Picture calendar_back() {
  Picture p(320, 240, kCalGround);
  p.rect(118, 38, 196, 1, 0x2F4E6E);
  p.rect(118, 64, 196, 1, 0x2F4E6E);
  p.rect(112, 38, 1, 170, 0x2F4E6E);
  return p;
}

// Only records paths and drawing functions; main() runs them after this has returned. The lambdas
// therefore hold loop counters by value, and a path used twice stops the generator.
void add_rows(Rows& rows) {
  auto bmp = [&](std::string path, std::function<Picture()> f) { rows.push_back({std::move(path), false, std::move(f)}); };
  auto jpg = [&](std::string path, std::function<Picture()> f) { rows.push_back({std::move(path), true, std::move(f)}); };
  const std::string d1 = "images/korvane/app/idle01/";
  jpg(d1 + "09_idle_01_back.jpg", [] { return digital_back(false); });
  jpg(d1 + "09_idle_01_back_ampm.jpg", [] { return digital_back(true); });
  for (int i = 0; i < 10; ++i)
    bmp(d1 + "09_idle_01_" + std::to_string(i) + ".bmp", [i] { return digit(45, 72, i, kDigitInk, kNight); });
  bmp(d1 + "09_idle_01_colon.bmp", [] { return colon(14, 34, kDigitInk, kNight); });
  bmp(d1 + "09_idle_01_am.bmp", [] { return ampm(40, 20, false, kDigitInk, kNight); });
  bmp(d1 + "09_idle_01_pm.bmp", [] { return ampm(40, 20, true, kDigitInk, kNight); });
  // the strip's icons the widget set has no picture for
  const char* more[3] = {"alarm", "mute", "headset"};
  // The patterns of 7, 8 and 9 squares tell the three icons apart.
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i)
      bmp(d1 + std::to_string(k) + "/07_icon_" + more[i] + ".bmp",
          [k, i] { return icon(24, kSchemes[k], 7 + i); });

  const std::string d2 = "images/korvane/app/idle02/";
  // The two dials have different pivots, x 164 here and 159 below, so their hour marks are not
  // interchangeable.
  jpg(d2 + "09_idle_02c_back.jpg", [] { return dial(164, 113, 0xDCE6EE, 0xFFFFFF, 0x3A4A58); });
  jpg(d2 + "09_idle_02b_back.jpg", [] { return dial(159, 113, 0x10202E, 0x1E3A52, 0xC8DCEC); });
  bmp(d2 + "09_idle_02c_center.bmp", [] { return cap(20, 0x000000, 0xFFFFFF); });
  bmp(d2 + "09_idle_02b_center.bmp", [] { return cap(10, 0xC8DCEC, 0x1E3A52); });
  bmp(d2 + "date_bar2_en.bmp", [] { return date_bar(0xEEF2F6, 0x8A9AA8); });
  bmp(d2 + "date_bar2_eu.bmp", [] { return date_bar(0xEEF2F6, 0x8A9AA8); });
  bmp(d2 + "date_bar_en.bmp", [] { return date_bar(0xC8DCEC, 0x6A84A8); });
  bmp(d2 + "date_bar_eu.bmp", [] { return date_bar(0xC8DCEC, 0x6A84A8); });

  const std::string d3 = "images/korvane/app/idle03/";
  jpg(d3 + "09_idle_03_back.jpg", [] { return calendar_back(); });
  for (int i = 0; i < 10; ++i)
    bmp(d3 + "09_idle_03_month_" + std::to_string(i) + ".bmp", [i] { return digit(39, 61, i, 0xFFFFFF, kCalGround); });
  // Number 10 in the name stands for the leading 1, not a digit; it is 36 wide where the digits
  // are 39.
  bmp(d3 + "09_idle_03_month_10.bmp", [] { return one(36, 61, 0xFFFFFF, kCalGround); });
  for (int i = 0; i < 10; ++i)
    bmp(d3 + "09_idle_03_time_" + std::to_string(i) + ".bmp", [i] { return digit(21, 32, i, 0xFFFFFF, kCalGround); });
  bmp(d3 + "09_idle_03_time_am.bmp", [] { return ampm(30, 16, false, 0xFFFFFF, kCalGround); });
  bmp(d3 + "09_idle_03_time_pm.bmp", [] { return ampm(30, 16, true, 0xFFFFFF, kCalGround); });
  bmp(d3 + "09_idle_03_time_clock.bmp", [] { return colon(8, 16, 0xFFFFFF, kCalGround); });
}

// Its constructor registers add_rows during static initialisation, before main() asks for the
// table.
RowsFile file(add_rows);

}  // namespace
}  // namespace imagegen
