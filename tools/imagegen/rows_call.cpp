// The call screens' pictures: the call-state animations (a handset with the
// marks of its state, frame by frame), the pre-dial prompt's two frames,
// the line keys' bars and lamps, and the e-diary's world map with its marker.
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

constexpr int kAnimW = 116, kAnimH = 114;

// A handset lying across the picture, lifted by `lift` pixels at its left.
void handset(Picture& p, int cx, int cy, uint32_t ink, int lift) {
  p.rect(cx - 30, cy - 6 - lift, 60, 10, ink);
  p.rect(cx - 36, cy - 10 - lift, 14, 20, ink);
  p.rect(cx + 22, cy - 10, 14, 20, ink);
}

// One frame: kind names the state, n the frame (1-based).
Picture call_frame(const Scheme& s, const std::string& kind, int n) {
  Picture p(kAnimW, kAnimH, s.light);
  p.rect(0, 0, kAnimW, 2, s.edge);
  p.rect(0, kAnimH - 2, kAnimW, 2, s.edge);
  const uint32_t ink = s.edge;
  if (kind == "dial") {
    handset(p, 58, 80, ink, 8);
    for (int i = 0; i < n; ++i) p.rect(14 + i * 16, 30, 10, 10, s.face);
  } else if (kind == "ring" || kind == "ringing") {
    handset(p, 58, 78, ink, kind == "ring" ? 4 * n : 0);
    int waves = kind == "ring" ? n : n;
    for (int i = 0; i < waves; ++i) p.rect(40 - i * 8, 48 - i * 8, 36 + i * 16, 3, s.face);
  } else if (kind == "connect") {
    handset(p, 58, 84, ink, 0);
    p.rect(12, 30, 20, 20, ink);
    p.rect(84, 30, 20, 20, ink);
    p.rect(32, 38, 52, 4, s.face);
    p.rect(28 + n * 10, 34, 10, 12, s.face);
  } else if (kind == "hold") {
    handset(p, 58, 84, ink, 0);
    p.rect(42, 24, 10, 32, n == 2 ? s.face : ink);
    p.rect(64, 24, 10, 32, n == 3 ? s.face : ink);
  } else if (kind == "hungup") {
    handset(p, 58, 90, ink, 0);
    p.rect(20, 100, 76, 4, ink);
  } else if (kind == "reject") {
    handset(p, 58, 84, ink, 0);
    for (int i = 0; i < 30; ++i) {
      p.rect(43 + i, 20 + i, 4, 4, 0xC02020);
      p.rect(73 - i, 20 + i, 4, 4, 0xC02020);
    }
  } else if (kind == "transfer") {
    handset(p, 58, 84, ink, 0);
    p.rect(20, 36, 50 + 8 * n, 6, s.face);
    for (int j = 0; j < 10; ++j) p.rect(70 + 8 * n - j, 29 + j, 2, 20 - 2 * j, s.face);
  }
  return p;
}

Picture error_frame(int n) {
  Picture p(kAnimW, kAnimH, n == 1 ? 0xF4D0D0 : 0xFFFFFF);
  p.rect(52, 20, 12, 52, 0xC02020);
  p.rect(52, 82, 12, 12, 0xC02020);
  return p;
}

// The pre-dial prompt's animation: a key pressed and released.
Picture press_frame(const Scheme& s, int n) {
  Picture p(51, 80, s.light);
  p.rect(8, n == 1 ? 20 : 26, 35, 35, s.face);
  p.rect(8, 58, 35, 4, s.edge);
  p.rect(22, 2, 7, n == 1 ? 12 : 18, s.edge);
  return p;
}

// A line key's bar: light under the dark text of an unlit key, the scheme's
// face or edge under the light text of a lit one; focused bars are bluer.
Picture key_bar(const Scheme& s, bool focused, bool lit) {
  uint32_t ground = lit ? (focused ? s.face : s.edge) : (focused ? s.light : 0xF4F4F4);
  Picture p(151, 33, ground);
  p.rect(0, 0, 151, 1, s.edge);
  p.rect(0, 32, 151, 1, s.edge);
  p.rect(0, 0, 1, 33, s.edge);
  p.rect(150, 0, 1, 33, s.edge);
  if (focused) p.rect(1, 30, 149, 2, lit ? s.light : s.face);
  return p;
}

Picture lamp(bool lit) {
  Picture p(12, 12, lit ? 0x20C040 : 0x606060);
  p.rect(0, 0, 12, 1, 0x202020);
  p.rect(0, 11, 12, 1, 0x202020);
  return p;
}

// The world map: sea, four land masses, and the 24 zone lines.
Picture world_map(const Scheme& s) {
  Picture p(320, 186, 0x9CC8E8);
  const int land[][4] = {{20, 40, 70, 60}, {60, 110, 40, 50}, {140, 35, 60, 110}, {200, 30, 100, 70}};
  for (const auto& r : land) p.rect(r[0], r[1], r[2], r[3], 0x7FB069);
  for (int z = 0; z < 24; ++z) p.rect(13 * z + 18, 45, 1, 137, s.light);
  return p;
}

void add_rows(Rows& rows) {
  auto add = [&](std::string path, bool jpeg, std::function<Picture()> f) {
    rows.push_back({std::move(path), jpeg, std::move(f)});
  };
  struct Set {
    const char* name;
    int frames;
  };
  const Set sets[] = {{"connect", 5}, {"dial", 6}, {"hold", 3}, {"hungup", 1},
                      {"reject", 1},  {"ring", 3}, {"ringing", 4}, {"transfer", 3}};
  for (int k = 0; k < 2; ++k) {
    const Scheme& s = kSchemes[k];
    const std::string call = "images/korvane/app/call/" + std::to_string(k) + "/";
    for (const Set& set : sets)
      for (int n = 1; n <= set.frames; ++n) {
        char file[64];
        std::snprintf(file, sizeof file, "10_call_ani_%s_%02d.jpg", set.name, n);
        std::string kind = set.name;
        add(call + file, true, [&s, kind, n] { return call_frame(s, kind, n); });
      }
    for (int n = 1; n <= 2; ++n) {
      char file[32];
      std::snprintf(file, sizeof file, "10_press_%02d.bmp", n);
      add(call + file, false, [&s, n] { return press_frame(s, n); });
    }
    const std::string aom = "images/korvane/app/aom/" + std::to_string(k) + "/";
    add(aom + "12_AOM_btn_select.bmp", false, [] { return lamp(true); });
    add(aom + "12_AOM_btn_unselect.bmp", false, [] { return lamp(false); });
    add(aom + "12_AOM_bar_select.bmp", false, [&s] { return key_bar(s, true, false); });
    add(aom + "12_AOM_bar_both.bmp", false, [&s] { return key_bar(s, true, true); });
    add(aom + "12_AOM_bar_unselect.bmp", false, [&s] { return key_bar(s, false, false); });
    add(aom + "12_AOM_bar_linebusy.bmp", false, [&s] { return key_bar(s, false, true); });
    const std::string ed = "images/korvane/app/ediary/" + std::to_string(k) + "/";
    add(ed + "05_ediary_worldmap_western.jpg", true, [&s] { return world_map(s); });
    add(ed + "05_ediary_worldmap_bar.bmp", false, [&s] { return bar(9, 137, Scheme{0xE04040, 0x902020, 0xF08080}); });
  }
  for (int n = 1; n <= 2; ++n) {
    add("images/korvane/app/call/10_call_ani_error_a" + std::to_string(n) + ".jpg", true, [n] { return error_frame(n); });
    add("images/korvane/app/call/10_call_ani_error_b" + std::to_string(n) + ".jpg", true, [n] { return error_frame(n); });
  }
}

RowsFile file(add_rows);

}  // namespace
}  // namespace imagegen
