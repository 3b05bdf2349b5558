// The whole key road on the simulated board: a key of the matrix, the hook
// switch and the wheel, through the keypad driver's ticks, MAIN and the key
// reports, to the call manager's queue; and the one-second tick.
#include "bsp/keypad/kpad_drv.h"
#include "pform/application/uiu/kpi_report.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/uiu/uiu_keyact.h"
#include "sim/shell.h"
#include "support/key_road_fixture.h"
#include "support/param_names.h"

namespace {

class KeyRoad : public KeyRoadTest {
 protected:
  // Presses (row, column) 1 ms before a scan and holds it `hold_ms`; returns
  // the time of the first scan that sees it.
  sim::ns_t press_for(int row, int column, uint64_t hold_ms) {
    uint64_t now = (sim::now_ns() - start_ns) / sim::kMs;
    uint64_t scan = (now / 10 + 2) * 10;  // a scan of the 10 ms tick ahead
    advance_to(scan - 1);
    sim::key_press(row, column);
    advance_to(scan - 1 + hold_ms);
    sim::key_release(row, column);
    advance_ms(500);  // released, reported and out of every window
    return start_ns + scan * sim::kMs;
  }
};

struct Report { uint64_t ms; int state; };

std::vector<Report> reports_since(sim::ns_t contact, int code) {
  std::vector<Report> v;
  for (auto& m : cm_double::messages_of_type(2))
    if (m.at >= contact) {
      EXPECT_EQ(m.code(), code);
      v.push_back(Report{(m.at - contact) / sim::kMs, m.state()});
    }
  return v;
}

TEST_F(KeyRoad, AKeyHeldOneSecondPressesLongPressesAndRepeats) {
  sim::ns_t contact = press_for(1, 1, 1000);  // "5"
  auto r = reports_since(contact, 0x35);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].ms, 30u) << "the fourth scan that sees the key";
  EXPECT_EQ(r[0].state, 0);
  EXPECT_EQ(r[1].ms, 30u + 420u);
  EXPECT_EQ(r[1].state, 3);
  EXPECT_EQ(r[2].ms, 30u + 720u);
  EXPECT_EQ(r[2].state, 4);
}

// Every key of the 4870W map, held one second: its code, its long press and
// its repeats as its key sets give them.
class EveryKey : public KeyRoad, public ::testing::WithParamInterface<int> {};

TEST_P(EveryKey, SendsItsCodeWithItsTiming) {
  set_key_mapping(4);
  const kpad_keymap_entry& e = kpad_keymap_for_model(4)[GetParam()];
  ASSERT_NE(e.key_index, KPAD_NO_KEY);
  sim::ns_t contact = press_for(e.row, e.column, 1000);
  std::vector<uint64_t> want_ms = {30};
  std::vector<int> want_state = {0};
  if (uiu_is_long_press_key(e.key_index)) {
    want_ms.push_back(450);
    want_state.push_back(3);
    if (uiu_is_repeat_key(e.key_index)) {
      want_ms.push_back(750);
      want_state.push_back(4);
    }
  }
  auto r = reports_since(contact, kpi_key_code(e.key_index));
  ASSERT_EQ(r.size(), want_ms.size()) << "key index " << e.key_index;
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].ms, want_ms[i]) << "key index " << e.key_index;
    EXPECT_EQ(r[i].state, want_state[i]) << "key index " << e.key_index;
  }
}

INSTANTIATE_TEST_SUITE_P(Map4870W, EveryKey, ::testing::Range(0, kpad_keymap_length(kpad_keymap_for_model(4))),
                         value_names());

TEST_F(KeyRoad, TwoKeysAtOnceGiveThePrecedingOne) {
  struct Case { std::pair<int, int> a, b; int code; };
  static const Case kCases[] = {
      {{1, 1}, {0, 3}, 0x2A},  // different columns: the higher column ("*" at column 3)
      {{2, 0}, {4, 0}, 0x33},  // one column: the lower row ("3" at row 2)
  };
  for (auto& c : kCases) {
    cm_double::clear_messages();
    uint64_t now = (sim::now_ns() - start_ns) / sim::kMs;
    uint64_t scan = (now / 10 + 2) * 10;
    advance_to(scan - 1);
    sim::key_press(c.a.first, c.a.second);
    sim::key_press(c.b.first, c.b.second);
    advance_to(scan + 100);
    sim::key_release_all();
    advance_ms(500);
    auto msgs = cm_double::messages_of_type(2);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].code(), c.code);
  }
}

TEST_F(KeyRoad, AContactOfOneScanIsNoPress) {
  advance_to(95);
  sim::key_press(1, 1);
  advance_to(105);  // seen at the scan at 100 only
  sim::key_release(1, 1);
  advance_ms(500);
  EXPECT_TRUE(keys().empty());
}

TEST_F(KeyRoad, ABounceWhileHeldDoesNotRelease) {
  sim::ns_t contact = press_for(1, 1, 0);  // pressed, then held below by hand
  (void)contact;
  cm_double::clear_messages();
  advance_to(1000 - 1);
  sim::key_press(1, 1);
  advance_to(1040);       // pressed from 1,000
  sim::key_release(1, 1);
  advance_to(1055);       // two scans miss it
  sim::key_press(1, 1);
  advance_to(1200);
  sim::key_release(1, 1);
  advance_ms(500);
  auto msgs = keys();
  ASSERT_EQ(msgs.size(), 1u) << "one press only";
  EXPECT_EQ(msgs[0].state(), 0);
}

TEST_F(KeyRoad, HookChangesAreReportedAfterTheirDebounce) {
  // the hook switch is read every third 10 ms tick
  advance_to(85);
  sim::hook_off();
  uint64_t seen_off = next_scan_ms(3, 85);
  advance_to(1000);
  sim::hook_on();
  uint64_t seen_on = next_scan_ms(3, 1000);
  advance_to(2000);
  auto msgs = keys();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].code(), 0xF821);
  EXPECT_EQ(ms_since_start(msgs[0].at), seen_off + 4 * 30) << "the fifth scan reading 0";
  EXPECT_EQ(msgs[1].code(), 0xF820);
  EXPECT_EQ(ms_since_start(msgs[1].at), seen_on + 6 * 30) << "the seventh scan reading 1";
}

TEST_F(KeyRoad, AHookBounceShorterThanTheDebounceIsNotReported) {
  advance_to(85);
  sim::hook_off();
  advance_to(next_scan_ms(3, 85) + 3 * 30);  // four scans read 0
  sim::hook_on();
  advance_to(1000);
  EXPECT_TRUE(keys().empty());
}

TEST_F(KeyRoad, TheWheelGivesItsSteps) {
  struct Case { int detents; int code; };
  static const Case kCases[] = {{1, 0xFA00}, {-1, 0xFA01}};
  for (auto& c : kCases) {
    cm_double::clear_messages();
    sim::wheel_turn(c.detents, 6);
    advance_ms(300);
    auto msgs = keys();
    ASSERT_EQ(msgs.size(), 1u) << c.detents;
    EXPECT_EQ(msgs[0].code(), c.code);
  }
}

TEST_F(KeyRoad, WheelStepsInOneWindowAreSummed) {
  // one detent first: its event marks the end of a 90 ms window of the 3 ms tick
  sim::wheel_turn(1, 4);
  advance_ms(200);
  ASSERT_EQ(keys().size(), 1u);
  sim::ns_t window_end = keys()[0].at;
  struct Case { std::vector<int> turns; std::vector<int> codes; };
  static const Case kCases[] = {
      {{1, 1, -1}, {0xFA00}},  // two up, one down: one up
      {{1, -1}, {}},           // a tie: nothing
  };
  for (auto& c : kCases) {
    cm_double::clear_messages();
    // start just after the end of a window
    uint64_t windows = (sim::now_ns() - window_end) / (90 * sim::kMs) + 1;
    sim::advance_ns(window_end + windows * 90 * sim::kMs + sim::kMs - sim::now_ns());
    uint64_t at = 0;
    for (int t : c.turns) {
      sim::timer_start(at * sim::kMs, 0, [t] { sim::wheel_turn(t, 4); });
      at += 17;
    }
    advance_ms(400);
    std::vector<int> codes;
    for (auto& m : keys()) codes.push_back(m.code());
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(KeyRoad, TheTickArrivesOncePerSecond) {
  advance_to(5000);
  auto ticks = cm_double::messages_of_type(3);
  ASSERT_EQ(ticks.size(), 5u);
  uint64_t at = 0;
  for (size_t i = 0; i < ticks.size(); ++i) {
    at = next_scan_ms(100, at);
    EXPECT_EQ(ms_since_start(ticks[i].at), at);
    if (i) {
      EXPECT_EQ(ticks[i].at - ticks[i - 1].at, 1000 * sim::kMs);
    }
    EXPECT_EQ(ticks[i].code(), 0x9900);
  }
}

TEST_F(KeyRoad, KeysAndHookAreDiscardedWhileAnUpgradeRuns) {
  platform_double::set_upgrade_running(1);
  press_for(1, 1, 100);
  sim::hook_off();
  advance_ms(500);
  EXPECT_TRUE(keys().empty());
  EXPECT_EQ(hook_report(2), 1u) << "the upgrade word";
}

TEST_F(KeyRoad, ThePollsOwnLongEventsNeverLeaveTheDriver) {
  std::vector<std::pair<int, uint32_t>> raw;
  static std::vector<std::pair<int, uint32_t>>* sink;
  sink = &raw;
  ASSERT_EQ(kpad_drv_open(KeypadDownHandler, KeypadUpHandler), -1) << "the one slot is taken";
  ASSERT_EQ(kpad_drv_close(0), 0);
  EXPECT_EQ(kpad_drv_close(0), -1);
  ASSERT_EQ(kpad_drv_open([](uint32_t r, uint32_t c) { sink->push_back({1, r | c << 8}); return 0; },
                          [](uint32_t r, uint32_t c, uint32_t v) { sink->push_back({(int)v, r | c << 8}); return 0; }),
            0);
  press_for(2, 1, 2000);  // "6" for 2 s
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0], std::make_pair(1, (uint32_t)(2 | 1 << 8)));
  EXPECT_EQ(raw[1], std::make_pair(200, (uint32_t)(2 | 1 << 8))) << "the release value 200";
}

TEST_F(KeyRoad, TheLanLinkWatchReportsChanges) {
  advance_to(600);
  sim::eth_set_link(0, false);
  advance_to(1200);
  sim::eth_set_link(0, true);
  advance_to(1800);
  auto net = cm_double::messages_of_type(8);
  ASSERT_EQ(net.size(), 2u);
  EXPECT_EQ(net[0].bytes[6], 0x02);
  EXPECT_EQ(ms_since_start(net[0].at), next_scan_ms(50, 600)) << "the link watch runs every 500 ms";
  EXPECT_EQ(net[1].bytes[6], 0x01);
  EXPECT_EQ(main_mcb.lan_link, 1u);
}

TEST_F(KeyRoad, TheWatchdogLineTogglesEveryThreeMilliseconds) {
  sim::gpio_clear_history(51);
  advance_to(300);
  auto h = sim::gpio_history(51);
  ASSERT_GE(h.size(), 90u);
  for (size_t i = 1; i < h.size(); ++i) {
    EXPECT_EQ(h[i].at - h[i - 1].at, 3 * sim::kMs);
    EXPECT_NE(h[i].level, h[i - 1].level);
  }
}

// The sendkey command typed on the console gives the call manager the very
// message the real key gives.
TEST_F(KeyRoad, SendkeyOnTheConsoleSendsWhatTheRealKeySends) {
  ASSERT_EQ(send_key_cmd_init(), 1);
  struct Case { const char* arg; int row, column; int hook; int wheel; };
  static const Case kCases[] = {
      {"5", 1, 1, 0, 0},   {"*", 0, 3, 0, 0},  {"aom", 3, 1, 0, 0}, {"se", 4, 2, 0, 0}, {"c", 6, 1, 0, 0},
      {"sp", 4, 3, 0, 0},  {"vd", 3, 0, 0, 0}, {"l", 5, 1, 0, 0},   {"hoff", 0, 0, 1, 0},
      {"hon", 0, 0, 2, 0}, {"wu", 0, 0, 0, 1}, {"wd", 0, 0, 0, -1},
  };
  for (auto& c : kCases) {
    cm_double::clear_messages();
    if (c.hook == 1) sim::hook_off();
    else if (c.hook == 2) sim::hook_on();
    else if (c.wheel) sim::wheel_turn(c.wheel, 6);
    else press_for(c.row, c.column, 100);
    advance_ms(500);
    auto real = keys();
    ASSERT_FALSE(real.empty()) << c.arg;
    cm_double::clear_messages();
    std::string line = std::string("sendkey ") + c.arg;
    ASSERT_EQ(sim::shell_execute(line.c_str()), 0);
    settle();
    auto typed = keys();
    ASSERT_EQ(typed.size(), 1u) << c.arg;
    EXPECT_EQ(typed[0].bytes, real[0].bytes) << c.arg;
  }
}

}  // namespace
