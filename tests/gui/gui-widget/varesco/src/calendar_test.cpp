// The month calendar: the grid of a month (hidden buttons before the first
// and after the last day, the shown day framed, Sundays coloured), the day
// buttons, the keys across month ends and out of the years 1970..2035, the
// soft keys, Enter's callback, and the Monday-first week of the other
// languages with its header in the same columns.
#include <FL/Fl.H>

#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_label.h"
#include "gui/gui-widget/varesco/src/zn_schedule.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "widget_world.h"

namespace {

class Calendar : public WidgetWorld {
 protected:
  void SetUp() override {
    WidgetWorld::SetUp();
    QTm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 27, t.tm_hour = 9;
    QTimespec ts{(decltype(ts.tv_sec))q_os_mktime(&t), 0};
    ASSERT_EQ(q_os_clock_set_time(&ts), 0);
  }
  void TearDown() override {
    ZnFl::language(0);
    WidgetWorld::TearDown();
  }
  Zn_Schedule* make(int y, int m, int d) {
    cal_ = new Zn_Schedule(124, 43, 195, 160);
    cal_->set_date(y, m, d);
    cal_->update();
    cal_->set_key_handle_enable(1);
    cal_->callback([](Fl_Widget*, void* day) { chosen_ = (int)(intptr_t)day; });
    show();
    Fl::focus(cal_);
    return cal_;
  }
  int ymd() const { return cal_->year() * 10000 + cal_->month() * 100 + cal_->day(); }
  Zn_Schedule* cal_ = nullptr;
  static int chosen_;
};
int Calendar::chosen_ = 0;

TEST_F(Calendar, AMonthStartingOnSaturdayFillsButtonsSixTo36) {
  make(2005, 1, 10);  // 1 January 2005 was a Saturday
  for (int i = 0; i < Zn_Schedule_Base::kButtons; ++i)
    EXPECT_EQ(cal_->button(i)->visible() != 0, i >= 6 && i <= 36) << i;
  EXPECT_EQ(cal_->day_button(1), cal_->button(6));
  EXPECT_EQ(cal_->day_button(31), cal_->button(36));
  EXPECT_STREQ(cal_->day_button(31)->label(), "31");
  EXPECT_EQ(cal_->day_button(0), nullptr);
  EXPECT_EQ(cal_->day_button(32), nullptr);
  // Sundays in colour 100, the other days 59
  EXPECT_EQ(cal_->day_button(2)->labelcolor(), 100u);
  EXPECT_EQ(cal_->day_button(3)->labelcolor(), 59u);
  EXPECT_EQ(cal_->current_day(), 10);
  EXPECT_STREQ(cal_->year_label()->value(), "2005");
  EXPECT_STREQ(cal_->month_label()->value(), "01");
  // today is in December 2026, not in the shown month
  EXPECT_EQ(cal_->today_button(), nullptr);
  cal_->set_date(2026, 12, 3);
  cal_->update();
  EXPECT_EQ(cal_->today_button(), cal_->day_button(27));
  EXPECT_STREQ(cal_->month_label()->value(), "12");
}

struct KeyCase {
  int y, m, d;
  int key;
  int expect;  // yyyymmdd
};
const KeyCase kKeys[] = {
    {2005, 3, 1, ZN_KEY_LEFT, 20050228},    // the 1st: the last day of the month before
    {2005, 2, 28, ZN_KEY_DOWN, 20050307},   // a week on across the month's end
    {2005, 3, 3, ZN_KEY_UP, 20050224},
    {2005, 1, 31, ZN_KEY_RIGHT, 20050201},
    {2005, 12, 31, ZN_KEY_RIGHT, 20060101},
    {2005, 6, 10, ZN_KEY_UP, 20050603},
    {2035, 12, 31, ZN_KEY_RIGHT, 20261227},  // past 2035: today
    {1970, 1, 3, ZN_KEY_UP, 20261227},       // before 1970: today
    {2005, 1, 31, 0xFF31, 20050228},         // soft key R1: next month
    {2005, 3, 31, 0xF911, 20050228},         // soft key L1: month before
};

TEST_F(Calendar, KeysMoveTheShownDayAcrossMonthsAndYears) {
  for (const KeyCase& c : kKeys) {
    make(c.y, c.m, c.d);
    key(c.key);
    EXPECT_EQ(ymd(), c.expect) << c.y << "-" << c.m << "-" << c.d << " key " << std::hex << c.key;
    EXPECT_EQ(cal_->current_day(), cal_->day());
    delete cal_;
  }
}

TEST_F(Calendar, EnterAndADayButtonReportTheDay) {
  make(2005, 4, 12);
  chosen_ = 0;
  key(ZN_KEY_ENTER);
  EXPECT_EQ(chosen_, 12);
  EXPECT_EQ(cal_->selected_day(), 12);
  cal_->day_button(20)->do_callback();
  EXPECT_EQ(chosen_, 20);
  EXPECT_EQ(cal_->selected_day(), 20);
  EXPECT_EQ(cal_->day(), 20);
  // without key handling the calendar leaves the keys alone
  cal_->set_key_handle_enable(0);
  key(ZN_KEY_RIGHT);
  EXPECT_EQ(cal_->day(), 20);
}

TEST_F(Calendar, OtherLanguagesStartTheWeekOnMondayInHeaderAndGrid) {
  ZnFl::language(4);
  make(2005, 1, 10);  // Saturday the 1st: column 5 of a Monday week
  EXPECT_EQ(cal_->day_button(1), cal_->button(5));
  EXPECT_EQ(cal_->day_button(2), cal_->button(6));  // the Sunday, in the last column
  EXPECT_EQ(cal_->weekday_box(6)->labelcolor(), 100u);
  EXPECT_EQ(cal_->weekday_box(0)->labelcolor(), 77u);
  EXPECT_EQ(cal_->day_button(2)->labelcolor(), 100u);
}

}  // namespace
