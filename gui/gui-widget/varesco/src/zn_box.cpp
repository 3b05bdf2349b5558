// The text box with its cursor (see zn_box.h). The cursor's place comes
// from the same line splitter that lays the label out, one character cell
// ("1" in the label font) wide; a blinking cursor alternates black and white
// on a toolkit timeout of the APP task.
#include "gui/gui-widget/varesco/src/zn_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"

namespace {
constexpr Fl_Color kInk = 0;      // the cursor drawn
constexpr Fl_Color kPaper = 7;    // the cursor erased
constexpr Fl_Font kWideFont = 9;  // a full-width font: two cells a character
}  // namespace

Zn_Box::Zn_Box(int x, int y, int w, int h, char* label) : Zn_Box_Base(x, y, w, h, label) { init(); }

Zn_Box::Zn_Box(Fl_Boxtype b, int x, int y, int w, int h, char* label) : Zn_Box_Base(x, y, w, h, label) {
  box(b);
  init();
}

Zn_Box::~Zn_Box() { ZnFl::remove_timeout(blink_cb, this); }

void Zn_Box::init() {
  widget_type(0);
  phase_ = 0;
  enabled_ = 0;
  blinking_ = 0;
  cursor_x_ = cursor_y_ = 0;
  cursor_w_ = 0;
  cursor_h_ = 2;
  interval_ = 0.5;
}

int Zn_Box::set_cursor_position(int column, int line) {
  const char* text = label();
  if (!text) return -1;
  if (column < 0 && line < 0) q_assert_failed("column >= 0 || line >= 0", __FILE__, __LINE__);
  fl_font(labelfont(), labelsize());
  int align = (int)this->align() | zn_align();
  const char* from = text;
  int produced = -1;
  double width = 0;
  int n = 0;
  line_buf_[0] = 0;
  while (produced < line) {
    const char* next = fl_expand(from, line_buf_, sizeof line_buf_, w(), n, width, align);
    ++produced;
    if (produced == line || !next || next == from || !*next) break;
    from = next;
  }
  if (produced < line) q_assert_failed("the cursor's line is laid out", __FILE__, __LINE__);
  line_width_ = (int)(width + 0.5);
  // the lines of the whole text, which the label centres as one block
  lines_ = count_lines(text, align);
  // a byte of 0x80 or more starts a two-byte character: one character with its second byte
  int count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line_buf_); *p && count < column; ++count)
    p += (*p >= 0x80 && p[1]) ? 2 : 1;
  char_index_ = count;
  line_index_ = line < 0 ? 0 : line;
  redraw();
  return 0;
}

int Zn_Box::count_lines(const char* text, int align) {
  char buf[kLineBuffer];
  int n = 0, len = 0;
  double width = 0;
  for (const char* from = text; from && *from && n < 64; ++n) {
    const char* next = fl_expand(from, buf, sizeof buf, w(), len, width, align);
    if (!next || next == from) {
      ++n;
      break;
    }
    from = next;
  }
  return n < 1 ? 1 : n;
}

void Zn_Box::place_cursor() {
  fl_font(labelfont(), labelsize());
  int cell = (int)fl_width("1");
  if (labelfont() == kWideFont) cell *= 2;
  cursor_w_ = cell;
  int offset = char_index_ * cell + label_user_x() + 3;
  Fl_Align a = align();
  if (a & FL_ALIGN_LEFT) cursor_x_ = x() + offset;
  else if (a & FL_ALIGN_RIGHT) cursor_x_ = x() + w() - line_width_ + offset;
  else cursor_x_ = x() + (w() - line_width_) / 2 + offset;
  // under line i of the block of n lines centred in the box
  int fh = fl_font_height(labelfont());
  int n = lines_ > line_index_ ? lines_ : line_index_ + 1;
  cursor_y_ = y() + (h() - n * fh) / 2 + (line_index_ + 1) * fh;
}

void Zn_Box::draw_cursor(bool on_panel) {
  place_cursor();
  bool inside = cursor_x_ >= x() && cursor_x_ + cursor_w_ < x() + w() && cursor_y_ >= y() &&
                cursor_y_ + cursor_h_ <= y() + h() + 2;
  if (inside && enabled_) {
    Fl_Color c = kInk;
    if (blinking_) {
      c = phase_ == 1 ? kInk : kPaper;
      phase_ ^= 1;
    }
    if (on_panel) {
      LcdFbLock lock;
      window()->make_current();
      fl_draw_box(FL_FLAT_BOX, cursor_x_, cursor_y_, cursor_w_, cursor_h_, c);
    } else {
      fl_draw_box(FL_FLAT_BOX, cursor_x_, cursor_y_, cursor_w_, cursor_h_, c);
    }
  }
  // a redraw's window flush shows the frame itself
  if (on_panel) flush_lcd();
}

void Zn_Box::erase_cursor() {
  {
    LcdFbLock lock;
    window()->make_current();
    fl_draw_box(FL_FLAT_BOX, cursor_x_, cursor_y_, cursor_w_, cursor_h_, kPaper);
  }
  flush_lcd();
}

void Zn_Box::enable_cursor(int on, int store) {
  ZnFl::remove_timeout(blink_cb, this);
  if (store) enabled_ = on;
  Fl_Window* win = window();
  if (!win || !win->shown()) return;
  if (on) {
    phase_ = 1;
    draw_cursor(true);
    if (blinking_) ZnFl::add_timeout(interval_, blink_cb, this);
  } else {
    erase_cursor();
  }
}

void Zn_Box::blink_cb(void* self) {
  Zn_Box* b = static_cast<Zn_Box*>(self);
  Fl_Window* win = b->window();
  if (win && win->shown()) b->draw_cursor(true);
  if (b->blinking_) ZnFl::add_timeout(b->interval_, blink_cb, b);
}

void Zn_Box::draw() {
  Zn_Box_Base::draw();
  if (enabled_) draw_cursor(false);
}

int Zn_Box::handle(int event) {
  do_event_callback(event);
  if (enabled_) {
    if (event == FL_ACTIVATE || event == FL_SHOW) enable_cursor(1, 0);
    else if (event == FL_DEACTIVATE || event == FL_HIDE) enable_cursor(0, 0);
  }
  return Zn_Box_Base::handle(event);
}
