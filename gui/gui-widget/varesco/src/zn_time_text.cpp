// The time and date entry field (see zn_time_text.h).
#include "gui/gui-widget/varesco/src/zn_time_text.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// Each row holds the style, its digit count, its width in character cells and the string number of
// its pattern. Row numbers also index formats_, kDefaults and kExpected, and the row with style 0
// ends the search in set_style().
const Zn_Time_Text_Style time_text_style_info[4] = {
    {ZN_TIME_STYLE_TIME, 4, 7, 662}, {ZN_TIME_STYLE_DATE, 8, 16, 663}, {ZN_TIME_STYLE_DATE_TIME, 12, 22, 664}, {0, 0, 0, 0}};

namespace {
// The patterns used when the string database's are missing or hold other
// conversions than the field feeds them (three numbers of the date, then
// two of the time).
const char* const kDefaults[3] = {"%02d : %02d", "%02d / %02d / %04d", "%02d / %02d / %04d   %02d:%02d"};
const char* const kExpected[3] = {"dd", "ddd", "ddddd"};
constexpr int kEscape = 0xF809, kEnter = 0xF806;

// The pattern's text with each conversion in turn replaced by one of the
// values, a year in four digits and every other number in two: the
// pattern gives the separators, the order of the language the fields.
void fill(char* out, size_t size, const char* pattern, const int* values, const bool* year, int n) {
  // The pattern itself never reaches printf; each value is printed with a fixed format.
  // Conversions beyond the n values print nothing.
  size_t o = 0;
  int k = 0;
  for (const char* p = pattern; *p && o + 1 < size; ++p) {
    if (*p != '%') {
      out[o++] = *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out[o++] = '%';
      continue;
    }
    while (*p && *p != 'd') ++p;  // the flags and width the check allowed
    // A conversion cut short ends the text here, before the loop's ++p could pass the terminator.
    if (!*p) break;
    if (k < n) {
      int w = std::snprintf(out + o, size - o, year[k] ? "%04d" : "%02d", values[k]);
      // snprintf() returns the length it wanted, not what fitted: at o 8 in a buffer of 10, a
      // four-digit year would give 12, so o is held at 9 for the terminator.
      if (w > 0) o = o + (size_t)w < size ? o + (size_t)w : size - 1;
      ++k;
    }
  }
  out[o < size ? o : size - 1] = 0;
}

int number(const char* d, int from, int n) {
  int v = 0;
  // Anything but a digit counts as 0, so text from set_time() cannot upset the sum. Four digits
  // from position 4 of "05032024" give 2024.
  for (int i = from; i < from + n; ++i) v = v * 10 + (d[i] >= '0' && d[i] <= '9' ? d[i] - '0' : 0);
  return v;
}
}  // namespace

Zn_Text_Time::Zn_Text_Time(int x, int y, int w, int h, char* label) : Zn_Text(x, y, w, h, label) {
  widget_type(ZN_TYPE_TEXT_TIME);
  box(FL_BORDER_BOX);
  set_mode(ZN_MODE_NUMBER);
  set_font(10);
  set_maxbytes(4);
  set_mode_window_enable(0);
  std::memset(digits_, '0', kDigits);
  digits_[kDigits] = 0;
  for (int i = 0; i < 3; ++i) {
    const char* f = _q_strs_get(time_text_style_info[i].string_id);
    // a pattern from the database is used only with the conversions it must hold
    if (!zn_printf_format_ok(f, kExpected[i])) f = kDefaults[i];
    // The checked pattern is copied, and format_ later points at this copy.
    std::snprintf(formats_[i], sizeof formats_[i], "%s", f);
  }
  // Comes after the zeros are set, because it writes the present time over them.
  set_style(ZN_TIME_STYLE_TIME);
}

// Also loads the present date or time into digits_, discarding what was entered. The digits follow
// the language's field order: with the day first, 5 March 2024 at 14:07 becomes "050320241407". A
// style or language outside the known ones asserts and leaves the digits as they were.
void Zn_Text_Time::set_style(int style) {
  style_ = style;
  for (const Zn_Time_Text_Style* s = time_text_style_info; s->style; ++s)
    if (s->style == style) {
      digit_count_ = s->digits;
      width_ = s->width;
      format_ = formats_[s - time_text_style_info];
    }
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  int lang = ZnFl::language();
  int date[3];
  zn_date_in_order(lang, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, date);
  bool year_first = zn_date_order(lang) == ZN_DATE_ORDER_YMD;
  char buf[kDigits + 8] = {};
  switch (style) {
    case ZN_TIME_STYLE_TIME: std::snprintf(buf, sizeof buf, "%02d%02d", t.tm_hour, t.tm_min); break;
    case ZN_TIME_STYLE_DATE:
    case ZN_TIME_STYLE_DATE_TIME:
      if (lang < 0 || lang > 10) {
        q_assert_failed("0", __FILE__, __LINE__);
        return;
      }
      std::snprintf(buf, sizeof buf, year_first ? "%04d%02d%02d" : "%02d%02d%04d", date[0], date[1], date[2]);
      if (style == ZN_TIME_STYLE_DATE_TIME)
        std::snprintf(buf + 8, sizeof buf - 8, "%02d%02d", t.tm_hour, t.tm_min);
      break;
    default: q_assert_failed("0", __FILE__, __LINE__); return;
  }
  // Copies without the terminator, so digits beyond the style's own stay in place.
  std::memcpy(digits_, buf, std::strlen(buf));
}

// Returns the field's own buffer, cut to the style's length. Date digits are in the language's
// order, and later key presses change them under the caller.
char* Zn_Text_Time::get_time() {
  digits_[digit_count_] = 0;
  return digits_;
}

void Zn_Text_Time::set_time(const char* s) {
  if (!s) return;
  // A short string replaces only the leading digits and a long one is cut at kDigits. Nothing is
  // redrawn here.
  size_t n = strnlen(s, kDigits);
  std::memcpy(digits_, s, n);
}

// Turns the digits into values, writes display_ and returns the cursor's offset in pixels. add is
// the width of the separators left of digit P, counted as three cells each and one for the colon
// in the date-and-time style. In "12 : 34" digit 2 lies at cell 2 + 3 = 5. A pattern whose
// separators have other widths would put the cursor beside its digit.
int Zn_Text_Time::layout(int cw) {
  int P = pos_;
  int add = 0;
  int lang = ZnFl::language();
  bool year_first = zn_date_order(lang) == ZN_DATE_ORDER_YMD;
  int t = 0;  // where the time's digits start
  if (style_ == ZN_TIME_STYLE_DATE || style_ == ZN_TIME_STYLE_DATE_TIME) {
    int f[3];
    if (year_first) {
      f[0] = number(digits_, 0, 4), f[1] = number(digits_, 4, 2), f[2] = number(digits_, 6, 2);
      if (P >= 6) add += 3 * cw;
      if (P >= 4) add += 3 * cw;
    } else {
      f[0] = number(digits_, 0, 2), f[1] = number(digits_, 2, 2), f[2] = number(digits_, 4, 4);
      if (P >= 4) add += 3 * cw;
      if (P >= 2) add += 3 * cw;
    }
    zn_date_from_order(lang, f, &year_, &month_, &day_);
    t = 8;
    if (style_ == ZN_TIME_STYLE_DATE_TIME) {
      if (P >= 10) add += cw;
      if (P >= 8) add += 3 * cw;
    }
  }
  if (style_ == ZN_TIME_STYLE_TIME || style_ == ZN_TIME_STYLE_DATE_TIME) {
    hour_ = number(digits_, t, 2);
    minute_ = number(digits_, t + 2, 2);
    if (style_ == ZN_TIME_STYLE_TIME && P >= 2) add += 3 * cw;
  }
  int v[5];
  bool is_year[5] = {false, false, false, false, false};
  int n = 0;
  if (style_ != ZN_TIME_STYLE_TIME) {
    // The values go back into the language's order because the pattern takes its conversions in
    // that order.
    zn_date_in_order(lang, year_, month_, day_, v);
    is_year[year_first ? 0 : 2] = true;
    n = 3;
  }
  if (style_ != ZN_TIME_STYLE_DATE) {
    v[n++] = hour_;
    v[n++] = minute_;
  }
  fill(display_, sizeof display_, format_, v, is_year, n);
  // A position past the last digit still marks the last digit.
  int p = P < digit_count_ - 1 ? P : digit_count_ - 1;
  return cw * p + add;
}

void Zn_Text_Time::draw() {
  fl_font(get_font(), 0);
  int cw = (int)fl_width("0", 1);
  if (cw <= 0) cw = 8;
  int ch = fl_height();
  bool f = Fl::focus() == this;
  fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
  fl_draw_box(FL_FLAT_BOX, x(), y() + h() - 1, w(), 1, f && box() == FL_BORDER_BOX ? 66 : 64);
  // Centres on the style's nominal width, not the text's, so the start does not move as digits
  // change.
  int x0 = x() + (w() - cw * width_) / 2;
  // Has to run before fl_draw(), since layout() also writes display_.
  int cx = pos_ <= digit_count_ ? layout(cw) : 0;
  fl_color(FL_BLACK);
  fl_draw(display_, x0, y() + (h() - ch) / 2 + ch - fl_descent());
  if (f) {
    // the cursor: the digit under it inverted
    int old = ZnFl::draw_mode(ZN_DRAW_INVERT);
    fl_rectf(x0 + cx, y() + (h() - ch) / 2, cw, ch);
    ZnFl::draw_mode(old);
  }
}

int Zn_Text_Time::handle(int event) {
  if (event != FL_KEYBOARD) return Zn_Text::handle(event);
  int key = Fl::event_key();
  if (key >= '0' && key <= '9') {
    // The Right key can leave pos_ one past the end; a digit typed there overwrites the last one.
    if (pos_ >= digit_count_) pos_ = digit_count_ - 1;
    digits_[pos_] = (char)key;
    // The last digit keeps the cursor and reports the right end, so typing on replaces that digit
    // and reports again.
    if (pos_ == digit_count_ - 1) do_right_end_callback();
    else ++pos_;
  } else if (key == ZN_KEY_LEFT || key == FL_Left) {
    if (pos_ == 0) {
      do_left_end_callback();
      // Returning 0 leaves the key unhandled, so others may still act on it.
      return 0;
    }
    --pos_;
  } else if (key == ZN_KEY_RIGHT || key == FL_Right) {
    if (pos_ < digit_count_) ++pos_;
    if (pos_ >= digit_count_) do_right_end_callback();
  } else if (key == kEscape) {
    // Escape steps back without erasing, and leaves the field only from the first digit.
    if (pos_ == 0) {
      do_escape_callback();
      return 0;
    }
    --pos_;
  } else if (key == kEnter) {
    do_callback();
    return 1;
  } else {
    return Zn_Text::handle(event);
  }
  redraw();
  return 1;
}
