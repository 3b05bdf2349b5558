// An assertion prints its banner on the call manager's channel and returns.
#include <gtest/gtest.h>

#include <string>

#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "mxp.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {

// Checks where the banner of a failed assertion goes and what it contains. The fixture registers
// dbg_cmPrint as the printer, and the tests vary the printer and the spy key's level, then compare
// the captured console with this text. The last test checks that the macros evaluate their
// condition once and return it.
const char kBanner[] =
    "!!!!  **************************************\n"
    "        q_assert_failed(), FILE = src/x.cpp, LINE = 42\n"
    "!!!!  **************************************\n";

class Assertion : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    q_assert_set_printer(dbg_cmPrint);  // as the call manager's start registers it
  }
  // The printer and the key outlive a test, so both are put back to their unregistered state here.
  void TearDown() override {
    q_assert_set_printer(nullptr);
    set_cm_spykey(-1);
    ManualClockTest::TearDown();
  }
};

TEST_F(Assertion, BeforeTheCallManagerRegistersItsPrinterTheBannerGoesToTheConsole) {
  q_assert_set_printer(nullptr);
  set_cm_spykey(gg_spy_table_add_entry("CM", 7));  // would hide level 6
  sim::ConsoleCapture cap;
  q_assert_failed("secret_expression", "src/x.cpp", 42);
  EXPECT_EQ(cap.text(), kBanner);
}

TEST_F(Assertion, PrintsFileAndLineButNotTheExpressionAndReturns) {
  struct Case { int key_level; bool registered; bool shown; };
  static const Case kCases[] = {
      {0, false, true},   // the channel is not registered yet: straight to the console
      {0, true, true},
      {6, true, true},
      {7, true, false},   // the key's level hides level 6
  };
  for (const auto& c : kCases) {
    // Registers the key anew with the row's level; -1 in the other branch means no channel.
    if (c.registered) set_cm_spykey(gg_spy_table_add_entry("CM", c.key_level));
    else set_cm_spykey(-1);
    sim::ConsoleCapture cap;
    q_assert_failed("secret_expression", "src/x.cpp", 42);
    EXPECT_EQ(cap.text(), c.shown ? kBanner : "") << c.key_level << c.registered;
  }
}

TEST_F(Assertion, MacrosEvaluateToTheCondition) {
  sim::ConsoleCapture cap;
  int calls = 0;
  EXPECT_TRUE(q_assert(++calls == 1));
  EXPECT_EQ(cap.text(), "");
  // The increment makes a second evaluation visible: calls goes from 1 to 2, the comparison fails,
  // and calls must still be 2.
  EXPECT_FALSE(q_assert(++calls == 1));
  EXPECT_EQ(calls, 2);  // evaluated once
  EXPECT_NE(cap.text().find("q_assert_failed(), FILE = "), std::string::npos);
  // The condition's source text contains "calls", so finding it would mean the expression was
  // printed.
  EXPECT_EQ(cap.text().find("calls"), std::string::npos);
  cap.clear();
  q_assert_text("0");
  EXPECT_NE(cap.text().find("assert_test.cpp, LINE = "), std::string::npos);
}

}  // namespace
