// The check of a FAT16 volume and its repair, in the manner of
// `fsck.fat -a`: the first FAT whose reserved entry carries the media byte
// is taken as the true one (none: the volume cannot be made consistent and
// nothing is repaired), its reserved entries are set right, every chain is
// followed from the directory tree, chains are cut where they run into a
// free, bad, out-of-range or already used cluster, file sizes are fitted to
// their chains (and chains to their sizes), long-name slots that belong to
// no entry are removed, entries that name no valid cluster or repeat a name
// or another entry's chain are removed, an 8.3 name with characters no 8.3
// name may hold is renamed FSCKnnnn.REN (its long name goes), and clusters
// that no entry reaches are freed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "fat_impl.h"

namespace sim {
namespace {
using namespace fat;

// Works on memory copies: the chosen FAT in fat and the directory sectors in dirty. Nothing here
// writes to the device; fat_check does that after the whole tree has been walked, so a check
// without repair leaves the volume untouched.
struct Checker {
  SectorDevice* dev;
  Geometry g;
  std::vector<uint16_t> fat;
  // One flag per cluster number, set when an accepted chain takes the cluster. It detects crossed
  // chains and loops, and at the end whatever is unset but allocated is lost.
  std::vector<uint8_t> used;
  std::set<uint32_t> first_clusters;
  std::map<uint32_t, std::vector<uint8_t>> dirty;   // directory sectors changed
  FatCheckReport* rep;
  int depth = 0;

  // Every problem is counted, but the texts stop at 200 so that a badly damaged volume does not
  // fill memory.
  void note(const std::string& what) {
    rep->problems++;
    if (rep->notes.size() < 200) rep->notes.push_back(what);
  }

  // Caches each sector on first read, changed or not, so later edits to the same sector build on
  // earlier ones. The pointer stays valid while more sectors are added, because std::map does not
  // move its elements. A negative result is the device's error.
  int sector(uint32_t s, std::vector<uint8_t>** out) {
    auto it = dirty.find(s);
    if (it == dirty.end()) {
      std::vector<uint8_t> d(kSector);
      int r = dev->read(s, 1, d.data());
      if (r < 0) return r;
      it = dirty.emplace(s, std::move(d)).first;
    }
    *out = &it->second;
    return 0;
  }

  // Follows a chain from `first`, cutting it where it breaks; the clusters.
  std::vector<uint32_t> follow(uint32_t first, const std::string& name, bool* cut_at_start) {
    std::vector<uint32_t> chain;
    *cut_at_start = false;
    // For a chain 5, 6, 9 where 9 is free, the walk takes 5 and 6, finds 9 broken and ends the
    // chain at 6. If the first cluster is already unusable there is no predecessor to cut, and
    // cut_at_start tells the caller that the entry has no chain.
    uint32_t c = first;
    uint32_t prev = 0;
    while (true) {
      // The range test must come first, as it protects the two array accesses after it. The used
      // test also ends loops: in 5, 6, 5 the second 5 is already taken, so 6 becomes the end.
      bool broken = !g.valid_cluster(c) || used[c] || fat[c] == kFree || fat[c] == kBad || fat[c] == 1;
      if (broken) {
        note(name + ": chain broken at cluster " + std::to_string(c));
        if (prev) fat[prev] = kEoc;
        else *cut_at_start = true;
        break;
      }
      used[c] = 1;
      chain.push_back(c);
      uint16_t next = fat[c];
      if (next >= kEocMin) break;
      // Handled here while c is still the last good cluster, so the end mark goes straight into
      // it.
      if (!g.valid_cluster(next)) {
        note(name + ": chain points outside the volume");
        fat[c] = kEoc;
        break;
      }
      prev = c;
      c = next;
    }
    return chain;
  }

  // Bytes 26 and 28 of a 32-byte directory entry hold the first cluster and the file size. The
  // change goes to the cached sector, not to the parsed item.
  void set_entry(const Item& it, uint32_t first, uint32_t size) {
    std::vector<uint8_t>* s;
    if (sector(it.sector, &s) < 0) return;
    put16(s->data() + it.index * 32 + 26, uint16_t(first));
    put32(s->data() + it.index * 32 + 28, size);
  }

  // Marks the slots deleted in their cached sectors. The clusters are not touched; those that no
  // kept entry claims are freed by the final sweep.
  void remove(const std::vector<std::pair<uint32_t, uint32_t>>& slots) {
    for (auto& [sec, idx] : slots) {
      std::vector<uint8_t>* s;
      if (sector(sec, &s) == 0) (*s)[idx * 32] = kDeleted;
    }
  }

  // Checks one directory and recurses into its subdirectories. A first cluster of 0 means the
  // root, which in FAT16 lies in a fixed area and not in a chain. A negative result is a read
  // error and ends the check.
  int dir(uint32_t first, uint32_t parent, const std::string& path) {
    // Bounds the recursion, and with it the stack.
    if (++depth > 64) {
      --depth;
      return 0;
    }
    std::vector<uint32_t> secs;
    if (first == 0) {
      for (uint32_t i = 0; i < g.root_secs; ++i) secs.push_back(g.root_start + i);
    } else {
      // The caller has already run follow on this chain, so it normally ends at an end mark; the
      // seen set guarantees termination in any case.
      std::set<uint32_t> seen;
      for (uint32_t c = first; g.valid_cluster(c) && !seen.count(c); c = fat[c]) {
        seen.insert(c);
        for (uint32_t i = 0; i < g.spc; ++i) secs.push_back(g.cluster_sector(c) + i);
        if (fat[c] >= kEocMin) break;
      }
    }
    // Parsing works on a snapshot in directory order, so edits to the cached sectors during the
    // loop below do not disturb it.
    std::vector<std::vector<uint8_t>> data(secs.size());
    for (size_t i = 0; i < secs.size(); ++i) {
      std::vector<uint8_t>* s;
      int r = sector(secs[i], &s);
      if (r < 0) return r;
      data[i] = *s;
    }
    std::vector<std::pair<uint32_t, uint32_t>> orphans;
    std::vector<Item> items = parse_dir(secs, data, &orphans);
    if (!orphans.empty()) {
      note((path.empty() ? std::string("/") : path) + ": " + std::to_string(orphans.size()) +
           " long-name slots without an entry");
      remove(orphans);
    }
    // Entries accepted so far. Later ones are compared with these, so the first of two equal names
    // stays.
    std::vector<Item> kept;
    for (auto& it : items) {
      std::string name = path + "/" + it.name;
      if (it.short_name == "." || it.short_name == "..") {
        // A dot entry must name its own directory and a double-dot entry the parent, with 0 when
        // the parent is the root. Dot entries are not followed, which keeps the walk from going
        // round in circles.
        uint32_t want = it.short_name == "." ? first : parent;
        if (first != 0 && it.first != want) {
          note(name + ": wrong directory link");
          set_entry(it, want, 0);
        }
        continue;
      }
      bool blank = it.raw[0] == ' ';
      bool bad_chars = false;
      for (int i = 0; i < 11; ++i) {
        uint8_t c = it.raw[i];
        // A first byte of 0x05 is legal: FAT uses it for a real 0xE5, which would otherwise mark
        // the entry deleted. Lower-case letters are not allowed in the stored 8.3 form.
        bad_chars = bad_chars || (c < 0x20 && !(i == 0 && c == 0x05)) || c == 0x7F || (c >= 'a' && c <= 'z') ||
                    std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
      }
      bool dup = false;
      // Either the displayed name or the raw 11 bytes may collide, since two different long names
      // can sit on the same short name.
      for (auto& k : kept) dup = dup || same_name(k.name, it.name) || std::memcmp(k.raw, it.raw, 11) == 0;
      if (blank || dup) {
        note(name + (dup ? ": repeats a name" : ": bad name"));
        remove(it.slots);
        continue;
      }
      if (bad_chars) {
        // its contents stay, under a name of the check's own
        uint8_t fresh[11];
        // Tries FSCK0000, FSCK0001 and so on until neither an accepted entry nor one still to come
        // holds the name. The modulo keeps the text at exactly 11 characters, and the search gives
        // up at 9999.
        for (int n = 0;; ++n) {
          char text[12];
          std::snprintf(text, sizeof text, "FSCK%04dREN", n % 10000);
          std::memcpy(fresh, text, 11);
          bool taken = false;
          for (auto& k : kept) taken = taken || std::memcmp(k.raw, fresh, 11) == 0;
          for (auto& o : items) taken = taken || std::memcmp(o.raw, fresh, 11) == 0;
          if (!taken || n >= 9999) break;
        }
        note(name + ": bad 8.3 name, renamed " + show_short(fresh, 0));
        std::vector<uint8_t>* sec;
        if (sector(it.sector, &sec) == 0) std::memcpy(sec->data() + it.index * 32, fresh, 11);
        // The last slot is the 8.3 entry itself and stays; the slots before it hold the long name,
        // which no longer belongs to it.
        remove(std::vector<std::pair<uint32_t, uint32_t>>(it.slots.begin(), it.slots.end() - 1));
        // The parsed item must follow the change, or later entries would be compared with the old
        // name.
        std::memcpy(it.raw, fresh, 11);
        it.name = show_short(fresh, 0);
      }
      // The first entry to claim a starting cluster keeps it.
      if (it.first != 0 && (!g.valid_cluster(it.first) || first_clusters.count(it.first))) {
        note(name + (g.valid_cluster(it.first) ? ": shares its clusters with another entry" : ": bad first cluster"));
        // A file whose first cluster is invalid survives as an empty file; a directory, or an
        // entry sharing another's start, is removed.
        if (it.is_dir() || g.valid_cluster(it.first)) remove(it.slots);
        else set_entry(it, 0, 0);
        continue;
      }
      if (it.is_dir()) {
        if (it.first == 0) {
          note(name + ": directory without clusters");
          remove(it.slots);
          continue;
        }
        bool cut;
        std::vector<uint32_t> chain = follow(it.first, name, &cut);
        if (cut) {
          remove(it.slots);
          continue;
        }
        // Registered before the recursion, so an entry further down that points back at this
        // directory is recognised as sharing its clusters.
        first_clusters.insert(it.first);
        kept.push_back(it);
        int r = dir(it.first, first, name);
        if (r < 0) return r;
        continue;
      }
      uint32_t cb = g.cluster_bytes();
      std::vector<uint32_t> chain;
      if (it.first != 0) {
        bool cut;
        chain = follow(it.first, name, &cut);
        // With an empty chain the size arithmetic below brings both the first cluster and the size
        // to 0.
        if (cut) chain.clear();
        else first_clusters.insert(it.first);
      }
      // Computed in 64 bits, as a damaged size field can be close to 4 GiB and rounding it up
      // would overflow 32 bits.
      uint64_t have = uint64_t(chain.size()) * cb;
      uint32_t new_first = chain.empty() ? 0 : it.first;
      uint32_t size = it.size;
      // With 2048-byte clusters and a chain of three, a recorded size of 7000 is cut to 6144.
      if (size > have) {
        note(name + ": size " + std::to_string(size) + " is more than its chain of " + std::to_string(have));
        size = uint32_t(have);
      }
      // Rounds up to whole clusters: size 2049 with 2048-byte clusters needs 2, so the third
      // cluster of a chain is surplus.
      size_t need = size_t((uint64_t(size) + cb - 1) / cb);
      if (chain.size() > need) {
        note(name + ": chain longer than its size");
        // Clearing the flag hands the surplus to the final sweep, which frees these clusters and
        // counts them as lost.
        for (size_t i = need; i < chain.size(); ++i) used[chain[i]] = 0;
        if (need == 0) {
          new_first = 0;
          // The file no longer owns a chain, so its old start must not count as taken for later
          // entries.
          first_clusters.erase(it.first);
        } else {
          fat[chain[need - 1]] = kEoc;
        }
      }
      if (new_first != it.first || size != it.size) set_entry(it, new_first, size);
      kept.push_back(it);
    }
    --depth;
    return 0;
  }
};

}  // namespace

// Returns 0 when the volume was consistent or has been repaired, otherwise -EIO. The report is
// optional and is reset first. Without repair, finding any problem gives -EIO and nothing is
// written.
int fat_check(SectorDevice* dev, bool repair, FatCheckReport* report) {
  FatCheckReport local;
  FatCheckReport* rep = report ? report : &local;
  *rep = FatCheckReport{};
  std::vector<uint8_t> boot(kSector);
  Checker ck;
  ck.dev = dev;
  ck.rep = rep;
  if (dev->read(0, 1, boot.data()) < 0 || !parse_boot(boot.data(), dev->sectors(), &ck.g)) return -EIO;
  rep->mountable = true;
  const Geometry& g = ck.g;
  // Cluster numbers start at 2; the two extra entries let the FAT be indexed by cluster number
  // directly.
  size_t entries = g.nclusters + 2;
  std::vector<std::vector<uint16_t>> copies(g.nfats, std::vector<uint16_t>(entries));
  std::vector<uint8_t> s(kSector);
  for (uint32_t copy = 0; copy < g.nfats; ++copy)
    for (uint32_t i = 0; i < g.spf; ++i) {
      if (dev->read(g.reserved + copy * g.spf + i, 1, s.data()) < 0) return -EIO;
      for (uint32_t k = 0; k < kSector / 2; ++k) {
        uint32_t c = i * (kSector / 2) + k;
        // The last FAT sector may reach beyond the volume's final cluster; those entries are
        // ignored.
        if (c < entries) copies[copy][c] = le16(&s[k * 2]);
      }
    }
  // the first copy whose reserved entry carries the media byte
  uint32_t pick = g.nfats;
  for (uint32_t copy = 0; copy < g.nfats && pick == g.nfats; ++copy)
    if ((copies[copy][0] & 0xFF) == g.media) pick = copy;
  if (pick == g.nfats) {
    ck.note("no FAT carries the media byte");
    return -EIO;
  }
  // The copies stay as read, so the write phase can tell which sectors of each FAT differ from the
  // corrected one.
  ck.fat = copies[pick];
  for (uint32_t copy = 0; copy < g.nfats; ++copy)
    if (copy != pick && copies[copy] != copies[pick])
      ck.note(pick == 0 ? "the FATs differ; the first is used" : "the first FAT is damaged; FAT " +
                                                                      std::to_string(pick + 1) + " is used");
  // The first reserved entry is the media byte with the high byte set: media 0xF8 gives 0xFFF8.
  if (ck.fat[0] != uint16_t(0xFF00 | g.media) || ck.fat[1] != kEoc) {
    ck.note("the reserved FAT entries are wrong");
    ck.fat[0] = uint16_t(0xFF00 | g.media);
    ck.fat[1] = kEoc;
  }
  ck.used.assign(entries, 0);
  if (ck.dir(0, 0, "") < 0) return -EIO;
  uint32_t lost = 0;
  // Runs after the whole tree was walked, when an unset flag really means that no entry reaches
  // the cluster. Clusters marked bad stay marked.
  for (uint32_t c = 2; c < entries; ++c)
    if (!ck.used[c] && ck.fat[c] != kFree && ck.fat[c] != kBad) {
      ck.fat[c] = kFree;
      ++lost;
    }
  if (lost) ck.note(std::to_string(lost) + " lost clusters freed");
  if (rep->problems == 0) return 0;
  if (!repair) return -EIO;
  // the directories first, then the FATs
  for (auto& [sec, data] : ck.dirty) {
    std::vector<uint8_t> now(kSector);
    if (dev->read(sec, 1, now.data()) < 0) return -EIO;
    // The cache also holds sectors that were merely read, so the comparison avoids writing those
    // back.
    if (now != data && dev->write(sec, 1, data.data()) < 0) return -EIO;
  }
  if (dev->flush() < 0) return -EIO;
  for (uint32_t copy = 0; copy < g.nfats; ++copy) {
    for (uint32_t i = 0; i < g.spf; ++i) {
      bool differs = false;
      for (uint32_t k = 0; k < kSector / 2; ++k) {
        uint32_t c = i * (kSector / 2) + k;
        // Each copy is compared with the corrected table, so the FATs that were not chosen are
        // brought into line as well.
        if (c < entries) differs = differs || copies[copy][c] != ck.fat[c];
      }
      if (!differs) continue;
      // Read again so that bytes after the last valid entry are written back as they were.
      if (dev->read(g.reserved + copy * g.spf + i, 1, s.data()) < 0) return -EIO;
      for (uint32_t k = 0; k < kSector / 2; ++k) {
        uint32_t c = i * (kSector / 2) + k;
        if (c < entries) put16(&s[k * 2], ck.fat[c]);
      }
      if (dev->write(g.reserved + copy * g.spf + i, 1, s.data()) < 0) return -EIO;
    }
    // Flushed per copy, so one FAT is complete on the device before the next is changed.
    if (dev->flush() < 0) return -EIO;
  }
  rep->repaired = rep->problems;
  return 0;
}

}  // namespace sim
