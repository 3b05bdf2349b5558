// A failed check of the core library, the call manager or the graphical
// applications: a three-line banner with the source file and line on the
// printer the call manager registered (its trace channel), or on the console
// before it did. The caller goes on with its own failure handling.
#include "common/common-debug/q_assert.h"

#include <atomic>

#include "vx_io.h"

namespace {
constexpr int kAssertLevel = 6;
const char kBannerLine[] = "!!!!  **************************************\n";

std::atomic<q_assert_printer> g_printer{nullptr};

void console_printer(const char*, int, int, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vx::vprintf(format, ap);
  va_end(ap);
}
}  // namespace

void q_assert_set_printer(q_assert_printer printer) { g_printer.store(printer); }

void q_assert_failed(const char*, const char* file, int line) {
  q_assert_printer print = g_printer.load();
  if (!print) print = console_printer;
  print(file, line, kAssertLevel, kBannerLine);
  print(file, line, kAssertLevel, "        q_assert_failed(), FILE = %s, LINE = %d\n", file, line);
  print(file, line, kAssertLevel, kBannerLine);
}
