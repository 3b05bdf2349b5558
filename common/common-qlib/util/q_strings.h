// Bounded string functions of the core library. Every fixed-size text buffer
// of the call manager and the graphical applications is filled through the
// q_sized_* operations, which never run past the given buffer size. Also here:
// the character classes, whitespace clipping (used by the INI reader), a
// strtol of the library's own, escape decoding, heap concatenation and
// formatting, and a small glob matcher for file names.
//
// A "size" is the size in bytes of the buffer holding the string, terminator
// included, unless a comment says otherwise.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---- character classes: one table of 256 masks ----
constexpr uint16_t Q_ASCII_ALNUM = 0x001;
constexpr uint16_t Q_ASCII_ALPHA = 0x002;
constexpr uint16_t Q_ASCII_CNTRL = 0x004;   // 0x00-0x1F and 0x7F
constexpr uint16_t Q_ASCII_DIGIT = 0x008;
constexpr uint16_t Q_ASCII_GRAPH = 0x010;   // 0x21-0x7E
constexpr uint16_t Q_ASCII_LOWER = 0x020;
constexpr uint16_t Q_ASCII_PRINT = 0x040;   // 0x20-0x7E
constexpr uint16_t Q_ASCII_PUNCT = 0x080;
constexpr uint16_t Q_ASCII_SPACE = 0x100;   // tab, line feed, form feed, CR, blank
constexpr uint16_t Q_ASCII_UPPER = 0x200;
constexpr uint16_t Q_ASCII_XDIGIT = 0x400;

extern const uint16_t* const q_ascii_tbl;
inline bool q_ascii_is(int c, uint16_t mask) {
  return (q_ascii_tbl[static_cast<unsigned char>(c)] & mask) != 0;
}
inline bool q_isspace(int c) { return q_ascii_is(c, Q_ASCII_SPACE); }
inline bool q_isdigit(int c) { return q_ascii_is(c, Q_ASCII_DIGIT); }
inline bool q_isxdigit(int c) { return q_ascii_is(c, Q_ASCII_XDIGIT); }
inline bool q_isprint(int c) { return q_ascii_is(c, Q_ASCII_PRINT); }

// ---- bounded operations ----
int q_sized_strlen(const char* s, int bound);          // at most bound; -1 for bound < 0
int q_sized_strlen_force(char* s, int bound);          // terminates at bound - 1 if needed
char* q_sized_strcpy(char* dst, const char* src, int size);
char* q_sized_strcat(char* dst, const char* src, int size);
char* q_sized_stpcpy(char* dst, const char* src, int size);   // the terminator written
char* q_sized_strdup(const char* s, int bound);        // heap copy of at most bound characters
char* q_sized_strchr(const char* s, int c, int size);
char* q_sized_strrchr(const char* s, int c, int size);
char* q_sized_strstr(const char* text, const char* pattern, int size);
char* q_sized_first_find_str(const char* s, int size); // first non-blank
char* q_sized_last_find_str(const char* s, int size);  // last non-blank
int q_sized_ascii_str(const char* s, int size);
int q_sized_check_str(char* s, int size, const char* replacement);
char* q_sized_str_skip_digit(const char* s, int base, int size);
int q_sized_dec2_str(int value, char* buf, int width); // exactly width digits + terminator

// ---- comparisons and scanning ----
int q_strncmp(const char* a, const char* b, size_t n); // n capped at 1024
int q_strbcmp(const void* a, const void* b, int n);    // 0, or n - index of first difference
int q_strspn(const char* s, const char* set);
int q_strcspn(const char* s, const char* set);
char* q_strpbrk(const char* s, const char* set);
char* q_strsep(char** cursor, const char* delimiters);
// strtol over 32-bit values; on overflow the limit and the task's error
// number Q_STRTOL_OVERFLOW.
constexpr int Q_STRTOL_OVERFLOW = 0xFEED;
long q_strtol(const char* text, char** end, int base);

// ---- heap strings and formatting ----
char* q_strcompress(const char* s);                    // escapes decoded, heap copy
char* q_strconcat(const char* first, ...) __attribute__((sentinel));
int q_vsprintf(char* buf, const char* format, va_list ap);
int q_vsnprintf(char* buf, size_t size, const char* format, va_list ap);
size_t q_printf_string_upper_bound(const char* format, va_list ap);  // terminator included
char* q_strdup_vprintf(const char* format, va_list ap);

// 1 when text matches one of the '|'-separated alternatives: '?' one
// character, '*' a run without '/', "**" any run.
int q_str_simple_grep(const char* patterns, const char* text);

// ---- whitespace clipping (in place) ----
char* q_strfclip(char* s, int size);   // leading
char* q_strlclip(char* s, int size);   // trailing
char* q_strclip(char* s, int size);    // both

// Not provided on this platform: each reports an assertion and returns null.
char* q_sized_strrstr(const char* text, const char* pattern, int size);
char* q_strtok(char* s, const char* delimiters);
