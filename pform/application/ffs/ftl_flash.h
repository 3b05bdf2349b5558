// The flash device driver of the translation layer: one flash device (number
// 0) over the bank of flash that the section layout leaves free, addressed
// by offsets, with bound checks and a per-bank mode that keeps a read from
// overlapping a write or an erase. Beneath it the three raw functions that
// move bytes between memory and the NOR flash with the flash writer. All of
// it runs under the flash lock tl_smid.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FTL_FLASH_UNIT = 0x20000;     // the erase unit the layer works in

// Modes of a bank and a device.
constexpr int FLASH_MODE_IDLE = 0;
constexpr int FLASH_MODE_READ = 1;
constexpr int FLASH_MODE_WRITE = 2;
constexpr int FLASH_MODE_ERASE = 4;

// Results of the driver.
constexpr int FLASH_OK = 0;
constexpr int FLASH_BAD_DEVICE = 1;
constexpr int FLASH_ALREADY_OPEN = 2;
constexpr int FLASH_ACTIVE = 3;
constexpr int FLASH_NO_BANK = 4;        // no usable bank (blocks other than 128 KB, or no free range)
constexpr int FLASH_OUT_OF_BOUND = 5;
constexpr int FLASH_NOT_OPEN = 6;
constexpr int FLASH_BUSY = 7;
constexpr int FLASH_OP_FAILED = 8;

struct FlashBank {
  uint32_t base;         // flash address of the bank's first byte
  uint32_t size;         // bytes
  uint32_t block_size;   // the erase unit, 0x20000
  int mode;
};
struct FlashDev {
  int bank;
  int open;
  uint32_t size;         // bytes the device may address
  int mode;
};
struct FlashStatus {
  uint32_t size;
  uint32_t open;
  uint32_t mode;
};
struct FlashInfo {
  uint32_t base;
  uint32_t size;
  uint32_t block_size;
};

extern FlashBank flashbank[1];
extern FlashDev flashdev[1];
extern int rdprton, wrprton, erprton;

// Opens device 0 on the bank: the free range of the flash section layout
// (0xB0020000-0xB0960000 with 128 KB blocks), in whole 128 KB units. A flash
// with 256 KB erase blocks is refused with a message and FLASH_NO_BANK:
// the layer's 128 KB units cannot be erased one by one there.
int flash_open(int dev);
int flash_status(int dev, FlashStatus* out);
int flash_close(int dev);
int tfs_flash_read(int dev, void* buffer, uint32_t offset, uint32_t length);
int tfs_flash_write(int dev, const void* buffer, uint32_t offset, uint32_t length);
// Erases the one erase unit that holds `offset`.
int flash_erase(int dev, uint32_t offset, uint32_t length);
int FDD_GetInfo(int dev, FlashInfo* info);
void flash_clear();
void flash_locate();
// The bank mode a device operation claims; false when refused.
bool setDeviceMode(int dev, int mode);

// Raw access by flash address, each 1 on success.
int flashAddrRead(uint32_t source, void* buffer, uint32_t length);
int flashAddrWrite(uint32_t address, const void* buffer, uint32_t length);
int flashAddrErase(uint32_t address);
