// The flash translation layer: turns the flash bank of the driver into an
// array of 512-byte sectors that can be rewritten at will. A sector write
// goes to a free 512-byte block elsewhere; a block allocation map (BAM) in
// every 128 KB erase unit says what each block holds, and a virtual map kept
// in flash pages says where each sector lives. Units full of deleted blocks
// are reclaimed into the spare transfer unit, every step recorded in the
// units' headers so that an interrupted reclaim is finished or redone at the
// next open; the least-worn unit's data moves when the wear runs too far
// apart. Plain functions over global tables, under the flash lock tl_smid.
//
// On-flash format "FTL100", multi-byte fields big-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int FTL_SECTOR_SIZE = 512;
constexpr int FTL_UNIT_SHIFT = 17;
constexpr int FTL_BLOCK_SHIFT = 9;
constexpr uint32_t FTL_UNIT_SIZE = 1u << FTL_UNIT_SHIFT;
constexpr int FTL_BLOCKS_PER_UNIT = 256;
constexpr uint32_t FTL_BAM_OFFSET = 0x44;
constexpr int FTL_EUH_SIZE = 64;
constexpr int FTL_ENTRIES_PER_PAGE = 128;
constexpr int FTL_PAGE_RESERVE = 5;           // sectors held back per virtual-map page
constexpr int FTL_WEAR_GAP = 100;             // an erase-count gap above this moves the least-worn data

// Results.
constexpr int FTL_OK = 0;
constexpr int FTL_NO_MEMORY = 1;
constexpr int FTL_NO_UNIT = 2;        // ftl_open: no unit with a valid logical number
constexpr int FTL_OUT_OF_RANGE = 2;
constexpr int FTL_BAD_RANGE = 3;      // ftl_overwrite2
constexpr int FTL_NO_SPACE = 4;       // no free block, or the map could not be changed
constexpr int FTL_FLASH_ERROR = 5;    // the flash did not take or give the sector

// BAM entries.
constexpr uint32_t BAM_FREE = 0xFFFFFFFF;
constexpr uint32_t BAM_WRITING = 0xFFFFFFFE;
constexpr uint32_t BAM_DELETED = 0;
constexpr uint8_t BAM_TYPE_CONTROL = 0x30;
constexpr uint8_t BAM_TYPE_DATA = 0x40;
constexpr uint8_t BAM_TYPE_REPLACEMENT = 0x60;
constexpr uint8_t BAM_TYPE_BAD = 0x70;

struct EuInfo {
  uint32_t phys;       // physical unit holding this logical unit
  uint16_t free;
  uint16_t deleted;
  uint32_t heap_pos;   // in the deleted-count heap
};
struct EcntInfo {
  uint16_t lun;        // logical unit, 0xFFFF for the transfer unit
  uint32_t ecnt;
  uint32_t heap_pos;   // in the erase-count heap
};
struct FtlStatus {
  int vbm;        // virtual-map pages in use
  int rep_vbm;    // replacement pages in use
  int data;
  int free;
  int deleted;
};
struct FtlStatistic {
  uint64_t read_bytes;
  uint64_t written_bytes;
  uint64_t erased_bytes;
  uint64_t reclaims;
};
struct FtlErrors {
  int recovery1;   // duplicate virtual-map or replacement pages
  int recovery2;
  int bam_error;   // page numbers out of range
  int recovery3;
  int recovery4;   // stale data blocks
  int sector_addr; // look-ups of an out-of-range page during open
};

// The RAM tables (valid after ftl_open).
extern uint32_t* vpm;
extern uint32_t* rep_vpm;
extern EuInfo* eu_info;
extern EcntInfo* ecnt_info;
extern uint32_t transferunit;
extern int num_erase_unit;
extern int maxblock;
extern int numvmpages;
extern int maxvpm;
extern int ctrl_blks;
extern int fdev;
extern FtlStatus ftl_status;
extern FtlStatistic ftl_statistic;
extern FtlErrors ftl_errors;
extern int ftlOpening;
extern uint32_t ftlClean;
extern int tl_DBG;
extern int recover_reclaim;
extern uint64_t reclaimcount;
// The header template (64 bytes) that formatting fills in.
extern uint8_t EUH[FTL_EUH_SIZE];

int ftl_format(int dev);
int ftl_open(int dev);
int ftl_read(int sector, void* buffer);
int ftl_write(int sector, const void* buffer);
int ftl_unmap(int sector);
// The volume no longer refers to sectors [first, first + count): the
// clean-up pass may unmap those that nothing writes before it runs.
int ftl_discard(int first, int count);
// The clean-up pass of ftl_write (ftlClean): unmaps the discarded sectors
// still mapped and, with bit 31 of ftlClean, runs one reclaim for every 256
// of them beyond the first 128; the count unmapped.
int cleanUpSectors();
int __ftl_unmap(int sector);
// out[0] units, out[1] unit size, out[2] usable sectors.
int ftl_stat(int dev, uint32_t out[3]);
int ftl_close(int dev);
int ftl_overwrite(int sector, const void* buffer);
int ftl_overwrite2(int sector, const void* buffer, int offset, int size);
int ftl_info(FtlStatistic* out);
// "total = %d, vbm = %d, rep_vbm = %d, data = %d, free = %d, delete = %d"
void get_ftl_status(char* text);
std::string ftl_status_text();
void print_ftl_status();
void printFTLError();
void printfEUH();
void crack();
// Whether the layer is open.
bool ftl_is_open();

// ---- internal operations, shared by the mapping and the reclaim ----
int32_t GetSectorAddr(int sector);
int32_t ChangeSectorAddr(int sector, uint32_t old_addr, uint32_t new_addr);
void UnmapSectorAddr(int sector, uint32_t address);
int32_t get_free_block();
void update_bam(uint32_t value, uint32_t logical_address);
void update_bam_physical(uint32_t value, uint32_t bank_offset);
uint32_t Logical2Physical(uint32_t logical_address);
inline uint32_t MakeLogicalAddr(uint32_t unit, uint32_t offset) { return (unit << FTL_UNIT_SHIFT) + offset; }
inline uint32_t FindBAMEntry(uint32_t address) {
  return (address & ~(FTL_UNIT_SIZE - 1)) + FTL_BAM_OFFSET + ((address >> FTL_BLOCK_SHIFT) & 0xFF) * 4;
}
void write_eun(uint32_t bank_offset, uint16_t value);
void write_ecnt(uint32_t bank_offset, uint32_t value);
uint32_t read_long(uint32_t bank_offset);
int FLASH_READ(uint32_t bank_offset, void* buffer, uint32_t length);
int FLASH_WRITE(uint32_t bank_offset, const void* buffer, uint32_t length);
int FLASH_ERASE(uint32_t bank_offset);

// ---- reclaim, recovery and wear levelling ----
// Reclaims one unit: the logical number of the unit now holding its data,
// or -1 when no unit has a deleted block.
int DoReclaim();
int copyunit(uint32_t source_physical);
int reclaim_check();
void ecnt_pqin(EcntInfo* rec);
void ecnt_upheap(uint32_t pos);
void ecnt_downheap(uint32_t pos);
void delcnt_pqin(EuInfo* rec);
void delcnt_upheap(uint32_t pos);
void delcnt_downheap(uint32_t pos);
void count_deleted_block(uint32_t logical_address);
// Empties both heaps (the open rebuilds them).
void ftl_heaps_clear();
// The least-worn unit's record and the unit with most deleted blocks.
EcntInfo* ecnt_top();
EuInfo* delcnt_top();
