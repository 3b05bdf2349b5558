// The message and conference pictures: the received list's open and closed
// envelopes, and the conference's connected (o) and not connected (x)
// marks, which the sent list also uses for sent and cancelled messages; in
// both schemes.
#include <string>

#include "imagegen.h"

namespace imagegen {
namespace {

// A tile of the scheme's face with a one-pixel edge.
Picture framed(int w, int h, const Scheme& s) {
  Picture p(w, h, s.face);
  p.rect(0, 0, w, 1, s.edge);
  p.rect(0, h - 1, w, 1, s.edge);
  p.rect(0, 0, 1, h, s.edge);
  p.rect(w - 1, 0, 1, h, s.edge);
  return p;
}

Picture envelope(const Scheme& s, bool open) {
  Picture p = framed(25, 25, s);
  const uint32_t ink = 0xFFFFFF;
  if (open) {
    // the flap turned up above the body
    p.rect(4, 11, 17, 10, ink);
    for (int j = 0; j < 7; ++j) p.rect(12 - j, 4 + j, 2 * j + 1, 1, ink);
    for (int j = 0; j < 6; ++j) {
      p.set(5 + j, 12 + j, s.face);
      p.set(19 - j, 12 + j, s.face);
    }
  } else {
    p.rect(4, 7, 17, 12, ink);
    for (int j = 0; j < 7; ++j) {
      p.set(5 + j, 8 + j, s.face);
      p.set(19 - j, 8 + j, s.face);
    }
  }
  return p;
}

Picture state_mark(const Scheme& s, bool on) {
  Picture p = framed(25, 23, s);
  if (on) {
    // a ring
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 25; ++x) {
        const int dx = x - 12, dy = y - 11, d = dx * dx + dy * dy;
        if (d >= 25 && d <= 56) p.set(x, y, 0xFFFFFF);
      }
  } else {
    for (int j = 0; j < 13; ++j) {
      p.rect(6 + j, 5 + j, 2, 1, 0xFF4040);
      p.rect(17 - j, 5 + j, 2, 1, 0xFF4040);
    }
  }
  return p;
}

void add_rows(Rows& rows) {
  for (int k = 0; k < 2; ++k) {
    const Scheme& s = kSchemes[k];
    const std::string n = std::to_string(k);
    rows.push_back({"images/korvane/app/mesg/" + n + "/00_message_open.bmp", false, [&s] { return envelope(s, true); }});
    rows.push_back({"images/korvane/app/mesg/" + n + "/00_message_close.bmp", false, [&s] { return envelope(s, false); }});
    rows.push_back({"images/korvane/app/conference/" + n + "/11_conference_icon_o.bmp", false,
                    [&s] { return state_mark(s, true); }});
    rows.push_back({"images/korvane/app/conference/" + n + "/11_conference_icon_x.bmp", false,
                    [&s] { return state_mark(s, false); }});
  }
}

const RowsFile kFile(add_rows);

}  // namespace
}  // namespace imagegen
