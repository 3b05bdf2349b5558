// The flash translation layer: formatting, opening (the unit scan and the
// map construction that repair what a power cut left), sector look-up,
// sector writes with their map updates, free-block search and the status
// texts. Reclaim and the open-time recovery of a reclaim are in
// ftl_reclaim.cpp.
//
// Power cuts. A block's BAM entry is marked "being written" before its
// contents go in and gets its type only afterwards; a type, a map entry and a
// deletion are each written in two steps that leave a half-written entry
// without meaning: a type or a map entry has its upper three bytes written
// before its low byte (the tag), a deletion its low byte before the rest.
#include "pform/application/ffs/ftl.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/ffs/ftl_flash.h"
#include "target/boot.h"
#include "vx_io.h"

// Lets a changed sector go to a free flash block while its number stays the same. ftl_write takes
// a block from get_free_block, programs it and types it in its unit's BAM; ChangeSectorAddr then
// points the map at it, and the former block is deleted. ftl_read follows that map through
// GetSectorAddr. The map pages are found through vpm and rep_vpm, and eu_info turns a logical unit
// into a physical one. ftl_open must build these tables before sectors can be used, and ftl_format
// leaves them needing a new open. Writes, unmaps and searches share the ftl_status counters, which
// must move together with the BAM entries.
uint32_t* vpm = nullptr;
// Logical address of each map page's replacement, or 0xFFFFFFFF for none. A mapped slot here
// overrides the same slot of the page in vpm.
uint32_t* rep_vpm = nullptr;
// Indexed by logical unit number; the last record holds the transfer unit. While this pointer is
// null, Logical2Physical treats logical addresses as physical ones.
EuInfo* eu_info = nullptr;
EcntInfo* ecnt_info = nullptr;
// Physical number of the spare unit, which both open scans keep out of the data units.
uint32_t transferunit = 0;
int num_erase_unit = 0;
// Number of sectors offered to callers. It is 0 after a close or a format, so that the sector
// calls refuse every number.
int maxblock = 0;
int numvmpages = 0;
int maxvpm = 0;
int ctrl_blks = 0;
int fdev = 0;
// Block counters whose sum a sector write must not change. A block being written counts as deleted
// until it gets its type, hence the paired increments and decrements below.
FtlStatus ftl_status;
FtlStatistic ftl_statistic;
FtlErrors ftl_errors;
// While set, GetSectorAddr counts a bad sector number in ftl_errors instead of printing an
// assertion.
int ftlOpening = 0;
// The low 16 bits are the free-block count below which ftl_write runs cleanUpSectors; bit 31 also
// lets that pass reclaim units. For example, 0x80000040 cleans up below 64 free blocks and may
// reclaim.
uint32_t ftlClean = 0;

// Header template with big-endian fields. ftl_format fills in the units at offset 26, the size at
// 28 and the page count at 36 here, but the logical unit at 20 only in each unit's own copy.
uint8_t EUH[FTL_EUH_SIZE] = {
    0x0B, 0x03, 0x43, 0x49, 0x53,                                // link tuple "CIS"
    0x46, 0x39, 0x00, 'F', 'T', 'L', '1', '0', '0', 0x00,        // data organisation "FTL100"
    0x01,                                                        // transfer units
    0xFF, 0xFF,                                                  // reclaim-source mark
    0x00, 0xFF,                                                  // unit state: in service
    0x00, 0x00,                                                  // logical unit
    0x09, 0x11,                                                  // block and unit size, log2
    0xFF, 0xFF,                                                  // first physical unit
    0x00, 0x00,                                                  // units
    0x00, 0x00, 0x00, 0x00,                                      // formatted size
    0x00, 0x00, 0x00, 0x00,                                      // first virtual-map address
    0x00, 0x00,                                                  // virtual-map pages
    0x00, 0xAD,                                                  // flags, code
    0x00, 0x00, 0x00, 0x00,                                      // serial number
    0x00, 0x00, 0x00, 0x00,                                      // alternate header
    0x00, 0x00, 0x00, 0x44,                                      // BAM offset
    0xFF, 0xFF, 0xFF, 0xFF,                                      // copied from
    0xFF, 0xFF, 0xFF, 0xFF,                                      // erase count for the source
    0x00, 0x00, 0x00, 0x00,                                      // erase count
};

namespace {

bool g_open = false;
// The one allocation of the RAM tables, kept from the first open on.
struct Tables {
  // vpm, rep_vpm, eu_info and ecnt_info point into these vectors, so resizing one requires setting
  // its pointer again, as ftl_open does.
  std::vector<uint32_t> vpm, rep_vpm;
  std::vector<EuInfo> eu;
  std::vector<EcntInfo> ecnt;
  // Sectors the volume has said it no longer refers to and that nothing
  // has written since: what the clean-up pass may unmap.
  std::vector<uint8_t> discarded;
};
Tables* g_tables = nullptr;
// Search position of the free-block search.
uint32_t g_search_unit = 0;
// Entry within the search unit where the next search begins; get_free_block leaves it just past
// the block it handed out.
uint32_t g_search_entry = 0;
// Search position of the format's page placement.
uint32_t g_fmt_unit = 0;
uint32_t g_fmt_entry = 0;

// Brings the module's RAM state back to its start values, as after a restart; the flash contents
// are not touched.
void ram_reset() {
  delete g_tables;
  g_tables = nullptr;
  vpm = rep_vpm = nullptr;
  eu_info = nullptr;
  ecnt_info = nullptr;
  transferunit = 0;
  num_erase_unit = maxblock = numvmpages = maxvpm = ctrl_blks = 0;
  fdev = 0;
  ftl_status = FtlStatus{};
  ftl_statistic = FtlStatistic{};
  ftl_errors = FtlErrors{};
  ftlOpening = 0;
  ftlClean = 0;
  g_open = false;
  g_search_unit = g_search_entry = 0;
  g_fmt_unit = g_fmt_entry = 0;
  ftl_heaps_clear();
}
// Registers ram_reset during static initialisation; the comma expression only supplies a value for
// the constant.
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

// With the BAM at 0x44 and 512-byte blocks this is (0x1FC00 - 0x44) >> 9 = 253 data blocks in a
// unit.
uint32_t data_blocks_per_unit() { return (0x1FC00 - FTL_BAM_OFFSET) >> FTL_BLOCK_SHIFT; }
// Blocks taken by the header and the BAM: (0x44 + 1023) >> 9 is 2, the index of the block holding
// the BAM's last byte, and adding 1 gives 3. Together with 253 data blocks that fills the 256 of a
// unit.
int compute_ctrl_blks() { return int(((FTL_BAM_OFFSET + 1023) >> FTL_BLOCK_SHIFT) + 1); }

// BAM entry values of a virtual-map page and of its replacement.
uint32_t page_type(int p) { return (uint32_t(-(int64_t(p) + 1) * 512)) | BAM_TYPE_DATA; }
uint32_t rep_type(int p) { return (uint32_t(-(int64_t(p) + 1) * 512)) | BAM_TYPE_REPLACEMENT; }
// The page number of a page or replacement entry (negative address), else -1.
int entry_page(uint32_t e) {
  // Dropping the low nine bits removes the type. 0xFFFFFC00 is -1024, so the result is 2 - 1 =
  // page 1.
  int32_t a = int32_t(e & ~0x1FFu);
  if (a >= 0) return -1;
  return -(a / 512) - 1;
}
// Only the low byte decides, so an entry whose deletion stopped after the tag still counts as
// deleted, whatever its upper bytes hold.
bool is_deleted(uint32_t e) { return (e & 0xFF) == 0x00 || (e & 0xFF) == 0xFE; }

bool open_device() {
  if (flashdev[0].open) return true;
  return flash_open(0) == FLASH_OK;
}

uint32_t unit_offset(uint32_t phys) { return phys << FTL_UNIT_SHIFT; }

// Writes a 32-bit entry (a BAM entry or a map slot) whose tag is its low
// byte: the upper three bytes first, the tag last.
void write_tagged(uint32_t bank_offset, uint32_t value) {
  // Big-endian order puts the tag in the last byte, at offset 3, which is why the first write
  // covers offsets 0 to 2.
  uint8_t b[4];
  q_put_be32(b, value);
  FLASH_WRITE(bank_offset, b, 3);
  FLASH_WRITE(bank_offset + 3, b + 3, 1);
}
// Clears a 32-bit entry to 0: the tag first, then the rest.
void clear_tagged(uint32_t bank_offset) {
  const uint8_t z[4] = {0, 0, 0, 0};
  FLASH_WRITE(bank_offset + 3, z, 1);
  FLASH_WRITE(bank_offset, z, 3);
}

// Reads one 512-byte block by logical address.
void FillReadRequest(uint32_t laddr, uint8_t* buf) {
  FLASH_READ(Logical2Physical(laddr), buf, FTL_SECTOR_SIZE);
}
bool FillWriteRequest(uint32_t laddr, const uint8_t* buf) {
  return FLASH_WRITE(Logical2Physical(laddr), buf, FTL_SECTOR_SIZE) == FLASH_OK;
}

uint32_t read_addr(uint32_t page_laddr, int slot) { return read_long(Logical2Physical(page_laddr) + uint32_t(slot) * 4); }
void write_addr(uint32_t page_laddr, int slot, uint32_t value) {
  uint32_t off = Logical2Physical(page_laddr) + uint32_t(slot) * 4;
  // A value of 0 means unmap and must clear the tag first; any other address gets the tag 0x0F
  // that GetSectorAddr looks for.
  if (value == 0) clear_tagged(off);
  else write_tagged(off, value | 0x0F);
}

// The next free block in unit order while formatting (reads the BAMs).
int32_t find_free_blk_during_format() {
  // Resumes where the previous call stopped and leaves out the last unit, the transfer unit. It
  // reads the BAMs directly because get_free_block needs eu_info, which does not exist during a
  // format. With three control blocks the first result is 3 << 9 = 0x600.
  for (; g_fmt_unit < uint32_t(num_erase_unit - 1); ++g_fmt_unit, g_fmt_entry = uint32_t(ctrl_blks)) {
    if (g_fmt_entry < uint32_t(ctrl_blks)) g_fmt_entry = uint32_t(ctrl_blks);
    for (; g_fmt_entry < FTL_BLOCKS_PER_UNIT; ++g_fmt_entry) {
      uint32_t e = read_long(unit_offset(g_fmt_unit) + FTL_BAM_OFFSET + g_fmt_entry * 4);
      if (e == BAM_FREE) return int32_t((g_fmt_unit << FTL_UNIT_SHIFT) | (g_fmt_entry++ << FTL_BLOCK_SHIFT));
    }
  }
  return -1;
}

void take_page_block(uint32_t b) {
  // Marks the block before any content goes in. The caller must take one off ftl_status.deleted
  // again once it has written the final type.
  update_bam(BAM_WRITING, b);
  ftl_status.free--;
  ftl_status.deleted++;
}

// Deletes a block: its BAM entry becomes 0 and its unit counts it.
void delete_block(uint32_t laddr) {
  // Counts the block as deleted only; the caller lowers the counter for what the block was before,
  // such as data or vbm.
  update_bam(BAM_DELETED, laddr);
  ftl_status.deleted++;
  count_deleted_block(laddr);
}

// The unit scan of the open.
void check_vbm() {
  // Fills eu_info and finds the map pages of all units. It must finish before
  // check_and_construct_map, since a data block in one unit may be mapped by a page in another.
  uint8_t hdr[FTL_EUH_SIZE];
  std::vector<uint8_t> bam(FTL_BLOCKS_PER_UNIT * 4);
  for (int u = 0; u < num_erase_unit; ++u) {
    FLASH_READ(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    int16_t lun = int16_t(q_be16(hdr + 20));
    // A unit that claims a logical number without the "FTL100" mark ends the scan, and the units
    // after it are not entered.
    if (lun != 0x7FFF && lun >= 0 && std::memcmp(hdr + 8, "FTL100", 6) != 0) break;
    if (uint32_t(u) == transferunit) {
      eu_info[num_erase_unit - 1] = EuInfo{uint32_t(u), 0, 0, 0};
      continue;
    }
    // An erased number, 0xFFFF, reads as negative here, so units without a logical number are
    // passed over.
    if (lun < 0 || lun == 0x7FFF || lun >= num_erase_unit - 1) continue;
    EuInfo& rec = eu_info[lun];
    // If two units claim the same logical number, the later one scanned takes the record;
    // check_and_construct_map then treats the earlier one as no data unit.
    rec.phys = uint32_t(u);
    rec.free = rec.deleted = 0;
    FLASH_READ(unit_offset(uint32_t(u)) + FTL_BAM_OFFSET, bam.data(), uint32_t(bam.size()));
    for (int b = 0; b < FTL_BLOCKS_PER_UNIT; ++b) {
      uint32_t e = q_be32(&bam[size_t(b) * 4]);
      uint32_t laddr = MakeLogicalAddr(uint32_t(lun), uint32_t(b) << FTL_BLOCK_SHIFT);
      if (e == BAM_FREE) {
        rec.free++;
        ftl_status.free++;
      } else if (is_deleted(e)) {
        rec.deleted++;
        ftl_status.deleted++;
      } else if ((e & 0xFF) == BAM_TYPE_DATA || (e & 0xFF) == BAM_TYPE_REPLACEMENT) {
        int p = entry_page(e);
        if (p < 0) continue;   // an ordinary data block: the next step
        if (p >= numvmpages) {
          ftl_errors.bam_error++;
          continue;
        }
        uint32_t* table = (e & 0xFF) == BAM_TYPE_DATA ? vpm : rep_vpm;
        if (table[p] != 0xFFFFFFFF) {
          // a second page of that number: the first in unit order wins
          update_bam_physical(BAM_DELETED, unit_offset(uint32_t(u)) + FTL_BAM_OFFSET + uint32_t(b) * 4);
          rec.deleted++;
          ftl_status.deleted++;
          ftl_errors.recovery1++;
          continue;
        }
        table[p] = laddr;
        if ((e & 0xFF) == BAM_TYPE_DATA) ftl_status.vbm++;
        else ftl_status.rep_vbm++;
      }
    }
  }
}

// The map construction of the open.
void check_and_construct_map() {
  // Checks each data block against the map in both directions: the BAM entry names a sector, and
  // that sector must map back to this very block. The loop also gives every unit's erase count to
  // ecnt_pqin.
  uint8_t hdr[FTL_EUH_SIZE];
  std::vector<uint8_t> bam(FTL_BLOCKS_PER_UNIT * 4);
  for (int u = 0; u < num_erase_unit; ++u) {
    FLASH_READ(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    int16_t lun = int16_t(q_be16(hdr + 20));
    EcntInfo& er = ecnt_info[u];
    bool data_unit = uint32_t(u) != transferunit && lun >= 0 && lun != 0x7FFF && lun < num_erase_unit - 1 &&
                     eu_info[lun].phys == uint32_t(u);
    er.lun = data_unit ? uint16_t(lun) : 0xFFFF;
    er.ecnt = q_be32(hdr + 60);
    ecnt_pqin(&er);
    if (!data_unit) continue;
    EuInfo& rec = eu_info[lun];
    FLASH_READ(unit_offset(uint32_t(u)) + FTL_BAM_OFFSET, bam.data(), uint32_t(bam.size()));
    for (int b = ctrl_blks; b < FTL_BLOCKS_PER_UNIT; ++b) {
      uint32_t e = q_be32(&bam[size_t(b) * 4]);
      // A negative entry is a map page, already handled by check_vbm, so only ordinary data blocks
      // go on to the look-up.
      if ((e & 0xFF) != BAM_TYPE_DATA || int32_t(e) < 0) continue;
      uint32_t laddr = MakeLogicalAddr(uint32_t(lun), uint32_t(b) << FTL_BLOCK_SHIFT);
      int sector = int(e >> FTL_BLOCK_SHIFT);
      int32_t at = sector < maxblock + FTL_PAGE_RESERVE * numvmpages ? GetSectorAddr(sector) : -1;
      // A cut in ftl_write leaves two blocks typed for one sector: the new one if the map was not
      // yet changed, or the old one if its deletion was still to come. The block the map does not
      // name is deleted, so the sector has one valid copy again.
      if (at != int32_t(laddr)) {
        update_bam_physical(BAM_DELETED, unit_offset(uint32_t(u)) + FTL_BAM_OFFSET + uint32_t(b) * 4);
        rec.deleted++;
        ftl_status.deleted++;
        ftl_errors.recovery4++;
      } else {
        ftl_status.data++;
      }
    }
    // Queued only after the block loop, when the unit's deleted count includes the blocks just
    // removed.
    delcnt_pqin(&rec);
  }
  // A replacement without its page is what a cut near the end of the merge in ChangeSectorAddr
  // leaves. The merged copy is complete, so it becomes the page.
  for (int p = 0; p < numvmpages; ++p) {
    if (vpm[p] != 0xFFFFFFFF || rep_vpm[p] == 0xFFFFFFFF) continue;
    uint32_t entry = FindBAMEntry(rep_vpm[p]);
    uint32_t e = read_long(Logical2Physical(entry));
    // Turns the replacement type into the page type by clearing tag bits only, which flash accepts
    // without an erase; the page number in the upper bytes stays.
    update_bam_physical(e & 0xFFFFFF40, Logical2Physical(entry));
    vpm[p] = rep_vpm[p];
    rep_vpm[p] = 0xFFFFFFFF;
    ftl_status.rep_vbm--;
    ftl_status.vbm++;
    vx::printf("recovering vpm slot = %d, addr = %ld\n", p, (long)vpm[p]);
  }
}

void print_errors() {
  vx::printf("[FTL] ERRORs\n");
  vx::printf("    RECOVERY1 : %d\n", ftl_errors.recovery1);
  vx::printf("    RECOVERY2 : %d\n", ftl_errors.recovery2);
  vx::printf("    BAM ERROR : %d\n", ftl_errors.bam_error);
  vx::printf("    RECOVERY3 : %d\n", ftl_errors.recovery3);
  vx::printf("    RECOVERY4 : %d\n", ftl_errors.recovery4);
  vx::printf("    SECTOR Addr : %d\n", ftl_errors.sector_addr);
}

}  // namespace

// ------------------------------------------------------------ flash access

int FLASH_READ(uint32_t bank_offset, void* buffer, uint32_t length) {
  // Counts the requested bytes before the transfer, so failed reads are included.
  ftl_statistic.read_bytes += length;
  return tfs_flash_read(fdev, buffer, bank_offset, length);
}
int FLASH_WRITE(uint32_t bank_offset, const void* buffer, uint32_t length) {
  ftl_statistic.written_bytes += length;
  return tfs_flash_write(fdev, buffer, bank_offset, length);
}
int FLASH_ERASE(uint32_t bank_offset) {
  ftl_statistic.erased_bytes += FTL_UNIT_SIZE;
  return flash_erase(fdev, bank_offset, FTL_UNIT_SIZE);
}

uint32_t read_long(uint32_t bank_offset) {
  // Starts out as the erased pattern, so a read that stores nothing yields 0xFFFFFFFF.
  uint8_t b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  FLASH_READ(bank_offset, b, 4);
  return q_be32(b);
}
void write_eun(uint32_t bank_offset, uint16_t value) {
  uint8_t b[2];
  q_put_be16(b, value);
  FLASH_WRITE(bank_offset, b, 2);
}
void write_ecnt(uint32_t bank_offset, uint32_t value) {
  uint8_t b[4];
  q_put_be32(b, value);
  FLASH_WRITE(bank_offset, b, 4);
}

uint32_t Logical2Physical(uint32_t laddr) {
  // Splits off the logical unit and keeps the offset. With 128 KB units, 0x40600 is unit 2, offset
  // 0x600; if unit 2 lies in physical unit 5 the result is 0xA0600.
  uint32_t lun = laddr >> FTL_UNIT_SHIFT;
  uint32_t phys = (eu_info && lun < uint32_t(num_erase_unit)) ? eu_info[lun].phys : lun;
  return (phys << FTL_UNIT_SHIFT) | (laddr & (FTL_UNIT_SIZE - 1));
}

void update_bam_physical(uint32_t value, uint32_t bank_offset) {
  // The value picks the write order: a deletion must lose its tag first, while any other entry
  // must get its tag last.
  if (value == BAM_DELETED) clear_tagged(bank_offset);
  else write_tagged(bank_offset, value);
}
void update_bam(uint32_t value, uint32_t laddr) { update_bam_physical(value, Logical2Physical(FindBAMEntry(laddr))); }

// ------------------------------------------------------------ format and open

int ftl_format(int dev) {
  // Erases everything, gives units 0 to n-2 a header and a BAM, keeps the last unit as transfer
  // unit and reserves the map pages. All sector contents are lost.
  FlashLock lock;
  fdev = dev;
  if (!open_device()) return -1;
  num_erase_unit = int(flashdev[0].size >> FTL_UNIT_SHIFT);
  ctrl_blks = compute_ctrl_blks();
  // One unit is held back for reclaim. With 64 units there are 63 * 253 = 15939 sectors, which
  // need 125 map pages of 128 entries, rounded up.
  uint32_t sectors = uint32_t(num_erase_unit - 1) * data_blocks_per_unit();
  uint32_t pages = (sectors + FTL_ENTRIES_PER_PAGE - 1) / FTL_ENTRIES_PER_PAGE;
  q_put_be16(EUH + 26, uint16_t(num_erase_unit));
  q_put_be32(EUH + 28, sectors * FTL_SECTOR_SIZE);
  q_put_be16(EUH + 36, uint16_t(pages));
  std::vector<uint8_t> bam(FTL_BLOCKS_PER_UNIT * 4, 0xFF);
  // Gives the control blocks a type of their own, so that no search takes the header or the BAM
  // for free space.
  for (int b = 0; b < ctrl_blks; ++b) q_put_be32(&bam[size_t(b) * 4], 0x00000030);
  // the format works on physical units: no unit map yet
  eu_info = nullptr;
  g_open = false;
  maxblock = 0;
  for (int u = 0; u < num_erase_unit - 1; ++u) {
    vx::printf("ftl_format Eraseunit %d/%d\r", u + 1, num_erase_unit - 1);
    FLASH_ERASE(unit_offset(uint32_t(u)));
    uint8_t hdr[FTL_EUH_SIZE];
    std::memcpy(hdr, EUH, sizeof hdr);
    // At format time the logical number equals the physical one, so addresses need no translation
    // until the next open.
    q_put_be16(hdr + 20, uint16_t(u));
    FLASH_WRITE(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    FLASH_WRITE(unit_offset(uint32_t(u)) + FTL_BAM_OFFSET, bam.data(), uint32_t(bam.size()));
  }
  vx::printf("\nDone\n");
  uint32_t last = uint32_t(num_erase_unit - 1);
  FLASH_ERASE(unit_offset(last));
  // The transfer unit gets an erase count but no header, so its logical number stays 0xFFFF and
  // ftl_open does not accept it as a formatted unit.
  write_ecnt(unit_offset(last) + 60, 0);
  transferunit = last;
  g_fmt_unit = 0;
  g_fmt_entry = uint32_t(ctrl_blks);
  for (uint32_t p = 0; p < pages; ++p) {
    int32_t b = find_free_blk_during_format();
    if (b < 0) break;
    // Only the BAM entry is written. The page itself stays erased, which means that all its slots
    // are unused.
    update_bam_physical(page_type(int(p)), FindBAMEntry(uint32_t(b)));
  }
  return 0;   // the tables are stale until the next open
}

int ftl_open(int dev) {
  FlashLock lock;
  vx::printf("--- Printing EUH contents ---\n");
  vx::printf("[EUH] ");
  for (int i = 0; i < 16; ++i) vx::printf(" 0x%02x", EUH[i]);
  vx::printf("\n[EUH] ");
  for (int i = 0; i < 16; ++i) vx::printf(" %c", EUH[i] >= 0x20 && EUH[i] < 0x7F ? EUH[i] : '.');
  vx::printf("\n");
  fdev = dev;
  if (!open_device()) return FTL_NO_UNIT;
  num_erase_unit = int(flashdev[0].size >> FTL_UNIT_SHIFT);
  ctrl_blks = compute_ctrl_blks();
  vx::printf("ftl_open fdev=%d , EUH_ADDR=%x\n", dev, flashbank[0].base);
  vx::printf("num_erase_unit = %d\n", num_erase_unit);
  eu_info = nullptr;   // physical addressing until the tables stand
  g_open = false;
  uint8_t hdr[FTL_EUH_SIZE];
  int i = 0;
  // Takes the layout from the first unit whose logical number is below 0x4000 and whose header
  // carries the mark; the units before it may be damaged or erased.
  for (; i < num_erase_unit; ++i) {
    FLASH_READ(unit_offset(uint32_t(i)), hdr, FTL_EUH_SIZE);
    if ((q_be16(hdr + 20) & 0xC000) == 0 && std::memcmp(hdr + 8, "FTL100", 6) == 0) break;
  }
  if (i >= num_erase_unit) {
    vx::printf("ftl_open fail , as i=%d >= unit=%d\n", i, num_erase_unit);
    return FTL_NO_UNIT;
  }
  numvmpages = q_be16(hdr + 36);
  maxvpm = numvmpages;
  // The formatted size counts all data blocks. Subtracting the reserve for each map page leaves
  // what callers may use.
  maxblock = int(q_be32(hdr + 28) / FTL_SECTOR_SIZE) - FTL_PAGE_RESERVE * numvmpages;
  if (numvmpages <= 0 || maxblock <= 0 || numvmpages > 0x4000) {
    vx::printf("ftl_open fail , as i=%d >= unit=%d\n", i, num_erase_unit);
    return FTL_NO_UNIT;
  }
  if (!g_tables) {
    size_t bytes = size_t(numvmpages) * 8 + size_t(num_erase_unit) * (sizeof(EuInfo) + sizeof(EcntInfo));
    vx::printf("ftl_open calloc req size = %d\n", int(bytes));
    g_tables = new (std::nothrow) Tables;
    if (!g_tables) {
      vx::printf("\n ftl_open Memory calloc fail \n");
      return FTL_NO_MEMORY;
    }
  }
  g_tables->vpm.assign(size_t(numvmpages), 0xFFFFFFFF);
  g_tables->rep_vpm.assign(size_t(numvmpages), 0xFFFFFFFF);
  g_tables->eu.assign(size_t(num_erase_unit), EuInfo{0xFFFFFFFF, 0, 0, 0});
  g_tables->ecnt.assign(size_t(num_erase_unit), EcntInfo{0xFFFF, 0, 0});
  g_tables->discarded.assign(size_t(maxblock), 0);
  vpm = g_tables->vpm.data();
  rep_vpm = g_tables->rep_vpm.data();
  ecnt_info = g_tables->ecnt.data();
  // The heaps are handed records from these tables, so they must be emptied before the scans queue
  // the new ones.
  ftl_heaps_clear();
  transferunit = uint32_t(num_erase_unit - 1);
  // Runs before the scans and while eu_info is still null, so that they see the units as this step
  // leaves them.
  reclaim_check();
  // Cleared after reclaim_check, so that the totals come from the scans alone.
  ftl_status = FtlStatus{};
  ftl_errors = FtlErrors{};
  eu_info = g_tables->eu.data();
  ftlOpening = 1;
  check_vbm();
  vx::printf("[ftl_open] ERRORs after VBM check : \n");
  print_errors();
  check_and_construct_map();
  vx::printf("[ftl_open] ERRORs after construct map : \n");
  print_errors();
  ftlOpening = 0;
  ftl_statistic = FtlStatistic{};
  g_search_unit = 0;
  g_search_entry = uint32_t(ctrl_blks);
  g_open = true;
  return FTL_OK;
}

bool ftl_is_open() { return g_open; }

int ftl_close(int dev) {
  FlashLock lock;
  delete g_tables;
  g_tables = nullptr;
  vpm = rep_vpm = nullptr;
  eu_info = nullptr;
  ecnt_info = nullptr;
  ftl_heaps_clear();
  g_open = false;
  // Makes later sector calls return FTL_OUT_OF_RANGE instead of reaching the released tables.
  maxblock = 0;
  flash_close(dev);
  return 0;
}

void crack() { ftl_close(0); }

int ftl_stat(int dev, uint32_t out[3]) {
  FlashLock lock;
  fdev = dev;
  if (!open_device()) return -1;
  // Repeats the arithmetic of ftl_format from the device size, so it works without an open layer.
  // It returns the units, the unit size and the usable sectors.
  uint32_t units = flashdev[0].size >> FTL_UNIT_SHIFT;
  uint32_t sectors = (units - 1) * data_blocks_per_unit();
  uint32_t pages = (sectors + FTL_ENTRIES_PER_PAGE - 1) / FTL_ENTRIES_PER_PAGE;
  out[0] = units;
  out[1] = FTL_UNIT_SIZE;
  out[2] = sectors - FTL_PAGE_RESERVE * pages;
  return 0;
}

// ------------------------------------------------------------ mapping

int32_t GetSectorAddr(int sector) {
  // Each page maps 128 sectors: sector 300 is page 2, slot 44. The result is a logical block
  // address, or -1 when the sector is unmapped.
  int p = sector >> 7;
  int slot = sector & 127;
  if (p < 0 || p >= numvmpages || !vpm) {
    if (ftlOpening) ftl_errors.sector_addr++;
    else vx::printf("Assertion Failed in function %s\n", "G");
    return -1;
  }
  if (rep_vpm[p] != 0xFFFFFFFF) {
    uint32_t e = read_addr(rep_vpm[p], slot);
    // A slot without the tag 0x0F is unused, cleared or half-written; the look-up then falls back
    // to the page.
    if ((e & 0xFF) == 0x0F) return int32_t(e & ~0xFu);
  }
  if (vpm[p] != 0xFFFFFFFF) {
    uint32_t e = read_addr(vpm[p], slot);
    if ((e & 0xFF) == 0x0F) return int32_t(e & ~0xFu);
  }
  return -1;
}

int32_t ChangeSectorAddr(int sector, uint32_t /*old_addr*/, uint32_t new_addr) {
  // Tries the cheapest place first: the page's slot, then the replacement's slot, and a merge only
  // when both are used. A missing page or replacement is created on the way. On -1 the map is
  // unchanged and the caller still owns the new block.
  int p = sector >> 7;
  int slot = sector & 127;
  if (vpm[p] == 0xFFFFFFFF) {
    if (rep_vpm[p] != 0xFFFFFFFF) {
      vx::printf("This case cannot happen\n");
      return -1;
    }
    int32_t b = get_free_block();
    if (b < 0) return -1;
    take_page_block(uint32_t(b));
    write_addr(uint32_t(b), slot, new_addr);
    update_bam(page_type(p), uint32_t(b));
    ftl_status.deleted--;
    ftl_status.vbm++;
    vpm[p] = uint32_t(b);
    return int32_t(new_addr);
  }
  // Compares the whole word and not just the tag, because a cleared or half-written slot cannot
  // take a new address.
  if (read_addr(vpm[p], slot) == 0xFFFFFFFF) {
    write_addr(vpm[p], slot, new_addr);
    return int32_t(new_addr);
  }
  if (rep_vpm[p] == 0xFFFFFFFF) {
    int32_t b = get_free_block();
    if (b < 0) return -1;
    take_page_block(uint32_t(b));
    write_addr(uint32_t(b), slot, new_addr);
    update_bam(rep_type(p), uint32_t(b));
    ftl_status.deleted--;
    ftl_status.rep_vbm++;
    rep_vpm[p] = uint32_t(b);
    return int32_t(new_addr);
  }
  if (read_addr(rep_vpm[p], slot) == 0xFFFFFFFF) {
    write_addr(rep_vpm[p], slot, new_addr);
    return int32_t(new_addr);
  }
  // both slots used: merge the page and its replacement into a new page
  int32_t b = get_free_block();
  if (b < 0) return -1;
  uint8_t page[FTL_SECTOR_SIZE], rep[FTL_SECTOR_SIZE], merged[FTL_SECTOR_SIZE];
  FillReadRequest(vpm[p], page);
  FillReadRequest(rep_vpm[p], rep);
  // The new address is put into the RAM copy, so the merged page already contains the change when
  // it is written.
  q_put_be32(rep + slot * 4, new_addr | 0x0F);
  for (int i = 0; i < FTL_ENTRIES_PER_PAGE; ++i) {
    uint32_t r = q_be32(rep + i * 4), o = q_be32(page + i * 4);
    // The replacement wins over the page. Slots mapped in neither become 0xFFFFFFFF, so cleared
    // and half-written ones can be used again.
    uint32_t v = (r & 0xFF) == 0x0F ? r : (o & 0xFF) == 0x0F ? o : 0xFFFFFFFF;
    if (v == 0) v = 0xFFFFFFFF;
    q_put_be32(merged + i * 4, v);
  }
  take_page_block(uint32_t(b));
  FillWriteRequest(uint32_t(b), merged);
  // The merged page starts as a replacement while the old page still stands. The old replacement
  // goes next, then the old page, and only then is the type changed. At each point the flash holds
  // either the old page or a complete merged copy, from which the open can rebuild the map.
  update_bam(rep_type(p), uint32_t(b));
  ftl_status.deleted--;
  ftl_status.rep_vbm++;
  delete_block(rep_vpm[p]);
  ftl_status.rep_vbm--;
  delete_block(vpm[p]);
  ftl_status.vbm--;
  update_bam(page_type(p), uint32_t(b));
  // Over the whole merge free falls by 1, rep_vbm falls by 1, deleted rises by 2 and vbm is
  // unchanged, so the sum stays the same.
  ftl_status.rep_vbm--;
  ftl_status.vbm++;
  vpm[p] = uint32_t(b);
  rep_vpm[p] = 0xFFFFFFFF;
  return int32_t(new_addr);
}

void UnmapSectorAddr(int sector, uint32_t address) {
  int p = sector >> 7;
  int slot = sector & 127;
  // The page is cleared before the replacement, because clearing the replacement first would let
  // an outdated address in the page show through after a cut. The block goes last; if it is left
  // over, the next open deletes it.
  if (vpm[p] != 0xFFFFFFFF && read_addr(vpm[p], slot) != 0xFFFFFFFF) write_addr(vpm[p], slot, 0);
  if (rep_vpm[p] != 0xFFFFFFFF && read_addr(rep_vpm[p], slot) != 0xFFFFFFFF) write_addr(rep_vpm[p], slot, 0);
  delete_block(address);
  ftl_status.data--;
}

int32_t get_free_block() {
  // Returns the logical address of a free block without marking it. The caller must write
  // BAM_WRITING and adjust ftl_status; only the unit's own free count is lowered here. May run
  // DoReclaim.
  uint32_t units = uint32_t(num_erase_unit - 1);
  if (units == 0) return -1;
  uint8_t chunk[64];
  // searches unit u's BAM from entry `from`; the entry, or -1
  auto search = [&](uint32_t u, uint32_t from) -> int {
    uint32_t base = Logical2Physical(MakeLogicalAddr(u, 0)) + FTL_BAM_OFFSET;
    for (uint32_t e = from; e < FTL_BLOCKS_PER_UNIT;) {
      uint32_t n = FTL_BLOCKS_PER_UNIT - e < 16 ? FTL_BLOCKS_PER_UNIT - e : 16;
      FLASH_READ(base + e * 4, chunk, n * 4);
      for (uint32_t k = 0; k < n; ++k)
        if (q_be32(chunk + k * 4) == BAM_FREE) return int(e + k);
      e += n;
    }
    return -1;
  };
  int found = -1;
  if (ftl_status.free < 1) {
    int r = DoReclaim();
    if (r < 0) return -1;
    g_search_unit = uint32_t(r);
    g_search_entry = uint32_t(ctrl_blks);
  } else {
    // Goes once round all units from the saved position, so that blocks are used up in turn, and
    // skips units that have no free block or no physical unit.
    for (uint32_t i = 0; i < units; ++i) {
      if (g_search_unit >= units) g_search_unit = 0;
      if (g_search_entry < uint32_t(ctrl_blks)) g_search_entry = uint32_t(ctrl_blks);
      if (eu_info[g_search_unit].free > 0 && eu_info[g_search_unit].phys != 0xFFFFFFFF) {
        found = search(g_search_unit, g_search_entry);
        if (found >= 0) break;
      }
      g_search_unit = (g_search_unit + 1) % units;
      g_search_entry = uint32_t(ctrl_blks);
    }
  }
  // Serves two cases: the unit DoReclaim just returned, and the starting unit after a full round,
  // whose entries before the saved position were not yet searched.
  if (found < 0) found = search(g_search_unit, uint32_t(ctrl_blks));
  if (found < 0) {
    // the counters promised a free block that no unit holds: reclaim
    int r = DoReclaim();
    if (r < 0) return -1;
    g_search_unit = uint32_t(r);
    found = search(g_search_unit, uint32_t(ctrl_blks));
  }
  if (found < 0) return -1;
  if (eu_info[g_search_unit].free > 0) eu_info[g_search_unit].free--;
  g_search_entry = uint32_t(found) + 1;
  return int32_t((g_search_unit << FTL_UNIT_SHIFT) | (uint32_t(found) << FTL_BLOCK_SHIFT));
}

// ------------------------------------------------------------ sectors

int ftl_read(int sector, void* buffer) {
  FlashLock lock;
  if (sector < 0 || sector >= maxblock) return FTL_OUT_OF_RANGE;
  int32_t a = GetSectorAddr(sector);
  if (a < 0) {
    // An unmapped sector reads as erased flash and is not an error.
    std::memset(buffer, 0xFF, FTL_SECTOR_SIZE);
    return FTL_OK;
  }
  return FLASH_READ(Logical2Physical(uint32_t(a)), buffer, FTL_SECTOR_SIZE) == FLASH_OK ? FTL_OK : FTL_FLASH_ERROR;
}

int ftl_write(int sector, const void* buffer) {
  FlashLock lock;
  if (sector < 0 || sector >= maxblock) return FTL_OUT_OF_RANGE;
  // The new block is obtained before anything changes, so without free space the sector keeps its
  // old contents.
  int32_t b = get_free_block();
  if (b < 0) return FTL_NO_SPACE;
  int32_t old = GetSectorAddr(sector);
  update_bam(BAM_WRITING, uint32_t(b));
  ftl_status.free--;
  ftl_status.deleted++;
  if (!FillWriteRequest(uint32_t(b), static_cast<const uint8_t*>(buffer))) {
    // the block did not take the data: it stays deleted, the sector keeps
    // its old contents
    delete_block(uint32_t(b));
    // The block was already counted as deleted when it was marked, and delete_block has counted it
    // again.
    ftl_status.deleted--;
    return FTL_FLASH_ERROR;
  }
  update_bam((uint32_t(sector) << FTL_BLOCK_SHIFT) | BAM_TYPE_DATA, uint32_t(b));
  ftl_status.deleted--;
  ftl_status.data++;
  if (ChangeSectorAddr(sector, uint32_t(old), uint32_t(b)) < 0) {
    delete_block(uint32_t(b));
    ftl_status.data--;
    return FTL_NO_SPACE;
  }
  // The old block goes only after the map names the new one; deleting it earlier could lose both
  // versions in a cut.
  if (old >= 0) {
    delete_block(uint32_t(old));
    ftl_status.data--;
  }
  // Without this a later clean-up would unmap the data just written.
  if (g_tables && size_t(sector) < g_tables->discarded.size()) g_tables->discarded[size_t(sector)] = 0;
  // The lock is already held here and cleanUpSectors takes it again, so FlashLock must allow
  // nesting.
  if ((ftlClean & 0xFFFF) > uint32_t(ftl_status.free)) cleanUpSectors();
  return FTL_OK;
}

int ftl_discard(int first, int count) {
  FlashLock lock;
  // The sum is formed in 64 bits so that a large count cannot overflow past the check.
  if (first < 0 || count < 0 || int64_t(first) + count > maxblock) return FTL_OUT_OF_RANGE;
  if (!g_tables || g_tables->discarded.size() < size_t(maxblock)) return FTL_OK;
  // Only sets flags in RAM; the flash changes when cleanUpSectors runs. The flags are lost at a
  // close or a new open.
  for (int s = first; s < first + count; ++s) g_tables->discarded[size_t(s)] = 1;
  return FTL_OK;
}

int cleanUpSectors() {
  FlashLock lock;
  if (!g_tables) return 0;
  // Only sectors of clusters the volume freed and wrote back as free, and
  // not written since: a cluster free in the table on flash may already
  // hold the data of a chain whose table entries are not written yet.
  int n = 0;
  for (int s = 0; s < maxblock && size_t(s) < g_tables->discarded.size(); ++s) {
    if (!g_tables->discarded[size_t(s)]) continue;
    // Cleared before the look-up, so a discarded sector that has no block is not visited again.
    g_tables->discarded[size_t(s)] = 0;
    int32_t a = GetSectorAddr(s);
    if (a < 0) continue;
    UnmapSectorAddr(s, uint32_t(a));
    ++n;
  }
  if ((ftlClean & 0x80000000u) && n > 128) {
    // One reclaim for 129 to 384 unmapped sectors, a second from 385 on: (385 - 129) / 256 + 1 =
    // 2.
    int reclaims = (n - 129) / 256 + 1;
    for (int i = 0; i < reclaims; ++i)
      if (DoReclaim() < 0) break;
  }
  return n;
}

int ftl_unmap(int sector) { return __ftl_unmap(sector); }

int __ftl_unmap(int sector) {
  FlashLock lock;
  if (sector < 0 || sector >= maxblock) return FTL_OUT_OF_RANGE;
  int32_t a = GetSectorAddr(sector);
  // Unmapping a sector that has no block changes nothing and still succeeds.
  if (a >= 0) UnmapSectorAddr(sector, uint32_t(a));
  return FTL_OK;
}

int ftl_overwrite(int sector, const void* buffer) {
  if (sector < 0 || sector >= maxblock) return FTL_OUT_OF_RANGE;
  return ftl_overwrite2(sector, buffer, 0, FTL_SECTOR_SIZE);
}

int ftl_overwrite2(int sector, const void* buffer, int offset, int size) {
  FlashLock lock;
  if (sector < 0 || sector >= maxblock) return FTL_BAD_RANGE;
  // The range may end at byte 512 at most, so a write cannot run into the next block.
  if (offset < 0 || size < 0 || offset + size >= 513) {
    vx::printf("ftl_overwrite2 : wrong offset and size\n");
    return FTL_BAD_RANGE;
  }
  int32_t a = GetSectorAddr(sector);
  if (a < 0) {
    // There is no block to change yet, so the bytes are placed in an erased image and written as a
    // whole new sector.
    uint8_t full[FTL_SECTOR_SIZE];
    std::memset(full, 0xFF, sizeof full);
    std::memcpy(full + offset, buffer, size_t(size));
    return ftl_write(sector, full);
  }
  if (g_tables && size_t(sector) < g_tables->discarded.size()) g_tables->discarded[size_t(sector)] = 0;
  // Programs the existing block in place, without a new block or a map change. Flash can only turn
  // 1 bits into 0 this way, so the caller's data must fit what the sector already holds.
  FLASH_WRITE(Logical2Physical(uint32_t(a)) + uint32_t(offset), buffer, uint32_t(size));
  return FTL_OK;
}

int ftl_info(FtlStatistic* out) {
  if (out) *out = ftl_statistic;
  return 0;
}

// ------------------------------------------------------------ texts

std::string ftl_status_text() {
  char t[160];
  std::snprintf(t, sizeof t, "total = %d, vbm = %d, rep_vbm = %d, data = %d, free = %d, delete = %d",
                ftl_status.vbm + ftl_status.rep_vbm + ftl_status.data + ftl_status.free + ftl_status.deleted,
                ftl_status.vbm, ftl_status.rep_vbm, ftl_status.data, ftl_status.free, ftl_status.deleted);
  return t;
}

void get_ftl_status(char* text) {
  std::string t = ftl_status_text();
  // The caller's buffer needs up to 160 bytes, the limit of the formatted text with its end mark.
  std::memcpy(text, t.c_str(), t.size() + 1);
}

void print_ftl_status() { vx::printf("%s\n", ftl_status_text().c_str()); }

void printFTLError() { print_errors(); }

void printfEUH() {
  FlashLock lock;
  uint8_t hdr[FTL_EUH_SIZE];
  for (int u = 0; u < num_erase_unit; ++u) {
    FLASH_READ(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    vx::printf("unit %2d: mark %04x state %04x lun %04x from %08x ecnt %u\n", u, q_be16(hdr + 16), q_be16(hdr + 18),
               q_be16(hdr + 20), q_be32(hdr + 52), q_be32(hdr + 60));
  }
}
