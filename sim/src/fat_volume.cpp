// The mounted FAT16 volume: look-up by long or 8.3 name without regard to
// case, files with their cluster chains, directories, rename and delete, and
// the commit that brings the volume on the device up to date.
//
// Order of the updates, so that a power cut at any sector write leaves a
// volume that the check repairs into the old or the new state of every file
// closed before: a commit (at every close, sync and change of a name) writes
// the data sectors first, then the FAT (both copies, the first one first)
// with the clusters freed since the last commit still allocated, then the
// directory sectors, and only then the FAT with those clusters free. A
// truncating rewrite therefore shows the old contents until the one
// directory entry that names the new chain is written. Writing a sector with
// the contents it has writes nothing.
//
// A long name's slots may straddle two directory sectors, which reach the
// device one after the other (each written through before the next), so
// that a cut leaves the old or the new name, never the 8.3 alias alone: a
// new entry's sector holding the 8.3 entry goes last (before it, its long
// name slots are an orphan run the check removes), a removed entry's 8.3
// entry goes first (after it, its remaining slots are such a run), and a
// rename writes the new entry whole, in fresh slots, before the old one is
// removed, unless the new entry fits the old one's slots within one sector.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "fat_impl.h"
#include "vx_time.h"

namespace sim {
namespace {
using namespace fat;
constexpr uint32_t kNoFolder = UINT32_MAX;  // no folder holds the entry

struct Node {
  uint32_t sector = 0, index = 0;   // where the 8.3 entry is
  uint32_t first = 0, size = 0;
  std::vector<uint32_t> chain;
  bool meta_dirty = false;          // size or first cluster differ from the entry
  bool changed = false;             // contents changed: the time is renewed
  bool deleted = false;
  int opens = 0;
};

uint64_t key_of(uint32_t sector, uint32_t index) { return (uint64_t(sector) << 5) | index; }

class FatVol;

class FatFile : public VolumeFile {
 public:
  FatFile(FatVol* v, std::shared_ptr<Node> n) : v_(v), n_(std::move(n)) { n_->opens++; }
  ~FatFile() override;
  long read_at(uint64_t offset, void* buffer, size_t count) override;
  long write_at(uint64_t offset, const void* buffer, size_t count) override;
  int64_t size() override { return n_->size; }
  int sync() override;
  int close() override;

 private:
  FatVol* v_;
  std::shared_ptr<Node> n_;
  bool closed_ = false;
};

class FatVol : public Volume {
 public:
  FatVol(SectorDevice* dev, const Geometry& g, int max_open) : dev_(dev), g_(g), max_open_(max_open) {}
  int load();

  int open(const VolPath& path, bool create, bool truncate, std::unique_ptr<VolumeFile>* out) override;
  int stat(const VolPath& path, VolStat* out) override;
  int list(const VolPath& dir, std::vector<VolDirEntry>* out) override;
  int mkdir(const VolPath& path) override;
  int rmdir(const VolPath& path) override;
  int unlink(const VolPath& path) override;
  int rename(const VolPath& from, const VolPath& to) override;
  int format() override;
  uint64_t total_bytes() override { return uint64_t(g_.nclusters) * g_.cluster_bytes(); }
  uint64_t free_bytes() override;
  int max_open_files() const override { return max_open_; }
  bool lives_in_ram() const override { return true; }

  long file_read(Node& n, uint64_t off, void* buf, size_t count);
  long file_write(Node& n, uint64_t off, const void* buf, size_t count);
  int commit();
  void closed(Node& n);

 private:
  int meta_read(uint32_t sector, std::vector<uint8_t>* out);
  int meta_slot(uint32_t sector, uint32_t index, std::vector<uint8_t>** sec);
  std::vector<uint32_t> dir_sectors(uint32_t dir);
  int read_dir(uint32_t dir, std::vector<Item>* items, std::vector<uint32_t>* secs = nullptr,
               std::vector<std::vector<uint8_t>>* data = nullptr);
  int walk(const VolPath& p, size_t count, uint32_t* dir);
  int find(uint32_t dir, const std::string& name, Item* out);
  int locate(const VolPath& path, uint32_t* dir, Item* out);
  int remove(const VolPath& path, bool directory);
  template <typename Step>
  long each_sector(const Node& n, uint64_t off, size_t count, Step step);
  int add_entry(uint32_t dir, const std::string& name, uint8_t attr, uint32_t first, uint32_t size,
                uint16_t time, uint16_t date, const Item* reuse, Item* out);
  int remove_slots(const std::vector<std::pair<uint32_t, uint32_t>>& slots);
  void write_order(const std::vector<std::pair<uint32_t, uint32_t>>& slots, bool entry_sector_first);
  uint32_t alloc_cluster();
  void free_chain(uint32_t first);
  std::vector<uint32_t> chain_of(uint32_t first);
  int zero_cluster(uint32_t c, const uint8_t* first_sector);
  int write_fat();
  std::shared_ptr<Node> node_for(const Item& it);

  SectorDevice* dev_;
  Geometry g_;
  int max_open_;
  std::vector<uint16_t> fat_, disk_fat_;
  std::set<uint32_t> pending_free_;
  std::map<uint32_t, std::vector<uint8_t>> dirbuf_;
  std::vector<uint32_t> dir_order_;   // dirbuf sectors in the order first changed
  std::map<uint64_t, std::weak_ptr<Node>> nodes_;
  uint32_t next_free_ = 2;
};

// ------------------------------------------------------------ files

FatFile::~FatFile() {
  // dropped without a close (a restart): nothing is written
  if (!closed_) n_->opens--;
}

long FatFile::read_at(uint64_t offset, void* buffer, size_t count) {
  if (n_->deleted) return -EIO;
  return v_->file_read(*n_, offset, buffer, count);
}

long FatFile::write_at(uint64_t offset, const void* buffer, size_t count) {
  if (n_->deleted) return -EIO;
  return v_->file_write(*n_, offset, buffer, count);
}

int FatFile::sync() { return v_->commit(); }

int FatFile::close() {
  if (closed_) return 0;
  closed_ = true;
  n_->opens--;
  v_->closed(*n_);
  return v_->commit();
}

// ------------------------------------------------------------ the volume

int FatVol::load() {
  fat_.assign(g_.nclusters + 2, 0);
  std::vector<uint8_t> s(kSector);
  for (uint32_t i = 0; i < g_.spf; ++i) {
    int r = dev_->read(g_.reserved + i, 1, s.data());
    if (r < 0) return r;
    for (uint32_t k = 0; k < kSector / 2; ++k) {
      uint32_t c = i * (kSector / 2) + k;
      if (c < fat_.size()) fat_[c] = le16(&s[k * 2]);
    }
  }
  disk_fat_ = fat_;
  pending_free_.clear();
  dirbuf_.clear();
  dir_order_.clear();
  nodes_.clear();
  next_free_ = 2;
  return 0;
}

int FatVol::meta_read(uint32_t sector, std::vector<uint8_t>* out) {
  auto it = dirbuf_.find(sector);
  if (it != dirbuf_.end()) {
    *out = it->second;
    return 0;
  }
  out->resize(kSector);
  return dev_->read(sector, 1, out->data());
}

int FatVol::meta_slot(uint32_t sector, uint32_t /*index*/, std::vector<uint8_t>** sec) {
  auto it = dirbuf_.find(sector);
  if (it == dirbuf_.end()) {
    std::vector<uint8_t> s(kSector);
    int r = dev_->read(sector, 1, s.data());
    if (r < 0) return r;
    it = dirbuf_.emplace(sector, std::move(s)).first;
    dir_order_.push_back(sector);
  }
  *sec = &it->second;
  return 0;
}

std::vector<uint32_t> FatVol::chain_of(uint32_t first) {
  std::vector<uint32_t> chain;
  std::set<uint32_t> seen;
  for (uint32_t c = first; g_.valid_cluster(c) && !seen.count(c); c = fat_[c]) {
    seen.insert(c);
    chain.push_back(c);
  }
  return chain;
}

std::vector<uint32_t> FatVol::dir_sectors(uint32_t dir) {
  std::vector<uint32_t> secs;
  if (dir == 0) {
    for (uint32_t i = 0; i < g_.root_secs; ++i) secs.push_back(g_.root_start + i);
    return secs;
  }
  for (uint32_t c : chain_of(dir))
    for (uint32_t i = 0; i < g_.spc; ++i) secs.push_back(g_.cluster_sector(c) + i);
  return secs;
}

int FatVol::read_dir(uint32_t dir, std::vector<Item>* items, std::vector<uint32_t>* secs_out,
                     std::vector<std::vector<uint8_t>>* data_out) {
  std::vector<uint32_t> secs = dir_sectors(dir);
  std::vector<std::vector<uint8_t>> data(secs.size());
  for (size_t i = 0; i < secs.size(); ++i) {
    int r = meta_read(secs[i], &data[i]);
    if (r < 0) return r;
  }
  *items = parse_dir(secs, data, nullptr);
  if (secs_out) *secs_out = std::move(secs);
  if (data_out) *data_out = std::move(data);
  return 0;
}

int FatVol::find(uint32_t dir, const std::string& name, Item* out) {
  std::vector<Item> items;
  int r = read_dir(dir, &items);
  if (r < 0) return r;
  for (auto& it : items) {
    if (it.short_name == "." || it.short_name == "..") continue;
    if (same_name(it.name, name) || same_name(it.short_name, name)) {
      *out = it;
      return 0;
    }
  }
  return -ENOENT;
}

int FatVol::walk(const VolPath& p, size_t count, uint32_t* dir) {
  uint32_t d = 0;
  for (size_t i = 0; i < count; ++i) {
    Item it;
    int r = find(d, p[i], &it);
    if (r < 0) return r;
    if (!it.is_dir()) return -ENOTDIR;
    d = it.first;
    if (!g_.valid_cluster(d)) return -EIO;
  }
  *dir = d;
  return 0;
}

// The entry a path names (-ENOENT when there is none) and the directory
// that holds, or would hold, it; kNoFolder when a folder on the way is
// missing (nothing may be made there).
int FatVol::locate(const VolPath& path, uint32_t* dir, Item* out) {
  *dir = kNoFolder;
  uint32_t d = 0;
  int r = walk(path, path.size() - 1, &d);
  if (r < 0) return r;
  *dir = d;
  return find(d, path.back(), out);
}

uint32_t FatVol::alloc_cluster() {
  uint32_t n = g_.nclusters;
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t c = 2 + (next_free_ - 2 + k) % n;
    if (fat_[c] == kFree && !pending_free_.count(c)) {
      fat_[c] = kEoc;
      next_free_ = c + 1 >= n + 2 ? 2 : c + 1;
      return c;
    }
  }
  return 0;
}

void FatVol::free_chain(uint32_t first) {
  for (uint32_t c : chain_of(first)) {
    fat_[c] = kFree;
    // a cluster the device already counts as used stays so until the
    // directory no longer names it
    if (disk_fat_[c] != kFree) pending_free_.insert(c);
  }
}

int FatVol::zero_cluster(uint32_t c, const uint8_t* first_sector) {
  std::vector<uint8_t> z(kSector, 0);
  for (uint32_t i = 0; i < g_.spc; ++i) {
    int r = dev_->write(g_.cluster_sector(c) + i, 1, i == 0 && first_sector ? first_sector : z.data());
    if (r < 0) return r;
  }
  return 0;
}

// Puts the sectors of a run of slots (its 8.3 entry last) at the end of the
// commit's write order: the 8.3 entry's sector first or last.
void FatVol::write_order(const std::vector<std::pair<uint32_t, uint32_t>>& slots, bool entry_sector_first) {
  if (slots.empty()) return;
  std::vector<uint32_t> secs;
  for (auto& sl : slots)
    if (std::find(secs.begin(), secs.end(), sl.first) == secs.end()) secs.push_back(sl.first);
  if (secs.size() < 2) return;
  uint32_t entry = slots.back().first;
  secs.erase(std::find(secs.begin(), secs.end(), entry));
  if (entry_sector_first) secs.insert(secs.begin(), entry);
  else secs.push_back(entry);
  for (uint32_t sec : secs) {
    auto at = std::find(dir_order_.begin(), dir_order_.end(), sec);
    if (at != dir_order_.end()) dir_order_.erase(at);
    dir_order_.push_back(sec);
  }
}

int FatVol::remove_slots(const std::vector<std::pair<uint32_t, uint32_t>>& slots) {
  for (auto& [sec, idx] : slots) {
    std::vector<uint8_t>* s;
    int r = meta_slot(sec, idx, &s);
    if (r < 0) return r;
    (*s)[idx * 32] = kDeleted;
  }
  write_order(slots, true);
  return 0;
}

int FatVol::add_entry(uint32_t dir, const std::string& name, uint8_t attr, uint32_t first, uint32_t size,
                      uint16_t time, uint16_t date, const Item* reuse, Item* out) {
  if (!name_ok(name)) return -EINVAL;
  std::vector<Item> items;
  int r = read_dir(dir, &items);
  if (r < 0) return r;
  auto taken = [&](const uint8_t* n11) {
    for (auto& it : items)
      if (std::memcmp(it.raw, n11, 11) == 0 && !(reuse && it.sector == reuse->sector && it.index == reuse->index))
        return true;
    return false;
  };
  uint8_t n11[11];
  bool need_lfn = !plain_short_name(name, n11);
  if (need_lfn) {
    std::string up = name;
    for (auto& c : up) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (!plain_short_name(up, n11) || taken(n11)) {
      int k = 1;
      for (; k < 1000000; ++k) {
        alias_for(name, k, n11);
        if (!taken(n11)) break;
      }
      if (k == 1000000) return -ENOSPC;
    }
  } else if (taken(n11)) {
    return -EEXIST;
  }
  std::vector<std::vector<uint8_t>> ents;
  if (need_lfn) ents = lfn_entries(name, lfn_checksum(n11));
  std::vector<uint8_t> e(32);
  make_entry(e.data(), n11, attr, first, size, time, date);
  ents.push_back(e);
  size_t n = ents.size();
  std::vector<std::pair<uint32_t, uint32_t>> where;
  std::vector<std::pair<uint32_t, uint32_t>> spare;
  bool reused = false;
  const bool can_reuse = reuse && reuse->slots.size() >= n;
  // into the slots of the entry it replaces; the old entry's leading slots go
  auto take_reuse = [&]() {
    where.assign(reuse->slots.end() - long(n), reuse->slots.end());
    spare.assign(reuse->slots.begin(), reuse->slots.end() - long(n));
    reused = true;
    return remove_slots(spare);
  };
  if (can_reuse && reuse->slots.end()[-long(n)].first == reuse->slots.back().first) {
    // the new entry lies in one sector: one sector write
    r = take_reuse();
    if (r < 0) return r;
  } else {
    for (int attempt = 0; attempt < 2 && where.empty(); ++attempt) {
      std::vector<uint32_t> secs;
      std::vector<std::vector<uint8_t>> data;
      r = read_dir(dir, &items, &secs, &data);
      if (r < 0) return r;
      std::vector<std::pair<uint32_t, uint32_t>> run;
      bool ended = false;
      for (size_t s = 0; s < secs.size() && where.empty(); ++s) {
        for (uint32_t i = 0; i < kSector / 32; ++i) {
          uint8_t b = data[s][i * 32];
          if (b == 0x00) ended = true;
          if (ended || b == kDeleted) {
            run.push_back({secs[s], i});
            if (run.size() == n) {
              where = run;
              break;
            }
          } else {
            run.clear();
          }
        }
      }
      if (!where.empty()) break;
      // the root does not grow; a full directory still takes a rename into
      // the old slots
      if (dir == 0 || attempt == 1) {
        if (!can_reuse) return -ENOSPC;
        r = take_reuse();
        if (r < 0) return r;
        break;
      }
      uint32_t c = alloc_cluster();
      if (!c && can_reuse) {
        r = take_reuse();
        if (r < 0) return r;
        break;
      }
      if (!c) return -ENOSPC;
      r = zero_cluster(c, nullptr);
      if (r < 0) return r;
      std::vector<uint32_t> chain = chain_of(dir);
      fat_[chain.back()] = uint16_t(c);
      fat_[c] = kEoc;
    }
  }
  for (size_t k = 0; k < n; ++k) {
    std::vector<uint8_t>* s;
    r = meta_slot(where[k].first, where[k].second, &s);
    if (r < 0) return r;
    std::memcpy(s->data() + where[k].second * 32, ents[k].data(), 32);
  }
  if (reused) {
    // the new entry's one sector, then the old entry's other slots
    std::vector<std::pair<uint32_t, uint32_t>> order = spare;
    order.push_back(where.back());
    write_order(order, true);
  } else {
    write_order(where, false);
  }
  if (out) {
    out->name = name;
    std::memcpy(out->raw, n11, 11);
    out->attr = attr;
    out->first = first;
    out->size = size;
    out->sector = where.back().first;
    out->index = where.back().second;
    out->slots = where;
  }
  return 0;
}

std::shared_ptr<Node> FatVol::node_for(const Item& it) {
  uint64_t k = key_of(it.sector, it.index);
  auto found = nodes_.find(k);
  if (found != nodes_.end()) {
    if (auto n = found->second.lock()) return n;
  }
  auto n = std::make_shared<Node>();
  n->sector = it.sector;
  n->index = it.index;
  n->first = it.first;
  n->size = it.size;
  n->chain = chain_of(it.first);
  // a chain shorter than the size (a volume that was not repaired) limits it
  uint64_t cap = uint64_t(n->chain.size()) * g_.cluster_bytes();
  if (n->size > cap) n->size = uint32_t(cap);
  nodes_[k] = n;
  return n;
}

int FatVol::open(const VolPath& path, bool create, bool truncate, std::unique_ptr<VolumeFile>* out) {
  if (path.empty()) return -EISDIR;
  uint32_t dir;
  Item it;
  int r = locate(path, &dir, &it);
  if (r == -ENOENT && create && dir != kNoFolder) {
    uint16_t t, d;
    fat_now(&t, &d);
    // the entry goes to the device with the file's first commit (its close):
    // a cut before that leaves no empty file behind
    r = add_entry(dir, path.back(), kAttrArchive, 0, 0, t, d, nullptr, &it);
    if (r < 0) return r;
  } else if (r < 0) {
    return r;
  } else if (it.is_dir()) {
    return -EISDIR;
  }
  auto n = node_for(it);
  if (truncate && (n->size || n->first)) {
    free_chain(n->first);
    n->first = 0;
    n->size = 0;
    n->chain.clear();
    n->meta_dirty = true;
    n->changed = true;
  }
  *out = std::make_unique<FatFile>(this, n);
  return 0;
}

// Walks the file's bytes [off, off + count) sector by sector along its chain:
// step(sector, offset in the sector, bytes, bytes done before) returns 0 or
// a negative error. The bytes walked (as far as the chain reaches), or the
// error when it came before any byte.
template <typename Step>
long FatVol::each_sector(const Node& n, uint64_t off, size_t count, Step step) {
  size_t done = 0;
  uint32_t cb = g_.cluster_bytes();
  while (done < count) {
    uint64_t pos = off + done;
    size_t ci = size_t(pos / cb);
    if (ci >= n.chain.size()) break;
    uint32_t sec = g_.cluster_sector(n.chain[ci]) + uint32_t((pos % cb) / kSector);
    uint32_t at = uint32_t(pos % kSector);
    size_t take = kSector - at < count - done ? kSector - at : count - done;
    int r = step(sec, at, take, done);
    if (r < 0) return done ? long(done) : r;
    done += take;
  }
  return long(done);
}

long FatVol::file_read(Node& n, uint64_t off, void* buf, size_t count) {
  if (off >= n.size) return 0;
  if (count > n.size - off) count = size_t(n.size - off);
  uint8_t* out = static_cast<uint8_t*>(buf);
  std::vector<uint8_t> s(kSector);
  return each_sector(n, off, count, [&](uint32_t sec, uint32_t at, size_t take, size_t done) {
    int r = dev_->read(sec, 1, s.data());
    if (r < 0) return r;
    std::memcpy(out + done, s.data() + at, take);
    return 0;
  });
}

long FatVol::file_write(Node& n, uint64_t off, const void* buf, size_t count) {
  if (count == 0) return 0;
  if (off + count > 0xFFFFFFFFull) return -EFBIG;
  if (off > n.size) {
    // the gap reads as zeros
    std::vector<uint8_t> z(size_t(off - n.size) < 65536 ? size_t(off - n.size) : 65536, 0);
    while (n.size < off) {
      size_t k = size_t(off - n.size) < z.size() ? size_t(off - n.size) : z.size();
      long w = file_write(n, n.size, z.data(), k);
      if (w < 0) return w;
      if (size_t(w) < k) return 0;   // the volume is full
    }
  }
  uint32_t cb = g_.cluster_bytes();
  size_t need = size_t((off + count + cb - 1) / cb);
  while (n.chain.size() < need) {
    uint32_t c = alloc_cluster();
    if (!c) break;
    if (n.chain.empty()) n.first = c;
    else fat_[n.chain.back()] = uint16_t(c);
    n.chain.push_back(c);
    n.meta_dirty = true;
  }
  uint64_t cap = uint64_t(n.chain.size()) * cb;
  if (off >= cap) return 0;
  if (off + count > cap) count = size_t(cap - off);
  const uint8_t* in = static_cast<const uint8_t*>(buf);
  std::vector<uint8_t> s(kSector);
  // a sector whose bytes already hold the data is not written again
  bool failed = false;
  long done = each_sector(n, off, count, [&](uint32_t sec, uint32_t at, size_t take, size_t before) {
    int r = dev_->read(sec, 1, s.data());
    if (r >= 0 && std::memcmp(s.data() + at, in + before, take) != 0) {
      std::memcpy(s.data() + at, in + before, take);
      r = dev_->write(sec, 1, s.data());
      if (r >= 0) n.changed = true;
    }
    failed = r < 0;
    return r < 0 ? r : 0;
  });
  // after a device error the size stays where it was
  if (!failed && off + uint64_t(done) > n.size) {
    n.size = uint32_t(off + uint64_t(done));
    n.meta_dirty = true;
  }
  return done;
}

void FatVol::closed(Node& n) {
  if (n.deleted && n.opens == 0) {
    free_chain(n.first);
    n.chain.clear();
  }
}

int FatVol::write_fat() {
  // the image as the device shall hold it now
  std::vector<uint16_t> img = fat_;
  for (uint32_t c : pending_free_) img[c] = disk_fat_[c];
  std::vector<uint8_t> s(kSector);
  for (uint32_t copy = 0; copy < g_.nfats; ++copy) {
    for (uint32_t i = 0; i < g_.spf; ++i) {
      uint32_t lo = i * (kSector / 2);
      if (lo >= img.size()) break;
      uint32_t hi = lo + kSector / 2 < img.size() ? lo + kSector / 2 : uint32_t(img.size());
      bool differs = false;
      for (uint32_t c = lo; c < hi && !differs; ++c) differs = img[c] != disk_fat_[c];
      if (!differs) continue;
      int r = dev_->read(g_.reserved + copy * g_.spf + i, 1, s.data());
      if (r < 0) return r;
      for (uint32_t c = lo; c < hi; ++c) put16(&s[(c - lo) * 2], img[c]);
      r = dev_->write(g_.reserved + copy * g_.spf + i, 1, s.data());
      if (r < 0) return r;
    }
    int r = dev_->flush();
    if (r < 0) return r;
  }
  disk_fat_ = img;
  return 0;
}

int FatVol::commit() {
  // entries of files whose size, chain or contents changed
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    auto n = it->second.lock();
    if (!n) {
      it = nodes_.erase(it);
      continue;
    }
    ++it;
    if (n->deleted || (!n->meta_dirty && !n->changed)) continue;
    std::vector<uint8_t>* s;
    int r = meta_slot(n->sector, n->index, &s);
    if (r < 0) return r;
    uint8_t* e = s->data() + n->index * 32;
    put16(e + 26, uint16_t(n->first));
    put32(e + 28, n->size);
    if (n->changed) {
      uint16_t t, d;
      fat_now(&t, &d);
      put16(e + 22, t);
      put16(e + 24, d);
      put16(e + 18, d);
      e[11] |= kAttrArchive;
    }
    n->meta_dirty = n->changed = false;
  }
  // the data, then the FAT with the old chains kept, then the directories
  int r = dev_->flush();
  if (r < 0) return r;
  r = write_fat();
  if (r < 0) return r;
  // one by one, in their order: the cache would write them by number
  for (uint32_t sec : dir_order_) {
    r = dev_->write(sec, 1, dirbuf_[sec].data());
    if (r < 0) return r;
    r = dev_->flush();
    if (r < 0) return r;
  }
  dirbuf_.clear();
  dir_order_.clear();
  if (!pending_free_.empty()) {
    std::set<uint32_t> freed;
    freed.swap(pending_free_);
    r = write_fat();
    if (r < 0) return r;
    // the table that frees them is on the device: their sectors hold nothing
    // the volume refers to (a discard that fails only leaves them mapped)
    for (uint32_t c : freed)
      if (fat_[c] == kFree) dev_->discard(g_.cluster_sector(c), g_.spc);
  }
  return 0;
}

int FatVol::stat(const VolPath& path, VolStat* out) {
  if (path.empty()) {
    *out = VolStat{0, true, 0};
    return 0;
  }
  uint32_t dir;
  Item it;
  int r = locate(path, &dir, &it);
  if (r < 0) return r;
  out->is_dir = it.is_dir();
  out->size = it.is_dir() ? 0 : it.size;
  auto k = nodes_.find(key_of(it.sector, it.index));
  if (k != nodes_.end())
    if (auto n = k->second.lock()) out->size = n->size;
  vx::tm t{};
  t.tm_year = ((it.date >> 9) & 0x7F) + 80;
  t.tm_mon = ((it.date >> 5) & 0x0F) - 1;
  t.tm_mday = it.date & 0x1F;
  t.tm_hour = (it.time >> 11) & 0x1F;
  t.tm_min = (it.time >> 5) & 0x3F;
  t.tm_sec = (it.time & 0x1F) * 2;
  if (t.tm_mday == 0) t.tm_mday = 1;
  if (t.tm_mon < 0) t.tm_mon = 0;
  out->mtime = int64_t(vx::mktime(&t));
  return 0;
}

int FatVol::list(const VolPath& path, std::vector<VolDirEntry>* out) {
  uint32_t dir;
  int r = walk(path, path.size(), &dir);
  if (r < 0) return r;
  std::vector<Item> items;
  r = read_dir(dir, &items);
  if (r < 0) return r;
  out->clear();
  for (auto& it : items) {
    if (it.short_name == "." || it.short_name == "..") continue;
    uint64_t size = it.is_dir() ? 0 : it.size;
    auto k = nodes_.find(key_of(it.sector, it.index));
    if (k != nodes_.end())
      if (auto n = k->second.lock()) size = n->size;
    out->push_back(VolDirEntry{it.name, it.is_dir(), size});
  }
  return 0;
}

int FatVol::mkdir(const VolPath& path) {
  if (path.empty()) return -EEXIST;
  uint32_t dir;
  Item it;
  int r = locate(path, &dir, &it);
  if (r == 0) return -EEXIST;
  if (r != -ENOENT || dir == kNoFolder) return r;
  if (!name_ok(path.back())) return -EINVAL;
  uint32_t c = alloc_cluster();
  if (!c) return -ENOSPC;
  uint16_t t, d;
  fat_now(&t, &d);
  std::vector<uint8_t> first(kSector, 0);
  uint8_t dot[11], dotdot[11];
  std::memset(dot, ' ', 11);
  std::memset(dotdot, ' ', 11);
  dot[0] = '.';
  dotdot[0] = dotdot[1] = '.';
  make_entry(first.data(), dot, kAttrDir, c, 0, t, d);
  make_entry(first.data() + 32, dotdot, kAttrDir, dir, 0, t, d);
  r = zero_cluster(c, first.data());
  if (r < 0) return r;
  r = add_entry(dir, path.back(), kAttrDir, c, 0, t, d, nullptr, nullptr);
  if (r < 0) {
    fat_[c] = kFree;
    return r;
  }
  return commit();
}

int FatVol::rmdir(const VolPath& path) { return remove(path, true); }

int FatVol::unlink(const VolPath& path) { return remove(path, false); }

// Removes a directory (it must be empty) or a file. An open file's clusters
// go when its last descriptor closes.
int FatVol::remove(const VolPath& path, bool directory) {
  if (path.empty()) return directory ? -EBUSY : -EISDIR;
  uint32_t dir;
  Item it;
  int r = locate(path, &dir, &it);
  if (r < 0) return r;
  if (it.is_dir() != directory) return directory ? -ENOTDIR : -EISDIR;
  if (directory) {
    std::vector<Item> items;
    r = read_dir(it.first, &items);
    if (r < 0) return r;
    for (auto& sub : items)
      if (sub.short_name != "." && sub.short_name != "..") return -ENOTEMPTY;
  }
  r = remove_slots(it.slots);
  if (r < 0) return r;
  auto k = nodes_.find(key_of(it.sector, it.index));
  std::shared_ptr<Node> n = !directory && k != nodes_.end() ? k->second.lock() : nullptr;
  if (n && n->opens > 0) {
    n->deleted = true;
    nodes_.erase(k);
  } else {
    if (n) nodes_.erase(k);
    free_chain(n ? n->first : it.first);
  }
  return commit();
}

int FatVol::rename(const VolPath& from, const VolPath& to) {
  if (from.empty() || to.empty()) return -EBUSY;
  uint32_t fdir, tdir;
  Item src;
  int r = locate(from, &fdir, &src);
  if (r < 0) return r;
  r = walk(to, to.size() - 1, &tdir);
  if (r < 0) return r;
  if (src.is_dir() && to.size() > from.size()) {
    bool below = true;
    for (size_t i = 0; i < from.size() && below; ++i) below = same_name(from[i], to[i]);
    if (below) return -EINVAL;
  }
  Item dst;
  r = find(tdir, to.back(), &dst);
  bool same_entry = r == 0 && dst.sector == src.sector && dst.index == src.index;
  if (r == 0 && !same_entry) return -EEXIST;
  if (r < 0 && r != -ENOENT) return r;
  if (!name_ok(to.back())) return -EINVAL;
  // an open file's size and chain go with it
  auto k = nodes_.find(key_of(src.sector, src.index));
  std::shared_ptr<Node> n = k != nodes_.end() ? k->second.lock() : nullptr;
  uint32_t first = n ? n->first : src.first, size = n ? n->size : src.size;
  // in the same directory the new name takes the old one's slots when it
  // fits them (one sector write); else a new entry first, then the old goes
  Item now;
  r = add_entry(tdir, to.back(), src.attr, first, size, src.time, src.date, fdir == tdir ? &src : nullptr, &now);
  if (r < 0) return r;
  if (!(now.sector == src.sector && now.index == src.index)) {
    // the new entry is whole on the device before the old one goes
    r = commit();
    if (r < 0) return r;
    r = remove_slots(src.slots);
    if (r < 0) return r;
  }
  if (n) {
    nodes_.erase(k);
    n->sector = now.sector;
    n->index = now.index;
    nodes_[key_of(now.sector, now.index)] = n;
  }
  if (src.is_dir() && fdir != tdir && g_.valid_cluster(src.first)) {
    // its ".." names the new parent
    std::vector<uint8_t>* s;
    r = meta_slot(g_.cluster_sector(src.first), 1, &s);
    if (r < 0) return r;
    put16(s->data() + 32 + 26, uint16_t(tdir));
  }
  return commit();
}

int FatVol::format() {
  int r = dev_->low_format();
  if (r < 0) return r;
  FatParams p;
  p.sectors_per_cluster = g_.spc;
  p.reserved = g_.reserved;
  p.root_entries = g_.root_entries;
  p.fats = g_.nfats;
  p.media = g_.media;
  r = fat_format(dev_, p);
  if (r < 0) return r;
  std::vector<uint8_t> boot(kSector);
  r = dev_->read(0, 1, boot.data());
  if (r < 0) return r;
  if (!parse_boot(boot.data(), dev_->sectors(), &g_)) return -EIO;
  return load();
}

uint64_t FatVol::free_bytes() {
  uint64_t n = 0;
  for (uint32_t c = 2; c < g_.nclusters + 2; ++c) n += fat_[c] == kFree && !pending_free_.count(c);
  return n * g_.cluster_bytes();
}

}  // namespace

std::unique_ptr<Volume> fat_mount(SectorDevice* dev, int max_open_files, int* err) {
  std::vector<uint8_t> boot(kSector);
  int r = dev->read(0, 1, boot.data());
  Geometry g;
  if (r < 0 || !parse_boot(boot.data(), dev->sectors(), &g)) {
    if (err) *err = r < 0 ? r : -EINVAL;
    return nullptr;
  }
  auto v = std::make_unique<FatVol>(dev, g, max_open_files);
  r = v->load();
  if (r < 0) {
    if (err) *err = r;
    return nullptr;
  }
  if (err) *err = 0;
  return v;
}

}  // namespace sim
