// The FAT16 volume's shared pieces: boot-sector geometry, the format, the
// names (long names, their 8.3 aliases and checksums) and the parsing of
// directory slots; and the sector device in memory.
#include <cerrno>
#include <cstring>

#include "fat_impl.h"
#include "vx_time.h"

namespace sim {

// Turns FAT16 structures into sector bytes and back, on top of a device whose sectors are a block
// of memory. fat_plan sizes a volume, fat_format writes it by that plan, and parse_boot reads the
// geometry back and applies the same cluster limits. A name becomes 11 bytes through
// plain_short_name or alias_for; lfn_checksum over those bytes ties the slots from lfn_entries to
// the entry from make_entry. parse_dir reverses this, so both sides must agree on slot order,
// checksum and character positions.
int MemorySectorDevice::read(uint32_t first, uint32_t count, uint8_t* buffer) {
  if (uint64_t(first) + count > sectors()) return -EIO;
  std::memcpy(buffer, data_.data() + size_t(first) * 512, size_t(count) * 512);
  return 0;
}

int MemorySectorDevice::write(uint32_t first, uint32_t count, const uint8_t* buffer) {
  // The sum is taken in 64 bits because first 0xFFFFFFFF with count 1 would wrap to 0 and pass.
  if (uint64_t(first) + count > sectors()) return -EIO;
  for (uint32_t i = 0; i < count; ++i) {
    // Counts the sector writes still allowed, so a request can stop half done: with 2 left and
    // count 3, two sectors are stored before -EIO.
    if (fail_after_ == 0) return -EIO;
    if (fail_after_ > 0) --fail_after_;
    std::memcpy(data_.data() + size_t(first + i) * 512, buffer + size_t(i) * 512, 512);
    ++writes_;
  }
  return 0;
}

namespace fat {

// Fills g while it checks, so after false g may hold a mix of values and must not be used.
bool parse_boot(const uint8_t* b, uint32_t device_sectors, Geometry* g) {
  if (b[510] != 0x55 || b[511] != 0xAA) return false;
  if (le16(b + 11) != kSector) return false;
  uint32_t spc = b[13];
  // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4 and is
  // refused.
  if (spc == 0 || (spc & (spc - 1)) != 0) return false;
  g->spc = spc;
  g->reserved = le16(b + 14);
  g->nfats = b[16];
  g->root_entries = le16(b + 17);
  g->total = le16(b + 19) ? le16(b + 19) : le32(b + 32);
  g->media = b[21];
  g->spf = le16(b + 22);
  if (g->reserved < 1 || g->nfats < 1 || g->nfats > 2 || g->spf == 0 || g->root_entries == 0 ||
      g->root_entries % 16 != 0)
    return false;
  if (g->total == 0 || g->total > device_sectors) return false;
  // The areas follow one another: 1 reserved sector, 2 FATs of 32 sectors and 512 root entries put
  // the root at 65 and the data at 97.
  g->root_start = g->reserved + g->nfats * g->spf;
  g->root_secs = g->root_entries * 32 / kSector;
  g->data_start = g->root_start + g->root_secs;
  if (g->data_start >= g->total) return false;
  // The division drops a last, incomplete cluster.
  g->nclusters = (g->total - g->data_start) / spc;
  // FAT16: 4,085 clusters or more, and a FAT large enough for them
  if (g->nclusters < 4085 || g->nclusters >= 65525) return false;
  // Entries 0 and 1 stand for no cluster, hence the + 2; each entry takes two bytes.
  if (uint64_t(g->nclusters + 2) * 2 > uint64_t(g->spf) * kSector) return false;
  return true;
}

}  // namespace fat

// Finds the smallest FAT that covers the clusters left beside it, since a larger FAT leaves fewer.
// With 20000 sectors, 4 per cluster, 1 reserved, 2 FATs and 512 root entries, 19 sectors hold 4864
// entries but 4984 are needed; 20 hold 5120 for 4983, giving 4981 clusters. On failure p is
// unchanged.
bool fat_plan(uint32_t sectors, FatParams* p) {
  if (p->sectors_per_cluster == 0 || p->fats == 0 || p->reserved == 0 || p->root_entries % 16 != 0) return false;
  uint32_t root_secs = p->root_entries * 32 / fat::kSector;
  for (uint32_t spf = 1; spf < 256; ++spf) {
    uint64_t meta = uint64_t(p->reserved) + uint64_t(p->fats) * spf + root_secs;
    // Must precede the subtraction below, which would otherwise wrap.
    if (meta >= sectors) return false;
    uint32_t clusters = uint32_t((sectors - meta) / p->sectors_per_cluster);
    if (uint64_t(clusters + 2) * 2 <= uint64_t(spf) * fat::kSector) {
      if (clusters < 4085 || clusters >= 65525) return false;
      p->sectors_per_fat = spf;
      p->clusters = clusters;
      return true;
    }
  }
  return false;
}

int fat_format(SectorDevice* dev, FatParams p) {
  using namespace fat;
  uint32_t total = dev->sectors();
  if (total > 0xFFFF) total = 0xFFFF;   // the 16-bit count; more is not used
  // Sets the FAT size used below, in the local copy of p; a refused plan returns before anything
  // is written.
  if (!fat_plan(total, &p)) return -EINVAL;
  std::vector<uint8_t> s(kSector, 0);
  uint8_t* b = s.data();
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "VXDOS4.0", 8);
  put16(b + 11, kSector);
  b[13] = uint8_t(p.sectors_per_cluster);
  put16(b + 14, uint16_t(p.reserved));
  b[16] = uint8_t(p.fats);
  put16(b + 17, uint16_t(p.root_entries));
  put16(b + 19, uint16_t(total));
  b[21] = p.media;
  put16(b + 22, uint16_t(p.sectors_per_fat));
  put16(b + 24, uint16_t(p.sectors_per_track ? p.sectors_per_track : total));
  put16(b + 26, uint16_t(p.heads));
  put32(b + 28, p.hidden);
  // Zero because the 16-bit count above is in use; parse_boot turns to this field only when that
  // one is 0.
  put32(b + 32, 0);
  b[36] = 0x80;
  b[38] = 0x29;
  put32(b + 39, p.serial);
  // Padding before the cut gives exactly 11 bytes for a short, long or empty label.
  std::string label = (p.label + "           ").substr(0, 11);
  // a volume without a label carries "NO NAME" (the DOS tools refuse blanks)
  if (label == "           ") label = "NO NAME    ";
  std::memcpy(b + 43, label.data(), 11);
  std::string sysid = p.system_id.empty() ? "FAT16   " : (p.system_id + "        ").substr(0, 8);
  std::memcpy(b + 54, sysid.data(), 8);
  b[510] = 0x55;
  b[511] = 0xAA;
  // the FATs and the root first, the boot sector last: a cut format is no volume
  std::vector<uint8_t> zero(kSector, 0);
  for (uint32_t c = 0; c < p.fats; ++c) {
    for (uint32_t i = 0; i < p.sectors_per_fat; ++i) {
      std::vector<uint8_t> f(kSector, 0);
      // The first two entries of each copy are reserved: media 0xF8 gives 0xFFF8, then 0xFFFF. All
      // other entries stay 0, which means free.
      if (i == 0) {
        put16(f.data(), uint16_t(0xFF00 | p.media));
        put16(f.data() + 2, 0xFFFF);
      }
      int r = dev->write(p.reserved + c * p.sectors_per_fat + i, 1, f.data());
      if (r < 0) return r;
    }
  }
  uint32_t root_start = p.reserved + p.fats * p.sectors_per_fat;
  // A first byte of 0 ends a directory, so the zeroed root reads as empty.
  for (uint32_t i = 0; i < p.root_entries * 32 / kSector; ++i) {
    int r = dev->write(root_start + i, 1, zero.data());
    if (r < 0) return r;
  }
  for (uint32_t i = 1; i < p.reserved; ++i) {
    int r = dev->write(i, 1, zero.data());
    if (r < 0) return r;
  }
  // Without this flush a device that buffers writes could store the boot sector before the tables.
  int r = dev->flush();
  if (r < 0) return r;
  r = dev->write(0, 1, b);
  if (r < 0) return r;
  return dev->flush();
}

namespace fat {

// Rotates the sum right by one bit, then adds the next byte modulo 256: 0x41 turns to 0xA0, and
// adding 0x42 gives 0xE2. The padding blanks count too, so the alias must be final first.
uint8_t lfn_checksum(const uint8_t* n) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + n[i]);
  return sum;
}

// The length counts bytes; 255 of them fill 20 long-name slots. The control-character test comes
// before strchr, which would also match a zero byte.
bool name_ok(const std::string& n) {
  if (n.empty() || n.size() > 255 || n == "." || n == "..") return false;
  for (unsigned char c : n)
    if (c < 0x20 || std::strchr("\"*/:<>?\\|", c)) return false;
  return true;
}

namespace {
// Lower-case letters, blanks and dots fail here, so a name such as "readme.txt" is not plain and
// gets long-name slots.
bool short_char_ok(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c);
}
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

// Splits at the first dot, so a second dot lands in the extension and is refused. "README.TXT"
// gives "README  TXT"; after false, out is all blanks.
bool plain_short_name(const std::string& n, uint8_t out[11]) {
  std::memset(out, ' ', 11);
  size_t dot = n.find('.');
  std::string base = dot == std::string::npos ? n : n.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  // A trailing dot has no place in the 11 bytes: "A." would read back as "A".
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char c : base)
    if (!short_char_ok(c)) return false;
  for (unsigned char c : ext)
    if (!short_char_ok(c)) return false;
  std::memcpy(out, base.data(), base.size());
  std::memcpy(out + 8, ext.data(), ext.size());
  return true;
}

// Splits at the last dot, unlike plain_short_name. "My notes.v1.text" with number 1 loses its
// blank and first dot, becomes base MYNOTESV1 and extension TEX, and ends as "MYNOTE~1TEX". The
// caller raises the number until the alias is free.
void alias_for(const std::string& n, int num, uint8_t out[11]) {
  std::memset(out, ' ', 11);
  size_t dot = n.rfind('.');
  if (dot == 0) dot = std::string::npos;   // a leading dot starts no extension
  std::string base, ext;
  for (size_t i = 0; i < n.size(); ++i) {
    unsigned char c = upper((unsigned char)n[i]);
    if (c == ' ' || (c == '.' && i != dot)) continue;
    if (i == dot) continue;
    char k = short_char_ok(c) ? char(c) : '_';
    if (dot != std::string::npos && i > dot) {
      if (ext.size() < 3) ext += k;
    } else {
      base += k;
    }
  }
  // A name such as "..." leaves nothing for the base and becomes "_~1".
  if (base.empty()) base = "_";
  std::string tail = "~" + std::to_string(num);
  // The tail takes its room from the 8 base characters: "~12" leaves 5. The number must stay short
  // enough for the tail to fit.
  size_t keep = base.size() < 8 - tail.size() ? base.size() : 8 - tail.size();
  base = base.substr(0, keep) + tail;
  std::memcpy(out, base.data(), base.size());
  std::memcpy(out + 8, ext.data(), ext.size());
}

std::string show_short(const uint8_t* n, uint8_t flags) {
  std::string base, ext;
  for (int i = 0; i < 8 && n[i] != ' '; ++i) base += (flags & 0x08) ? lower(char(n[i])) : char(n[i]);
  for (int i = 8; i < 11 && n[i] != ' '; ++i) ext += (flags & 0x10) ? lower(char(n[i])) : char(n[i]);
  // A leading 0xE5 marks a deleted slot, so a name that really starts with that byte is stored
  // with 0x05.
  if (!base.empty() && base[0] == 0x05) base[0] = char(0xE5);
  return ext.empty() ? base : base + "." + ext;
}

// A name of 20 bytes gives two slots: first ordinal 0x42 with bytes 13 to 19, then ordinal 0x01
// with bytes 0 to 12. An empty name gives none.
std::vector<std::vector<uint8_t>> lfn_entries(const std::string& name, uint8_t sum) {
  static const int kPos[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  size_t parts = (name.size() + 12) / 13;
  std::vector<std::vector<uint8_t>> out;
  for (size_t k = parts; k >= 1; --k) {
    std::vector<uint8_t> e(32, 0);
    e[0] = uint8_t(k | (k == parts ? 0x40 : 0));
    e[11] = kAttrLfn;
    e[13] = sum;
    for (int j = 0; j < 13; ++j) {
      size_t i = (k - 1) * 13 + size_t(j);
      // One 0x0000 ends the name and 0xFFFF fills the rest; a name of exactly 13 bytes fills its
      // slot and has no terminator.
      uint16_t ch = i < name.size() ? uint16_t((unsigned char)name[i]) : (i == name.size() ? 0x0000 : 0xFFFF);
      put16(&e[size_t(kPos[j])], ch);
    }
    out.push_back(e);
  }
  return out;
}

// One time stamp serves creation, access and last write. Byte 12 stays 0, so show_short keeps the
// stored case.
void make_entry(uint8_t* e, const uint8_t name11[11], uint8_t attr, uint32_t first, uint32_t size, uint16_t time,
                uint16_t date) {
  std::memset(e, 0, 32);
  std::memcpy(e, name11, 11);
  e[11] = attr;
  put16(e + 14, time);
  put16(e + 16, date);
  put16(e + 18, date);
  put16(e + 22, time);
  put16(e + 24, date);
  put16(e + 26, uint16_t(first));
  put32(e + 28, size);
}

std::vector<Item> parse_dir(const std::vector<uint32_t>& sectors, const std::vector<std::vector<uint8_t>>& data,
                            std::vector<std::pair<uint32_t, uint32_t>>* orphans) {
  static const int kPos[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<Item> items;
  std::vector<std::pair<uint32_t, uint32_t>> run;   // pending long-name slots
  std::vector<std::string> parts;
  // The ordinal of the last accepted long-name slot; 0 means no run is open.
  int expect = 0;
  uint8_t sum = 0;
  bool ended = false;
  auto drop_run = [&] {
    if (orphans) orphans->insert(orphans->end(), run.begin(), run.end());
    run.clear();
    parts.clear();
    expect = 0;
  };
  for (size_t s = 0; s < sectors.size(); ++s) {
    for (uint32_t i = 0; i < kSector / 32; ++i) {
      const uint8_t* e = data[s].data() + i * 32;
      if (e[0] == 0x00) {
        drop_run();
        // the end of the directory; the check also removes what lies past it
        if (!orphans) return items;
        ended = true;
        continue;
      }
      if (ended) {
        // Past the end, 8.3 entries are reported as well as long-name slots.
        if (e[0] != kDeleted) orphans->push_back({sectors[s], i});
        continue;
      }
      if (e[0] == kDeleted) {
        drop_run();
        continue;
      }
      // Must come before the volume-label test, because the long-name attribute 0x0F contains that
      // bit.
      if (e[11] == kAttrLfn) {
        int ord = e[0] & 0x1F;
        // Bit 0x40 opens a run, and the ordinals then count down: 0x43, 0x02, 0x01 take expect
        // through 3, 2, 1.
        if (e[0] & 0x40) {
          drop_run();
          expect = ord;
          sum = e[13];
        } else if (expect == 0 || ord != expect - 1 || e[13] != sum) {
          drop_run();
          if (orphans) orphans->push_back({sectors[s], i});
          continue;
        } else {
          expect = ord;
        }
        // Catches a bare 0x40 and also a 0 following ordinal 1, which passes the sequence test.
        // The slot is not in the run yet, so it is reported on its own.
        if (ord == 0) {
          drop_run();
          if (orphans) orphans->push_back({sectors[s], i});
          continue;
        }
        std::string part;
        for (int j = 0; j < 13; ++j) {
          uint16_t ch = le16(e + kPos[j]);
          if (ch == 0x0000 || ch == 0xFFFF) break;
          part += ch < 0x100 ? char(ch) : '_';
        }
        parts.push_back(part);
        run.push_back({sectors[s], i});
        continue;
      }
      Item it;
      std::memcpy(it.raw, e, 11);
      it.attr = e[11];
      it.first = le16(e + 26);
      it.size = le32(e + 28);
      it.time = le16(e + 22);
      it.date = le16(e + 24);
      it.sector = sectors[s];
      it.index = i;
      it.short_name = show_short(e, e[12]);
      // The long name counts only if its run reached 1 and the checksum matches this entry;
      // otherwise the 8.3 name is shown.
      if (!run.empty() && expect == 1 && lfn_checksum(e) == sum) {
        std::string name;
        for (auto p = parts.rbegin(); p != parts.rend(); ++p) name += *p;
        it.name = name;
        it.slots = run;
        run.clear();
        parts.clear();
        expect = 0;
      } else {
        drop_run();
        it.name = it.short_name;
      }
      // The 8.3 slot goes last; write_order takes the back of the list as the entry.
      it.slots.push_back({sectors[s], i});
      // Skipped only here, after the pending run was used or dropped, so it cannot pass to the
      // next entry.
      if (it.attr & kAttrVolume) continue;   // the volume label is no file
      items.push_back(std::move(it));
    }
  }
  drop_run();
  return items;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Packs UTC fields into two words: 2024-05-17 13:45:30 gives date 0x58B1 and time 0x6DAF. Seconds
// are halved, so odd ones round down.
void fat_now(uint16_t* time, uint16_t* date) {
  vx::timespec ts{};
  vx::clock_gettime_rt(&ts);
  uint32_t secs = uint32_t(ts.tv_sec);
  vx::tm t{};
  vx::gmtime_r(&secs, &t);
  int year = t.tm_year + 1900;
  if (year < 1980) {
    *time = 0;
    *date = (0 << 9) | (1 << 5) | 1;
    return;
  }
  *date = uint16_t(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  *time = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

}  // namespace fat
}  // namespace sim
