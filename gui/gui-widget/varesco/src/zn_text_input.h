// The text entry field Zn_Text, the one editable text of the telephone:
// names, numbers, passwords, addresses and messages typed with the 12-key
// keypad through the input automata in five input modes (hangul, upper and
// lower letters, numbers, symbols), with the 2 s multi-tap timer, deletion
// that takes back the last stroke of a syllable being composed, the Menu key
// cycling the modes under the shared mode indicator and symbol box, and the
// field's lines, drawing and blinking block cursor (zn_text_view.cpp).
#pragma once
#include <FL/Fl_Widget.H>

#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_automata.h"

class Zn_Text_Mode;
class Zn_Text_Sym_Sel;

// Display styles of a field.
enum ZnTextStyle {
  ZN_TEXT_STYLE_LINE = 0,       // one line from the first code
  ZN_TEXT_STYLE_PASSWORD = 1,   // one line of stars
  ZN_TEXT_STYLE_SCROLL = 2,     // one line scrolled to keep the cursor visible
  ZN_TEXT_STYLE_LINES = 3,      // lines scrolled to keep the cursor's line visible
  ZN_TEXT_STYLE_TOP = 4,        // lines from the top
  ZN_TEXT_STYLE_RIGHT = 5,      // one line aligned to the right
  ZN_TEXT_STYLE_AMOUNT = 6,     // the same, with the amount rules of the number mode
};

// Input modes.
enum {
  ZN_MODE_HANGUL = 1, ZN_MODE_UPPER = 2, ZN_MODE_LOWER = 3, ZN_MODE_NUMBER = 4, ZN_MODE_SYMBOL = 5,
};

constexpr int ZN_TEXT_CODES = 500;          // code records a field holds
constexpr int ZN_TEXT_MAX_BYTES = 499;      // the most bytes typing may reach
constexpr int ZN_TEXT_HISTORY = 20;         // hangul keys kept for the deletion

// One character of the text: its byte length, the pixels it takes on the
// line (0 for a line feed) and its code (two bytes lead byte first).
struct ZnTextCode {
  uint8_t length;
  uint8_t width;
  uint16_t code;
};

class Zn_Text : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Text(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Text() override;

  void draw() override;
  int handle(int event) override;
  virtual void draw_cursor();
  virtual void clear_cursor();

  // ---- the text ----
  void set_text(unsigned char* s);
  void set_text(const char* s) { set_text((unsigned char*)const_cast<char*>(s)); }
  // The text as bytes (the field's buffer, overwritten by the next call).
  char* get_text();
  void clear_text();
  void set_maxbytes(int n);
  int get_maxbytes() const { return maxbytes_; }
  void set_mode(int m);
  int get_mode() const { return mode_; }
  void set_style(ZnTextStyle s);
  ZnTextStyle get_style() const { return style_; }
  void set_font(Fl_Font f) { font_ = f; }
  Fl_Font get_font() const { return font_; }
  void set_mode_window_enable(int on) { mode_window_enabled_ = (uint8_t)(on != 0); }
  int get_mode_window_enable() const { return mode_window_enabled_; }
  void symbol_enable(unsigned char on) { symbol_enabled_ = on; }
  unsigned char symbol_enable() const { return symbol_enabled_; }
  void telephone_input(int t) { telephone_ = (uint8_t)t; }
  int telephone_input() const { return telephone_; }
  void set_dot_enable(int on) { dot_enabled_ = on; }
  void set_cursor_enable(int on) { cursor_enabled_ = (uint8_t)(on != 0); }
  void set_cursor_pos(int p);
  int get_cursor_pos() const { return cursor_; }
  int get_code_end() const { return count_; }
  int get_insert_pos() const { return insertion_; }
  int get_byte_count() const { return bytes_; }
  const ZnTextCode& code_at(int i) const { return codes_[i]; }

  // ---- callbacks of the text's ends ----
  void left_end_callback(void (*cb)(Fl_Widget*)) { left_cb_ = cb; }
  void right_end_callback(void (*cb)(Fl_Widget*)) { right_cb_ = cb; }
  void escape_callback(void (*cb)(Fl_Widget*)) { escape_cb_ = cb; }
  void escape_long_callback(void (*cb)(Fl_Widget*)) { escape_long_cb_ = cb; }
  void do_left_end_callback() { if (left_cb_) left_cb_(this); }
  void do_right_end_callback() { if (right_cb_) right_cb_(this); }
  void do_escape_callback() { if (escape_cb_) escape_cb_(this); }
  void do_escape_long_callback() { if (escape_long_cb_) escape_long_cb_(this); }

  // The shared mode indicator and symbol box, made when missing and placed
  // at the bottom of their parent (the arguments are not used).
  void resize_modebox(int x, int y, int w, int h);

  // ---- view (zn_text_view.cpp) ----
  void enable_cursor(int on);
  int have_cursor() const { return cursor_w == this; }
  void create_font();
  void scan_codes();
  void set_cursor_xy();
  int find_cur_pos(int dir);
  int fill_display_buffer(int from, int to, unsigned char* buffer);
  int cursor_shown() const { return cursor_shown_; }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  int cursor_width() const { return cursor_wd_; }
  int cursor_height() const { return cursor_ht_; }
  int line_count() const { return line_count_; }
  int cursor_line() const { return cursor_line_; }
  int visible_lines() const { return visible_lines_; }
  int line_start(int i) const { return i >= 0 && i < ZN_TEXT_CODES ? line_starts_[i] : -1; }
  int timer_running() const { return timer_running_; }
  int history_count() const { return history_count_; }

  // the symbol step with a code picked in the symbol box
  void input_symbol(uint16_t code);

  static Zn_Text* timer_w;        // the field whose multi-tap timer runs
  static Zn_Text* cursor_w;       // the field whose cursor blinks
  static Zn_Text_Mode* text_mode_box;
  static Zn_Text_Sym_Sel* text_symbol_box;
  static int mode_window_show;

 private:
  friend void zn_text_symbol_cb(Fl_Widget* button, void* field);

  // ---- composition and timer ----
  void clear_automata_mode();
  void create_timeout();
  void delete_timeout(int step);
  static void timer_callback(void* self);
  static void blink_callback(void* self);
  // ---- editing ----
  bool shift_codes(int p, int n);
  void insert_code(int p, uint16_t code);
  // A whole code into the room made at the cursor, the cursor past it, and
  // the field laid out and drawn again.
  void type_code(uint16_t code);
  int code_width(uint16_t code);
  int bytes_of(int from, int to) const;
  int bytes_now() const { return bytes_of(0, count_); }
  int handle_key(int key);
  int handle_escape();
  int mode_cycle();
  void input_hangul(int key, int replay);
  void input_english(int mode, int key);
  void input_number(int key);
  void record_history(int key, int n);
  void keep_last_keys(int m, int key);
  void trim_history(int key);
  int end_check();
  void show_mode_box();
  // the toggle of the cursor block, optionally straight on the panel
  void invert_cursor(bool on_panel);
  void refocus_cursor();

  uint8_t mode_;
  uint8_t timer_running_ = 0;
  uint8_t cursor_enabled_ = 1;
  uint8_t cursor_shown_ = 0;
  uint8_t mode_window_enabled_ = 1;
  uint8_t symbol_enabled_ = 1;
  uint8_t telephone_ = 0;
  int16_t history_count_ = 0;
  int16_t cursor_line_ = -1;
  int8_t scroll_offset_ = 0;
  int16_t insertion_ = 0;
  int16_t history_mark_ = 0;
  int16_t cursor_ = 0;
  int16_t count_ = 0;
  int16_t bytes_ = 0;
  int16_t maxbytes_ = 0;
  // drawing fields
  int text_x_ = 0, text_y_ = 0;
  int visible_lines_ = 1;
  int line_count_ = 1, prev_line_count_ = 1;
  int cursor_x_ = 0, cursor_y_ = 0, cursor_wd_ = 10, cursor_ht_ = 16;
  int font_max_w_ = 9, font_max_h_ = 18;
  Fl_Color text_colour_;
  bool inactive_look_ = false;
  char* password_ = nullptr;
  Fl_Font font_ = 10;
  ZnTextStyle style_ = ZN_TEXT_STYLE_LINE;
  _QAutomata automaton_;
  uint8_t history_[ZN_TEXT_HISTORY + 2];   // and room for the key being recorded
  // two bytes a record and the terminator: any text the records hold fits
  char text_buf_[2 * ZN_TEXT_CODES + 1];
  int16_t line_starts_[ZN_TEXT_CODES];
  ZnTextCode codes_[ZN_TEXT_CODES];
  int dot_enabled_ = 0;
  void (*left_cb_)(Fl_Widget*) = nullptr;
  void (*right_cb_)(Fl_Widget*) = nullptr;
  void (*escape_cb_)(Fl_Widget*) = nullptr;
  void (*escape_long_cb_)(Fl_Widget*) = nullptr;
};

// The symbol box's callback: the picked button's label goes into the field.
void zn_text_symbol_cb(Fl_Widget* button, void* field);
