// The text entry field with keys injected through the graphics server and
// the clock in manual time: every key sequence of the automata as the bytes
// get_text returns, the 2 s multi-tap commit, the deletion that rebuilds a
// syllable, the mode cycle with the indicator and the symbol box, the star
// and amount rules, the ends of the text, the field's limits, the styles'
// lines and the blinking block cursor, and pictures of both panels.
#include "euc_text.h"
#include "widget_world.h"

#include <FL/Fl.H>
#include <iconv.h>

#include <fstream>
#include <map>
#include <iterator>
#include <string>
#include <vector>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_text_mode.h"
#include "sim/lcd.h"

namespace {

constexpr int kLeft = 0xF800, kRight = 0xF801, kUp = 0xF802, kDown = 0xF803, kEnter = 0xF806, kMenu = 0xF807,
              kEscape = 0xF809;

struct Counter {
  int n = 0;
  static void cb(Fl_Widget* w) { hits[w]++; }
  static void widget_cb(Fl_Widget*, void* c) { ++static_cast<Counter*>(c)->n; }
  static std::map<Fl_Widget*, int> hits;
};
std::map<Fl_Widget*, int> Counter::hits;

class TextField : public WidgetWorld {
 protected:
  void SetUp() override {
    WidgetWorld::SetUp();
    get_language_index(0);
    Counter::hits.clear();
  }
  void TearDown() override {
    get_language_index(0);
    q_strs_power_on_reset();
    WidgetWorld::TearDown();
  }
  // A field of the given mode; shown with the window and focused.
  Zn_Text* field(int mode, int maxbytes = 40, int x = 10, int y = 40, int w = 300, int h = 28) {
    auto* f = new Zn_Text(x, y, w, h);
    f->set_maxbytes(maxbytes);
    f->set_mode(mode);
    show();
    f->take_focus();
    pump();
    advance_ms(10);
    pump();
    return f;
  }
  // Keys by letter: digits, '*' and '#' themselves; p a pause of 2 s; < > ^ v
  // the arrows; e Escape, E a long Escape; m Menu; n Enter.
  // Each key takes 10 ms of the clock: the display task, which waits for
  // the frame buffer in steps of the clock, copies what the key drew.
  void type(const std::string& keys) {
    for (char c : keys) {
      switch (c) {
        case 'p': advance_ms(2000); pump(); continue;
        case '<': key(kLeft); break;
        case '>': key(kRight); break;
        case '^': key(kUp); break;
        case 'v': key(kDown); break;
        case 'e': key(kEscape); break;
        case 'E': key(kEscape, 3); break;
        case 'm': key(kMenu); break;
        case 'n': key(kEnter); break;
        default: key((unsigned char)c); break;
      }
      advance_ms(10);
      pump(1);
    }
  }
  static std::string text(Zn_Text* f) {
    const char* t = f->get_text();
    return t ? t : "(null)";
  }
  // The string database of the seed, for the panels' texts.
  static void load_strings() {
    std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "the seed's string database was not built";
    ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0);
  }
};

struct Sequence {
  int language, mode, telephone;
  const char* keys;
  const char* utf8;    // what get_text returns, as UTF-8 (converted to EUC-KR)
  const char* bytes;   // or the bytes themselves (Latin-1, ASCII) when utf8 is null
};

TEST_F(TextField, EveryKeySequenceGivesItsBytes) {
  const Sequence cases[] = {
      // hangul: composition, a final moving on, consonant cycles, space, strokes
      {1, 1, 0, "41", "기", nullptr},
      {1, 1, 0, "421", "거", nullptr},
      {1, 1, 0, "4124", "각", nullptr},
      {1, 1, 0, "41241", "가기", nullptr},
      {1, 1, 0, "612554", "닭", nullptr},
      {1, 1, 0, "6125541", "달기", nullptr},
      {1, 1, 0, "4444", "ㄱ", nullptr},
      {1, 1, 0, "41244", "가ㅋ", nullptr},
      {1, 1, 0, "412444", "가ㄲ", nullptr},
      {1, 1, 0, "000", " ", nullptr},
      {1, 1, 0, "012000", "아 ", nullptr},
      {1, 1, 0, "222", "·", nullptr},
      {1, 1, 0, "122", "ㅑ", nullptr},
      {1, 1, 0, "322", "ㅠ", nullptr},
      {1, 1, 0, "24", "·ㄱ", nullptr},
      {1, 1, 0, "11", "ㅣㅣ", nullptr},
      {1, 1, 0, "4124231", "가괴", nullptr},
      // a final KS X 1001 cannot carry on keeps every stroke
      {1, 1, 0, "412888221", "갔‥ㅣ", nullptr},
      // letters of the languages, multi-tap in one place, another key a new letter
      {0, 2, 0, "77777", nullptr, "P"},
      {0, 3, 0, "2223", nullptr, "cd"},
      {0, 2, 0, "2p2", nullptr, "AA"},
      {2, 2, 0, "33333", nullptr, "\xC9"},
      {3, 3, 0, "1111", nullptr, "\xBF"},
      {4, 3, 0, "77777", nullptr, "\xDF"},
      {6, 2, 0, "8888888", nullptr, "\xD9"},
      {9, 3, 0, "22222227", nullptr, "\xE2p"},
      {1, 2, 0, "2p33", nullptr, "AE"},   // language 1's full-width letters stored as ASCII
      // number and telephone modes
      {0, 4, 0, "0123456789*#", nullptr, "0123456789"},
      {0, 4, 1, "12*#", nullptr, "12*#"},
      {1, 4, 0, "905", nullptr, "905"},   // full-width digits of language 1 stored as ASCII
      {1, 4, 1, "5*#", nullptr, "5*#"},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " in language " + std::to_string(c.language));
    ZnFl::language(c.language);
    get_language_index(c.language);
    Zn_Text* f = field(c.mode);
    f->telephone_input(c.telephone);
    type(c.keys);
    EXPECT_EQ(text(f), c.utf8 ? euc(c.utf8) : std::string(c.bytes));
    win_->hide();
    win_->remove(f);
    delete f;
    win_->begin();
  }
  ZnFl::language(0);
  EXPECT_EQ(asserts(), 0);
}

TEST_F(TextField, MultiTapCommitsAfterTwoSeconds) {
  Zn_Text* f = field(ZN_MODE_UPPER);
  type("222");
  EXPECT_EQ(text(f), "C");
  EXPECT_EQ(f->get_cursor_pos(), 0) << "the cursor stands on the pending letter";
  EXPECT_TRUE(f->timer_running());
  // the last key came 10 ms ago
  advance_ms(1989);
  pump();
  EXPECT_TRUE(f->timer_running());
  advance_ms(1);
  pump();
  EXPECT_FALSE(f->timer_running());
  EXPECT_EQ(f->get_cursor_pos(), 1);
  type("2");
  EXPECT_EQ(text(f), "CA");
  // 0 while a letter is pending commits it and inserts no space; a second 0 does
  type("0");
  EXPECT_EQ(text(f), "CA");
  type("0");
  EXPECT_EQ(text(f), "CA ");
}

TEST_F(TextField, TimerExpiryCommitsEveryPendingCode) {
  Zn_Text* f = field(ZN_MODE_HANGUL);
  type("42");   // ㄱ and · are both still pending
  EXPECT_EQ(f->get_cursor_pos() - f->get_insert_pos(), 1);
  type("p");
  EXPECT_EQ(f->get_insert_pos(), 2);
  EXPECT_EQ(f->get_cursor_pos(), 2);
  type("1");
  EXPECT_EQ(text(f), euc("ㄱ·ㅣ")) << "the next key must not write over the second code";
}

TEST_F(TextField, EscapeRebuildsTheSyllable) {
  const struct {
    const char* keys;
    const char* before;
    const char* after;
  } cases[] = {
      {"4124", "각", "가"},
      {"612554", "닭", "다"},
      {"41241", "가기", "가ㄱ"},
      {"4124p", "각", ""},   // committed: the whole syllable goes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Zn_Text* f = field(ZN_MODE_HANGUL);
    type(c.keys);
    EXPECT_EQ(text(f), euc(c.before));
    type("e");
    EXPECT_EQ(text(f), euc(c.after));
    win_->hide();
    win_->remove(f);
    delete f;
    win_->begin();
  }
}

TEST_F(TextField, KeyHistoryStopsAtTwentyKeys) {
  Zn_Text* f = field(ZN_MODE_HANGUL, 200);
  // a long run of one vowel key, far more keys than the history holds
  type(std::string(30, '1'));
  EXPECT_EQ(f->get_code_end(), 30);
  EXPECT_LE(f->history_count(), ZN_TEXT_HISTORY);
  type("e");
  EXPECT_EQ(asserts(), 0);
}

TEST_F(TextField, SetTextPairsTwoByteCharacters) {
  ZnFl::language(1);
  Zn_Text* f = field(ZN_MODE_HANGUL);
  f->set_text(euc("가나a").c_str());
  EXPECT_EQ(f->get_code_end(), 3);
  EXPECT_EQ(f->code_at(0).length, 2);
  EXPECT_EQ(text(f), euc("가나a")) << "get_text gives the same bytes back";
  type("ee");
  EXPECT_EQ(text(f), euc("가")) << "Escape deletes a whole syllable";
  // a Latin-1 language keeps one character a byte
  ZnFl::language(2);
  f->set_text("\xC8\xC9");
  EXPECT_EQ(f->get_code_end(), 2);
  ZnFl::language(0);
}

TEST_F(TextField, SetTextAndMaxbytes) {
  Zn_Text* f = field(ZN_MODE_UPPER, 2);
  f->set_text("abc");
  EXPECT_EQ(text(f), "ab");
  EXPECT_EQ(f->get_cursor_pos(), 2);
  f->set_maxbytes(500);
  EXPECT_EQ(f->get_maxbytes(), 2) << "500 or more keeps the old value";
  f->set_maxbytes(-1);
  EXPECT_EQ(f->get_maxbytes(), 2);
  // a full field refuses the letter and keeps the text
  type("2");
  EXPECT_EQ(text(f), "ab");
}

TEST_F(TextField, DerivedMaxbytesStaysWithinTheBuffers) {
  // a large field in a small font: the size alone would allow 516 bytes
  auto* f = new Zn_Text(0, 0, 320, 230);
  f->set_font(8);
  show();
  EXPECT_EQ(f->get_maxbytes(), ZN_TEXT_MAX_BYTES);
  std::string long_text(700, 'a');
  f->set_text(long_text.c_str());
  EXPECT_EQ(text(f), std::string(ZN_TEXT_MAX_BYTES, 'a'));
  f->set_mode(ZN_MODE_HANGUL);
  f->take_focus();
  type("41>");
  EXPECT_EQ(text(f).size(), (size_t)ZN_TEXT_MAX_BYTES) << "nothing goes in past the limit";
  // a two-byte character one byte short of the limit is refused
  f->set_text(std::string(ZN_TEXT_MAX_BYTES - 1, 'b').c_str());
  type("4");
  EXPECT_EQ(text(f), std::string(ZN_TEXT_MAX_BYTES - 1, 'b'));
}

TEST_F(TextField, ModeCycleWithTheIndicatorAndSymbolBox) {
  Zn_Text* f = field(ZN_MODE_UPPER);
  ASSERT_NE(Zn_Text::text_mode_box, nullptr);
  EXPECT_TRUE(Zn_Text::text_mode_box->visible());
  EXPECT_EQ(Zn_Text::text_mode_box->parent(), win_.get());
  EXPECT_EQ(Zn_Text::text_mode_box->get_index(), 0);
  type("m");
  EXPECT_EQ(f->get_mode(), ZN_MODE_LOWER);
  type("m");
  EXPECT_EQ(f->get_mode(), ZN_MODE_NUMBER);
  EXPECT_EQ(Zn_Text::text_mode_box->get_index(), 2);
  // Menu in the number mode opens the symbol box; the mode goes round to 2
  type("m");
  EXPECT_EQ(f->get_mode(), ZN_MODE_UPPER);
  ASSERT_NE(Zn_Text::text_symbol_box, nullptr);
  EXPECT_TRUE(Zn_Text::text_symbol_box->visible());
  EXPECT_EQ(Fl::focus(), Zn_Text::text_symbol_box->button(0));
  // Enter on a button inserts its symbol; the box stays open
  type(">n");
  EXPECT_EQ(text(f), "-");
  EXPECT_TRUE(Zn_Text::text_symbol_box->visible());
  // Escape in the box deletes in the field
  type("e");
  EXPECT_EQ(text(f), "");
  // Menu in the box gives the focus back and hides it
  type("m");
  EXPECT_FALSE(Zn_Text::text_symbol_box->visible());
  EXPECT_EQ(Fl::focus(), f);
  EXPECT_TRUE(Zn_Text::text_mode_box->visible());
  // without the mode window Menu is not the field's
  f->set_mode_window_enable(0);
  type("m");
  EXPECT_EQ(f->get_mode(), ZN_MODE_UPPER);
}

TEST_F(TextField, KoreanModeCycleAndTheSymbolModeWithoutTheBox) {
  ZnFl::language(1);
  get_language_index(1);
  auto* f = new Zn_Text(10, 40, 300, 28);
  f->set_maxbytes(40);
  f->symbol_enable(0);
  show();
  f->take_focus();
  pump();
  EXPECT_EQ(f->get_mode(), ZN_MODE_HANGUL);
  EXPECT_FALSE(Zn_Text::text_mode_box->mode_box(3)->visible()) << "three boxes without the symbol box";
  const int modes[] = {2, 3, 4, 5};
  for (int m : modes) {
    type("m");
    EXPECT_EQ(f->get_mode(), m);
  }
  // the symbol mode without the box inserts nothing for a key
  type("0123");
  EXPECT_EQ(text(f), "");
  type("m");
  EXPECT_EQ(f->get_mode(), ZN_MODE_HANGUL);
  ZnFl::language(0);
}

TEST_F(TextField, TheIndicatorNamesEachModeOnceInEveryLanguage) {
  load_strings();
  struct Case {
    int language;
    bool telephone;
    const char* boxes;  // the four boxes' texts as drawn (EUC-KR in Korean)
  };
  const Case cases[] = {
      {0, false, "ABC abc 123 Sym"},
      {0, true, "ABC abc Tel Sym"},
      {1, false, "\xC7\xD1\xB1\xDB ABC abc 123"},               // hangul first
      {1, true, "\xC7\xD1\xB1\xDB ABC abc \xC0\xFC\xC8\xAD"},  // the number box of a telephone field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("language " + std::to_string(c.language) + (c.telephone ? ", telephone" : ""));
    ASSERT_EQ(q_strs_change_language(c.language), 0);
    ZnFl::language(c.language);
    get_language_index(c.language);
    auto* f = new Zn_Text(10, 40, 300, 28);
    f->set_maxbytes(40);
    f->telephone_input(c.telephone ? 1 : 0);
    screen()->add(f);
    show();
    f->take_focus();
    pump();
    advance_ms(10);
    pump();
    ASSERT_NE(Zn_Text::text_mode_box, nullptr);
    std::string shown;
    for (int i = 0; i < 4; ++i) {
      const char* l = Zn_Text::text_mode_box->mode_box(i)->label();
      shown += std::string(i ? " " : "") + (l ? l : "(none)");
    }
    EXPECT_EQ(shown, c.boxes);
    delete f;
    pump();
  }
  ZnFl::language(0);
}

TEST_F(TextField, TelephoneStarRules) {
  Zn_Text* f = field(ZN_MODE_NUMBER);
  f->telephone_input(2);
  f->set_text("12*");
  type("*1");
  EXPECT_EQ(text(f), "12*") << "neither a star nor a digit after a closing star";
  f->set_text("12");
  f->set_cursor_pos(0);
  type("*");
  EXPECT_EQ(text(f), "*12");
  f->set_cursor_pos(3);
  type("*");
  EXPECT_EQ(text(f), "*12*");
  type("5");
  EXPECT_EQ(text(f), "*12*") << "not after the second star";
  f->set_cursor_pos(0);
  type("5");
  EXPECT_EQ(text(f), "*12*") << "not before the first star";
  f->set_cursor_pos(2);
  type("5");
  EXPECT_EQ(text(f), "*152*") << "between the stars";
}

TEST_F(TextField, AmountStyleRules) {
  auto* f = new Zn_Text(10, 40, 300, 28);
  f->set_maxbytes(10);
  f->set_mode(ZN_MODE_NUMBER);
  f->set_style(ZN_TEXT_STYLE_AMOUNT);
  f->set_dot_enable(1);
  show();
  f->take_focus();
  type("12345678");
  EXPECT_EQ(text(f), "123456") << "six digits without a dot or a minus";
  f->set_text("12");
  type("*3456");
  EXPECT_EQ(text(f), "12.34") << "two characters after the dot";
  type("<");
  EXPECT_EQ(f->get_cursor_pos(), 5) << "Left does nothing in the amount style";
}

TEST_F(TextField, EndsOfTheText) {
  Zn_Text* f = field(ZN_MODE_LOWER, 4);
  Counter enter;
  f->callback(Counter::widget_cb, &enter);
  f->left_end_callback(Counter::cb);
  f->right_end_callback(Counter::cb);
  f->escape_callback(Counter::cb);
  f->escape_long_callback(Counter::cb);
  // Escape on an empty field: the escape callback, then the widget callback
  type("e");
  EXPECT_EQ(Counter::hits[f], 1);
  EXPECT_EQ(enter.n, 1);
  // Right at the end appends a space while there is room
  f->set_text("ab");
  type(">");
  EXPECT_EQ(text(f), "ab ");
  EXPECT_EQ(Counter::hits[f], 2) << "the cursor reached the end";
  type(">>");
  EXPECT_EQ(text(f), "ab  ");
  EXPECT_EQ(f->get_byte_count(), 4);
  type(">");
  EXPECT_EQ(text(f), "ab  ") << "full: no more spaces";
  // Escape at the start of a non-empty text: only the escape callback
  Counter::hits.clear();
  f->set_cursor_pos(0);
  type("e");
  EXPECT_EQ(Counter::hits[f], 1);
  EXPECT_EQ(enter.n, 1);
  EXPECT_EQ(text(f), "ab  ");
  // Left at the start: the left-end callback
  type("<");
  EXPECT_EQ(Counter::hits[f], 2);
  // a long Escape: the escape-long callback, and the text is gone
  type("E");
  EXPECT_EQ(Counter::hits[f], 3);
  EXPECT_EQ(text(f), "");
  // Enter runs the widget callback
  type("n");
  EXPECT_EQ(enter.n, 2);
  // with telephone input Right at the end only reports the end
  f->set_mode(ZN_MODE_NUMBER);
  f->telephone_input(1);
  f->set_text("12");
  Counter::hits.clear();
  type(">");
  EXPECT_EQ(text(f), "12");
  EXPECT_EQ(Counter::hits[f], 1);
}

TEST_F(TextField, LinesOfTheStyles) {
  // style 4: a text of four lines in a field of two shows the first two,
  // and the cursor on a hidden line keeps its last place
  auto* top = new Zn_Text(10, 10, 150, 46);
  top->set_maxbytes(200);
  top->set_style(ZN_TEXT_STYLE_TOP);
  // style 3: typing past the last visible line scrolls to the cursor's line
  auto* lines = new Zn_Text(10, 70, 150, 46);
  lines->set_maxbytes(200);
  lines->set_style(ZN_TEXT_STYLE_LINES);
  show();
  EXPECT_EQ(top->visible_lines(), 2);
  top->set_text(std::string(60, 'x').c_str());
  EXPECT_EQ(top->line_count(), 4);
  EXPECT_EQ(top->line_start(1), 15) << "a line ends 14 pixels before the edge";
  top->set_cursor_pos(5);
  top->set_cursor_xy();
  int y_first = top->cursor_y();
  top->set_cursor_pos(50);
  top->set_cursor_xy();
  EXPECT_EQ(top->cursor_y(), y_first) << "a hidden line leaves the cursor";
  lines->set_text(std::string(60, 'y').c_str());
  lines->set_cursor_xy();
  EXPECT_EQ(lines->cursor_line(), lines->visible_lines() - 1) << "the cursor's line is the last shown";
  // Up at the first line of a style-3 field changes nothing
  lines->set_text("y");
  lines->take_focus();
  pump();
  int pos = lines->get_cursor_pos();
  type("^");
  EXPECT_EQ(lines->get_cursor_pos(), pos);
  // a line feed ends its line and takes no width
  lines->set_text("ab\ncd");
  EXPECT_EQ(lines->line_count(), 2);
  EXPECT_EQ(lines->line_start(1), 3);
  EXPECT_EQ(lines->code_at(2).width, 0);
}

TEST_F(TextField, ScrollingLineShowsTheTailOrTheTextFromTheCursor) {
  // 200 pixels hold 20 codes of 9 pixels before the 14-pixel end
  const std::string text = "A text that is far wider than this field shows its tail";
  auto make = [&](int y, ZnTextStyle s, const std::string& t) {
    auto* f = new Zn_Text(10, y, 200, 28);
    f->set_maxbytes(80);
    f->set_style(s);
    f->set_cursor_enable(0);
    f->set_mode_window_enable(0);
    f->set_text(t.c_str());
    return f;
  };
  Zn_Text* scroll = make(10, ZN_TEXT_STYLE_SCROLL, text);
  make(50, ZN_TEXT_STYLE_LINE, text.substr(text.size() - 20));
  make(90, ZN_TEXT_STYLE_LINE, text.substr(0, 20));
  Zn_Text* plain = make(130, ZN_TEXT_STYLE_LINE, text);
  (void)plain;
  show();
  advance_ms(10);
  pump();
  EXPECT_EQ(drawn(10, 10, 200, 27), drawn(10, 50, 200, 27)) << "the tail shows";
  // with the cursor left of the first shown code the text shows from the cursor
  scroll->set_cursor_pos(0);
  scroll->redraw();
  advance_ms(10);
  pump();
  EXPECT_EQ(drawn(10, 10, 200, 27), drawn(10, 90, 200, 27)) << "the text from the cursor";
  // a one-line field's text never runs past its right edge
  EXPECT_EQ(drawn(210, 130, 100, 28), std::vector<uint32_t>(100 * 28, drawn(215, 5, 1, 1)[0]));
}

TEST_F(TextField, PicturesOfTheStylesAndPanels) {
  load_strings();
  const char* hello = "Hello, world of keys";
  auto add = [&](int y, ZnTextStyle s, Fl_Font font) {
    auto* f = new Zn_Text(10, y, 300, 28);
    f->set_maxbytes(60);
    f->set_style(s);
    f->set_font(font);
    f->set_cursor_enable(0);
    f->set_mode_window_enable(0);
    f->set_text(hello);
    return f;
  };
  add(4, ZN_TEXT_STYLE_LINE, 10);
  add(36, ZN_TEXT_STYLE_PASSWORD, 10);
  Zn_Text* scroll = add(100, ZN_TEXT_STYLE_SCROLL, 10);
  scroll->set_text("A text that is far wider than this field shows its tail");
  add(132, ZN_TEXT_STYLE_RIGHT, 10);
  auto* typing = new Zn_Text(10, 164, 300, 28);
  typing->set_maxbytes(40);
  typing->set_mode(ZN_MODE_UPPER);
  typing->set_cursor_enable(0);
  show();
  typing->take_focus();
  pump();
  type("44p33p555p555p6660");
  type("mm");
  pump();
  expect_snapshot("text_field_mode_indicator");
  type("m");
  ASSERT_TRUE(Zn_Text::text_symbol_box->visible());
  type("vv");
  EXPECT_EQ(Zn_Text::text_symbol_box->page(), 2);
  pump();
  expect_snapshot("text_field_symbol_page2");
}

TEST_F(TextField, SymbolBoxPagesAndWrap) {
  field(ZN_MODE_NUMBER);
  type("m");
  Zn_Text_Sym_Sel* box = Zn_Text::text_symbol_box;
  ASSERT_TRUE(box->visible());
  type("vvv");
  EXPECT_EQ(box->page(), 0) << "Down three times comes back to page 0";
  type("^");
  EXPECT_EQ(box->page(), 2) << "Up on page 0 shows page 2";
  EXPECT_EQ(box->button(0)->label()[0], '|');
  type("<");
  EXPECT_EQ(Fl::focus(), box->button(3)) << "Left on the first button of page 2";
  type(">");
  EXPECT_EQ(Fl::focus(), box->button(0));
  // changing to page 2 while button 10 has the focus moves it to button 3
  type("v");
  box->button(10)->take_focus();
  type("vv");
  EXPECT_EQ(box->page(), 2);
  EXPECT_EQ(Fl::focus(), box->button(3));
}

TEST_F(TextField, PanelsSitAtTheBottomOfADialog) {
  auto* dialog = new Zn_Group_Base(14, 20, 292, 200);
  auto* f = new Zn_Text(20, 40, 200, 28);
  f->set_maxbytes(20);
  dialog->end();
  f->resize_modebox(0, 0, 0, 0);
  dialog->add(Zn_Text::text_mode_box);
  dialog->add(Zn_Text::text_symbol_box);
  Zn_Text::text_mode_box->resize();
  Zn_Text::text_symbol_box->resize();
  for (Fl_Widget* p : {(Fl_Widget*)Zn_Text::text_mode_box, (Fl_Widget*)Zn_Text::text_symbol_box}) {
    EXPECT_EQ(p->x(), 19);
    EXPECT_EQ(p->y(), 20 + 200 - 47);
    EXPECT_EQ(p->w(), 282);
    EXPECT_EQ(p->h(), 42);
  }
  EXPECT_TRUE(Zn_Text::text_mode_box->narrow());
}

TEST_F(TextField, PanelsGoWithTheGroupHoldingThem) {
  Zn_Text* f = field(ZN_MODE_UPPER);
  // a group that holds the panels is deleted with them, before any field
  Fl_Group::current(nullptr);
  auto* holder = new Zn_Group_Base(0, 0, 100, 100);
  holder->end();
  holder->add(Zn_Text::text_mode_box);
  holder->add(Zn_Text::text_symbol_box);
  delete holder;
  EXPECT_EQ(Zn_Text::text_mode_box, nullptr);
  EXPECT_EQ(Zn_Text::text_symbol_box, nullptr);
  // the field's own end then frees nothing twice, and focusing makes them again
  f->take_focus();
  Fl::focus(nullptr);
  advance_ms(10);
  pump();
  f->take_focus();
  advance_ms(10);
  pump();
  ASSERT_NE(Zn_Text::text_mode_box, nullptr);
  EXPECT_EQ(Zn_Text::text_mode_box->parent(), win_.get());
  win_->hide();
  win_.reset();
  EXPECT_EQ(Zn_Text::text_mode_box, nullptr);
}

TEST_F(TextField, BlockCursorBlinksEveryHalfSecond) {
  Zn_Text* f = field(ZN_MODE_UPPER);
  type("2p");
  pump();
  ASSERT_TRUE(f->have_cursor());
  const int cx = f->cursor_x(), cy = f->cursor_y(), cw = f->cursor_width(), ch = f->cursor_height();
  EXPECT_EQ(cw, 10);
  EXPECT_EQ(ch, 16);
  // from a moment the block is off: the field's own pixels
  if (f->cursor_shown()) {
    advance_ms(500);
    pump();
  }
  ASSERT_FALSE(f->cursor_shown());
  const std::vector<uint32_t> base = drawn(cx, cy, cw, ch);
  bool shown = false;
  for (int step = 0; step < 4; ++step) {
    advance_ms(499);
    pump();
    EXPECT_EQ((bool)f->cursor_shown(), shown) << "not before half a second";
    advance_ms(1);
    pump();
    shown = !shown;
    ASSERT_EQ((bool)f->cursor_shown(), shown) << "step " << step;
    std::vector<uint32_t> now = drawn(cx, cy, cw, ch);
    if (shown) {
      for (size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], base[i] ^ 0xFFFFFFu) << "inverted, pixel " << i;
    } else {
      EXPECT_EQ(now, base) << "drawn twice, gone";
    }
  }
  // another field taking the focus takes the cursor; the first stops blinking
  advance_ms(500);
  pump();
  ASSERT_TRUE(f->cursor_shown());
  auto* other = new Zn_Text(10, 100, 300, 28);
  other->set_maxbytes(10);
  win_->add(other);
  other->show();
  other->take_focus();
  pump();
  EXPECT_TRUE(other->have_cursor());
  EXPECT_FALSE(f->have_cursor());
  EXPECT_FALSE(f->cursor_shown());
  EXPECT_EQ(drawn(cx, cy, cw, ch), base);
  advance_ms(2000);
  pump();
  EXPECT_FALSE(f->cursor_shown());
}

TEST_F(TextField, PasswordTracesHideTheKeys) {
  Zn_Text* f = field(ZN_MODE_LOWER);
  f->set_style(ZN_TEXT_STYLE_PASSWORD);
  sim::ConsoleCapture cap;
  type("7");
  std::string out = cap.text();
  EXPECT_EQ(out.find("key=7"), std::string::npos) << out;
  EXPECT_NE(out.find("key=*"), std::string::npos) << out;
}

}  // namespace
