// The flash writer: the flash geometry, block erase and byte-addressed
// programming through one 32-byte write buffer, with status polling, bounded
// waits and error reports. Every flash store of the telephone (boot
// environment, flash file system, translation layer, upgrade writer) writes
// the flash only through these operations; each takes the flash lock.
//
// A caller uses FWBOpen once, any number of FWBWriteByte and FWBClose to
// program the last line; only FWBOpen and FWBErase end a writer.
#pragma once
#include <cstddef>
#include <cstdint>

// Status values of the low-level operations (else the status register).
constexpr uint32_t FWB_STATUS_OK = 0;
constexpr uint32_t FWB_STATUS_NOT_READY = 0xEEEE0001;   // the flash did not become ready
constexpr uint32_t FWB_STATUS_NO_BUFFER = 0xEEEE0002;   // the write buffer never became free
constexpr uint32_t FWB_LINE_SIZE = 32;

extern uint32_t total_flash;
extern uint8_t FWBwdata[FWB_LINE_SIZE];
extern uint32_t FWBBaseAdr;
extern uint32_t FWBvalid;
extern uint32_t FWBopen;

// Poll bounds of the waits (status reads), the board's values by default.
extern uint32_t FWBErasePolls;    // 625,000,000 for a block erase
extern uint32_t FWBUnlockPolls;   // 87,500,000 for an unlock
extern uint32_t FWBBufferPolls;   // 81,250 for the write buffer to become free
extern uint32_t FWBProgramPolls;  // 81,250 for a line program or a lock
void FWBResetPollBounds();

void FWBGet_flash_type();
uint32_t FWBGetBlockSize(uint32_t address);
uint32_t FWBGetNextBlock(uint32_t address);

int FWBErase(uint32_t address, uint32_t length, int verbose);
int FWBErase_upgrade(uint32_t address, uint32_t length, int verbose);
int FWBOpen(uint32_t address);
int FWBWriteByte(uint32_t address, uint8_t byte);
int FWBClose();
// Programs n bytes at `address` in one writer sequence (FWBOpen, the bytes,
// FWBClose) and reads them back; true only when the flash now holds them.
bool FWBProgramChecked(uint32_t address, const uint8_t* bytes, size_t n);
int FWBUnLock(uint32_t address);
int FWBLock(uint32_t address, uint32_t length);

uint32_t _FlashOperationComplete(uint32_t address, uint32_t expected, uint32_t poll_bound);
uint32_t _FWBWriteBlock();
void _FlashErrorOut(const char* operation, uint32_t status);
