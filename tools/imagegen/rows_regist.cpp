// The registration screens' pictures (the connecting animation and its
// failure picture) and the idle pop-up's buttons.
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// A telephone on the left, the exchange on the right and seven dots between
// them, the dots up to `lit` lit (0: the failure picture, a red cross).
Picture connecting(int lit, int h) {
  Picture p(320, h, 0xFFFFFF);
  const Scheme& s = kSchemes[0];
  p.rect(40, 70, 50, 70, s.edge);      // the telephone
  p.rect(46, 76, 38, 24, s.light);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.rect(48 + c * 12, 106 + r * 10, 8, 6, s.light);
  p.rect(230, 55, 50, 100, s.edge);    // the exchange
  for (int r = 0; r < 6; ++r) p.rect(236, 62 + r * 15, 38, 8, s.light);
  for (int i = 0; i < 7; ++i) {
    uint32_t c = lit > 0 && i < lit ? s.face : 0xD8DEE4;
    p.rect(105 + i * 17, 100, 10, 10, c);
  }
  if (lit == 0) {
    for (int d = -18; d <= 18; ++d) {
      p.rect(160 + d - 2, 105 + d - 2, 5, 5, 0xD02020);
      p.rect(160 + d - 2, 105 - d - 2, 5, 5, 0xD02020);
    }
  }
  return p;
}

// An idle pop-up button: an envelope (0), a list of calls (1) or a speech
// bubble (2) on a tile of the scheme, light when selected. The pop-up
// writes the button's label over the top of the tile (its rows 6 to 38,
// two lines at most), so the drawing keeps to the rows below.
Picture popup_button(const Scheme& s, int kind, bool selected) {
  Picture p(84, 62, selected ? s.face : s.light);
  uint32_t ink = selected ? 0xFFFFFF : s.edge;
  if (kind == 0) {
    p.rect(26, 39, 32, 20, ink);
    p.rect(28, 41, 28, 16, selected ? s.face : s.light);
    for (int i = 0; i < 14; ++i) p.rect(28 + i, 41 + i / 2, 2, 2, ink), p.rect(54 - i, 41 + i / 2, 2, 2, ink);
  } else if (kind == 1) {
    for (int r = 0; r < 3; ++r) p.rect(24, 40 + r * 7, 36, 4, ink);
  } else {
    p.rect(24, 39, 36, 14, ink);
    p.rect(30, 53, 8, 6, ink);
  }
  return p;
}

void add_rows(Rows& rows) {
  const std::string d = "images/korvane/app/modify_regist/";
  for (int i = 1; i <= 7; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "connecting_%02d.jpg", i);
    rows.push_back({d + n, true, [i] { return connecting(i, 220); }});
  }
  rows.push_back({d + "connecting_fail.jpg", true, [] { return connecting(0, 240); }});
  const char* names[3] = {"09_idlePopup01", "09_idlePopup03", "09_idlePopup02"};
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 3; ++b)
      for (int sel = 0; sel < 2; ++sel) {
        std::string path = "images/korvane/app/idle05/" + std::to_string(k) + "/" + names[b] + (sel ? "_select" : "") + ".bmp";
        rows.push_back({path, false, [k, b, sel] { return popup_button(kSchemes[k], b, sel != 0); }});
      }
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
