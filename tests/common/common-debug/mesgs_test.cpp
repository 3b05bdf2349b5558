// The trace module: what a unit's q_trace prints once the trace task runs,
// levels and module lists, lost records, memory dumps and line cutting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/common-debug/q_mesgs.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

// Checks the trace module from the call to the printed line. q_trace and the other calls queue
// records, and the tTrace task prints them, so a test makes its calls, lets the task run with
// settle() and then compares the captured console. Suspending that task holds the records in the
// queue, which is how copying and overflow are tested. This line ties the q_trace calls below to
// the module Q_MOD_DEF, whose level and options decide what they print.
Q_TRACE_UNIT(Q_MOD_DEF);

namespace {

// The search resumes one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Trace : public ManualClockTest {
 protected:
  // A second start returns -1, so the module must not be running when a test begins. The settle
  // afterwards lets the new task run before a test starts its capture.
  void SetUp() override {
    ManualClockTest::SetUp();
    ASSERT_EQ(q_mesgs_init(), 0);
    settle();
  }
  static int trace_task() { return taskNameToId("tTrace"); }
};

// Kept as the first test of the program: it needs a process in which nothing
// has started the trace module yet (ctest runs every test in its own).
TEST(TraceBeforeInit, PrintsNothingAndEveryLevelIsZero) {
  // A level other than 0 means the module is already running, and the expectations below would no
  // longer hold.
  if (q_mesgs_get_cur_level(Q_MOD_DEF) != 0) GTEST_SKIP() << "trace module started earlier";
  sim::ConsoleCapture cap;
  q_trace("never %d\n", 1);
  q_tracex("never %d\n", 2);
  for (int m = 0; m < Q_MAX_DBG; ++m) EXPECT_EQ(q_mesgs_get_cur_level(m), 0) << m;
  // Levels cannot be set before the start: even a valid list is refused.
  EXPECT_EQ(q_mesgs_set_level("0-49", 2), -1);
  EXPECT_EQ(cap.text(), "");
}

TEST_F(Trace, UnitTracePrintsClassTagAndText) {
  sim::ConsoleCapture cap;
  q_trace("hello %d\n", 5);
  q_tracex("x%sy\n", "-");
  settle();
  EXPECT_EQ(cap.text(), "[T]hello 5\n[T]x-y\n");
  EXPECT_EQ(q_mesgs_init(), -1);  // already started
}

TEST_F(Trace, TimeAndNameOptionsPrefixTheLine) {
  sim::ConsoleCapture cap;
  ASSERT_EQ(q_mesgs_set_debug_opt(Q_MOD_DEF, -1, Q_MSG_OPT_TIME | Q_MSG_OPT_NAME), 0);
  // The first stamp is still 0.000000 after these two seconds, because times are shown relative to
  // the first stamped line. The second line then shows the 1.5 seconds between the two.
  advance_ms(2000);
  q_trace("a\n");
  advance_ms(1500);
  q_trace("b\n");
  settle();
  EXPECT_EQ(cap.text(), "0.000000 [T][DEF  ]a\n1.500000 [T][DEF  ]b\n");
  EXPECT_EQ(q_mesgs_get_cur_level(Q_MOD_DEF), 2);  // -1 kept the level
}

TEST_F(Trace, UnnamedModuleShowsItsIndexAndClassTagsKeepTheirOrder) {
  sim::ConsoleCapture cap;
  q_mesgs_set_debug_opt(30, -1, Q_MSG_OPT_NAME);
  // The tags come out in the fixed order T, E, C, whatever the order of the bits in the call.
  _q_mesgs_log(30, Q_MSG_CLASS_CRIT | Q_MSG_CLASS_ERROR | Q_MSG_CLASS_TRACE, "z\n");
  settle();
  EXPECT_EQ(cap.text(), "[T][E][C][MOD30]z\n");
  cap.clear();
  // A class mask of 0 removes the tags; other tests use it to compare bare text.
  q_mesgs_set_msg_class(0);
  _q_mesgs_log(30, Q_MSG_CLASS_WARN, "w\n");
  settle();
  EXPECT_EQ(cap.text(), "[MOD30]w\n");
}

// The record carries the formatted text, not the caller's pointers: a buffer
// changed after the call does not change what is printed.
TEST_F(Trace, MessageIsFormattedWhenQueued) {
  sim::ConsoleCapture cap;
  // With the task suspended the record waits in the queue while buf is overwritten, so a stored
  // pointer would print "second".
  ASSERT_EQ(taskSuspend(trace_task()), OK);
  char buf[16];
  std::strcpy(buf, "first");
  q_trace("%s\n", buf);
  std::strcpy(buf, "second");
  ASSERT_EQ(taskResume(trace_task()), OK);
  settle();
  EXPECT_EQ(cap.text(), "[T]first\n");
}

// The argument text passes through two stages, formatting and printing. Its percent signs must
// survive the second one, where "%s" or "%n" would otherwise touch arguments that do not exist.
TEST_F(Trace, FormattedTextIsPrintedAsTextNotAsAFormat) {
  sim::ConsoleCapture cap;
  q_tracex("%s\n", "100%d %s");
  q_trace("%s\n", "50%n");
  settle();
  EXPECT_EQ(cap.text(), "[T]100%d %s\n[T]50%n\n");
}

TEST_F(Trace, LongLinesAreCutKeepingTheLineFeed) {
  struct Case { bool lf; bool logx; size_t expect_len; };
  // The body has 300 characters. A q_trace line is cut to 198 plus its line feed, or to 200
  // without one. With q_tracex the text is cut to 199 before the line feed is reached, so both of
  // its rows expect the same length.
  static const Case kCases[] = {
      {true, false, 199},   // 198 characters and the line feed
      {false, false, 200},
      {true, true, 199},    // a logx text holds at most 199 characters
      {false, true, 199},
  };
  std::string body(300, 'q');
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    q_mesgs_set_msg_class(0);
    if (c.logx) {
      if (c.lf) q_tracex("%s\n", body.c_str());
      else q_tracex("%s", body.c_str());
    } else {
      if (c.lf) q_trace("%s\n", body.c_str());
      else q_trace("%s", body.c_str());
    }
    settle();
    std::string t = cap.text();
    EXPECT_EQ(t.size(), c.expect_len) << c.lf << c.logx;
    // A long q_tracex text loses its line feed in the cut, so the last character is checked for
    // q_trace only.
    if (c.lf && !c.logx) {
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(t.back(), '\n');
    }
  }
}

TEST_F(Trace, LevelListsSelectModules) {
  struct Case { const char* list; int level; int expect_rc; std::vector<std::pair<int, int>> levels; };
  // The pairs are module and expected level. Module 0 does not go below 1, so "0-5" with level 0
  // leaves it at 1. A bad list changes nothing: in "1," the first number is valid, yet module 1
  // keeps its 2.
  static const Case kCases[] = {
      {"0-5", 0, 0, {{0, 1}, {1, 0}, {5, 0}, {6, 2}}},
      {"9-7", 1, 0, {{6, 2}, {7, 1}, {8, 1}, {9, 1}, {10, 2}}},  // a backward range
      {"12,23,27-32", 7, 0, {{12, 2}, {23, 2}, {30, 2}}},         // 3 or more becomes 2
      {"12", -9, 0, {{12, 2}}},                                    // -1 keeps the level
      {"49", 0, 0, {{49, 0}, {48, 2}}},
      {"50", 0, -1, {{49, 2}}},
      {"", 0, -1, {}},
      {"1,", 0, -1, {{1, 2}}},
      {"1-", 0, -1, {{1, 2}}},
      {"1 2", 0, -1, {{1, 2}}},
      {"a", 0, -1, {}},
      {"99999999999", 0, -1, {}},
  };
  for (const auto& c : kCases) {
    // Puts the modules back to 2, so that a row sees only its own effect and untouched modules can
    // be recognized.
    q_mesgs_set_level("0-49", 2);
    EXPECT_EQ(q_mesgs_set_level(c.list, c.level), c.expect_rc) << c.list;
    for (auto [m, l] : c.levels) EXPECT_EQ(q_mesgs_get_cur_level(m), l) << c.list << " module " << m;
  }
  sim::ConsoleCapture cap;
  q_mesgs_set_level("x", 1);
  settle();
  EXPECT_NE(cap.text().find("Parse Error\n"), std::string::npos);
}

TEST_F(Trace, UnitBelowLevelTwoPrintsNothing) {
  sim::ConsoleCapture cap;
  q_mesgs_set_level("0", 0);   // module 0 stays at 1
  // q_trace needs level 2 and stays silent at 1, while a direct _q_mesgs_log needs only a level
  // other than 0.
  q_trace("quiet\n");
  EXPECT_EQ(_q_mesgs_log(Q_MOD_DEF, Q_MSG_CLASS_TRACE, "loud\n"), 0);  // level 1 is not 0
  q_mesgs_set_level("3", 0);
  _q_mesgs_log(3, Q_MSG_CLASS_TRACE, "off\n");
  settle();
  EXPECT_EQ(cap.text(), "[T]loud\n");
}

TEST_F(Trace, QueueOverflowIsCountedAndReportedOnce) {
  ASSERT_EQ(taskSuspend(trace_task()), OK);
  sim::ConsoleCapture cap;
  q_mesgs_set_msg_class(0);
  int refused = 0;
  // The numbers run from 0 to 400 and the queue takes 400 records while the task is suspended, so
  // m399 is the last one in and m400 is refused.
  for (int i = 0; i < 401; ++i) {
    if (_q_mesgs_log(Q_MOD_DEF, Q_MSG_CLASS_TRACE, "m%d\n", i) != 0) ++refused;
  }
  EXPECT_EQ(refused, 1);
  ASSERT_EQ(taskResume(trace_task()), OK);
  settle();
  std::string t = cap.text();
  EXPECT_EQ(count_of(t, "\n###### 1 TRACE message Loss #####\n"), 1);
  EXPECT_NE(t.find("m399\n"), std::string::npos);
  EXPECT_EQ(t.find("m400\n"), std::string::npos);
  cap.clear();
  q_trace("after\n");
  settle();
  EXPECT_EQ(cap.text(), "after\n");  // the loss is not reported again
}

// A line holds 16 bytes with a dash after the eighth, and missing bytes are filled with blanks so
// that the text column stays in place. Units of 2 and 4 appear as little-endian numbers, so the
// bytes 41 42 show as 4241. A unit of 3 is dumped like a unit of 1.
TEST_F(Trace, DumpLinesShowUnitsBlanksAndText) {
  struct Case { int unit; int length; std::vector<std::string> lines; };
  const std::string blank3(3, ' ');
  // A missing byte takes three blanks, two digits and a space. The eighth byte has the dash in
  // place of the space, hence the separate "  -" in the expected lines.
  auto blanks = [&](int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += blank3;
    return b;
  };
  const Case kCases[] = {
      {1, 20,
       {"0000h : 41 42 43 44 45 46 47 48-49 4a 4b 4c 4d 4e 4f 50 ABCDEFGHIJKLMNOP\n",
        "0010h : 51 52 53 54 " + blanks(3) + "  -" + blanks(8) + "QRST\n"}},
      {2, 16, {"0000h : 4241 4443 4645 4847-4a49 4c4b 4e4d 504f ABCDEFGHIJKLMNOP\n"}},
      // a unit cut by the end of the data shows the missing bytes as zero
      {4, 6, {"0000h : 44434241 00004645-" + std::string(18, ' ') + "ABCDEF\n"}},
      {3, 2, {"0000h : 41 42 " + blanks(5) + "  -" + blanks(8) + "AB\n"}},
  };
  unsigned char data[32];
  for (int i = 0; i < 32; ++i) data[i] = (unsigned char)('A' + i);
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    q_mesgs_set_msg_class(0);
    ASSERT_EQ(q_mesgs_dump(Q_MOD_DEF, Q_MSG_CLASS_TRACE, "buf", data, c.length, c.unit), 0);
    settle();
    std::string t = cap.text();
    char head[128];
    // The second address is one past the last byte dumped, not the last byte itself.
    std::snprintf(head, sizeof head, "'buf' Memory Dump %p ~ %p\n", (void*)data,
                  (void*)(data + c.length));
    std::string expect = head;
    for (const auto& l : c.lines) expect += l;
    EXPECT_EQ(t, expect) << "unit " << c.unit;
  }
}

TEST_F(Trace, DumpCopiesTheBytesAndRefusesBadArguments) {
  sim::ConsoleCapture cap;
  ASSERT_EQ(taskSuspend(trace_task()), OK);
  char data[4] = {'a', 0x01, 'c', 'd'};
  char name[8] = "nm";
  q_mesgs_set_msg_class(0);
  ASSERT_EQ(q_mesgs_dump(Q_MOD_DEF, Q_MSG_CLASS_TRACE, name, data, 4, 1), 0);
  // Both the data and the name change while the record is still queued; the old "nm" and 'a' must
  // be printed. The byte 0x01 has no printable form and shows as a dot, giving "a.cd".
  data[0] = 'z';
  name[0] = 'X';
  ASSERT_EQ(taskResume(trace_task()), OK);
  settle();
  EXPECT_NE(cap.text().find("'nm' Memory Dump"), std::string::npos);
  EXPECT_NE(cap.text().find("a.cd\n"), std::string::npos);
  EXPECT_EQ(q_mesgs_dump(Q_MOD_DEF, Q_MSG_CLASS_TRACE, "n", data, 0, 1), -1);
  EXPECT_EQ(q_mesgs_dump(Q_MOD_DEF, Q_MSG_CLASS_TRACE, "n", nullptr, 4, 1), -1);
  EXPECT_EQ(q_mesgs_dump(Q_MAX_DBG, Q_MSG_CLASS_TRACE, "n", data, 4, 1), -1);
}

std::vector<std::string> g_handled;
// Keeps the descriptor with the text, so the test also sees that the registered fd is handed back.
int record_handler(int fd, const char* text, intptr_t) {
  g_handled.push_back(std::to_string(fd) + ":" + text);
  return 0;
}

TEST_F(Trace, HandlersReceiveLinesOfClassesWithLowBits) {
  struct Case { int slot; int fd; QMesgsHandler fn; int expect; };
  // Slots 0 and 5, a descriptor of 0 and a null function are refused. Only the last row registers
  // a handler, so one line is expected later and not several copies.
  static const Case kCases[] = {
      {0, 3, record_handler, -1}, {5, 3, record_handler, -1}, {1, 0, record_handler, -1},
      {1, 3, nullptr, -1},        {2, 7, record_handler, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(q_mesgs_set_handler(c.slot, c.fd, c.fn), c.expect);
  g_handled.clear();
  q_mesgs_set_msg_class(0);
  q_trace("to both\n");
  // Class 0x100 has none of the low bits set, so this line must not reach the handler.
  _q_mesgs_log(Q_MOD_DEF, 0x100, "console only\n");
  settle();
  ASSERT_EQ(g_handled.size(), 1u);
  EXPECT_EQ(g_handled[0], "7:to both\n");
}

TEST_F(Trace, ModuleNamesAreCopiedAndListed) {
  char name[8] = "ABC";
  ASSERT_EQ(q_mesgs_set_modname(30, name), 0);
  // The list below must still show ABC, which a stored pointer would turn into ZZZ.
  std::strcpy(name, "ZZZ");
  EXPECT_EQ(q_mesgs_set_modname(Q_MAX_DBG, "bad"), -1);
  // Gives module 1 a row unlike its neighbours: level 0 and an O in the first option column.
  q_mesgs_set_debug_opt(1, 0, Q_MSG_OPT_TIME);
  q_mesgs_set_msg_class(0);
  sim::ConsoleCapture cap;
  q_mesgs_get_mod_list();
  settle();
  std::string t = cap.text();
  EXPECT_NE(t.find("Trace = Enabled\n"), std::string::npos);
  // The list has two columns, with module m beside module m + 25, so 0 stands next to 25 and 24
  // next to 49.
  EXPECT_NE(t.find("0   DEF      2    X  X    25  APP      2    X  X\n"), std::string::npos) << t;
  EXPECT_NE(t.find("1   SAL      0    O  X    26  QTEST    2    X  X\n"), std::string::npos) << t;
  EXPECT_NE(t.find("5   QLIB     2    X  X    30  ABC      2    X  X\n"), std::string::npos) << t;
  EXPECT_NE(t.find("24  SYS      2    X  X    49  MOD49    2    X  X\n"), std::string::npos) << t;
}

TEST_F(Trace, HelpListsTheCommands) {
  sim::ConsoleCapture cap;
  q_mesgs_set_msg_class(0);
  q_mesgs_help();
  settle();
  std::string t = cap.text();
  // Position 0 means the help text starts the output, with no tag or prefix before it.
  EXPECT_EQ(t.find("============== Trace Help =======================\n"), 0u);
  EXPECT_NE(t.find("xc/x   : continue assert\n"), std::string::npos);
  EXPECT_NE(t.find("xtime  : set show(hide) time\n"), std::string::npos);
  EXPECT_NE(t.find("0-12,23,27-32"), std::string::npos);
}

TEST_F(Trace, ShortShellNamesPointAtTheCommands) {
  int entries = 0;
  // The table ends at a null name. The checks below use fixed positions, so inserting a command
  // moves them.
  for (const QMesgsSymbol* s = dbg_symList; s->name; ++s) ++entries;
  EXPECT_EQ(entries, 8);
  EXPECT_STREQ(dbg_symList[1].name, "x");
  EXPECT_EQ(dbg_symList[1].function, reinterpret_cast<void (*)()>(&q_mesgs_continue));
  EXPECT_EQ(dbg_symList[6].function, reinterpret_cast<void (*)()>(&q_mesgs_set_level));
  EXPECT_EQ(q_mesgs_assert_nonstop(), 0);
  EXPECT_EQ(q_mesgs_assert_stop(), 0);
}

}  // namespace
