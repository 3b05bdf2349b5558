// Bounded string functions, character classes, clipping, strtol, escape
// decoding, heap strings and the file-name matcher of the core library.
#include "common/common-qlib/util/q_strings.h"

#include <cstdio>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "vxworks.h"

Q_TRACE_UNIT(Q_MOD_DEF);

// ---- character classes ----
namespace {

// Class masks for all 256 byte values, computed at compile time, so the q_is* tests need no setup
// call. Codes from 0x80 up get an empty mask: they are neither printable nor blank.
struct AsciiTable {
  uint16_t m[256];
  constexpr AsciiTable() : m() {
    for (int c = 0; c < 256; ++c) {
      uint16_t v = 0;
      bool upper = c >= 'A' && c <= 'Z';
      bool lower = c >= 'a' && c <= 'z';
      bool digit = c >= '0' && c <= '9';
      if (c < 0x80) {
        if (upper || lower) v |= Q_ASCII_ALPHA;
        if (upper || lower || digit) v |= Q_ASCII_ALNUM;
        if (c < 0x20 || c == 0x7F) v |= Q_ASCII_CNTRL;
        if (digit) v |= Q_ASCII_DIGIT;
        if (c > 0x20 && c < 0x7F) v |= Q_ASCII_GRAPH;
        if (lower) v |= Q_ASCII_LOWER;
        if (c >= 0x20 && c < 0x7F) v |= Q_ASCII_PRINT;
        if (c > 0x20 && c < 0x7F && !upper && !lower && !digit) v |= Q_ASCII_PUNCT;
        // Vertical tab is left out, unlike in the C library's isspace, and the terminator has no
        // blank bit either. Scans that skip blanks therefore stop at the end of a string by
        // themselves.
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') v |= Q_ASCII_SPACE;
        if (upper) v |= Q_ASCII_UPPER;
        if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) v |= Q_ASCII_XDIGIT;
      }
      m[c] = v;
    }
  }
};
constexpr AsciiTable kAscii;

}  // namespace

const uint16_t* const q_ascii_tbl = kAscii.m;

namespace {
// Where char is signed, a byte such as 0xE9 would widen to a negative int; going through unsigned
// char keeps it in 0..255.
inline unsigned char uc(char c) { return static_cast<unsigned char>(c); }
}  // namespace

// ---- bounded operations ----
int q_sized_strlen(const char* s, int bound) {
  if (!s) {
    q_assert_text("str");
    return 0;
  }
  if (bound < 0) return -1;
  // memchr looks at no more than bound bytes. A result equal to bound means that no terminator was
  // found, and several callers below test for just that.
  const void* end = std::memchr(s, 0, (size_t)bound);
  return end ? (int)(static_cast<const char*>(end) - s) : bound;
}

// Repairs an unterminated buffer by giving up its last byte. With bound 4 and the bytes "abcd",
// the text becomes "abc" and 3 is returned.
int q_sized_strlen_force(char* s, int bound) {
  if (!s || bound <= 0) {
    q_assert_text("str && bound > 0");
    return -1;
  }
  int n = q_sized_strlen(s, bound);
  if (n < bound) return n;
  s[bound - 1] = '\0';
  return bound - 1;
}

char* q_sized_strcpy(char* dst, const char* src, int size) {
  if (!dst || !src || size <= 0) {
    q_assert_text("dst && src && size > 0");
    return dst;
  }
  // Measuring against size - 1 keeps one byte for the terminator: "hello" into size 4 gives "hel".
  // The copy uses memmove, so source and destination may overlap.
  int n = q_sized_strlen(src, size - 1);
  std::memmove(dst, src, (size_t)n);
  dst[n] = '\0';
  return dst;
}

char* q_sized_strcat(char* dst, const char* src, int size) {
  if (!dst || !src || size <= 0) {
    q_assert_text("dst && src && size > 0");
    return dst;
  }
  int len = q_sized_strlen(dst, size);
  if (len >= size) return dst;  // no terminator within size: left as it is
  // The space left excludes the terminator. With size 8 and "abcde" in dst, at most 2 more
  // characters are taken.
  int n = q_sized_strlen(src, size - len - 1);
  std::memmove(dst + len, src, (size_t)n);
  dst[len + n] = '\0';
  return dst;
}

// Returns the terminator's position so that the next piece can be appended there. The caller must
// reduce size by the distance advanced before the next call.
char* q_sized_stpcpy(char* dst, const char* src, int size) {
  if (!dst || !src || size <= 0) {
    q_assert_text("dst && src && size > 0");
    return nullptr;
  }
  int n = q_sized_strlen(src, size - 1);
  std::memmove(dst, src, (size_t)n);
  dst[n] = '\0';
  return dst + n;
}

char* q_sized_strdup(const char* s, int bound) {
  if (!s || bound < 0) {
    q_assert_text("str && bound >= 0");
    return nullptr;
  }
  // Here bound counts characters, not buffer bytes, so the block is one byte larger. The caller
  // owns the copy, which comes from q_malloc.
  int n = q_sized_strlen(s, bound);
  char* copy = static_cast<char*>(q_malloc((size_t)n + 1));
  if (!copy) {
    q_assert_text("copy");
    return nullptr;
  }
  std::memcpy(copy, s, (size_t)n);
  copy[n] = '\0';
  return copy;
}

char* q_sized_strchr(const char* s, int c, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  char ch = (char)c;
  for (int i = 0; i < size; ++i) {
    // The character is compared before the terminator is tested, so searching for 0 finds the
    // terminator itself.
    if (s[i] == ch) return const_cast<char*>(s + i);
    if (s[i] == '\0') return nullptr;
  }
  q_trace("Warning!! string is too long!!\n");
  return nullptr;
}

char* q_sized_strrchr(const char* s, int c, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  char ch = (char)c;
  const char* last = nullptr;
  for (int i = 0; i < size; ++i) {
    // The terminator is tested first here, so searching for 0 gives null, unlike in
    // q_sized_strchr. Matches seen earlier are also dropped when no terminator turns up within
    // size.
    if (s[i] == '\0') return const_cast<char*>(last);
    if (s[i] == ch) last = s + i;
  }
  q_trace("Warning!! string is too long!!\n");
  return nullptr;
}

char* q_sized_strstr(const char* text, const char* pattern, int size) {
  if (!pattern || size <= 0) return nullptr;
  if (!text) {
    q_assert_text("str");
    return nullptr;
  }
  int plen = q_sized_strlen(pattern, size);
  if (plen == 0) return nullptr;
  // The last start is size - plen, which keeps each comparison inside the buffer: with size 10 and
  // a pattern of 3, starts run from 0 to 7. An empty pattern has already returned null.
  for (int i = 0; i <= size - plen; ++i) {
    // a match cannot start behind the text's own terminator
    if (text[i] == '\0') break;
    if (std::strncmp(text + i, pattern, (size_t)plen) == 0) return const_cast<char*>(text + i);
  }
  return nullptr;
}

char* q_sized_first_find_str(const char* s, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  // The terminator counts as non-blank, so an all-blank string yields a pointer to its terminator.
  // Null is left for size bytes that are all blanks.
  for (int i = 0; i < size; ++i)
    if (!q_isspace(s[i])) return const_cast<char*>(s + i);
  q_assert_text("0");
  return nullptr;
}

char* q_sized_last_find_str(const char* s, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return const_cast<char*>(s);
  }
  int len = q_sized_strlen(s, size);
  if (len == 0) {
    q_assert_text("len > 0");
    return const_cast<char*>(s);
  }
  // The scan stops at index 0 without testing it, so an all-blank string returns its first
  // character.
  int i = len - 1;
  while (i > 0 && q_isspace(s[i])) --i;
  return const_cast<char*>(s + i);
}

int q_sized_ascii_str(const char* s, int size) {
  if (!s) {
    q_assert_text("str");
    return 0;
  }
  for (int i = 0; i < size && s[i] != '\0'; ++i)
    if (!q_ascii_is(s[i], Q_ASCII_PRINT | Q_ASCII_SPACE)) return 0;
  return 1;
}

// Accepts text whose part between the outer blanks is printable, and blank text too. Tabs and line
// ends pass at either end but not inside: "\tab\n" is accepted, "a\tb" is not. On a failure the
// replacement, if given, overwrites s, and the result is still 0.
int q_sized_check_str(char* s, int size, const char* replacement) {
  if (!s) {
    q_assert_text("str_check");
    return 0;
  }
  if (size > 0) {
    const char* first = nullptr;
    for (int i = 0; i < size; ++i)
      if (!q_isspace(s[i])) { first = s + i; break; }
    if (first && *first == '\0') return 1;  // blank
    if (first) {
      const char* last = q_sized_last_find_str(s, size);
      bool ok = true;
      for (const char* p = first; p <= last; ++p)
        if (!q_isprint(*p)) { ok = false; break; }
      if (ok) return 1;
    }
  }
  if (replacement && size > 0) q_sized_strcpy(s, replacement, size);
  return 0;
}

char* q_sized_str_skip_digit(const char* s, int base, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  // Any base other than 16 is scanned as decimal. The terminator is no digit, so a string made
  // only of digits returns the position of its end.
  uint16_t cls = base == 16 ? Q_ASCII_XDIGIT : Q_ASCII_DIGIT;
  for (int i = 0; i < size; ++i)
    if (!q_ascii_is(s[i], cls)) return const_cast<char*>(s + i);
  q_assert_text("0");  // only digits within size and no terminator
  return nullptr;
}

int q_sized_dec2_str(int value, char* buf, int width) {
  if (!buf || value < 0 || width < 0) {
    q_assert_text("buf && value >= 0 && width >= 0");
    return -1;
  }
  // Fills from the right, so short values get leading zeros: 42 with width 5 gives "00042". The
  // buffer needs width + 1 bytes. When digits are left over, the low ones stay in buf: 12345 with
  // width 3 leaves "345" and returns -1.
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = (char)('0' + value % 10);
    value /= 10;
  }
  buf[width] = '\0';
  // digits that did not fit are a failure, not a silent cut
  if (value != 0) {
    q_assert_text("value == 0");
    return -1;
  }
  return 0;
}

// ---- comparisons and scanning ----
int q_strncmp(const char* a, const char* b, size_t n) {
  if (!a || !b) {
    q_assert_text("a && b");
    return a == b ? 0 : (a ? 1 : -1);
  }
  if (n > 1024) {
    q_assert_text("n <= 1024");
    n = 1024;
  }
  return std::strncmp(a, b, n);
}

int q_strbcmp(const void* a, const void* b, int n) {
  if (!a || !b) {
    q_assert_text("a && b");
    // A null argument counts as a difference at the first byte, even when both are null.
    return n > 0 ? n : 0;
  }
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (int i = 0; i < n; ++i)
    if (x[i] != y[i]) return n - i;
  return 0;
}

int q_strspn(const char* s, const char* set) {
  if (!s || !set) {
    q_assert_text("str && set");
    return 0;
  }
  return (int)std::strspn(s, set);
}

int q_strcspn(const char* s, const char* set) {
  if (!s || !set) {
    q_assert_text("str && set");
    return 0;
  }
  return (int)std::strcspn(s, set);
}

char* q_strpbrk(const char* s, const char* set) {
  if (!s || !set) {
    q_assert_text("str && set");
    return nullptr;
  }
  return const_cast<char*>(std::strpbrk(s, set));
}

// Cuts the string in place and moves the cursor behind the delimiter. Adjacent delimiters give
// empty tokens: "a,,b" with "," yields "a", "" and "b". The last token sets the cursor to null,
// which makes the next call return null.
char* q_strsep(char** cursor, const char* delimiters) {
  if (!cursor || !*cursor) return nullptr;
  char* token = *cursor;
  char* p = delimiters ? std::strpbrk(token, delimiters) : nullptr;
  if (p) {
    *p = '\0';
    *cursor = p + 1;
  } else {
    *cursor = nullptr;
  }
  return token;
}

long q_strtol(const char* text, char** end, int base) {
  if (!text) {
    q_assert_text("nptr");
    return 0;
  }
  const char* s = text;
  while (q_isspace(*s)) ++s;
  bool neg = false;
  if (*s == '-') {
    neg = true;
    ++s;
  } else if (*s == '+') {
    ++s;
  }
  if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    base = 16;
  }
  // Base 0 takes the base from the text: "0x1F" is 31, "010" is 8 and "10" is 10.
  if (base == 0) base = *s == '0' ? 8 : 10;
  if (base < 2 || base > 36) {  // no digit exists in such a base
    if (end) *end = const_cast<char*>(text);
    return 0;
  }
  // The overflow test runs before the multiplication, so acc never wraps. In base 10 the cutoff is
  // 214748364 with a last digit of at most 7, or 8 after a minus sign: 2147483648 overflows while
  // -2147483648 is still exact.
  const uint32_t limit = neg ? 2147483648u : 2147483647u;
  const uint32_t cutoff = limit / (uint32_t)base;
  const uint32_t cutlim = limit % (uint32_t)base;
  uint32_t acc = 0;
  bool any = false, overflow = false;
  for (;; ++s) {
    int c = uc(*s), d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    any = true;
    if (overflow || acc > cutoff || (acc == cutoff && (uint32_t)d > cutlim)) {
      overflow = true;  // the remaining digits are still consumed
      continue;
    }
    acc = acc * (uint32_t)base + (uint32_t)d;
  }
  // Without a single digit, end goes back to the start of the text, before any blanks or sign
  // skipped, so a caller can tell "no number" from a real 0.
  if (end) *end = const_cast<char*>(any ? s : text);
  if (!any) return 0;
  if (overflow) {
    // The error number is set only on overflow and not cleared otherwise, so a caller that checks
    // it must reset it first.
    errnoSet(Q_STRTOL_OVERFLOW);
    return neg ? -2147483648L : 2147483647L;
  }
  return neg ? -(long)acc : (long)acc;
}

// ---- heap strings and formatting ----
char* q_strcompress(const char* src) {
  if (!src) {
    q_assert_text("source");
    return nullptr;
  }
  // Only the first 1024 characters of the source are decoded; the rest is dropped. Decoding never
  // lengthens the text, so len + 1 bytes are enough.
  int len = q_sized_strlen(src, 1024);
  char* out = static_cast<char*>(q_malloc((size_t)len + 1));
  if (!out) {
    q_assert_text("dest");
    return nullptr;
  }
  // the source is decoded no further than the length measured, so the
  // result always fits its buffer
  const char* p = src;
  const char* stop = src + len;
  char* q = out;
  while (p < stop) {
    if (*p != '\\') {
      *q++ = *p++;
      continue;
    }
    ++p;
    if (p >= stop) break;  // a backslash at the very end ends the result
    char c = *p;
    if (c >= '0' && c <= '7') {
      int v = 0;
      // Takes up to three octal digits: "\101" gives 65, the letter A. "\0" puts a zero byte into
      // the result, and string functions will see the text end there.
      for (int k = 0; k < 3 && p < stop && *p >= '0' && *p <= '7'; ++k, ++p) v = v * 8 + (*p - '0');
      *q++ = (char)v;
      continue;
    }
    switch (c) {
      case 'b': *q++ = '\b'; break;
      case 'f': *q++ = '\f'; break;
      case 'n': *q++ = '\n'; break;
      case 'r': *q++ = '\r'; break;
      case 't': *q++ = '\t'; break;
      // An unknown escape stands for the character itself, which is also how a doubled backslash
      // becomes one.
      default: *q++ = c; break;
    }
    ++p;
  }
  *q = '\0';
  return out;
}

// Walks the arguments twice, first to add up the lengths, then to copy. Both passes must cut each
// piece at the same 1024 characters, or the copy would outgrow the block. The list must end with a
// null pointer; the caller owns the result.
char* q_strconcat(const char* first, ...) {
  if (!first) return nullptr;
  size_t total = (size_t)q_sized_strlen(first, 1024);
  va_list ap;
  va_start(ap, first);
  for (const char* s = va_arg(ap, const char*); s; s = va_arg(ap, const char*))
    total += (size_t)q_sized_strlen(s, 1024);
  va_end(ap);
  char* out = static_cast<char*>(q_malloc(total + 1));
  if (!out) {
    q_assert_text("concat");
    return nullptr;
  }
  char* q = out;
  int n = q_sized_strlen(first, 1024);
  std::memcpy(q, first, (size_t)n);
  q += n;
  va_start(ap, first);
  for (const char* s = va_arg(ap, const char*); s; s = va_arg(ap, const char*)) {
    n = q_sized_strlen(s, 1024);
    std::memcpy(q, s, (size_t)n);
    q += n;
  }
  va_end(ap);
  *q = '\0';
  return out;
}

int q_vsprintf(char* buf, const char* format, va_list ap) {
  if (!buf || !format) return -1;
  return std::vsprintf(buf, format, ap);
}

int q_vsnprintf(char* buf, size_t size, const char* format, va_list ap) {
  // A null buf is accepted with size 0, which lets a caller ask for the length alone.
  if (!format || (!buf && size)) return -1;
  return std::vsnprintf(buf, size, format, ap);
}

size_t q_printf_string_upper_bound(const char* format, va_list ap) {
  if (!format) return 0;
  char one[1];
  va_list copy;
  // Formatting consumes a va_list, so the measuring works on a copy and leaves the caller's list
  // usable.
  va_copy(copy, ap);
  // vsnprintf returns the full length even though only one byte can be written: "%d" with 42 gives
  // 2, so 3 is returned. That leaves 0 free to signal a format error.
  int n = std::vsnprintf(one, sizeof one, format, copy);
  va_end(copy);
  return n < 0 ? 0 : (size_t)n + 1;
}

char* q_strdup_vprintf(const char* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  size_t n = q_printf_string_upper_bound(format, copy);
  va_end(copy);
  if (n == 0) return nullptr;
  char* out = static_cast<char*>(q_malloc(n));
  if (!out) return nullptr;
  // The measuring pass ran on a copy, so ap is still at its first argument here. The caller's own
  // list is used up afterwards.
  std::vsnprintf(out, n, format, ap);
  return out;
}

// ---- matcher ----
namespace {

// Matches text against pattern[0..plen).
bool grep_one(const char* pat, size_t plen, const char* text) {
  while (plen > 0) {
    char c = *pat;
    if (c == '*') {
      // "*.txt" does not match "a/b.txt", since a single star stops at the slash; "**.txt" does.
      bool dbl = plen > 1 && pat[1] == '*';
      size_t skip = dbl ? 2 : 1;
      // the longest run first, down to the empty run
      size_t run = 0;
      while (text[run] && (dbl || text[run] != '/')) ++run;
      // Each try hands the whole remaining pattern to the recursive call, so its answer is final
      // and the outer loop does not go on after a star. k counts from run down to 0.
      for (size_t k = run + 1; k-- > 0;)
        if (grep_one(pat + skip, plen - skip, text + k)) return true;
      return false;
    }
    // Pattern is left but the text has ended. Stars were handled above and may match nothing,
    // while '?' needs a real character.
    if (*text == '\0') return false;
    if (c != '?' && c != *text) return false;
    ++pat;
    --plen;
    ++text;
  }
  return *text == '\0';
}

}  // namespace

int q_str_simple_grep(const char* patterns, const char* text) {
  if (!patterns || !text) return 0;
  const char* p = patterns;
  for (;;) {
    const char* bar = std::strchr(p, '|');
    // The alternative is passed by length because the pattern string is const and cannot be cut at
    // the bar. An empty alternative, as in "a||b", matches only an empty text.
    size_t len = bar ? (size_t)(bar - p) : std::strlen(p);
    if (grep_one(p, len, text)) return 1;
    if (!bar) return 0;
    p = bar + 1;
  }
}

// ---- whitespace clipping ----
char* q_strfclip(char* s, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  // Looks at size - 1 bytes at most. "  ab" in a buffer of 8 stops at 2 and becomes "ab". Blanks
  // filling the buffer up to its terminator give null and stay unchanged, while a shorter blank
  // string becomes empty.
  int i = 0;
  while (i < size - 1 && q_isspace(s[i])) ++i;
  if (i == size - 1) return nullptr;  // all looked at were blanks
  if (i > 0) {
    int rest = q_sized_strlen(s + i, size - i);
    if (rest == size - i) rest = size - i - 1;  // unterminated: keep what fits
    std::memmove(s, s + i, (size_t)rest);
    s[rest] = '\0';
  }
  return s;
}

char* q_strlclip(char* s, int size) {
  if (!s || size <= 0) {
    q_assert_text("str && size > 0");
    return nullptr;
  }
  int len = q_sized_strlen(s, size);
  if (len == 0) return s;
  int i = len - 1;
  // The budget allows size - 1 removals; using them all returns null although the blanks are
  // already overwritten. Three blanks in a buffer of 4 give null, in a buffer of 8 an empty
  // string.
  for (int budget = size - 1; budget > 0; --budget) {
    if (i < 0 || !q_isspace(s[i])) return s;
    s[i--] = '\0';
  }
  return nullptr;
}

char* q_strclip(char* s, int size) {
  // Leading blanks go first. The text is moved to the front of s, so p equals s and the same size
  // still holds for the second step. A null here leaves s as it was.
  char* p = q_strfclip(s, size);
  if (!p) return nullptr;
  return q_strlclip(p, size);
}

char* q_sized_strrstr(const char*, const char*, int) {
  q_assert_text("0");
  return nullptr;
}

char* q_strtok(char*, const char*) {
  q_assert_text("0");
  return nullptr;
}
