// The flash writer: line buffering, erase ranges, status handling with
// injected faults, bounded waits and the error reports.
#include "bsp/flash/fwb.h"

#include <gtest/gtest.h>

#include <string>

#include "bsp/flash/flash_fixture.h"
#include "support/param_names.h"

namespace {

// Drives the flash writer on a simulated part with 128 KB blocks and judges it by the bytes in
// flash, the operation counts and the console text. FWBOpen starts a writer, FWBWriteByte collects
// bytes in a line buffer, and the line is programmed when a write moves on or at FWBClose; an
// erase ends the writer. SetUp creates the flash lock and reads the flash type before any of this.
// The parameterized cases shorten the global poll bounds and inject one fault each, and TearDown
// puts the bounds back.
class Writer : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    flash_lock_create();
    FWBGet_flash_type();
  }
  // The poll bounds are globals that outlive a test, so without this reset the 200-poll limits of
  // the status cases would carry over into later tests.
  void TearDown() override {
    FWBResetPollBounds();
    FreshFlashTest::TearDown();
  }
  static const uint8_t* at(uint32_t addr) { return flash_ptr(addr); }
  // True means that the open, each byte and the final close all succeeded. A refused byte returns
  // at once without closing the writer.
  static bool write(uint32_t addr, const std::string& bytes) {
    if (!FWBOpen(addr)) return false;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (!FWBWriteByte(addr + (uint32_t)i, (uint8_t)bytes[i])) return false;
    return FWBClose() == 1;
  }
  std::string console(const std::function<void()>& fn) {
    sim::ConsoleCapture cap;
    fn();
    sim::settle();
    return cap.text();
  }
};

// Addresses at 0x90000000 are accepted as well as those at 0xB0000000, and the next-block answer
// comes back in the 0xB range. 0x90020001 lies in the block from 0x20000 to 0x3FFFF, so the next
// one is 0xB0040000. Past the 16 MB end both calls answer 0.
TEST_F(Writer, GeometryAcceptsTheCachedView) {
  EXPECT_EQ(total_flash, 0x1000000u);
  EXPECT_EQ(FWBGetBlockSize(0xB0000000), 0x20000u);
  EXPECT_EQ(FWBGetBlockSize(0x90123456), 0x20000u);
  EXPECT_EQ(FWBGetBlockSize(0xB1000000), 0u);
  EXPECT_EQ(FWBGetNextBlock(0x90020001), 0xB0040000u);
  EXPECT_EQ(FWBGetNextBlock(0xB2000000), 0u);
}

TEST_F(Writer, SecondHalfOfALineKeepsTheFirstHalf) {
  ASSERT_TRUE(write(0xB0100000, "ABCDEFGHIJKLMNOP"));
  // This is a separate open and close on a line that is already partly programmed. The 16 bytes it
  // does not supply must not disturb what the first session stored.
  ASSERT_TRUE(write(0xB0100010, "abcdefghijklmnop"));
  EXPECT_EQ(std::string((const char*)at(0xB0100000), 32), "ABCDEFGHIJKLMNOPabcdefghijklmnop");
}

TEST_F(Writer, ALineIsProgrammedWhenTheWriterMovesOnAndAtClose) {
  ASSERT_EQ(FWBOpen(0xB0100000), 1);
  ASSERT_EQ(FWBWriteByte(0xB0100005, 'A'), 1);
  // SetUp of the base fixture cleared the statistics, so these are absolute counts: the first byte
  // is still only in the buffer.
  EXPECT_EQ(sim::flash_total_stats().programs, 0u);
  // Moving from offset 0x05 to 0x40 leaves the line and programs the one holding 'A', while 'B'
  // now waits in the buffer until the close.
  ASSERT_EQ(FWBWriteByte(0xB0100040, 'B'), 1);
  EXPECT_EQ(sim::flash_total_stats().programs, 1u);
  EXPECT_EQ(at(0xB0100005)[0], 'A');
  EXPECT_EQ(at(0xB0100040)[0], 0xFF);
  EXPECT_EQ(FWBClose(), 1);
  EXPECT_EQ(at(0xB0100040)[0], 'B');
  EXPECT_EQ(sim::flash_total_stats().programs, 2u);
  // an empty buffer closes without touching the flash
  EXPECT_EQ(FWBClose(), 1);
  EXPECT_EQ(sim::flash_total_stats().programs, 2u);
}

TEST_F(Writer, WriteWithoutAnOpenWriterStoresNothing) {
  // Zero is used as data because it would stand out against the erased 0xFF if it reached the
  // flash.
  EXPECT_EQ(FWBWriteByte(0xB0100000, 0), 0);
  ASSERT_EQ(FWBOpen(0xB0100000), 1);
  FWBErase(0xB0200000, 1, 0);  // an erase ends the writer
  EXPECT_EQ(FWBWriteByte(0xB0100000, 0), 0);
  EXPECT_EQ(FWBClose(), 0);
  EXPECT_EQ(at(0xB0100000)[0], 0xFF);
  // The address is the first one past the flash. The failed open leaves no writer behind, so the
  // byte after it is refused too.
  EXPECT_EQ(FWBOpen(0xB1000000), 0);
  EXPECT_EQ(FWBWriteByte(0xB0100000, 0), 0);
}

// The bytes x and y sit near the two ends of one block and z at the start of the next, which shows
// exactly how far each erase reaches. A length of zero returns 0 and erases nothing.
TEST_F(Writer, EraseCoversEveryBlockOfTheRange) {
  ASSERT_TRUE(write(0xB0120000, "x"));
  ASSERT_TRUE(write(0xB013FFF0, "y"));
  ASSERT_TRUE(write(0xB0140000, "z"));
  EXPECT_EQ(FWBErase(0xB0120000, 0, 0), 0);
  EXPECT_EQ(at(0xB0120000)[0], 'x');
  EXPECT_EQ(FWBErase(0xB0130000, 1, 0), 1);  // one byte: its whole block
  EXPECT_EQ(at(0xB0120000)[0], 0xFF);
  EXPECT_EQ(at(0xB013FFF0)[0], 0xFF);
  EXPECT_EQ(at(0xB0140000)[0], 'z');
  // Two bytes from 0xB013FFFF touch the last byte of one block and the first of the next, so both
  // blocks go and the printed range is b0120000 to b015ffff. The third argument turns this
  // progress text on.
  std::string out = console([] { EXPECT_EQ(FWBErase(0xB013FFFF, 2, 1), 1); });
  EXPECT_NE(out.find("FlashEraseBlock(b0120000,b015ffff);\n.."), std::string::npos) << out;
  EXPECT_EQ(at(0xB0140000)[0], 0xFF);
}

TEST_F(Writer, EraseRefusesAddressesOutsideTheFlash) {
  std::string out = console([] {
    EXPECT_EQ(FWBErase(0xB1000000, 16, 0), 0);
    // The start is valid but the last byte is not: 0xB0FFFFF0 + 0x20 - 1 = 0xB100000F, and that
    // end address is the one reported.
    EXPECT_EQ(FWBErase(0xB0FFFFF0, 0x20, 0), 0);
  });
  EXPECT_NE(out.find("Invalid flash address b1000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("invalid flash address b100000f\n"), std::string::npos) << out;
}

// Each case: what goes wrong, the operation, and what the writer reports.
struct StatusCase {
  const char* what;
  enum Op { Erase, Program } op;
  // FailOnce fails a single operation, Locked locks the block beforehand, NeverReady keeps the
  // part from becoming ready, and SlowBusy makes it busy for longer than the poll bound.
  enum Fault { FailOnce, Locked, NeverReady, SlowBusy } fault;
  // Used by FailOnce only; the other faults ignore it.
  uint16_t bits;      // injected status bits
  int result;
  // An empty string is a check of its own: the text "operation Failed" must then be absent.
  const char* report;  // console text, or "" for none
};

class WriterStatus : public Writer, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(WriterStatus, ReportsAndResult) {
  const StatusCase& c = GetParam();
  const uint32_t addr = 0xB0200000;
  // With bounds of 200 the SlowBusy setting of 1000 polls is certain to run over, and the
  // never-ready cases end quickly.
  FWBErasePolls = FWBProgramPolls = FWBBufferPolls = FWBUnlockPolls = 200;
  switch (c.fault) {
    case StatusCase::FailOnce: sim::flash_fail_operation(1, c.bits); break;
    case StatusCase::Locked: FWBLock(addr, 1); break;
    case StatusCase::NeverReady: sim::flash_set_never_ready(true); break;
    case StatusCase::SlowBusy: sim::flash_set_busy_polls(1000, 1000); break;
  }
  int result = -1;
  std::string out = console([&] {
    if (c.op == StatusCase::Erase) {
      result = FWBErase(addr, 1, 0);
    } else {
      FWBOpen(addr);
      FWBWriteByte(addr, 0x12);
      result = FWBClose();
    }
  });
  // The setting belongs to the simulator, not to this test, so it is cleared before the checks and
  // whatever the case was.
  sim::flash_set_never_ready(false);
  EXPECT_EQ(result, c.result) << c.what;
  if (*c.report) EXPECT_NE(out.find(c.report), std::string::npos) << c.what << ": " << out;
  else EXPECT_EQ(out.find("operation Failed"), std::string::npos) << c.what << ": " << out;
}

// The reported value contains the injected bits: 0x20 shows up as a0, which is 0x80 | 0x20. A
// single program error leaves no report because the retry succeeds, whereas a single erase error
// is final.
const StatusCase kStatusCases[] = {
    {"erase error bit", StatusCase::Erase, StatusCase::FailOnce, 0x20, 0,
     "Flash 'Erase Block' operation Failed: sts=000000a0\n"},
    {"erase with low programming voltage (read-back differs)", StatusCase::Erase, StatusCase::FailOnce, 0x08, 1, ""},
    {"erase of a locked block", StatusCase::Erase, StatusCase::Locked, 0, 0,
     "Flash 'Erase Block' operation Failed: sts=000000a2\n"},
    {"erase never ready", StatusCase::Erase, StatusCase::NeverReady, 0, 0,
     "Flash 'Erase Block' operation Failed: sts=eeee0001\n"},
    {"erase busy beyond the bound", StatusCase::Erase, StatusCase::SlowBusy, 0, 0,
     "Flash 'Erase Block' operation Failed: sts=eeee0001\n"},
    {"one program error is retried", StatusCase::Program, StatusCase::FailOnce, 0x10, 1, ""},
    {"program of a locked block", StatusCase::Program, StatusCase::Locked, 0, 0,
     "Flash 'Program Block' operation Failed: sts=00000092\n"},
    {"program buffer never free", StatusCase::Program, StatusCase::NeverReady, 0, 0,
     "Flash 'Program Block' operation Failed: sts=eeee0002\n"},
    {"program busy beyond the bound", StatusCase::Program, StatusCase::SlowBusy, 0, 0,
     "Flash 'Program Block' operation Failed: sts=00000001\n"},
};
INSTANTIATE_TEST_SUITE_P(Faults, WriterStatus, ::testing::ValuesIn(kStatusCases),
                         case_names([](const StatusCase& c) { return c.what; }));

TEST_F(Writer, AStatusErrorGetsOneClearAndTheFlashReadsArrayAfterwards) {
  // The fault is armed for one operation, so the first erase fails and the one at the end runs
  // normally. The 0xFFFF read in between is erased data; a part still showing its status would
  // answer something else.
  sim::flash_fail_operation(1, 0x20);
  EXPECT_EQ(FWBErase(0xB0200000, 1, 0), 0);
  // the block answers data again (read array) and a new erase succeeds
  EXPECT_EQ(flash_hw_read16(0xB0200000), 0xFFFF);
  EXPECT_EQ(FWBErase(0xB0200000, 1, 0), 1);
}

TEST_F(Writer, ProgrammingGivesUpAfterFiveAttempts) {
  FWBLock(0xB0200000, 1);
  // Taken after the lock call, so that only the programming attempts are counted.
  uint64_t before = sim::flash_operation_count();
  FWBOpen(0xB0200000);
  FWBWriteByte(0xB0200000, 1);
  EXPECT_EQ(FWBClose(), 0);
  EXPECT_EQ(sim::flash_operation_count() - before, 5u);
  // the failed line makes the next byte's write report it
  FWBOpen(0xB0200000);
  FWBWriteByte(0xB0200000, 1);
  // The write at offset 0x40 pushes out the buffered line first. That line cannot be programmed in
  // the locked block, and the error surfaces here instead of at the close.
  EXPECT_EQ(FWBWriteByte(0xB0200040, 1), 0);
}

TEST_F(Writer, LockAndUnlock) {
  EXPECT_EQ(FWBLock(0xB0200000, 0), 1);
  // 0x20001 is one byte more than a block, so the blocks at 0xB0200000 and 0xB0220000 are both
  // locked. Unlocking the second leaves the first refusing its erase.
  EXPECT_EQ(FWBLock(0xB0200000, 0x20001), 1);  // two blocks
  EXPECT_EQ(FWBErase(0xB0220000, 1, 0), 0);
  EXPECT_EQ(FWBUnLock(0xB0220000), 1);
  EXPECT_EQ(FWBErase(0xB0220000, 1, 0), 1);
  EXPECT_EQ(FWBErase(0xB0200000, 1, 0), 0);
}

}  // namespace
