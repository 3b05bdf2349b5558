// The assertion banner of the core library, on the registered printer (the
// call manager's trace channel once it runs) or on the console before.
#include "sal/sal-sal/sal-common/q_sal_assert.h"

#include <atomic>
#include <cstdarg>

#include "vx_io.h"

namespace {
constexpr int kAssertLevel = 6;
const char kBannerLine[] = "!!!!  **************************************\n";

std::atomic<q_sal_assert_printer> g_printer{nullptr};

void console_printer(const char*, int, int, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vx::vprintf(format, ap);
  va_end(ap);
}
}  // namespace

void q_sal_assert_set_printer(q_sal_assert_printer printer) { g_printer.store(printer); }

void q_sal_assert_failed(const char*, const char* file, int line) {
  q_sal_assert_printer print = g_printer.load();
  if (!print) print = console_printer;
  print(file, line, kAssertLevel, kBannerLine);
  print(file, line, kAssertLevel, "        q_assert_failed(), FILE = %s, LINE = %d\n", file, line);
  print(file, line, kAssertLevel, kBannerLine);
}
