// The text entry field's view (see zn_text_input.h): the records broken into
// lines, the bytes drawn for them in each display style, where the block
// cursor stands, the Up and Down keys' moves between lines, and the cursor
// that blinks by inverting its block straight on the panel, without a redraw.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_gdriver.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"

namespace {
constexpr int kMargin = 4;        // text drawn this far right of and below the corner
constexpr int kLineEnd = 14;      // lines break this far before the right edge
constexpr int kLinePitch = 18;    // the cursor's rows
constexpr double kBlink = 0.5;
constexpr uint32_t kInactiveText = 0x808080;

// The fonts whose one-byte characters are drawn in a two-byte form. fill_display_buffer() and the
// password stars both ask here, so text and stars widen together.
bool full_width_font(Fl_Font f) { return f == 9 || f == 11; }

// The text at (x, y) as its top-left corner, in the current font and colour.
void draw_top(const char* text, int x, int y) {
  int n = (int)std::strlen(text);
  if (n == 0) return;
  // fl_draw() takes a baseline, not a top edge: with a height of 16 and a descent of 3 it lies 13
  // below y.
  fl_draw(text, n, x, y + fl_height() - fl_descent());
}
}  // namespace

// Without a driver entry for the font, the earlier font_max_w_ and font_max_h_ stay in force.
void Zn_Text::create_font() {
  fl_font(font_, 0);
  const gen_font_entry* e = zn_graphics_driver().server_font();
  if (!e) return;
  gen_font_info info;
  e->procs->GetFontInfo(e, &info);
  font_max_w_ = info.maxwidth;
  font_max_h_ = info.height;
}

// ---------------------------------------------------------------- layout
void Zn_Text::scan_codes() {
  // -1 marks a line that does not exist. draw() and find_cur_pos() stop at it, so the starts left
  // by a longer text must go first.
  for (int16_t& s : line_starts_) s = -1;
  line_starts_[0] = 0;
  bytes_ = 0;
  prev_line_count_ = line_count_;
  line_count_ = 1;
  int x = 0;
  for (int i = 0; i < count_; ++i) {
    x += codes_[i].width;
    bytes_ = (int16_t)(bytes_ + codes_[i].length);
    bool after_line_feed = i > 0 && codes_[i - 1].code == 10;
    // Code i opens a line when its own width reaches the limit or a line feed stands just before
    // it. With w() at 100 and codes 10 wide the limit is 86, so the ninth code (90) wraps and a
    // line holds eight. Code 0 never wraps, however wide, and a line feed at the very end opens no
    // line.
    if (i == 0 || (x < w() - kLineEnd && !after_line_feed)) continue;
    // A full table takes no more lines, but the loop goes on so that bytes_ still covers the whole
    // text.
    if (line_count_ >= ZN_TEXT_CODES) continue;
    line_starts_[line_count_] = (int16_t)i;
    ++line_count_;
    x = codes_[i].width;
  }
  if (line_count_ != prev_line_count_) set_cursor_xy();
}

// The buffer must hold two bytes per code and the terminator, since a full-width font turns 'A'
// (0x41) into 0xA3 0xC1. The result is the sum of the stored code widths, not a measurement of the
// bytes written.
int Zn_Text::fill_display_buffer(int from, int to, unsigned char* buffer) {
  unsigned char* o = buffer;
  int width = 0;
  if (from < 0) from = 0;
  if (to > count_) to = count_;
  for (int i = from; i < to; ++i) {
    const ZnTextCode& c = codes_[i];
    width += c.width;
    if (c.length == 2) {
      *o++ = (unsigned char)(c.code >> 8);
      *o++ = (unsigned char)(c.code & 0xFF);
    } else if (full_width_font(font_) && c.code == ' ') {
      *o++ = 0xA1;
      *o++ = 0xA1;
    } else if (full_width_font(font_) && c.code >= 33 && c.code <= 125) {
      *o++ = 0xA3;
      *o++ = (unsigned char)(c.code + 0x80);
    } else {
      *o++ = (unsigned char)c.code;
    }
  }
  *o = 0;
  return width;
}

void Zn_Text::set_cursor_xy() {
  int line = 0, found = 0;
  if (style_ == ZN_TEXT_STYLE_SCROLL) {
    int s = 0;
    // Measures the tail of the text that fits, then takes off what lies right of the cursor. With
    // w() at 100 and twelve codes 10 wide, s stops at 80; a cursor at 10 subtracts 20 and stands
    // 60 in. A cursor left of the tail gives a negative s and is held at 0, where draw() then
    // starts the text.
    for (int k = count_ - 1; k >= 0; --k) {
      s += codes_[k].width;
      if (s >= w() - kLineEnd - codes_[k].width) break;
    }
    if (!(cursor_ == count_ && count_ > 0))
      for (int i = cursor_; i < count_; ++i) s -= codes_[i].width;
    found = s > 0 ? s : 0;
  } else {
    int x = 0;
    for (int i = 0; i < cursor_ && i < count_; ++i) {
      x += codes_[i].width;
      bool has_next = i + 1 < count_;
      int next_w = has_next ? codes_[i + 1].width : 0;
      bool next_space = has_next && codes_[i + 1].code == ' ';
      bool next_lf = has_next && codes_[i + 1].code == 10;
      // A one-byte code before a two-byte one reserves its own width once more, because the coming
      // code is counted as twice as wide.
      int p = (codes_[i].length == 1 && has_next && codes_[i + 1].length == 2) ? codes_[i].width : 0;
      bool brk;
      if (style_ != ZN_TEXT_STYLE_LINES)
        brk = !next_space ? x >= (w() - p - codes_[i].width) - kMargin : x >= (w() - next_w) - kMargin;
      else
        brk = codes_[i].code == 10 || (!next_space && !next_lf && x >= w() - p - codes_[i].width - kLineEnd) ||
              (next_space && x >= w() - next_w - kLineEnd);
      if (brk) {
        ++line;
        x = 0;
      }
    }
    found = x;
    if (style_ != ZN_TEXT_STYLE_LINES) {
      // a line beyond the visible ones leaves the cursor where it was
      if (line >= visible_lines_) return;
    } else if (line >= visible_lines_ - 1) {
      scroll_offset_ = (int8_t)(line == visible_lines_ - 1 ? line_count_ - visible_lines_ : line_count_ - line - 1);
      if (line >= visible_lines_) line = visible_lines_ - 1;
    }
  }
  cursor_line_ = (int16_t)line;
  cursor_x_ = x() + kMargin + found;
  cursor_y_ = y() + kLinePitch * line + 5;
}

int Zn_Text::find_cur_pos(int dir) {
  int target = cursor_line_ == -1 ? line_count_ + dir - 1 : cursor_line_ + dir;
  int L = -1;
  for (int l = 0; l < line_count_; ++l) {
    int next = l + 1 < ZN_TEXT_CODES ? line_starts_[l + 1] : -1;
    if (line_starts_[l] != -1 && line_starts_[l] <= cursor_ && (next == -1 || l + 1 >= line_count_ || next >= cursor_)) {
      L = l;
      break;
    }
  }
  if (L < 0) return 0;
  // The search above gives a cursor on a line boundary to the earlier line. If it is drawn at the
  // left margin below the first row it really opens the next line, hence the step.
  if (cursor_x_ == x() + kMargin && cursor_line_ != 0) ++L;
  L += dir;
  if (L < 0 || L > line_count_ || L >= ZN_TEXT_CODES || line_starts_[L] == -1) return 0;
  int start = line_starts_[L];
  int end = (L + 1 < ZN_TEXT_CODES && L + 1 < line_count_ && line_starts_[L + 1] != -1) ? line_starts_[L + 1] : count_;
  int sum = 0, k = start;
  for (;; ++k) {
    if (k >= count_ || codes_[k].code == 10) break;
    if (k >= end) {
      // past the line's last character: stay on the line
      k = end > start ? end - 1 : start;
      break;
    }
    sum += codes_[k].width;
    // Stops at the character covering the cursor's column, so Up and Down keep the column as
    // nearly as the widths allow.
    if (x() + sum + kMargin > cursor_x_) break;
  }
  cursor_line_ = (int16_t)target;
  if (dir != 0) {
    // The block comes off the panel while its old coordinates still hold.
    clear_cursor();
    cursor_ = insertion_ = (int16_t)k;
  }
  return 1;
}

// ---------------------------------------------------------------- drawing
void Zn_Text::draw() {
  if (have_cursor()) {
    // the block is taken off in this drawing, then placed again
    if (cursor_shown_) invert_cursor(false);
    // Must follow the inversion above, which needs the coordinates the block was drawn at.
    set_cursor_xy();
  }
  if (damage() & FL_DAMAGE_ALL) {
    fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
    if (style_ == ZN_TEXT_STYLE_LINE || style_ == ZN_TEXT_STYLE_PASSWORD || style_ == ZN_TEXT_STYLE_SCROLL ||
        style_ == ZN_TEXT_STYLE_RIGHT)
      fl_draw_box(FL_FLAT_BOX, x(), y() + h() - 1, w(), 1,
                  (Fl::focus() == this && box() == FL_BORDER_BOX) ? (Fl_Color)66 : (Fl_Color)64);
  }
  create_font();
  if (inactive_look_) fl_color((uchar)(kInactiveText >> 16), (uchar)(kInactiveText >> 8), (uchar)kInactiveText);
  else fl_color(labelcolor());
  unsigned char buf[2 * ZN_TEXT_CODES + 1];
  std::memset(buf, 0, sizeof buf);
  const int tx = x() + kMargin, ty = y() + kMargin;
  // the text stays inside the field, whatever its length
  fl_push_clip(x(), y(), w(), h());
  switch (style_) {
    case ZN_TEXT_STYLE_LINE:
      fill_display_buffer(0, count_, buf);
      draw_top((const char*)buf, tx, ty);
      break;
    case ZN_TEXT_STYLE_PASSWORD: {
      if (!password_) password_ = new char[2 * ZN_TEXT_CODES + 1];
      char* o = password_;
      bool wide = full_width_font(font_);
      // One star per code, so a two-byte character also counts as one.
      for (int i = 0; i < count_; ++i) {
        if (wide) {
          *o++ = (char)0xA3;
          *o++ = (char)0xAA;
        } else {
          *o++ = '*';
        }
      }
      *o = 0;
      font_max_w_ = (int)fl_width("*", 1) * (wide ? 2 : 1);
      draw_top(password_, tx, ty);
      break;
    }
    case ZN_TEXT_STYLE_SCROLL: {
      int f = 0, sum = 0;
      for (int k = count_; k >= 1; --k) {
        sum += codes_[k - 1].width;
        if (sum >= w() - kLineEnd) {
          f = k;
          break;
        }
      }
      // A cursor left of the tail becomes the first code drawn, with the same number of codes
      // after it: with 12 codes, f at 4 and the cursor at 2, codes 2 to 9 are drawn.
      if (cursor_ < f) fill_display_buffer(cursor_, count_ - f + cursor_, buf);
      else fill_display_buffer(f, count_, buf);
      draw_top((const char*)buf, tx, ty);
      break;
    }
    case ZN_TEXT_STYLE_LINES:
    case ZN_TEXT_STYLE_TOP: {
      int first = 0;
      if (style_ == ZN_TEXT_STYLE_LINES) {
        first = line_count_ - visible_lines_ - scroll_offset_;
        if (first < 0 || cursor_line_ < visible_lines_ - 1) first = 0;
      }
      int drawn = 0;
      for (int l = first; l <= line_count_ && drawn < visible_lines_ && l < ZN_TEXT_CODES && line_starts_[l] != -1; ++l) {
        int next = (l + 1 < ZN_TEXT_CODES && line_starts_[l + 1] != -1) ? line_starts_[l + 1] : count_;
        fill_display_buffer(line_starts_[l], next, buf);
        draw_top((const char*)buf, tx, ty + drawn * font_max_h_);
        ++drawn;
      }
      break;
    }
    case ZN_TEXT_STYLE_RIGHT:
    case ZN_TEXT_STYLE_AMOUNT: {
      int width = fill_display_buffer(0, count_, buf);
      text_x_ = x() + w() - width - kLineEnd;
      text_y_ = y() + (h() - font_max_h_) / 2;
      draw_top((const char*)buf, text_x_, text_y_);
      // Replaces the position from set_cursor_xy(): in these styles the cursor stands right after
      // the text, wherever cursor_ points.
      cursor_x_ = x() + w() - kLineEnd;
      cursor_y_ = y() + (h() - font_max_h_) / 2;
      break;
    }
    default:
      q_assert_text("0");
      break;
  }
  fl_pop_clip();
}

// ---------------------------------------------------------------- the cursor
void Zn_Text::enable_cursor(int on) {
  // One cursor serves all fields. Switching on takes it from its present owner, even this field
  // itself, so a second blink timer never starts; switching off does nothing unless this field
  // owns it.
  if (cursor_w && (on || cursor_w == this)) {
    Zn_Text* f = cursor_w;
    f->clear_cursor();
    ZnFl::remove_timeout(blink_callback, f);
    cursor_w = nullptr;
  }
  if (on) {
    cursor_w = this;
    draw_cursor();
    ZnFl::add_timeout(kBlink, blink_callback, this);
  }
}

void Zn_Text::blink_callback(void* self) {
  Zn_Text* f = static_cast<Zn_Text*>(self);
  // A field that lost the cursor does not arm the timer again.
  if (!f || cursor_w != f) return;
  f->draw_cursor();
  ZnFl::add_timeout(kBlink, blink_callback, f);
}

void Zn_Text::invert_cursor(bool on_panel) {
  if (on_panel) {
    {
      LcdFbLock lock;
      window()->make_current();
      // Inverting the same block twice restores the pixels, so nothing beneath it needs saving.
      // The old mode is put back, or later drawing would be inverted too.
      int old = ZnFl::draw_mode(ZN_DRAW_INVERT);
      fl_rectf(cursor_x_, cursor_y_, cursor_wd_, cursor_ht_);
      ZnFl::draw_mode(old);
    }
    flush_lcd();
  } else {
    // This branch runs inside draw(), where the window is already current.
    cursor_shown_ = 0;
    int old = ZnFl::draw_mode(ZN_DRAW_INVERT);
    fl_rectf(cursor_x_, cursor_y_, cursor_wd_, cursor_ht_);
    ZnFl::draw_mode(old);
  }
}

void Zn_Text::draw_cursor() {
  Fl_Window* win = window();
  // nothing to draw on while the window is off the screen
  if (!win || !win->shown() || !visible_r()) return;
  Fl_Group* p = parent();
  // Drawing straight on the panel has no clip from the parent, so a field scrolled partly out of
  // its group shows no cursor. The window is left out because its y() is not in the field's
  // coordinates.
  if (p && p != win && (y() < p->y() || y() + h() > p->y() + p->h())) return;
  if (!(cursor_x_ >= x() && cursor_x_ + cursor_wd_ < x() + w() && cursor_y_ >= y() && cursor_y_ + cursor_ht_ < y() + h()))
    return;
  // Flips only once the block is sure to be drawn, so the flag follows the pixels.
  cursor_shown_ ^= 1;
  invert_cursor(true);
}

void Zn_Text::clear_cursor() {
  // draw_cursor() toggles, so calling it with no block shown would put one on.
  if (cursor_shown_) draw_cursor();
}
