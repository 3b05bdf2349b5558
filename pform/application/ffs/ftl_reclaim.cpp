// Reclaim of the flash translation layer: the choice of the unit (most
// deleted blocks; the least-worn unit's data first when the erase counts run
// more than 100 apart), the copy into the transfer unit with its progress
// words in the two units' headers, the open-time recovery of a reclaim that
// a power cut interrupted, and the two heaps over the unit records.
//
// A progress word only ever loses bits, so a cut while one is programmed
// leaves a value between the old and the new one; the recovery reads each
// word as the furthest step whose bits are all clear.
#include <cstring>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/ffs/ftl.h"
#include "pform/application/ffs/ftl_flash.h"
#include "vx_io.h"
#include "vxworks.h"

// Moves the live blocks of one erase unit into the transfer unit and erases the source, which then
// becomes the new transfer unit. DoReclaim takes its candidates from the tops of two heaps and
// hands them to copyunit. The heaps hold pointers into eu_info and ecnt_info, and each record's
// heap_pos must match its slot, because that is how a changed record is found again. At open,
// reclaim_check reads the headers copyunit left behind and completes or repeats its steps, setting
// transferunit as it goes.
int tl_DBG = 0;
int recover_reclaim = 0;
uint64_t reclaimcount = 0;

namespace {

// The MARK words go to offset 16 of the source's header, the STATE words to offset 18 of the
// target's and the LUN words to offset 20. Within each group a later step only clears more bits,
// so it can be programmed over the earlier one without an erase.
constexpr uint16_t MARK_BEGUN = 0x7FFF;
constexpr uint16_t MARK_DONE = 0x3FFF;
constexpr uint16_t STATE_COPYING = 0xFFFF;
constexpr uint16_t STATE_NUMBERED = 0x1FFF;
constexpr uint16_t STATE_SOURCE_ERASED = 0x0FFF;
constexpr uint16_t STATE_IN_SERVICE = 0x00FF;
constexpr uint16_t LUN_COPYING = 0x7FFF;
constexpr uint16_t LUN_TRANSFER = 0xFFFF;

// Parent and child are found as pos / 2 and pos * 2, which needs numbering from 1. The sift loops
// stop at slot 1 and never compare the sentinel.
std::vector<EcntInfo*> g_ecnt_heap(1);   // 1-based; slot 0 the sentinel's place
std::vector<EuInfo*> g_del_heap(1);
EcntInfo g_ecnt_sentinel{0xFFFF, 0, 0};
EuInfo g_del_sentinel{0, 0, 256, 0};

uint32_t unit_offset(uint32_t phys) { return phys << FTL_UNIT_SHIFT; }
// An erase count never written reads as 0.
uint32_t ecnt_of(const uint8_t* hdr) {
  uint32_t c = q_be32(hdr + 60);
  return c == 0xFFFFFFFF ? 0 : c;
}
// Whether a progress word has reached `step` (all of the step's 0 bits clear).
bool reached(uint16_t word, uint16_t step) { return (word & uint16_t(~step)) == 0; }

// ecnt heap order: smaller erase count first; deleted heap: more deleted first.
bool ecnt_better(const EcntInfo* a, const EcntInfo* b) { return a->ecnt < b->ecnt; }
bool del_better(const EuInfo* a, const EuInfo* b) { return a->deleted > b->deleted; }

}  // namespace

// ------------------------------------------------------------ heaps

void ftl_heaps_clear() {
  // Only the pointers are dropped; the records belong to the tables.
  g_ecnt_heap.assign(1, &g_ecnt_sentinel);
  g_del_heap.assign(1, &g_del_sentinel);
}

void ecnt_pqin(EcntInfo* rec) {
  g_ecnt_heap.push_back(rec);
  rec->heap_pos = uint32_t(g_ecnt_heap.size() - 1);
  ecnt_upheap(rec->heap_pos);
}

// Parents that compare worse slide down one slot each and the record is stored once at the end.
// The position must be a used slot.
void ecnt_upheap(uint32_t pos) {
  auto& h = g_ecnt_heap;
  EcntInfo* rec = h[pos];
  while (pos > 1 && ecnt_better(rec, h[pos / 2])) {
    h[pos] = h[pos / 2];
    h[pos]->heap_pos = pos;
    pos /= 2;
  }
  h[pos] = rec;
  rec->heap_pos = pos;
}

void ecnt_downheap(uint32_t pos) {
  auto& h = g_ecnt_heap;
  uint32_t n = uint32_t(h.size() - 1);
  if (pos < 1 || pos > n) return;
  EcntInfo* rec = h[pos];
  while (pos * 2 <= n) {
    uint32_t c = pos * 2;
    // The better child has to move up, or it would end below a worse one. With 101 at the root
    // over 5 and 7, the 5 goes to slot 1 and the 101 to slot 2.
    if (c < n && ecnt_better(h[c + 1], h[c])) ++c;
    if (!ecnt_better(h[c], rec)) break;
    h[pos] = h[c];
    h[pos]->heap_pos = pos;
    pos = c;
  }
  h[pos] = rec;
  rec->heap_pos = pos;
}

void delcnt_pqin(EuInfo* rec) {
  g_del_heap.push_back(rec);
  rec->heap_pos = uint32_t(g_del_heap.size() - 1);
  delcnt_upheap(rec->heap_pos);
}

void delcnt_upheap(uint32_t pos) {
  auto& h = g_del_heap;
  if (pos < 1 || pos >= h.size()) return;
  EuInfo* rec = h[pos];
  while (pos > 1 && del_better(rec, h[pos / 2])) {
    h[pos] = h[pos / 2];
    h[pos]->heap_pos = pos;
    pos /= 2;
  }
  h[pos] = rec;
  rec->heap_pos = pos;
}

void delcnt_downheap(uint32_t pos) {
  auto& h = g_del_heap;
  uint32_t n = uint32_t(h.size() - 1);
  if (pos < 1 || pos > n) return;
  EuInfo* rec = h[pos];
  while (pos * 2 <= n) {
    uint32_t c = pos * 2;
    if (c < n && del_better(h[c + 1], h[c])) ++c;
    if (!del_better(h[c], rec)) break;
    h[pos] = h[c];
    h[pos]->heap_pos = pos;
    pos = c;
  }
  h[pos] = rec;
  rec->heap_pos = pos;
}

EcntInfo* ecnt_top() { return g_ecnt_heap.size() > 1 ? g_ecnt_heap[1] : nullptr; }
EuInfo* delcnt_top() { return g_del_heap.size() > 1 ? g_del_heap[1] : nullptr; }

// The unit number is the address shifted right by 17: 0x60200 belongs to logical unit 3. The last
// number stands for the transfer unit and is not counted.
void count_deleted_block(uint32_t laddr) {
  if (!eu_info) return;
  uint32_t lun = laddr >> FTL_UNIT_SHIFT;
  if (lun >= uint32_t(num_erase_unit - 1)) return;
  EuInfo& rec = eu_info[lun];
  rec.deleted++;
  // The count may grow before the record has been put in the heap; it is then only counted, and
  // its place is found when delcnt_pqin adds it.
  if (rec.heap_pos >= 1 && rec.heap_pos < g_del_heap.size() && g_del_heap[rec.heap_pos] == &rec)
    delcnt_upheap(rec.heap_pos);
}

// ------------------------------------------------------------ reclaim

int copyunit(uint32_t S) {
  FlashLock lock;
  // The transfer unit must be erased when the copy starts, since programming can only clear bits.
  // S is a physical number; the result is the logical one.
  uint32_t T = transferunit;
  reclaimcount++;
  ftl_statistic.reclaims++;
  logMsg("DoReclaim from %ld to %ld\n", (intptr_t)S, (intptr_t)T);
  uint8_t hdr[FTL_EUH_SIZE];
  FLASH_READ(unit_offset(S), hdr, FTL_EUH_SIZE);
  uint16_t L = q_be16(hdr + 20);
  uint32_t source_ecnt = ecnt_of(hdr);
  uint8_t copy[FTL_EUH_SIZE];
  std::memcpy(copy, hdr, sizeof copy);
  q_put_be16(copy + 16, 0xFFFF);
  q_put_be16(copy + 18, STATE_COPYING);
  q_put_be16(copy + 20, LUN_COPYING);
  // The target remembers the source's number and its next erase count, because erasing the source
  // wipes the count kept there.
  q_put_be32(copy + 52, S);
  q_put_be32(copy + 56, source_ecnt + 1);
  // copy begun
  write_eun(unit_offset(S) + 16, MARK_BEGUN);
  // Taking the transfer number away first makes a half-written target recognisable as one at the
  // next open.
  write_eun(unit_offset(T) + 20, LUN_COPYING);
  // Only 60 bytes are written: the last four of the header hold the target's own erase count,
  // which must survive.
  FLASH_WRITE(unit_offset(T), copy, 60);
  std::vector<uint8_t> bam(FTL_BLOCKS_PER_UNIT * 4);
  FLASH_READ(unit_offset(S) + FTL_BAM_OFFSET, bam.data(), uint32_t(bam.size()));
  for (int b = 0; b < FTL_BLOCKS_PER_UNIT; ++b) {
    uint32_t e = q_be32(&bam[size_t(b) * 4]);
    uint8_t t = uint8_t(e & 0xFF);
    if (t == BAM_TYPE_CONTROL || t == BAM_TYPE_DATA || t == BAM_TYPE_REPLACEMENT || t == BAM_TYPE_BAD) continue;
    if (e != BAM_FREE) {
      // A deleted or half-written block (0xFFFFFFFE ends in 0xFE) comes out free in the new unit,
      // so it moves from one total to the other.
      if (t == 0x00 || t == 0xFE) ftl_status.deleted--;
      ftl_status.free++;
    }
    q_put_be32(&bam[size_t(b) * 4], BAM_FREE);
  }
  FLASH_WRITE(unit_offset(T) + FTL_BAM_OFFSET, bam.data(), uint32_t(bam.size()));
  uint16_t free_blocks = 0;
  uint8_t block[FTL_SECTOR_SIZE];
  // Blocks keep their index within the unit and the unit keeps its logical number, so logical
  // addresses stay valid and the virtual map needs no change.
  for (int b = ctrl_blks; b < FTL_BLOCKS_PER_UNIT; ++b) {
    uint32_t e = q_be32(&bam[size_t(b) * 4]);
    uint8_t t = uint8_t(e & 0xFF);
    if (t == BAM_TYPE_DATA || t == BAM_TYPE_REPLACEMENT) {
      FLASH_READ(unit_offset(S) + (uint32_t(b) << FTL_BLOCK_SHIFT), block, sizeof block);
      FLASH_WRITE(unit_offset(T) + (uint32_t(b) << FTL_BLOCK_SHIFT), block, sizeof block);
    } else if (e == BAM_FREE) {
      free_blocks++;
    }
  }
  // copy complete
  write_eun(unit_offset(S) + 16, MARK_DONE);
  // The number must be in place before STATE_NUMBERED, since from that state on recovery erases
  // the source without copying the number again.
  write_eun(unit_offset(T) + 20, L);
  write_eun(unit_offset(T) + 18, STATE_NUMBERED);
  FLASH_ERASE(unit_offset(S));
  // A cut before this word makes recovery erase the source once more; a cut after it leaves only
  // the erase count to be written again.
  write_eun(unit_offset(T) + 18, STATE_SOURCE_ERASED);
  write_ecnt(unit_offset(S) + 60, source_ecnt + 1);
  write_eun(unit_offset(T) + 18, STATE_IN_SERVICE);
  // During recovery the RAM tables are left alone and only the flash and transferunit change.
  if (!recover_reclaim && ecnt_info && eu_info) {
    EcntInfo& es = ecnt_info[S];
    es.lun = LUN_TRANSFER;
    es.ecnt = source_ecnt + 1;
    // The count has just grown, so the record can only sink.
    ecnt_downheap(es.heap_pos);
    ecnt_info[T].lun = L;
    if (L < num_erase_unit - 1) {
      EuInfo& rec = eu_info[L];
      rec.phys = T;
      rec.free = free_blocks;
      rec.deleted = 0;
      delcnt_downheap(rec.heap_pos);
    }
    eu_info[num_erase_unit - 1].phys = S;
  }
  transferunit = S;
  if (tl_DBG) print_ftl_status();
  return L;
}

int DoReclaim() {
  FlashLock lock;
  EuInfo* top = delcnt_top();
  if (!top || top->deleted == 0) return -1;
  uint32_t P = top->phys;
  EcntInfo* least = ecnt_top();
  // Testing for greater or equal first keeps the unsigned difference from wrapping. Counts of 250
  // and 120 differ by 130 and trigger the move; a gap of exactly 100 does not.
  if (least && ecnt_info && ecnt_info[P].ecnt >= least->ecnt &&
      ecnt_info[P].ecnt - least->ecnt > uint32_t(FTL_WEAR_GAP) && least->lun != LUN_TRANSFER) {
    uint32_t least_phys = uint32_t(least - ecnt_info);
    vx::printf("WEAR-LEVELING, minecnt = %ld, maxecnt = %ld\n", (long)least->ecnt, (long)ecnt_info[P].ecnt);
    // This leaves the least-worn unit as the transfer unit, so the copy below puts P's data there
    // and the worn unit P becomes the spare. P was read beforehand because this call may reorder
    // the heap.
    copyunit(least_phys);
  } else if (tl_DBG) {
    print_ftl_status();
  }
  return copyunit(P);
}

int reclaim_check() {
  FlashLock lock;
  int src = -1, tgt = -1;
  uint8_t hdr[FTL_EUH_SIZE];
  for (int u = 0; u < num_erase_unit; ++u) {
    FLASH_READ(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    bool blank = true;
    for (int i = 0; i < 32; ++i) blank = blank && hdr[i] == 0xFF;
    // A unit that is neither blank in its first 32 bytes nor starts with the template is erased,
    // and its header is read again so that the tests below see the new contents.
    if (std::memcmp(hdr, EUH, 15) != 0 && !blank) {
      vx::printf("[reclaim_check] invalid block(%d). Erasing...\n", u);
      FLASH_ERASE(unit_offset(uint32_t(u)));
      FLASH_READ(unit_offset(uint32_t(u)), hdr, FTL_EUH_SIZE);
    }
    uint16_t mark = q_be16(hdr + 16), state = q_be16(hdr + 18), lun = q_be16(hdr + 20);
    if (lun == LUN_TRANSFER) {
      transferunit = uint32_t(u);
    } else if (state == STATE_IN_SERVICE) {
      if (mark != 0xFFFF) {
        if (src >= 0) {
          vx::printf("More than 1 Src Eunit\n");
          return 1;
        }
        src = u;
      }
    } else {
      if (tgt >= 0) {
        vx::printf("More than 1 tgt Eunit\n");
        return 1;
      }
      tgt = u;
    }
  }
  if (src < 0 && tgt < 0) return 0;
  // With a source but no target, the cut came before the target's number was changed, so the
  // transfer unit is the target and the copy has not started.
  uint32_t R = tgt >= 0 ? uint32_t(tgt) : transferunit;
  FLASH_READ(unit_offset(R), hdr, FTL_EUH_SIZE);
  uint16_t rstate = tgt >= 0 ? q_be16(hdr + 18) : STATE_COPYING;
  // An erased source no longer shows its mark, so its number comes from the target's header.
  uint32_t S = src >= 0 ? uint32_t(src) : q_be32(hdr + 52);
  uint32_t C = q_be32(hdr + 56);
  uint32_t r_ecnt = ecnt_of(hdr);
  if (S >= uint32_t(num_erase_unit)) return 0;
  uint8_t shdr[FTL_EUH_SIZE];
  FLASH_READ(unit_offset(S), shdr, FTL_EUH_SIZE);
  if (C == 0xFFFFFFFF) C = ecnt_of(shdr) + 1;
  auto finish = [&](bool erase_source) {
    if (erase_source) FLASH_ERASE(unit_offset(S));
    write_ecnt(unit_offset(S) + 60, C);
    write_eun(unit_offset(R) + 18, STATE_IN_SERVICE);
    transferunit = S;
  };
  // The furthest step is tested first because its word also satisfies the earlier ones. A state of
  // 0x1FFF still has bit 0x1000 set, so it fails here but passes the next test, and the source is
  // erased again.
  if (rstate != STATE_IN_SERVICE && reached(rstate, STATE_SOURCE_ERASED)) {
    finish(false);
  } else if (rstate != STATE_IN_SERVICE && reached(rstate, STATE_NUMBERED)) {
    finish(true);
  } else {
    uint16_t smark = q_be16(shdr + 16);
    // The copy was complete but the target had not been numbered; the source is still intact and
    // supplies the number.
    if (reached(smark, MARK_DONE)) {
      write_eun(unit_offset(R) + 20, q_be16(shdr + 20));
      write_eun(unit_offset(R) + 18, STATE_NUMBERED);
      finish(true);
    } else if (reached(smark, MARK_BEGUN)) {
      vx::printf("Redo Reclaim from %ld to %ld\n", (long)S, (long)R);
      FLASH_ERASE(unit_offset(R));
      // The erase wiped the target's count, so the value read earlier is put back, raised by one.
      write_ecnt(unit_offset(R) + 60, r_ecnt + 1);
      transferunit = R;
      recover_reclaim = 1;
      copyunit(S);
      recover_reclaim = 0;
    }
  }
  return 0;
}
