// The e-diary's calculator window: a four-function calculator that works
// step by step (every operator key evaluates what was entered so far, so
// 2 + 3 * 4 gives 20), with the running total on the previous line, the
// pending operator's picture, the entry and the result with thousands
// commas. The evaluation is the calculator engine's.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_lib_calc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// kEntryMax is both the field's byte limit and the length at which further digits and points are
// refused; a sign or a point counts as a character.
constexpr int kInBuf = 200, kEntryMax = 13;
constexpr int kStrTitle = 159;
// Digits are their own codes, so the operators start at 10. Their order has to match kOpImages and
// kOpChars, which operator_key indexes with code - kPlus: kTimes is 12 and gives entry 2, '*'.
enum Code { kPlus = 10, kMinus, kTimes, kDivide, kEquals, kLeave, kSign, kPoint };
enum Error { kOutOfRange = -1, kDivByZero = -3, kAfterResult = -4, kIncomplete = -5 };
const char* const kOpImages[4] = {"05_ediary_icon_plus.bmp", "05_ediary_icon_minus.bmp",
                                  "05_ediary_icon_multiply.bmp", "05_ediary_icon_divide.bmp"};
const char kOpChars[4] = {'+', '-', '*', '/'};

// Between keys this is either empty or a left operand followed by one operator, such as "12+". The
// next entry is appended to it and the whole is evaluated.
char _in_buf[kInBuf];
// Nonzero while _in_buf holds a left operand, so that a new entry completes an expression instead
// of starting one.
int _op_ptr = 0;
// Set once a calculation has ended; _q_app_cal_main looks at it before anything else on the next
// key.
int _flg_cmplt = 0;
int g_last_error = 0;
Fl_Window* g_window = nullptr;
Zn_Box_Base* in_val_out = nullptr;
Zn_Box_Base* _op_box = nullptr;
Zn_Text* _in_val = nullptr;
Zn_Box_Base* _out_val = nullptr;
char g_prev[64], g_result[64];

// Registered during static initialisation through the comma expression. The hook drops the widget
// pointers, so that the null checks below hold after a reset.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_window = nullptr;
                             in_val_out = _op_box = _out_val = nullptr;
                             _in_val = nullptr;
                             _flg_cmplt = 0;
                           }),
                           true);

void _q_app_calculator_error(int code) {
  g_last_error = code;
  int text = 181;
  // kIncomplete has no case of its own and takes the default text.
  switch (code) {
    case kOutOfRange: text = 183; break;
    case kDivByZero: text = 184; break;
    case kAfterResult: text = 180; break;
    default: text = 181; break;
  }
  ediary_result(7, text, nullptr);
}

// The buffer must hold at least 64 bytes. It is written even without a box, so
// q_app_calculator_line reports the same text whether or not the window exists.
void set_line(Zn_Box_Base* box, char* buf, const char* text) {
  std::snprintf(buf, 64, "%s", text);
  if (box) {
    box->label(buf);
    box->redraw();
  }
}

// The pending operator's picture (0..3 an operator, 4 blank); the box owns
// its picture and frees the one it had.
void op_image(int op) {
  if (!_op_box) return;
  char path[96];
  (new Zn_Pixmap(const_cast<char*>(ediary_image(op < 4 ? kOpImages[op] : "05_ediary_icon_BLK.bmp", path, sizeof path))))
      ->label(_op_box);
  _op_box->redraw();
}

void entry_set(const char* text) {
  if (!_in_val) return;
  if (text[0]) _in_val->set_text(text);
  else _in_val->clear_text();
  _in_val->redraw();
}

// The entry forms that are no number yet.
bool incomplete(const std::string& e) {
  // A plain "0" is missing on purpose, as it is a valid operand. Only these spellings count:
  // "0.000" passes here and is left to divides_by_zero when it is a divisor.
  static const char* const kForms[] = {"0.", "-0.", "-0", "-", "0.0", "-0.0", "0.00", "-0.00"};
  for (const char* f : kForms)
    if (e == f) return true;
  return e.empty();
}

bool ends_with_operator() {
  const size_t n = std::strlen(_in_buf);
  // The n > 1 condition keeps a lone "-" from being taken for a pending operator, as there is no
  // operand before it.
  return n && std::strchr("+-*/", _in_buf[n - 1]) && n > 1;
}

// A division whose divisor is zero, whatever its form ("0", "0.000", "-0.0").
bool divides_by_zero(const std::string& e) {
  const size_t n = std::strlen(_in_buf);
  // The operator is looked for at the end of _in_buf, so this must run before the entry is
  // appended. With "8/" held, "0" gives true; with "8*" it gives false.
  return n && _in_buf[n - 1] == '/' && std::atof(e.c_str()) == 0.0;
}

// Drops the calculation but leaves the previous line as it stands.
void reset_all() {
  _in_buf[0] = 0;
  _op_ptr = 0;
  op_image(4);
  entry_set("");
  set_line(_out_val, g_result, "");
}

void append(const std::string& s) {
  const size_t n = std::strlen(_in_buf);
  // The size passed is the room left after the held text, so a long operand is cut instead of
  // running past the buffer.
  std::snprintf(_in_buf + n, sizeof _in_buf - n, "%s", s.c_str());
}

// The result with a ',' between every three digits of its integer part.
std::string display_form(const char* r) {
  std::string s(r);
  size_t start = s[0] == '-' ? 1 : 0;
  size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  // Works from the right, so an insertion never shifts the positions still to be visited.
  // "-1234567.5" has start 1 and end 8: commas go in at 5 and then at 2, giving "-1,234,567.5".
  for (size_t i = end; i > start + 3; i -= 3) s.insert(i - 3, ",");
  return s;
}

// Evaluates the expression held: 0 with the total, or the engine's error.
int evaluate(char* total) {
  const int r = q_app_lib_calculator(_in_buf, total);
  // The expression is used up on failure too. A caller that wants to go on calculating has to
  // append the total again.
  _in_buf[0] = 0;
  _op_ptr = 0;
  return r;
}

// Handles three cases: an entry with an operator pending is evaluated and its total becomes the
// left operand, an entry alone becomes the left operand, and no entry just changes the pending
// operator. With "2+" held, entry "3" and the times key leave "5*".
void operator_key(int code, std::string entry) {
  const int op = code - kPlus;
  if (entry.empty() && _op_ptr == 0) {
    _q_app_calculator_error(kIncomplete);
    return;
  }
  if (!entry.empty() && incomplete(entry)) {
    _q_app_calculator_error(kIncomplete);
    return;
  }
  if (!entry.empty() && _op_ptr > 0) {
    // Checked ahead of the engine, so that a zero divisor gets its own message instead of the
    // out-of-range one used for engine errors.
    if (divides_by_zero(entry)) {
      reset_all();
      _q_app_calculator_error(kDivByZero);
      return;
    }
    append(entry);
    char total[Q_APP_CAL_RESULT_SIZE];
    const int r = evaluate(total);
    entry_set("");
    if (r != 0) {
      op_image(4);
      set_line(_out_val, g_result, "");
      _q_app_calculator_error(kOutOfRange);
      return;
    }
    char line[40];
    std::snprintf(line, sizeof line, "%s ", total);
    set_line(in_val_out, g_prev, line);
    // A total of exactly "0" ends the calculation: it is shown on the previous line, nothing stays
    // pending, and _flg_cmplt makes the next operator key an error. After 5 - 5 + the user starts
    // with a new number.
    if (std::strcmp(total, "0") == 0) {
      op_image(4);
      _flg_cmplt = 1;
      return;
    }
    // evaluate emptied the buffer, so the total now stands there alone, ready for the new
    // operator.
    append(total);
    _op_ptr = 1;
  } else if (!entry.empty()) {
    char line[40];
    std::snprintf(line, sizeof line, "%s ", entry.c_str());
    set_line(in_val_out, g_prev, line);
    set_line(_out_val, g_result, "");
    append(entry);
    _op_ptr = 1;
  }
  op_image(op);
  const size_t n = std::strlen(_in_buf);
  // A second operator key in a row replaces the first: "12+" becomes "12*". Otherwise the operator
  // is added only if the terminator still fits behind it.
  if (ends_with_operator()) _in_buf[n - 1] = kOpChars[op];
  else if (n + 1 < sizeof _in_buf) {
    _in_buf[n] = kOpChars[op];
    _in_buf[n + 1] = 0;
  }
  entry_set("");
}

void equals_key(const std::string& entry) {
  // An empty entry is refused even with an operator pending; the held "12+" survives, and the user
  // can still type the second operand.
  if (incomplete(entry)) {
    _q_app_calculator_error(kIncomplete);
    return;
  }
  if (divides_by_zero(entry)) {
    reset_all();
    _q_app_calculator_error(kDivByZero);
    return;
  }
  append(entry);
  char total[Q_APP_CAL_RESULT_SIZE];
  const int r = evaluate(total);
  op_image(4);
  entry_set("");
  set_line(in_val_out, g_prev, "");
  if (r != 0) {
    set_line(_out_val, g_result, "");
    _q_app_calculator_error(kOutOfRange);
    return;
  }
  // The commas are for display only. Nothing is put back into _in_buf, which is why an operator
  // key cannot continue from this result.
  set_line(_out_val, g_result, display_form(total).c_str());
  _flg_cmplt = 1;
}

void leave(void* window) {
  // The pointer is only compared, so a call made after window_gone has cleared g_window does
  // nothing.
  if (window == g_window && g_window) wm_restore_window();
}

// The entry field: every key becomes a code of the calculator; the field
// itself takes only the digits, and ESCAPE while it holds text (which takes
// the last character back).
class Calc_Entry : public Zn_Text {
 public:
  Calc_Entry(int x, int y, int w, int h) : Zn_Text(x, y, w, h) {}
  int handle(int event) override {
    if (event != FL_KEYBOARD) return Zn_Text::handle(event);
    const int key = Fl::event_key();
    int code = -1;
    if (key >= '0' && key <= '9') code = key - '0';
    else if (key == (int)Q_KEY_LEFT || key == (int)Q_KEY_L1 + 4) code = kPlus;
    else if (key == (int)Q_KEY_RIGHT || key == (int)Q_KEY_R6) code = kMinus;
    else if (key == (int)Q_KEY_UP || key == (int)Q_KEY_R1 + 4) code = kTimes;
    else if (key == (int)Q_KEY_DOWN || key == (int)Q_KEY_L6) code = kDivide;
    else if (key == (int)Q_KEY_ENTER) code = kEquals;
    else if (key == (int)Q_KEY_ESCAPE && get_text() && get_text()[0]) return Zn_Text::handle(event);  // deletes
    else if (key == (int)Q_KEY_ESCAPE) code = kLeave;
    else if (key == (int)Q_KEY_POUND) code = kSign;
    else if (key == (int)Q_KEY_STAR) code = kPoint;
    if (code < 0) return Zn_Text::handle(event);
    // The calculator sees the key before the field does, so a leading "0" or an old result is gone
    // by the time the digit is typed in.
    _q_app_cal_main(code);
    // The text is read again here, because the call above may have shortened it.
    if (code <= 9 && std::strlen(get_text() ? get_text() : "") < (size_t)kEntryMax) return Zn_Text::handle(event);
    // Reports the key as used; sign and point have already been written into the entry by
    // _q_app_cal_main.
    return 1;
  }
};

void window_gone(Fl_Window* w) {
  // Another window's end must not clear the pointers of the current one.
  if (w != g_window) return;
  g_window = nullptr;
  in_val_out = _op_box = _out_val = nullptr;
  _in_val = nullptr;
}

Zn_Box_Base* line_box(int x, int y, int w, int h, char* text) {
  auto* b = new Zn_Box_Base(x, y, w, h, text);
  b->box(FL_FLAT_BOX);
  b->color(7);
  b->labelcolor(0);
  b->labelfont(10);
  b->align((Fl_Align)(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE));
  return b;
}

void picture(int x, int y, int w, int h, const char* name) {
  char path[96];
  auto* b = new Zn_Box_Base(x, y, w, h);
  (new Zn_Pixmap(const_cast<char*>(ediary_image(name, path, sizeof path))))->label(b);
}
}  // namespace

int _q_app_calculator_init() {
  _in_buf[0] = 0;
  _op_ptr = 0;
  return 0;
}

void _q_app_cal_main(int code) {
  // Cleared on each key, so q_app_calculator_last_error speaks of the latest key only.
  g_last_error = 0;
  std::string entry = _in_val && _in_val->get_text() ? _in_val->get_text() : "";
  // After a finished calculation an operator is refused and the flag stays set. Equals merely
  // clears the result, and other keys clear it and then do their usual work.
  if (_flg_cmplt) {
    if (code >= kPlus && code <= kDivide) {
      _q_app_calculator_error(kAfterResult);
      return;
    }
    _flg_cmplt = 0;
    set_line(_out_val, g_result, "");
    if (code == kEquals) return;
  }
  if (code == kLeave) {
    if (entry.empty()) ediary_defer(leave, g_window);
    return;
  }
  if (code == kSign) {
    // The sign toggles: an empty entry becomes "-" and back, "12" becomes "-12" and back.
    if (entry.empty()) entry = "-";
    else if (entry == "-") entry.clear();
    else if (entry[0] == '-') entry.erase(0, 1);
    else entry.insert(0, "-");
    entry_set(entry.c_str());
    return;
  }
  if (code == kPoint) {
    // A point with no digit before it gets a zero: "-" becomes "-0.". A second point changes
    // nothing.
    if (entry.empty()) entry = "0.";
    else if (entry == "-") entry = "-0.";
    else if (entry.find('.') == std::string::npos && entry.size() < (size_t)kEntryMax) entry += ".";
    entry_set(entry.c_str());
    return;
  }
  if (code >= 0 && code <= 9) {
    // Removes a leading zero so that "0" followed by 5 reads "5", and "-0" followed by 5 reads
    // "-5". The digit itself is added by Calc_Entry::handle.
    if (entry == "0") entry_set("");
    else if (entry == "-0") entry_set("-");
    return;
  }
  if (code >= kPlus && code <= kDivide) {
    operator_key(code, entry);
    return;
  }
  if (code == kEquals) equals_key(entry);
}

Fl_Window* qapp_calculator(void*) {
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(kStrTitle));
  // Without this, FLTK could make the new window a child of whatever group is still open.
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(title, 0);
  w->gone = window_gone;
  g_window = w;
  w->color(83);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  auto* panel = new Zn_Box_Base(4, 47, 312, 104);
  panel->box(FL_BORDER_BOX);
  panel->color(7);
  panel->labelcolor(64);
  // The line boxes below are created on these buffers, so old text has to go first.
  g_prev[0] = g_result[0] = 0;
  in_val_out = line_box(80, 55, 230, 23, g_prev);
  _op_box = new Zn_Box_Base(12, 90, 19, 19);
  _op_box->box(FL_FLAT_BOX);
  _op_box->color(7);
  // Must follow the creation of _op_box, as op_image does nothing without it.
  op_image(4);
  _in_val = new Calc_Entry(80, 90, 230, 23);
  _in_val->set_maxbytes(kEntryMax);
  _in_val->set_mode(ZN_MODE_NUMBER);
  _in_val->set_style(ZN_TEXT_STYLE_AMOUNT);
  _in_val->set_font(10);
  _in_val->color(7);
  _in_val->set_mode_window_enable(0);
  auto* sep = new Zn_Box_Base(12, 115, 296, 1);
  sep->box(FL_FLAT_BOX);
  sep->color(64);
  picture(12, 122, 19, 19, "05_ediary_icon_equal.bmp");
  _out_val = line_box(80, 122, 230, 23, g_result);
  picture(74, 152, 172, 88, "05_ediary_key.jpg");
  picture(11, 208, 75, 26, "05_ediary_star.bmp");
  picture(233, 208, 75, 26, "05_ediary_sharp.bmp");
  const int soft_ids[2] = {163, 164};
  const int soft_xy[2][2] = {{10, 175}, {253, 185}};
  for (int i = 0; i < 2; ++i) {
    auto* l = new Zn_Box_Base(soft_xy[i][0], soft_xy[i][1], 60, 22, ediary_str(soft_ids[i]));
    l->box(FL_FLAT_BOX);
    l->color(83);
    l->labelcolor(77);
    l->labelfont(13);
  }
  w->end();
  w->first_focus = _in_val;
  return w;
}

// 0 is the previous line, 2 the result, and other values give the entry.
const char* q_app_calculator_line(int which) {
  if (which == 0) return g_prev;
  if (which == 2) return g_result;
  return _in_val && _in_val->get_text() ? _in_val->get_text() : "";
}
int q_app_calculator_last_error() { return g_last_error; }
