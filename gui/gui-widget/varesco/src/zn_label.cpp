// The server-drawn label (see zn_label.h): its drawing context's colours,
// the font chosen at each draw, and the full-width form of fonts 9 and 11.
#include "gui/gui-widget/varesco/src/zn_label.h"

#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <cstring>

#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"

namespace {
// Draws the text through the graphics server's own calls, with a drawing context that each label
// creates and destroys. The colour setters push a converted colour into that context at once,
// while draw() picks the font and position each time. Fonts 9 and 11 take a second path through
// widen(), whose character count also places right-aligned text.
unsigned g_last_xcolor = 0x000000;
constexpr int kFullWidthPitch = 16;   // pixels a full-width character takes
constexpr int kRightMargin = 6;
}  // namespace

unsigned flcolor_to_xcolor(Fl_Color c) {
  switch (c) {
    case 0: g_last_xcolor = 0x000000; break;
    case 7: g_last_xcolor = 0xFFFFFF; break;
    case 49: g_last_xcolor = 0x808080; break;
    default: break;
  }
  return g_last_xcolor;
}

Zn_Label::Zn_Label(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label), value_(label) {
  widget_type(ZN_TYPE_LABEL);
  box(FL_FLAT_BOX);
  gc_ = GrNewGC();
  GrSetGCForeground(gc_, 0x000000);
  GrSetGCBackground(gc_, 0xFFFFFF);
  label_user_x(8);
  clear_visible_focus();
}

Zn_Label::~Zn_Label() { GrDestroyGC(gc_); }

void Zn_Label::color(Fl_Color c) {
  // An unmapped colour converts to whatever was converted last, so repeating the call for the same
  // colour could change the background; the early return prevents that.
  if (c == colour_) return;
  colour_ = c;
  GrSetGCBackground(gc_, flcolor_to_xcolor(c));
}

void Zn_Label::labelcolor(Fl_Color c) {
  if (c == label_colour_) return;
  label_colour_ = c;
  GrSetGCForeground(gc_, flcolor_to_xcolor(c));
}

char* Zn_Label::widen(const char* text, int& n) {
  size_t len = std::strlen(text);
  // Two bytes for each source byte is the worst case, plus the terminator. "A 1" becomes A3 C1 A1
  // A1 A3 B1 with n = 3. The caller frees the buffer.
  auto* out = static_cast<char*>(std::malloc(2 * len + 1));
  n = 0;
  if (!out) return nullptr;
  size_t o = 0;
  for (size_t i = 0; i < len; ++i, ++n) {
    unsigned char c = (unsigned char)text[i];
    if (c == ' ') {
      out[o++] = (char)0xA1;
      out[o++] = (char)0xA1;
    } else if (c >= 33 && c <= 125) {
      out[o++] = (char)0xA3;
      out[o++] = (char)(c + 0x80);
    } else {
      out[o++] = (char)c;
    }
  }
  out[o] = 0;
  return out;
}

void Zn_Label::draw() {
  draw_box(box(), x(), y(), w(), h(), colour_);
  Fl_Window* win = window();
  window_id_ = win && win->shown() ? (unsigned long)fl_xid(win) : 0;
  if (!value_) return;
  fl_font(font_, 14);
  const gen_font_entry* e = zn_graphics_driver().server_font();
  // The server's font number is the entry's index in gen_fonts plus one; 0 stands for no entry.
  font_id_ = e ? (GR_FONT_ID)(e - gen_fonts) + 1 : 0;
  GrSetGCFont(gc_, font_id_);
  GrSetGCUseBackground(gc_, 0);
  int ox = zn_graphics_driver().origin_x(), oy = zn_graphics_driver().origin_y();
  int ty = oy + y() + label_user_y();
  if (font_ != 9 && font_ != 11) {
    drawn_x_ = ox + x() + label_user_x();
    GrText(GR_ROOT_WINDOW_ID, gc_, drawn_x_, ty, value_, -1, GR_TFTOP, ZnFl::language() == 1);
    return;
  }
  int n = 0;
  char* wide = widen(value_, n);
  if (!wide) return;   // no room for the wide copy: the box alone
  // With x 10, w 100 and five characters, right-aligned text starts at 10 + 100 - 80 - 6 = 24.
  int lx = align_ == FL_ALIGN_RIGHT ? x() + w() - kFullWidthPitch * n - kRightMargin : x() + label_user_x();
  drawn_x_ = ox + lx;
  GrText(GR_ROOT_WINDOW_ID, gc_, drawn_x_, ty, wide, -1, GR_TFTOP, true);
  std::free(wide);
}
