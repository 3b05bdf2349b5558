// The e-diary's pictures: the row icons of the set-up and entry windows
// (time, bell, repeat, date, memo, alarm), the calculator's operator and
// equals marks, its key picture and the star and sharp key caps, in both
// schemes, and the down arrow of the conversion result.
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

constexpr int kW = 25, kH = 23;

Picture framed(int w, int h, const Scheme& s) {
  Picture p(w, h, s.face);
  p.rect(0, 0, w, 1, s.edge);
  p.rect(0, h - 1, w, 1, s.edge);
  p.rect(0, 0, 1, h, s.edge);
  p.rect(w - 1, 0, 1, h, s.edge);
  return p;
}

// A row icon with a white mark of its kind.
Picture row_icon(const Scheme& s, int kind) {
  Picture p = framed(kW, kH, s);
  const uint32_t ink = 0xFFFFFF;
  switch (kind) {
    case 0:  // time: a clock face with its hands
      p.rect(6, 4, 13, 15, ink);
      p.rect(12, 6, 1, 6, s.face);
      p.rect(12, 11, 5, 1, s.face);
      break;
    case 1:  // bell
      p.rect(9, 4, 7, 2, ink);
      p.rect(7, 6, 11, 9, ink);
      p.rect(5, 15, 15, 2, ink);
      p.rect(11, 17, 3, 2, ink);
      break;
    case 2:  // repeat: two arrows round
      p.rect(6, 6, 13, 2, ink);
      p.rect(6, 15, 13, 2, ink);
      p.rect(6, 6, 2, 6, ink);
      p.rect(17, 11, 2, 6, ink);
      p.rect(15, 4, 2, 6, ink);
      p.rect(8, 13, 2, 6, ink);
      break;
    case 3:  // date: a calendar sheet
      p.rect(5, 5, 15, 14, ink);
      p.rect(5, 5, 15, 3, s.edge);
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) p.rect(7 + c * 4, 10 + r * 4, 2, 2, s.face);
      break;
    case 4:  // memo: lines on a sheet
      p.rect(6, 4, 13, 15, ink);
      for (int r = 0; r < 4; ++r) p.rect(8, 7 + r * 3, 9, 1, s.face);
      break;
    default:  // alarm: a clock with two bells on top
      p.rect(7, 7, 11, 11, ink);
      p.rect(5, 4, 4, 3, ink);
      p.rect(16, 4, 4, 3, ink);
      p.rect(12, 9, 1, 4, s.face);
      break;
  }
  return p;
}

// The calculator's 19 x 19 marks: + - * / = and the blank.
Picture op_mark(char op) {
  Picture p(19, 19, 0xFFFFFF);
  if (op == ' ') return p;
  const uint32_t ink = 0x404040;
  switch (op) {
    case '+': p.rect(3, 8, 13, 3, ink); p.rect(8, 3, 3, 13, ink); break;
    case '-': p.rect(3, 8, 13, 3, ink); break;
    case '*':
      for (int i = 0; i < 11; ++i) {
        p.rect(4 + i, 4 + i, 2, 2, ink);
        p.rect(14 - i, 4 + i, 2, 2, ink);
      }
      break;
    case '/':
      p.rect(3, 8, 13, 3, ink);
      p.rect(8, 3, 3, 3, ink);
      p.rect(8, 13, 3, 3, ink);
      break;
    default: p.rect(3, 5, 13, 3, ink); p.rect(3, 11, 13, 3, ink); break;  // '='
  }
  return p;
}

// The key picture: the four arrows as the calculator's operators.
Picture key_picture(const Scheme& s) {
  Picture p(172, 88, 0xF0F0F0);
  p.rect(56, 14, 60, 60, s.light);
  p.rect(66, 24, 40, 40, s.face);
  const char ops[4] = {'*', '/', '+', '-'};
  const int at[4][2] = {{76, 0}, {76, 69}, {30, 34}, {123, 34}};
  for (int i = 0; i < 4; ++i) {
    Picture m = op_mark(ops[i]);
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 19; ++x) p.set(at[i][0] + x, at[i][1] + y, m.px[(size_t)y * 19 + x]);
  }
  return p;
}

// A 75 x 26 key cap with a star or a sharp.
Picture key_cap(const Scheme& s, bool star) {
  Picture p = framed(75, 26, s);
  const uint32_t ink = 0xFFFFFF;
  if (star) {
    p.rect(36, 6, 3, 14, ink);
    p.rect(30, 11, 15, 3, ink);
    for (int i = 0; i < 9; ++i) {
      p.rect(32 + i, 8 + i, 2, 1, ink);
      p.rect(41 - i, 8 + i, 2, 1, ink);
    }
  } else {
    p.rect(32, 5, 2, 16, ink);
    p.rect(40, 5, 2, 16, ink);
    p.rect(28, 9, 18, 2, ink);
    p.rect(28, 15, 18, 2, ink);
  }
  return p;
}

Picture down_arrow() {
  Picture p(15, 8, 0xFFFFFF);
  for (int j = 0; j < 8; ++j) p.rect(j, j, 15 - 2 * j, 1, 0x404040);
  return p;
}

void add_rows(Rows& rows) {
  const char* icons[6] = {"time", "bell", "repeat", "date", "memo", "alarm"};
  const char ops[6] = {'+', '-', '*', '/', '=', ' '};
  const char* op_names[6] = {"plus", "minus", "multiply", "divide", "equal", "BLK"};
  for (int k = 0; k < 2; ++k) {
    const Scheme& s = kSchemes[k];
    const std::string dir = "images/korvane/app/ediary/" + std::to_string(k) + "/";
    for (int i = 0; i < 6; ++i)
      rows.push_back({dir + "05_ediary_icon_" + icons[i] + ".bmp", false, [&s, i] { return row_icon(s, i); }});
    for (int i = 0; i < 6; ++i) {
      const char op = ops[i];
      rows.push_back({dir + "05_ediary_icon_" + op_names[i] + ".bmp", false, [op] { return op_mark(op); }});
    }
    rows.push_back({dir + "05_ediary_key.jpg", true, [&s] { return key_picture(s); }});
    rows.push_back({dir + "05_ediary_star.bmp", false, [&s] { return key_cap(s, true); }});
    rows.push_back({dir + "05_ediary_sharp.bmp", false, [&s] { return key_cap(s, false); }});
  }
  rows.push_back({"images/korvane/app/ediary/00_arrow_down.bmp", false, [] { return down_arrow(); }});
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
