// Overlap-safe moves, the in-memory line reader and value packing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/common-qlib/util/q_miscell.h"

namespace {

TEST(Miscell, MemmoveHandlesOverlapBothWays) {
  // Offsets into the twelve letters, and the whole text expected after the move.
  struct Case { int dst; int src; int n; const char* expect; };
  // In the first case a plain forward copy would read bytes it had already overwritten and give
  // "ababababijkl"; the right result needs the end moved first. The second case overlaps the other
  // way round.
  static const Case kCases[] = {
      {2, 0, 6, "ababcdefijkl"},  // source below destination
      {0, 2, 6, "cdefghghijkl"},  // source above destination
      {0, 6, 6, "ghijklghijkl"},  // apart
      {3, 3, 4, "abcdefghijkl"},
      {1, 0, 0, "abcdefghijkl"},
  };
  for (const auto& c : kCases) {
    char buf[13] = "abcdefghijkl";
    EXPECT_EQ(q_memmove(buf + c.dst, buf + c.src, (size_t)c.n), buf + c.dst);
    EXPECT_STREQ(buf, c.expect) << c.dst << "<-" << c.src;
  }
}

// A line keeps its newline, and the count returned includes it. An empty result with 0 comes at
// the end of the text, but also with size 2, which leaves room for no character, so the cursor
// stays on "xy" both times.
TEST(Miscell, ReadLineBufCopiesOneLineAtATime) {
  struct Case { const char* text; int size; std::vector<std::string> lines; };
  static const Case kCases[] = {
      {"a\nbc\n\nd", 16, {"a\n", "bc\n", "\n", "d", ""}},
      {"abcdefgh\n", 5, {"abc", "def", "gh\n", ""}},  // at most size - 2 characters
      {"xy", 2, {"", ""}},
      {"", 8, {""}},
  };
  for (const auto& c : kCases) {
    const char* cur = c.text;
    for (const auto& expect : c.lines) {
      char buf[16];
      // Filled with a visible character, so that a missing terminator shows up as a wrong string.
      std::memset(buf, '#', sizeof buf);
      int n = q_read_line_buf(&cur, buf, c.size);
      EXPECT_EQ(std::string(buf), expect) << c.text;
      EXPECT_EQ(n, (int)expect.size());
    }
  }
  char text[] = "one\ntwo";
  char* cur = text;  // a cursor into a changeable text works the same
  char buf[8];
  // The four characters are "one" and its newline; the cursor is left on the start of the next
  // line.
  EXPECT_EQ(q_read_line_buf(&cur, buf, sizeof buf), 4);
  EXPECT_STREQ(cur, "two");
}

// Values fill each byte from the high bits down, and unused bits are set to ones. With width 2 the
// values 0, 1, 2 give 00 01 10 11, which is 0x1B. A value of all ones therefore marks the end, and
// a last byte that is exactly full gets no end mark.
TEST(Miscell, NibblePack) {
  struct Case { int width; std::vector<uint8_t> values; std::vector<uint8_t> bytes; };
  static const Case kCases[] = {
      {4, {1, 2, 3}, {0x12, 0x3F}},
      {4, {1, 2}, {0x12}},
      {4, {1, 15, 2}, {0x1F}},              // 15 ends the packing
      {4, {1, 2, 15}, {0x12, 0xFF}},
      {4, {}, {0xFF}},
      {2, {0, 1, 2}, {0x1B}},
      {2, {0, 1, 2, 0, 1}, {0x18, 0x7F}},
      {1, {0, 0, 0, 0, 0, 0, 0, 0}, {0x00}},
      {1, {0, 1}, {0x7F}},                   // with width 1 only 0 is a value
      {8, {9, 254}, {0x09, 0xFE}},
      {8, {9, 255, 3}, {0x09, 0xFF}},
  };
  for (const auto& c : kCases) {
    uint8_t out[8];
    // A fill that differs from the expected bytes, so a write past the packed data can be seen.
    std::memset(out, 0xAA, sizeof out);
    ASSERT_EQ(q_nibble_pack(out, c.width, c.values.data(), (int)c.values.size()), 0);
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(out[i], c.bytes[i]) << c.width << " " << i;
    EXPECT_EQ(out[c.bytes.size()], 0xAA) << "nothing behind the packed bytes";
  }
}

// The count decides how many values are read, not the end mark: 0x12, 0x3F with width 4 gives 1,
// 2, 3 and also the 15. With width 1, five values are taken from 0xA0 and its last three bits are
// left unread.
TEST(Miscell, NibbleUnpackReversesPack) {
  struct Case { int width; std::vector<uint8_t> bytes; std::vector<uint8_t> values; };
  static const Case kCases[] = {
      {4, {0x12, 0x3F}, {1, 2, 3, 15}},
      {2, {0x1B}, {0, 1, 2, 3}},
      {1, {0xA0}, {1, 0, 1, 0, 0}},
      {8, {7, 8}, {7, 8}},
  };
  for (const auto& c : kCases) {
    uint8_t out[16] = {};
    ASSERT_EQ(q_nibble_unpack(c.bytes.data(), c.width, out, (int)c.values.size()), 0);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(out[i], c.values[i]) << c.width << " " << i;
  }
}

// The widths that work are 1, 2, 4 and 8, those that divide a byte evenly. Any other width, or a
// null pointer, gives -1.
TEST(Miscell, BadWidthsAndPointersAreRefused) {
  uint8_t v[2] = {1, 2}, out[2];
  for (int w : {0, 3, 5, 16, -4}) {
    EXPECT_EQ(q_nibble_pack(out, w, v, 2), -1) << w;
    EXPECT_EQ(q_nibble_unpack(v, w, out, 2), -1) << w;
  }
  EXPECT_EQ(q_nibble_pack(nullptr, 4, v, 2), -1);
  EXPECT_EQ(q_nibble_pack(out, 4, nullptr, 2), -1);
  EXPECT_EQ(q_nibble_unpack(nullptr, 4, out, 2), -1);
}

}  // namespace
