// The telephone's 16 MB NOR flash on the simulated target: a file
// <state dir>/flash.bin mapped into memory, which the firmware reads directly
// through a read-only view and changes only with 16-bit command writes of the
// Intel command set (read array 0xFF, read/clear status 0x70/0x50, block
// erase 0x20 0xD0, write-to-buffer 0xE8 count data 0xD0, lock 0x60 0x01,
// unlock 0x60 0xD0). Programming only clears bits, an erase sets a block to
// 0xFF, a locked block reports an error in its status, and a block stays busy
// for some status polls after an erase or a program.
//
// The bus is the target's: big-endian, so the halfword at an even offset
// carries the byte at that offset in its high eight bits. Each block keeps
// its own command state and status register. Lock bits are volatile: every
// block is unlocked at power-on.
//
// Tests reach further: power cuts, injected error status, a device that never
// becomes ready, per-block counters, snapshots of the contents. Not here: the
// flash sections and the writer (the firmware's own code).
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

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

// Thrown by the flash when the power is cut (and by every later flash write
// until the next power-on): the firmware stops where it was.
struct PowerLoss : std::exception {
  const char* what() const noexcept override { return "flash: power cut"; }
};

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

// ---- the image ----
// Maps `path` (default <state dir>/flash.bin), creating an erased image when
// it is missing; true on success. Closing unmaps; the file keeps its bytes.
bool flash_open(const std::string& path = "");
void flash_close();
bool flash_is_open();
std::string flash_path();
// Erases the whole image (every byte 0xFF), as a new part.
void flash_erase_all();
// Copies of a range of the contents, and writing them back (test set-up).
std::vector<uint8_t> flash_snapshot(uint32_t offset = 0, uint32_t length = kFlashSize);
void flash_restore(const std::vector<uint8_t>& bytes, uint32_t offset = 0);

// ---- geometry (power-on settings of the board) ----
// 128 KB (the default) or 256 KB erase blocks.
bool flash_set_block_size(uint32_t bytes);
uint32_t flash_block_size();
void flash_set_boot_loader_size(uint32_t bytes);
// Status polls that read "busy" after an erase or a program.
void flash_set_busy_polls(int erase_polls, int program_polls);

// ---- power ----
// A power-on of the part: every block back in read-array mode, status clear,
// unlocked, faults and the power cut cleared. The contents stay. The
// kernel's reset does the same.
void flash_power_cycle();
bool flash_powered();

// ---- fault injection ----
// Counts the erase and program operations (each confirmed block erase, each
// confirmed buffered program) from now: the k-th one (1 = the next) is cut
// half-way and the power goes off. A cut program leaves a random subset of
// the line's 0 bits written; a cut erase leaves a random subset of the
// block's 0 bits set. The seed makes the subset repeatable.
void flash_cut_power_at(uint64_t k, uint32_t seed = 1);
// The n-th erase or program operation from now (1 = the next) is not carried
// out and ends with these status bits (ready is added).
void flash_fail_operation(uint64_t n, uint16_t status_bits);
// The device never reports ready again (until the next power-on).
void flash_set_never_ready(bool never);
void flash_clear_faults();

// ---- counters ----
struct FlashBlockStats {
  uint64_t erases = 0;
  uint64_t programs = 0;          // confirmed buffered programs
  uint64_t bytes_programmed = 0;  // bytes carried by those programs
};
FlashBlockStats flash_block_stats(uint32_t block_index);
FlashBlockStats flash_total_stats();
void flash_stats_reset();
// Erase and program operations since the image was opened (the numbering
// used by flash_cut_power_at and flash_fail_operation counts from "now").
uint64_t flash_operation_count();

}  // namespace sim
