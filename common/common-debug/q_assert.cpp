// A failed check of the core library, the call manager or the graphical
// applications: a three-line banner with the source file and line on the
// printer the call manager registered (its trace channel), or on the console
// before it did. The caller goes on with its own failure handling. The banner
// and the printer live in the operating-system layer below
// (sal/sal-sal/sal-common/q_sal_assert.h), whose own checks print alike.
#include "common/common-debug/q_assert.h"

#include "sal/sal-sal/sal-common/q_sal_assert.h"

void q_assert_set_printer(q_assert_printer printer) { q_sal_assert_set_printer(printer); }

void q_assert_failed(const char* expression, const char* file, int line) {
  q_sal_assert_failed(expression, file, line);
}
