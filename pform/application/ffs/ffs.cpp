// The flash file system FFS over the flash writer.
//
// Section layout, all multi-byte fields little-endian:
//   0  "FFS"   3  version (0; 1-127 is refused)   4  section size, u32
//   8  entries one after another; a parent id of 0xFFFF ends the list.
// Entry (FFSE) at e:
//   e+0 parent directory id u16 (0 = root)   e+2 mode u16   e+4 date u16
//   e+6 time u16   e+8 owner   e+9 group   e+10 name length n (1-127)
//   e+11 data length d, u24   e+14 attribute (X option number, else 0xFF)
//   e+15 name (n bytes, no NUL), then d bytes of data (a directory: its id u16)
//
// Power cuts. An entry becomes visible only once it is whole: it is
// programmed with its parent id left erased (the list still ends there),
// then the parent's low byte is programmed (parent 0xFF00 | low: no such
// directory), then its high byte. A replaced file keeps its old copy live
// until the new copy is in; then the older copies are retired, newest first,
// so that a path look-up (the first live match) finds the old copy until the
// last retirement. An entry a cut left half-written is sealed as a dead
// entry before the next append. The compaction keeps the compacted file
// system in a backup on /configs, then erases the one block and writes it
// back in one pass, the header last; a start after a cut in between writes
// it back again from the backup (section_backup.h) before it would format.
#include "pform/application/ffs/ffs.h"

#include <cstring>
#include <new>
#include <string>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/section_backup.h"
#include "target/boot.h"
#include "vx_io.h"

FFSMount ffs_sFlashFileSystemsMounts[FFS_MOUNTS];
int ffs_iNumOfFlashMounts;
FFS_FILE _FileArray[FFS_HANDLES];
char cwd[FFS_CWD_SIZE];
RFSInfoT RFSInfo;
FSUsageInfoT FSUsageInfo;

const ModFfs mod_ffs = {ffs_fopen, ffs_fwrite, ffs_fclose, ffs_fread};

namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEndMark = 2;
constexpr uint16_t kEndOfList = 0xFFFF;
constexpr uint8_t kErased = 0xFF;
constexpr uint32_t kMaxData = 0xFFFFFF;
constexpr int kRfsHandle = 1;

void free_handle(FFS_FILE& h) {
  h.remaining = h.list_start = h.position = h.entry = 0;
  h.error = 0;
  h.flags = 0;
  h.replace = false;
  std::vector<uint8_t>().swap(h.image);
}

void ram_reset() {
  std::memset(ffs_sFlashFileSystemsMounts, 0, sizeof ffs_sFlashFileSystemsMounts);
  ffs_iNumOfFlashMounts = 0;
  for (auto& h : _FileArray) free_handle(h);
  std::memset(cwd, 0, sizeof cwd);
  delete RFSInfo.image;
  RFSInfo = RFSInfoT{nullptr, 0};
  FSUsageInfo = FSUsageInfoT{0, 0, 0};
}
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

// ---- a mounted file system ----
struct Fs {
  bool ok = false;
  uint32_t base = 0;
  uint32_t size = 0;     // from the header, bounded by the flash and the section
  const uint8_t* p = nullptr;
};

bool header_ok(const uint8_t* p) { return p[0] == 'F' && p[1] == 'F' && p[2] == 'S'; }

Fs fs_at(uint32_t base) {
  Fs f;
  if (!flash_range_in_flash(base, kHeaderSize)) return f;
  const uint8_t* p = flash_ptr(base);
  if (!header_ok(p)) return f;
  uint32_t size = _ffs_GetBit32Value(p + 4);
  uint32_t room = FLASH_END_ADDR - flash_uncached(base);
  if (size > room) size = room;
  uint32_t sbase = 0, ssize = 0;
  if (FMMGetSectionInfo("FFS", &sbase, &ssize) == 0 && sbase == base && size > ssize) size = ssize;
  if (size < kHeaderSize + kEndMark) return f;
  f.ok = true;
  f.base = base;
  f.size = size;
  f.p = p;
  return f;
}

struct Entry {
  uint32_t off = 0;      // from the file system's base
  uint16_t parent = 0;
  uint16_t mode = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t owner = 0;
  uint8_t group = 0;
  uint8_t n = 0;
  uint32_t d = 0;
  uint8_t attr = 0;
  const uint8_t* name = nullptr;
  uint32_t total() const { return FFS_ENTRY_HEADER + n + d; }
  bool live() const { return (mode & FFS_MODE_LIVE) != 0; }
  bool dir() const { return (mode & FFS_MODE_DIR) != 0; }
};

Entry decode_entry(const uint8_t* e, uint32_t off) {
  Entry x;
  x.off = off;
  x.parent = _ffs_GetBit16Value(e);
  x.mode = _ffs_GetBit16Value(e + 2);
  x.date = _ffs_GetBit16Value(e + 4);
  x.time = _ffs_GetBit16Value(e + 6);
  x.owner = e[8];
  x.group = e[9];
  x.n = e[10];
  x.d = _ffs_GetBit24Value(e + 11);
  x.attr = e[14];
  x.name = e + FFS_ENTRY_HEADER;
  return x;
}

// Walks the entries; `fn(entry)` returns false to stop. Returns the offset
// where the walk ended: the end of the list, or an entry that is not whole.
template <typename Fn>
uint32_t walk(const Fs& f, Fn&& fn) {
  uint32_t off = kHeaderSize;
  while (off + FFS_ENTRY_HEADER <= f.size) {
    if (_ffs_GetBit16Value(f.p + off) == kEndOfList) break;
    Entry e = decode_entry(f.p + off, off);
    if (e.n == 0 || (uint64_t)off + e.total() > f.size) break;
    if (!fn(e)) break;
    off += e.total();
  }
  return off;
}

uint16_t dir_id(const Fs& f, const Entry& e) {
  return e.d >= 2 ? _ffs_GetBit16Value(f.p + e.off + FFS_ENTRY_HEADER + e.n) : 0;
}

bool name_is(const Entry& e, const char* name, size_t len) {
  return e.n == len && std::memcmp(e.name, name, len) == 0;
}

const FFSMount* mount_of_slot(uint32_t slot) {
  for (int i = 0; i < ffs_iNumOfFlashMounts; ++i)
    if (ffs_sFlashFileSystemsMounts[i].slot == slot) return &ffs_sFlashFileSystemsMounts[i];
  return nullptr;
}

// ---- paths ----
struct Resolved {
  bool ok = false;        // the path resolved (to an entry, or to a missing last name)
  bool found = false;
  Fs fs;
  Entry entry;            // when found
  uint16_t parent = 0;    // when missing: the directory and name to create
  std::string name;
};

Resolved resolve(const char* path, bool for_open) {
  Resolved r;
  if (!path) return r;
  std::string full;
  if (path[0] == '/') {
    if (for_open && (std::strcmp(path, "/") == 0 || std::strncmp(path, "//", 2) == 0)) return r;
    full = path;
  } else {
    full = std::string(cwd) + "/" + path;
  }
  if (full.size() > (size_t)FFS_PATH_MAX) return r;
  if (ffs_iNumOfFlashMounts == 0) return r;
  const FFSMount* m = &ffs_sFlashFileSystemsMounts[0];
  if (full.compare(0, 5, "/slot") == 0) {
    size_t i = 5;
    uint32_t slot = 0;
    bool digits = false;
    while (i < full.size() && full[i] >= '0' && full[i] <= '9' && i < 14) {
      slot = slot * 10 + (uint32_t)(full[i] - '0');
      digits = true;
      ++i;
    }
    const FFSMount* sm = digits ? mount_of_slot(slot) : nullptr;
    if (sm) {
      m = sm;
      full.erase(0, i);
    }
  }
  r.fs = fs_at(m->base);
  if (!r.fs.ok) return r;
  // the components, one leading '/' skipped
  size_t pos = (!full.empty() && full[0] == '/') ? 1 : 0;
  uint16_t cur = 0;
  for (;;) {
    size_t slash = full.find('/', pos);
    bool last = slash == std::string::npos;
    std::string comp = full.substr(pos, last ? std::string::npos : slash - pos);
    bool hit = false;
    Entry found;
    walk(r.fs, [&](const Entry& e) {
      if (!e.live() || e.parent != cur) return true;
      if (!comp.empty() && !name_is(e, comp.data(), comp.size())) return true;
      found = e;
      hit = true;
      return false;
    });
    if (!hit) {
      if (!last) return r;
      r.ok = true;
      r.parent = cur;
      r.name = comp;
      return r;
    }
    if (last) {
      r.ok = r.found = true;
      r.entry = found;
      return r;
    }
    if (!found.dir()) return r;  // a file before the last component
    cur = dir_id(r.fs, found);
    pos = slash + 1;
  }
}

// ---- programming ----
bool program(uint32_t addr, const uint8_t* bytes, size_t n) {
  return FWBProgramChecked(addr, bytes, n);
}

bool retire(const Fs& f, const Entry& e) {
  return _ffs_UpdateBit16Value(f.base + e.off + 2, (uint16_t)(e.mode & ~FFS_MODE_LIVE)) == 1;
}

// Appends an entry image at `off` (erased), visible only once whole. With
// `pad` the data starts `pad` bytes after the name (left erased).
bool append_entry(const Fs& f, uint32_t off, const uint8_t* entry, uint32_t head, const uint8_t* data,
                  uint32_t data_len, uint32_t pad) {
  uint32_t at = f.base + off;
  if (!program(at + 2, entry + 2, head - 2)) return false;
  if (!program(at + head + pad, data, data_len)) return false;
  if (!program(at, entry, 1)) return false;
  return program(at + 1, entry + 1, 1);
}

// The smallest value at least `want` whose bits are all in `mask` (a field
// can still be programmed to it), or UINT64_MAX when there is none: `want`
// itself, or its bits above some bit i that `want` lacks and `mask` has,
// with bit i set.
uint64_t smallest_submask_at_least(uint32_t mask, uint32_t want) {
  if ((want & ~mask) == 0) return want;
  for (int i = 0; i < 32; ++i) {
    uint32_t bit = 1u << i;
    if (!(mask & bit) || (want & bit)) continue;
    uint64_t above = i == 31 ? 0 : (uint64_t)(want >> (i + 1)) << (i + 1);
    if ((above & ~(uint64_t)mask) == 0) return above | bit;
  }
  return UINT64_MAX;
}

// The offset where the next entry can go, after sealing an entry a cut left
// half-written; -1 when only a compaction can make the tail usable.
int64_t prepare_tail(const Fs& f) {
  for (int round = 0; round < 8; ++round) {
    uint32_t end = walk(f, [](const Entry&) { return true; });
    uint32_t last = f.size;
    while (last > end && f.p[last - 1] == kErased) --last;
    if (last == end) return end;
    if (end + FFS_ENTRY_HEADER > f.size || _ffs_GetBit16Value(f.p + end) != kEndOfList) return -1;
    Entry e = decode_entry(f.p + end, end);
    // the torn name and data lengths can only lose bits: take values they
    // can still be programmed to, the name length within 1-127, that cover
    // what was written with the smallest entry
    uint32_t need = last - end;
    uint64_t best = UINT64_MAX;
    uint32_t best_n = 0, best_d = 0;
    for (uint32_t n = e.n; n > 0; n = (n - 1) & e.n) {
      if (n > 127) continue;
      uint32_t base_len = FFS_ENTRY_HEADER + n;
      uint32_t want = need > base_len ? need - base_len : 0;
      uint64_t pick = smallest_submask_at_least(e.d, want);
      if (pick == UINT64_MAX || end + base_len + pick > f.size - kEndMark) continue;
      if (base_len + pick < best) {
        best = base_len + pick;
        best_n = n;
        best_d = (uint32_t)pick;
      }
    }
    if (best == UINT64_MAX) return -1;
    uint8_t head[13];
    std::memcpy(head, f.p + end + 2, sizeof head);
    // a dead file: a directory without its id would be no entry of the format
    uint16_t mode = (uint16_t)(e.mode & ~FFS_MODE_LIVE & ~FFS_MODE_DIR);
    _ffs_PutBit16Value(head, mode);
    head[8] = (uint8_t)best_n;
    _ffs_PutBit24Value(head + 9, best_d);
    if (!program(f.base + end + 2, head, sizeof head)) return -1;
    uint8_t parent[2] = {0, 0};
    if (!program(f.base + end, parent, 2)) return -1;
  }
  return -1;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void dump_entry(const uint8_t* e) {
  Entry x = decode_entry(e, 0);
  char flags[16];
  flags[0] = x.live() ? ' ' : 'b';
  flags[1] = (x.mode & 0x2000) ? 'a' : ' ';
  flags[2] = (x.mode & 0x1000) ? 'e' : ' ';
  flags[3] = (x.mode & 0x0800) ? 'v' : ' ';
  flags[4] = (x.mode & 0x0400) ? 'l' : ' ';
  flags[5] = (x.mode & 0x0200) ? 'd' : ' ';
  static const char rwx[] = "rwx";
  for (int i = 0; i < 9; ++i) flags[6 + i] = (x.mode & (0x100 >> i)) ? rwx[i % 3] : ' ';
  flags[15] = '\0';
  int year = (x.date >> 9) + 1970;
  int month = (x.date >> 5) & 0xF;
  int day = (x.date & 0x1F) + 1;
  int hour = x.time >> 11;
  int minute = (x.time >> 5) & 0x3F;
  int second = (x.time & 0x1F) * 2;
  int h12 = hour % 12 == 0 ? 12 : hour % 12;
  vx::printf("\n%s", flags);
  vx::printf(" %d:%d ", x.owner, x.group);
  vx::printf("a:%3d i:%d ", (int)(int8_t)x.attr, x.parent);
  vx::printf("%s %2d, %4d", month < 12 ? kMonths[month] : "???", day, year);
  vx::printf(" ");
  vx::printf("%2d:%02d:%02d%cm", h12, minute, second, hour < 12 ? 'a' : 'p');
  vx::printf(" %7d", (int)x.d);
  vx::printf(" %.*s", (int)x.n, reinterpret_cast<const char*>(x.name));
}

FFS_FILE* valid_handle(FFS_FILE* h) {
  for (auto& x : _FileArray)
    if (&x == h && (x.flags & FFS_FLAG_OPEN)) return h;
  return nullptr;
}

FFS_FILE* free_slot() {
  for (auto& x : _FileArray)
    if (x.flags == 0) return &x;
  return nullptr;
}

// The 69-byte format template: the header and the directories etc, bin, ttyS.
std::vector<uint8_t> root_template(uint32_t size) {
  std::vector<uint8_t> t = {'F', 'F', 'S', 0, 0, 0, 0, 0};
  _ffs_PutBit32Value(t.data() + 4, size);
  struct D { const char* name; uint16_t id; };
  for (D d : {D{"etc", 1}, D{"bin", 2}, D{"ttyS", 3}}) {
    uint8_t e[FFS_ENTRY_HEADER];
    _ffs_PutBit16Value(e, 0);
    _ffs_PutBit16Value(e + 2, 0x83FF);
    _ffs_PutBit16Value(e + 4, 0x3ADA);
    _ffs_PutBit16Value(e + 6, 0x1234);
    e[8] = e[9] = 0;
    e[10] = (uint8_t)std::strlen(d.name);
    _ffs_PutBit24Value(e + 11, 2);
    e[14] = 0;
    t.insert(t.end(), e, e + FFS_ENTRY_HEADER);
    t.insert(t.end(), d.name, d.name + std::strlen(d.name));
    uint8_t id[2];
    _ffs_PutBit16Value(id, d.id);
    t.insert(t.end(), id, id + 2);
  }
  return t;
}

// The size of the part: a smaller part shows its first bytes again at half
// the size. A window of one repeated byte (an erased boot loader) tells
// nothing that way; the part is then taken as the size the writer knows.
uint32_t probe_flash_size() {
  const uint8_t* p = flash_ptr(FLASH_START_ADDR);
  const uint32_t probe = 16 * 1024;
  uint32_t known = total_flash ? total_flash : FLASH_TOTAL_SIZE;
  bool uniform = true;
  for (uint32_t i = 1; i < probe && uniform; ++i) uniform = p[i] == p[0];
  if (uniform) return known;
  uint32_t size = FLASH_TOTAL_SIZE;
  while (size > probe && std::memcmp(p, p + size / 2, probe) == 0) size /= 2;
  return size;
}

int format_root(uint32_t base, uint32_t size) {
  vx::printf("\nFormating Flash Disk...\n");
  if (ffs_RemoveSlotMount(0) == 0) vx::printf("Flash Disk Unmounted\n");
  vx::printf("Calculated Flash size: %d MB\n", (int)(probe_flash_size() >> 20));
  if (FWBErase(base, size, 1) != 1) {
    vx::printf("\nFormatting Flash disk Failed!");
    return 0;
  }
  vx::printf("\n");
  std::vector<uint8_t> t = root_template(size);
  // the header last: a cut before it leaves no file system, which is formatted again
  if (!program(base + 4, t.data() + 4, t.size() - 4) || !program(base, t.data(), 4)) {
    vx::printf("\nFormatting Flash disk Failed!");
    return 0;
  }
  return 1;
}

// Whether the root holds the template directories etc, bin and ttyS (ids 1-3).
bool templates_present(const Fs& f) {
  bool seen[4] = {true, false, false, false};
  walk(f, [&](const Entry& e) {
    if (!e.live() || !e.dir() || e.parent != 0) return true;
    uint16_t id = dir_id(f, e);
    static const char* const names[4] = {nullptr, "etc", "bin", "ttyS"};
    if (id >= 1 && id <= 3 && name_is(e, names[id], std::strlen(names[id]))) seen[id] = true;
    return true;
  });
  return seen[1] && seen[2] && seen[3];
}

bool lay_out(const std::vector<uint8_t>& img, uint32_t base, std::vector<uint8_t>* out);

// The rebuild of a file system whose entry list lost a template directory:
// the header and the template, then every live file of the root and of the
// templates that the list still holds (its first copy), laid out for the
// block. False when it does not fit.
bool rebuilt_image(const Fs& f, std::vector<uint8_t>* out, int* files) {
  std::vector<uint8_t> img = root_template(f.size);
  *files = 0;
  std::vector<Entry> kept;
  walk(f, [&](const Entry& e) {
    if (!e.live() || e.dir() || e.parent > 3 || !IsValidFilename(e.name, e.n)) return true;
    for (auto& k : kept)
      if (k.parent == e.parent && k.n == e.n && std::memcmp(k.name, e.name, e.n) == 0) return true;
    kept.push_back(e);
    uint32_t pad = (e.mode & FFS_MODE_ALIGNED) ? CalcBlockFileAlignedPadBytes(f.base + e.off, e.n) : 0;
    if (pad > e.d) pad = e.d;
    size_t at = img.size();
    img.insert(img.end(), f.p + e.off, f.p + e.off + FFS_ENTRY_HEADER + e.n);
    img.insert(img.end(), f.p + e.off + FFS_ENTRY_HEADER + e.n + pad, f.p + e.off + e.total());
    _ffs_PutBit24Value(img.data() + at + 11, e.d - pad);
    ++*files;
    return true;
  });
  img.push_back(kErased);
  img.push_back(kErased);
  return lay_out(img, f.base, out);
}

// Compacts the rebuild into the block through the backup; the next store
// then finds /etc again.
void rebuild_with_templates(const Fs& f) {
  std::vector<uint8_t> out;
  int files = 0;
  bool built = rebuilt_image(f, &out, &files);
  vx::printf("FFS: the directories etc, bin and ttyS are missing from the entry list; the file system is "
             "rebuilt with them (%d files kept)\n", files);
  if (!built || section_compact_safely(FFS_BACKUP_PATH, f.base, f.size, out, kHeaderSize) != 1)
    vx::printf("FFS: the rebuild failed\n");
}

int add_file_system(uint32_t slot, uint32_t base, bool may_format) {
  if (mount_of_slot(slot)) return 5;
  if (ffs_iNumOfFlashMounts >= FFS_MOUNTS) return 4;
  if (!flash_range_in_flash(base, kHeaderSize)) return 4;
  const uint8_t* p = flash_ptr(base);
  uint32_t sbase = 0, ssize = 0;
  bool own_section = FMMGetSectionInfo("FFS", &sbase, &ssize) == 0 && sbase == base;
  // a compaction a cut interrupted is finished before the header is looked at
  if (may_format && own_section) ffs_FinishCompaction();
  if (!header_ok(p)) {
    if (!may_format || !own_section) return 4;
    if (!format_root(base, ssize)) return 4;
    int r = add_file_system(slot, base, false);
    if (r == 0) vx::printf("Flash Disk Mounted");
    return r;
  }
  if (p[3] >= 1 && p[3] <= 127) return 4;
  if (may_format && own_section) {
    // a torn entry past the end is sealed now, as at the next append, so
    // that the list reads as the format says; a list without the template
    // directories is built again around its files
    Fs f = fs_at(base);
    if (f.ok) prepare_tail(f);
    if (f.ok && !templates_present(f)) rebuild_with_templates(f);
  }
  ffs_sFlashFileSystemsMounts[ffs_iNumOfFlashMounts++] = FFSMount{base, slot};
  return 0;
}

FFS_FILE* open_write(const Resolved& r, uint8_t attr, bool x_option, bool replace) {
  FFS_FILE* h = free_slot();
  if (!h) return nullptr;
  if (r.name.empty() || r.name.size() > 127) return nullptr;
  try {
    h->image.assign(FFS_ENTRY_HEADER + r.name.size(), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  uint8_t* e = h->image.data();
  _ffs_PutBit16Value(e, r.parent);
  _ffs_PutBit16Value(e + 2, x_option ? FFS_MODE_FILE_X : FFS_MODE_FILE);
  _ffs_PutBit16Value(e + 4, 0);
  _ffs_PutBit16Value(e + 6, 0);
  e[8] = e[9] = 0;
  e[10] = (uint8_t)r.name.size();
  _ffs_PutBit24Value(e + 11, 0);
  e[14] = x_option ? attr : 0xFF;
  std::memcpy(e + FFS_ENTRY_HEADER, r.name.data(), r.name.size());
  h->remaining = 0;
  h->list_start = r.fs.base + kHeaderSize;
  h->position = (uint32_t)h->image.size();
  h->entry = 0;
  h->error = 0;
  h->replace = replace;
  h->flags = FFS_FLAG_OPEN | FFS_FLAG_WRITE | 0x04;
  return h;
}

// Bytes that a compaction of this file system would free.
uint32_t dead_bytes(const Fs& f) {
  uint32_t dead = 0;
  walk(f, [&](const Entry& e) {
    if (!e.live() || !IsValidFilename(e.name, e.n)) dead += e.total();
    return true;
  });
  return dead;
}

int close_write(FFS_FILE* h) {
  dump_entry(h->image.data());
  Fs f = fs_at(h->list_start - kHeaderSize);
  if (!f.ok) return -1;
  uint32_t size = (uint32_t)h->image.size();
  uint32_t head = FFS_ENTRY_HEADER + h->image[10];
  int64_t end = prepare_tail(f);
  auto room = [&](int64_t at) { return at < 0 ? -1 : (int64_t)f.size - (int64_t)kEndMark - at; };
  if (room(end) < (int64_t)size && h->replace && (end < 0 || dead_bytes(f) > 0)) {
    // only when the file system is full: the old copy is kept by the compaction
    ProcessFileFlashSpace(f.base);
    f = fs_at(f.base);
    if (!f.ok) return -1;
    end = prepare_tail(f);
  }
  if (room(end) < (int64_t)size) {
    vx::printf("\nInsufficient Flash Disk Space!\nCompression may be in order.\n");
    return -1;
  }
  Entry mine = decode_entry(h->image.data(), (uint32_t)end);
  std::vector<Entry> older;
  if (h->replace) {
    walk(f, [&](const Entry& e) {
      if (e.live() && !e.dir() && e.parent == mine.parent && e.n == mine.n &&
          std::memcmp(e.name, mine.name, mine.n) == 0)
        older.push_back(e);
      return true;
    });
  }
  if (!append_entry(f, (uint32_t)end, h->image.data(), head, h->image.data() + head, size - head, 0))
    return -1;
  for (size_t i = older.size(); i > 0; --i)
    if (!retire(f, older[i - 1])) return -1;
  return 0;
}

}  // namespace

// ---- field accessors ----
uint16_t _ffs_GetBit16Value(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t _ffs_GetBit24Value(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16); }
uint32_t _ffs_GetBit32Value(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
void _ffs_PutBit16Value(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void _ffs_PutBit24Value(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
}
void _ffs_PutBit32Value(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

int _ffs_UpdateBit16Value(uint32_t address, uint16_t value) {
  FlashLock lock;
  uint8_t b[2];
  _ffs_PutBit16Value(b, value);
  return program(address, b, 2) ? 1 : 0;
}

// ---- mounts ----
int ffs_init() {
  (void)g_reset_hook;
  ffs_InitFlashFIleSystem();
  return 0;
}

int ffs_InitFlashFIleSystem() {
  FlashLock lock;
  ffs_iNumOfFlashMounts = 0;
  uint32_t base = 0, size = 0;
  if (FMMGetSectionInfo("FFS", &base, &size) != 0) return 4;
  return ffs_AddFileSystem(0, base);
}

int ffs_AddFileSystem(uint32_t slot, uint32_t base) {
  FlashLock lock;
  return add_file_system(slot, base, true);
}

int ffs_RemoveSlotMount(uint32_t slot) {
  FlashLock lock;
  for (int i = 0; i < ffs_iNumOfFlashMounts; ++i) {
    if (ffs_sFlashFileSystemsMounts[i].slot != slot) continue;
    ffs_sFlashFileSystemsMounts[i] = ffs_sFlashFileSystemsMounts[ffs_iNumOfFlashMounts - 1];
    --ffs_iNumOfFlashMounts;
    return 0;
  }
  return 1;
}

int ffs_AddNewSlotMount(uint32_t slot) {
  return ffs_AddFileSystem(slot, FFS_SLOT_BASE + slot * 0x8000u);
}

// ---- open, read, write, close ----
static FFS_FILE* open_common(const char* path, const char* mode, bool replace) {
  FlashLock lock;
  if (!path || !mode || !free_slot()) return nullptr;
  bool rd = false, wr = false, x_option = false;
  uint32_t x = 0;
  for (const char* m = mode; *m; ++m) {
    if (*m == 'r') rd = true;
    else if (*m == 'w') wr = true;
    else if (*m == 'a') return nullptr;
    else if (*m == 'X') {
      x_option = true;
      while (m[1] >= '0' && m[1] <= '9') x = x * 10 + (uint32_t)(*++m - '0');
    }
  }
  if (rd == wr) return nullptr;
  Resolved r = resolve(path, true);
  if (!r.ok) return nullptr;
  if (wr) {
    if (r.found && (!replace || r.entry.dir())) return nullptr;
    if (r.found) {
      r.parent = r.entry.parent;
      r.name.assign(reinterpret_cast<const char*>(r.entry.name), r.entry.n);
    }
    return open_write(r, (uint8_t)x, x_option, replace);
  }
  if (!r.found) return nullptr;
  FFS_FILE* h = free_slot();
  h->remaining = r.entry.d;
  h->list_start = 0;
  h->position = r.fs.base + r.entry.off + FFS_ENTRY_HEADER + r.entry.n;
  h->entry = r.fs.base + r.entry.off;
  h->error = 0;
  h->replace = false;
  h->flags = FFS_FLAG_OPEN | FFS_FLAG_READ | 0x04;
  return h;
}

FFS_FILE* ffs_fopen(const char* path, const char* mode) { return open_common(path, mode, false); }

FFS_FILE* ffs_fopen_replace(const char* path) { return open_common(path, "wb", true); }

static size_t read_bytes(void* buffer, size_t size, size_t count, FFS_FILE* handle) {
  FlashLock lock;
  FFS_FILE* h = valid_handle(handle);
  if (!h || h->error || !(h->flags & FFS_FLAG_READ) || size == 0 || !buffer) return 0;
  if (h->remaining == 0) {
    h->flags |= FFS_FLAG_EOF;
    return 0;
  }
  uint64_t want = (uint64_t)size * count;
  uint32_t n = want < h->remaining ? (uint32_t)want : h->remaining;
  const uint8_t* src = flash_ptr(h->position);
  if (!src || !flash_range_in_flash(h->position, n)) {
    h->error = 1;
    return 0;
  }
  std::memcpy(buffer, src, n);
  h->position += n;
  h->remaining -= n;
  return n;
}

size_t ffs_fread(void* buffer, size_t size, size_t count, FFS_FILE* handle) {
  if (size == 0) return 0;
  return read_bytes(buffer, size, count, handle) / size;
}

size_t ffs_fread2(void* buffer, size_t size, size_t count, FFS_FILE* handle) {
  return read_bytes(buffer, size, count, handle);
}

size_t ffs_fwrite(const void* buffer, size_t size, size_t count, FFS_FILE* handle) {
  FlashLock lock;
  FFS_FILE* h = valid_handle(handle);
  if (!h || h->error || !(h->flags & FFS_FLAG_WRITE) || !buffer || size == 0 || count == 0) return 0;
  uint64_t total = (uint64_t)size * count;
  uint64_t end = (uint64_t)h->position + total;
  uint32_t head = FFS_ENTRY_HEADER + h->image[10];
  if (total / size != count || end - head > kMaxData || end > FLASH_TOTAL_SIZE) return 0;
  if (h->remaining < total) {
    try {
      h->image.resize((size_t)end, 0xFF);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  std::memcpy(h->image.data() + h->position, buffer, (size_t)total);
  h->position = (uint32_t)end;
  h->remaining = (uint32_t)(h->image.size() - h->position);
  _ffs_PutBit24Value(h->image.data() + 11, (uint32_t)(h->image.size() - head));
  return count;
}

int ffs_fclose(FFS_FILE* handle) {
  FlashLock lock;
  FFS_FILE* h = valid_handle(handle);
  if (!h) return -1;
  int result = 0;
  if (h->flags & FFS_FLAG_WRITE) result = h->error ? -1 : close_write(h);
  free_handle(*h);
  return result;
}

int ffs_fseek(FFS_FILE* handle, long offset, int whence) {
  FlashLock lock;
  FFS_FILE* h = valid_handle(handle);
  if (!h || h->error) return -1;
  bool wr = (h->flags & FFS_FLAG_WRITE) != 0;
  int64_t start = wr ? FFS_ENTRY_HEADER + h->image[10]
                     : (int64_t)h->entry + FFS_ENTRY_HEADER + flash_ptr(h->entry)[10];
  int64_t pos = (int64_t)h->position - start;
  int64_t length = pos + h->remaining;
  int64_t want;
  switch (whence) {
    case 0:
      if (offset < 0) return -1;
      want = offset;
      break;
    case 1: want = pos + offset; break;
    case 2: want = length + offset; break;
    default: return -1;
  }
  if (want < 0) return -1;
  if (want > length) {
    if (!wr || want > (int64_t)kMaxData) return -1;
    try {
      h->image.resize((size_t)(start + want), 0xFF);  // the gap reads as erased flash
    } catch (const std::bad_alloc&) {
      return -1;
    }
    _ffs_PutBit24Value(h->image.data() + 11, (uint32_t)want);
    length = want;
  }
  h->position = (uint32_t)(start + want);
  h->remaining = (uint32_t)(length - want);
  if (h->remaining) h->flags &= (uint8_t)~FFS_FLAG_EOF;
  return 0;
}

int ffs_feof(FFS_FILE* handle) {
  FlashLock lock;
  FFS_FILE* h = valid_handle(handle);
  if (!h || h->error) return 1;
  if (h->remaining == 0) {
    h->flags |= FFS_FLAG_EOF;
    return 1;
  }
  return 0;
}

int ffs_remove(const char* path) {
  FlashLock lock;
  Resolved r = resolve(path, false);
  if (!r.ok || !r.found || r.entry.dir()) return -1;
  // every live copy of the path goes (a cut may have left more than one)
  std::vector<Entry> copies;
  walk(r.fs, [&](const Entry& e) {
    if (e.live() && !e.dir() && e.parent == r.entry.parent && e.n == r.entry.n &&
        std::memcmp(e.name, r.entry.name, e.n) == 0)
      copies.push_back(e);
    return true;
  });
  for (size_t i = copies.size(); i > 0; --i)
    if (!retire(r.fs, copies[i - 1])) return -1;
  return 0;
}

// ---- compaction ----
int NewRFS() {
  if (RFSInfo.image) {
    vx::printf("ERROR: Cannot create new RFS (out of handles).\n");
    return -1;
  }
  RFSInfo.image = new (std::nothrow) std::vector<uint8_t>();
  if (!RFSInfo.image) {
    vx::printf("ERROR: Cannot create new RFS (insufficient memory).\n");
    return -1;
  }
  RFSInfo.used = 0;
  return kRfsHandle;
}

int FreeRFS(int handle) {
  if (handle != kRfsHandle || !RFSInfo.image) {
    vx::printf("ERROR: Invalid handle passed to FreeRFS().\n");
    return -1;
  }
  delete RFSInfo.image;
  RFSInfo = RFSInfoT{nullptr, 0};
  return 0;
}

uint32_t CalcBlockAlignedPadBytes(uint32_t address) {
  uint32_t bs = FWBGetBlockSize(address);
  if (bs == 0) return 0;
  uint32_t rem = flash_uncached(address) & (bs - 1);
  return rem ? bs - rem : 0;
}

uint32_t CalcBlockFileAlignedPadBytes(uint32_t entry_address, int name_length) {
  return CalcBlockAlignedPadBytes(entry_address + FFS_ENTRY_HEADER + (uint32_t)name_length);
}

int CopyFileFromFlashToRam(int handle, uint32_t entry) {
  if (handle != kRfsHandle || !RFSInfo.image) {
    vx::printf("ERROR: Invalid RFS handle passed to CopyFileFromFlashToRam().\n");
    return -1;
  }
  if (!flash_range_in_flash(entry, FFS_ENTRY_HEADER)) return -1;
  const uint8_t* p = flash_ptr(entry);
  Entry e = decode_entry(p, 0);
  if (!flash_range_in_flash(entry, e.total())) return -1;
  uint32_t pad = (e.mode & FFS_MODE_ALIGNED) ? CalcBlockFileAlignedPadBytes(entry, e.n) : 0;
  if (pad > e.d) pad = e.d;
  try {
    std::vector<uint8_t>& img = *RFSInfo.image;
    size_t at = img.size();
    img.insert(img.end(), p, p + FFS_ENTRY_HEADER + e.n);
    img.insert(img.end(), p + FFS_ENTRY_HEADER + e.n + pad, p + e.total());
    _ffs_PutBit24Value(img.data() + at + 11, e.d - pad);
  } catch (const std::bad_alloc&) {
    vx::printf("ERROR: Realloc failed in CopyFileFromFlashToRam().\n");
    return -1;
  }
  RFSInfo.used = (uint32_t)RFSInfo.image->size();
  return 0;
}

int WriteToFlash(uint32_t address, const uint8_t* data, uint32_t length) {
  if (length == 0) return 1;
  if (!FWBOpen(address)) {
    vx::printf("ERROR: Could not open flash for write\n");
    return 0;
  }
  for (uint32_t i = 0; i < length; ++i) {
    if (!FWBWriteByte(address + i, data[i])) {
      vx::printf("ERROR: Flash write aborted\n");
      return 0;
    }
  }
  if (FWBClose() != 1) {
    vx::printf("ERROR: Could not close flash block\n");
    return 0;
  }
  return 1;
}

namespace {

// The flash bytes of a compacted file system at `base`, from the RAM image
// of the compaction: the header, then each entry with its name and data; a
// block-aligned entry gets the pad bytes (left erased) that start its data
// on an erase-block boundary at its new place. The end mark is the erased
// flash after it. False when the entries do not fit.
bool lay_out(const std::vector<uint8_t>& img, uint32_t base, std::vector<uint8_t>* out) {
  if (img.size() < kHeaderSize + kEndMark) return false;
  uint32_t size = _ffs_GetBit32Value(img.data() + 4);
  out->assign(img.begin(), img.begin() + kHeaderSize);
  uint32_t in = kHeaderSize;
  while (in + FFS_ENTRY_HEADER <= img.size() && _ffs_GetBit16Value(&img[in]) != kEndOfList) {
    Entry e = decode_entry(&img[in], in);
    uint32_t head = FFS_ENTRY_HEADER + e.n;
    if ((uint64_t)in + head + e.d > img.size()) return false;
    uint32_t at = (uint32_t)out->size();
    uint32_t pad = (e.mode & FFS_MODE_ALIGNED) ? CalcBlockFileAlignedPadBytes(base + at, e.n) : 0;
    if ((uint64_t)at + head + pad + e.d > (uint64_t)size - kEndMark) return false;
    out->insert(out->end(), img.begin() + in, img.begin() + in + head);
    if (e.mode & FFS_MODE_ALIGNED) _ffs_PutBit24Value(out->data() + at + 11, e.d + pad);
    out->insert(out->end(), pad, kErased);
    out->insert(out->end(), img.begin() + in + head, img.begin() + in + head + e.d);
    in += head + e.d;
  }
  return true;
}

}  // namespace

int SaveRamFilesToFlash(int handle, uint32_t base) {
  if (handle != kRfsHandle || !RFSInfo.image) return -1;
  std::vector<uint8_t> out;
  if (!lay_out(*RFSInfo.image, base, &out)) return -1;
  // the entries first, the header last: without its header the file system
  // counts as not written back
  if (!WriteToFlash(base + kHeaderSize, out.data() + kHeaderSize, (uint32_t)(out.size() - kHeaderSize)))
    return -1;
  if (!WriteToFlash(base, out.data(), kHeaderSize)) return -1;
  return 0;
}

namespace {

// The compaction of the file system `f` in RAM (the RFS image) and laid out
// for the flash. 1 when it frees something (`out` is filled), 0 when there
// is nothing to free, -1 when it cannot be built.
int compacted_image(const Fs& f, std::vector<uint8_t>* out) {
  int h = NewRFS();
  if (h < 0) return -1;
  FSUsageInfo = FSUsageInfoT{f.size, kHeaderSize, 0};
  bool complete = true;
  try {
    RFSInfo.image->assign(f.p, f.p + kHeaderSize);
    RFSInfo.image->at(3) = 0;
    // directories that exist, for dropping entries a cut left without a home
    std::vector<uint16_t> dirs = {0};
    walk(f, [&](const Entry& e) {
      if (e.live() && e.dir() && IsValidFilename(e.name, e.n)) dirs.push_back(dir_id(f, e));
      return true;
    });
    std::vector<Entry> kept;
    uint32_t end = walk(f, [&](const Entry& e) {
      FSUsageInfo.used += e.total();
      bool home = false;
      for (uint16_t d : dirs) home = home || d == e.parent;
      bool stale = false;
      for (auto& k : kept)
        stale = stale || (k.parent == e.parent && k.n == e.n && std::memcmp(k.name, e.name, e.n) == 0);
      if (!e.live() || !IsValidFilename(e.name, e.n) || !home || stale) {
        FSUsageInfo.dead += e.total();
        return true;
      }
      kept.push_back(e);
      if (CopyFileFromFlashToRam(h, f.base + e.off) != 0) {
        complete = false;
        return false;
      }
      return true;
    });
    // whatever lies after the last whole entry is a torn write
    uint32_t last = f.size;
    while (last > end && f.p[last - 1] == kErased) --last;
    if (last > end) FSUsageInfo.dead += last - end, FSUsageInfo.used += last - end;
    RFSInfo.image->push_back(0xFF);
    RFSInfo.image->push_back(0xFF);
  } catch (const std::bad_alloc&) {
    vx::printf("ERROR: Realloc failed in CopyFileFromFlashToRam().\n");
    complete = false;
  }
  int result = 0;
  if (complete && FSUsageInfo.dead > 0) result = lay_out(*RFSInfo.image, f.base, out) ? 1 : -1;
  else if (!complete) result = -1;
  FreeRFS(h);
  return result;
}

}  // namespace

int ProcessFS(uint32_t base) {
  Fs f = fs_at(base);
  if (!f.ok) {
    vx::printf("ERROR: Not a valid FFS!\n");
    return -1;
  }
  std::vector<uint8_t> out;
  int built = compacted_image(f, &out);
  if (built <= 0) return built;
  // open read handles would point at moved data
  for (auto& x : _FileArray)
    if ((x.flags & FFS_FLAG_READ) && x.entry >= f.base && x.entry < f.base + f.size) x.error = 1;
  // the compacted file system goes to a backup on /configs before the
  // erase; the next start finishes a write-back that a cut interrupted
  return section_compact_safely(FFS_BACKUP_PATH, f.base, f.size, out, kHeaderSize) == 1 ? 0 : -1;
}

int ffs_FinishCompaction() {
  FlashLock lock;
  uint32_t sbase = 0, ssize = 0;
  if (FMMGetSectionInfo("FFS", &sbase, &ssize) != 0 || !flash_range_in_flash(sbase, ssize)) return 0;
  SectionRules rules;
  // the header a compaction writes: "FFS", version 0, a size that fits the section
  rules.header_ok = [ssize](const uint8_t* p) {
    uint32_t size = _ffs_GetBit32Value(p + 4);
    return header_ok(p) && p[3] == 0 && size >= kHeaderSize + kEndMark && size <= ssize;
  };
  rules.compacts_to = [sbase](const std::vector<uint8_t>& image) {
    Fs f = fs_at(sbase);
    std::vector<uint8_t> out;
    int files = 0;
    return f.ok && ((compacted_image(f, &out) == 1 && out == image) ||
                    (!templates_present(f) && rebuilt_image(f, &out, &files) && out == image));
  };
  return section_backup_finish(FFS_BACKUP_PATH, sbase, ssize, kHeaderSize, rules);
}

int ProcessFileFlashSpace(uint32_t base) {
  FlashLock lock;
  return ProcessFS(base);
}

int defragffs() {
  FlashLock lock;
  for (int i = 0; i < ffs_iNumOfFlashMounts; ++i) ProcessFileFlashSpace(ffs_sFlashFileSystemsMounts[i].base);
  return 1;
}

int IsValidFilename(const uint8_t* name, int length) {
  if (!name || length <= 0) return 0;
  for (int i = 0; i < length; ++i) {
    uint8_t c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return 0;
  }
  return 1;
}

uint32_t GetFfsBase() {
  uint32_t base = 0, size = 0;
  if (FMMGetSectionInfo("FFS", &base, &size) != 0) return 0;
  return base;
}

// ---- target-shell commands ----
void ffs_ls(int all) {
  FlashLock lock;
  for (int i = 0; i < ffs_iNumOfFlashMounts; ++i) {
    Fs f = fs_at(ffs_sFlashFileSystemsMounts[i].base);
    if (!f.ok) continue;
    walk(f, [&](const Entry& e) {
      if (all || e.live()) dump_entry(f.p + e.off);
      return true;
    });
  }
  vx::printf("\n");
}

void ffs_pwd() { vx::printf("%s\n", cwd); }

int ffs_cwd(const char* path) {
  if (!path) return -1;
  size_t len = std::strlen(cwd);
  if (*path == '\0') return (int)len;
  if (std::strcmp(path, "..") == 0) {
    char* slash = std::strrchr(cwd, '/');
    if (slash) *slash = '\0';
    else cwd[0] = '\0';
    return (int)std::strlen(cwd);
  }
  if (path[0] == '.') return (int)len;
  size_t plen = std::strlen(path);
  if (path[0] == '/') {
    if (plen < (size_t)FFS_CWD_SIZE) std::memcpy(cwd, path, plen + 1);
  } else if (len + 1 + plen < (size_t)FFS_CWD_SIZE) {
    cwd[len] = '/';
    std::memcpy(cwd + len + 1, path, plen + 1);
  }
  return (int)std::strlen(cwd);
}

void ffs_format() { vx::printf("Can't do it. You'd have to go to bootloader to format FFS.\n"); }

void fcb_InitFCB() {
  FlashLock lock;
  for (auto& h : _FileArray) free_handle(h);
}
