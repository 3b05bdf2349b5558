// The boot-environment store in the flash section "ENV".
//
// Section layout (bytes): 0-8 "TIENV0.4" and a NUL, 9-15 erased, then the
// records one after another from offset 16, then erased flash. A record
// (EnvVarRecord) is a whole number of 16-byte units:
//   byte 0   key id: 1-34 a predefined key (stored without its name), 0 named
//   byte 1   flags: bit 0 live (cleared to retire), bit 1 predefined; the
//            other bits stay 1 (0xFF or 0xFD as written)
//   byte 2-3 0xFF
//   byte 4   length in units, header included (1-255)
//   byte 5.. named: name NUL value NUL; predefined: value NUL; then 0xFF
// The list ends at the first unit whose byte 0 is 0xFF (or whose length is 0).
//
// Power cuts. A change never retires the old record before the new one is
// complete, and a new record becomes visible only once it is whole:
//   1. the record is programmed with byte 0 left erased (the list still ends
//      there, so nothing sees it);
//   2. for a predefined key byte 0 is programmed to id | 0xC0 (an id no key
//      has: the record is skipped) and then to the id; any half-programmed
//      state of byte 0 is again an unknown id or the id itself. A named
//      record is matched by its name, never by byte 0, so it takes its final
//      byte 0 (0) at once;
//   3. the older live records of the key are retired, newest first, so that
//      the first live record (the one a read finds) stays the old value until
//      the last retirement.
// A record left half-written by a cut (byte 0 still erased) is sealed before
// the next append and at start-up: its length is cut down to cover what was
// programmed and it is retired, so the list walks over it. At start-up a
// byte 0 that a cut left half-programmed is completed, so that a reader
// going by byte 0 (the boot loader) reads every record as the format says.
// The compaction (only when the section is full) first keeps the compacted
// image in a backup on /configs, then erases the one block and writes the
// image back in one pass, the header last; start-up finishes a compaction
// that a cut interrupted from that backup (section_backup.h). A section
// without its header but with records is kept: the header is programmed.
#include "bsp/flash/sys_env.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/section_backup.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "target/boot.h"
#include "vx_io.h"

uint32_t MaxEnvVarsNum;

namespace {

constexpr char kEnvHeader[] = "TIENV0.4";   // written with its NUL: 9 bytes
constexpr uint32_t kEnvHeaderLen = 9;
constexpr uint32_t kListStart = 16;
constexpr uint8_t kErased = 0xFF;
constexpr uint8_t kFlagLive = 0x01;
constexpr uint8_t kFlagPredefined = 0x02;
constexpr uint8_t kFlagsPredefined = 0xFF;
constexpr uint8_t kFlagsNamed = 0xFD;
constexpr uint8_t kHiddenIdBits = 0xC0;     // id | 0xC0: a key id nobody has

const char* const env_ns[ENV_PREDEFINED_KEYS + 1] = {
    nullptr,       "CPUFREQ",    "MEMSZ",       "FLASHSZ",     "MODETTY0",  "MODETTY1",
    "PROMPT",      "BOOTCFG",    "HWA_0",       "HWA_1",       "HWA_RNDIS", "IPA",
    "IPA_SVR",     "BLINE_MAC0", "BLINE_MAC1",  "BLINE_RNDIS", "USB_PID",   "USB_VID",
    "USB_EPPOLLI", "IPA_GATEWAY", "SUBNET_MASK", "BLINE_ESWITCH", "USB_SERIAL", "HWA_HRNDIS",
    "MTD0",        "MTD1",       "REMOTE_USER", "REMOTE_PASS", "REMOTE_DIR", "SYSFREQ",
    "LINK_TIMEOUT", "MAC_PORT",  "PATH",        "HOSTNAME",    "TFTPCFG",
};

// The RAM mirror that sys_getenv hands out, one byte per byte of the section.
char* env_buf = nullptr;
uint32_t env_buf_size = 0;

void ram_reset() {
  delete[] env_buf;
  env_buf = nullptr;
  env_buf_size = 0;
  MaxEnvVarsNum = 0;
}
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

struct Section {
  bool ok = false;
  uint32_t base = 0;
  uint32_t size = 0;
  const uint8_t* p = nullptr;
};

Section env_section() {
  Section s;
  uint32_t base = 0, size = 0;
  if (FMMGetSectionInfo("ENV", &base, &size) != 0) return s;
  if (size < 2 * kListStart || !flash_range_in_flash(base, size)) return s;
  s.ok = true;
  s.base = base;
  s.size = size;
  s.p = flash_ptr(base);
  return s;
}

// A key as the records name it: by id (predefined) or by name.
struct Key {
  int id = 0;
  const char* name = nullptr;
};

Key key_of(const char* name) { return Key{IsPreDefinedVar(name), name}; }

struct Rec {
  uint32_t off = 0;       // from the section base
  uint32_t units = 0;
  uint8_t id = 0;
  uint8_t flags = 0;
  bool live = false;
  bool predefined = false;
  bool valid = false;     // well formed, and a key we can name
  const char* name = nullptr;
  const char* value = nullptr;
};

const char* terminated(const uint8_t* from, const uint8_t* end) {
  const void* nul = std::memchr(from, 0, (size_t)(end - from));
  return nul ? reinterpret_cast<const char*>(from) : nullptr;
}

Rec parse(const Section& s, uint32_t off) {
  Rec r;
  r.off = off;
  r.id = s.p[off];
  r.flags = s.p[off + 1];
  r.units = s.p[off + 4];
  r.live = (r.flags & kFlagLive) != 0;
  r.predefined = (r.flags & kFlagPredefined) != 0;
  const uint8_t* body = s.p + off + 5;
  const uint8_t* end = s.p + off + r.units * ENV_UNIT;
  if (r.predefined) {
    if (r.id < 1 || r.id > ENV_PREDEFINED_KEYS) return r;
    r.value = terminated(body, end);
    if (!r.value) return r;
    r.name = env_ns[r.id];
  } else {
    r.name = terminated(body, end);
    if (!r.name || !*r.name) return r;
    const uint8_t* v = body + std::strlen(r.name) + 1;
    r.value = v < end ? terminated(v, end) : nullptr;
    if (!r.value) return r;
  }
  r.valid = true;
  return r;
}

uint32_t live_bound(const Section& s) { return MaxEnvVarsNum ? MaxEnvVarsNum : s.size / ENV_UNIT - 1; }

// Walks the list; `fn(rec)` returns false to stop. Returns the offset where
// the walk ended (the end of the list, where a new record goes).
template <typename Fn>
uint32_t walk(const Section& s, Fn&& fn) {
  uint32_t off = kListStart;
  uint32_t lives = 0;
  uint32_t bound = live_bound(s);
  while (off + ENV_UNIT <= s.size) {
    if (s.p[off] == kErased) break;
    uint32_t units = s.p[off + 4];
    if (units == 0 || off + units * ENV_UNIT > s.size) break;
    Rec r = parse(s, off);
    if (r.live && ++lives > bound) break;
    if (!fn(r)) break;
    off += units * ENV_UNIT;
  }
  return off;
}

bool matches(const Rec& r, const Key& k) {
  if (!r.valid || !r.live) return false;
  if (k.id > 0) return r.predefined && r.id == k.id;
  return !r.predefined && std::strcmp(r.name, k.name) == 0;
}

std::vector<uint32_t> live_records(const Section& s, const Key& k) {
  std::vector<uint32_t> v;
  walk(s, [&](const Rec& r) {
    if (matches(r, k)) v.push_back(r.off);
    return true;
  });
  return v;
}

bool program_bytes(uint32_t addr, const uint8_t* bytes, size_t n) {
  return FWBProgramChecked(addr, bytes, n);
}

bool program_byte(uint32_t addr, uint8_t b) { return program_bytes(addr, &b, 1); }

bool retire(const Section& s, uint32_t off) {
  uint8_t flags = (uint8_t)(s.p[off + 1] & ~kFlagLive);
  return program_byte(s.base + off + 1, flags);
}

uint32_t record_units(const Key& k, const char* value) {
  size_t bytes = 5 + (k.id ? 0 : std::strlen(k.name) + 1) + std::strlen(value) + 1;
  return (uint32_t)((bytes + ENV_UNIT - 1) / ENV_UNIT);
}

// A record's bytes as they stand in the flash (the rest of its last unit
// stays erased).
std::vector<uint8_t> encode(const Key& k, const char* value) {
  uint32_t units = record_units(k, value);
  std::vector<uint8_t> rec;
  rec.reserve(units * ENV_UNIT);
  rec.push_back((uint8_t)k.id);
  rec.push_back(k.id ? kFlagsPredefined : kFlagsNamed);
  rec.push_back(kErased);
  rec.push_back(kErased);
  rec.push_back((uint8_t)units);
  if (!k.id) rec.insert(rec.end(), k.name, k.name + std::strlen(k.name) + 1);
  rec.insert(rec.end(), value, value + std::strlen(value) + 1);
  return rec;
}

// Appends a record at `end` (erased), visible only once whole.
bool append(const Section& s, uint32_t end, const Key& k, const char* value) {
  std::vector<uint8_t> rec = encode(k, value);
  rec[0] = kErased;  // byte 0 comes last
  uint32_t at = s.base + end;
  if (!program_bytes(at + 1, rec.data() + 1, rec.size() - 1)) return false;
  if (k.id && !program_byte(at, (uint8_t)(k.id | kHiddenIdBits))) return false;
  return program_byte(at, (uint8_t)k.id);
}

// Offset where the next record can go, after sealing a record a cut left
// half-written; -1 when only a compaction can make the tail usable.
int64_t prepare_tail(const Section& s) {
  for (int round = 0; round < 8; ++round) {
    uint32_t end = walk(s, [](const Rec&) { return true; });
    uint32_t last = s.size;
    while (last > end && s.p[last - 1] == kErased) --last;
    if (last == end) return end;                 // erased up to the section's end
    if (end + ENV_UNIT > s.size || s.p[end] != kErased) return -1;
    // the torn record's length byte can only lose bits: take the smallest
    // value it can still be programmed to that covers what was written
    uint8_t have = s.p[end + 4];
    uint32_t need = last - end;
    int units = -1;
    for (int v = 1; v <= ENV_MAX_UNITS; ++v) {
      if ((v & ~have) != 0) continue;
      if ((uint32_t)v * ENV_UNIT < need || end + (uint32_t)v * ENV_UNIT > s.size) continue;
      units = v;
      break;
    }
    if (units < 0) return -1;
    uint8_t head[4] = {(uint8_t)(s.p[end + 1] & ~kFlagLive), s.p[end + 2], s.p[end + 3], (uint8_t)units};
    if (!program_bytes(s.base + end + 1, head, sizeof head)) return -1;
    if (!program_byte(s.base + end, 0x00)) return -1;
  }
  return -1;
}

struct Saved {
  std::string name;
  std::string value;
};

// The image a compaction writes: the header, then the live records in list
// order; with `replace` the key's value is `value` (appended last). 0,
// ENV_NO_ROOM when the records would not fit, or ENV_WRITE_FAILED.
int compacted_image(const Section& s, const Key* replace, const char* value, std::vector<uint8_t>* image) {
  std::vector<Saved> keep;
  try {
    std::vector<std::string> seen;
    walk(s, [&](const Rec& r) {
      if (!r.valid || !r.live) return true;
      std::string id = r.predefined ? std::string(1, (char)r.id) : std::string("\x01") + r.name;
      for (auto& x : seen)
        if (x == id) return true;  // a stale later copy: the first is the value
      seen.push_back(id);
      if (replace && matches(r, *replace)) return true;
      keep.push_back(Saved{r.name, r.value});
      return true;
    });
    if (replace) keep.push_back(Saved{replace->name, value});
  } catch (const std::bad_alloc&) {
    vx::printf("Env: no memory to compact the environment.\n");
    return ENV_WRITE_FAILED;
  }
  uint64_t total = kListStart;
  for (auto& r : keep) total += record_units(key_of(r.name.c_str()), r.value.c_str()) * ENV_UNIT;
  if (total > s.size) return ENV_NO_ROOM;
  try {
    image->assign(kListStart, kErased);
    std::memcpy(image->data(), kEnvHeader, kEnvHeaderLen);
    for (auto& r : keep) {
      std::vector<uint8_t> rec = encode(key_of(r.name.c_str()), r.value.c_str());
      size_t at = image->size();
      image->resize(at + record_units(key_of(r.name.c_str()), r.value.c_str()) * ENV_UNIT, kErased);
      std::memcpy(image->data() + at, rec.data(), rec.size());
    }
  } catch (const std::bad_alloc&) {
    vx::printf("Env: no memory to compact the environment.\n");
    return ENV_WRITE_FAILED;
  }
  return 0;
}

// Compacts the section (see compacted_image), written back in one pass
// after a backup on /configs. 0, ENV_NO_ROOM when the records would not fit
// (nothing erased), or ENV_WRITE_FAILED.
int compact(const Section& s, const Key* replace, const char* value) {
  std::vector<uint8_t> image;
  int built = compacted_image(s, replace, value, &image);
  if (built != 0) return built;
  int r = section_compact_safely(ENV_BACKUP_PATH, s.base, s.size, image, kEnvHeaderLen);
  if (r == 1) return 0;
  vx::printf("Error: Environment write failed\n");
  return ENV_WRITE_FAILED;
}

// Whether a backup is the compaction of the section as it stands: of all
// live records (sys_defragenv, or a compaction at start-up) or of the
// records with the key of the backup's last record set to its value (the
// compaction of a set).
bool compacts_to(const Section& s, const std::vector<uint8_t>& backup) {
  std::vector<uint8_t> mine;
  if (compacted_image(s, nullptr, nullptr, &mine) == 0 && mine == backup) return true;
  // the backup's last record, read by the section's own rules
  Section b;
  b.ok = true;
  b.base = 0;
  b.size = (uint32_t)backup.size();
  b.p = backup.data();
  std::string name, value;
  bool any = false;
  walk(b, [&](const Rec& r) {
    if (r.valid && r.live) {
      name = r.name;
      value = r.value;
      any = true;
    }
    return true;
  });
  if (!any) return false;
  Key k = key_of(name.c_str());
  return compacted_image(s, &k, value.c_str(), &mine) == 0 && mine == backup;
}

bool env_header_ok(const uint8_t* p) { return std::memcmp(p, kEnvHeader, kEnvHeaderLen) == 0; }

// Whether a compaction would free anything: a retired, unreadable or stale record.
bool reclaimable(const Section& s) {
  bool any = false;
  std::vector<std::string> seen;
  walk(s, [&](const Rec& r) {
    if (!r.live || !r.valid) { any = true; return false; }
    std::string id = r.predefined ? std::string(1, (char)r.id) : std::string("\x01") + r.name;
    for (auto& x : seen)
      if (x == id) { any = true; return false; }
    seen.push_back(id);
    return true;
  });
  return any;
}

// Retires the given live records, newest first.
bool retire_all(const Section& s, const std::vector<uint32_t>& offs, size_t from) {
  for (size_t i = offs.size(); i > from; --i)
    if (!retire(s, offs[i - 1])) return false;
  return true;
}

bool read_only(const char* name) {
  return std::strcmp(name, "CPUFREQ") == 0 || std::strcmp(name, "SYSFREQ") == 0;
}

int store(const char* name, const char* value) {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) {
    vx::printf("Env: no ENV section in the flash.\n");
    return ENV_WRITE_FAILED;
  }
  Key k = key_of(name);
  uint32_t units = record_units(k, value);
  if (units > ENV_MAX_UNITS) {
    vx::printf("Error: Environment value too long\n");
    return ENV_NO_ROOM;
  }
  std::vector<uint32_t> lives = live_records(s, k);
  if (!lives.empty()) {
    Rec first = parse(s, lives[0]);
    if (std::strcmp(first.value, value) == 0) {
      retire_all(s, lives, 1);  // stale copies a cut left behind
      return ENV_OK;
    }
  }
  int64_t end = prepare_tail(s);
  if (end < 0 || end + (int64_t)units * ENV_UNIT > (int64_t)s.size) {
    if (end >= 0 && !reclaimable(s) && lives.empty()) {
      vx::printf("Error: Out of Environment space\n");
      return ENV_NO_ROOM;
    }
    int r = compact(s, &k, value);
    if (r == ENV_NO_ROOM) vx::printf("Error: Out of Environment space\n");
    return r;
  }
  if (!append(s, (uint32_t)end, k, value)) {
    vx::printf("Error: Environment write failed\n");
    // a record that became visible with a wrong byte stays out of the way
    if (s.p[end] != kErased) retire(s, (uint32_t)end);
    return ENV_WRITE_FAILED;
  }
  if (!retire_all(s, lives, 0)) {
    vx::printf("Error: Environment write failed\n");
    return ENV_WRITE_FAILED;
  }
  return ENV_OK;
}

bool all_erased(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != kErased) return false;
  return true;
}

// Start-up, a section without its header. Only a section that is erased
// beyond the header is formatted; where records follow, the header is
// programmed over the erased (or programmable) bytes and the records stay;
// where even that cannot be, the records are rewritten by a compaction,
// which writes the header.
void write_header(const Section& s) {
  if (all_erased(s.p + kListStart, s.size - kListStart)) {
    FormatEnvBlock();
    return;
  }
  bool programmable = true;
  for (uint32_t i = 0; i < kEnvHeaderLen; ++i)
    programmable = programmable && (s.p[i] & (uint8_t)kEnvHeader[i]) == (uint8_t)kEnvHeader[i];
  vx::printf("Env: the environment has no header; its records are kept\n");
  if (programmable && program_bytes(s.base, reinterpret_cast<const uint8_t*>(kEnvHeader), kEnvHeaderLen))
    return;
  compact(s, nullptr, nullptr);
}

// Start-up: every record reads as the format says to a reader that goes by
// byte 0 (the boot loader). A cut in a record's last program can leave byte
// 0 half-programmed. A named record then gets its 0 (its name tells the
// key). A predefined one whose byte 0 lost one of the two hidden bits had
// its id complete below them and gets it; with both hidden bits still set
// the cut fell in the first program, whose id bits may be torn: the record
// was never visible and is retired (as a named record, byte 0 = 0). A torn
// tail past the last record is sealed, so that an append lands on erased
// flash.
void repair(const Section& s) {
  std::vector<std::pair<uint32_t, uint8_t>> fix;   // offset, byte 0 to program
  std::vector<uint32_t> retire_named;
  walk(s, [&](const Rec& r) {
    uint8_t b0 = s.p[r.off];
    if (!r.predefined) {
      if (b0 != 0) fix.push_back({r.off, 0});
      return true;
    }
    if (b0 >= 1 && b0 <= ENV_PREDEFINED_KEYS) return true;
    uint8_t id = (uint8_t)(b0 & ~kHiddenIdBits);
    bool one_hidden_bit_left = (b0 & kHiddenIdBits) != 0 && (b0 & kHiddenIdBits) != kHiddenIdBits;
    if (one_hidden_bit_left && id >= 1 && id <= ENV_PREDEFINED_KEYS) {
      fix.push_back({r.off, id});
    } else {
      retire_named.push_back(r.off);
    }
    return true;
  });
  for (auto& [off, b] : fix) program_byte(s.base + off, b);
  for (uint32_t off : retire_named) {
    retire(s, off);
    program_byte(s.base + off, 0);
  }
  prepare_tail(s);
}

}  // namespace

int sys_setenv(const char* name, const char* value) {
  (void)g_reset_hook;
  set_busy_by_user_flag();
  if (!name || !*name || !value) {
    vx::printf("Env: a name and a value are needed.\n");
    return ENV_READ_ONLY;
  }
  if (read_only(name)) {
    vx::printf("Env: %s is read-only.", name);
    return ENV_READ_ONLY;
  }
  return store(name, value);
}

char* sys_getenv(const char* name) {
  set_busy_by_user_flag();
  if (!name) return nullptr;
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return nullptr;
  if (!env_buf || env_buf_size != s.size) {
    char* buf = new (std::nothrow) char[s.size];
    if (!buf) return nullptr;
    delete[] env_buf;
    env_buf = buf;
    env_buf_size = s.size;
    std::memset(env_buf, 0, env_buf_size);
  }
  Key k = key_of(name);
  const char* found = nullptr;
  walk(s, [&](const Rec& r) {
    if (!matches(r, k)) return true;
    found = r.value;
    return false;
  });
  if (!found) return nullptr;
  uint32_t at = (uint32_t)(reinterpret_cast<const uint8_t*>(found) - s.p);
  size_t n = std::strlen(found) + 1;
  std::memcpy(env_buf + at, found, n);
  return env_buf + at;
}

int sys_unsetenv(const char* name) {
  if (!name) return -1;
  if (read_only(name)) {
    vx::printf("Env: %s is read-only.", name);
    return -1;
  }
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return -1;
  std::vector<uint32_t> lives = live_records(s, key_of(name));
  if (lives.empty()) return -1;
  if (!retire_all(s, lives, 0)) {
    vx::printf("Error: Environment write failed\n");
    return -1;
  }
  return 0;
}

void sys_defragenv() {
  FlashLock lock;
  Section s = env_section();
  if (s.ok) compact(s, nullptr, nullptr);
}

int sys_initenv() {
  FWBGet_flash_type();
  FMMInit();
  FMMConfigSections();
  uint32_t size = 0;
  GetEnvBaseAndSize(&size);
  MaxEnvVarsNum = size >= ENV_UNIT ? size / ENV_UNIT - 1 : 0;
  return 1;
}

namespace {
// Every key that holds a password: the registration passwords of the four
// lines, the auto-upload, hot-desk, PPPoE, 802.1X, FTP and remote logins.
const char* const kSecretKeys[] = {"PHONE_PASS", "PHONE_PASS_2",    "PHONE_PASS_3", "PHONE_PASS_4",
                                   "UPLD_PASS",  "HOTDESK_PW",      "ADSL_PASS",    "8021X_PWD",
                                   "REMOTE_PASS", "FTP_SERVER_PASS"};
}  // namespace

bool sys_env_is_secret(const char* name) {
  if (!name) return false;
  for (const char* k : kSecretKeys)
    if (std::strcmp(name, k) == 0) return true;
  return false;
}

void sh_printenv() {
  FlashLock lock;
  Section s = env_section();
  if (s.ok) {
    walk(s, [](const Rec& r) {
      // no password is ever shown
      bool secret = sys_env_is_secret(r.name);
      if (r.live && r.valid) vx::printf("\n%-13s\t%s", r.name, secret && r.value && *r.value ? "********" : r.value);
      return true;
    });
  }
  vx::printf("\n");
}

int EnvInit() {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return 0;
  MaxEnvVarsNum = s.size / ENV_UNIT - 1;
  // a compaction a cut interrupted is finished first
  EnvFinishCompaction();
  int had_header = std::memcmp(s.p, kEnvHeader, kEnvHeaderLen) == 0 ? 1 : 0;
  if (!had_header) write_header(s);
  repair(s);
  return had_header;
}

int EnvFinishCompaction() {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return 0;
  SectionRules rules;
  rules.header_ok = env_header_ok;
  rules.compacts_to = [&s](const std::vector<uint8_t>& image) { return compacts_to(s, image); };
  return section_backup_finish(ENV_BACKUP_PATH, s.base, s.size, kEnvHeaderLen, rules);
}

int FormatEnvBlock() {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return 0;
  int r = FWBErase(s.base, s.size, 0);
  if (r != 1) return r;
  return program_bytes(s.base, reinterpret_cast<const uint8_t*>(kEnvHeader), kEnvHeaderLen) ? 1 : 0;
}

int FormatEnv() { return FormatEnvBlock(); }

uint32_t GetEnvBaseAndSize(uint32_t* size) {
  FlashLock lock;
  uint32_t base = 0, sz = 0;
  if (FMMGetSectionInfo("ENV", &base, &sz) != 0) base = sz = 0;
  if (size) *size = sz;
  return base;
}

uint32_t GetEnvBase(uint32_t* size) { return GetEnvBaseAndSize(size); }

int IsPreDefinedVar(const char* name) {
  if (!name) return 0;
  for (int id = 1; id <= ENV_PREDEFINED_KEYS; ++id)
    if (std::strcmp(env_ns[id], name) == 0) return id;
  return 0;
}

const char* GetPreDefinedVarName(int id) {
  if (id < 1 || id > ENV_PREDEFINED_KEYS) return nullptr;
  return env_ns[id];
}

uint32_t GetEnvBlockByNumber(int n) {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok || n < 0) return 0;
  uint32_t found = 0;
  int i = 0;
  walk(s, [&](const Rec& r) {
    if (!r.live || !r.valid) return true;  // a record of no key (a cut's leftover)
    if (i++ == n) { found = s.base + r.off; return false; }
    return true;
  });
  return found;
}

uint32_t GetEnvBlockByName(const char* name) {
  if (!name) return 0;
  FlashLock lock;
  Section s = env_section();
  if (!s.ok) return 0;
  Key k = key_of(name);
  uint32_t found = 0;
  walk(s, [&](const Rec& r) {
    if (!matches(r, k)) return true;
    found = s.base + r.off;
    return false;
  });
  return found;
}

int GetNameAndValueFromEnvVar(uint32_t record, const char** name, const char** value) {
  FlashLock lock;
  if (name) *name = nullptr;
  if (value) *value = nullptr;
  Section s = env_section();
  if (!s.ok || record < s.base + kListStart || record + ENV_UNIT > s.base + s.size) return 0;
  uint32_t off = record - s.base;
  uint32_t units = s.p[off + 4];
  if (s.p[off] == kErased || units == 0 || off + units * ENV_UNIT > s.size) return 0;
  Rec r = parse(s, off);
  if (!r.valid) return 0;
  if (name) *name = r.name;
  if (value) *value = r.value;
  return 1;
}

void EnvMakeGarbage(uint32_t record) {
  FlashLock lock;
  Section s = env_section();
  if (!s.ok || record < s.base + kListStart || record >= s.base + s.size) return;
  retire(s, record - s.base);
}
