// The flash writer over the Intel command set: block erase (0x20 0xD0),
// write-to-buffer (0xE8, count, 16 halfwords, 0xD0), lock and unlock (0x60
// 0x01 / 0x60 0xD0), status polling (bit 7 ready, bits 4-5 errors) with poll
// bounds, and a five-times retry of a failing line program.
#include "bsp/flash/fwb.h"

#include <cstring>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "target/boot.h"
#include "vx_io.h"

// Erases, locks and programs the flash by writing commands to flash addresses and polling the
// status they return. FWBOpen starts a write and FWBWriteByte gathers the bytes of one line in
// FWBwdata; a byte for another line makes it call FWBClose, which programs the gathered line
// through _FWBWriteBlock. The last line reaches the flash only when the caller closes the writer.
// The state is global, so there is one writer at a time, and FWBErase ends it. FWBProgramChecked
// runs the whole sequence and compares the result.
uint32_t total_flash;
uint8_t FWBwdata[FWB_LINE_SIZE];
uint32_t FWBBaseAdr;
uint32_t FWBvalid;
uint32_t FWBopen;

// These bounds count status reads, not time, so the real wait depends on how fast the bus is read.
uint32_t FWBErasePolls;
uint32_t FWBUnlockPolls;
uint32_t FWBBufferPolls;
uint32_t FWBProgramPolls;

namespace {
constexpr uint16_t CMD_READ_ARRAY = 0xFF;
constexpr uint16_t CMD_CLEAR_STATUS = 0x50;
constexpr uint16_t CMD_ERASE_SETUP = 0x20;
constexpr uint16_t CMD_CONFIRM = 0xD0;
constexpr uint16_t CMD_WRITE_BUFFER = 0xE8;
constexpr uint16_t CMD_LOCK_SETUP = 0x60;
constexpr uint16_t CMD_LOCK = 0x01;
constexpr uint16_t STATUS_READY = 0x80;
constexpr uint16_t STATUS_ERRORS = 0x30;
constexpr int PROGRAM_ATTEMPTS = 5;

void reset_writer() {
  std::memset(FWBwdata, 0xFF, sizeof FWBwdata);
  // No line starts at this address, and FWBvalid 0 makes the next byte load its line afresh.
  // FWBopen is left alone, so the writer stays usable after a line is programmed.
  FWBBaseAdr = 0xFFFFFFFF;
  FWBvalid = 0;
}

void ram_reset() {
  total_flash = 0;
  std::memset(FWBwdata, 0, sizeof FWBwdata);
  FWBBaseAdr = 0;
  FWBvalid = 0;
  FWBopen = 0;
  FWBResetPollBounds();
}

const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

struct PollInit {
  // Sets the bounds at program start, before any reset hook has run; with zeros a poll would give
  // up at the first busy status.
  PollInit() { FWBResetPollBounds(); }
} g_poll_init;
}  // namespace

void FWBResetPollBounds() {
  FWBErasePolls = 625000000u;
  FWBUnlockPolls = 87500000u;
  FWBBufferPolls = 81250u;
  FWBProgramPolls = 81250u;
}

void FWBGet_flash_type() {
  (void)g_reset_hook;
  total_flash = FLASH_TOTAL_SIZE;
}

uint32_t FWBGetBlockSize(uint32_t address) {
  if (!flash_addr_in_flash(address)) return 0;
  // Both sizes are powers of two, which the ~(bs - 1) masks here and in the section table rely on.
  return (board_flash_block_size_reg() & FLASH_BLOCK_SIZE_BIT) ? 0x40000u : 0x20000u;
}

uint32_t FWBGetNextBlock(uint32_t address) {
  uint32_t bs = FWBGetBlockSize(address);
  if (bs == 0) return 0;
  // For the last block this is FLASH_END_ADDR, already outside the flash, so loops must check it
  // before use.
  return (flash_uncached(address) & ~(bs - 1)) + bs;
}

void _FlashErrorOut(const char* operation, uint32_t status) {
  if (status != 0) vx::printf("Flash '%s' operation Failed: sts=%08x\n", operation, status);
}

// The caller has just issued a command, so reads give status. The status is taken before the
// switch back to array reads, because afterwards the same address gives data.
uint32_t _FlashOperationComplete(uint32_t address, uint32_t expected, uint32_t poll_bound) {
  FlashLock lock;
  uint32_t polls = 0;
  uint16_t status = flash_hw_read16(address);
  while (!(status & STATUS_READY)) {
    if (++polls > poll_bound) {
      flash_hw_write16(address, CMD_READ_ARRAY);
      return FWB_STATUS_NOT_READY;
    }
    status = flash_hw_read16(address);
  }
  flash_hw_write16(address, CMD_READ_ARRAY);
  if (status & STATUS_ERRORS) {
    flash_hw_write16(address, CMD_CLEAR_STATUS);
    return status;
  }
  if (flash_hw_read16(address) == (uint16_t)expected) return FWB_STATUS_OK;
  // The ready bit is set here, so a data mismatch returns a nonzero value such as 0x80, which
  // callers take as failure.
  return status;
}

// Returns 1 only when every block touched was erased; a length of 0 gives 0 yet still ends an open
// writer.
int FWBErase(uint32_t address, uint32_t length, int verbose) {
  FWBopen = 0;  // an open writer ends; what it buffered is dropped
  if (length == 0) return 0;
  FlashLock lock;
  if (!flash_addr_in_flash(address)) {
    vx::printf("Invalid flash address %x\n", address);
    return 0;
  }
  uint64_t last64 = (uint64_t)flash_uncached(address) + length - 1;
  if (last64 >= FLASH_END_ADDR) {
    vx::printf("invalid flash address %x\n", (uint32_t)last64);
    return 0;
  }
  uint32_t last = (uint32_t)last64;
  // Whole blocks go, including bytes outside the range: with 128 KB blocks, 0x20000 bytes at
  // 0xB0030000 erase 0xB0020000 to 0xB005FFFF.
  uint32_t block = flash_uncached(address) & ~(FWBGetBlockSize(address) - 1);
  uint32_t end = FWBGetNextBlock(last) - 1;
  if (verbose) vx::printf("FlashEraseBlock(%08x,%08x);\n", block, end);
  for (;;) {
    flash_hw_write16(block, CMD_ERASE_SETUP);
    flash_hw_write16(block, CMD_CONFIRM);
    uint32_t status = _FlashOperationComplete(block, 0xFFFF, FWBErasePolls);
    _FlashErrorOut("Erase Block", status);
    // Blocks erased before the failure stay erased.
    if (status != 0) return 0;
    if (verbose) vx::printf(".");
    uint32_t next = FWBGetNextBlock(block);
    if (next > end) break;
    if (!flash_addr_in_flash(next)) {
      if (verbose) vx::printf("invalid flash address %x\n", next);
      return 0;
    }
    block = next;
  }
  return 1;
}

int FWBErase_upgrade(uint32_t address, uint32_t length, int verbose) {
  return FWBErase(address, length, verbose);
}

// The address is only checked, it sets no position; bytes left from an unclosed write are dropped.
int FWBOpen(uint32_t address) {
  FlashLock lock;
  FWBopen = 0;
  if (!flash_addr_in_flash(address)) return 0;
  reset_writer();
  FWBopen = 1;
  return 1;
}

uint32_t _FWBWriteBlock() {
  FlashLock lock;
  uint32_t line = FWBBaseAdr;
  flash_hw_write16(line, CMD_WRITE_BUFFER);
  uint32_t reads = 0;
  while (!(flash_hw_read16(line) & STATUS_READY)) {
    // The flash is not put back to array reads here; FWBClose does that before it tries again.
    if (++reads > FWBBufferPolls) return FWB_STATUS_NO_BUFFER;
  }
  // The command takes the count less one: 15 for 16 halfwords.
  flash_hw_write16(line, FWB_LINE_SIZE / 2 - 1);
  for (uint32_t i = 0; i < FWB_LINE_SIZE / 2; ++i) {
    // the bus is big-endian: the byte at the even address is the high byte
    uint16_t hw = (uint16_t)((FWBwdata[2 * i] << 8) | FWBwdata[2 * i + 1]);
    flash_hw_write16(line + 2 * i, hw);
  }
  flash_hw_write16(line, CMD_CONFIRM);
  // Only the first halfword is compared after programming; FWBProgramChecked compares all the
  // bytes.
  uint16_t first = (uint16_t)((FWBwdata[0] << 8) | FWBwdata[1]);
  return _FlashOperationComplete(line, first, FWBProgramPolls) & 0xFFFF;
}

int FWBClose() {
  if (!FWBopen) return 0;
  // Nothing gathered counts as success.
  if (FWBvalid == 0) return 1;
  FlashLock lock;
  uint32_t status = 0;
  for (int attempt = 0; attempt < PROGRAM_ATTEMPTS; ++attempt) {
    {
      // During the command sequence flash reads give status instead of data, so no other task may
      // run. The lock is released between attempts.
      SchedulerLock no_preemption;
      status = _FWBWriteBlock();
    }
    if (status == 0) break;
    flash_hw_write16(FWBBaseAdr, CMD_READ_ARRAY);
    flash_hw_write16(FWBBaseAdr, CMD_CLEAR_STATUS);
  }
  _FlashErrorOut("Program Block", status);
  // Only after the last attempt, since each retry needs the same bytes and line address; a line
  // that still fails is dropped.
  reset_writer();
  return status == 0 ? 1 : 0;
}

int FWBWriteByte(uint32_t address, uint8_t byte) {
  if (!FWBopen) return 0;
  FlashLock lock;
  if (!flash_addr_in_flash(address)) return 0;
  uint32_t addr = flash_uncached(address);
  uint32_t line = addr & ~(FWB_LINE_SIZE - 1);
  // With 32-byte lines, a byte at 0xB0000020 after one at 0xB000001F programs the earlier line
  // first.
  if (FWBvalid > 0 && line != FWBBaseAdr) {
    if (!FWBClose()) return 0;
  }
  if (FWBvalid == 0) {
    // bytes of the line that are not written keep their present values
    for (uint32_t i = 0; i < FWB_LINE_SIZE / 2; ++i) {
      uint16_t hw = flash_hw_read16(line + 2 * i);
      FWBwdata[2 * i] = (uint8_t)(hw >> 8);
      FWBwdata[2 * i + 1] = (uint8_t)hw;
    }
  }
  FWBwdata[addr & (FWB_LINE_SIZE - 1)] = byte;
  // Counts writes, not distinct bytes; the code only asks whether it is zero.
  ++FWBvalid;
  FWBBaseAdr = line;
  return 1;
}

int FWBUnLock(uint32_t address) {
  FlashLock lock;
  if (!flash_addr_in_flash(address)) return 0;
  // Read before the command: unlocking changes no data, so the same halfword must come back
  // afterwards.
  uint16_t expected = flash_hw_read16(address);
  flash_hw_write16(address, CMD_LOCK_SETUP);
  flash_hw_write16(address, CMD_CONFIRM);
  uint32_t status = _FlashOperationComplete(address, expected, FWBUnlockPolls);
  _FlashErrorOut("UnLock Block", status);
  return status == 0 ? 1 : 0;
}

int FWBLock(uint32_t address, uint32_t length) {
  if (length == 0) return 1;
  FlashLock lock;
  if (!flash_addr_in_flash(address)) return 0;
  uint32_t start = flash_uncached(address);
  uint64_t stop = (uint64_t)start + length;
  uint32_t block = start & ~(FWBGetBlockSize(start) - 1);
  // The stop is exclusive, and the flash check ends the loop after the last block, where the next
  // address is FLASH_END_ADDR.
  while (block < stop && flash_addr_in_flash(block)) {
    uint16_t expected = flash_hw_read16(block);
    flash_hw_write16(block, CMD_LOCK_SETUP);
    flash_hw_write16(block, CMD_LOCK);
    uint32_t status = _FlashOperationComplete(block, expected, FWBProgramPolls);
    _FlashErrorOut("Lock Block", status);
    if (status != 0) return 0;
    block = FWBGetNextBlock(block);
  }
  return 1;
}

// Programming NOR flash only turns 1 bits into 0, so the target must be erased or differ only that
// way; otherwise the final comparison fails.
bool FWBProgramChecked(uint32_t address, const uint8_t* bytes, size_t n) {
  if (n == 0) return true;
  if (!FWBOpen(address)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!FWBWriteByte(address + (uint32_t)i, bytes[i])) return false;
  // The last line is still in RAM until this call, so the comparison has to come after it.
  if (FWBClose() != 1) return false;
  const uint8_t* now = flash_ptr(address);
  return now && std::memcmp(now, bytes, n) == 0;
}
