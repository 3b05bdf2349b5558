// The telephone's 16 MB NOR flash as the firmware reaches it on the simulated
// target: a read-only view of the whole part and 16-bit bus writes of the
// Intel command set (read array 0xFF, read/clear status 0x70/0x50, block
// erase 0x20 0xD0, write-to-buffer 0xE8 count data 0xD0, lock 0x60 0x01,
// unlock 0x60 0xD0), and the two board words the writer reads. Programming
// only clears bits, an erase sets a block to 0xFF, a locked block reports an
// error in its status, and a block stays busy for some status polls after an
// erase or a program.
//
// The bus is the target's: big-endian, so the halfword at an even offset
// carries the byte at that offset in its high eight bits. Each block keeps
// its own command state and status register. Lock bits are volatile: every
// block is unlocked at power-on. Images, power cuts, injected faults and
// counters are the harness's (sim/flash.h).
#pragma once
#include <cstdint>

namespace sim {

constexpr uint32_t kFlashSize = 0x1000000;        // 16 MB
constexpr uint32_t kFlashUncachedBase = 0xB0000000;
constexpr uint32_t kFlashBlock128K = 0x20000;
constexpr uint32_t kFlashBlock256K = 0x40000;

// Status register bits.
constexpr uint16_t kFlashStatusReady = 0x80;
constexpr uint16_t kFlashStatusEraseError = 0x20;
constexpr uint16_t kFlashStatusProgramError = 0x10;
constexpr uint16_t kFlashStatusVppLow = 0x08;
constexpr uint16_t kFlashStatusLocked = 0x02;

// ---- the device as the firmware uses it ----
// The read-only view of the whole flash (opens the image when needed).
const uint8_t* flash_base();
// A 16-bit bus read: array data, or the block's status register while the
// block is in a status mode.
uint16_t flash_read16(uint32_t offset);
// A 16-bit bus write: a command or, inside a command sequence, its data.
void flash_write16(uint32_t offset, uint16_t value);
// The board's fixed words the writer reads: the register at 0xA8610810 (bit 1
// set for 256 KB erase blocks) and the boot loader's size word at 0x94000300.
uint32_t flash_block_size_register();
uint32_t flash_boot_loader_size_word();

}  // namespace sim
