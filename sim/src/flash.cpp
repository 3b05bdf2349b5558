// The simulated NOR flash: the image file mapped twice (a read-only view for
// the firmware, a writable one for the device), the Intel command state
// machine of each block, the faults tests inject and the per-block counters.
#include "sim/flash.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "sim/sim.h"

namespace sim {
namespace {

// Each block steps through these on writes. The Setup and Buf modes make command_locked take the
// next write as part of a sequence, not as a new command. Outside Array and BufQuery, reads give
// the status.
enum class Mode {
  Array,        // reads return data
  Status,       // reads return the status register
  BufQuery,     // after 0xE8: reads tell whether the write buffer is free
  BufData,      // after the count: the data halfwords
  BufConfirm,   // after the last data halfword: waiting for 0xD0
  EraseSetup,   // after 0x20: waiting for 0xD0
  LockSetup,    // after 0x60: waiting for 0x01 or 0xD0
};

// Kept per block, so one block can show its status while its neighbours still return data. A
// default-constructed Block is the power-on state: Array, ready, unlocked.
struct Block {
  Mode mode = Mode::Array;
  uint16_t status = kFlashStatusReady;
  // Counted down by status reads, not by time; writes do not look at it.
  int busy = 0;          // status reads still answering "busy"
  bool locked = false;
  // the write-to-buffer sequence in progress
  int expect = 0;
  // Also the index of the next free slot in addr and data, so expect must stay at 16 or less.
  int got = 0;
  // A fault in the sequence is only noted here; it surfaces at the confirm write.
  bool bad = false;
  uint32_t line = 0;
  uint32_t addr[16] = {};
  uint16_t data[16] = {};
};

// Everything is guarded by mx, which is not recursive: functions ending in _locked run with it
// held and must not call the public functions below. blocks and stats both hold kFlashSize /
// block_size entries.
struct Flash {
  std::mutex mx;
  int fd = -1;
  bool anonymous = false;
  uint8_t* rw = nullptr;
  const uint8_t* ro = nullptr;
  std::string path;
  uint32_t block_size = kFlashBlock128K;
  uint32_t psbl_size = 0x10000;
  int erase_polls = 3;
  int program_polls = 2;
  std::vector<Block> blocks = std::vector<Block>(kFlashSize / kFlashBlock128K);
  std::vector<FlashBlockStats> stats = std::vector<FlashBlockStats>(kFlashSize / kFlashBlock128K);
  uint64_t ops = 0;
  bool powered = true;
  // Like fail_at, an absolute value of ops, with 0 for none.
  uint64_t cut_at = 0;
  uint32_t cut_seed = 1;
  uint64_t fail_at = 0;
  uint16_t fail_bits = 0;
  bool never_ready = false;
};

// Built on first use and never deleted, so it exists for the hook registered during static
// initialisation and for code running at exit.
Flash& F() {
  static Flash* f = new Flash;
  return *f;
}

// Locks, modes and pending faults go; the image, ops, the counters and the poll settings stay.
void reset_volatile_locked(Flash& f) {
  for (auto& b : f.blocks) b = Block{};
  f.powered = true;
  f.cut_at = 0;
  f.fail_at = 0;
  f.fail_bits = 0;
  f.never_ready = false;
}

void unmap_locked(Flash& f) {
  if (f.rw) ::munmap(f.rw, kFlashSize);
  // An anonymous image uses one mapping for both pointers, which must be unmapped only once.
  if (f.ro && f.ro != f.rw) ::munmap(const_cast<uint8_t*>(f.ro), kFlashSize);
  if (f.fd >= 0) ::close(f.fd);
  f.rw = nullptr;
  f.ro = nullptr;
  f.fd = -1;
  f.anonymous = false;
}

// Maps an anonymous erased image when the file cannot be had, so that the
// telephone still runs (without keeping its settings).
void map_anonymous_locked(Flash& f) {
  void* p = ::mmap(nullptr, kFlashSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "[sim] flash: no memory for the flash image\n");
    std::abort();
  }
  // Anonymous pages start as zeros, while erased flash reads as ones.
  std::memset(p, 0xFF, kFlashSize);
  f.rw = static_cast<uint8_t*>(p);
  f.ro = f.rw;
  f.anonymous = true;
}

// The current image is released first, so a failure leaves none open. An empty path picks
// flash.bin in the state directory.
bool open_locked(Flash& f, const std::string& want) {
  unmap_locked(f);
  std::string path = want;
  if (path.empty()) {
    std::string dir = state_dir();
    // A failure here is only reported; the open below decides whether the image can be had.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "[sim] flash: cannot create '%s': %s\n", dir.c_str(), std::strerror(errno));
    }
    path = dir + "/flash.bin";
  }
  f.path = path;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "[sim] flash: cannot open '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size > (off_t)kFlashSize) {
    std::fprintf(stderr, "[sim] flash: '%s' is not a 16 MB flash image\n", path.c_str());
    ::close(fd);
    return false;
  }
  off_t have = st.st_size;
  if (have < (off_t)kFlashSize) {
    // a new (or short) image: the missing part is erased flash
    std::vector<uint8_t> ff(0x10000, 0xFF);
    if (::lseek(fd, have, SEEK_SET) < 0) { ::close(fd); return false; }
    off_t left = (off_t)kFlashSize - have;
    // write may take fewer bytes than asked, so the loop goes by what was really written. An empty
    // file needs 256 full chunks of 64 KB.
    while (left > 0) {
      size_t n = (size_t)std::min<off_t>(left, (off_t)ff.size());
      ssize_t w = ::write(fd, ff.data(), n);
      if (w <= 0) {
        std::fprintf(stderr, "[sim] flash: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
        ::close(fd);
        return false;
      }
      left -= w;
    }
  }
  // Both views share the file's pages: a store through rw shows in ro and reaches the file, while
  // a store through ro faults.
  void* rw = ::mmap(nullptr, kFlashSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  void* ro = ::mmap(nullptr, kFlashSize, PROT_READ, MAP_SHARED, fd, 0);
  if (rw == MAP_FAILED || ro == MAP_FAILED) {
    if (rw != MAP_FAILED) ::munmap(rw, kFlashSize);
    if (ro != MAP_FAILED) ::munmap(ro, kFlashSize);
    ::close(fd);
    std::fprintf(stderr, "[sim] flash: cannot map '%s'\n", path.c_str());
    return false;
  }
  f.fd = fd;
  f.rw = static_cast<uint8_t*>(rw);
  f.ro = static_cast<const uint8_t*>(ro);
  // Operation numbers start again, so the reset below must also drop cut_at and fail_at, which
  // were reckoned from the old count.
  f.ops = 0;
  reset_volatile_locked(f);
  return true;
}

// Opens lazily; a null rw is what marks the flash as closed.
void ensure_open_locked(Flash& f) {
  if (f.rw) return;
  if (!open_locked(f, "")) map_anonymous_locked(f);
}

// With 128 KB blocks offset 0x45000 lies in block 2, with 256 KB blocks in block 1. Callers check
// the range first.
uint32_t block_of(const Flash& f, uint32_t offset) { return offset / f.block_size; }

// Status as a read shows it: without the ready bit while busy.
uint16_t status_read_locked(Flash& f, Block& b) {
  if (f.never_ready) return (uint16_t)(b.status & ~kFlashStatusReady);
  // With busy at 3, three reads lack the ready bit and the fourth shows the final status.
  if (b.busy > 0) {
    --b.busy;
    return (uint16_t)(b.status & ~kFlashStatusReady);
  }
  return b.status;
}

// Reseeded on every call, so the same seed damages the same data in the same way.
std::mt19937& rng_for_cut(Flash& f) {
  static std::mt19937 r;
  r.seed(f.cut_seed);
  return r;
}

// Counts an operation; returns 1 when it is cut, 2 when it fails, 0 otherwise.
int next_operation_locked(Flash& f) {
  // Counted before comparing: with ops at 5 and cut_at at 6, the very next operation is cut. A cut
  // wins over a failure set for the same number.
  ++f.ops;
  if (f.cut_at && f.ops == f.cut_at) return 1;
  if (f.fail_at && f.ops == f.fail_at) return 2;
  return 0;
}

// Reads and writes keep throwing until reset_volatile_locked restores powered. The caller's
// lock_guard frees mx as the exception unwinds.
[[noreturn]] void power_off_locked(Flash& f) {
  f.powered = false;
  f.cut_at = 0;
  throw PowerLoss{};
}

// The block shows its status from here on. An operation set to fail (2)
// ends at once with the failure's bits, one on a locked block with its
// error bit and the lock's: true then.
bool ends_at_once_locked(Flash& f, Block& b, int what, uint16_t error_bit) {
  b.mode = Mode::Status;
  if (what == 2) {
    b.status = (uint16_t)(kFlashStatusReady | f.fail_bits);
    // The failure strikes once; later operations run normally.
    f.fail_at = 0;
    return true;
  }
  if (b.locked) {
    b.status = (uint16_t)(kFlashStatusReady | error_bit | kFlashStatusLocked);
    return true;
  }
  return false;
}

void do_erase_locked(Flash& f, uint32_t bi) {
  Block& b = f.blocks[bi];
  int what = next_operation_locked(f);
  if (ends_at_once_locked(f, b, what, kFlashStatusEraseError)) return;
  uint8_t* p = f.rw + (size_t)bi * f.block_size;
  if (what == 1) {
    // an erase cut half-way: some bits came back to 1, others not yet
    auto& r = rng_for_cut(f);
    // OR can only raise bits: 0x0F with a random 0x50 becomes 0x5F.
    for (uint32_t i = 0; i < f.block_size; ++i) p[i] |= (uint8_t)r();
    // Counted before power_off_locked, which does not return.
    f.stats[bi].erases++;
    power_off_locked(f);
  }
  std::memset(p, 0xFF, f.block_size);
  f.stats[bi].erases++;
  b.status = kFlashStatusReady;
  // The array is already erased; only the status reads pretend that work is going on.
  b.busy = f.erase_polls;
}

void do_program_locked(Flash& f, uint32_t bi) {
  Block& b = f.blocks[bi];
  int what = next_operation_locked(f);
  if (ends_at_once_locked(f, b, what, kFlashStatusProgramError)) return;
  // A null r means a normal program; otherwise it drives the damage below.
  std::mt19937* r = what == 1 ? &rng_for_cut(f) : nullptr;
  for (int i = 0; i < b.got; ++i) {
    uint32_t a = b.addr[i];
    // The high byte goes to the lower address, the order in which flash_read16 puts it back
    // together.
    uint8_t hi = (uint8_t)(b.data[i] >> 8), lo = (uint8_t)b.data[i];
    // A cell of 0xFF, a wanted 0x0F and a random 0xA5 give 0xAF: bits 6 and 4 got cleared, bits 7
    // and 5 did not.
    if (r) {
      // only some of the bits to be cleared were cleared
      hi = (uint8_t)(hi | ((uint8_t)(*r)() & f.rw[a]));
      lo = (uint8_t)(lo | ((uint8_t)(*r)() & f.rw[a + 1]));
    }
    // Programming only clears bits: 0x3C over 0xF0 leaves 0x30. Getting ones back takes an erase.
    f.rw[a] &= hi;
    f.rw[a + 1] &= lo;
  }
  f.stats[bi].programs++;
  f.stats[bi].bytes_programmed += (uint64_t)b.got * 2;
  // Thrown only after every halfword has been torn and counted.
  if (r) power_off_locked(f);
  b.status = kFlashStatusReady;
  b.busy = f.program_polls;
}

// Adds to the bits already there, so errors stay until 0x50 or a later operation replaces the
// status.
void sequence_error(Block& b) {
  b.status = (uint16_t)(b.status | kFlashStatusEraseError | kFlashStatusProgramError | kFlashStatusReady);
  b.mode = Mode::Status;
}

// A block in the middle of a sequence consumes the write in the first switch; otherwise it reaches
// the second as a new command. Commands look at the low byte only, the count and data at the whole
// value.
void command_locked(Flash& f, Block& b, uint32_t bi, uint32_t offset, uint16_t value) {
  uint8_t cmd = (uint8_t)value;
  switch (b.mode) {
    case Mode::EraseSetup:
      if (cmd == 0xD0) do_erase_locked(f, bi);
      else sequence_error(b);
      return;
    case Mode::LockSetup:
      if (cmd == 0x01) b.locked = true;
      else if (cmd == 0xD0) b.locked = false;
      else { sequence_error(b); return; }
      b.mode = Mode::Status;
      b.status = kFlashStatusReady;
      return;
    case Mode::BufQuery:
      if (!f.never_ready) {
        // the word count less one
        b.expect = (value & 0xFFFF) + 1;
        // A count of 0x1F asks for 32 halfwords: it is marked bad and cut to 16, so the arrays are
        // not overrun. The block still takes 16 halfwords before the confirm is refused.
        b.bad = b.expect > 16;
        if (b.expect > 16) b.expect = 16;
        b.got = 0;
        b.mode = Mode::BufData;
        return;
      }
      break;  // the buffer never became free: this is a new command
    case Mode::BufData:
      // The first halfword fixes the 32-byte line: 0x1234 gives 0x1220, and a later one at 0x1240
      // spoils the sequence. Within the line any order will do.
      if (b.got == 0) b.line = offset & ~31u;
      else if ((offset & ~31u) != b.line) b.bad = true;
      b.addr[b.got] = offset;
      b.data[b.got] = value;
      if (++b.got == b.expect) b.mode = Mode::BufConfirm;
      return;
    case Mode::BufConfirm:
      // A refused sequence never reaches next_operation_locked, so it does not count as an
      // operation.
      if (cmd == 0xD0 && !b.bad) do_program_locked(f, bi);
      else sequence_error(b);
      return;
    case Mode::Array:
    case Mode::Status:
      break;
  }
  switch (cmd) {
    case 0xFF: b.mode = Mode::Array; break;
    case 0x70: b.mode = Mode::Status; break;
    // Clears the error bits but leaves the mode, so an Array block goes on returning data.
    case 0x50: b.status = kFlashStatusReady; break;
    case 0x20: b.mode = Mode::EraseSetup; break;
    case 0xE8: b.mode = Mode::BufQuery; break;
    case 0x60: b.mode = Mode::LockSetup; break;
    default: sequence_error(b); break;
  }
}

// The comma expression lets a constant's initialiser make the registration, before anything here
// is called.
const bool g_hooked = (add_reset_hook([] { flash_power_cycle(); }), true);

}  // namespace

// Reads through this pointer bypass the command state and show array data even in Status mode. It
// is valid only until the image is closed or another is opened.
const uint8_t* flash_base() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  return f.ro;
}

// Not a pure read: in the status modes it uses up a busy poll. Odd offsets are rounded down.
uint16_t flash_read16(uint32_t offset) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  if (!f.powered) throw PowerLoss{};
  offset &= ~1u;
  if (offset >= kFlashSize) return 0xFFFF;
  Block& b = f.blocks[block_of(f, offset)];
  switch (b.mode) {
    case Mode::Array:
      return (uint16_t)((f.rw[offset] << 8) | f.rw[offset + 1]);
    case Mode::BufQuery:
      return f.never_ready ? 0 : kFlashStatusReady;
    default:
      return status_read_locked(f, b);
  }
}

void flash_write16(uint32_t offset, uint16_t value) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  if (!f.powered) throw PowerLoss{};
  offset &= ~1u;
  if (offset >= kFlashSize) return;
  uint32_t bi = block_of(f, offset);
  command_locked(f, f.blocks[bi], bi, offset, value);
}

uint32_t flash_block_size_register() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.block_size == kFlashBlock256K ? 0x2u : 0x0u;
}

uint32_t flash_boot_loader_size_word() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.psbl_size;
}

bool flash_open(const std::string& path) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return open_locked(f, path);
}

// The next access opens the default image, not necessarily the one closed here.
void flash_close() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  unmap_locked(f);
}

bool flash_is_open() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.rw != nullptr;
}

std::string flash_path() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.anonymous ? std::string() : f.path;
}

// Works on the image directly: locks, modes, counters and ops are not touched.
void flash_erase_all() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  std::memset(f.rw, 0xFF, kFlashSize);
}

std::vector<uint8_t> flash_snapshot(uint32_t offset, uint32_t length) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  if (offset >= kFlashSize) return {};
  // Compared by subtraction, since offset + length could wrap in 32 bits. From 0xFFFFF0 at most 16
  // bytes are left.
  if (length > kFlashSize - offset) length = kFlashSize - offset;
  return std::vector<uint8_t>(f.rw + offset, f.rw + offset + length);
}

// A plain copy that, unlike a program, can also turn zeros into ones.
void flash_restore(const std::vector<uint8_t>& bytes, uint32_t offset) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  ensure_open_locked(f);
  if (offset >= kFlashSize) return;
  size_t n = std::min<size_t>(bytes.size(), kFlashSize - offset);
  std::memcpy(f.rw + offset, bytes.data(), n);
}

// The image stays, but block indices change meaning, so modes, locks and counters start afresh:
// 128 blocks or 64.
bool flash_set_block_size(uint32_t bytes) {
  if (bytes != kFlashBlock128K && bytes != kFlashBlock256K) return false;
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.block_size = bytes;
  f.blocks.assign(kFlashSize / bytes, Block{});
  f.stats.assign(kFlashSize / bytes, FlashBlockStats{});
  return true;
}

uint32_t flash_block_size() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.block_size;
}

void flash_set_boot_loader_size(uint32_t bytes) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.psbl_size = bytes;
}

void flash_set_busy_polls(int erase_polls, int program_polls) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.erase_polls = erase_polls < 0 ? 0 : erase_polls;
  f.program_polls = program_polls < 0 ? 0 : program_polls;
}

void flash_power_cycle() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  reset_volatile_locked(f);
}

bool flash_powered() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.powered;
}

// k counts from now, 1 being the next erase or program: with ops at 10, k = 3 cuts operation 13.
// Zero disarms it.
void flash_cut_power_at(uint64_t k, uint32_t seed) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.cut_at = k ? f.ops + k : 0;
  f.cut_seed = seed;
}

void flash_fail_operation(uint64_t n, uint16_t status_bits) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.fail_at = n ? f.ops + n : 0;
  f.fail_bits = status_bits;
}

void flash_set_never_ready(bool never) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.never_ready = never;
}

// Does not bring power back after a cut; that takes flash_power_cycle.
void flash_clear_faults() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  f.cut_at = 0;
  f.fail_at = 0;
  f.fail_bits = 0;
  f.never_ready = false;
}

// An index past the last block gives zero counters.
FlashBlockStats flash_block_stats(uint32_t block_index) {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  if (block_index >= f.stats.size()) return {};
  return f.stats[block_index];
}

FlashBlockStats flash_total_stats() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  FlashBlockStats t;
  for (auto& s : f.stats) {
    t.erases += s.erases;
    t.programs += s.programs;
    t.bytes_programmed += s.bytes_programmed;
  }
  return t;
}

// Leaves ops alone, so a cut or failure already set still strikes where planned.
void flash_stats_reset() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  for (auto& s : f.stats) s = FlashBlockStats{};
}

uint64_t flash_operation_count() {
  Flash& f = F();
  std::lock_guard<std::mutex> lk(f.mx);
  return f.ops;
}

}  // namespace sim
