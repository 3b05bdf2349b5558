// The simulated flash from outside the firmware: the image file, geometry,
// power cuts, injected error status, a device that never becomes ready,
// per-block counters and snapshots of the contents. What the firmware reads
// and writes is in target/flash.h.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "target/flash.h"

namespace sim {

// Thrown by the flash when the power is cut (and by every later flash write
// until the next power-on): the firmware stops where it was.
struct PowerLoss : std::exception {
  const char* what() const noexcept override { return "flash: power cut"; }
};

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
