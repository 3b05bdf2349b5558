// The interpreter of the PBX's display commands on the 2 x 25 cells: every
// command byte 0x00-0x1F as a row of one table (stream, both lines, write
// and shown cursor, result), the positions' ranges, texts cut at the room
// left and at the end of the data, and two-byte characters never split.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"
#include "common/common-debug/q_mesgs.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {

// A line as shown: each cell's character, a double-byte cell's two bytes.
std::string shown(const QCmLcdCell* cells) {
  std::string s;
  for (int i = 0; i < Q_LCD_COLUMNS; ++i) {
    // An attribute of 0x80 or more is the first byte of a two-byte character and `ch` is the
    // second, so such a cell adds two bytes to the string but fills one column.
    if (cells[i].attr >= 0x80) s += (char)cells[i].attr;
    s += (char)cells[i].ch;
  }
  return s;
}
// The text padded with blanks to 24 one-byte cells.
std::string line(const std::string& t, int double_cells = 0) {
  // The padding counts cells, not bytes. "A" with two double-byte characters is 5 bytes but 3
  // cells, so it gets 21 blanks.
  return t + std::string((size_t)(Q_LCD_COLUMNS - ((int)t.size() - double_cells)), ' ');
}
std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct Case {
  const char* what;
  std::string stream;
  std::string line1, line2;  // empty: all blank
  uint32_t cursor;
  int32_t shown_cursor;
  int result;
};

const std::string k16 = "ABCDEFGHIJKLMNOP";
// Each is one character of two bytes and fills a single cell.
const std::string kHan1 = "\xB0\xA1", kHan2 = "\xB0\xA2", kHan3 = "\xB0\xA3";

// Literals are split after a hex escape so that a following letter such as A or B is not read as
// another hex digit. A stream with a zero byte inside gives its length explicitly, because the
// string would otherwise end there. Counts after 0x08 and 0x1E are in bytes while the cursor moves
// in cells: 0x1E with count 5 over "A" and two double-byte characters ends at cursor 3.
const Case kCases[] = {
    {"00 ends the stream", std::string("\x08\x01" "A" "\x00\x08\x01" "B", 7), "A", "", 1, 1, 0},
    {"01 clears both lines", "\x08\x01" "A\x1D\x10\x08\x01" "B\x01", "", "", 0, 0, 0},
    {"02 clears line 1", "\x08\x01" "A\x1D\x10\x08\x01" "B\x02", "", "B", 0, 0, 0},
    {"03 clears line 2", "\x08\x01" "A\x1D\x10\x08\x01" "B\x03", "A", "", 16, 16, 0},
    {"04 is unknown and takes no operand", "\x04\x08\x01Z", "Z", "", 1, 1, 0},
    {"05 is unknown and takes no operand", "\x05\x08\x01Z", "Z", "", 1, 1, 0},
    {"06 shifts left at p", "\x08\x04" "ABCD\x06\x01", "ACD", "", 4, 4, 0},
    {"07 shifts right at p", "\x08\x03" "ABC\x07\x01", "A BC", "", 1, 3, 0},
    {"08 writes one-byte text", "\x01\x08\x03" "ABC", "ABC", "", 3, 3, 0},
    {"09 is ignored", "\x08\x01" "A\x09\x08\x01" "B", "AB", "", 2, 2, 0},
    {"0A is ignored", "\x08\x01" "A\x0A\x08\x01" "B", "AB", "", 2, 2, 0},
    {"0B is ignored", "\x08\x01" "A\x0B\x08\x01" "B", "AB", "", 2, 2, 0},
    {"0C blanks p and moves on", "\x08\x10" + k16 + "\x0C\x0F", "ABCDEFGHIJKLMNO", "", 16, 16, 0},
    {"0D is ignored", "\x08\x01" "A\x0D\x08\x01" "B", "AB", "", 2, 2, 0},
    {"0E is ignored", "\x08\x01" "A\x0E\x08\x01" "B", "AB", "", 2, 2, 0},
    {"0F is ignored", "\x08\x01" "A\x0F\x08\x01" "B", "AB", "", 2, 2, 0},
    {"10 is ignored", "\x08\x01" "A\x10\x08\x01" "B", "AB", "", 2, 2, 0},
    {"11 is ignored", "\x08\x01" "A\x11\x08\x01" "B", "AB", "", 2, 2, 0},
    {"12 is ignored", "\x08\x01" "A\x12\x08\x01" "B", "AB", "", 2, 2, 0},
    {"13 is ignored", "\x08\x01" "A\x13\x08\x01" "B", "AB", "", 2, 2, 0},
    {"14 hides the cursor", "\x16\x14\x08\x01" "A", "A", "", 1, 1, 0},
    {"15 hides the cursor", "\x16\x15", "", "", 0, 0, 0},
    {"16 shows the cursor", "\x14\x16", "", "", 0, 0, 0},
    {"17 shows the cursor", "\x14\x17", "", "", 0, 0, 0},
    {"18 is ignored", "\x08\x01" "A\x18\x08\x01" "B", "AB", "", 2, 2, 0},
    {"19 steps the shown cursor back", "\x1D\x05\x19", "", "", 5, 4, 0},
    {"1A steps the shown cursor on", "\x1D\x05\x1A", "", "", 5, 6, 0},
    {"1B steps the shown cursor back", "\x1D\x05\x1B\x1B", "", "", 5, 3, 0},
    {"1C steps the shown cursor on", "\x1D\x05\x1C", "", "", 5, 6, 0},
    {"1D moves the write cursor", "\x1D\x12\x08\x01" "C", "", "  C", 19, 19, 0},
    {"1E writes mixed text", "\x1E\x05" "A" + kHan1 + kHan2, "A" + kHan1 + kHan2, "", 3, 3, 0},
    {"1F clears and ends without an indication", "\x08\x01" "A\x1F\x08\x01" "B", "", "", 0, 1, -1},
    {"FF ends the stream", "\x08\x01" "A\xFF\x08\x01" "B", "A", "", 1, 1, 0},
    // positions and ranges
    {"line 1 columns 16-23 from 64", "\x1D\x40\x08\x02XY", std::string(16, ' ') + "XY", "", 66, 66, 0},
    {"line 2 columns 16-23 from 80", "\x1D\x50\x08\x02XY", "", std::string(16, ' ') + "XY", 82, 82, 0},
    {"37 is no position", "\x1D\x05\x1D\x25", "", "", 5, 5, 0},
    {"one-byte text runs on into columns 16-23", "\x1D\x0A\x08\x0E" "ABCDEFGHIJKLMN", std::string(10, ' ') + "ABCDEFGHIJKLMN", "",
     24, 24, 0},
    {"one-byte text is cut at column 23", "\x08\x1E" "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWX", "",
     24, 24, 0},
    {"one-byte text from 70 has two columns", "\x1D\x46\x08\x03XYZ", std::string(22, ' ') + "XY", "", 72, 72, 0},
    {"text at no position moves the cursor only", "\x1D\x05\x0C\x20\x08\x03XYZ", "", "", 36, 36, 0},
    {"0C at no position writes nothing", "\x0C\x30", "", "", 49, 49, 0},
    {"mixed text from 14 runs on into line 2", "\x1D\x0E\x1E\x06" + kHan1 + kHan2 + kHan3,
     std::string(14, ' ') + kHan1 + kHan2, kHan3, 17, 17, 0},
    {"mixed text on line 2 stops at column 15", "\x1D\x14\x1E\x0F" "ABCDEFGHIJKLMNO", "", "    ABCDEFGHIJKL", 32,
     32, 0},
    {"mixed text beyond line 2's column 23 is dropped", "\x1E\x2D" + k16 + "abcdefghijklmnopqrstuvwxyz012", k16,
     "abcdefghijklmnopqrstuvwx", 45, 45, 0},
    {"mixed text at 64 places nothing", "\x1D\x40\x1E\x01Q", "", "", 64, 64, 0},
    {"shown cursor stays at 31", "\x1D\x1F\x1C\x1C", "", "", 31, 31, 0},
    {"shown cursor reaches 71 from 70 and stays", "\x1D\x46\x1C\x1C\x1C", "", "", 70, 71, 0},
    {"shown cursor back from 64 is 31", "\x1D\x40\x19", "", "", 64, 31, 0},
    {"shown cursor back from 0 stays 0", "\x19\x19", "", "", 0, 0, 0},
    {"shown cursor on from 87 stays", "\x1D\x57\x1A", "", "", 87, 87, 0},
    {"shift left on line 2 follows the cursor's line", "\x1D\x10\x08\x03" "ABC\x06\x10", "", "BC", 19, 19, 0},
    {"shift left at a column beyond 23 does nothing", "\x08\x02" "AB\x06\x30", "AB", "", 2, 2, 0},
    {"shift right on line 1 columns 16-23", "\x1D\x40\x08\x02XY\x07\x40", std::string(17, ' ') + "XY", "", 64, 66,
     0},
    {"shift right drops the last cell", std::string("\x08\x18" "ABCDEFGHIJKLMNOPQRSTUVWX\x07\x00", 28),
     " ABCDEFGHIJKLMNOPQRSTUVW", "", 0, 24, 0},
    // the end of the data
    {"a stream without an end byte stops at the end of the data", "\x08\x02" "AB", "AB", "", 2, 2, 0},
    {"a text is cut at the end of the data", "\x08\x05" "AB", "AB", "", 2, 2, 0},
    {"a missing operand ends the stream", "\x1D\x05\x1D", "", "", 5, 5, 0},
    {"a text count at the end of the data ends the stream", "\x08", "", "", 0, 0, 0},
    {"a first byte at the end of a mixed text is dropped", "\x1E\x02" "A\xB0" "A", "A", "", 1, 1, 0},
    {"a mixed text cut at the end of the data keeps whole pairs", "\x1E\x04" "A" + kHan1 + "\xB0", "A" + kHan1, "",
     2, 2, 0},
};

// Lets a failing row show its description instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The parser keeps its state in two places: the cells and the write cursor in the QCm, the shown
// cursor and its visibility in the globals gbLcdCursor and giLcdCursorPos. The globals outlive the
// handle, so SetUp resets them too; otherwise a row would start from the cursor the previous one
// left.
class LcdParser : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    cm = std::make_unique<QCm>();
    // Zeroing comes first and gives the cell behind the 24 columns the zero that the stream test
    // expects to find again. Clearing the lines then puts in the blanks with which the expected
    // texts are padded.
    std::memset(cm.get(), 0, sizeof(QCm));
    _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
    _q_cm_2lcd_clear_line(cm->lcd[1], Q_LCD_LINE_BYTES);
    gbLcdCursor = 0;
    giLcdCursorPos = 0;
  }
  std::unique_ptr<QCm> cm;
};

TEST_P(LcdParser, InterpretsTheStream) {
  const Case& c = GetParam();
  // The conversion goes by the string's length, so zero bytes within a stream reach the parser.
  std::vector<uint8_t> s = bytes(c.stream);
  // the data sits in a buffer of exactly its size: no byte beyond it is read
  std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size() + 1]);
  std::memcpy(exact.get(), s.data(), s.size());
  EXPECT_EQ(q_cm_2lcd_parser(cm.get(), exact.get(), (int)s.size()), c.result) << c.what;
  // Counts the bytes of 0x80 and above and halves them, which gives the number of double-byte
  // cells because the expected texts hold whole pairs only.
  auto doubles = [](const std::string& t) {
    int n = 0;
    for (unsigned char ch : t) n += ch >= 0x80;
    return n / 2;
  };
  EXPECT_EQ(shown(cm->lcd[0]), line(c.line1, doubles(c.line1))) << c.what;
  EXPECT_EQ(shown(cm->lcd[1]), line(c.line2, doubles(c.line2))) << c.what;
  // lcd_flag holds the write cursor, where the next text goes; the shown cursor is kept apart and
  // may differ, as after 0x19.
  EXPECT_EQ(cm->lcd_flag, c.cursor) << c.what;
  EXPECT_EQ(giLcdCursorPos, c.shown_cursor) << c.what;
  // the zero cell after the 24 columns is never written
  EXPECT_EQ(cm->lcd[0][24].attr | cm->lcd[0][24].ch | cm->lcd[1][24].attr | cm->lcd[1][24].ch, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Commands, LcdParser, ::testing::ValuesIn(kCases));

TEST_F(LcdParser, TheCursorWordsFollowTheShowAndHideCommands) {
  // The table has no column for gbLcdCursor, so the effect of showing and hiding is checked here.
  // Hiding comes second, when the word is 1, so that its 0 cannot be left over from SetUp.
  const uint8_t on[] = {0x16, 0x00}, off[] = {0x15, 0x00};
  q_cm_2lcd_parser(cm.get(), on, sizeof on);
  EXPECT_EQ(gbLcdCursor, 1u);
  q_cm_2lcd_parser(cm.get(), off, sizeof off);
  EXPECT_EQ(gbLcdCursor, 0u);
}

TEST_F(LcdParser, TheDisplayPersistsBetweenMessagesAnd1FKeepsTheShownCursor) {
  const uint8_t first[] = {0x01, 0x08, 0x02, 'H', 'I', 0x00};
  // This message sets no position, so '!' lands in column 2 only if the write cursor was kept from
  // the first message.
  const uint8_t second[] = {0x08, 0x01, '!'};
  ASSERT_EQ(q_cm_2lcd_parser(cm.get(), first, sizeof first), 0);
  ASSERT_EQ(q_cm_2lcd_parser(cm.get(), second, sizeof second), 0);
  EXPECT_EQ(shown(cm->lcd[0]), line("HI!"));
  const uint8_t clear[] = {0x1F};
  EXPECT_EQ(q_cm_2lcd_parser(cm.get(), clear, sizeof clear), -1);
  EXPECT_EQ(shown(cm->lcd[0]), line(""));
  // The write cursor goes back to 0 with the cleared lines, although the result is -1: that value
  // does not mean the stream had no effect.
  EXPECT_EQ(cm->lcd_flag, 0u);
  EXPECT_EQ(giLcdCursorPos, 3) << "0x1F leaves the shown cursor";
}

TEST_F(LcdParser, MissingHandleOrStreamIsRefused) {
  const uint8_t s[] = {0x00};
  EXPECT_EQ(q_cm_2lcd_parser(nullptr, s, 1), -1);
  EXPECT_EQ(q_cm_2lcd_parser(cm.get(), nullptr, 1), -1);
  EXPECT_EQ(_q_cm_2lcd_position(nullptr, 1), -1);
  EXPECT_EQ(_q_cm_2lcd_position(cm.get(), 40), -1);
}

// The parser's traces belong to the call manager's trace module (16), not
// the default one.
class LcdParserTrace : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    ASSERT_EQ(q_mesgs_init(), 0);
    settle();
  }
};

TEST_F(LcdParserTrace, AnUnknownCommandIsTracedByTheCallManagersModule) {
  struct Case {
    int cm_level, default_level;
    bool traced;
  };
  // The trace appears when module 16 is at level 2 or 4 and not at 0 or 1. The second and third
  // rows raise module 0 instead, which must make no difference.
  const Case cases[] = {{2, 0, true}, {0, 2, false}, {1, 4, false}, {4, 0, true}};
  auto cm = std::make_unique<QCm>();
  std::memset(cm.get(), 0, sizeof(QCm));
  const uint8_t unknown[] = {0x7F, 0x00};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cm_level) + "/" + std::to_string(c.default_level));
    // The range also covers modules 16 and 0, so it has to be set before the two single levels; it
    // also clears what the previous row left.
    ASSERT_EQ(q_mesgs_set_level("0-49", 0), 0);
    ASSERT_EQ(q_mesgs_set_level("16", c.cm_level), 0);
    ASSERT_EQ(q_mesgs_set_level("0", c.default_level), 0);
    sim::ConsoleCapture cap;
    q_cm_2lcd_parser(cm.get(), unknown, sizeof unknown);
    // Gives pending output the chance to reach the console before the captured text is read.
    settle();
    EXPECT_EQ(cap.text().find("UnKnown LCD Cmd[7f]") != std::string::npos, c.traced) << cap.text();
  }
}

TEST(LcdStrings, CharacterCountsNeverSplitAPair) {
  // The bytes are a single, a pair, another single and a first byte with nothing after it.
  const uint8_t t[] = {'A', 0xB0, 0xA1, 'B', 0xB0};
  EXPECT_EQ(_q_cm_2lcd_get_str_length(t, 5), 3) << "the lone first byte is no character";
  EXPECT_EQ(_q_cm_2lcd_get_str_length(t, 4), 3);
  // With a length of 2 the pair is cut after its first byte, so only the 'A' counts; with 4 the
  // pair is whole and the count is 3.
  EXPECT_EQ(_q_cm_2lcd_get_str_length(t, 2), 1);
  EXPECT_EQ(_q_cm_2lcd_check_2byte(t), 0);
  // The check looks at the character that starts at the given address, here the pair behind the
  // 'A'.
  EXPECT_EQ(_q_cm_2lcd_check_2byte(t + 1), 1);
}

}  // namespace
