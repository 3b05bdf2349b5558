// A failed check of the core library, the call manager or the graphical
// applications: a three-line banner with the source file and line on the call
// manager's trace channel. The caller goes on with its own failure handling.
#include "common/common-debug/q_assert.h"

#include "cm/xol-cm-task/xol_cm_debug.h"

namespace {
constexpr int kAssertLevel = 6;
const char kBannerLine[] = "!!!!  **************************************\n";
}  // namespace

void q_assert_failed(const char*, const char* file, int line) {
  dbg_cmPrint(file, line, kAssertLevel, kBannerLine);
  dbg_cmPrint(file, line, kAssertLevel, "        q_assert_failed(), FILE = %s, LINE = %d\n", file,
              line);
  dbg_cmPrint(file, line, kAssertLevel, kBannerLine);
}
