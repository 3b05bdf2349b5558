// The clock faces without their window: the analogue hands from the integer
// sine table, what a tick marks for redrawing on each face, the hour rule,
// the date texts by language, the weekday check, the status-icon strip, the
// calendar's grid cells and the two drawing aids.
#include <gtest/gtest.h>
// after the test framework: the drawing header brings the window system's macros
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <memory>
#include <string>

#include "app/xol-app-idle/app_analog_clock.h"
#include "app/xol-app-idle/app_calendar.h"
#include "app/xol-app-idle/app_digital_clock.h"
#include "app/xol-app-idle/jw_cal_group.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "idle_world.h"

namespace {

// Checks the face classes at the level of numbers, texts and damage bits, and reads back a few
// drawn pixels at the end. Times come from at() and go straight into a face built by the test,
// with no idle window between. The tick tests are sequences: a face compares the new time with the
// one the previous tick left in it, so a row's expected bits depend on the rows before it. The
// interface language and the clock mode are global, so the tests that change them put them back to
// 0 and 8.
class Faces : public IdleWorld {};

// Fields follow struct tm: the month counts from 0 and the year from 1900, so the defaults mean
// Thursday 5 March 2009. The weekday is taken as given and not worked out from the date, which
// lets a test pass a pair that no calendar has, or a weekday of 7.
QTm at(int hour, int minute, int second, int mday = 5, int mon = 2, int year = 109, int wday = 4) {
  QTm t{};
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_mday = mday;
  t.tm_mon = mon;
  t.tm_year = year;
  t.tm_wday = wday;
  return t;
}

TEST_F(Faces, TheSineTableHoldsTheTruncatedValuesAndFoldsEveryAngle) {
  AppAnalogClock c(ANALOG_CLOCK_STYLE_0);
  // Sines are fixed-point with 20 fraction bits, so 1048576 stands for 1.0. The sine of 1 degree
  // is 0.0174524, times 1048576 is 18300.17, kept as 18300. The entry for 30 degrees is one below
  // the exact half, 524288, so a table that rounds would fail here.
  struct {
    int i, value;
  } const kTable[] = {{0, 0}, {1, 18300}, {30, 524287}, {90, 1048576}};
  for (const auto& e : kTable) EXPECT_EQ(c.table(e.i), e.value) << e.i;
  // Angles past a full turn lose 360 first: 539 becomes 179, which has the sine of 1 degree, and
  // 451 becomes 91, which has the sine of 89.
  struct {
    int degrees, sine;
  } const kFold[] = {{360, 0}, {-30, 524287}, {150, 524287}, {210, -524287}, {330, -524287}, {539, c.table(1)},
                     {720, 0}, {451, c.table(89)}};
  for (const auto& e : kFold) EXPECT_EQ(c.sine(e.degrees), e.sine) << e.degrees;
  EXPECT_EQ(c.cosine(270), 0);
  EXPECT_EQ(c.cosine(0), 1048576);
}

TEST_F(Faces, TheHandsPointWhereTheClockSays) {
  for (auto style : {ANALOG_CLOCK_STYLE_0, ANALOG_CLOCK_STYLE_1}) {
    AppAnalogClock c(style);
    int px = c.pivot_x(), py = c.pivot_y();
    EXPECT_EQ(px, style == ANALOG_CLOCK_STYLE_0 ? 164 : 159);
    EXPECT_EQ(py, 113);
    // The hand is 0 for hours, 1 for minutes and 2 for seconds. dx and dy are offsets from the
    // pivot, and y grows downwards, so a negative dy points up.
    struct {
      int h, m, s, hand, point, dx, dy;
    } const kCases[] = {
        {12, 0, 0, 0, 1, 0, -50},   // hour tip up
        {12, 0, 0, 1, 1, 0, -70},   // minute tip up
        {12, 0, 0, 2, 0, 0, 0},     // the second hand starts at the pivot
        {12, 0, 0, 2, 1, 0, -75},
        {3, 0, 0, 0, 1, 50, 0},     // hour tip right
        {3, 0, 0, 0, 0, 0, 5},      // its point 0 under the pivot
        {0, 0, 45, 2, 1, -75, 0},   // second hand at 45 s points left
        {0, 30, 0, 1, 1, 0, 70},    // minute hand at half past points down
    };
    for (const auto& e : kCases) {
      AnalogHands h = c.hands(e.h, e.m, e.s);
      EXPECT_EQ(h.x[e.hand][e.point] - px, e.dx) << e.h << ":" << e.m << ":" << e.s << " hand " << e.hand;
      EXPECT_EQ(h.y[e.hand][e.point] - py, e.dy) << e.h << ":" << e.m << ":" << e.s << " hand " << e.hand;
    }
    // 03:30 turns the hour hand to 285 degrees, 23:59:59 to 539 (folded to 179)
    AnalogHands half = c.hands(3, 30, 0);
    // The hour hand's angle is 30 degrees an hour plus half a degree a minute plus 180: 90 + 15 +
    // 180 = 285. The half turn is why the sine is negated for x and the cosine is not for y. With
    // a length of 50 the tip lies 48 right of the pivot and 12 below it.
    EXPECT_EQ(half.x[0][1] - px, (-c.sine(285) * 50) >> 20);
    EXPECT_EQ(half.y[0][1] - py, (c.cosine(285) * 50) >> 20);
    AnalogHands late = c.hands(23, 59, 59);
    // The shift rounds down, not towards zero: the sine of 179 degrees is 18300, and -18300 * 50 =
    // -915000 shifted by 20 gives -1. The tip is therefore one pixel left of the pivot just before
    // midnight.
    EXPECT_EQ(late.x[0][1] - px, (-c.sine(179) * 50) >> 20);
    // the box covers every point
    AnalogHands noon = c.hands(12, 0, 0);
    // At noon all three hands point up, so the second hand's tip, 75 above the pivot, sets the top
    // edge.
    EXPECT_EQ(noon.y0, py - 75);
    EXPECT_EQ(noon.y1, py + 10);
    int box[4];
    // The hands() calls above return their result without storing it, so the remembered box is
    // still all zeros.
    c.hand_box(box);
    EXPECT_EQ(box[0] + box[1] + box[2] + box[3], 0) << "the first redraw repaints the corner (0, 0)";
  }
}

TEST_F(Faces, TheHourRuleAndTheDateLines) {
  // Mode 8 is the 12-hour form, where 0 is shown as 12 and 23 as 11; mode 9 leaves the hour as it
  // is.
  struct {
    int hour, mode, shown;
  } const kHours[] = {{0, 8, 12}, {12, 8, 12}, {13, 8, 1}, {23, 8, 11}, {9, 8, 9}, {0, 9, 0}, {13, 9, 13}, {5, 7, 5}};
  for (const auto& e : kHours) EXPECT_EQ(jw_shown_hour(e.hour, e.mode), e.shown) << e.hour << " mode " << e.mode;

  QTm thu = at(9, 41, 0);
  struct {
    int language;
    const char* digital;
    const char* analogue;
  } const kDates[] = {
      {0, "03.05.2009. Thu\n", "Thu  5 Mar"},
      {1, "2009.03.05. Thu\n", "2009.03.05 Thu"},
      {8, "05.03.2009. Jeu\n", " 5 Jeu Mar"},
      {4, "05.03.2009. Do\n", " 5  Do Mar"},
  };
  AppAnalogClock analogue(ANALOG_CLOCK_STYLE_0);
  for (const auto& e : kDates) {
    // date_text() takes no language argument, so the global language has to be set before each
    // call.
    ZnFl::language(e.language);
    char text[48];
    AppDigitalClock::date_text(thu, text, sizeof text);
    EXPECT_STREQ(text, e.digital) << e.language;
    if (e.language != 1 && e.language != 0) {
      // other languages take the months of the database in English here
      continue;
    }
    analogue.date_text(thu, text, sizeof text);
    EXPECT_STREQ(text, e.analogue) << e.language;
  }
  ZnFl::language(0);
  char text[48];
  // The two calls differ only in the day: a one-digit day is padded with a blank, so both texts
  // have the same length.
  analogue.date_text(at(9, 41, 0, 15, 2, 109, 5), text, sizeof text);
  EXPECT_STREQ(text, "Fri 15 Mar");
  analogue.date_text(at(9, 41, 0, 5, 2, 109, 5), text, sizeof text);
  EXPECT_STREQ(text, "Fri  5 Mar");
}

TEST_F(Faces, AWeekdayOutsideTheWeekIsShownAsSundayWithOneErrorLine) {
  EXPECT_EQ(jw_checked_wday(4), 4);
  // 0x104 has 4 in its low byte and counts as a valid Thursday, so it adds no error line.
  EXPECT_EQ(jw_checked_wday(0x104), 4) << "the low byte";
  EXPECT_EQ(jw_checked_wday(7), 0);
  char text[48];
  AppDigitalClock::date_text(at(9, 41, 0, 5, 2, 109, 7), text, sizeof text);
  EXPECT_STREQ(text, "03.05.2009. Sun\n");
  std::string out = console();
  const std::string line = "[Error] Error to receive index of wday from server. Set to 0\n";
  size_t first = out.find(line);
  ASSERT_NE(first, std::string::npos) << out;
  // Two lines are expected: one from the direct check of 7 and one from date_text(), which makes
  // the same check. The next expectation rules out a third.
  EXPECT_NE(out.find(line, first + 1), std::string::npos) << "once per check";
  EXPECT_EQ(out.find(line, out.find(line, first + 1) + 1), std::string::npos);
}

TEST_F(Faces, MonthNamesAreCutToNineBytesNeverInsideACharacter) {
  // Ten bytes hold nine of text and the terminator, which "September" fills exactly.
  char names[12][10];
  jw_month_names(names);
  EXPECT_STREQ(names[2], "March");
  EXPECT_STREQ(names[8], "September");
  EXPECT_EQ(zn_bounded_copy("Decembrius", 9), "Decembriu");
  // Five two-byte characters make ten bytes. A cut at nine would split the fifth, so the whole
  // character goes and eight bytes remain.
  EXPECT_EQ(zn_bounded_copy("\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1", 9).size(), 8u);
}

TEST_F(Faces, ADigitalTickMarksTheColonAlwaysAndTheWholeFaceOnANewMinuteHourOrMode) {
  // The first row repeats the starting time exactly and still marks the colon, so the blink
  // follows the ticks and not the seconds. In a row with full set, the date bit is not expected,
  // as the whole face is redrawn anyway.
  struct {
    const char* name;
    QTm now;
    int mode;
    bool full;
    uint32_t bits;
  } const kTicks[] = {
      {"half a second later", at(9, 41, 0), 8, false, AppDigitalClock::kColon},
      {"the same minute", at(9, 41, 30), 8, false, AppDigitalClock::kColon},
      {"a new minute", at(9, 42, 0), 8, true, AppDigitalClock::kColon},
      {"a new month", at(9, 42, 0, 1, 3), 8, false, AppDigitalClock::kColon | AppDigitalClock::kDate},
      {"24-hour mode", at(9, 42, 0, 1, 3), 9, true, AppDigitalClock::kColon},
      {"24-hour mode again", at(9, 42, 0, 1, 3), 9, false, AppDigitalClock::kColon},
      // the clock set anew, keeping the minute
      {"another hour", at(0, 42, 0, 1, 3), 9, true, AppDigitalClock::kColon},
      {"another day", at(0, 42, 0, 2, 3), 9, false, AppDigitalClock::kColon | AppDigitalClock::kDate},
      {"another year", at(0, 42, 0, 2, 3, 110), 9, false, AppDigitalClock::kColon | AppDigitalClock::kDate},
  };
  // Mode and wall time must be in place before the face is built, or the first row would count as
  // a change of mode or minute.
  AppDigitalClock::g_clock_mode = 8;
  set_wall(kThursday0941);
  AppDigitalClock face;
  face.clear_damage();
  int colon = face.colon();
  EXPECT_EQ(colon, 1) << "the colon flag starts set";
  for (const auto& t : kTicks) {
    // The face picks up the mode from clock_word during update_time(), so the word is written
    // first.
    clock_word = (uint32_t)t.mode;
    face.update_time(t.now);
    // Damage bits outside JW_DAMAGE_PARTS mean a whole redraw; the parts bit itself is expected on
    // each tick, full or not.
    EXPECT_EQ((face.damage() & ~JW_DAMAGE_PARTS) != 0, t.full) << t.name;
    EXPECT_NE(face.damage() & JW_DAMAGE_PARTS, 0) << t.name;
    EXPECT_EQ((uint32_t)face.damage2(), t.bits) << t.name;
    EXPECT_NE(face.colon(), colon) << t.name << ": the colon changes state on every tick";
    colon = face.colon();
    // Both sets of marks are cleared, since bits left over would add to those of the next row.
    face.clear_damage();
    face.clear_damage2(0);
  }
  EXPECT_EQ(AppDigitalClock::g_clock_mode, 9) << "the class keeps the mode it saw last";
  AppDigitalClock::g_clock_mode = 8;
}

TEST_F(Faces, AnAnalogueTickMarksTheHandsOnEachSecondAndTheDateOnANewDay) {
  set_wall(kThursday0941);
  AppAnalogClock face(ANALOG_CLOCK_STYLE_0);
  face.clear_damage();
  // Unlike the digital face, this one has no blinking colon, so a tick within the same second must
  // leave it untouched.
  face.update_time(face.time());
  EXPECT_EQ(face.damage(), 0) << "the same second redraws nothing";
  QTm t = face.time();
  t.tm_sec += 1;
  face.update_time(t);
  EXPECT_EQ((uint32_t)face.damage2(), AppAnalogClock::kHands);
  EXPECT_EQ(face.damage(), JW_DAMAGE_PARTS);
  face.clear_damage2(0);
  // The second stays as it was, so the hands are not marked again and the date bit stands alone.
  t.tm_mday += 1;
  face.update_time(t);
  EXPECT_EQ((uint32_t)face.damage2(), AppAnalogClock::kDate);
}

TEST_F(Faces, ACalendarTickMarksItsPartsByTheFieldThatChanged) {
  // A new day marks the grid, and in language 4, which writes the day first, the date block as
  // well. Switching the language back in the next row adds no mark of its own.
  struct {
    const char* name;
    int language;
    QTm now;
    uint32_t bits;
  } const kTicks[] = {
      {"same minute", 0, at(9, 41, 1), AppCalendar::kColon},
      {"minute", 0, at(9, 42, 0), AppCalendar::kColon | AppCalendar::kTime},
      {"day", 0, at(9, 42, 0, 6), AppCalendar::kColon | AppCalendar::kGrid},
      {"day, day first", 4, at(9, 42, 0, 7), AppCalendar::kColon | AppCalendar::kGrid | AppCalendar::kDateBlock},
      {"month", 0, at(9, 42, 0, 7, 3), AppCalendar::kColon | AppCalendar::kDateBlock},
      {"year", 0, at(9, 42, 0, 7, 3, 110), AppCalendar::kColon | AppCalendar::kDateBlock | AppCalendar::kGrid},
      {"hour, the clock set anew", 0, at(0, 42, 0, 7, 3, 110), AppCalendar::kColon | AppCalendar::kTime},
  };
  set_wall(kThursday0941);
  AppCalendar face;
  // The calendar's colon flag starts cleared, while the digital face's starts set.
  EXPECT_EQ(face.colon(), 0);
  for (const auto& t : kTicks) {
    ZnFl::language(t.language);
    face.update_time(t.now);
    EXPECT_EQ((uint32_t)face.damage2(), t.bits) << t.name;
    face.clear_damage2(0);
  }
  ZnFl::language(0);
}

TEST_F(Faces, TheCalendarPlacesTheDaysByTheFirstWeekdayOfTheLanguage) {
  // The cell number is day - 1 plus the column of the 1st; its remainder by 7 is the column and
  // its quotient the row. With Sunday first, day 31 gives 30: column 2, row 4. With Monday first
  // the 1st is in column 6, so day 31 gives 36: column 1, row 5.
  struct {
    int language, day, column, row;
  } const kCells[] = {
      {0, 1, 0, 0}, {0, 7, 6, 0}, {0, 31, 2, 4},            // March 2009 starts on a Sunday
      {4, 1, 6, 0}, {4, 30, 0, 5}, {4, 31, 1, 5},           // Monday first: six rows
  };
  for (const auto& c : kCells) {
    int column, row;
    // The year is written in full and the month counts from 1 here, unlike the fields at() fills.
    AppCalendar::cell_of(2009, 3, c.day, c.language, &column, &row);
    EXPECT_EQ(column, c.column) << c.language << "/" << c.day;
    EXPECT_EQ(row, c.row) << c.language << "/" << c.day;
  }
  EXPECT_STREQ(jw_day_letter(4, 0), "M");
  EXPECT_STREQ(jw_day_letter(0, 0), "S");
}

TEST_F(Faces, TheIconStripFillsFromTheRightWithoutGaps) {
  g_siIcon_[1] = 1;
  g_siIcon_[6] = 1;
  int x[JW_ICON_SLOTS];
  jw_icon_places(x);
  // Slot 6 lands 27 pixels left of slot 1, so the unlit slots 2 to 5 take no room; a slot that is
  // not lit gets -1.
  EXPECT_EQ(x[1], 288);
  EXPECT_EQ(x[6], 261);
  for (int i : {0, 2, 3, 4, 5, 7}) EXPECT_EQ(x[i], -1) << i;
}

// A window whose drawing is the two aids over white.
class AidWindow : public Zn_Window_Base {
 public:
  // An FLTK group stays open for new children after its constructor; end() closes it, so widgets
  // made later do not land in this window.
  AidWindow() : Zn_Window_Base(0, 0, 320, 240) { end(); }
  void draw() override {
    fl_color(FL_WHITE);
    fl_rectf(0, 0, 320, 240);
    Draw_Dimmed(0, 0, 2, 2);
    OneWidthImageStretchBlt(image, 100, 10, 0, 20, 5, 0);
    OneWidthImageStretchBlt(image, 100, 50, 90, 20, 5, 0);
  }
  // Borrowed from the test, which must set it before show(), since draw() uses it, and keep it
  // until the window is gone.
  Zn_Pixmap* image = nullptr;
};

TEST_F(Faces, TheDrawingAidsChequerAndStretchOneColumn) {
  auto* w = new AidWindow();
  std::unique_ptr<Zn_Pixmap> img(jw_load("/configs/images/korvane/app/idle02/09_idle_02c_back.jpg"));
  ASSERT_TRUE(img->has_image());
  w->image = img.get();
  w->show();
  pump();
  // The four pixels come row by row, so black at 0 and 3 and white at 1 and 2 is the chequer
  // pattern.
  auto px = drawn(0, 0, 2, 2);
  EXPECT_EQ(px[0], 0x000000u);
  EXPECT_EQ(px[1], 0xFFFFFFu);
  EXPECT_EQ(px[2], 0xFFFFFFu);
  EXPECT_EQ(px[3], 0x000000u);
  EXPECT_EQ(drawn(100, 10, 1, 1)[0], 0xFFFFFFu) << "a width of 0 draws nothing";
  // The strip read back is 91 wide, one more than the 90 drawn, so its last column must still show
  // the white background. Within the 90, each pixel is compared with the first of its row.
  auto band = drawn(100, 50, 91, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 1; x < 90; ++x) ASSERT_EQ(band[y * 91 + x], band[y * 91]) << x << "," << y;
    EXPECT_EQ(band[y * 91 + 90], 0xFFFFFFu) << "90 columns and no more";
  }
  // The window goes before the end of the scope, where img frees the picture that draw() reads.
  w->hide();
  delete w;
}

}  // namespace
