// The alarm engine on the manual clock: the named edges of its one timer
// (the same minute, two slots in a minute, yesterday's date, midnight, a
// clock set meanwhile, a crowded minute, a block delete), and random slots
// over several days against a brute-force model of when each must ring,
// also while slots and the clock change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "alarm_world.h"

namespace alarm_world {
namespace {

constexpr int kDaily = 0, kDated = 1, kOff = -1;

TEST_F(AlarmWorld, ASlotOfTheCurrentMinuteRingsSevenSecondsLater) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 20));
  start_engine();
  add(slot_record(0, "alarm", {2009, 3, 5, 9, 0}, kDaily));
  int armed = -2;
  int32_t delay = 0;
  in_loop([&] {
    armed = znAlarmArmedSlot();
    delay = znAlarmArmedDelayMs();
  });
  EXPECT_EQ(armed, 0);
  EXPECT_EQ(delay, 7000);
  run_for_s(30);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 9, 0, 27), 0}}));
}

TEST_F(AlarmWorld, TwoSlotsInAMinuteRingSevenSecondsApartTheHigherFirst) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  add(slot_record(0, "alarm", {2009, 3, 5, 9, 5}, kDaily));
  add(slot_record(132, "alarm", {2009, 3, 5, 9, 5}, kDaily));
  run_for_s(10 * 60);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 9, 5, 0), 132},
                                        {wall_of(2009, 3, 5, 9, 5, 7), 0}}));
}

TEST_F(AlarmWorld, ACrowdedMinuteRingsEverySlotInTurn) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  for (int s = 12; s < 12 + 14; ++s) add(slot_record(s, "meeting", {2009, 3, 5, 10, 0}, kDated));
  run_for_s(2 * 3600);
  std::vector<Ring> expect;
  for (int k = 0; k < 14; ++k) expect.push_back({wall_of(2009, 3, 5, 10, 0, 0) + uint32_t(7 * k), 25 - k});
  EXPECT_EQ(rings(), expect);
}

TEST_F(AlarmWorld, ADatedSlotRingsOnItsDayOnlyAndYesterdaysNever) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  add(slot_record(2, "trip", {2009, 3, 4, 10, 0}, kDated));   // yesterday
  add(slot_record(3, "party", {2009, 3, 6, 10, 0}, kDated));  // tomorrow
  add(slot_record(4, "off", {2009, 3, 5, 10, 0}, kOff));
  int armed = -2;
  in_loop([&] { armed = znAlarmArmedSlot(); });
  EXPECT_EQ(armed, -1);  // nothing today: the midnight timer
  run_for_s(3 * 86400);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 6, 10, 0, 0), 3}}));
  int used = 0;
  in_loop([&] { used = znAlarmGetHowMany(2, 10); });
  EXPECT_EQ(used, 3);  // switched off still counts as used
}

// The 23:59 slot whose timer lands after midnight rings, and the day's
// rings are not carried into the next day.
TEST_F(AlarmWorld, ARingLandingAfterMidnightClearsTheDaysMarks) {
  set_wall(wall_of(2009, 3, 5, 7, 59, 0));
  start_engine();
  add(slot_record(0, "alarm", {2009, 3, 5, 8, 0}, kDaily));
  run_for_s(16 * 3600 + 58);  // to 23:59:58
  add(slot_record(1, "alarm", {2009, 3, 5, 23, 59}, kDaily));
  run_for_s(2 * 86400);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 8, 0, 0), 0},
                                        {wall_of(2009, 3, 6, 0, 0, 5), 1},
                                        {wall_of(2009, 3, 6, 8, 0, 0), 0},
                                        {wall_of(2009, 3, 6, 23, 59, 0), 1},
                                        {wall_of(2009, 3, 7, 8, 0, 0), 0},
                                        {wall_of(2009, 3, 7, 23, 59, 0), 1}}));
}

// A re-arming in the first second of a day takes the midnight timer's
// place; the day's marks go all the same.
TEST_F(AlarmWorld, AReArmingInTheFirstSecondOfADayClearsTheDaysMarks) {
  set_wall(wall_of(2009, 3, 5, 7, 59, 0), 500000000);
  start_engine();
  add(slot_record(0, "alarm", {2009, 3, 5, 8, 0}, kDaily));
  // the 08:00 ring at 08:00:00.5 set the midnight timer for 00:00:00.5
  run_for_s(16 * 3600 + 59);  // 23:59:59.5
  advance_ms(700);            // 00:00:00.2
  EXPECT_EQ(rings().size(), 1u);
  add(slot_record(132, "alarm", {2009, 3, 6, 12, 0}, kDaily));
  run_for_s(86400);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 8, 0, 0), 0},
                                        {wall_of(2009, 3, 6, 8, 0, 0), 0},
                                        {wall_of(2009, 3, 6, 12, 0, 0), 132}}));
}

// The wall clock set back within the day: the slot still rings at its
// time by the new clock, whether or not the date change is reported.
TEST_F(AlarmWorld, SettingTheWallClockReArmsTheTimer) {
  for (bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "with the date change reported" : "unreported");
    forget_all();
    set_wall(wall_of(2009, 3, 5, 9, 50, 0));
    start_engine();
    add(slot_record(0, "alarm", {2009, 3, 5, 10, 0}, kDaily));
    run_for_s(5 * 60);
    set_wall(wall_of(2009, 3, 5, 9, 45, 0));  // ten minutes fast until now
    if (reported) in_loop([] { q_app_alarm_init(); });
    run_for_s(20 * 60);
    EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 10, 0, 0), 0}}));
  }
}

// Set forward past a slot: that slot is not rung late, the next one is.
TEST_F(AlarmWorld, AClockSetForwardSkipsWhatItPassed) {
  set_wall(wall_of(2009, 3, 5, 8, 59, 0));
  start_engine();
  add(slot_record(0, "alarm", {2009, 3, 5, 9, 0}, kDaily));
  add(slot_record(1, "alarm", {2009, 3, 5, 10, 0}, kDaily));
  add(slot_record(132, "alarm", {2009, 3, 5, 12, 0}, kDaily));
  run_for_s(30 * 60);  // 09:29, slot 0 rang
  set_wall(wall_of(2009, 3, 5, 11, 0, 0));
  run_for_s(2 * 3600);
  EXPECT_EQ(rings(), (std::vector<Ring>{{wall_of(2009, 3, 5, 9, 0, 0), 0},
                                        {wall_of(2009, 3, 5, 12, 0, 0), 132}}));
}

TEST_F(AlarmWorld, ABlockDeleteFreesTheSchedulesWithOneSave) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  in_loop([] {
    for (int s = 12; s < 132; ++s) {
      tagALARMINFO r = slot_record(s, "meeting", {2009, 3, 5, 10, s % 60}, kDated);
      ASSERT_EQ(znAlarmRegister(&r), 1);
    }
  });
  int saves = 0, refused = 0, armed = 0, used = 0;
  in_loop([&] {
    EXPECT_EQ(znAlarmArmedSlot(), 120);  // 10:00, the higher of slots 60 and 120
    saves = znAlarmSaveCount();
    refused = znAlarm_Block_Delete(11, 132, ZN_ALARM_CLASS_SCHEDULE);  // slot 11 is a D-day's
    used = znAlarmGetHowMany(12, 120);
    EXPECT_EQ(znAlarmSaveCount(), saves);
    EXPECT_EQ(znAlarm_Block_Delete(12, 132, ZN_ALARM_CLASS_SCHEDULE), 1);
    saves = znAlarmSaveCount() - saves;
    armed = znAlarmArmedSlot();
  });
  EXPECT_EQ(refused, -1);
  EXPECT_EQ(used, 120);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(armed, -1);
  in_loop([&] { used = znAlarmGetHowMany(12, 120); });
  EXPECT_EQ(used, 0);
  run_for_s(3 * 3600);
  EXPECT_TRUE(rings().empty());
}

TEST_F(AlarmWorld, ARegisteredSlotCanBeReadBackWhateverItsLabel) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  add(slot_record(2, "0 days to go", {2009, 5, 1, 8, 0}, kDated));
  tagALARMINFO out{};
  int got = 0, wrong_class = 0, free_slot = 0, twice = 0, foreign = 0;
  in_loop([&] {
    got = znAlarmGet_Entry(2, ZN_ALARM_CLASS_DDAY, &out);
    wrong_class = znAlarmGet_Entry(2, ZN_ALARM_CLASS_SCHEDULE, &out);
    free_slot = znAlarmGet_Entry(3, ZN_ALARM_CLASS_DDAY, &out);
    tagALARMINFO r = slot_record(2, "again", {2009, 5, 1, 8, 0}, kDated);
    twice = znAlarmRegister(&r);
    foreign = znAlarm_Delete(2, ZN_ALARM_CLASS_ALARM);
  });
  EXPECT_EQ(got, 0);
  EXPECT_STREQ(out.label, "0 days to go");
  EXPECT_EQ(wrong_class, -1);
  EXPECT_EQ(free_slot, -1);
  EXPECT_EQ(twice, -1);
  EXPECT_EQ(foreign, -1);
}

TEST_F(AlarmWorld, CallbacksAreRegisteredOncePerClass) {
  set_wall(wall_of(2009, 3, 5, 9, 0, 0));
  start_engine();
  struct Case {
    int cls;
    bool null_cb;
    int result;
  };
  const Case cases[] = {{0, false, -1}, {4, false, 1}, {4, false, -1}, {5, false, -1},
                        {-1, false, -1}, {4, true, -1}};
  for (const Case& c : cases) {
    int r = 0;
    in_loop([&] { r = znAlarmResCB(c.cls, c.null_cb ? nullptr : record_ring, 60); });
    EXPECT_EQ(r, c.result) << c.cls;
  }
  int classes[5] = {};
  in_loop([&] {
    classes[0] = znAlarmIsValidIdx(1);
    classes[1] = znAlarmIsValidIdx(2);
    classes[2] = znAlarmIsValidIdx(131);
    classes[3] = znAlarmIsValidIdx(132);
    classes[4] = znAlarmGetEmptyIndex(ZN_ALARM_CLASS_MORNING);
  });
  EXPECT_EQ(classes[0], 0);
  EXPECT_EQ(classes[1], 1);
  EXPECT_EQ(classes[2], 2);
  EXPECT_EQ(classes[3], 3);
  EXPECT_EQ(classes[4], 132);
}

// ---- the model ----

struct ModelSlot {
  int slot;
  int t;  // minute of the day
  int date_mode;
  int64_t day;  // the dated slot's day (days from 1970)
};

int64_t day_of(uint32_t wall) { return int64_t(wall / 86400); }

// When each slot must ring between start and end, stepping minute by
// minute: the slots due in a minute join a queue behind the ones still
// waiting, the higher slot number first. A slot due in a minute that
// nothing has happened in yet rings at its second 0; otherwise it rings 7 s
// after the last event (a ring, the start, or the midnight that begins a
// day).
std::vector<Ring> model(const std::vector<ModelSlot>& slots, uint32_t start, uint32_t end) {
  std::vector<Ring> out;
  for (int64_t day = day_of(start); day * 86400 < int64_t(end); ++day) {
    const int64_t base = day * 86400;
    const bool first_day = day == day_of(start);
    int64_t last = first_day ? int64_t(start) - base : 0;
    std::vector<std::pair<int, int>> queue;  // {minute, slot}
    for (int minute = int(last / 60); minute < 1440; ++minute) {
      std::vector<int> due;
      for (const ModelSlot& s : slots)
        if (s.t == minute && s.date_mode != kOff && (s.date_mode == kDaily || s.day == day))
          due.push_back(s.slot);
      std::sort(due.rbegin(), due.rend());
      for (int s : due) queue.push_back({minute, s});
      while (!queue.empty()) {
        int64_t at = queue.front().first <= last / 60 ? last + 7 : int64_t(minute) * 60;
        if (at >= int64_t(minute + 1) * 60) break;
        if (base + at < int64_t(end)) out.push_back(Ring{uint32_t(base + at), queue.front().second});
        queue.erase(queue.begin());
        last = at;
      }
    }
  }
  return out;
}

TEST_F(AlarmWorld, RandomSlotsRingWhenTheModelSays) {
  std::mt19937 rng(13101);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    forget_all();
    const uint32_t start = wall_of(2009 + round, 3, 5, int(rng() % 24), int(rng() % 60), 0);
    set_wall(start);
    start_engine();
    std::vector<ModelSlot> slots;
    std::set<int> used;
    std::map<int, int> per_minute;
    while (slots.size() < 40) {
      int slot = int(rng() % ZN_ALARM_MAX_NUM);
      int t = int(rng() % 1439);  // 23:59 has its own case
      if (used.count(slot) || per_minute[t] >= 4) continue;
      used.insert(slot);
      ++per_minute[t];
      int kind = int(rng() % 10);
      int date_mode = kind < 4 ? kDaily : kind < 8 ? kDated : kOff;
      int64_t day = day_of(start) - 1 + int64_t(rng() % 5);
      slots.push_back(ModelSlot{slot, t, date_mode, day});
      time_t dt = time_t(day * 86400);
      tm u{};
      gmtime_r(&dt, &u);
      add(slot_record(slot, slot % 7 == 0 ? "0 first" : "slot",
                      {u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, t / 60, t % 60}, date_mode));
    }
    const uint32_t end = start + 3 * 86400;
    run_for_s(3 * 86400);
    EXPECT_EQ(rings(), model(slots, start, end));
  }
}

// The same model over three days while the slots and the clock change:
// every few hours, at a moment with nothing due near it, a slot is added or
// deleted or the wall clock is set forward (with or without the date
// change reported); each stretch between two changes rings as the model
// says for the slots of that stretch.
TEST_F(AlarmWorld, RandomSlotsRingWhenTheModelSaysWhileSlotsAndTheClockChange) {
  std::mt19937 rng(13102);
  const uint32_t start = wall_of(2011, 3, 5, int(rng() % 24), int(rng() % 60), 0);
  set_wall(start);
  start_engine();
  std::map<int, ModelSlot> active;   // by slot
  auto minute_of = [](uint32_t wall) { return int(wall % 86400 / 60); };
  // nothing due within three minutes of that moment (across midnight too)
  auto quiet = [&](uint32_t wall) {
    const int m = minute_of(wall);
    for (auto& [slot, s] : active) {
      int d = std::abs(s.t - m);
      if (std::min(d, 1440 - d) <= 3) return false;
    }
    return true;
  };
  auto crowded = [&](int t) {
    int n = 0;
    for (auto& [slot, s] : active) n += s.t == t;
    return n >= 3;
  };
  auto register_slot = [&](int slot, int t, uint32_t now) {
    int kind = int(rng() % 10);
    int date_mode = kind < 5 ? kDaily : kind < 9 ? kDated : kOff;
    int64_t day = day_of(now) + int64_t(rng() % 3);
    active[slot] = ModelSlot{slot, t, date_mode, day};
    time_t dt = time_t(day * 86400);
    tm u{};
    gmtime_r(&dt, &u);
    add(slot_record(slot, slot % 5 == 0 ? "0 first" : "slot",
                    {u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, t / 60, t % 60}, date_mode));
  };
  while (active.size() < 30) {
    int slot = int(rng() % ZN_ALARM_MAX_NUM), t = int(rng() % 1439);
    if (active.count(slot) || crowded(t)) continue;
    register_slot(slot, t, start);
  }
  std::vector<Ring> expected;
  uint32_t wall = start;
  const uint32_t end = start + 3 * 86400;
  int changes[3] = {};
  std::ostringstream log;   // what changed when, for the reader of a failure
  while (wall < end) {
    uint32_t next = std::min<uint32_t>(end, wall + 3 * 3600 + uint32_t(rng() % 180) * 60);
    while (next < end && !quiet(next)) next += 60;
    std::vector<ModelSlot> slots;
    for (auto& [slot, s] : active) slots.push_back(s);
    for (const Ring& r : model(slots, wall, next)) expected.push_back(r);
    run_for_s(next - wall);
    wall = next;
    if (wall >= end) break;
    int change = int(rng() % 3);
    if (change == 0) {
      for (int tries = 0; tries < 100; ++tries) {
        int slot = int(rng() % ZN_ALARM_MAX_NUM), t = int(rng() % 1439);
        int d = std::abs(t - minute_of(wall));
        if (active.count(slot) || crowded(t) || std::min(d, 1440 - d) <= 3) continue;
        register_slot(slot, t, wall);
        log << "added " << slot << " at " << Ring{wall, t} << " day " << active[slot].day << " mode "
            << active[slot].date_mode << "\n";
        ++changes[0];
        break;
      }
    } else if (change == 1 && !active.empty()) {
      auto it = active.begin();
      std::advance(it, long(rng() % active.size()));
      int slot = it->first;
      int r = 0;
      in_loop([&] { r = znAlarm_Delete(slot, znAlarmIsValidIdx(slot)); });
      EXPECT_EQ(r, 1);
      active.erase(it);
      log << "deleted " << slot << " at " << Ring{wall, -1} << "\n";
      ++changes[1];
    } else {
      uint32_t to = wall + (5 + uint32_t(rng() % 600)) * 60;
      while (!quiet(to)) to += 60;
      // with the date change reported or not (then the engine sees it
      // within its minute)
      set_wall(to);
      bool reported = rng() % 2;
      if (reported) in_loop([] { q_app_alarm_init(); });
      log << "clock " << Ring{wall, -1} << " to " << Ring{to, reported} << "\n";
      wall = to;
      ++changes[2];
    }
  }
  std::vector<Ring> got = rings();
  std::ostringstream diff;
  for (const Ring& r : got)
    if (std::find(expected.begin(), expected.end(), r) == expected.end()) diff << "rang, unexpected: " << r << "\n";
  for (const Ring& r : expected)
    if (std::find(got.begin(), got.end(), r) == got.end()) diff << "expected, silent: " << r << "\n";
  EXPECT_EQ(got, expected) << diff.str() << log.str();
  EXPECT_GT(changes[0], 0);
  EXPECT_GT(changes[1], 0);
  EXPECT_GT(changes[2], 0);
}

}  // namespace
}  // namespace alarm_world
