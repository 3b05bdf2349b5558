// The time and date entry field and the world time: the digits the field
// starts with in each date order, the digits typed and the callbacks at its
// ends, the cursor's place past the separators, the shown text (a pattern
// with the wrong conversions replaced by the field's own); the world time's
// 24 zones, the marker and its wrap, and a zone's time from the home zone's.
#include <FL/Fl.H>

#include <string>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_time_text.h"
#include "gui/gui-widget/varesco/src/zn_time_world.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "widget_world.h"

namespace {

void set_wall(int y, int m, int d, int hh, int mm) {
  QTm t{};
  t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = hh, t.tm_min = mm;
  QTimespec ts{(decltype(ts.tv_sec))q_os_mktime(&t), 0};
  ASSERT_EQ(q_os_clock_set_time(&ts), 0);
}

class TimeEntry : public WidgetWorld {
 protected:
  void TearDown() override {
    ZnFl::language(0);
    WidgetWorld::TearDown();
  }
  static int ends;
  static void count_end(Fl_Widget*) { ++ends; }
};
int TimeEntry::ends = 0;

struct PrefillCase {
  int language;
  int style;
  const char* digits;
  const char* shown;
};
const PrefillCase kPrefill[] = {
    {0, ZN_TIME_STYLE_TIME, "0907", "09 : 07"},
    {1, ZN_TIME_STYLE_DATE, "20261227", "2026 / 12 / 27"},
    {10, ZN_TIME_STYLE_DATE, "20261227", "2026 / 12 / 27"},
    {0, ZN_TIME_STYLE_DATE, "12272026", "12 / 27 / 2026"},
    {2, ZN_TIME_STYLE_DATE, "27122026", "27 / 12 / 2026"},
    {1, ZN_TIME_STYLE_DATE_TIME, "202612270907", "2026 / 12 / 27   09:07"},
    {5, ZN_TIME_STYLE_DATE_TIME, "271220260907", "27 / 12 / 2026   09:07"},
    {0, ZN_TIME_STYLE_DATE_TIME, "122720260907", "12 / 27 / 2026   09:07"},
};

TEST_F(TimeEntry, TheFieldStartsWithTheClockInTheLanguagesDateOrder) {
  set_wall(2026, 12, 27, 9, 7);
  for (const PrefillCase& c : kPrefill) {
    ZnFl::language(c.language);
    Zn_Text_Time t(0, 0, 200, 30);
    t.set_style(c.style);
    EXPECT_STREQ(t.get_time(), c.digits) << c.language << "/" << c.style;
    t.layout(8);
    EXPECT_STREQ(t.display_text(), c.shown) << c.language << "/" << c.style;
    if (c.style != ZN_TIME_STYLE_TIME) {
      EXPECT_EQ(t.year(), 2026) << c.language;
      EXPECT_EQ(t.month(), 12) << c.language;
      EXPECT_EQ(t.day(), 27) << c.language;
    }
  }
}

TEST_F(TimeEntry, DigitsAreTypedOverThePlacesAndTheEndsCallBack) {
  ZnFl::language(1);
  auto* t = new Zn_Text_Time(10, 10, 200, 30);
  t->set_style(ZN_TIME_STYLE_DATE);
  t->left_end_callback(count_end);
  t->right_end_callback(count_end);
  show();
  Fl::focus(t);
  ends = 0;
  key(ZN_KEY_LEFT);  // at the first digit: the left end
  EXPECT_EQ(ends, 1);
  for (char c : std::string("20050228")) key(c);
  EXPECT_EQ(ends, 2);  // the eighth digit reaches the right end
  EXPECT_STREQ(t->get_time(), "20050228");
  EXPECT_EQ(t->cursor_position(), 7);
  key(0xF809);  // escape steps back
  EXPECT_EQ(t->cursor_position(), 6);
  t->layout(8);
  EXPECT_EQ(t->year(), 2005);
  EXPECT_EQ(t->month(), 2);
  EXPECT_EQ(t->day(), 28);
  // set_time copies over the start; get_time of a time field is 4 digits
  t->set_style(ZN_TIME_STYLE_TIME);
  t->set_time("1234");
  EXPECT_STREQ(t->get_time(), "1234");
}

TEST_F(TimeEntry, TheCursorStepsOverTheSeparators) {
  Zn_Text_Time t(0, 0, 200, 30);
  t.set_style(ZN_TIME_STYLE_TIME);
  struct { int right_presses; int x; } cases[] = {{0, 0}, {1, 8}, {2, 5 * 8}, {3, 6 * 8}};
  for (auto& c : cases) {
    Zn_Text_Time f(0, 0, 200, 30);
    f.set_style(ZN_TIME_STYLE_TIME);
    Fl::e_keysym = ZN_KEY_RIGHT;
    for (int i = 0; i < c.right_presses; ++i) f.handle(FL_KEYBOARD);
    EXPECT_EQ(f.layout(8), c.x) << c.right_presses;
  }
  Fl::e_keysym = 0;
}

class WorldTime : public WidgetWorld {};

TEST_F(WorldTime, TwentyFourZonesWithTheirOffsetsAndCities) {
  struct { int zone, offset, string; } cases[] = {{23, -11, 298}, {0, -10, 299}, {9, -1, 284}, {10, 0, 285},
                                                  {19, 9, 294}, {22, 12, 297}, {8, -2, 307}};
  for (auto& c : cases) {
    EXPECT_EQ(zn_world_zone_offset(c.zone), c.offset) << c.zone;
    EXPECT_EQ(zn_world_zone_city_string(c.zone), c.string) << c.zone;
  }
  // every offset once
  std::vector<int> seen(24, 0);
  for (int z = 0; z < 24; ++z) ++seen[zn_world_zone_offset(z) + 11];
  EXPECT_EQ(seen, std::vector<int>(24, 1));
}

TEST_F(WorldTime, TheMarkerWrapsAndAZoneTimeComesFromTheHomeZone) {
  set_wall(2026, 12, 27, 9, 0);
  auto* w = new Zn_World_Time(0, 0, 320, 186);
  show();
  Fl::focus(w);
  w->value(23);
  EXPECT_EQ(w->marker_x() + 4, 5);
  key(ZN_KEY_RIGHT);
  EXPECT_EQ(w->value(), 0);
  EXPECT_EQ(w->marker_x() + 4, 18);
  key(ZN_KEY_LEFT);
  EXPECT_EQ(w->value(), 23);
  // at home in UTC+9 at 09:00 it is midnight in UTC
  w->set_timezone(19);
  EXPECT_EQ(w->convert_time(10), 1);
  EXPECT_EQ(w->zone_time().tm_hour, 0);
  EXPECT_EQ(w->zone_time().tm_min, 0);
  EXPECT_EQ(w->convert_time(24), 0);
  EXPECT_EQ(w->convert_time(-1), 0);
}

}  // namespace
