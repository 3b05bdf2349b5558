// The operating system's DOS file system entry points over a driver's block
// device: the block device used directly or through the write-back disk
// cache, the DOS device "/configs" with its check on mount, the volume
// format with the parameter callback, the check-disk and the free space.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "fat_impl.h"
#include "sim/volume.h"
#include "target/boot.h"
#include "vx_dosfs.h"
#include "vx_fs.h"
#include "vx_io.h"

// The block device as the file system sees it: sectors one by one through
// the driver, with or without a cache of `capacity` sectors.
struct CbioDev : public sim::SectorDevice {
  // Not owned: deleting the cache leaves the driver's device alone.
  BLK_DEV* blk = nullptr;
  size_t capacity = 0;   // 0: no cache
  struct Line {
    std::vector<uint8_t> data;
    bool dirty = false;
    // The value of tick at the last access; the smallest one marks the line unused for longest.
    uint64_t used = 0;
  };
  // Keyed by sector number and thus kept in ascending order, which is also the order flush writes
  // in.
  std::map<uint32_t, Line> lines;
  uint64_t tick = 0;

  uint32_t sectors() const override { return blk->bd_nBlocks; }

  // Whatever error the driver reports, the file system sees -EIO.
  int dev_read(uint32_t s, uint8_t* buf) {
    return blk->bd_blkRd(blk, int(s), 1, reinterpret_cast<char*>(buf)) == OK ? 0 : -EIO;
  }
  int dev_write(uint32_t s, const uint8_t* buf) {
    return blk->bd_blkWrt(blk, int(s), 1, reinterpret_cast<char*>(const_cast<uint8_t*>(buf))) == OK ? 0 : -EIO;
  }

  // Makes room for one more line: the least used clean one goes, or the
  // least used dirty one is written back first.
  int make_room() {
    if (lines.size() < capacity) return 0;
    auto victim = lines.end();
    // A clean line can go without a device write, so it is preferred even when used more recently:
    // with a dirty line last used at 3 and a clean one at 9, the clean one goes.
    for (auto it = lines.begin(); it != lines.end(); ++it)
      if (!it->second.dirty && (victim == lines.end() || it->second.used < victim->second.used)) victim = it;
    if (victim == lines.end()) {
      for (auto it = lines.begin(); it != lines.end(); ++it)
        if (victim == lines.end() || it->second.used < victim->second.used) victim = it;
      int r = dev_write(victim->first, victim->second.data.data());
      // On a failed write-back the line stays cached and dirty, so its data is not lost; the
      // request that needed the room fails instead.
      if (r < 0) return r;
    }
    lines.erase(victim);
    return 0;
  }

  int read(uint32_t first, uint32_t count, uint8_t* buffer) override {
    // Summed in 64 bits, so a huge first or count cannot wrap round and pass the check.
    if (uint64_t(first) + count > sectors()) return -EIO;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t s = first + i;
      uint8_t* out = buffer + size_t(i) * 512;
      if (!capacity) {
        int r = dev_read(s, out);
        if (r < 0) return r;
        continue;
      }
      auto it = lines.find(s);
      if (it == lines.end()) {
        std::vector<uint8_t> d(512);
        // Read into a temporary before make_room, so a sector that cannot be read evicts nothing
        // and leaves no line behind.
        int r = dev_read(s, d.data());
        if (r < 0) return r;
        r = make_room();
        if (r < 0) return r;
        it = lines.emplace(s, Line{std::move(d), false, 0}).first;
      }
      it->second.used = ++tick;
      std::memcpy(out, it->second.data.data(), 512);
    }
    return 0;
  }

  int write(uint32_t first, uint32_t count, const uint8_t* buffer) override {
    if (uint64_t(first) + count > sectors()) return -EIO;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t s = first + i;
      const uint8_t* in = buffer + size_t(i) * 512;
      // Without a cache each sector goes straight to the driver. A failure part-way leaves the
      // earlier sectors written.
      if (!capacity) {
        int r = dev_write(s, in);
        if (r < 0) return r;
        continue;
      }
      auto it = lines.find(s);
      if (it == lines.end()) {
        int r = make_room();
        if (r < 0) return r;
        // The whole sector is replaced, so its old content need not be read first. The line starts
        // dirty because the device does not have this data yet.
        it = lines.emplace(s, Line{std::vector<uint8_t>(in, in + 512), true, 0}).first;
      } else if (std::memcmp(it->second.data.data(), in, 512) != 0) {
        // Reached only when the content differs: rewriting identical data leaves a clean line
        // clean and costs no device write.
        std::memcpy(it->second.data.data(), in, 512);
        it->second.dirty = true;
      }
      it->second.used = ++tick;
    }
    return 0;
  }

  // Stops at the first failure. Lines already written are clean and the rest stay dirty, so
  // another flush continues with what is left. Flushed lines remain cached for reading.
  int flush() override {
    for (auto& [s, line] : lines) {
      if (!line.dirty) continue;
      int r = dev_write(s, line.data.data());
      if (r < 0) return r;
      line.dirty = false;
    }
    return 0;
  }

  int discard(uint32_t first, uint32_t count) override {
    if (uint64_t(first) + count > sectors()) return -EIO;
    // a line written since is kept: the volume refers to it again
    for (uint32_t i = 0; i < count; ++i) {
      auto it = lines.find(first + i);
      if (it != lines.end() && !it->second.dirty) lines.erase(it);
    }
    // A driver without an ioctl has nothing to tell; the discard still succeeds.
    if (!blk->bd_ioctl) return 0;
    BLK_DISCARD d{first, count};
    return blk->bd_ioctl(blk, FIODISCARD_BLK, reinterpret_cast<intptr_t>(&d)) == OK ? 0 : -EIO;
  }

  int low_format() override {
    // Dirty lines go too, unwritten: a later flush would otherwise put old sectors onto the
    // formatted device.
    lines.clear();
    if (!blk->bd_ioctl) return 0;
    return blk->bd_ioctl(blk, FIODISKFORMAT_BLK, 0) == OK ? 0 : -EIO;
  }
};

namespace {

struct DosDevice {
  std::string name;
  // Owned once registered: deleted when another cache replaces it under the same name, or at a
  // restart.
  CbioDev* cbio = nullptr;
  int max_files = sim::kVolumeMaxOpenFiles;
  unsigned check_level = 0;
  sim::FatCheckReport mount_check;   // of the check at its creation
};

std::map<std::string, DosDevice>& devices() {
  static auto* d = new std::map<std::string, DosDevice>;
  return *d;
}

// Devices and caches live in the target's RAM: a restart forgets them.
void ram_reset() {
  // Nothing is flushed here, so writes still waiting in a cache are lost, as they would be with
  // the RAM.
  for (auto& [n, d] : devices()) delete d.cbio;
  devices().clear();
}
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

DosDevice* device_of(const char* path) {
  if (!path) return nullptr;
  // The name must end at the path's end or at a slash: with "/configs" registered, "/configs/a"
  // matches and "/configs2" does not.
  for (auto& [n, d] : devices())
    if (std::strncmp(path, n.c_str(), n.size()) == 0 && (path[n.size()] == 0 || path[n.size()] == '/')) return &d;
  return nullptr;
}

// Mounts the volume of a device behind the file calls; false when it holds none.
bool mount(DosDevice& d) {
  int err = 0;
  auto v = sim::fat_mount(d.cbio, d.max_files, &err);
  sim::volume_mount(std::move(v));   // no volume: the file calls fail
  return sim::volume() != nullptr;
}

void print_report(const sim::FatCheckReport& rep) {
  for (auto& n : rep.notes) vx::printf("  %s\n", n.c_str());
}

}  // namespace

CBIO_DEV_ID dcacheDevCreate(BLK_DEV* dev, char* /*ram*/, int size, const char* /*description*/) {
  if (!dev || size < 512) return nullptr;
  auto* c = new CbioDev;
  c->blk = dev;
  // The size is in bytes and rounds down to whole sectors: 1,300 bytes give 2 lines. Under 512
  // would give a capacity of 0, which means no cache, so it is refused above.
  c->capacity = size_t(size) / 512;
  return c;
}

CBIO_DEV_ID cbioWrapBlkDev(BLK_DEV* dev) {
  if (!dev) return nullptr;
  auto* c = new CbioDev;
  c->blk = dev;
  // The capacity stays 0, so reads and writes pass straight to the driver and a flush finds
  // nothing to write.
  return c;
}

STATUS dcacheDevFlush(CBIO_DEV_ID dev) { return dev && dev->flush() == 0 ? OK : ERROR; }

STATUS dosFsDevCreate(const char* name, CBIO_DEV_ID dev, int max_files, unsigned check_level) {
  if (!name || !dev || std::strcmp(name, vx::kConfigsDevice) != 0 || max_files < 1) return ERROR;
  if (dev->blk->bd_bytesPerBlk != 512 || dev->blk->bd_nBlocks == 0) return ERROR;
  DosDevice& d = devices()[name];
  // Creating the device again with the same cache must not delete the one about to be used.
  if (d.cbio && d.cbio != dev) delete d.cbio;
  d.name = name;
  d.cbio = dev;
  d.max_files = max_files;
  d.check_level = check_level;
  // The low byte selects how far the check goes, and the next byte how much it prints.
  unsigned level = check_level & 0xFF;
  if (level) {
    sim::FatCheckReport rep;
    // Runs before the mount, so the volume is mounted from the repaired sectors. A failed check
    // does not stop the creation.
    int r = sim::fat_check(dev, level >= DOS_CHK_REPAIR, &rep);
    // Kept so that dosFsMountRepairs can report it later.
    d.mount_check = rep;
    if (rep.mountable && rep.problems && (check_level & 0xFF00) != DOS_CHK_VERB_SILENT) {
      vx::printf("%s: %d problems found, %d repaired\n", name, rep.problems, rep.repaired);
      print_report(rep);
    }
    (void)r;
  }
  mount(d);
  // OK even when no volume could be mounted: the device must be registered for dosFsVolFormat to
  // find it and format it.
  return OK;
}

STATUS dosFsVolFormat(const char* name, int /*options: the long-name format is always VFAT*/,
                      DOS_VOL_CONFIG_CALLBACK callback) {
  DosDevice* d = device_of(name);
  if (!d) return ERROR;
  sim::FatParams p;
  // Capped to what 16 bits hold: a device of 100,000 sectors is planned as 65,535.
  uint32_t total = d->cbio->sectors() > 0xFFFF ? 0xFFFF : d->cbio->sectors();
  DOS_VOL_CONFIG cfg{};
  cfg.fatType = DOS_FAT_16;
  cfg.secPerClust = int(p.sectors_per_cluster);
  cfg.nResrvd = int(p.reserved);
  cfg.maxRootEnts = int(p.root_entries);
  cfg.nFats = int(p.fats);
  // The planned FAT size and cluster count are shown to the callback only. They are not copied
  // back below, so changing them there has no effect; when no plan fits they stay 0.
  if (sim::fat_plan(total, &p)) {
    cfg.secPerFat = int(p.sectors_per_fat);
    cfg.nClust = int(p.clusters);
  }
  cfg.secPerTrack = int(total);
  cfg.nHeads = 1;
  cfg.mediaByte = 0xF8;
  std::memcpy(cfg.volLabel, "           ", 12);
  // The callback may change the values or refuse. A refusal comes before the unmount, so the
  // existing volume is left as it was.
  if (callback && callback(&cfg, nullptr) != OK) return ERROR;
  if (cfg.fatType != DOS_FAT_16 && cfg.fatType != DOS_FAT_AUTO) {
    vx::printf("dosFsVolFormat: only FAT16 volumes are made\n");
    return ERROR;
  }
  p = sim::FatParams{};
  p.sectors_per_cluster = uint32_t(cfg.secPerClust);
  p.reserved = uint32_t(cfg.nResrvd);
  p.root_entries = uint32_t(cfg.maxRootEnts);
  p.fats = uint32_t(cfg.nFats);
  p.hidden = uint32_t(cfg.nHidden);
  p.sectors_per_track = uint32_t(cfg.secPerTrack);
  p.heads = uint32_t(cfg.nHeads);
  p.media = uint8_t(cfg.mediaByte);
  p.serial = cfg.volSerial;
  // Bounded at 11 characters, so a label that fills its field needs no terminator.
  p.label = std::string(cfg.volLabel, strnlen(cfg.volLabel, 11));
  p.system_id = std::string(cfg.sysId, strnlen(cfg.sysId, 8));
  sim::volume_mount(nullptr);   // every descriptor of the old volume goes
  // Lines of the old volume, dirty ones included, must not be read or written back over the new
  // one.
  d->cbio->lines.clear();
  if (sim::fat_format(d->cbio, p) < 0) return ERROR;
  return mount(*d) ? OK : ERROR;
}

int dosFsMountRepairs(const char* name, char* line, size_t size) {
  DosDevice* d = name ? device_of(name) : nullptr;
  if (!d || !line || size == 0) return 0;
  const sim::FatCheckReport& rep = d->mount_check;
  // Builds, for example, "2 problems: first note; second note". With nothing repaired the line is
  // set to an empty string.
  std::string text = std::to_string(rep.repaired) + (rep.repaired == 1 ? " problem" : " problems");
  for (size_t i = 0; i < rep.notes.size(); ++i) text += (i ? "; " : ": ") + rep.notes[i];
  // A text too long for the buffer is cut and still terminated; the returned count is unaffected.
  std::snprintf(line, size, "%s", rep.repaired ? text.c_str() : "");
  return rep.repaired;
}

STATUS chkdsk(const char* path, unsigned level, unsigned verbosity) {
  DosDevice* d = device_of(path);
  if (!d || !sim::volume()) return ERROR;
  // Waiting writes reach the device before the check starts; if they cannot, no check is made.
  if (d->cbio->flush() < 0) return ERROR;
  sim::FatCheckReport rep;
  int r = sim::fat_check(d->cbio, (level & 0xFF) >= DOS_CHK_REPAIR, &rep);
  if ((verbosity & 0xFF00) != DOS_CHK_VERB_SILENT && rep.problems) print_report(rep);
  if (r < 0) return ERROR;
  // Repairs change sectors underneath the mounted volume, so it is mounted afresh rather than left
  // working from what it read before.
  if (rep.repaired) mount(*d);
  return OK;
}

long long dosFsFreeBytes(const char* path) {
  if (!device_of(path)) return -1;
  sim::Volume* v = sim::volume();
  // -1 means no such device or no volume, which keeps it distinct from a full volume's 0.
  return v ? (long long)v->free_bytes() : -1;
}

STATUS dosFsVolConfigGet(const char* name, DOS_VOL_CONFIG* out) {
  DosDevice* d = device_of(name);
  if (!d || !out) return ERROR;
  uint8_t b[512];
  sim::fat::Geometry g;
  // Read through the cache, so a boot sector not yet flushed is seen. On failure the caller's
  // structure is left untouched.
  if (d->cbio->read(0, 1, b) < 0 || !sim::fat::parse_boot(b, d->cbio->sectors(), &g)) return ERROR;
  *out = DOS_VOL_CONFIG{};
  out->fatType = DOS_FAT_16;
  std::memcpy(out->sysId, b + 54, 8);
  out->secPerClust = int(g.spc);
  out->nResrvd = int(g.reserved);
  out->maxRootEnts = int(g.root_entries);
  out->nFats = int(g.nfats);
  out->secPerFat = int(g.spf);
  out->nClust = int(g.nclusters);
  out->nHidden = int(sim::fat::le32(b + 28));
  out->volSerial = sim::fat::le32(b + 39);
  out->secPerTrack = sim::fat::le16(b + 24);
  out->nHeads = sim::fat::le16(b + 26);
  out->mediaByte = b[21];
  std::memcpy(out->volLabel, b + 43, 11);
  // The label fills all 11 bytes on disk with no terminator, so one is added.
  out->volLabel[11] = 0;
  return OK;
}
