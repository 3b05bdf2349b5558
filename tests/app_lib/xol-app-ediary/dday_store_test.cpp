// The D-day engine's records in the alarm store: the order of its
// refusals, the ten slots, a change in place, the deletions and the count
// against the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "alarm_world.h"
#include "app_lib/xol-app-ediary/q_app_lib_dday.h"

namespace alarm_world {
namespace {

// The copy stops one byte short of the label's size and the record starts zeroed, so the label
// always ends in a zero. The index stays 0: an add picks its own slot, while a retouch needs the
// caller to set it.
tagALARMINFO dday(const std::string& name, tagALARMTIME t, int date_mode = 1) {
  tagALARMINFO r{};
  std::memcpy(r.label, name.data(), std::min(name.size(), sizeof r.label - 1));
  r.time = t;
  r.date_mode = date_mode;
  r.ring = 1;
  return r;
}

TEST_F(AlarmWorld, DdaysTakeTheTenSlotsAndAreRefusedInTheirOrder) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  struct Case {
    tagALARMINFO record;
    int result;
  };
  // The name is refused when empty (-1) or longer than 16 characters (-4), the date or time when
  // invalid (-2). The loop below fills the slots with names of exactly 16.
  const Case refusals[] = {
      {dday("", {2009, 5, 1, 8, 0}), -1},
      {dday(std::string(17, 'n'), {2009, 5, 1, 8, 0}), -4},
      {dday("leap", {2100, 2, 29, 8, 0}), -2},
      {dday("late", {2009, 5, 1, 24, 0}), -2},
  };
  in_loop([&] {
    for (const Case& c : refusals) EXPECT_EQ(q_app_lib_dday_add(c.record), c.result) << c.record.label;
    // A successful add returns the slot it took, here 2 to 11 in turn.
    for (int k = 0; k < 10; ++k)
      EXPECT_EQ(q_app_lib_dday_add(dday(std::string(16, char('a' + k)), {2009, 5, 1 + k, 8, 0})), 2 + k);
    // with ten, no free slot comes before every other test
    EXPECT_EQ(q_app_lib_dday_add(dday("", {2009, 5, 1, 8, 0})), -3);
    EXPECT_EQ(znAlarmGetHowMany(2, 10), 10);

    // Slot 4 held the third name, all c; the retouch replaces its label, time and date mode
    // without taking another slot.
    tagALARMINFO change = dday("moved", {2009, 6, 1, 9, 30}, 0);
    change.index = 4;
    EXPECT_EQ(q_app_lib_dday_retouch(change), 0);
    tagALARMINFO out{};
    tagDDAYRESULT r{};
    ASSERT_EQ(q_app_lib_dday_confirm(4, &out, &r), 0);
    EXPECT_STREQ(out.label, "moved");
    EXPECT_EQ(out.date_mode, 0);
    change.index = 12;  // a schedule's slot
    EXPECT_EQ(q_app_lib_dday_retouch(change), -4);
    change.index = 5;
    change.label[0] = 0;
    EXPECT_EQ(q_app_lib_dday_retouch(change), -1);

    EXPECT_EQ(q_app_lib_dday_one_del(3), 0);
    EXPECT_EQ(q_app_lib_dday_one_del(1), -4);
    // The add takes the lowest free slot, which is the 3 just deleted.
    EXPECT_EQ(q_app_lib_dday_add(dday("again", {2009, 7, 1, 8, 0})), 3);
    EXPECT_EQ(q_app_lib_dday_confirm(1, &out, &r), -4);
    EXPECT_EQ(q_app_lib_dday_confirm(4, nullptr, &r), -4);
    EXPECT_EQ(q_app_lib_dday_all_del(), 0);
    EXPECT_EQ(znAlarmGetHowMany(2, 10), 0);
    // Slot 4 is a D-day slot but now empty, and is refused with the same -4 as a slot outside the
    // range.
    EXPECT_EQ(q_app_lib_dday_confirm(4, &out, &r), -4);
  });
}

TEST_F(AlarmWorld, ADdayIsCountedAgainstTheWallClock) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  // These outlive the lambda, so the test can check them after in_loop has waited for the call.
  tagALARMINFO out{};
  tagDDAYRESULT r{};
  in_loop([&] {
    ASSERT_EQ(q_app_lib_dday_add(dday("wedding", {2008, 1, 10, 10, 0})), 2);
    ASSERT_EQ(q_app_lib_dday_confirm(2, &out, &r), 0);
  });
  EXPECT_STREQ(out.label, "wedding");
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.days, 419);
  EXPECT_EQ(r.hours, 23);
  EXPECT_EQ(r.minutes, 0);
  // Confirm counts from the clock at the time of the call: from 09:30 to 08:00 the next day leaves
  // 22 hours and 30 minutes.
  set_wall(wall_of(2009, 3, 5, 9, 30, 0));
  in_loop([&] {
    ASSERT_EQ(q_app_lib_dday_add(dday("exam", {2009, 3, 6, 8, 0})), 3);
    ASSERT_EQ(q_app_lib_dday_confirm(3, &out, &r), 0);
  });
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.days, 0);
  EXPECT_EQ(r.hours, 22);
  EXPECT_EQ(r.minutes, 30);
}

}  // namespace
}  // namespace alarm_world
