// Font sizes, line splitting and text drawing in a box (see zn_text.h).
#include "gui/gui-widget/fltk-ext/zn_text.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Lays text out in lines and draws or measures it with the current FLTK font. Drawing and
// measuring both go through split, which calls fl_expand repeatedly, each call taking up where the
// last one stopped, so the same width and bits give the same lines. The font must be selected
// first, as sizes come from fl_width and fl_height. Two values are shared at file level: the
// shortcut offset of the latest fl_expand call, which the next one overwrites, and the extra
// alignment bits that the label callbacks add.
const int kWidth[] = {16, 16, 18, 18, 16, 16, 16, 24, 24, 27, 39, 33, 52, 24};
const int kHeight[] = {16, 16, 18, 18, 32, 32, 22, 38, 40, 45, 61, 51, 84, 28};
int g_underline = -1;
int g_extra_align = 0;
constexpr int kLineBuffer = ZN_LINE_MAX + 1;

bool lead_byte(unsigned char c) { return c >= 0xA1; }
}  // namespace

int fl_font_width(int font) { return font >= 8 && font <= 21 ? kWidth[font - 8] : 0; }
int fl_font_height(int font) { return font >= 8 && font <= 21 ? kHeight[font - 8] : 0; }
int fl_expand_underline() { return g_underline; }

const char* fl_expand(const char* from, char* buf, int bufsize, double maxw, int& n, double& width, int align) {
  n = 0;
  width = 0;
  g_underline = -1;
  if (!buf || bufsize <= 0) return from ? from + std::strlen(from) : from;
  buf[0] = 0;
  if (!from) return buf;
  const int cap = std::min(ZN_LINE_MAX, bufsize - 1);
  const bool wrap = align & ZN_ALIGN_WRAP, space_wrap = align & ZN_ALIGN_WRAP_SPACE;
  // Each output byte counts as one cell as wide as a space, so a two-byte character takes two
  // cells; the sums hold for a fixed-pitch font.
  const double cw = fl_width(" ", 1);
  const char* p = from;
  char* o = buf;
  double w = 0;
  const char* last_space = nullptr;
  char* last_space_out = nullptr;
  double last_space_w = 0;
  const char* next = nullptr;
  bool space_break = false, text_end = false;
  // whether p is the second byte of a two-byte character (pairs counted from the line start)
  bool second = false;
  for (;;) {
    unsigned char c = (unsigned char)*p;
    if (c == 0) {
      next = p;
      text_end = true;
      break;
    }
    if (c == '\n') {
      // A newline is consumed only when wrapping; a final one leaves next on the NUL, so split
      // adds no empty last line.
      next = (space_wrap || wrap) ? p + 1 : p;
      text_end = true;
      break;
    }
    if (o - buf >= cap) {
      next = p;
      break;
    }
    // what this byte becomes in the line
    char out[8];
    int k = 0;
    int consumed = 1;
    if (c == '\t') {
      int col = (int)(o - buf);
      // Fills up to the next multiple of 8 columns: five spaces at column 3, a full eight at
      // column 8, which is also the size of out.
      k = 8 - col % 8;
    } else if (c == '&' && p[1] == '&') {
      out[0] = '&';
      k = 1;
      consumed = 2;
    } else if (c == '&' && p[1] && fl_draw_shortcut) {
      // mode 2 drops the sign without underlining
      if (fl_draw_shortcut != 2) g_underline = (int)(o - buf);
      p += 1;
      continue;
    } else {
      out[0] = c < 0x20 ? ' ' : (char)c;
      k = 1;
    }
    if (c == '\t') std::fill(out, out + std::min(k, 8), ' ');
    if (o - buf + k > cap) {
      next = p;
      break;
    }
    if (w + k * cw > maxw) {
      // The line ends before the last space and the next begins after it, so the space appears on
      // neither and its cell is not in the width.
      if (space_wrap && last_space) {
        o = last_space_out;
        *o = 0;
        w = last_space_w;
        next = last_space + 1;
        space_break = true;
      } else if (second && o > buf) {
        // the character's first byte goes with it to the next line
        --o;
        w -= cw;
        next = p - 1;
      } else {
        next = p;
      }
      break;
    }
    if (space_wrap && c == ' ') {
      last_space = p;
      last_space_out = o;
      last_space_w = w;
    }
    // A lead byte makes the next byte a second one whatever its value; both halves of a pair can
    // be 0xA1 or more, so only this alternation tells them apart.
    second = !second && lead_byte(c);
    std::copy(out, out + k, o);
    o += k;
    w += k * cw;
    p += consumed;
  }
  *o = 0;
  n = (int)(o - buf);
  width = w;
  if (!wrap && !space_break && !(text_end && space_wrap)) return buf + n;
  return next;
}

namespace {
struct Line {
  std::vector<char> text;
  int n;
  double width;
  int underline;
};

std::vector<Line> split(const char* text, int w, int align) {
  std::vector<Line> lines;
  if (!text) return lines;
  char buf[kLineBuffer];
  const char* p = text;
  double maxw = w > 0 ? w : 1e9;
  // at most a line a byte: a text can never loop here
  for (size_t guard = std::strlen(text) + 1; guard > 0; --guard) {
    int n;
    double lw;
    const char* next = fl_expand(p, buf, sizeof buf, maxw, n, lw, align);
    lines.push_back({std::vector<char>(buf, buf + n), n, lw, fl_expand_underline()});
    // A pointer into buf is fl_expand's sign that the text stops after this line, so it must be
    // caught before next is used as a position in text.
    if (!next || !*next || (next >= buf && next < buf + sizeof buf)) break;
    if (next == p) {
      // nothing fitted: show one byte on its own line rather than stop
      if (!*p) break;
      next = p + 1;
    }
    p = next;
  }
  return lines;
}

int pitch(int align) {
  int h = fl_height();
  if (align & ZN_ALIGN_WRAP) h += (align & ZN_ALIGN_WIDE_PITCH) ? 10 : 3;
  return h;
}
}  // namespace

void zn_draw_text(const char* text, int x, int y, int w, int h, int align) {
  if (!text || !*text) return;
  std::vector<Line> lines = split(text, w, align);
  int fh = fl_height();
  int count = (int)lines.size();
  int base;
  // base is the bottom of the first line, and the glyphs stand on base - desc. With y 10, h 60,
  // two lines and a height of 20, centring gives 10 + (60 - 40) / 2 + 20 = 40.
  if (align & FL_ALIGN_TOP) base = y + fh;
  else if (align & FL_ALIGN_BOTTOM) base = y + h - (count - 1) * fh;
  else base = y + (h - count * fh) / 2 + fh;
  int step = pitch(align), desc = fl_descent();
  for (const Line& l : lines) {
    int lx;
    if (align & FL_ALIGN_LEFT) lx = x;
    else if (align & FL_ALIGN_RIGHT) lx = x + w - (int)std::lround(l.width);
    else lx = x + (w - (int)std::lround(l.width)) / 2;
    if (l.n) fl_draw(l.text.data(), l.n, lx, base - desc);
    if (l.underline >= 0) {
      int ux = lx + (int)fl_width(l.text.data(), l.underline);
      fl_xyline(ux, base - desc + 1, ux + (int)fl_width(" ", 1) - 1);
    }
    base += step;
  }
}

void zn_measure_text(const char* text, int& w, int& h, int align) {
  // w is read as the limit here and overwritten with the result below; null text gives 0 by 0,
  // while an empty string still measures one line high.
  std::vector<Line> lines = split(text, w, align);
  double widest = 0;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  w = (int)std::lround(widest);
  h = lines.empty() ? 0 : fl_height() + ((int)lines.size() - 1) * pitch(align);
}

void zn_label_extra_align(int bits) { g_extra_align = bits & (ZN_ALIGN_WRAP_SPACE | ZN_ALIGN_WIDE_PITCH); }
int zn_label_extra_align() { return g_extra_align; }

namespace {
void normal_label(const Fl_Label* o, int X, int Y, int W, int H, Fl_Align align) {
  fl_font(o->font, o->size);
  fl_color((Fl_Color)o->color);
  // Only the low eight bits pass, since FLTK's 0x100 and 0x200 place images and would otherwise be
  // read as the toolkit's own bits.
  zn_draw_text(o->value, X, Y, W, H, (int)(align & 0xFF) | g_extra_align);
}

void normal_measure(const Fl_Label* o, int& W, int& H) {
  fl_font(o->font, o->size);
  // FLTK hands the measure callback no alignment, so 0x80 wrapping is unknown here and just the
  // extra bits count.
  zn_measure_text(o->value, W, H, g_extra_align);
}
}  // namespace

void zn_install_label_types() { Fl::set_labeltype(FL_NORMAL_LABEL, normal_label, normal_measure); }
