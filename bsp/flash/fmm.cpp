// The flash section table and its allocator. The layout is rebuilt at every
// start (the board start-up runs it twice; the second run appends the same
// entries after the first, and look-ups keep finding the first).
#include "bsp/flash/fmm.h"

#include <cstring>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/fwb.h"
#include "target/boot.h"
#include "vx_io.h"

// Cuts the flash into named sections, recorded in a RAM table and taken from the ends of one
// shrinking free range. FMMInit opens the range over the whole flash and chooses the end to cut
// from, and FMMConfigSections then claims the sections; the order of its calls decides their
// addresses. FMMInit leaves the table alone, so only the reset hook frees slots.
FMMSectionInfo fmm_data[FMM_SECTIONS];
uint32_t freeSpaceStart;
uint32_t freeSpaceEnd;
uint32_t tinyBlockPos;

namespace {
const bool g_reset_hook = (sim::add_reset_hook([] {
                             std::memset(fmm_data, 0, sizeof fmm_data);
                             freeSpaceStart = freeSpaceEnd = tinyBlockPos = 0;
                           }),
                           true);

// The start of the block holding `addr` and of the block after it.
uint32_t block_start(uint32_t addr) {
  uint32_t bs = FWBGetBlockSize(addr);
  // FWBGetBlockSize gives 0 outside the flash, as for FLASH_END_ADDR just past it; the size at the
  // start stands in, or the mask would be wrong.
  if (bs == 0) bs = FWBGetBlockSize(FLASH_START_ADDR);
  return addr & ~(bs - 1);
}
// An address already on a boundary moves on a whole block: with 128 KB blocks 0xB0020000 gives
// 0xB0040000.
uint32_t next_block(uint32_t addr) {
  uint32_t bs = FWBGetBlockSize(addr);
  if (bs == 0) bs = FWBGetBlockSize(FLASH_START_ADDR);
  return (addr & ~(bs - 1)) + bs;
}

// An empty name marks a free slot, which is why the functions that add sections refuse empty
// names.
int free_slot() {
  for (int i = 0; i < FMM_SECTIONS; ++i)
    if (fmm_data[i].name[0] == '\0') return i;
  return -1;
}

void fill_slot(int slot, const char* name, uint32_t base, uint32_t size) {
  std::memset(fmm_data[slot].name, 0, FMM_NAME_LEN);
  // The cleared last byte stays as the terminator; a longer name is kept cut to 11 characters and
  // found only in that form.
  std::strncpy(fmm_data[slot].name, name, FMM_NAME_LEN - 1);
  fmm_data[slot].base = base;
  fmm_data[slot].size = size;
}
}  // namespace

int FMMInit() {
  (void)g_reset_hook;
  freeSpaceStart = FLASH_START_ADDR;
  freeSpaceEnd = FLASH_END_ADDR;
  // FWBGetBlockSize reports one size for the whole flash, so the comparison is false and sections
  // come from the top.
  tinyBlockPos = FWBGetBlockSize(FLASH_START_ADDR + 1) < FWBGetBlockSize(FLASH_END_ADDR - 1) ? 0 : 1;
  return 0;
}

int FMMConfigSections() {
  // Must come first: the base has to be an end of the free range, which is still the whole flash.
  FMMSetSectionInfo("PSBL", FLASH_START_ADDR, board_psbl_size());
  // With 128 KB blocks, 0xB1000000 - 0x2FFFFF = 0xB0D00001 rounds down to base 0xB0D00000, size
  // 0x300000.
  FMMAllocateSection("IMG1", 0x2FFFFF);
  FMMAllocateSection("IMG2", 0x2FFFFF);
  FMMAllocateSection("DSP", 0x4FFFF);
  FMMAllocateSection("ENV", 0xFFFF);
  FMMAllocateSection("FFS", 0x20000);
  return 0;
}

int FMMSetSectionInfo(const char* name, uint32_t base, uint32_t size) {
  if (!name || !*name) return FMM_ERR_NO_SLOT;
  int slot = free_slot();
  if (slot < 0 || freeSpaceStart >= freeSpaceEnd) return FMM_ERR_NO_SLOT;
  if (base != freeSpaceStart && base != freeSpaceEnd) return FMM_ERR_NOT_FOUND;
  uint32_t room = freeSpaceEnd - freeSpaceStart;
  if (size > room) size = room;
  if (base == freeSpaceStart) {
    uint64_t last = (uint64_t)base + size;
    freeSpaceStart = last >= FLASH_END_ADDR ? FLASH_END_ADDR : next_block((uint32_t)last);
    if (freeSpaceStart > freeSpaceEnd) freeSpaceStart = freeSpaceEnd;
  } else {
    uint32_t low = base - size;
    freeSpaceEnd = block_start(low);
    if (freeSpaceEnd < freeSpaceStart) freeSpaceEnd = freeSpaceStart;
  }
  fill_slot(slot, name, base, size);
  return 0;
}

int FMMAllocateSection(const char* name, uint32_t size) {
  if (!name || !*name) return FMM_ERR_NO_SLOT;
  int slot = free_slot();
  if (slot < 0 || freeSpaceStart >= freeSpaceEnd) return FMM_ERR_NO_SLOT;
  uint32_t room = freeSpaceEnd - freeSpaceStart;
  uint32_t r = size;
  uint32_t base, got;
  if (tinyBlockPos == 1) {
    // A request larger than the room is cut so that it takes what is left.
    if (r > room) r = room - 1;
    base = block_start(freeSpaceEnd - r);
    if (base < freeSpaceStart) base = freeSpaceStart;
    // The recorded size is the rounded one: DSP asks for 0x4FFFF and gets 0x60000 with 128 KB
    // blocks.
    got = freeSpaceEnd - base;
    freeSpaceEnd = base;
  } else {
    if (r > room) r = room - 1;
    base = freeSpaceStart;
    uint32_t next = next_block(freeSpaceStart + r);
    if (next > freeSpaceEnd) next = freeSpaceEnd;
    got = next - base;
    freeSpaceStart = next;
  }
  fill_slot(slot, name, base, got);
  return 0;
}

// Either output pointer may be null, and neither target is touched when the name is not found.
int FMMGetSectionInfo(const char* name, uint32_t* base, uint32_t* size) {
  if (!name) return FMM_ERR_NOT_FOUND;
  for (int i = 0; i < FMM_SECTIONS; ++i) {
    if (fmm_data[i].name[0] && std::strcmp(fmm_data[i].name, name) == 0) {
      if (base) *base = fmm_data[i].base;
      if (size) *size = fmm_data[i].size;
      return 0;
    }
  }
  return FMM_ERR_NOT_FOUND;
}

int FMMDumpAllSections() {
  vx::printf("Current Flash Allocation:\n\n");
  for (int i = 0; i < FMM_SECTIONS; ++i) {
    if (!fmm_data[i].name[0]) continue;
    vx::printf("section : %6s, ", fmm_data[i].name);
    vx::printf("base : 0x%08x, ", fmm_data[i].base);
    vx::printf("size : %10u bytes\n", fmm_data[i].size);
  }
  if (freeSpaceStart < freeSpaceEnd) {
    vx::printf("\nunallocated Space Start: 0x%08x\n", freeSpaceStart);
    vx::printf("unallocated Space End  : 0x%08x\n", freeSpaceEnd);
  } else {
    vx::printf("\nno unallocated space left on flash\n");
  }
  return 0;
}
