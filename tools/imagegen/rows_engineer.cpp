// The PC-link busy screen's pictures, which the upgrade screen shows too: a
// telephone and a computer joined by a cable on a light ground, with room
// for the five-frame animation of moving dots between them.
#include <cstdio>
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

Picture link_ground() {
  Picture p(320, 240, 0xF2F5F8);
  const Scheme& s = kSchemes[0];
  p.rect(0, 0, 320, 24, s.face);
  p.rect(40, 70, 56, 76, s.edge);       // the telephone
  p.rect(47, 77, 42, 26, s.light);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.rect(49 + c * 13, 110 + r * 11, 9, 7, s.light);
  p.rect(218, 62, 70, 52, s.edge);      // the computer's screen
  p.rect(224, 68, 58, 40, s.light);
  p.rect(246, 114, 14, 10, s.edge);
  p.rect(226, 124, 54, 8, s.edge);
  p.rect(96, 100, 30, 3, s.edge);       // the cable, with the gap of the dots
  p.rect(193, 100, 25, 3, s.edge);
  p.rect(0, 216, 320, 24, s.face);
  return p;
}

// Five dots, the n-th (0..4) lit.
Picture link_dots(int lit) {
  Picture p(67, 12, 0xF2F5F8);
  const Scheme& s = kSchemes[0];
  for (int i = 0; i < 5; ++i) p.rect(3 + i * 13, 2, 8, 8, i == lit ? s.face : 0xC8D2DC);
  return p;
}

void add_rows(Rows& rows) {
  const std::string d = "images/korvane/app/pclink/";
  rows.push_back({d + "pclink_01.jpg", true, [] { return link_ground(); }});
  for (int i = 0; i < 5; ++i) {
    char n[32];
    std::snprintf(n, sizeof n, "pclink_%02d.bmp", i + 2);
    rows.push_back({d + n, false, [i] { return link_dots(i); }});
  }
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
