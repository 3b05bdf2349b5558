// The call manager's trace channels and their small formatter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cm/xol-cm-base/xol_cm_debug.h"
#include "mxp.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {

// Runs one format through dbg_vsprintf with real variable arguments. A negative result becomes the
// text "<refused>", so a refusal can stand in the same tables as ordinary output. For the rest,
// the returned count must equal the length of the ended string.
std::string fmt(const char* format, ...) {
  char out[DBG_CM_TEXT_MAX + 1];
  va_list ap;
  va_start(ap, format);
  int n = dbg_vsprintf(out, format, ap);
  va_end(ap);
  if (n < 0) return "<refused>";
  EXPECT_EQ((size_t)n, std::string(out).size());
  return out;
}

TEST(CmFormatter, IntegerConversions) {
  struct Case { const char* format; int value; const char* expect; };
  // The flag rows fix which flag wins: "%-05d|" with 7 gives "7    |", so left alignment cancels
  // zero fill. "%c" keeps the low byte, 0x141 giving 0x41, "A". An unknown conversion prints
  // nothing and takes no argument, which is why "%q%d" still finds the 3.
  static const Case kCases[] = {
      {"%d", -42, "-42"},       {"%05d", -42, "-0042"},  {"%5d", -42, "  -42"},
      {"%-5d|", 42, "42   |"},  {"%-05d|", 7, "7    |"}, {"%2d", 12345, "12345"},
      {"%d", INT32_MIN, "-2147483648"},                  {"%u", -1, "4294967295"},
      {"%x", 255, "ff"},        {"%X", 255, "FF"},       {"%04x", 0xab, "00ab"},
      {"%c", 0x141, "A"},       {"[%3c]", 'z', "[  z]"}, {"%ld", 5, "d"},  // 'l' is unknown
      {"a%%b%d", 1, "a%b1"},    {"%q%d", 3, "3"},        {"end%", 0, "end"},
  };
  for (const auto& c : kCases) EXPECT_EQ(fmt(c.format, c.value), c.expect) << c.format;
}

TEST(CmFormatter, StringConversions) {
  struct Case { const char* format; const char* value; const char* expect; };
  // A width is a minimum and cuts nothing, and a null pointer prints as a word. The two low
  // addresses have no string behind them, so they must be refused before being read, along with
  // the text around them, as the "x%sy" row shows.
  static const Case kCases[] = {
      {"%s", "abc", "abc"},
      {"[%6s]", "ab", "[    ab]"},
      {"[%-6s]", "ab", "[ab    ]"},
      {"[%1s]", "long", "[long]"},
      {"%s", nullptr, "(null)"},
      {"x%sy", reinterpret_cast<const char*>(uintptr_t{0x100}), "<refused>"},
      {"%s", reinterpret_cast<const char*>(uintptr_t{0x9998}), "<refused>"},
  };
  for (const auto& c : kCases) EXPECT_EQ(fmt(c.format, c.value), c.expect) << c.format;
}

TEST(CmFormatter, OutputStopsAt162Characters) {
  std::string body(200, 'b');
  EXPECT_EQ(fmt("%s", body.c_str()), std::string(162, 'b'));
  EXPECT_EQ(fmt("%200d", 1), std::string(162, ' '));
  std::string plain(170, 'p');
  EXPECT_EQ(fmt(plain.c_str(), 0), std::string(162, 'p'));
}

class CmChannels : public ManualClockTest {
 protected:
  // The keys outlive a test, so all three go back to -1 before the base class tears down.
  void TearDown() override {
    set_cm_spykey(-1);
    set_iap_spykey(-1);
    set_mirel_spykey(-1);
    ManualClockTest::TearDown();
  }
};

TEST_F(CmChannels, LevelDecidesWhetherTheLineIsShown) {
  // With the entry at 4, a line of level 3 is silent and levels 4 and 7 print. Levels 8 and -1 are
  // out of range and give the error line in place of the text.
  int key = gg_spy_table_add_entry("CM", 4);
  set_cm_spykey(key);
  EXPECT_EQ(get_cm_spykey(), key);
  struct Case { int level; const char* expect; };
  static const Case kCases[] = {
      {3, ""},
      {4, "v=9\n"},
      {7, "v=9\n"},
      {8, "ERROR!!! CM Print, level!!!, File = f.cpp, Line = 10\n"},
      {-1, "ERROR!!! CM Print, level!!!, File = f.cpp, Line = 10\n"},
  };
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    dbg_cmPrint("f.cpp", 10, c.level, "v=%d\n", 9);
    EXPECT_EQ(cap.text(), c.expect) << c.level;
  }
}

TEST_F(CmChannels, FormatAndArgumentErrorsNameTheChannel) {
  // No key is set in this test, yet both errors are expected for each channel.
  struct Case { void (*print)(const char*, int, int, const char*, ...); const char* word; };
  static const Case kCases[] = {
      {dbg_cmPrint, "CM"}, {dbg_iapPrint, "IAP"}, {dbg_mirelPrint, "Mirel"}};
  for (const auto& c : kCases) {
    sim::ConsoleCapture cap;
    c.print("g.cpp", 3, 1, nullptr);
    // Address 16 makes the formatter refuse, which the channel reports as an argument error,
    // distinct from the null format above.
    c.print("g.cpp", 4, 1, "%s", reinterpret_cast<const char*>(uintptr_t{16}));
    EXPECT_EQ(cap.text(), std::string("ERROR!!! ") + c.word +
                              " Print, format!!!, File = g.cpp, Line = 3\nERROR!!! " + c.word +
                              " Print, args!!!, File = g.cpp, Line = 4\n");
  }
}

TEST_F(CmChannels, EachChannelUsesItsOwnKey) {
  // Both lines are sent at level 5. The threshold 7 hides the first and 0 shows the second, so
  // channels sharing one key would print both or neither.
  set_iap_spykey(gg_spy_table_add_entry("IAP", 7));
  set_mirel_spykey(gg_spy_table_add_entry("Mirel", 0));
  sim::ConsoleCapture cap;
  dbg_iapPrint("a", 1, 5, "iap\n");
  dbg_mirelPrint("a", 1, 5, "mirel\n");
  EXPECT_EQ(cap.text(), "mirel\n");
  EXPECT_EQ(get_iap_spykey(), XspyFind("IAP"));
  EXPECT_EQ(get_mirel_spykey(), XspyFind("Mirel"));
}

}  // namespace
