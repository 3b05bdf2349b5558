// MAIN's key handling: long press and repeat timing, the 100 ms same-key
// window, hook reports, the wheel, and the boot-menu routing with its rest
// and its one-second hold.
#include "pform/application/uiu/uiu_keyact.h"
#include "support/key_road_fixture.h"
#include "support/param_names.h"

namespace {

// Sends key events to MAIN as messages and compares what then reaches the call manager. Seen is
// public because the case tables and the printing operator outside the class use it.
class KeyActionTest : public MainTaskTest {
 public:
  // (ms since the first press, key state, code) of each key message
  struct Seen {
    // Whole milliseconds; the division in seen() drops any fraction.
    uint64_t ms;
    int state, code;
    bool operator==(const Seen& o) const { return ms == o.ms && state == o.state && code == o.code; }
  };

 protected:
  // Each helper settles after sending, so MAIN has handled the event before the test moves the
  // clock. A failed ASSERT leaves the helper but not the calling test.
  void down(uint32_t key) { ASSERT_EQ(send_keyhook_message_to_main(UIU_EVENT_KEY_DOWN, key, 0), 1); settle(); }
  void up(uint32_t key) { ASSERT_EQ(send_keyhook_message_to_main(UIU_EVENT_KEY_UP, key, 200), 1); settle(); }
  // Converts every key message recorded so far, not just those after `from`; a test that measures
  // several rounds must clear the messages before each one.
  static std::vector<Seen> seen(sim::ns_t from) {
    std::vector<Seen> v;
    for (auto& m : keys()) v.push_back(Seen{(m.at - from) / sim::kMs, m.state(), m.code()});
    return v;
  }
};

// Lets a failed comparison print times and hexadecimal codes instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyActionTest::Seen& s) {
  return os << "{" << s.ms << " ms, state " << s.state << ", 0x" << std::hex << s.code << std::dec << "}";
}

// `want` is the complete list of reports, so an extra one fails the case as surely as a missing
// one.
struct HoldCase {
  uint32_t key;
  uint64_t hold_ms;
  std::vector<KeyActionTest::Seen> want;
};

class HoldTest : public KeyActionTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, APressHeldGivesItsLongAndRepeatedReports) {
  const HoldCase& c = GetParam();
  sim::ns_t t0 = sim::now_ns();
  down(c.key);
  advance_ms(c.hold_ms);
  up(c.key);
  // Runs well past the long-press and repeat times, so a timer left running by the release would
  // show up as an extra report.
  advance_ms(2000);
  EXPECT_EQ(seen(t0), c.want);
}

// The first repeat comes 300 ms after the long press, 420 + 300 = 720. In the 1 s case the next
// would be due at 1020, 20 ms after the release, and must not appear; in the 1.5 s case the one
// due at 1620 is cut off likewise.
INSTANTIATE_TEST_SUITE_P(
    Keys, HoldTest,
    ::testing::Values(
        // "5" for 1 s: press, long at 420, continuous at 720; the release stops them
        HoldCase{5, 1000, {{0, 0, 0x35}, {420, 3, 0x35}, {720, 4, 0x35}}},
        // "5" for 1.5 s: continuous every 300 ms
        HoldCase{5, 1500, {{0, 0, 0x35}, {420, 3, 0x35}, {720, 4, 0x35}, {1020, 4, 0x35}, {1320, 4, 0x35}}},
        // send and escape long-press without repeating
        HoldCase{25, 2000, {{0, 0, 0xF808}, {420, 3, 0xF808}}},
        HoldCase{26, 2000, {{0, 0, 0xF809}, {420, 3, 0xF809}}},
        // menu has no long press
        HoldCase{24, 2000, {{0, 0, 0xF807}}},
        // released before 420 ms: only the press
        HoldCase{31, 400, {{0, 0, 0xF800}}}),
                         case_names([](const HoldCase& c) { return "key " + param_names::text(c.key) + " for " + param_names::text(c.hold_ms) + " ms"; }));

// Times from the first press: release at 50, dropped press at 110, its release at 130, dropped
// press at 220, release at 230, reported press at 380. The press at 220 is 170 ms after the first
// release but 90 ms after the latest, which shows that the release of a dropped press restarts the
// window.
TEST_F(KeyActionTest, AQuickSecondPressOfAWindowKeyIsDropped) {
  sim::ns_t t0 = sim::now_ns();
  down(24);
  advance_ms(50);
  up(24);
  advance_ms(60);  // 60 ms after the release
  down(24);
  advance_ms(20);
  up(24);          // its release opens a new window
  advance_ms(90);
  down(24);        // within the new window: dropped too
  advance_ms(10);
  up(24);
  advance_ms(150);
  down(24);        // after the window: reported
  EXPECT_EQ(seen(t0), (std::vector<Seen>{{0, 0, 0xF807}, {380, 0, 0xF807}}));
}

// The second press comes 30 ms after the release, well inside the window that would drop it for a
// key such as 24.
TEST_F(KeyActionTest, DigitsAreExemptFromTheWindow) {
  sim::ns_t t0 = sim::now_ns();
  down(1);
  advance_ms(30);
  up(1);
  advance_ms(30);
  down(1);
  advance_ms(30);
  up(1);
  EXPECT_EQ(seen(t0), (std::vector<Seen>{{0, 0, 0x31}, {60, 0, 0x31}}));
}

// No time passes between releasing 48 and pressing 49, so the window must belong to the key and
// not to the keypad as a whole.
TEST_F(KeyActionTest, AnotherKeyInTheWindowIsReported) {
  down(48);
  up(48);
  down(49);
  ASSERT_EQ(keys().size(), 2u);
  EXPECT_EQ(keys()[1].code(), 0xF817);
}

// An expiry that was queued before the release was handled must not report.
TEST_F(KeyActionTest, ExpiriesQueuedBeforeTheReleaseAreStale) {
  // Both times count from the press; they lie on either side of the expiry at 420 or 720 ms.
  struct Case { uint64_t release_at, resume_at; std::vector<Seen> want; };
  static const Case kCases[] = {
      {419, 430, {{0, 0, 0x35}}},                  // long-key expiry behind the release
      {719, 730, {{0, 0, 0x35}, {420, 3, 0x35}}},  // continue expiry behind the release
  };
  for (auto& c : kCases) {
    cm_double::clear_messages();
    sim::ns_t t0 = sim::now_ns();
    down(5);
    advance_ms(c.release_at);
    // With MAIN suspended, messages stay queued in arrival order. In the first case the release
    // enters at 419 and the expiry at 420; on resuming at 430 MAIN handles the release first and
    // must then discard the expiry already waiting.
    taskSuspend(appmain_task_id());
    ASSERT_EQ(send_keyhook_message_to_main(UIU_EVENT_KEY_UP, 5, 200), 1);
    advance_ms(c.resume_at - c.release_at);  // the expiry joins the queue behind the release
    taskResume(appmain_task_id());
    advance_ms(1000);
    EXPECT_EQ(seen(t0), c.want) << c.release_at;
    advance_ms(200);  // past the same-key window
  }
}

struct HookCase {
  int protocol;
  uint32_t headset;
  bool reported;
};

class HookTest : public KeyActionTest, public ::testing::WithParamInterface<HookCase> {};

// The hook state in the control block has to follow the events in every case, including the one
// where the call manager is told nothing.
TEST_P(HookTest, HookChangesFollowTheProtocolAndHeadset) {
  const HookCase& c = GetParam();
  platform_double::set_protocol_type(c.protocol);
  main_mcb.headset = c.headset;
  send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0);
  settle();
  EXPECT_EQ(main_mcb.hook_status, 1u);
  send_keyhook_message_to_main(UIU_EVENT_HOOK_ON, 0, 0);
  settle();
  EXPECT_EQ(main_mcb.hook_status, 0u);
  std::vector<int> codes;
  for (auto& m : keys()) codes.push_back(m.code());
  const std::vector<int> want = c.reported ? std::vector<int>{0xF821, 0xF820} : std::vector<int>{};
  EXPECT_EQ(codes, want);
}

// Covers the four combinations of 0 and 1; protocol 1 together with a headset is the one that
// silences the reports.
INSTANTIATE_TEST_SUITE_P(Modes, HookTest,
                         ::testing::Values(HookCase{0, 0, true}, HookCase{0, 1, true}, HookCase{1, 0, true},
                                           HookCase{1, 1, false}),
                         case_names([](const HookCase& c) { return "protocol " + param_names::text(c.protocol) + " headset " + param_names::text(c.headset); }));

// Each wheel step arrives as a single press with state 0; no release follows it.
TEST_F(KeyActionTest, WheelStepsArePressesOfTheWheelCodes) {
  send_scroll_message_to_main(UIU_EVENT_SCROLL, 112, 0);
  send_scroll_message_to_main(UIU_EVENT_SCROLL, 113, 0);
  settle();
  ASSERT_EQ(keys().size(), 2u);
  EXPECT_EQ(keys()[0].code(), 0xFA00);
  EXPECT_EQ(keys()[1].code(), 0xFA01);
  EXPECT_EQ(keys()[1].state(), 0);
}

// ---- boot-menu mode ----

class MenuTest : public KeyActionTest {
 protected:
  // Drops the calls made during the base set-up, so the lists compared later start empty.
  void SetUp() override {
    KeyActionTest::SetUp();
    platform_double::clear_calls();
  }
  // Keeps the calls whose text begins with a menu function's name, in order, so other platform
  // calls do not disturb the comparison.
  std::vector<std::string> menu_calls() {
    std::vector<std::string> v;
    for (auto& c : platform_double::calls())
      if (c.find("menu_") == 0 || c.find("setup_operate") == 0) v.push_back(c);
    return v;
  }
};

// Mode 2 acts on the press and passes no release on. In mode 1 the 200 sent by up() reaches the
// menu as 20.
TEST_F(MenuTest, KeysGoToTheMenuOfTheBootMode) {
  struct Case { uint8_t mode; uint32_t armed; std::vector<std::string> want; };
  static const Case kCases[] = {
      {1, 1, {"menu_diag_keydown(7)", "menu_diag_keyup(7, 20)"}},
      {1, 0, {}},  // not armed: the press is skipped and so is its release
      {2, 0, {"setup_operate(7)"}},
      {3, 0, {"menu_eim_keydown(7)", "menu_eim_keyup(7)"}},
  };
  for (auto& c : kCases) {
    platform_double::clear_calls();
    main_mcb.boot_mode = c.mode;
    main_mcb.diag_armed = c.armed;
    down(7);
    advance_ms(50);
    up(7);
    // Outlasts the 20 ms rest after a release; otherwise the next case's press would be ignored.
    advance_ms(50);
    EXPECT_EQ(menu_calls(), c.want) << "mode " << (int)c.mode;
    EXPECT_TRUE(keys().empty()) << "nothing reaches the call manager";
  }
}

// Key 28 is the counter-example: held just as long, it sends no 255. In mode 3 the release still
// carries the real key, 26, and 255 gets no release of its own.
TEST_F(MenuTest, HoldingCancelOrLeftForASecondSends255) {
  struct Case { uint8_t mode; uint32_t key; std::vector<std::string> want; };
  static const Case kCases[] = {
      {2, 26, {"setup_operate(26)", "setup_operate(255)"}},
      {2, 31, {"setup_operate(31)", "setup_operate(255)"}},
      {2, 28, {"setup_operate(28)"}},
      {3, 26, {"menu_eim_keydown(26)", "menu_eim_keydown(255)", "menu_eim_keyup(26)"}},
  };
  for (auto& c : kCases) {
    platform_double::clear_calls();
    main_mcb.boot_mode = c.mode;
    down(c.key);
    // 100 ms beyond the one-second hold, so the 255 is due before the release.
    advance_ms(1100);
    up(c.key);
    advance_ms(50);
    EXPECT_EQ(menu_calls(), c.want) << "key " << c.key;
  }
}

// Key 6 comes 10 ms after the release of 5 and is lost together with its own release. Key 8 comes
// 30 ms after that, outside the rest whichever release it is counted from.
TEST_F(MenuTest, APressWithinTheRestAfterAReleaseIsIgnored) {
  main_mcb.boot_mode = 3;
  down(5);
  up(5);
  advance_ms(10);  // within the 20 ms rest
  down(6);
  up(6);
  advance_ms(30);
  down(8);
  up(8);
  EXPECT_EQ(menu_calls(), (std::vector<std::string>{"menu_eim_keydown(5)", "menu_eim_keyup(5)",
                                                     "menu_eim_keydown(8)", "menu_eim_keyup(8)"}));
}

TEST_F(MenuTest, HookAndWheelAreDeadInTheMenus) {
  main_mcb.boot_mode = 2;
  // Must exist before the events are sent, since the refusals are checked through the console
  // text.
  sim::ConsoleCapture cap;
  send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0);
  send_scroll_message_to_main(UIU_EVENT_SCROLL, 112, 0);
  settle();
  EXPECT_TRUE(keys().empty());
  EXPECT_TRUE(menu_calls().empty());
  EXPECT_NE(cap.text().find("uiu menu: unknown message(eventid: 2)\n"), std::string::npos);
  EXPECT_NE(cap.text().find("uiu menu: unknown message(eventid: 10)\n"), std::string::npos);
}

}  // namespace
