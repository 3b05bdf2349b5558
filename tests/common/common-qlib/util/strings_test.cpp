// Bounded string operations, clipping, strtol, escapes, heap strings and the
// file-name matcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/util/q_strings.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

namespace {

// Drives the string functions through tables of inputs, sizes and expected results, mostly on
// small local buffers. Sizes and bounds are tried below, at and above the text length, because the
// cut-off is where these functions differ. Misuse is expected to print an assertion, which this
// helper finds in captured console output, so a capture has to be opened before the calls it
// judges. Heap results go back through q_free. The last test needs a fixture, since its warning
// comes through the message system.
bool banner(const std::string& t) { return t.find("q_assert_failed(), FILE =") != std::string::npos; }

TEST(Strings, CopyCatAndStpcpyStayInsideTheBuffer) {
  // The size counts the whole destination with its terminator, and ret_off is the distance of the
  // returned pointer from the start of buf.
  struct Case { const char* op; const char* dst; const char* src; int size; const char* expect; int ret_off; };
  static const Case kCases[] = {
      {"cpy", "", "abcdef", 4, "abc", 0},
      {"cpy", "zz", "abcdef", 1, "", 0},
      {"cpy", "", "ab", 10, "ab", 0},
      {"cat", "12345678", "xyz", 10, "12345678x", 0},
      {"cat", "ab", "cd", 10, "abcd", 0},
      {"cat", "abc", "d", 4, "abc", 0},
      {"stp", "", "abcdef", 4, "abc", 3},
      {"stp", "", "ab", 10, "ab", 2},
      {"stp", "", "", 1, "", 0},
  };
  for (const auto& c : kCases) {
    char buf[16];
    // The filler makes a stray write visible. Checking starts behind both the size and the bytes
    // that strcpy itself wrote: for "zz" with size 1 that is index 3, not 1.
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.dst);
    char* r = nullptr;
    std::string op = c.op;
    if (op == "cpy") r = q_sized_strcpy(buf, c.src, c.size);
    // The size bounds the joined text, not the part added: "12345678" with size 10 has room for
    // one more character and the terminator, so only the x of "xyz" arrives.
    if (op == "cat") r = q_sized_strcat(buf, c.src, c.size);
    // This one returns the address of the terminator it wrote, so "abcdef" cut to size 4 gives
    // offset 3.
    if (op == "stp") r = q_sized_stpcpy(buf, c.src, c.size);
    EXPECT_EQ(std::string(buf), c.expect) << op << " " << c.src << " " << c.size;
    EXPECT_EQ(r, buf + c.ret_off) << op;
    EXPECT_LT(std::strlen(buf), (size_t)c.size);
    // nothing at or behind the size was touched
    for (size_t i = std::max((size_t)c.size, std::strlen(c.dst) + 1); i < sizeof buf; ++i)
      EXPECT_EQ(buf[i], '#') << op << " index " << i;
  }
}

TEST(Strings, SizeZeroOrNullWritesNothing) {
  sim::ConsoleCapture cap;
  char buf[4] = {'x', 'y', 'z', 0};
  EXPECT_EQ(q_sized_strcpy(buf, "abc", 0), buf);
  EXPECT_EQ(q_sized_strcat(buf, "abc", 0), buf);
  // With size 0 there is no terminator to point at, so this returns null where the other two
  // return the destination.
  EXPECT_EQ(q_sized_stpcpy(buf, "abc", 0), nullptr);
  EXPECT_EQ(q_sized_strcpy(buf, nullptr, 4), buf);
  EXPECT_STREQ(buf, "xyz");
  // The capture spans all the calls above, so this proves that at least one of them reported, not
  // which.
  EXPECT_TRUE(banner(cap.text()));
  // a destination with no terminator within size is left unchanged
  char full[3] = {'a', 'b', 'c'};
  // Appending needs the end of the old text, and there is none within the 3 bytes.
  q_sized_strcat(full, "d", 3);
  EXPECT_EQ(std::string(full, 3), "abc");
}

TEST(Strings, Lengths) {
  struct Case { const char* s; int bound; int len; int force_len; const char* after_force; };
  static const Case kCases[] = {
      {"abc", 2, 2, 1, "a"}, {"abc", 3, 3, 2, "ab"}, {"abc", 4, 3, 3, "abc"},
      {"abc", 0, 0, -1, "abc"}, {"", 5, 0, 0, ""}, {"abc", -1, -1, -1, "abc"},
  };
  for (const auto& c : kCases) {
    // The plain length stops at the bound: "abc" with bound 2 gives 2. A negative bound gives -1.
    EXPECT_EQ(q_sized_strlen(c.s, c.bound), c.len) << c.s << c.bound;
    char buf[8];
    std::strcpy(buf, c.s);
    // The forced variant makes the text fit the bound together with its terminator. For "abc" and
    // bound 3 a zero lands on index 2 and the length is 2; a bound of 0 or less gives -1 and
    // changes nothing. It writes, hence the copy in buf.
    EXPECT_EQ(q_sized_strlen_force(buf, c.bound), c.force_len) << c.s << c.bound;
    EXPECT_STREQ(buf, c.after_force);
  }
}

TEST(Strings, StrdupCopiesAtMostBound) {
  // The bound counts characters without the terminator, so 3 keeps all of "abc".
  char* d = q_sized_strdup("abcdef", 3);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d, "abc");
  q_free(d);
  d = q_sized_strdup("", 3);
  // An empty source still yields an allocated empty string, not null, and it has to be freed like
  // the others.
  EXPECT_STREQ(d, "");
  q_free(d);
  EXPECT_EQ(q_sized_strdup(nullptr, 3), nullptr);
}

TEST(Strings, SearchWithinSize) {
  char unterminated[4] = {'a', 'b', 'a', 'b'};
  struct Case { const char* s; int c; int size; int first; int last; };
  static const Case kCases[] = {
      {"abcabc", 'b', 10, 1, 4}, {"abcabc", 'z', 10, -1, -1}, {"abc", 0, 10, 3, -1},
      {"abcabc", 'c', 2, -1, -1}, {unterminated, 'b', 4, 1, -1}, {unterminated, 'z', 4, -1, -1},
  };
  for (const auto& c : kCases) {
    char* f = q_sized_strchr(c.s, c.c, c.size);
    // The backward search differs from the forward one in two ways: it doesn't find the terminator
    // when asked for 0, and without a terminator inside the size it gives null even though 'b' is
    // there.
    char* l = q_sized_strrchr(c.s, c.c, c.size);
    EXPECT_EQ(f ? (int)(f - c.s) : -1, c.first) << c.s << " " << c.c << " " << c.size;
    EXPECT_EQ(l ? (int)(l - c.s) : -1, c.last) << c.s << " " << c.c << " " << c.size;
  }
}

TEST(Strings, Strstr) {
  struct Case { const char* text; const char* pat; int size; int at; };
  static const Case kCases[] = {
      {"hello world", "world", 12, 6}, {"hello world", "world", 10, -1}, {"hello", "", 6, -1},
      {"hello", nullptr, 6, -1},      {"hello", "lo", 0, -1},           {"ab\0cd", "cd", 6, -1},
      {"aaa", "aa", 4, 0},
  };
  for (const auto& c : kCases) {
    // The match must lie wholly inside the size. "world" spans indexes 6 to 10 of the text, so
    // size 12 finds it and size 10 doesn't. An empty pattern finds nothing here, unlike the
    // standard strstr.
    char* r = q_sized_strstr(c.text, c.pat, c.size);
    EXPECT_EQ(r ? (int)(r - c.text) : -1, c.at) << c.text << " " << (c.pat ? c.pat : "null");
  }
}

TEST(Strings, BlankFinding) {
  struct Case { const char* s; int size; int first; int last; };
  static const Case kCases[] = {
      {"  ab c  ", 9, 2, 5}, {"abc", 4, 0, 2}, {"   ", 4, 3, 0}, {"x", 2, 0, 0},
  };
  for (const auto& c : kCases) {
    // For a text of blanks only, the forward search stops on the terminator (offset 3 for three
    // blanks) while the backward one ends on the first character (offset 0).
    EXPECT_EQ(q_sized_first_find_str(c.s, c.size) - c.s, c.first) << c.s;
    EXPECT_EQ(q_sized_last_find_str(c.s, c.size) - c.s, c.last) << c.s;
  }
  sim::ConsoleCapture cap;
  // Without a terminator there is no place to stop on, so the result is null instead of the end of
  // the text.
  char blanks[3] = {' ', ' ', ' '};
  EXPECT_EQ(q_sized_first_find_str(blanks, 3), nullptr);
  EXPECT_EQ(q_sized_first_find_str("a", 0), nullptr);
  const char* empty = "";
  EXPECT_EQ(q_sized_last_find_str(empty, 4), empty);
  EXPECT_TRUE(banner(cap.text()));
}

TEST(Strings, AsciiAndCheck) {
  // The ascii and check columns are separate verdicts: a text may pass the first and fail the
  // second, as the row with the inner tab does.
  struct Case { const char* s; int ascii; int check; const char* after; };
  static const Case kCases[] = {
      {"Hello, World!", 1, 1, "Hello, World!"},
      {"  tab\there  ", 1, 0, "bad"},      // a tab between the words is not printable
      {"   ", 1, 1, "   "},
      {"", 1, 1, ""},
      {"caf\xc3\xa9", 0, 0, "bad"},
      {"ok\x01", 0, 0, "bad"},
      {"\t line \r\n", 1, 1, "\t line \r\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(q_sized_ascii_str(c.s, 32), c.ascii) << c.s;
    char buf[32];
    // A failed check overwrites its argument with the replacement, so it works on a copy and the
    // table's literal stays untouched. Whitespace around the text is accepted and isn't trimmed
    // away.
    std::strcpy(buf, c.s);
    EXPECT_EQ(q_sized_check_str(buf, sizeof buf, "bad"), c.check) << c.s;
    EXPECT_STREQ(buf, c.after);
  }
  char buf[8] = "x\x02y";
  EXPECT_EQ(q_sized_check_str(buf, sizeof buf, nullptr), 0);
  EXPECT_STREQ(buf, "x\x02y");  // no replacement given: left as it is
}

TEST(Strings, SkipDigitAndDec2) {
  EXPECT_STREQ(q_sized_str_skip_digit("123ab", 10, 8), "ab");
  // In base 16 the letters a to f count as digits in either case, so the skip ends at g.
  EXPECT_STREQ(q_sized_str_skip_digit("12aBg", 16, 8), "g");
  EXPECT_STREQ(q_sized_str_skip_digit("", 10, 8), "");
  struct Case { int value; int width; const char* text; int rc; };
  static const Case kCases[] = {
      {7, 2, "07", 0}, {42, 2, "42", 0}, {5, 4, "0005", 0}, {0, 1, "0", 0},
      {123, 2, "23", -1},   // a digit lost is a failure
      {2024, 2, "24", -1}, {0, 0, "", 0},
  };
  for (const auto& c : kCases) {
    char buf[8];
    // The width is the number of digits, and the buffer needs one byte more. Short values are
    // padded with zeros; for long ones the low digits are kept, so 123 in width 2 writes "23" and
    // returns -1.
    EXPECT_EQ(q_sized_dec2_str(c.value, buf, c.width), c.rc) << c.value;
    EXPECT_STREQ(buf, c.text);
  }
  char buf[4];
  EXPECT_EQ(q_sized_dec2_str(-1, buf, 2), -1);
}

TEST(Strings, Compare) {
  EXPECT_EQ(q_strncmp("abcX", "abcY", 3), 0);
  EXPECT_LT(q_strncmp("abcX", "abcY", 4), 0);
  std::string a(1100, 'a'), b(1100, 'a');
  // The only difference lies at index 1050, past the 1024 characters that are compared, so a limit
  // of 2000 still reports equality.
  b[1050] = 'b';
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_strncmp(a.c_str(), b.c_str(), 2000), 0);  // capped at 1024
  EXPECT_TRUE(banner(cap.text()));
  struct Case { const char* a; const char* b; int n; int r; };
  static const Case kCases[] = {{"abcd", "abcd", 4, 0}, {"abcd", "abXd", 4, 2}, {"Xbcd", "abcd", 4, 4},
                                {"abcd", "abcX", 3, 0}};
  // The result is the count of bytes from the first difference to the end, not an ordering: "abcd"
  // and "abXd" differ at index 2 of 4, giving 2, and a difference at index 0 gives 4.
  for (const auto& c : kCases) EXPECT_EQ(q_strbcmp(c.a, c.b, c.n), c.r) << c.a << c.b;
}

TEST(Strings, SpanSetsAndSep) {
  EXPECT_EQ(q_strspn("  \tx", " \t"), 3);
  EXPECT_EQ(q_strcspn("key=value", "=:"), 3);
  EXPECT_STREQ(q_strpbrk("key=value", ":="), "=value");
  EXPECT_EQ(q_strpbrk("key", ":="), nullptr);
  // This must be a writable array, because the separators are replaced by terminators as the
  // fields are split off.
  char text[] = "a,b;;c";
  char* cur = text;
  const char* expect[] = {"a", "b", "", "c"};
  // Two separators in a row produce an empty field instead of being merged. After the last field
  // the cursor becomes null, which is how a caller's loop ends.
  for (const char* e : expect) EXPECT_STREQ(q_strsep(&cur, ",;"), e);
  EXPECT_EQ(cur, nullptr);
  EXPECT_EQ(q_strsep(&cur, ","), nullptr);
  EXPECT_EQ(q_strsep(nullptr, ","), nullptr);
}

TEST(Strings, Strtol) {
  // The end column is the offset where parsing stopped; 0 means that no number was found, even if
  // blanks or a sign came first.
  struct Case { const char* text; int base; long value; int end; bool overflow; };
  static const Case kCases[] = {
      {"  -0x1A", 0, -26, 7, false},
      {"99999999999", 10, 2147483647L, 11, true},
      {"-99999999999", 10, -2147483648L, 12, true},
      {"2147483647", 10, 2147483647L, 10, false},
      {"-2147483648", 10, -2147483648L, 11, false},
      {"2147483648", 10, 2147483647L, 10, true},
      {"abc", 10, 0, 0, false},
      {"", 10, 0, 0, false},
      {"  +", 10, 0, 0, false},
      {"017", 0, 15, 3, false},
      {"019", 0, 1, 2, false},
      {"ff", 16, 255, 2, false},
      {"0XfF:", 16, 255, 4, false},
      {"zz", 36, 1295, 2, false},
      {"12", 1, 0, 0, false},
      {"12", -4, 0, 0, false},
      {"7fffffff1", 16, 2147483647L, 9, true},
  };
  for (const auto& c : kCases) {
    // The overflow is told only through errno, so a value left by an earlier row would spoil this
    // one.
    errnoSet(0);
    char* end = nullptr;
    // Overflow saturates at the 32-bit limits, and the remaining digits are still consumed:
    // "99999999999" ends at 11. In base 0 a leading 0 means octal, so "019" stops before the 9
    // with value 1. Base 36 makes "zz" 35 * 36 + 35 = 1295, and bases 1 and -4 convert nothing.
    EXPECT_EQ(q_strtol(c.text, &end, c.base), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.end) << c.text;
    EXPECT_EQ(errnoGet() == Q_STRTOL_OVERFLOW, c.overflow) << c.text;
  }
  EXPECT_EQ(q_strtol("42", nullptr, 10), 42);
  EXPECT_EQ(q_strtol(nullptr, nullptr, 10), 0);
}

TEST(Strings, Compress) {
  struct Case { const char* in; std::string out; };
  const Case kCases[] = {
      {"a\\nb", "a\nb"},         {"\\t\\r\\f\\b", "\t\r\f\b"}, {"\\101\\1012", "AA2"},
      {"\\0x", std::string("\0x", 2)}, {"q\\\"", "q\""},    {"end\\", "end"},
      {"\\\\", "\\"},             {"\\8", "8"},
  };
  for (const auto& c : kCases) {
    // An octal escape takes at most three digits, so "\\1012" decodes to 'A' followed by a plain
    // '2'. A lone backslash at the end is dropped, and one before an ordinary character such as 8
    // just disappears.
    char* r = q_strcompress(c.in);
    ASSERT_NE(r, nullptr);
    size_t len = c.out.size();
    // The comparison goes by length because decoding "\\0x" puts a zero byte in the middle of the
    // result.
    EXPECT_EQ(std::string(r, len), c.out) << c.in;
    EXPECT_EQ(r[len], '\0');
    q_free(r);
  }
  // a source longer than 1024 characters is decoded no further than that
  std::string longer(1030, 'L');
  char* r = q_strcompress(longer.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::strlen(r), 1024u);
  q_free(r);
  EXPECT_EQ(q_strcompress(nullptr), nullptr);
}

TEST(Strings, ConcatAndPrintf) {
  // The argument list ends at the first null, which needs the cast: a bare null constant in a
  // variadic call need not be passed as a pointer.
  char* s = q_strconcat("a", "bc", "", "d", (char*)nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abcd");
  q_free(s);
  std::string big(1500, 'x');
  s = q_strconcat(big.c_str(), "!", (char*)nullptr);
  // Each part is cut on its own: 1024 of the 1500 characters plus the "!" make 1025.
  EXPECT_EQ(std::strlen(s), 1025u);
  q_free(s);
  // A null first argument gives null, not an empty string.
  EXPECT_EQ(q_strconcat(nullptr, "a", (char*)nullptr), nullptr);
  // The functions under test take a va_list, so these lambdas turn ordinary arguments into one.
  // The list can be walked once only, so the bound and the copy each start their own.
  auto dup = [](const char* f, ...) {
    va_list ap;
    va_start(ap, f);
    char* r = q_strdup_vprintf(f, ap);
    va_end(ap);
    return r;
  };
  auto bound = [](const char* f, ...) {
    va_list ap;
    va_start(ap, f);
    size_t n = q_printf_string_upper_bound(f, ap);
    va_end(ap);
    return n;
  };
  // "123-ab" has 6 characters, and the terminator makes 7.
  EXPECT_EQ(bound("%d-%s", 123, "ab"), 7u);
  char* d = dup("%d-%s", 123, "ab");
  EXPECT_STREQ(d, "123-ab");
  q_free(d);
}

TEST(Strings, SimpleGrep) {
  struct Case { const char* patterns; const char* text; int match; };
  // A single star stops at a slash and a double one crosses it, so "*.ini" misses "logs/x.ini" and
  // "**.ini" matches. The pattern has to cover the whole text, '?' needs a character, and an empty
  // alternative as in "x|" matches the empty text.
  static const Case kCases[] = {
      {"*.ini|*.bin", "system.ini", 1},  {"*.ini|*.bin", "qstr.bin", 1},
      {"*.ini|*.bin", "image.png", 0},   {"*.ini", "logs/x.ini", 0},
      {"**.ini", "logs/x.ini", 1},       {"logs/*.txt", "logs/a.txt", 1},
      {"log_tt_msg_?.txt", "log_tt_msg_1.txt", 1}, {"?", "", 0},
      {"a*", "a", 1},                    {"*", "", 1},
      {"abc", "abcd", 0},                {"", "", 1},
      {"x|", "", 1},                     {"a*b*c", "aXbYbZc", 1},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(q_str_simple_grep(c.patterns, c.text), c.match) << c.patterns << " " << c.text;
}

TEST(Strings, Clipping) {
  struct Case { const char* in; int size; const char* out; };  // out null: the clip fails
  static const Case kCases[] = {
      {"  ab  ", 16, "ab"}, {"     ", 16, ""},   {"ab", 16, "ab"}, {"", 16, ""},
      {"\t a b \r\n", 16, "a b"}, {"   ", 4, nullptr},  // all size - 1 looked at are blank
      {" x", 2, nullptr},
  };
  for (const auto& c : kCases) {
    char buf[16];
    std::strcpy(buf, c.in);
    char* r = q_strclip(buf, c.size);
    if (!c.out) {
      EXPECT_EQ(r, nullptr) << '"' << c.in << '"';
    } else {
      // Success returns the start of the buffer, so the clipped text has been moved to the front
      // rather than pointed at.
      ASSERT_EQ(r, buf) << '"' << c.in << '"';
      EXPECT_STREQ(buf, c.out);
    }
  }
  char one[8] = "a   ";
  // Both inputs have three trailing blanks and the same size of 3. In "ab   " the two characters
  // that fit before a terminator are text; here the second one is already a blank.
  EXPECT_EQ(q_strlclip(one, 3), nullptr);  // two terminators were the whole budget
  char three[8] = "ab   ";
  EXPECT_EQ(q_strlclip(three, 3), three);
  EXPECT_STREQ(three, "ab");
  char two[8] = "  ab";
  // Only leading blanks go here, and the text again moves to the start of the buffer.
  EXPECT_EQ(q_strfclip(two, 8), two);
  EXPECT_STREQ(two, "ab");
}

TEST(Strings, CharacterClasses) {
  struct Case { int c; uint16_t mask; };
  static const Case kCases[] = {
      {'a', Q_ASCII_ALNUM | Q_ASCII_ALPHA | Q_ASCII_GRAPH | Q_ASCII_LOWER | Q_ASCII_PRINT | Q_ASCII_XDIGIT},
      {'Z', Q_ASCII_ALNUM | Q_ASCII_ALPHA | Q_ASCII_GRAPH | Q_ASCII_PRINT | Q_ASCII_UPPER},
      {'7', Q_ASCII_ALNUM | Q_ASCII_DIGIT | Q_ASCII_GRAPH | Q_ASCII_PRINT | Q_ASCII_XDIGIT},
      {' ', Q_ASCII_PRINT | Q_ASCII_SPACE},
      {'\t', Q_ASCII_CNTRL | Q_ASCII_SPACE},
      {'\v', Q_ASCII_CNTRL},  // vertical tab is no whitespace
      {'!', Q_ASCII_GRAPH | Q_ASCII_PRINT | Q_ASCII_PUNCT},
      {0x7F, Q_ASCII_CNTRL},
      {0x80, 0},
      {0xFF, 0},
  };
  // The whole mask is compared, so a class bit too many fails as well as a missing one. The index
  // is the byte value 0 to 255; a signed char has to be converted first, or values from 0x80 up
  // would index below the table.
  for (const auto& c : kCases) EXPECT_EQ(q_ascii_tbl[c.c], c.mask) << c.c;
}

TEST(Strings, NotProvidedOperationsReport) {
  // These two operations exist but do no work: they return null, even for a substring that is
  // present, and an assertion is printed.
  sim::ConsoleCapture cap;
  char s[] = "a b";
  EXPECT_EQ(q_sized_strrstr("abc", "b", 4), nullptr);
  EXPECT_EQ(q_strtok(s, " "), nullptr);
  EXPECT_TRUE(banner(cap.text()));
}

class StringsTraced : public ManualClockTest {};

TEST_F(StringsTraced, UnterminatedSearchWarns) {
  ASSERT_EQ(q_mesgs_init(), 0);
  q_mesgs_set_msg_class(0);
  // Settling before the capture opens keeps startup messages out of the exact comparison below.
  settle();
  sim::ConsoleCapture cap;
  char raw[3] = {'a', 'b', 'c'};
  EXPECT_EQ(q_sized_strchr(raw, 'z', 3), nullptr);
  // The text is read only after settling again, so that the warning has had time to reach the
  // console.
  settle();
  EXPECT_EQ(cap.text(), "Warning!! string is too long!!\n");
}

}  // namespace
