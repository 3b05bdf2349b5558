// The flash translation layer: the fresh bank, sector writes and the map's
// page, replacement page and merge, the repairs of the open, reclaim with
// its choice of unit and its wear levelling, and power cuts at every flash
// operation of sector writes and of a reclaim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ftl_fixture.h"
#include "support/param_names.h"

namespace {

// High byte first, the order in which the fixture's word32() reads a header word back: 0xFFFFFE40
// becomes FF FF FE 40.
std::vector<uint8_t> be32v(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The expected numbers follow from the bank size, so a change of section size or block layout
// changes most of them together.
TEST_F(FtlTest, AFreshBankHasItsGeometryAndReadsErased) {
  EXPECT_EQ(flashbank[0].base, 0xB0020000u);
  EXPECT_EQ(flashbank[0].size, 0x940000u);
  // 0x940000 bytes in units of 0x20000 make 74. One of them is the transfer unit, which leaves 73
  // for data and map pages.
  EXPECT_EQ(num_erase_unit, 74);
  EXPECT_EQ(ctrl_blks, 3);
  EXPECT_EQ(numvmpages, 145);
  EXPECT_EQ(maxblock, 17744);
  for (int p = 0; p < numvmpages; ++p) EXPECT_NE(vpm[p], 0xFFFFFFFFu) << p;
  EXPECT_EQ(ftl_status.vbm, 145);
  // Each unit has 256 blocks of 512 bytes, 3 of them control blocks, so 253 are usable. 73 * 253
  // gives 18469 blocks, and the 145 map pages leave 18324 free.
  EXPECT_EQ(ftl_status.free, 73 * 253 - 145);
  EXPECT_EQ(ftl_status.data, 0);
  EXPECT_EQ(transferunit, 73u);
  EXPECT_EQ(word16(0, 20), 0);
  EXPECT_EQ(word16(72, 20), 72);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unit(5) + 8), 6), "FTL100");
  // The formatted size in bytes: 73 units * 253 blocks * 512 bytes.
  EXPECT_EQ(word32(5, 28), 9456128u);
  EXPECT_EQ(word16(73, 20), 0xFFFF);
  EXPECT_EQ(word32(73, 60), 0u);
  EXPECT_EQ(bam(0, 0), 0x30u);
  // Blocks 0 to 2 are control blocks, so block 3 is the first a map page can take. Page numbers
  // count down from the top in steps of 0x200 above the type bits 0x40: page 0 is 0xFFFFFE40, page
  // 1 is 0xFFFFFC40.
  EXPECT_EQ(bam(0, 3), 0xFFFFFE40u);   // virtual-map page 0
  EXPECT_EQ(bam(0, 4), 0xFFFFFC40u);   // page 1
  uint32_t st[3];
  ASSERT_EQ(ftl_stat(0, st), 0);
  EXPECT_EQ(st[0], 74u);
  EXPECT_EQ(st[1], 0x20000u);
  EXPECT_EQ(st[2], 17744u);
  std::vector<uint8_t> erased(FTL_SECTOR_SIZE, 0xFF);
  // A stride of 997 samples 18 sectors over the whole range. The last valid sector is read
  // separately because the stride misses it.
  for (int s = 0; s < maxblock; s += 997) EXPECT_EQ(read(s), erased) << s;
  EXPECT_EQ(read(maxblock - 1), erased);
  EXPECT_EQ(ftl_status_text(), "total = 18469, vbm = 145, rep_vbm = 0, data = 0, free = 18324, delete = 0");
}

TEST_F(FtlTest, SectorsOutOfRangeAreRefused) {
  std::vector<uint8_t> b(FTL_SECTOR_SIZE);
  EXPECT_EQ(ftl_read(maxblock, b.data()), 2);
  EXPECT_EQ(ftl_write(maxblock, b.data()), 2);
  EXPECT_EQ(ftl_read(-1, b.data()), 2);
  EXPECT_EQ(ftl_unmap(maxblock), 2);
  sim::ConsoleCapture cap;
  // 100 + 413 is 513, one byte past the end of a 512-byte sector.
  EXPECT_EQ(ftl_overwrite2(0, b.data(), 100, 413), 3);
  EXPECT_NE(cap.text().find("ftl_overwrite2 : wrong offset and size\n"), std::string::npos);
}

// A programmed flash word cannot take a new address without an erase, so the second write of a
// sector puts its address in a replacement page. The third finds both entries used and merges the
// two pages into a new one.
TEST_F(FtlTest, ThirdWriteOfASectorMergesThePageAndItsReplacement) {
  write(5, 1);
  uint32_t page = vpm[0];
  EXPECT_EQ(rep_vpm[0], 0xFFFFFFFFu);
  write(5, 2);
  uint32_t rep = rep_vpm[0];
  ASSERT_NE(rep, 0xFFFFFFFFu);
  EXPECT_EQ(vpm[0], page);
  // The block number inside a unit is bits 9 to 16 of the address. Type bits 0x60 mark a
  // replacement page, where 0x40 marks the page itself.
  EXPECT_EQ(bam(0, int((rep >> 9) & 0xFF)), 0xFFFFFE60u);
  write(5, 3);
  EXPECT_EQ(rep_vpm[0], 0xFFFFFFFFu);
  EXPECT_NE(vpm[0], page);
  // A merge leaves both old pages with an allocation word of 0, the mark of a deleted block.
  EXPECT_EQ(bam(0, int((page >> 9) & 0xFF)), 0u);
  EXPECT_EQ(bam(0, int((rep >> 9) & 0xFF)), 0u);
  EXPECT_EQ(bam(0, int((vpm[0] >> 9) & 0xFF)), 0xFFFFFE40u);
  EXPECT_EQ(read(5), pattern(5, 3));
  write(5, 4);
  EXPECT_NE(rep_vpm[0], 0xFFFFFFFFu);
  write(5, 5);   // every second write merges again
  EXPECT_EQ(rep_vpm[0], 0xFFFFFFFFu);
  write(6, 1);
  reopen();
  EXPECT_EQ(read(5), pattern(5, 5));
  EXPECT_EQ(read(6), pattern(6, 1));
  // Five writes of sector 5 and one of sector 6 leave two live data blocks; the superseded copies
  // do not count.
  EXPECT_EQ(ftl_status.data, 2);
}

TEST_F(FtlTest, AnErasedBankDoesNotOpen) {
  // Restoring an image replaces the bytes outright, so the bank's headers go back to 0xFF without
  // any erase by the layer.
  sim::flash_restore(std::vector<uint8_t>(flashbank[0].size, 0xFF), flashbank[0].base - FLASH_START_ADDR);
  int r = 0;
  std::string out = reopen(&r);
  EXPECT_EQ(r, 2);
  EXPECT_NE(out.find("ftl_open fail , as i=74 >= unit=74\n"), std::string::npos) << out;
}

TEST_F(FtlTest, TheOpenRepairsDuplicatePagesStaleBlocksAndLonePlacements) {
  write(3, 1);
  write(128, 1);
  write(128, 2);   // page 1 gets its replacement
  uint32_t page1 = vpm[1];
  uint32_t base = flashbank[0].base;
  // a second page 0 further on, a stale copy of sector 3, page 1 lost
  poke(base + (5u << 17) + FTL_BAM_OFFSET + 10 * 4, be32v(0xFFFFFE40));
  // Block 11 of unit 6 is marked as sector 3 but was never given its data, so an open that
  // preferred this copy would fail the read of sector 3 below.
  poke(base + (6u << 17) + FTL_BAM_OFFSET + 11 * 4, be32v((3u << 9) | 0x40));
  // With page 1 marked deleted, only its replacement still leads to version 2 of sector 128. The
  // open has to take that replacement as the page itself, which is why rep_vpm[1] ends up empty.
  poke(base + ((page1 >> 17) << 17) + FTL_BAM_OFFSET + ((page1 >> 9) & 0xFF) * 4, be32v(0));
  std::string out = reopen();
  EXPECT_EQ(ftl_errors.recovery1, 1) << out;
  EXPECT_EQ(ftl_errors.recovery4, 1) << out;
  EXPECT_EQ(bam(5, 10), 0u);
  EXPECT_EQ(bam(6, 11), 0u);
  EXPECT_NE(out.find("recovering vpm slot = 1, addr = "), std::string::npos) << out;
  EXPECT_NE(out.find("    RECOVERY1 : 1\n"), std::string::npos) << out;
  EXPECT_EQ(rep_vpm[1], 0xFFFFFFFFu);
  EXPECT_EQ(read(3), pattern(3, 1));
  EXPECT_EQ(read(128), pattern(128, 2));
}

TEST_F(FtlTest, ReclaimWithoutDeletedBlocksWritesNothing) {
  write(1, 1);
  uint64_t ops = sim::flash_operation_count();
  EXPECT_EQ(DoReclaim(), -1);
  EXPECT_EQ(sim::flash_operation_count(), ops);
}

// Fills logical units 0 and 1 and part of 2, then rewrites the sectors that
// live in unit 1: unit 1 has the most deleted blocks.
void fill_and_dirty_unit1(std::map<int, int>* versions) {
  for (int s = 0; s < 400; ++s) {
    auto b = FtlTest::pattern(s, 1);
    ASSERT_EQ(ftl_write(s, b.data()), 0);
    (*versions)[s] = 1;
  }
  // The address is looked up afresh for each sector, since rewrites move sectors. Every third
  // sector keeps version 1, so the unit still holds live data that a reclaim must copy.
  for (int s = 0; s < 400; ++s) {
    if ((uint32_t(GetSectorAddr(s)) >> 17) != 1 || s % 3 == 0) continue;
    auto b = FtlTest::pattern(s, 2);
    ASSERT_EQ(ftl_write(s, b.data()), 0);
    (*versions)[s] = 2;
  }
}

TEST_F(FtlTest, ReclaimTakesTheUnitWithMostDeletedBlocks) {
  std::map<int, int> v;
  fill_and_dirty_unit1(&v);
  // Taken before the reclaim, which gives logical unit 1 a new physical unit.
  uint32_t phys1 = eu_info[1].phys;
  ASSERT_GT(eu_info[1].deleted, eu_info[0].deleted);
  sim::ConsoleCapture cap;
  EXPECT_EQ(DoReclaim(), 1);
  sim::settle();
  EXPECT_NE(cap.text().find("DoReclaim from 1 to 73\n"), std::string::npos) << cap.text();
  EXPECT_EQ(transferunit, phys1);
  EXPECT_EQ(eu_info[1].phys, 73u);
  EXPECT_EQ(eu_info[1].deleted, 0);
  EXPECT_EQ(word16(phys1, 20), 0xFFFF);
  // The old unit was erased once to become the transfer unit, and its erase count went from 0 to
  // 1.
  EXPECT_EQ(word32(phys1, 60), 1u);
  EXPECT_EQ(word16(73, 18), 0x00FF);
  EXPECT_EQ(word16(73, 20), 1);
  EXPECT_EQ(transfer_units(), 1);
  // Read first through the tables in memory, then again after a reopen has rebuilt them from
  // flash.
  for (auto& [s, ver] : v) ASSERT_EQ(read(s), pattern(s, ver)) << s;
  reopen();
  for (auto& [s, ver] : v) ASSERT_EQ(read(s), pattern(s, ver)) << s;
  EXPECT_EQ(transferunit, phys1);
}

// The erase-count gap between the unit to reclaim and the least-worn one.
class FtlWear : public FtlTest, public ::testing::WithParamInterface<int> {};

TEST_P(FtlWear, TheLeastWornUnitMovesFirstOnlyAboveAGapOf100) {
  int gap = GetParam();
  std::map<int, int> v;
  fill_and_dirty_unit1(&v);
  uint32_t base = flashbank[0].base;
  // Logical unit 1 still sits in physical unit 1, as nothing has been reclaimed yet. The other
  // data units stay at 0, so the gap equals the parameter: 100 must not level, 101 must.
  poke(base + (1u << 17) + 60, be32v(uint32_t(gap)));
  poke(base + (73u << 17) + 60, be32v(50));   // the transfer unit is not the least worn
  // The counts were changed behind the layer's back, so it has to open again to see them.
  reopen();
  sim::ConsoleCapture cap;
  EXPECT_EQ(DoReclaim(), 1);
  bool levelled = cap.text().find("WEAR-LEVELING, minecnt = 0, maxecnt = " + std::to_string(gap) + "\n") !=
                  std::string::npos;
  EXPECT_EQ(levelled, gap > 100) << cap.text();
  // Levelling costs a reclaim of its own before the chosen unit is moved, hence two.
  EXPECT_EQ(ftl_statistic.reclaims, gap > 100 ? 2u : 1u);
  EXPECT_EQ(transfer_units(), 1);
  for (auto& [s, ver] : v) ASSERT_EQ(read(s), pattern(s, ver)) << s;
}
INSTANTIATE_TEST_SUITE_P(Gap, FtlWear, ::testing::Values(100, 101),
                         value_names());

// A bank in which every unit is in service and one is the transfer unit.
void expect_settled_units() {
  int transfer = 0;
  for (int u = 0; u < num_erase_unit; ++u) {
    uint16_t lun = FtlTest::word16(uint32_t(u), 20);
    if (lun == 0xFFFF) {
      ++transfer;
      continue;
    }
    EXPECT_EQ(FtlTest::word16(uint32_t(u), 18), 0x00FF) << "unit " << u;
    EXPECT_EQ(FtlTest::word16(uint32_t(u), 16), 0xFFFF) << "unit " << u;
  }
  EXPECT_EQ(transfer, 1);
}

TEST_F(FtlTest, ACutReclaimIsFinishedOrRedoneAtTheNextOpen) {
  std::map<int, int> v;
  fill_and_dirty_unit1(&v);
  uint32_t off = flashbank[0].base - FLASH_START_ADDR, len = flashbank[0].size;
  auto image = sim::flash_snapshot(off, len);
  uint64_t before = sim::flash_operation_count();
  ASSERT_EQ(DoReclaim(), 1);
  uint64_t ops = sim::flash_operation_count() - before;
  // Guards the sampling below: a reclaim of only a few operations would have copied next to
  // nothing.
  ASSERT_GT(ops, 100u);
  bool full = std::getenv("STORAGE_SWEEP_FULL") != nullptr;
  bool redone = false, completed = false;
  for (uint64_t k = 1; k <= ops; ++k) {
    // The short sweep cuts at the first 12 operations, the last 13 and every 97th between.
    if (!full && k > 12 && k + 12 < ops && k % 97 != 0) continue;
    sim::flash_restore(image, off);
    // The tables in memory must match the restored image before the reclaim starts.
    reopen();
    sim::flash_cut_power_at(k, uint32_t(k));
    EXPECT_THROW(DoReclaim(), sim::PowerLoss) << k;
    std::string out = reopen();
    redone = redone || out.find("Redo Reclaim from 1 to 73\n") != std::string::npos;
    // No redo message and unit 1 as the transfer unit mean that the new copy was already in force
    // when the power went.
    completed = completed || (out.find("Redo") == std::string::npos && transferunit == 1);
    expect_settled_units();
    for (auto& [s, ver] : v) ASSERT_EQ(read(s), pattern(s, ver)) << "cut at " << k << " sector " << s << out;
    // The layer must still take writes. The next round restores the image, so version 9 never
    // reaches the expected versions.
    write(7, 9);
    EXPECT_EQ(read(7), pattern(7, 9));
  }
  // Both outcomes must turn up, or the cuts have missed one side of the switch from the old unit
  // to the new.
  EXPECT_TRUE(redone);
  EXPECT_TRUE(completed);
}

TEST_F(FtlTest, ACutSectorWriteLeavesTheOldOrTheNewContents) {
  // a short series with first writes, replacement pages and merges
  // (STORAGE_SWEEP_FULL=1: more sectors and versions)
  bool full = std::getenv("STORAGE_SWEEP_FULL") != nullptr;
  std::vector<std::pair<int, int>> series;
  // Three versions are the fewest that reach a merge. The short run makes 6 writes, the full one
  // 20, where sectors 0, 1 and 127 share map page 0.
  for (int ver = 1; ver <= (full ? 4 : 3); ++ver)
    for (int s : {0, 1, 127, 128, 300})
      if (full || s == 0 || s == 128) series.push_back({s, ver});
  uint32_t off = flashbank[0].base - FLASH_START_ADDR, len = flashbank[0].size;
  std::map<int, int> now;
  for (auto& [s, ver] : series) {
    auto image = sim::flash_snapshot(off, len);
    uint64_t before = sim::flash_operation_count();
    // An uncut write first, to count the operations that the loop then cuts one by one.
    write(s, ver);
    uint64_t ops = sim::flash_operation_count() - before;
    for (uint64_t k = 1; k <= ops; ++k) {
      sim::flash_restore(image, off);
      reopen();
      sim::flash_cut_power_at(k, uint32_t(k * 31 + s));
      auto b = pattern(s, ver);
      EXPECT_THROW(ftl_write(s, b.data()), sim::PowerLoss);
      reopen();
      auto got = read(s);
      // A sector not written before reads as erased, so 0xFF throughout is its old contents.
      auto old = now.count(s) ? pattern(s, now[s]) : std::vector<uint8_t>(FTL_SECTOR_SIZE, 0xFF);
      EXPECT_TRUE(got == old || got == b) << "sector " << s << " version " << ver << " cut at " << k;
      for (auto& [o, ov] : now)
        if (o != s) ASSERT_EQ(read(o), pattern(o, ov)) << "sector " << o << " after a cut of " << s;
    }
    // The last cut left a half-done write, so the step is repeated whole from the image before the
    // next one builds on it.
    sim::flash_restore(image, off);
    reopen();
    write(s, ver);
    now[s] = ver;
  }
}

}  // namespace
