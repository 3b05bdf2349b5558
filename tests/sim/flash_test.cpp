// The simulated NOR flash: its command set, programming that only clears
// bits, locked blocks, busy polls, the injected faults and the counters.
#include "sim/flash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>
#include "support/param_names.h"
#include "support/temp_dir.h"

namespace {

// Each test works on a new image file with 128 KB blocks and drives the chip as firmware would,
// through halfword reads and writes that carry commands, data and status. The simulator's state is
// global and not held by the fixture, so SetUp and TearDown must put back whatever a test may
// change: block size, busy polls, power and counters.
class FlashDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("flash-dev");
    ASSERT_FALSE(dir_.empty());
    sim::flash_set_block_size(sim::kFlashBlock128K);
    sim::flash_set_busy_polls(3, 2);
    ASSERT_TRUE(sim::flash_open(path()));
    sim::flash_stats_reset();
  }
  void TearDown() override {
    // Comes first because a test may end with the power cut, as TheCutComesAtTheKthOperation does.
    sim::flash_power_cycle();
    sim::flash_close();
    sim::flash_set_block_size(sim::kFlashBlock128K);
    ::unlink(path().c_str());
    ::rmdir(dir_.c_str());
  }
  std::string path() const { return dir_ + "/flash.bin"; }

  static uint16_t rd(uint32_t off) { return sim::flash_read16(off); }
  static void wr(uint32_t off, uint16_t v) { sim::flash_write16(off, v); }
  // Reads status until ready (bounded), as a writer polls.
  static uint16_t wait_ready(uint32_t off) {
    uint16_t s = 0;
    // Bit 0x80 means ready. After 100 polls the last status is returned without it, so a stuck
    // device fails the comparison and does not hang the test.
    for (int i = 0; i < 100 && !(s & 0x80); ++i) s = rd(off);
    return s;
  }
  // A whole write-to-buffer program of one 32-byte line.
  static uint16_t program_line(uint32_t line, const uint16_t (&data)[16]) {
    wr(line, 0xE8);
    EXPECT_TRUE(rd(line) & 0x80);
    wr(line, 15);
    for (int i = 0; i < 16; ++i) wr(line + 2 * i, data[i]);
    wr(line, 0xD0);
    uint16_t s = wait_ready(line);
    wr(line, 0xFF);
    return s;
  }
  // Any address inside the block will do; the whole block is erased.
  static uint16_t erase_block(uint32_t off) {
    wr(off, 0x20);
    wr(off, 0xD0);
    uint16_t s = wait_ready(off);
    wr(off, 0xFF);
    return s;
  }
  std::string dir_;
};

TEST_F(FlashDevice, NewImageIsErasedAndKeepsItsBytesAcrossOpens) {
  const uint8_t* p = sim::flash_base();
  for (uint32_t off : {0u, 0x123456u, sim::kFlashSize - 1}) EXPECT_EQ(p[off], 0xFF) << off;
  uint16_t line[16];
  for (int i = 0; i < 16; ++i) line[i] = (uint16_t)(0x1200 + i);
  EXPECT_EQ(program_line(0x40020, line), 0x80);
  sim::flash_close();
  ASSERT_TRUE(sim::flash_open(path()));
  // The base is asked for again, since the old pointer belongs to the image that was closed.
  p = sim::flash_base();
  // big-endian bus: the high byte of a halfword sits at the even address
  EXPECT_EQ(p[0x40020], 0x12);
  EXPECT_EQ(p[0x40021], 0x00);
  EXPECT_EQ(p[0x4003E], 0x12);
  EXPECT_EQ(p[0x4003F], 0x0F);
}

TEST_F(FlashDevice, ProgrammingOnlyClearsBitsAndEraseSetsThemAgain) {
  uint16_t a[16], b[16];
  for (int i = 0; i < 16; ++i) a[i] = 0xF0F0, b[i] = 0x0FFF;
  program_line(0x100, a);
  program_line(0x100, b);
  // The second program can only clear more bits: 0xF0F0 & 0x0FFF is 0x00F0.
  EXPECT_EQ(rd(0x100), 0x00F0);
  EXPECT_EQ(erase_block(0x100), 0x80);
  EXPECT_EQ(rd(0x100), 0xFFFF);
  // The last halfword of the 128 KB block, so the erase at 0x100 reached its end.
  EXPECT_EQ(rd(0x1FFFE), 0xFFFF);
}

TEST_F(FlashDevice, StatusStaysBusyForThePollsThenReady) {
  sim::flash_set_busy_polls(4, 2);
  wr(0, 0x20);
  wr(0, 0xD0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rd(0) & 0x80, 0) << "poll " << i;
  EXPECT_EQ(rd(0), 0x80);
  // a block in status mode answers status, not data, until read-array
  EXPECT_EQ(rd(0x10), 0x80);
  wr(0, 0xFF);
  EXPECT_EQ(rd(0x10), 0xFFFF);
}

struct SequenceCase {
  const char* what;
  // Sent as they stand, after which the status is polled at 0x20000; a case must therefore address
  // that block.
  std::vector<std::pair<uint32_t, uint16_t>> writes;  // after the block is locked or not
  bool lock_first;
  uint16_t status;
};

class FlashSequences : public FlashDevice, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(FlashSequences, StatusAfterTheSequence) {
  const SequenceCase& c = GetParam();
  if (c.lock_first) {
    wr(0x20000, 0x60);
    wr(0x20000, 0x01);
    wr(0x20000, 0xFF);
  }
  for (auto& w : c.writes) wr(w.first, w.second);
  EXPECT_EQ(wait_ready(0x20000), c.status) << c.what;
}

// The data stops at 16 halfwords even when the count asks for more, so a count of 16 (17 words)
// tests the refusal of the count itself. From 0x20010, 16 halfwords run to 0x2002E, past the
// line's end at 0x2001F.
std::vector<std::pair<uint32_t, uint16_t>> buffer_writes(uint32_t first, int count_less_one, uint32_t step) {
  std::vector<std::pair<uint32_t, uint16_t>> w = {{first, 0xE8}, {first, (uint16_t)count_less_one}};
  for (int i = 0; i <= count_less_one && i < 16; ++i) w.push_back({first + step * (uint32_t)i, 0x0000});
  w.push_back({first, 0xD0});
  return w;
}

// The status adds up from ready 0x80, erase error 0x20, program error 0x10 and locked 0x02. A
// locked erase gives 0xA2 and a locked program 0x92; a wrong sequence sets both error bits, 0xB0.
const SequenceCase kSequences[] = {
    {"erase of a locked block", {{0x20000, 0x20}, {0x20000, 0xD0}}, true, 0xA2},
    {"program of a locked block", buffer_writes(0x20000, 15, 2), true, 0x92},
    {"erase without its confirm", {{0x20000, 0x20}, {0x20000, 0x70}}, false, 0xB0},
    {"a buffer that leaves its line", buffer_writes(0x20010, 15, 2), false, 0xB0},
    {"a word count above the buffer", buffer_writes(0x20000, 16, 2), false, 0xB0},
    {"an unknown command", {{0x20000, 0x42}}, false, 0xB0},
    {"a lock command without its second word", {{0x20000, 0x60}, {0x20000, 0x55}}, false, 0xB0},
    {"clear status after an error", {{0x20000, 0x42}, {0x20000, 0x50}}, false, 0x80},
    {"unlock then erase", {{0x20000, 0x60}, {0x20000, 0xD0}, {0x20000, 0x20}, {0x20000, 0xD0}}, true, 0x80},
};
INSTANTIATE_TEST_SUITE_P(Commands, FlashSequences, ::testing::ValuesIn(kSequences),
                         case_names([](const SequenceCase& c) { return c.what; }));

TEST_F(FlashDevice, PowerCutDuringAProgramLeavesPartOfTheZeroBits) {
  uint16_t data[16];
  for (int i = 0; i < 16; ++i) data[i] = 0x0000;
  uint64_t before = sim::flash_operation_count();
  sim::flash_cut_power_at(1, 7);
  EXPECT_THROW(program_line(0x300, data), sim::PowerLoss);
  // The operation that was cut still counts.
  EXPECT_EQ(sim::flash_operation_count(), before + 1);
  EXPECT_FALSE(sim::flash_powered());
  // the power stays off: the firmware cannot go on writing
  EXPECT_THROW(wr(0x300, 0xFF), sim::PowerLoss);
  sim::flash_power_cycle();
  const uint8_t* p = sim::flash_base();
  int zeros = 0, ones = 0;
  for (int i = 0; i < 32; ++i) {
    for (int b = 0; b < 8; ++b) ((p[0x300 + i] >> b) & 1) ? ++ones : ++zeros;
  }
  // Both kinds of bit must be present: the program had begun but was not finished.
  EXPECT_GT(zeros, 0);
  EXPECT_GT(ones, 0);
  // nothing outside the line changed
  EXPECT_EQ(p[0x2FF], 0xFF);
  EXPECT_EQ(p[0x320], 0xFF);
}

TEST_F(FlashDevice, PowerCutDuringAnEraseLeavesABlockNeitherOldNorErased) {
  uint16_t data[16] = {};
  // These 128 lines are zeroed first; in a block already erased, a half-done erase could not be
  // seen.
  for (uint32_t line = 0x40000; line < 0x40000 + 4096; line += 32) program_line(line, data);
  sim::flash_cut_power_at(1, 3);
  EXPECT_THROW(erase_block(0x40000), sim::PowerLoss);
  sim::flash_power_cycle();
  const uint8_t* p = sim::flash_base();
  int ff = 0, zero = 0;
  for (int i = 0; i < 4096; ++i) {
    if (p[0x40000 + i] == 0xFF) ++ff;
    if (p[0x40000 + i] == 0x00) ++zero;
  }
  EXPECT_LT(ff, 4096);
  EXPECT_LT(zero, 4096);
}

TEST_F(FlashDevice, TheCutComesAtTheKthOperation) {
  uint16_t data[16] = {};
  // Programs and erases share one count, so the third operation is the program at 0x40.
  sim::flash_cut_power_at(3, 1);
  EXPECT_NO_THROW(program_line(0x0, data));
  EXPECT_NO_THROW(erase_block(0x20000));
  EXPECT_THROW(program_line(0x40, data), sim::PowerLoss);
}

TEST_F(FlashDevice, InjectedErrorFailsOneOperationAndChangesNothing) {
  uint16_t data[16] = {};
  sim::flash_fail_operation(1, 0x10);
  // 0x90 is ready plus the injected program error 0x10.
  EXPECT_EQ(program_line(0x500, data), 0x90);
  EXPECT_EQ(rd(0x500), 0xFFFF);
  // The error bit stays until it is cleared; otherwise the next status would not be a plain 0x80.
  wr(0x500, 0x50);
  EXPECT_EQ(program_line(0x500, data), 0x80);
  EXPECT_EQ(rd(0x500), 0x0000);
}

TEST_F(FlashDevice, NeverReadyDeviceNeverSetsTheReadyBit) {
  sim::flash_set_never_ready(true);
  wr(0x600, 0xE8);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(rd(0x600) & 0x80, 0);
  // without a free buffer the next word is a command again
  wr(0x600, 0xFF);
  sim::flash_set_never_ready(false);
  EXPECT_EQ(rd(0x600), 0xFFFF);
}

TEST_F(FlashDevice, CountersPerBlock) {
  uint16_t data[16] = {};
  program_line(0x20000, data);
  program_line(0x20020, data);
  erase_block(0x40000);
  // With 128 KB blocks, 0x20000 and 0x20020 lie in block 1 and 0x40000 in block 2.
  sim::FlashBlockStats b1 = sim::flash_block_stats(1), b2 = sim::flash_block_stats(2);
  EXPECT_EQ(b1.programs, 2u);
  EXPECT_EQ(b1.bytes_programmed, 64u);
  EXPECT_EQ(b1.erases, 0u);
  EXPECT_EQ(b2.erases, 1u);
  EXPECT_EQ(sim::flash_total_stats().programs, 2u);
}

TEST_F(FlashDevice, BlockSizeRegisterAndGeometry) {
  EXPECT_EQ(sim::flash_block_size_register() & 0x2, 0u);
  ASSERT_TRUE(sim::flash_set_block_size(sim::kFlashBlock256K));
  EXPECT_EQ(sim::flash_block_size_register() & 0x2, 0x2u);
  uint16_t data[16] = {};
  program_line(0x20000, data);
  // 0x20000 lies in the first 256 KB block: erasing at 0 clears it
  erase_block(0x0);
  EXPECT_EQ(rd(0x20000), 0xFFFF);
  EXPECT_EQ(sim::flash_block_stats(0).erases, 1u);
  // 64 KB is not a size the device offers, so the call is refused.
  EXPECT_FALSE(sim::flash_set_block_size(0x10000));
}

}  // namespace
