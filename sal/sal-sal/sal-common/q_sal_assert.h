// Failed checks of the operating-system layer, and the one place where every
// failed check of the core library is reported: a three-line banner with the
// source file and line, on the printer registered here or on the console.
// The core library above (q_assert_failed, q_assert_set_printer in
// common/common-debug/q_assert.h) hands its calls down to these, so a check of
// this layer and one of the call manager print alike. An assertion never
// stops the telephone: the caller goes on with its own failure handling.
#pragma once

typedef void (*q_sal_assert_printer)(const char* file, int line, int level, const char* format, ...);

void q_sal_assert_failed(const char* expression, const char* file, int line);
// nullptr: the banner goes straight to the console (the start-up default)
void q_sal_assert_set_printer(q_sal_assert_printer printer);

// Reports the given expression text as a failed assertion.
#define q_sal_assert_text(text) q_sal_assert_failed((text), __FILE__, __LINE__)
