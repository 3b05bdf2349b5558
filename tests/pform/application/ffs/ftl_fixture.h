// A fresh flash with the translation layer formatted and open, and the
// helpers its tests share: sector patterns, a restart that reopens the
// layer, and a look at a unit's header words.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/ffs/ftl.h"
#include "pform/application/ffs/ftl_flash.h"

class FtlTest : public FreshFlashTest {
 public:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
    sim::ConsoleCapture cap;
    ASSERT_EQ(ftl_format(0), 0);
    ASSERT_EQ(ftl_open(0), 0);
  }
  // A board reset and a new open of the layer; the open's console text.
  std::string reopen(int* result = nullptr) {
    sim::ConsoleCapture cap;
    restart(false);
    int r = ftl_open(0);
    if (result) *result = r;
    else EXPECT_EQ(r, 0);
    return cap.text();
  }
  static std::vector<uint8_t> pattern(int sector, int version) {
    std::vector<uint8_t> b(FTL_SECTOR_SIZE);
    for (int i = 0; i < FTL_SECTOR_SIZE; ++i) b[size_t(i)] = uint8_t(sector * 7 + version * 131 + i * 3);
    return b;
  }
  static std::vector<uint8_t> read(int sector) {
    std::vector<uint8_t> b(FTL_SECTOR_SIZE, 0);
    EXPECT_EQ(ftl_read(sector, b.data()), 0);
    return b;
  }
  static void write(int sector, int version) {
    auto b = pattern(sector, version);
    ASSERT_EQ(ftl_write(sector, b.data()), 0) << "sector " << sector;
  }
  // Header fields of a physical unit.
  static const uint8_t* unit(uint32_t phys) { return flash_ptr(flashbank[0].base + (phys << FTL_UNIT_SHIFT)); }
  static uint16_t word16(uint32_t phys, int off) { return uint16_t((unit(phys)[off] << 8) | unit(phys)[off + 1]); }
  static uint32_t word32(uint32_t phys, int off) {
    const uint8_t* p = unit(phys) + off;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  }
  static uint32_t bam(uint32_t phys, int block) { return word32(phys, int(FTL_BAM_OFFSET) + block * 4); }
  // Units whose logical number is 0xFFFF.
  static int transfer_units() {
    int n = 0;
    for (int u = 0; u < num_erase_unit; ++u) n += word16(uint32_t(u), 20) == 0xFFFF;
    return n;
  }
  // Programs bytes into the flash image directly (test set-up only).
  static void poke(uint32_t flash_addr, const std::vector<uint8_t>& bytes) {
    sim::flash_restore(bytes, flash_addr - FLASH_START_ADDR);
  }
};
