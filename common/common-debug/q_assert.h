// Assertions of the core library: a failed condition is reported with its
// source file and line and the caller goes on with its own failure handling;
// an assertion never stops the telephone.
#pragma once

void q_assert_failed(const char* expression, const char* file, int line);

// Where a failed assertion prints its banner: the call manager registers its
// trace printer (dbg_cmPrint) when it starts; until then, and after
// q_assert_set_printer(nullptr), the banner goes straight to the console.
typedef void (*q_assert_printer)(const char* file, int line, int level, const char* format, ...);
void q_assert_set_printer(q_assert_printer printer);

// Reports `cond` as failed when it is false; evaluates to the condition.
#define q_assert(cond) \
  ((cond) ? true : (q_assert_failed(#cond, __FILE__, __LINE__), false))
// Reports the given expression text as a failed assertion.
#define q_assert_text(text) q_assert_failed((text), __FILE__, __LINE__)
