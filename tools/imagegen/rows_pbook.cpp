// The phonebook's pictures: the icons of the five number kinds and of the
// entry view's e-mail, group and memo rows the form's name row and the call log's
// out, in and missed calls, in both schemes. Each is a small
// tile with its own mark, so that the kinds tell apart at a glance.
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

constexpr int kW = 23, kH = 21;

// A tile with a white mark drawn by `mark` in its middle.
Picture tile(const Scheme& s, int kind) {
  Picture p(kW, kH, s.face);
  p.rect(0, 0, kW, 1, s.edge);
  p.rect(0, kH - 1, kW, 1, s.edge);
  p.rect(0, 0, 1, kH, s.edge);
  p.rect(kW - 1, 0, 1, kH, s.edge);
  const uint32_t ink = 0xFFFFFF;
  switch (kind) {
    case 0:   // home: a roof over a square
      for (int j = 0; j < 6; ++j) p.rect(11 - j, 4 + j, 2 * j + 1, 1, ink);
      p.rect(6, 10, 11, 7, ink);
      p.rect(10, 13, 3, 4, s.face);
      break;
    case 1:   // phone: a handset
      p.rect(5, 5, 13, 3, ink);
      p.rect(5, 8, 3, 3, ink);
      p.rect(15, 8, 3, 3, ink);
      p.rect(8, 11, 7, 6, ink);
      break;
    case 2:   // office: a building with windows
      p.rect(6, 4, 11, 13, ink);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) p.rect(8 + c * 5, 6 + r * 4, 2, 2, s.face);
      break;
    case 3:   // other: three dots
      for (int c = 0; c < 3; ++c) p.rect(5 + c * 5, 9, 3, 3, ink);
      break;
    case 4:   // fax: a sheet over a box
      p.rect(8, 3, 7, 6, ink);
      p.rect(5, 9, 13, 8, ink);
      p.rect(7, 12, 9, 1, s.face);
      break;
    case 5:   // e-mail: an envelope
      p.rect(4, 6, 15, 10, ink);
      for (int j = 0; j < 6; ++j) {
        p.set(5 + j, 7 + j, s.face);
        p.set(17 - j, 7 + j, s.face);
      }
      break;
    case 6:   // group: two heads
      p.rect(6, 5, 4, 4, ink);
      p.rect(13, 5, 4, 4, ink);
      p.rect(4, 11, 7, 6, ink);
      p.rect(12, 11, 7, 6, ink);
      break;
    case 7:   // memo: lines on a sheet
      p.rect(6, 3, 11, 15, ink);
      for (int r = 0; r < 4; ++r) p.rect(8, 6 + r * 3, 7, 1, s.face);
      break;
    case 8:   // name: a head over shoulders
      p.rect(9, 3, 5, 5, ink);
      p.rect(6, 10, 11, 7, ink);
      break;
    default: {   // the call log's out (9), in (10) and missed (11) calls: an arrow, or a cross
      if (kind == 11) {
        for (int j = 0; j < 11; ++j) {
          p.rect(6 + j, 5 + j, 2, 1, 0xFF4040);
          p.rect(16 - j, 5 + j, 2, 1, 0xFF4040);
        }
        break;
      }
      const bool out = kind == 9;
      p.rect(5, 9, 11, 3, ink);
      for (int j = 0; j < 5; ++j) p.rect(out ? 14 - j : 5 + j, 10 - j, 2, 1 + 2 * j, ink);
      break;
    }
  }
  return p;
}

void add_rows(Rows& rows) {
  const char* names[12] = {"home", "phone", "office", "etc", "fax", "email", "group", "memo", "name", "out", "in", "none"};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 12; ++i) {
      const Scheme& s = kSchemes[k];
      rows.push_back({"images/korvane/app/pbook/" + std::to_string(k) + "/04_phonebook_" + names[i] + ".bmp", false,
                      [&s, i] { return tile(s, i); }});
    }
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
