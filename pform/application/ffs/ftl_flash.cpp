// The flash device driver of the translation layer: device 0 over the free
// bank of the flash, its bound checks and mode arbitration, and the raw
// reads, writes and erases by flash address through the flash writer.
#include "pform/application/ffs/ftl_flash.h"

#include <cstring>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "target/board.h"
#include "target/boot.h"
#include "vx_io.h"

// Gives the translation layer bounded access to one stretch of flash, addressed from 0. flash_open
// fills flashbank and flashdev from the section layout. After that each read, write or erase takes
// the flash lock, passes check, claims a mode through setDeviceMode, adds the bank's base to the
// offset and calls the matching flashAddr function. A ModeClaim returns the mode to idle on the
// way out. The flashAddr functions take the same lock again, so it has to allow nesting within one
// task.
FlashBank flashbank[1];
FlashDev flashdev[1];
int rdprton = 0, wrprton = 0, erprton = 0;

namespace {

// A cleared device has size 0 and is not open, so until flash_open runs a request of non-zero
// length fails as out of bound.
void ram_reset() {
  std::memset(flashbank, 0, sizeof flashbank);
  std::memset(flashdev, 0, sizeof flashdev);
}
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

// The end is exclusive: a request that stops exactly at d.size passes. The sum is taken in 64 bits
// so that it cannot wrap round to a small value.
bool out_of_bound(const FlashDev& d, uint32_t offset, uint32_t length) {
  return offset > d.size || length > d.size || uint64_t(offset) + length > d.size;
}

// Gives the mode back when the operation ends, also when it is cut short.
struct ModeClaim {
  // Create it only after setDeviceMode has agreed; a refused operation would otherwise reset a
  // mode that is not its own. It is declared after the FlashLock, so it is destroyed first and the
  // mode goes idle while the lock is still held.
  int dev;
  ~ModeClaim() { setDeviceMode(dev, FLASH_MODE_IDLE); }
};

// The checks every operation makes; FLASH_OK when it may go on.
int check(int dev, uint32_t offset, uint32_t length) {
  if (dev != 0) return FLASH_BAD_DEVICE;
  // Bounds are tested before the open flag. flash_close leaves the size in place, so a closed
  // device answers FLASH_NOT_OPEN for a range that used to be valid.
  if (out_of_bound(flashdev[dev], offset, length)) return FLASH_OUT_OF_BOUND;
  if (!flashdev[dev].open) return FLASH_NOT_OPEN;
  return FLASH_OK;
}

}  // namespace

// The bank's mode decides whether a claim is granted, and the device's mode records what it is
// doing. Going idle is never refused; doing so twice only prints a message.
bool setDeviceMode(int dev, int mode) {
  FlashDev& d = flashdev[dev];
  FlashBank& b = flashbank[d.bank];
  switch (mode) {
    case FLASH_MODE_IDLE:
      if (d.mode == FLASH_MODE_IDLE) vx::printf("SetDeviceMode 2\n");
      d.mode = FLASH_MODE_IDLE;
      b.mode = FLASH_MODE_IDLE;   // the one device of the bank is done
      return true;
    case FLASH_MODE_READ:
      // Reads may share the bank with other reads, while a write or an erase needs it idle.
      if (b.mode != FLASH_MODE_IDLE && b.mode != FLASH_MODE_READ) return false;
      b.mode = d.mode = FLASH_MODE_READ;
      return true;
    case FLASH_MODE_WRITE:
    case FLASH_MODE_ERASE:
      if (b.mode != FLASH_MODE_IDLE) return false;
      b.mode = d.mode = mode;
      return true;
    default:
      vx::printf("SetDeviceMode 1\n");
      return false;
  }
}

int flash_open(int dev) {
  FlashLock lock;
  if (dev != 0) {
    vx::printf("ERROR(flash_open): Bad device id (%d)\n", dev);
    return FLASH_BAD_DEVICE;
  }
  if (flashdev[dev].open) {
    vx::printf("ERROR(flash_open): Device already open\n");
    return FLASH_ALREADY_OPEN;
  }
  // The bank is what the section layout left free, in whole units; the
  // layer erases one 128 KB unit at a time, which a flash of 256 KB blocks
  // cannot do.
  uint32_t block = FWBGetBlockSize(freeSpaceStart);
  if (block != FTL_FLASH_UNIT) {
    vx::printf("ERROR(flash_open): the flash translation layer needs 128 KB erase blocks, "
               "this flash has %u KB blocks\n", block / 1024);
    return FLASH_NO_BANK;
  }
  // The start is rounded up and the end down, so that no unit reaches outside the free range. A
  // start of 0xB0021000 becomes 0xB0040000, and an end of 0xB0970000 becomes 0xB0960000.
  uint32_t base = (freeSpaceStart + FTL_FLASH_UNIT - 1) & ~(FTL_FLASH_UNIT - 1);
  uint32_t end = freeSpaceEnd & ~(FTL_FLASH_UNIT - 1);
  // Two units are the least that can work: one for data and one as the spare that reclaim copies
  // into.
  if (freeSpaceEnd <= freeSpaceStart || end < base + 2 * FTL_FLASH_UNIT ||
      !flash_range_in_flash(base, end - base)) {
    vx::printf("ERROR(flash_open): no free flash range for the flash translation layer\n");
    return FLASH_NO_BANK;
  }
  flashbank[0] = FlashBank{base, end - base, FTL_FLASH_UNIT, FLASH_MODE_IDLE};
  flashdev[dev] = FlashDev{0, 1, end - base, FLASH_MODE_IDLE};
  vx::printf("\nflash_opend by flsh file system baddr=%x,eaddr=%x\n", base, end);
  return FLASH_OK;
}

int flash_status(int dev, FlashStatus* out) {
  if (dev != 0) {
    vx::printf("ERROR(flash_status): Bad Device id (%ld)\n", (long)dev);
    return FLASH_BAD_DEVICE;
  }
  if (out) *out = FlashStatus{flashdev[dev].size, uint32_t(flashdev[dev].open), uint32_t(flashdev[dev].mode)};
  return FLASH_OK;
}

int flash_close(int dev) {
  FlashLock lock;
  if (dev != 0) return FLASH_BAD_DEVICE;
  // A device in the middle of an operation stays open; the caller has to try again.
  if (flashdev[dev].mode != FLASH_MODE_IDLE) {
    vx::printf("Warning : fail to close active device\n");
    return FLASH_ACTIVE;
  }
  flashdev[dev].open = 0;
  return FLASH_OK;
}

int tfs_flash_read(int dev, void* buffer, uint32_t offset, uint32_t length) {
  FlashLock lock;
  int r = check(dev, offset, length);
  if (r == FLASH_BAD_DEVICE) vx::printf("\n flash_read fail as bad device id fdev=%d", dev);
  if (r == FLASH_OUT_OF_BOUND)
    vx::printf("\n flash_read fail as out of bound fdev=%d,addr=%x,size=%d", dev, offset, (int)length);
  if (r == FLASH_NOT_OPEN) vx::printf("\n flash_read fail as device not open");
  if (r != FLASH_OK) return r;
  if (!setDeviceMode(dev, FLASH_MODE_READ)) {
    vx::printf("\n flash_read fail as device busy");
    return FLASH_BUSY;
  }
  ModeClaim claim{dev};
  uint32_t src = flashbank[flashdev[dev].bank].base + offset;
  if (rdprton) vx::printf("\n flash_read src=%x,buf=%x,length=%d", src, (unsigned)(uintptr_t)buffer, (int)length);
  // The raw functions report success as 1 while FLASH_OK is 0, so the result is translated and
  // must not be passed straight through.
  return flashAddrRead(src, buffer, length) == 1 ? FLASH_OK : FLASH_OP_FAILED;
}

int tfs_flash_write(int dev, const void* buffer, uint32_t offset, uint32_t length) {
  FlashLock lock;
  int r = check(dev, offset, length);
  if (r == FLASH_BAD_DEVICE) vx::printf("\n flash_write fail as bad device id");
  if (r == FLASH_OUT_OF_BOUND)
    vx::printf("\n flash_write fail as out of bound fdev=%d,addr=%x,size=%d", dev, offset, (int)length);
  if (r == FLASH_NOT_OPEN) vx::printf("\n flash_write fail as device not open");
  if (r != FLASH_OK) return r;
  if (!setDeviceMode(dev, FLASH_MODE_WRITE)) {
    vx::printf("\n flash_write fail as device busy");
    return FLASH_BUSY;
  }
  ModeClaim claim{dev};
  uint32_t dest = flashbank[flashdev[dev].bank].base + offset;
  if (wrprton)
    vx::printf("\n TFS flash write dest=%x,buf=%x,length=%d", dest, (unsigned)(uintptr_t)buffer, (int)length);
  return flashAddrWrite(dest, buffer, length) == 1 ? FLASH_OK : FLASH_OP_FAILED;
}

int flash_erase(int dev, uint32_t offset, uint32_t length) {
  FlashLock lock;
  int r = check(dev, offset, length);
  if (r != FLASH_OK) return r;
  if (!setDeviceMode(dev, FLASH_MODE_ERASE)) return FLASH_BUSY;
  ModeClaim claim{dev};
  // The offset is rounded down to its unit: 0x25000 erases the unit at 0x20000. The length counts
  // only in the bound check and does not widen the erase.
  uint32_t addr = flashbank[flashdev[dev].bank].base + (offset & ~(FTL_FLASH_UNIT - 1));
  if (erprton) vx::printf("\n TFS flash erase addr=%x ", addr);
  return flashAddrErase(addr) == 1 ? FLASH_OK : FLASH_OP_FAILED;
}

int FDD_GetInfo(int dev, FlashInfo* info) {
  if (dev != 0) return FLASH_BAD_DEVICE;
  const FlashBank& b = flashbank[flashdev[dev].bank];
  if (info) *info = FlashInfo{b.base, b.size, b.block_size};
  return FLASH_OK;
}

void flash_clear() {}
void flash_locate() {}

int flashAddrRead(uint32_t source, void* buffer, uint32_t length) {
  FlashLock lock;
  const uint8_t* p = flash_ptr(source);
  // A length of 0 skips the range check and succeeds.
  if (length && (!p || !flash_range_in_flash(source, length))) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // long reads keep the external watchdog fed: the line goes high, then
  // changes after every byte
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, 1);
  std::memcpy(out, p, length);
  tnetv1050_gpio_toggle(EXT_WATCHDOG_GPIO, int(length));
  return 1;
}

int flashAddrWrite(uint32_t address, const void* buffer, uint32_t length) {
  FlashLock lock;
  return FWBProgramChecked(address, static_cast<const uint8_t*>(buffer), length) ? 1 : 0;
}

int flashAddrErase(uint32_t address) {
  FlashLock lock;
  return FWBErase(address & ~0xFFFFu, 0xFFFF, 0) == 1 ? 1 : 0;
}
