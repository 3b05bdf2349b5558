// The flash section table: the start-up layout for both erase-block sizes,
// the allocator's rules and the look-ups.
#include "bsp/flash/fmm.h"

#include <gtest/gtest.h>

#include <string>

#include "bsp/flash/flash_fixture.h"
#include "support/param_names.h"

namespace {

// Checks where the flash sections land and what the free range is afterwards, on a freshly erased
// image for every test. Each layout row is run through the boot-loader size setting,
// FWBGet_flash_type, FMMInit and FMMConfigSections in that order, and the look-ups are compared
// with the row. The remaining tests start from sys_initenv or a bare FMMInit. All of them share
// the firmware's global state: the table fmm_data, its position tinyBlockPos and the two ends of
// the free range.
struct Layout {
  uint32_t block;
  uint32_t psbl;
  uint32_t base[6];
  uint32_t size[6];
  uint32_t free_start, free_end;
};

// Index i here pairs with base[i] and size[i] of a layout row, and it is also the expected order
// of entries in fmm_data, so the three must be changed together.
const char* const kNames[6] = {"PSBL", "IMG1", "IMG2", "DSP", "ENV", "FFS"};

// After PSBL the sections stack downwards from the 16 MB end: IMG1 ends at 0xB0D00000 + 0x300000 =
// 0xB1000000, IMG2 ends where IMG1 begins, and so on to FFS, whose base is the free end. Sizes are
// whole erase blocks, so DSP takes 0x60000 with 128 KB blocks but 0x80000 with 256 KB ones.
const Layout kLayouts[] = {
    {0x20000, 0x10000,
     {0xB0000000, 0xB0D00000, 0xB0A00000, 0xB09A0000, 0xB0980000, 0xB0960000},
     {0x10000, 0x300000, 0x300000, 0x60000, 0x20000, 0x20000},
     0xB0020000, 0xB0960000},
    // a boot loader of exactly one block leaves a whole block of gap
    {0x20000, 0x20000,
     {0xB0000000, 0xB0D00000, 0xB0A00000, 0xB09A0000, 0xB0980000, 0xB0960000},
     {0x20000, 0x300000, 0x300000, 0x60000, 0x20000, 0x20000},
     0xB0040000, 0xB0960000},
    {0x40000, 0x10000,
     {0xB0000000, 0xB0D00000, 0xB0A00000, 0xB0980000, 0xB0940000, 0xB0900000},
     {0x10000, 0x300000, 0x300000, 0x80000, 0x40000, 0x40000},
     0xB0040000, 0xB0900000},
};

class SectionLayout : public FreshFlashTest, public ::testing::WithParamInterface<Layout> {
 protected:
  // The base SetUp calls this before it opens the image, so the part already has the row's block
  // size when the test body runs.
  uint32_t block_size() const override { return GetParam().block; }
};

TEST_P(SectionLayout, StartUpLaysOutTheSixSections) {
  const Layout& l = GetParam();
  sim::flash_set_boot_loader_size(l.psbl);
  FWBGet_flash_type();
  ASSERT_EQ(FMMInit(), 0);
  EXPECT_EQ(tinyBlockPos, 1u);
  ASSERT_EQ(FMMConfigSections(), 0);
  for (int i = 0; i < 6; ++i) {
    uint32_t base = 0, size = 0;
    ASSERT_EQ(FMMGetSectionInfo(kNames[i], &base, &size), 0) << kNames[i];
    EXPECT_EQ(base, l.base[i]) << kNames[i];
    EXPECT_EQ(size, l.size[i]) << kNames[i];
  }
  EXPECT_EQ(freeSpaceStart, l.free_start);
  EXPECT_EQ(freeSpaceEnd, l.free_end);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, SectionLayout, ::testing::ValuesIn(kLayouts),
                         indexed_names([](const Layout& c) { return "block " + param_names::text(c.block) + " boot " + param_names::text(c.psbl); }));

// The sections already exist after sys_initenv, so the second pass puts its copies at entries 6 to
// 11 and entry 12 stays unnamed.
TEST_F(FreshFlashTest, SecondLayoutAppendsTheSameEntriesAndLookUpsKeepTheFirst) {
  sys_initenv();
  FMMInit();
  FMMConfigSections();
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(fmm_data[i].name, kNames[i]);
    EXPECT_STREQ(fmm_data[i + 6].name, kNames[i]);
    EXPECT_EQ(fmm_data[i].base, fmm_data[i + 6].base);
  }
  EXPECT_EQ(fmm_data[12].name[0], '\0');
  uint32_t base = 0;
  EXPECT_EQ(FMMGetSectionInfo("ENV", &base, nullptr), 0);
  EXPECT_EQ(base, 0xB0980000u);
}

TEST_F(FreshFlashTest, NamesAreCaseSensitive) {
  sys_initenv();
  uint32_t base = 1, size = 1;
  EXPECT_EQ(FMMGetSectionInfo("env", &base, &size), FMM_ERR_NOT_FOUND);
  EXPECT_EQ(FMMGetSectionInfo("NOPE", &base, &size), FMM_ERR_NOT_FOUND);
  // A failed look-up leaves the caller's outputs as they were, here the initial 1.
  EXPECT_EQ(base, 1u);
}

TEST_F(FreshFlashTest, AllocatorRefusals) {
  FMMInit();
  // a base at neither end of the free range
  EXPECT_EQ(FMMSetSectionInfo("MID", 0xB0400000, 0x1000), FMM_ERR_NOT_FOUND);
  // a request above the free range takes what is left
  EXPECT_EQ(FMMAllocateSection("ALL", 0x2000000), 0);
  EXPECT_EQ(freeSpaceStart, freeSpaceEnd);
  // The same code answers an exhausted free range here and a full table below.
  EXPECT_EQ(FMMAllocateSection("MORE", 0x100), FMM_ERR_NO_SLOT);
  // a full table
  FMMInit();
  // Counting starts at 1 because FMMInit has already taken one entry for itself.
  for (int i = 1; i < FMM_SECTIONS; ++i) ASSERT_EQ(FMMAllocateSection("S", 0x100), 0) << i;
  EXPECT_EQ(FMMAllocateSection("LAST", 0x100), FMM_ERR_NO_SLOT);
}

TEST_F(FreshFlashTest, DumpListsTheSectionsAndTheFreeRange) {
  sys_initenv();
  sim::ConsoleCapture cap;
  EXPECT_EQ(FMMDumpAllSections(), 0);
  sim::settle();
  std::string t = cap.text();
  EXPECT_NE(t.find("Current Flash Allocation:\n\n"), std::string::npos);
  EXPECT_NE(t.find("section :    ENV, base : 0xb0980000, size :     131072 bytes\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\nunallocated Space Start: 0xb0020000\n"), std::string::npos);
  EXPECT_NE(t.find("unallocated Space End  : 0xb0960000\n"), std::string::npos);
}

}  // namespace
