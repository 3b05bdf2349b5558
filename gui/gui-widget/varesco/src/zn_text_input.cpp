// The text entry field's model and keys (see zn_text_input.h): the code
// records, the five input modes over the automata, the multi-tap timer, the
// key history of the syllable being composed and the deletion that replays
// it, the Menu key's mode cycle and the shared mode indicator and symbol box.
#include "gui/gui-widget/varesco/src/zn_text_input.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstring>

#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_mode.h"

Q_TRACE_UNIT(Q_MOD_DEF);

// One multi-tap timer serves all fields: this points to the field whose character is still
// pending, and create_timeout refuses to start another while it is set.
Zn_Text* Zn_Text::timer_w = nullptr;
Zn_Text* Zn_Text::cursor_w = nullptr;
// Both panels are shared by all fields, made on demand by show_mode_box or resize_modebox and
// deleted by the destructor of any field, so test them for null before use.
Zn_Text_Mode* Zn_Text::text_mode_box = nullptr;
Zn_Text_Sym_Sel* Zn_Text::text_symbol_box = nullptr;
int Zn_Text::mode_window_show = 0;

namespace {
// The field that last showed the mode indicator (the newly focused field
// takes the focus before the old one hears of its loss).
Zn_Text* g_mode_owner = nullptr;

// Keys are sorted by what they contribute to a syllable: 1 to 3 are vowel strokes, 0 and 4 to 9
// consonants. The star and pound indices belong to neither kind.
bool consonant_key(int k) { return k == 0 || (k >= 4 && k <= 9); }
bool vowel_key(int k) { return k >= 1 && k <= 3; }
bool same_kind(int a, int b) { return (vowel_key(a) && vowel_key(b)) || (consonant_key(a) && consonant_key(b)); }
int length_of(uint16_t code) { return code > 0xFF ? 2 : 1; }

// Language 1's letter, number and telephone tables hold full-width codes
// (row 0xA3, the full-width space 0xA1A1): the field stores their ASCII
// forms, so that numbers, addresses and the star rules see plain digits.
uint16_t stored_form(uint16_t code) {
  // The offset maps the row onto printable ASCII: 0xA3B5 less 0xA380 is 0x35, the digit 5.
  if (code >= 0xA3A1 && code <= 0xA3FE) return (uint16_t)(code - 0xA380);
  if (code == 0xA1A1) return 0x20;
  return code;
}

// Whether set_text pairs two bytes of 0xA1 or more into one character: the
// languages that type Latin-1 letters (2..10) keep one character a byte.
bool pairs_bytes() { return ZnFl::language() < 2; }
}  // namespace

Zn_Text::Zn_Text(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_TEXT);
  box(FL_FLAT_BOX);
  color(61);
  labelcolor(68);
  align((Fl_Align)148);
  std::memset(codes_, 0, sizeof codes_);
  for (int16_t& s : line_starts_) s = -1;
  line_starts_[0] = 0;
  line_count_ = prev_line_count_ = 1;
  text_colour_ = labelcolor();
  cursor_x_ = x;
  cursor_y_ = y + 5;
  // Language 1 starts in the syllable mode, which the mode cycle of the other languages leaves
  // out.
  mode_ = ZnFl::language() == 1 ? ZN_MODE_HANGUL : ZN_MODE_UPPER;
  automaton_ = _QAutomata{};
  q_app_AutomataInit(&automaton_);
  std::memset(history_, 0, sizeof history_);
  text_buf_[0] = 0;
}

Zn_Text::~Zn_Text() {
  // no drawing here: the window may already be gone from the screen
  if (cursor_w == this) {
    ZnFl::remove_timeout(blink_callback, this);
    cursor_w = nullptr;
  }
  // A timer left running would call back into a freed field, and a stale timer_w would keep other
  // fields from starting theirs.
  if (timer_running_ || timer_w == this) {
    ZnFl::remove_timeout(timer_callback, this);
    if (timer_w == this) timer_w = nullptr;
    timer_running_ = 0;
  }
  if (g_mode_owner == this) g_mode_owner = nullptr;
  // every field takes the shared panels with it; the next focused field makes them again
  Fl_Widget* panels[2] = {reinterpret_cast<Fl_Widget*>(text_mode_box), reinterpret_cast<Fl_Widget*>(text_symbol_box)};
  // The shared pointers are cleared before the panels are deleted, so nothing that runs during the
  // deletion can reach a half-destroyed panel through them.
  text_mode_box = nullptr;
  text_symbol_box = nullptr;
  for (Fl_Widget* p : panels) {
    if (!p) continue;
    if (p->parent()) p->parent()->remove(p);
    delete p;
  }
  delete[] password_;
}

// ---------------------------------------------------------------- the text
void Zn_Text::set_text(unsigned char* s) {
  // the bytes may be this field's own buffer: copy them first
  char copy[sizeof text_buf_];
  // strncpy adds no terminator when the source fills the buffer, hence the explicit zero after it.
  // A null text counts as an empty one.
  std::strncpy(copy, s ? (const char*)s : "", sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  delete_timeout(0);
  q_app_AutomataModeEvent(&automaton_, mode_);
  history_count_ = 0;
  const unsigned char* p = (const unsigned char*)copy;
  bool pair = pairs_bytes();
  int n = 0, bytes = 0;
  while (*p && n < ZN_TEXT_CODES - 1) {
    uint16_t code = *p;
    int len = 1;
    // Reading p[1] is within bounds because p[0] is not the terminator. The bytes 0xB0 0xA1 become
    // the single code 0xB0A1, while a high byte followed by a low one stays a code of its own.
    if (pair && p[0] >= 0xA1 && p[1] >= 0xA1) {
      code = (uint16_t)(p[0] << 8 | p[1]);
      len = 2;
    }
    // The text ends at the first code that does not fit, so a two-byte character is not split at
    // the limit.
    if (bytes + len > maxbytes_) break;
    insert_code(n, code);
    ++n;
    bytes += len;
    p += len;
  }
  // The cursor goes to the end with insertion_ equal to it, which means that no code is pending.
  count_ = insertion_ = cursor_ = (int16_t)n;
  history_mark_ = insertion_;
  scan_codes();
  redraw();
}

// Turns the codes back into bytes, high byte first, inverting what set_text does. The result lives
// in the field's own buffer and is overwritten by the next call; a code whose length is neither 1
// nor 2 empties the buffer and gives null.
char* Zn_Text::get_text() {
  char* o = text_buf_;
  for (int i = 0; i < count_; ++i) {
    const ZnTextCode& c = codes_[i];
    if (c.length == 1) {
      *o++ = (char)c.code;
    } else if (c.length == 2) {
      *o++ = (char)(c.code >> 8);
      *o++ = (char)(c.code & 0xFF);
    } else {
      text_buf_[0] = 0;
      return nullptr;
    }
  }
  *o = 0;
  return text_buf_;
}

void Zn_Text::clear_text() {
  std::memset(codes_, 0, sizeof codes_);
  delete_timeout(0);
  clear_automata_mode();
  count_ = insertion_ = cursor_ = 0;
  history_mark_ = 0;
  line_count_ = 1;
  // clear_automata_mode has scanned already, but with the old count; the layout has to be worked
  // out again for the empty text.
  scan_codes();
  redraw();
}

// A negative limit, or one of ZN_TEXT_CODES or more, leaves the old limit in place. A limit of 0
// makes the next FL_SHOW derive one from the field's size.
void Zn_Text::set_maxbytes(int n) {
  if (n < 0) return;
  if (n < ZN_TEXT_CODES) {
    maxbytes_ = (int16_t)n;
    return;
  }
  q_trace("Max Byte can't be that big!!!\n");
}

void Zn_Text::set_mode(int m) {
  mode_ = (uint8_t)m;
  cursor_wd_ = 10;
  cursor_ht_ = font_max_h_ - 2;
  q_app_AutomataModeEvent(&automaton_, m);
  // A change of mode ends the composition: whatever was pending before the cursor is now plain
  // text.
  insertion_ = cursor_;
  scan_codes();
}

void Zn_Text::set_style(ZnTextStyle s) {
  style_ = s;
  // what is typed into a password field never shows in a trace
  automaton_.secret = s == ZN_TEXT_STYLE_PASSWORD;
}

void Zn_Text::set_cursor_pos(int p) {
  if (p < 0) p = 0;
  if (p > count_) p = count_;
  delete_timeout(0);
  cursor_ = (int16_t)p;
  // insertion_ must not lie behind the cursor, since the distance between the two is the number of
  // pending codes.
  if (insertion_ > cursor_) insertion_ = cursor_;
}

// ---------------------------------------------------------------- composition and timer
void Zn_Text::clear_automata_mode() {
  // Ends the composition where the cursor stands. It neither stops the timer nor moves the cursor,
  // so callers call delete_timeout first. With the history emptied, a later Escape removes a whole
  // character instead of its last key.
  q_app_AutomataModeEvent(&automaton_, mode_);
  insertion_ = cursor_;
  scan_codes();
  redraw();
  history_count_ = 0;
}

void Zn_Text::create_timeout() {
  if (timer_w) {
    q_assert_text("timer_w == NULL");
    return;
  }
  // Each composing key stops the old timer and starts this one, so a character is committed two
  // seconds after its last key.
  ZnFl::add_timeout(2.0, timer_callback, this);
  timer_w = this;
  timer_running_ = 1;
  // the cursor covers the pending character
  int w = cursor_ < count_ ? codes_[cursor_].width : 0;
  // The width is 0 at the end of the text and for a newline, and 10 pixels stand in for it.
  cursor_wd_ = w ? w : 10;
}

// While a character is pending the cursor sits on it, not after it. A step of 1 therefore moves
// past the character and accepts it; 0 only stops the timer. With two codes and the second
// pending, the cursor goes from 1 to 2. Without a running timer nothing moves, so callers may call
// this freely.
void Zn_Text::delete_timeout(int step) {
  if (!timer_running_) return;
  if (!(timer_w && timer_w == this)) q_assert_text("timer_w && timer_w == this");
  ZnFl::remove_timeout(timer_callback, this);
  if (timer_w == this) timer_w = nullptr;
  timer_running_ = 0;
  cursor_ = (int16_t)(cursor_ + step);
  if (cursor_ > count_) cursor_ = count_;
  cursor_wd_ = 10;
}

void Zn_Text::timer_callback(void* self) {
  Zn_Text* f = static_cast<Zn_Text*>(self);
  if (!f || !f->timer_running_) return;
  f->delete_timeout(0);
  q_app_AutomataTimerEvent(&f->automaton_);
  // The cursor steps off the pending character here rather than through delete_timeout, after the
  // automaton has been told that the time is up.
  if (f->cursor_ < f->count_) ++f->cursor_;
  f->scan_codes();
  // every code still pending is committed, however many the automaton held
  f->insertion_ = f->cursor_;
  f->history_mark_ = f->insertion_;
  f->history_count_ = 0;
  f->redraw();
}

// ---------------------------------------------------------------- editing
bool Zn_Text::shift_codes(int p, int n) {
  // Only the codes from p on are moved; the caller changes count_ and fills the gap. A false
  // result means nothing was moved, and callers then give up the insertion. The count is kept
  // below ZN_TEXT_CODES.
  if (count_ + n >= ZN_TEXT_CODES || p + n < 0 || p < 0 || p > count_) return false;
  if (n == 0) return true;
  if (n > 0) {
    if (p == count_) return true;
    std::memmove(&codes_[p + n], &codes_[p], sizeof(ZnTextCode) * (size_t)(count_ - p));
  } else {
    // For a deletion p is the first code that stays: p = 3 with n = -1 moves the tail down over
    // code 2.
    std::memmove(&codes_[p + n], &codes_[p], sizeof(ZnTextCode) * (size_t)(count_ - p));
  }
  return true;
}

int Zn_Text::code_width(uint16_t code) {
  if (code == 10) return 0;
  if (font_ == 13) return 16;
  fl_font(font_, 0);
  // All two-byte codes get the width of one sample syllable and one-byte codes that of the letter
  // a, so columns do not depend on the character. Note that fl_font changes the current drawing
  // font.
  if (code > 0xFF) return (int)fl_width("\xB0\xA1", 2);   // the syllable 가
  int a = (int)fl_width("a", 1);
  return (font_ == 9 || font_ == 11) ? 2 * a : a;
}

// Overwrites the slot at p, without shifting the others or counting the new code. Callers make
// room with shift_codes first and raise count_ themselves.
void Zn_Text::insert_code(int p, uint16_t code) {
  if (p < 0 || p >= ZN_TEXT_CODES) return;
  codes_[p].code = code;
  codes_[p].length = (uint8_t)length_of(code);
  codes_[p].width = (uint8_t)code_width(code);
}

int Zn_Text::bytes_of(int from, int to) const {
  int n = 0;
  for (int i = from < 0 ? 0 : from; i < to && i < count_; ++i) n += codes_[i].length;
  return n;
}

// ---------------------------------------------------------------- events
int Zn_Text::handle(int event) {
  do_event_callback(event);
  switch (event) {
    case FL_FOCUS:
      scroll_offset_ = 0;
      create_font();
      redraw();
      if (mode_window_enabled_) {
        show_mode_box();
        mode_window_show = 1;
        g_mode_owner = this;
      } else {
        mode_window_show = 0;
      }
      if (Fl::visible_focus() && cursor_enabled_) {
        set_cursor_xy();
        enable_cursor(1);
      }
      return base_handle(event);
    case FL_UNFOCUS:
      // The step of 1 puts the cursor behind a pending character before the composition is closed,
      // so leaving the field keeps that character.
      delete_timeout(1);
      clear_automata_mode();
      redraw();
      // the field that took the focus has shown the indicator already
      if (!(mode_window_show && g_mode_owner && g_mode_owner != this)) {
        if (text_mode_box && !(mode_window_show && !mode_window_enabled_)) text_mode_box->hide();
        mode_window_show = 0;
      }
      if (Fl::visible_focus() && cursor_enabled_) enable_cursor(0);
      return base_handle(event);
    case FL_KEYBOARD: {
      int key = Fl::event_key();
      // Enter and Escape skip the base handler and are left to handle_key alone; for the other
      // keys the base handler runs first, but its result is not used.
      if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_ESCAPE) base_handle(event);
      return handle_key(key);
    }
    case FL_DEACTIVATE:
      inactive_look_ = true;
      if (cursor_enabled_ && Fl::visible_focus()) enable_cursor(0);
      return base_handle(event);
    case FL_ACTIVATE:
      inactive_look_ = false;
      // The cursor is switched on again only if the field still has the focus; activating an
      // unfocused field must not make it blink.
      if (cursor_enabled_ && Fl::focus() == this && Fl::visible_focus()) {
        set_cursor_xy();
        enable_cursor(1);
      }
      return base_handle(event);
    case FL_SHOW: {
      create_font();
      char copy[sizeof text_buf_];
      const char* t = get_text();
      // The text is saved because get_text returns the buffer that is reused later, and because
      // set_text with a limit still at 0 keeps nothing.
      std::strcpy(copy, t ? t : "");
      set_text(copy);
      cursor_ht_ = font_max_h_ - 2;
      cursor_wd_ = 10;
      visible_lines_ = (h() - 10) / (font_max_h_ > 0 ? font_max_h_ : 1);
      // a field lower than one line still shows one
      if (visible_lines_ < 1) visible_lines_ = 1;
      if (maxbytes_ == 0) {
        // Columns times lines, less 4: a field 240 pixels wide with a 16 pixel font and 3 lines
        // gives 15 * 3 - 4 = 41 bytes.
        int derived = (w() / (font_max_w_ > 0 ? font_max_w_ : 1)) * visible_lines_ - 4;
        // kept within what the field's buffers hold
        if (derived > ZN_TEXT_MAX_BYTES) derived = ZN_TEXT_MAX_BYTES;
        if (derived < 0) derived = 0;
        maxbytes_ = (int16_t)derived;
      }
      bytes_ = 0;
      // The saved text is set a second time now that the limit is known.
      set_text(copy);
      if (mode_window_enabled_ && text_mode_box) text_mode_box->hide();
      return base_handle(event);
    }
    default:
      return base_handle(event);
  }
}

void Zn_Text::show_mode_box() {
  if (!text_mode_box || !text_symbol_box) {
    Fl_Group* saved = Fl_Group::current();
    // With no current group, the new panels are not adopted by whatever group is being built at
    // the moment. They are added to the field's window explicitly below.
    Fl_Group::current(nullptr);
    if (!text_mode_box) text_mode_box = new Zn_Text_Mode(symbol_enabled_, nullptr);
    if (!text_symbol_box) {
      text_symbol_box = new Zn_Text_Sym_Sel(nullptr);
      text_symbol_box->hide();
    }
    Fl_Group::current(saved);
  }
  Fl_Window* win = window();
  if (!win) {
    q_assert_text("window()");
    return;
  }
  // The panels follow the focus from window to window; adding a widget to an FLTK group takes it
  // out of its former one.
  if (text_mode_box->parent() != win) win->add(text_mode_box);
  if (symbol_enabled_ && text_symbol_box->parent() != win) win->add(text_symbol_box);
  text_mode_box->resize();
  text_mode_box->telephone_input(telephone_);
  // The indicator counts from 0. Language 1 cycles through modes 1 to 5, the others start at mode
  // 2, hence the different offsets.
  text_mode_box->set_index(ZnFl::language() == 1 ? mode_ - 1 : mode_ - 2);
  text_mode_box->show();
  text_mode_box->redraw();
}

// The four arguments are not used. Panels made here stay hidden and without a window until
// show_mode_box adds them.
void Zn_Text::resize_modebox(int, int, int, int) {
  Fl_Group* saved = Fl_Group::current();
  Fl_Group::current(nullptr);
  if (!text_mode_box) {
    text_mode_box = new Zn_Text_Mode(symbol_enabled_, nullptr);
    text_mode_box->hide();
  }
  if (!text_symbol_box) {
    text_symbol_box = new Zn_Text_Sym_Sel(nullptr);
    text_symbol_box->hide();
  }
  Fl_Group::current(saved);
  text_mode_box->resize();
  text_symbol_box->resize();
}

// Gives 1 when the right-end callback has taken over the key, in which case the caller must stop
// handling it. Without a callback, or before the end of the text, nothing happens.
int Zn_Text::end_check() {
  if (cursor_ == count_ && right_cb_) {
    do_right_end_callback();
    delete_timeout(0);
    clear_automata_mode();
    return 1;
  }
  return 0;
}

int Zn_Text::handle_key(int key) {
  if ((key >= (int)Q_KEY_0 && key <= (int)Q_KEY_9) || key == (int)Q_KEY_STAR || key == (int)Q_KEY_POUND) {
    int index = key == (int)Q_KEY_STAR ? ZN_AUTOMATA_STAR : key == (int)Q_KEY_POUND ? ZN_AUTOMATA_POUND : key - '0';
    switch (mode_) {
      case ZN_MODE_HANGUL:
        if (index <= 9) input_hangul(index, 0);
        break;
      case ZN_MODE_UPPER:
      case ZN_MODE_LOWER:
        input_english(mode_, index);
        break;
      case ZN_MODE_NUMBER: {
        bool allowed;
        // Plain number and amount fields take the digits, plus index 10 when the dot is enabled;
        // other telephone fields take star and pound as well.
        if (!telephone_ || style_ == ZN_TEXT_STYLE_AMOUNT) allowed = index <= 9 || (index == 10 && dot_enabled_);
        else allowed = true;
        if (allowed) input_number(index);
        break;
      }
      case ZN_MODE_SYMBOL:
        // symbols come from the symbol box; a key typed here inserts nothing
        break;
      default:
        break;
    }
    if (cursor_ >= maxbytes_) do_right_end_callback();
    // A digit, star or pound counts as handled even when the mode or a limit refused it.
    return 1;
  }
  switch (key) {
    case Q_KEY_LEFT: {
      if (style_ == ZN_TEXT_STYLE_RIGHT || style_ == ZN_TEXT_STYLE_AMOUNT) return 0;
      if (cursor_ == 0) {
        if (left_cb_) {
          do_left_end_callback();
          return 1;
        }
        return 0;
      }
      --cursor_;
      // Accepting a pending character and going left cancel out: with the cursor on pending code
      // 2, it drops to 1 and returns to 2, now in front of the accepted character.
      if (timer_running_) delete_timeout(1);
      delete_timeout(0);
      clear_automata_mode();
      return find_cur_pos(0);
    }
    case Q_KEY_RIGHT: {
      if (style_ == ZN_TEXT_STYLE_RIGHT || style_ == ZN_TEXT_STYLE_AMOUNT) return 0;
      // In text fields the Right key types a space at the end of the text. Telephone fields, and
      // number fields without a mode indicator, do not get that space.
      bool text_mode = !telephone_ && !(mode_ == ZN_MODE_NUMBER && !mode_window_enabled_);
      if (text_mode) {
        if (cursor_ == count_) {
          if (bytes_now() >= maxbytes_) {
            if (end_check()) return 1;
            return 0;
          }
          if (shift_codes(cursor_, 1)) {
            type_code(0x20);
          }
          if (end_check()) return 1;
        } else {
          // A pending last character has the cursor on it, below count_, so Right accepts it here
          // instead of adding a space.
          ++cursor_;
          if (end_check()) return 1;
        }
      } else {
        if (cursor_ == count_) {
          if (right_cb_) {
            do_right_end_callback();
            return 1;
          }
          return 0;
        }
        ++cursor_;
        if (end_check()) return 1;
      }
      delete_timeout(0);
      clear_automata_mode();
      return find_cur_pos(0);
    }
    case Q_KEY_UP:
    case Q_KEY_DOWN:
      if (style_ != ZN_TEXT_STYLE_LINES && style_ != ZN_TEXT_STYLE_TOP) return 0;
      // The composition is closed only when the cursor really changed line; otherwise the key is
      // reported as unused.
      if (find_cur_pos(key == (int)Q_KEY_UP ? -1 : 1)) {
        delete_timeout(0);
        clear_automata_mode();
        return 1;
      }
      return 0;
    case Q_KEY_ENTER:
      do_callback();
      return 1;
    case Q_KEY_MENU:
      return mode_cycle();
    case Q_KEY_ESCAPE: {
      int status = ZnFl::event_key_status();
      // A long or repeated press empties the whole field, a short one goes back by a single key.
      if (status == (int)Q_KEY_STATE_LONG || status == (int)Q_KEY_STATE_CONT) {
        do_escape_long_callback();
        clear_text();
        return 1;
      }
      return handle_escape();
    }
    default:
      return 0;
  }
}

int Zn_Text::mode_cycle() {
  delete_timeout(1);
  if (!mode_window_enabled_) return 0;
  int m = mode_;
  if (m == ZN_MODE_NUMBER && symbol_enabled_ && text_symbol_box) {
    Fl_Window* win = window();
    if (win && text_symbol_box->parent() != win) win->add(text_symbol_box);
    text_symbol_box->resize();
    // The box is shared, so its callback is pointed at this field each time it opens; a chosen
    // symbol comes back through input_symbol.
    text_symbol_box->callback(zn_text_symbol_cb, this);
    text_symbol_box->show();
    text_symbol_box->take_focus();
    // The cycle below steps on from the symbol mode, so the field already has the following mode
    // when the box closes.
    m = ZN_MODE_SYMBOL;
  } else if (text_symbol_box && text_symbol_box->visible()) {
    text_symbol_box->hide();
  }
  clear_automata_mode();
  int index;
  if (ZnFl::language() == 1) {
    m = m % 5 + 1;
    index = m - 1;
  } else {
    // Modes 2, 3 and 4 follow each other, and anything from 4 up, including the symbol mode set
    // above, returns to 2.
    m = m < 4 ? m + 1 : 2;
    index = m - 2;
  }
  set_mode(m);
  if (text_mode_box) text_mode_box->set_index(index);
  return 1;
}

// ---------------------------------------------------------------- the steps
void Zn_Text::trim_history(int k) {
  uint8_t* h = history_;
  // These keys repeat after two presses, so a third press starts over: a history ending in 5 5
  // loses both before the new 5 is recorded. The other consonant keys repeat after three, so 7 7 7
  // and another 7 leave one 7.
  if (k == 0 || k == 2 || k == 5) {
    while (history_count_ > 1 && h[history_count_ - 1] == k && h[history_count_ - 1] == h[history_count_ - 2])
      history_count_ = (int16_t)(history_count_ - 2);
  } else if (k >= 4 && k <= 9) {
    while (history_count_ > 2 && h[history_count_ - 1] == h[history_count_ - 2] &&
           h[history_count_ - 2] == h[history_count_ - 3])
      history_count_ = (int16_t)(history_count_ - 3);
  }
}

void Zn_Text::keep_last_keys(int m, int k) {
  uint8_t* h = history_;
  int i = history_count_ - 1;
  if (m < 1 || i < 0) return;
  // The kept part is stretched backwards over repeats and 2 strokes, so a multi-tapped letter is
  // not cut in the middle. With 5 1 2 8 8, m = 1 and k = 3, both 8s are kept and the history
  // becomes 8 8 3.
  while (i >= 1 && (h[i] == 2 || h[i] == h[i - 1])) {
    --i;
    ++m;
  }
  // never more than the history (and the key just written after it) holds
  if (i + m > history_count_ + 1) m = history_count_ + 1 - i;
  if (m > ZN_TEXT_HISTORY) m = ZN_TEXT_HISTORY;
  std::memmove(h, h + i, (size_t)m);
  h[m] = (uint8_t)k;
  history_count_ = (int16_t)(m + 1 > ZN_TEXT_HISTORY ? ZN_TEXT_HISTORY : m + 1);
}

void Zn_Text::record_history(int key, int n) {
  uint8_t* h = history_;
  if (history_count_ < 0) {
    q_assert_text("old_key_cnt >= 0");
    history_count_ = 0;
  }
  // the history holds 20 keys: a syllable typed with more is no longer
  // recorded, and its deletion takes back the whole character
  if (history_count_ >= ZN_TEXT_HISTORY) return;
  int c = history_count_;
  // The key is written into the free slot first; it becomes part of the history only where a
  // branch below raises the count.
  h[c] = (uint8_t)key;
  bool stroke = key == 1 || key == 3;
  // A stroke that yields two or more codes has split the syllable, so only the keys of the part
  // that goes on composing are kept.
  if (n >= 2 && stroke) {
    keep_last_keys(n - 1, key);
    history_mark_ = insertion_;
  } else if ((history_mark_ == insertion_ || key == 2) && n < 2) {
    ++history_count_;
  } else if ((stroke && (c == 0 || h[c] != h[c - 1])) || key == 2) {
    ++history_count_;
  } else if (n < 2) {
    if (c < 2) {
      history_mark_ = insertion_;
      h[0] = (uint8_t)key;
      history_count_ = 1;
    } else {
      ++history_count_;
    }
  } else if (c == 0 || h[c] != h[c - 1]) {
    h[0] = (uint8_t)key;
    history_count_ = 1;
  } else {
    keep_last_keys(n - 1, key);
  }
  if (history_count_ > ZN_TEXT_HISTORY) history_count_ = ZN_TEXT_HISTORY;
}

void Zn_Text::input_hangul(int key, int replay) {
  uint16_t c[3] = {0, 0, 0};
  int cmp = q_app_HanAutomata(&automaton_, key, &c[0], &c[1], &c[2]);
  if (!(cmp == 0 || cmp == 1 || cmp == 2)) q_assert_text("cmp == 0 || cmp == 1 || cmp == 2");
  // The automaton returns up to three codes that together replace the pending ones; cmp tells how
  // many of them, from the front, are finished.
  int n = c[2] ? 3 : c[1] ? 2 : c[0] ? 1 : 0;
  if (n == 0) return;
  if (c[0] == 0x20 || c[1] == 0x20 || c[2] == 0x20) {
    history_count_ = 0;
  } else {
    trim_history(key);
    // Keys replayed by handle_escape are in the history already and must not be recorded twice.
    if (!replay) record_history(key, n);
  }
  // Moving past the pending code first makes cursor_ less insertion_ the exact number of pending
  // codes.
  delete_timeout(1);
  int pending = cursor_ - insertion_;
  int d = n - pending;
  // the codes that take the pending ones' place must fit, in codes and bytes
  int new_bytes = bytes_now() - bytes_of(insertion_, cursor_);
  for (int i = 0; i < n; ++i) new_bytes += length_of(c[i]);
  if ((d > 0 && bytes_now() >= maxbytes_ - 1) || new_bytes > maxbytes_ || count_ + d > ZN_TEXT_MAX_BYTES ||
      !shift_codes(cursor_, d)) {
    clear_automata_mode();
    return;
  }
  for (int i = 0; i < n; ++i) insert_code(insertion_ + i, c[i]);
  // The cursor rests on the last, still open code. With insertion_ 3, one code pending, n = 2 and
  // cmp = 1, codes 3 and 4 are written, the text grows by one, and both cursor_ and insertion_ end
  // at 4.
  cursor_ = (int16_t)(insertion_ + n - 1);
  insertion_ = (int16_t)(insertion_ + cmp);
  count_ = (int16_t)(count_ + d);
  delete_timeout(0);
  create_timeout();
  scan_codes();
  redraw();
}

void Zn_Text::input_english(int mode, int key) {
  // Key 0 accepts a pending letter without adding anything; only when none is pending does it type
  // a space.
  if (key == 0) {
    if (timer_running_) {
      delete_timeout(1);
    } else if (bytes_now() + 1 > maxbytes_ || !shift_codes(cursor_, 1)) {
      clear_automata_mode();
      return;
    } else {
      insert_code(cursor_, 0x20);
      ++cursor_;
      ++count_;
    }
    q_app_AutomataModeEvent(&automaton_, mode_);
    insertion_ = cursor_;
    scan_codes();
    redraw();
    return;
  }
  uint16_t code = 0;
  int r = q_app_EngAutomataCode(&automaton_, key, mode, &code);
  code = stored_form(code);
  if (timer_running_) {
    delete_timeout(0);
    // A result of 1 means a new letter, so the cursor first leaves the pending one; with 0 it
    // stays and the letter is overwritten.
    if (r == 1) ++cursor_;
  }
  // a letter that replaces nothing pending is a new one
  if (r == 0 && cursor_ >= count_) r = 1;
  // A letter that is replaced gives its bytes back, so cycling through a key's letters still works
  // in a full field.
  int replaced = r == 0 ? codes_[cursor_].length : 0;
  if (code == 0 || bytes_now() - replaced + length_of(code) > maxbytes_ || !shift_codes(cursor_, r)) {
    clear_automata_mode();
    return;
  }
  insert_code(cursor_, code);
  count_ = (int16_t)(count_ + r);
  delete_timeout(0);
  create_timeout();
  scan_codes();
  redraw();
}

void Zn_Text::input_number(int key) {
  q_app_AutomataInit(&automaton_);
  uint16_t code = stored_form(q_app_AutomataNumberCode(key, telephone_ ? 1 : 0));
  // the star key gives the dot when the dot is enabled
  if (!telephone_ && key == ZN_AUTOMATA_STAR && dot_enabled_) code = '.';
  delete_timeout(1);
  int allowance = 0;
  if (style_ == ZN_TEXT_STYLE_AMOUNT) {
    int dot = -1;
    bool minus = false;
    for (int i = 0; i < count_; ++i) {
      if (codes_[i].code == '.' && dot < 0) dot = i;
      if (codes_[i].code == '-') minus = true;
    }
    // An amount takes two decimals: in 12.34 the dot is code 2 and 5 - 2 - 1 = 2, so another key
    // is refused.
    if (dot >= 0 && count_ - dot - 1 >= 2) {
      clear_automata_mode();
      return;
    }
    // Part of the limit is held back. With 10 bytes and no minus, keys are taken below 6 bytes
    // before the dot and below 9 after it; a minus sign raises both by one.
    allowance = dot < 0 ? (minus ? -3 : -4) : (minus ? 0 : -1);
  }
  if (telephone_ == 2) {
    int stars = 0;
    for (int i = 0; i < count_; ++i)
      if (codes_[i].code == '*') ++stars;
    bool ends_star = count_ > 0 && codes_[count_ - 1].code == '*';
    bool at_end = cursor_ == count_;
    bool refused;
    // At most two stars fit. The second may go to the front, or to the end if the text does not
    // end in a star already. After *12* digits are refused at both ends, and after 12* at the end,
    // but a single leading star may be followed by digits.
    if (key == ZN_AUTOMATA_STAR)
      refused = stars >= 2 || (stars == 1 && ends_star && cursor_ != 0) || (stars == 1 && cursor_ != 0 && !at_end);
    else
      refused = (stars >= 2 && (cursor_ == 0 || at_end)) || (stars == 1 && ends_star && at_end && cursor_ >= 2);
    if (refused) {
      clear_automata_mode();
      return;
    }
  }
  if (code && bytes_now() < maxbytes_ + allowance && bytes_now() + length_of(code) <= maxbytes_ &&
      shift_codes(cursor_, 1)) {
    type_code(code);
  } else {
    clear_automata_mode();
  }
}

// Inserts a finished character that needs no timer. The caller must have checked the byte limit
// and opened the slot with shift_codes.
void Zn_Text::type_code(uint16_t code) {
  insert_code(cursor_, code);
  ++cursor_;
  insertion_ = cursor_;
  ++count_;
  scan_codes();
  redraw();
}

void Zn_Text::input_symbol(uint16_t code) {
  // Escape pressed in the symbol box arrives through the same callback and acts as the field's own
  // Escape.
  if (Fl::event_key() == (int)Q_KEY_ESCAPE) {
    handle_key(Q_KEY_ESCAPE);
    return;
  }
  delete_timeout(1);
  if (code && bytes_now() + length_of(code) <= maxbytes_ && shift_codes(cursor_, 1)) {
    type_code(code);
  } else {
    clear_automata_mode();
  }
}

int Zn_Text::handle_escape() {
  // In an empty field Escape also runs the ordinary callback; with text present but the cursor at
  // its start, only the escape callback runs.
  if (count_ == 0) {
    do_escape_callback();
    do_callback();
    return 1;
  }
  delete_timeout(1);
  if (cursor_ == 0) {
    do_escape_callback();
    return 1;
  }
  // The shift comes before the counts are lowered because it uses count_ to find the length of the
  // tail.
  shift_codes(cursor_, -1);
  --cursor_;
  --count_;
  q_app_AutomataInit(&automaton_);
  insertion_ = cursor_;
  history_mark_ = insertion_;
  scan_codes();
  redraw();
  int c = history_count_;
  // Without recorded keys the whole character is gone and nothing is rebuilt.
  if (c == 0) return 1;
  const uint8_t* h = history_;
  // a consonant left waiting before a stroke is composed again in its place
  if (c > 1 && h[c - 1] == 2 && consonant_key(h[c - 2]) && insertion_ > 0) --insertion_;
  if ((c >= 2 && h[c - 1] == 2 && h[c - 2] == 2) || (c >= 3 && h[c - 1] == 2 && vowel_key(h[c - 2]) && h[c - 2] != 2 && h[c - 3] == 2)) {
    history_count_ = 0;
    return 1;
  }
  while (history_count_ > 1 && same_kind(h[history_count_ - 1], h[history_count_ - 2])) --history_count_;
  // The keys are copied because input_hangul can change the history while the loop runs.
  uint8_t replay[ZN_TEXT_HISTORY];
  // The last run of keys of one kind has shrunk to its first key, and that key is left out too: 4
  // 1 5 5 becomes 4 1 5, and 4 1 is replayed.
  int n = history_count_ - 1;
  std::memcpy(replay, h, (size_t)(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) input_hangul(replay[i], 1);
  if (history_count_ > 0) --history_count_;
  return 1;
}

void zn_text_symbol_cb(Fl_Widget* button, void* field) {
  Zn_Text* f = static_cast<Zn_Text*>(field);
  if (!f || !button) {
    q_assert_text("_this || btn");
    return;
  }
  // The button's label is the symbol itself, in one or two bytes. An empty or null label gives
  // code 0, for which input_symbol inserts nothing.
  const char* l = button->label();
  size_t len = l ? std::strlen(l) : 0;
  if (len > 2) {
    q_assert_text("len <= 2");
    return;
  }
  uint16_t code = 0;
  if (len == 1) code = (uint8_t)l[0];
  else if (len == 2) code = (uint16_t)((uint8_t)l[0] << 8 | (uint8_t)l[1]);
  f->input_symbol(code);
}
