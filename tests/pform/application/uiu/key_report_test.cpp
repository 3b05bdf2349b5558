// Key reports to the call manager: the ten bytes of each message, the key
// code of every key index, the event-log line and the refusals.
#include <cstdio>

#include "pform/application/uiu/kpi_report.h"
#include "support/cm_double.h"
#include "support/param_names.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"

namespace {

class KeyReportTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    cm_double::reset();
    platform_double::reset();
  }
  // Gives an empty vector when nothing was sent, so the comparison fails normally instead of
  // reading past an empty list.
  static std::vector<uint8_t> last() {
    auto m = cm_double::messages();
    return m.empty() ? std::vector<uint8_t>{} : m.back().bytes;
  }
};

// The call manager's code and the event-log name of each key index, as
// the key table has them.
struct KeyCase { uint32_t index; uint16_t code; const char* name; };
// A null name means that no event line is expected, yet a message with code 0 is still sent.
// Indexes 20 to 23 are the mixed case: they have a name to log but also code 0, so code and name
// must be checked separately.
const KeyCase kKeys[] = {
    {0, 0x30, "DIGIT 0 KEY"}, {1, 0x31, "DIGIT 1 KEY"}, {5, 0x35, "DIGIT 5 KEY"}, {9, 0x39, "DIGIT 9 KEY"},
    {10, 0, nullptr}, {13, 0, nullptr},
    {14, 0x2A, "DIGIT * KEY"}, {15, 0x23, "DIGIT # KEY"},
    {16, 0xF804, "VOLUME UP KEY"}, {17, 0xF805, "VOLUE DOWN KEY"}, {18, 0xF813, "REDIAL KEY"},
    {19, 0xF815, "CONFERENCE KEY"}, {20, 0, "L1 KEY"}, {21, 0, "CENTER KEY"}, {22, 0, "R1 KEY"},
    {23, 0, "SCROLL KEY"}, {24, 0xF807, "MENU KEY"}, {25, 0xF808, "CALL KEY"}, {26, 0xF809, "CANCEL KEY"},
    {27, 0xF80A, "END KEY"}, {28, 0xF806, "OK KEY"}, {29, 0xF802, "UP ARROW KEY"},
    {30, 0xF803, "DOWN ARROW KEY"}, {31, 0xF800, "LEFT ARROW KEY"}, {32, 0xF801, "RIGHT ARROW KEY"},
    {33, 0, nullptr}, {47, 0, nullptr},
    {48, 0xF816, "TRANSFER KEY"}, {49, 0xF817, "HOLD KEY"}, {50, 0xF818, "SPEAKER KEY"},
    {51, 0, nullptr}, {64, 0, nullptr}, {84, 0, nullptr}, {95, 0, nullptr},
    {96, 0xF911, "LEFT 1 KEY"}, {101, 0xF916, "LEFT 6 KEY"}, {102, 0xFF31, "RIGHT 1 KEY"},
    {107, 0xFF36, "RIGHT 6 KEY"}, {108, 0, nullptr}, {111, 0, nullptr},
    {112, 0xFA00, "SCROLL WHEEL UP KEY"}, {113, 0xFA01, "SCROLL WHEEL DOWN KEY"},
    {114, 0, nullptr}, {128, 0, nullptr}, {255, 0, nullptr},
    {256 + 5, 0x35, "DIGIT 5 KEY"},  // the low byte is the index
};

class KeyCodeTest : public KeyReportTest, public ::testing::WithParamInterface<KeyCase> {};

// The three report functions must differ in the state byte alone: 0 for a press, 3 for a long
// press and 4 for a repeat.
TEST_P(KeyCodeTest, EachReportCarriesTheIndexsCodeAndState) {
  const KeyCase& c = GetParam();
  struct Report { int (*fn)(uint32_t); uint8_t state; };
  static const Report kReports[] = {
      {kpi_uiu_report_key_down, 0}, {kpi_uiu_report_key_longpress, 3}, {kpi_uiu_report_key_continpress, 4}};
  for (auto& r : kReports) {
    // Cleared for each function, because exactly one log line is expected per report.
    cm_double::clear_messages();
    platform_double::clear_calls();
    EXPECT_EQ(r.fn(c.index), 0);
    // The code travels low byte first: 0xF807 of index 24 ends the message as 0x07, 0xF8, and 0x35
    // of digit 5 as 0x35, 0x00.
    const std::vector<uint8_t> want = {0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, r.state,
                                       (uint8_t)(c.code & 0xFF), (uint8_t)(c.code >> 8)};
    EXPECT_EQ(last(), want) << "index " << c.index << " state " << (int)r.state;
    auto lines = platform_double::calls_starting("send_event_syslog");
    if (c.name) {
      ASSERT_EQ(lines.size(), 1u) << c.index;
      EXPECT_EQ(lines[0], std::string("send_event_syslog(1, \"[EVT] ") + c.name + "\")");
    } else {
      EXPECT_TRUE(lines.empty()) << c.index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KeyIndexes, KeyCodeTest, ::testing::ValuesIn(kKeys),
                         case_names([](const KeyCase& c) { return "index " + param_names::text(c.index); }));

// Hook codes 0xF821 and 0xF820 use the same layout as a key press, with state 0. A flag of 0x100
// is nonzero but has a low byte of 0, so it counts as on-hook.
TEST_F(KeyReportTest, HookChangesAreKeyMessagesOfTheHookCodes) {
  struct Case { uint32_t flag; uint8_t low; const char* line; };
  static const Case kCases[] = {
      {1, 0x21, "send_event_syslog(1, \"[EVT] HOOK OFF\")"},
      {0, 0x20, "send_event_syslog(1, \"[EVT] HOOK ON\")"},
      {0x100, 0x20, "send_event_syslog(1, \"[EVT] HOOK ON\")"},  // the flag's low byte
  };
  for (auto& c : kCases) {
    platform_double::clear_calls();
    EXPECT_EQ(kpi_uiu_report_hook(c.flag), 0);
    EXPECT_EQ(last(), (std::vector<uint8_t>{0x7E, 0x80, 0x02, 0, 0, 0, 0, 0, c.low, 0xF8}));
    // Compares the whole call list, so a second platform call of any kind would fail too.
    EXPECT_EQ(platform_double::calls(), std::vector<std::string>{c.line});
  }
}

// The third byte is 3 where key messages have 2, and the last two bytes, low first, read 0x9900.
TEST_F(KeyReportTest, TheTickIsTypeThreeWithItsMark) {
  EXPECT_EQ(kpi_uiu_report_timer_event(), 0);
  EXPECT_EQ(last(), (std::vector<uint8_t>{0x7E, 0x80, 0x03, 0, 0, 0, 0, 0, 0x00, 0x99}));
  EXPECT_TRUE(platform_double::calls().empty()) << "the tick writes no event line";
}

// The release function may be called, but it must leave neither a message nor an event line.
TEST_F(KeyReportTest, ReleasesAreNotReported) {
  kpi_uiu_report_key_up(5, 200);
  EXPECT_TRUE(cm_double::messages().empty());
  EXPECT_TRUE(platform_double::calls().empty());
}

// The event line is written even though the report returns -1, so a line in the log does not prove
// that the call manager received the key.
TEST_F(KeyReportTest, ARefusedMessageIsLostAfterItsLogLine) {
  struct Case { void (*arrange)(); };
  static const Case kCases[] = {
      {[] { cm_double::set_queue_exists(false); }},
      {[] { cm_double::set_reboot_in_progress(true); }},
      {[] {
        // With draining off, the ticks fill the queue to its depth and the key press that follows
        // finds no room.
        cm_double::set_auto_drain(false);
        for (int i = 0; i < cm_double::kQueueDepth; ++i) kpi_uiu_report_timer_event();
      }},
  };
  for (auto& c : kCases) {
    // Undoes the previous case's arrangement, so each refusal has a single cause.
    cm_double::reset();
    c.arrange();
    platform_double::clear_calls();
    EXPECT_EQ(kpi_uiu_report_key_down(7), -1);
    EXPECT_EQ(platform_double::calls(), std::vector<std::string>{"send_event_syslog(1, \"[EVT] DIGIT 7 KEY\")"});
  }
  // the full queue's texts
  auto logs = cm_double::log_lines();
  // These lines come from the last case run, so the full queue has to stay last in the table.
  ASSERT_GE(logs.size(), 2u);
  // The text names the key's code, 0x37, not its index 7.
  EXPECT_EQ(logs.back(), "[send_msg_to_cm_drn4870W]ERROR in q_os_msgq_send(key:0x37)\n");
}

}  // namespace
