// The board's flash accesses, carried to the simulated target's flash device.
#include "bsp/flash/flash_hw.h"

#include "target/flash.h"

// Carries 32-bit flash addresses to offsets in the simulated device: the address is checked,
// forced into the uncached view and reduced by FLASH_START_ADDR, so 0x90020000 and 0xB0020000 both
// reach offset 0x20000.
bool flash_range_in_flash(uint32_t addr, uint32_t length) {
  if (!flash_addr_in_flash(addr)) return false;
  // The 64-bit sum keeps a huge length from wrapping round to a small end.
  uint64_t end = (uint64_t)flash_uncached(addr) + length;
  return end <= FLASH_END_ADDR;
}

const uint8_t* flash_ptr(uint32_t addr) {
  if (!flash_addr_in_flash(addr)) return nullptr;
  // Only this one address is checked; a caller reading on must check its range.
  return sim::flash_base() + (flash_uncached(addr) - FLASH_START_ADDR);
}

uint16_t flash_hw_read16(uint32_t addr) {
  if (!flash_addr_in_flash(addr)) return 0xFFFF;
  return sim::flash_read16(flash_uncached(addr) - FLASH_START_ADDR);
}

void flash_hw_write16(uint32_t addr, uint16_t value) {
  if (!flash_addr_in_flash(addr)) return;
  sim::flash_write16(flash_uncached(addr) - FLASH_START_ADDR, value);
}

uint32_t board_flash_block_size_reg() { return sim::flash_block_size_register(); }

uint32_t board_psbl_size() { return sim::flash_boot_loader_size_word(); }
