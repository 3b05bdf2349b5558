// The HPI access layer, the DSP's FIFO descriptor and the FIFO read and
// write discipline (see dsp_hpi.h). Copies move whole aligned 32-bit window
// words and touch single bytes only at their ends.
#include "pform/application/dsp/dsp_hpi.h"

#include <cstring>

#include "target/board.h"
#include "target/dsp_hpi.h"
#include "vx_io.h"
#include "vxworks.h"

// Moves data between host and DSP memory and runs the shared FIFOs on top of those copies.
// dsp_hpi_mgr_init reads the descriptor at hpi_sa_byte, which must be set beforehand with
// hpi_sa_word, and fills hpi_desc and the FIFO selectors; the FIFO calls refuse every number while
// the descriptor's counts are zero. A FIFO is empty when its in and out indexes are equal. The
// host advances in after writing and out after reading, under that FIFO's lock, and fetches both
// indexes afresh from DSP memory for each operation.
hpi_desc_t hpi_desc;
uint32_t hpi_sa_word = 0;
uint32_t hpi_sa_byte = 0;
uint16_t dsp2host_fifo_high = HPI_NO_FIFO, dsp2host_fifo_normal = HPI_NO_FIFO, dsp2host_fifo_vfd = HPI_NO_FIFO;
uint16_t host2dsp_fifo_high = HPI_NO_FIFO, host2dsp_fifo_normal = HPI_NO_FIFO, host2dsp_fifo_vfd = HPI_NO_FIFO;
uint32_t dsp_prob1 = 0;

namespace {

constexpr int kMaxHpiSize = 65;       // hpi_size must be below this
constexpr int kMaxD2mFifos = 7;       // d2m_fifos must be below this
// Seven 16-bit words: size, version, the two FIFO counts, the two halves of acs_sa, and alignment.
constexpr int kHeadBytes = 14;
constexpr int kRecordBytes = 12;

// Addresses up to HPI_LOW_LIMIT share one window for both directions; above it, reads and writes
// go through different bases.
uint32_t read_window(uint32_t a) { return a <= HPI_LOW_LIMIT ? HPI_LOW_BASE + a : HPI_HIGH_READ_BASE + a; }
uint32_t write_window(uint32_t a) { return a <= HPI_LOW_LIMIT ? HPI_LOW_BASE + a : HPI_HIGH_WRITE_BASE + a; }

bool in_dsp_memory(uint32_t addr, uint32_t length) {
  // Written as a subtraction because addr + length could wrap around in 32 bits and pass; the
  // first test keeps the subtraction from going below zero.
  return addr < DSP_MEMORY_BYTES && length <= DSP_MEMORY_BYTES - addr;
}

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// One lock per FIFO entry, made on first use in each run of the kernel.
SEM_ID g_fifo_lock[HPI_MAX_FIFOS];

SEM_ID fifo_lock(int i) {
  // Locking the scheduler makes the test and the creation one step, so two tasks cannot each make
  // a lock for the same FIFO.
  taskLock();
  SEM_ID s = g_fifo_lock[i];
  if (!s) s = g_fifo_lock[i] = semMCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE);
  taskUnlock();
  return s;
}

// Takes a FIFO's lock; a lock left from an earlier run of the kernel is made anew.
void lock_fifo(int i) {
  if (semTake(fifo_lock(i), WAIT_FOREVER) == OK) return;
  taskLock();
  g_fifo_lock[i] = nullptr;
  taskUnlock();
  semTake(fifo_lock(i), WAIT_FOREVER);
}
void unlock_fifo(int i) { semGive(g_fifo_lock[i]); }

uint16_t read_index(uint32_t addr) {
  // Zeroed first, so a refused copy reads as index 0 rather than stack contents.
  alignas(2) uint8_t b[2] = {0, 0};
  dimhw_copy_dsp2mic(b, addr, 2, DIMHW_WORD_MODE);
  return be16(b);
}
void write_index(uint32_t addr, uint16_t v) {
  alignas(2) uint8_t b[2];
  put_be16(b, v);
  dimhw_copy_mic2dsp(addr, b, 2, DIMHW_WORD_MODE);
}

// Copies n bytes in word mode; an odd last byte goes out as the high byte of a word.
void put_bytes(uint32_t addr, const uint8_t* p, uint32_t n) {
  // For 5 bytes, 4 go out here and the fifth follows as a word with a zero low byte at addr + 4.
  // For a single byte this copy has length 0 and does nothing.
  dimhw_copy_mic2dsp(addr, p, n & ~1u, DIMHW_WORD_MODE);
  if (n & 1) {
    alignas(2) uint8_t last[2] = {p[n - 1], 0};
    dimhw_copy_mic2dsp(addr + (n & ~1u), last, 2, DIMHW_WORD_MODE);
  }
}

// HPI_NO_FIFO fails the first test, so a selector that was never set is refused here too.
bool entry_ok(uint16_t fifo) { return fifo < HPI_MAX_FIFOS && fifo < hpi_desc.d2m_fifos + hpi_desc.m2d_fifos; }

}  // namespace

// ------------------------------------------------------------ HPI access

uint16_t read_dsp_mem(uint32_t host_addr) {
  uint32_t w = mmio_read32(host_addr & ~3u);
  switch (host_addr & 3) {
    case 0: return uint16_t(w >> 16);
    case 1: return uint16_t(w >> 8);
    case 2: return uint16_t(w);
    // The value spans two words: with 0x11223344 followed by 0x55667788, offset 3 gives 0x4455,
    // while offset 1 gives 0x2233 from the first word alone.
    default: return uint16_t(((w & 0xFF) << 8) | (mmio_read32((host_addr & ~3u) + 4) >> 24));
  }
}

int dimhw_copy_dsp2mic(void* host, uint32_t hpi_addr, uint32_t length, int mode) {
  if (length == 0) return 0;
  if (mode == DIMHW_WORD_MODE) {
    if ((reinterpret_cast<uintptr_t>(host) & 1) || (hpi_addr & 1) || (length & 1)) {
      vx::printf("DIMHW: copy D2M, ERROR: Misalignment in WORD_MODE!\n");
      return -1;
    }
  } else if (mode != DIMHW_BYTE_MODE) {
    vx::printf("DIMHW: copy D2M, ERROR: Invalid mode!\n");
    return -1;
  }
  // Checked before the first access, so a bad range copies nothing instead of a part.
  if (!in_dsp_memory(hpi_addr, length)) {
    vx::printf("DIMHW: copy D2M, ERROR: 0x%x + %u lies outside the DSP's memory\n", hpi_addr, length);
    return -1;
  }
  auto* out = static_cast<uint8_t*>(host);
  uint32_t i = 0;
  while (i < length) {
    uint32_t a = hpi_addr + i;
    uint32_t w = mmio_read32(read_window(a & ~3u));
    // Whole words take this path; an unaligned start or a short end takes the byte loop below.
    // Address 2 with length 6 gives two single bytes, then one whole word.
    if ((a & 3) == 0 && length - i >= 4) {
      out[i] = uint8_t(w >> 24);
      out[i + 1] = uint8_t(w >> 16);
      out[i + 2] = uint8_t(w >> 8);
      out[i + 3] = uint8_t(w);
      i += 4;
      continue;
    }
    // Byte 0 of a word is its most significant one, hence the shift 24 - 8k: bytes 2 and 3 come
    // from shifts 8 and 0.
    for (uint32_t k = a & 3; k < 4 && i < length; ++k, ++i) out[i] = uint8_t(w >> (24 - 8 * k));
  }
  return 0;
}

int dimhw_copy_mic2dsp(uint32_t hpi_addr, const void* host, uint32_t length, int mode) {
  if (length == 0) return 0;
  if (mode == DIMHW_WORD_MODE) {
    if ((reinterpret_cast<uintptr_t>(host) & 1) || (hpi_addr & 1) || (length & 1)) {
      vx::printf("DIMHW: copy M2D, ERROR: Misalignment in WORD_MODE!\n");
      return -1;
    }
  } else if (mode != DIMHW_BYTE_MODE) {
    vx::printf("DIMHW: copy M2D, ERROR: Invalid mode!\n");
    return -1;
  }
  if (!in_dsp_memory(hpi_addr, length)) {
    vx::printf("DIMHW: copy M2D, ERROR: 0x%x + %u lies outside the DSP's memory\n", hpi_addr, length);
    return -1;
  }
  const auto* in = static_cast<const uint8_t*>(host);
  uint32_t i = 0;
  while (i < length) {
    uint32_t a = hpi_addr + i;
    uint32_t base = a & ~3u;
    if ((a & 3) == 0 && length - i >= 4) {
      mmio_write32(write_window(base), (uint32_t(in[i]) << 24) | (uint32_t(in[i + 1]) << 16) |
                                           (uint32_t(in[i + 2]) << 8) | in[i + 3]);
      i += 4;
      continue;
    }
    // a partial word: read, change the bytes, write back
    uint32_t w = mmio_read32(read_window(base));
    for (uint32_t k = a & 3; k < 4 && i < length; ++k, ++i) {
      uint32_t shift = 24 - 8 * k;
      // Clears one byte's place and puts the new byte there; the other bytes go back as they were
      // read.
      w = (w & ~(0xFFu << shift)) | (uint32_t(in[i]) << shift);
    }
    mmio_write32(write_window(base), w);
  }
  return 0;
}

// Only the run bit changes; the register's other bits are written back as read.
void dimhw_HALT_DSP() { mmio_write32(DSP_CTRL_REG, mmio_read32(DSP_CTRL_REG) & ~DSP_CTRL_RUN); }
void dimhw_RUN_DSP() { mmio_write32(DSP_CTRL_REG, mmio_read32(DSP_CTRL_REG) | DSP_CTRL_RUN); }
void dimhw_INT_DSP() {}
void dimhw_ACK_DSP_INT() { ++dsp_prob1; }

void readmem(uint32_t host_addr) {
  // An even address keeps each 16-bit value inside one 32-bit word, so a value takes a single
  // window read.
  host_addr &= ~1u;
  for (int i = 0; i < 128; ++i) {
    uint32_t a = host_addr + 2u * i;
    if (i % 8 == 0) vx::printf("\n%x = ", a);
    vx::printf("0x%04x ", read_dsp_mem(a));
  }
  vx::printf("\n");
}

// ------------------------------------------------------------ descriptor

int dsp_hpi_mgr_init() {
  // Old contents go first, so that a refused descriptor leaves no selector from an earlier one
  // unless this pass set it.
  std::memset(&hpi_desc, 0, sizeof hpi_desc);
  dsp2host_fifo_high = dsp2host_fifo_normal = dsp2host_fifo_vfd = HPI_NO_FIFO;
  host2dsp_fifo_high = host2dsp_fifo_normal = host2dsp_fifo_vfd = HPI_NO_FIFO;
  alignas(4) uint8_t head[kHeadBytes] = {};
  if (dimhw_copy_dsp2mic(head, hpi_sa_byte, 2, DIMHW_WORD_MODE) != 0) return 0;
  // The size word is read alone and checked before the rest of the head is fetched; a value of 65
  // or more is taken as no valid descriptor.
  if (be16(head) >= kMaxHpiSize) return 0;
  if (dimhw_copy_dsp2mic(head, hpi_sa_byte, kHeadBytes, DIMHW_WORD_MODE) != 0) return 0;
  hpi_desc_t& d = hpi_desc;
  d.hpi_size = be16(head);
  d.version_id = be16(head + 2);
  d.d2m_fifos = be16(head + 4);
  d.m2d_fifos = be16(head + 6);
  d.acs_sa = (uint32_t(be16(head + 8)) << 16) | be16(head + 10);
  d.alignment = be16(head + 12);
  // Accepts versions 0, 1 and 0x100.
  if (!(d.version_id < 2 || d.version_id == 0x100)) return 0;
  if (d.d2m_fifos >= kMaxD2mFifos) return 0;
  uint8_t low = uint8_t(d.alignment & 0xFF);
  // A low byte of 2 goes with every accepted version, 1 and 4 only with version 0x100.
  if (!(low == 2 || ((low == 1 || low == 4) && d.version_id == 0x100))) return 0;
  // Bits 9 to 15 must be clear; bit 8 may be set.
  if (d.alignment & 0xFE00) return 0;
  int total = d.d2m_fifos + d.m2d_fifos;
  if (total > HPI_MAX_FIFOS) {
    // the host keeps at most 16 entries
    vx::printf("DSP: HPI descriptor with %d FIFOs refused (at most %d)\n", total, HPI_MAX_FIFOS);
    return 0;
  }
  // acs_sa counts 16-bit words from the descriptor's start, so the sum is doubled to bytes: word
  // start 0x100 and acs_sa 0x20 give byte address 0x240.
  d.acs_byte = (hpi_sa_word + d.acs_sa) * 2;
  for (int i = 0; i < total; ++i) {
    alignas(4) uint8_t r[kRecordBytes];
    if (dimhw_copy_dsp2mic(r, hpi_sa_byte + kHeadBytes + kRecordBytes * i, kRecordBytes, DIMHW_WORD_MODE) != 0)
      return 0;
    hpi_fifo_entry& e = d.fifo[i];
    e.type = be16(r);
    e.cls = be16(r + 2);
    e.sa = (uint32_t(be16(r + 4)) << 16) | be16(r + 6);
    e.size = be16(r + 8);
    e.options = be16(r + 10);
    bool d2m = i < d.d2m_fifos;
    uint16_t* sel = nullptr;
    // Tested in order of priority, so a FIFO with bit 0 set counts as high even if a normal bit is
    // set as well. When several FIFOs have the same kind, the last one is selected.
    if (e.cls & 0x0001) sel = d2m ? &dsp2host_fifo_high : &host2dsp_fifo_high;
    else if (e.cls & 0x0006) sel = d2m ? &dsp2host_fifo_normal : &host2dsp_fifo_normal;
    else if (e.cls & 0x8000) sel = d2m ? &dsp2host_fifo_vfd : &host2dsp_fifo_vfd;
    if (sel) *sel = uint16_t(i);
    // Each FIFO has 8 bytes in the index table: FIFO 0 keeps its indexes at offsets 4 and 8, FIFO
    // 1 at 12 and 16.
    e.in_addr = d.acs_byte + 8 * i + 4;
    e.out_addr = d.acs_byte + 8 * i + 8;
    e.buffer = hpi_sa_byte + 2 * e.sa;
    // every address the FIFO will use must lie in DSP memory
    uint64_t buf_end = uint64_t(hpi_sa_byte) + 2ull * e.sa + 2ull * e.size;
    if (e.size == 0 || buf_end > DSP_MEMORY_BYTES || !in_dsp_memory(e.out_addr, 2)) {
      vx::printf("DSP: HPI FIFO %d (SA=0x%08x, size=0x%04x) lies outside the DSP's memory; refused\n", i, e.sa,
                 e.size);
      return 0;
    }
  }
  // Control messages go through the normal FIFO of each direction, so both are required; high and
  // voice FIFOs are optional.
  if (dsp2host_fifo_normal == HPI_NO_FIFO || host2dsp_fifo_normal == HPI_NO_FIFO) {
    vx::printf("DSP: HPI descriptor without normal FIFOs in both directions; refused\n");
    return 0;
  }
  return 1;
}

// The in and out values printed are the host's last copies, not fresh reads from the DSP.
void print_hpi_desc() {
  int total = hpi_desc.d2m_fifos + hpi_desc.m2d_fifos;
  for (int i = 0; i < total && i < HPI_MAX_FIFOS; ++i) {
    const hpi_fifo_entry& e = hpi_desc.fifo[i];
    vx::printf("DSP: HPI FIFO Info[%d]: type=0x%04x, class=0x%04x, SA=0x%08x(0x%08x)\n"
               "                 size=0x%04x, options=0x%04x, in=0x%08x, out=0x%08x, in_offset=0x%08x, "
               "out_offset=0x%08x\n",
               i, e.type, e.cls, e.buffer, e.sa, e.size, e.options, e.in, e.out, e.in_addr, e.out_addr);
  }
}

void dsp_hpi_clear_indexes() {
  int total = hpi_desc.d2m_fifos + hpi_desc.m2d_fifos;
  for (int i = 0; i < total && i < HPI_MAX_FIFOS; ++i) {
    hpi_fifo_entry& e = hpi_desc.fifo[i];
    e.in = e.out = 0;
    write_index(e.in_addr, 0);
    write_index(e.out_addr, 0);
  }
}

// ------------------------------------------------------------ FIFOs

int dsp_write_fifo(uint16_t fifo, const void* buffer, int length) {
  // Host-to-DSP FIFOs are numbered after the DSP-to-host ones, so a number below d2m_fifos has the
  // wrong direction.
  if (!entry_ok(fifo) || fifo < hpi_desc.d2m_fifos || length <= 0 || !buffer) return -1;
  if (reinterpret_cast<uintptr_t>(buffer) & 1) {
    // the copies are in word mode
    vx::printf("DSP: a block for host-to-DSP FIFO %d at an odd address; refused\n", fifo);
    return -1;
  }
  hpi_fifo_entry& e = hpi_desc.fifo[fifo];
  // The indexes count words, so an odd length is rounded up: 5 bytes take 3 words.
  uint32_t words = (uint32_t(length) + 1) / 2;
  if (words >= e.size) {
    // it would fill the FIFO to "empty" again, or pass its end
    vx::printf("DSP: a %d-byte block does not fit host-to-DSP FIFO %d (%u bytes); refused\n", length, fifo,
               2u * e.size);
    return -1;
  }
  lock_fifo(fifo);
  e.out = read_index(e.out_addr);
  e.in = read_index(e.in_addr);
  // A block is written only into an empty FIFO. 0 means the DSP has not yet taken the last one,
  // and the caller may try again.
  if (e.in != e.out) {
    unlock_fifo(fifo);
    return 0;
  }
  // The indexes are equal at this point, so checking one covers both.
  if (e.in >= e.size) {
    unlock_fifo(fifo);
    vx::printf("DSP: host-to-DSP FIFO %d index 0x%04x out of range; refused\n", fifo, e.in);
    return -1;
  }
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint16_t in = e.in;
  // The block passes the buffer's end and is split. With size 100, in 98 and 10 bytes, 4 bytes
  // fill the last two words, 6 go to the start, and in becomes 3.
  if (e.size < in + words) {
    uint32_t first = uint32_t(e.size - in) * 2;
    uint32_t rest = uint32_t(length) - first;
    put_bytes(e.buffer + 2u * in, p, first);
    put_bytes(e.buffer, p + first, rest);
    in = uint16_t((rest + 1) / 2);
  } else {
    // A block that ends exactly at the buffer's end sets in to 0, since an index must stay below
    // the size.
    put_bytes(e.buffer + 2u * in, p, uint32_t(length));
    in = uint16_t(in + words == e.size ? 0 : in + words);
  }
  e.in = in;
  // Written after the data, because the new index is what tells the DSP that the block is there.
  write_index(e.in_addr, in);
  unlock_fifo(fifo);
  return 1;
}

int dsp_read_fifo(uint16_t fifo, void* buffer, int capacity) {
  if (!entry_ok(fifo) || fifo >= hpi_desc.d2m_fifos || !buffer) return 0;
  if (reinterpret_cast<uintptr_t>(buffer) & 1) {
    vx::printf("DSP: a buffer for DSP-to-host FIFO %d at an odd address; refused\n", fifo);
    return 0;
  }
  hpi_fifo_entry& e = hpi_desc.fifo[fifo];
  lock_fifo(fifo);
  e.out = read_index(e.out_addr);
  e.in = read_index(e.in_addr);
  int count = 0;
  if (e.in != e.out) {
    // out is left unmoved here, since neither index can be relied on to compute a new one.
    if (e.in >= e.size || e.out >= e.size) {
      vx::printf("DSP: DSP-to-host FIFO %d indexes in=0x%04x out=0x%04x out of range; ignored\n", fifo, e.in,
                 e.out);
      unlock_fifo(fifo);
      return 0;
    }
    // The second form is for data that wraps: size 100, out 98 and in 3 give 2 * 5 = 10 bytes.
    uint32_t pending = e.in > e.out ? 2u * (e.in - e.out) : 2u * (e.size - e.out + e.in);
    auto* p = static_cast<uint8_t*>(buffer);
    // Dropping still moves out up to in below, so an oversized backlog does not block the FIFO for
    // good.
    if (pending > uint32_t(capacity)) {
      vx::printf("DSP: %u bytes waiting in DSP-to-host FIFO %d exceed the %d-byte buffer; dropped\n", pending,
                 fifo, capacity);
    } else if (e.in > e.out) {
      dimhw_copy_dsp2mic(p, e.buffer + 2u * e.out, pending, DIMHW_WORD_MODE);
      count = int(pending);
    } else {
      // First the words up to the buffer's end, then those from its start. When in is 0 the second
      // copy has length 0 and does nothing.
      uint32_t tail = 2u * (e.size - e.out);
      dimhw_copy_dsp2mic(p, e.buffer + 2u * e.out, tail, DIMHW_WORD_MODE);
      dimhw_copy_dsp2mic(p + tail, e.buffer, 2u * e.in, DIMHW_WORD_MODE);
      count = int(pending);
    }
    // Done only after the copies, because moving out gives the space back to the DSP.
    e.out = e.in;
    write_index(e.out_addr, e.out);
  }
  unlock_fifo(fifo);
  return count;
}

// Without an accepted descriptor the selector is HPI_NO_FIFO and the result is -1; the read below
// gives 0 in that case.
int dsp_write_sig_to_fifo(const void* buffer, int length) { return dsp_write_fifo(host2dsp_fifo_normal, buffer, length); }

int dsp_read_sig_from_fifo(void* buffer) { return dsp_read_fifo(dsp2host_fifo_normal, buffer, DSP_SIG_BUFFER); }

void dsp_fifo_drain() {
  for (int i = 0; i < HPI_MAX_FIFOS; ++i) {
    // Each lock is taken and released at once, so this waits for a task already inside but does
    // not keep a later one out. All 16 locks are visited, whatever the descriptor's counts say.
    lock_fifo(i);
    unlock_fifo(i);
  }
}
