// The board's view of its NOR flash: the flash lies at 0xB0000000-0xB0FFFFFF
// (uncached; the cached alias 0x9... is accepted), is read as memory and
// written with 16-bit command writes. The simulated target's flash device
// stands behind these calls; the writer, the boot environment and the flash
// file system name flash bytes by these 32-bit target addresses.
//
// Not here: the command sequences (the flash writer) and the section table.
#pragma once
#include <cstdint>

constexpr uint32_t FLASH_START_ADDR = 0xB0000000;
constexpr uint32_t FLASH_END_ADDR = 0xB1000000;     // first address after the flash
constexpr uint32_t FLASH_TOTAL_SIZE = 0x1000000;    // 16 MB
constexpr uint32_t FLASH_BLOCK_SIZE_REG = 0xA8610810;
constexpr uint32_t FLASH_BLOCK_SIZE_BIT = 0x2;      // set: 256 KB erase blocks
constexpr uint32_t PSBL_SIZE_WORD_ADDR = 0x94000300;

// The address in the uncached view (its top three bits replaced by 101).
inline uint32_t flash_uncached(uint32_t addr) { return (addr & 0x1FFFFFFFu) | 0xA0000000u; }
// Whether an address (in either view) lies in the flash.
inline bool flash_addr_in_flash(uint32_t addr) {
  uint32_t a = flash_uncached(addr);
  return a >= FLASH_START_ADDR && a < FLASH_END_ADDR;
}
// Whether [addr, addr + length) lies wholly in the flash.
bool flash_range_in_flash(uint32_t addr, uint32_t length);

// The byte at a flash address, read as memory; null outside the flash.
const uint8_t* flash_ptr(uint32_t addr);
// Bus accesses of the flash (outside the flash: reads give 0xFFFF, writes
// are dropped).
uint16_t flash_hw_read16(uint32_t addr);
void flash_hw_write16(uint32_t addr, uint16_t value);

// The fixed words of the board that the flash code reads.
uint32_t board_flash_block_size_reg();   // the register at 0xA8610810
uint32_t board_psbl_size();              // the word at 0x94000300
