// The debug-print switches and their labels.
#include <gtest/gtest.h>

#include <cstring>

#include "common/common-debug/q_debug_print.h"

namespace {

// Checks the table of debug-print switches through its set, get, clear and label calls. An index
// outside 0 to 29 is ignored when set, reads as 0 and has no label. The tests share one global
// table, so they clear or fill it before they read it.
TEST(DebugPrint, SwitchesOnlyInsideTheTable) {
  struct Case { int index; bool inside; };
  static const Case kCases[] = {{0, true}, {29, true}, {30, false}, {1000, false}, {-1, false}};
  mClearDebugPrint();
  for (const auto& c : kCases) {
    mSetDebugPrintTbl(c.index, 7);
    EXPECT_EQ(mGetDebugPrintTbl(c.index), c.inside ? 7u : 0u) << c.index;
    EXPECT_EQ(mGetDebugPrintTblDesc(c.index) != nullptr, c.inside) << c.index;
  }
  // Summing the whole table would reveal a stray write elsewhere: 7 + 7 = 14 leaves room for
  // nothing more.
  uint32_t sum = 0;
  for (uint32_t v : g_debug_printf_tbl) sum += v;
  EXPECT_EQ(sum, 14u);  // only 0 and 29 changed
  EXPECT_EQ(mGetDebugPrintTblSize(), 30);
}

TEST(DebugPrint, SetAndClearAll) {
  // Setting all stores 1 in the entries, not an earlier value such as the 7 used above.
  mSetDebugPrint();
  for (int i = 0; i < mGetDebugPrintTblSize(); ++i) EXPECT_EQ(mGetDebugPrintTbl(i), 1u);
  mClearDebugPrint();
  for (int i = 0; i < mGetDebugPrintTblSize(); ++i) EXPECT_EQ(mGetDebugPrintTbl(i), 0u);
}

TEST(DebugPrint, Labels) {
  struct Case { int index; const char* label; };
  static const Case kCases[] = {
      {0, "0.cm <->sp message"}, {5, "5.cm : xol-cm-ind-ca"}, {6, "6.cm : "},
      {13, "13.app : xol-app-cm-ind-cx - (LCD)"}, {19, "19.app : "}, {21, "21.SP  : DASL"},
      {25, "25.SP  : SP<->System"}, {29, "29.SP  : "},
  };
  for (const auto& c : kCases) EXPECT_STREQ(mGetDebugPrintTblDesc(c.index), c.label);
  // Only the first nine characters are compared, so the rest of this label is left open.
  EXPECT_EQ(std::strncmp(mGetDebugPrintTblDesc(20), "20.SP  : ", 9), 0);
}

}  // namespace
