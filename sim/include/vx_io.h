// The operating system's console and C-library services that clash with the
// host's names: they live in namespace vx. Every print of the firmware goes
// through vx::printf and friends to the one console writer.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace vx {
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char* fmt, va_list ap);
int puts(const char* text);             // adds a line feed, as the C library's
int fputs_console(const char* text);    // writes the text as it is
void perror(const char* prefix);        // prefix, ": " and the text of errnoGet()
int write_console(const char* data, size_t n);
const char* strerror(int err);
}  // namespace vx
