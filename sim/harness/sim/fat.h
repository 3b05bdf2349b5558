// The DOS (FAT16, long names) volume of the simulated target over any device
// of 512-byte sectors: formatting, the check that repairs what a power cut
// can leave, and mounting it as a Volume. The operating system's entry
// points (vx_dosfs.h) use it over the block device a driver describes;
// tests and the host tools use it over an image in memory or a file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/volume.h"

namespace sim {

// A device of 512-byte sectors. Results: 0, or a negative errno.
class SectorDevice {
 public:
  virtual ~SectorDevice() = default;
  virtual uint32_t sectors() const = 0;
  virtual int read(uint32_t first, uint32_t count, uint8_t* buffer) = 0;
  virtual int write(uint32_t first, uint32_t count, const uint8_t* buffer) = 0;
  // Writes back what a cache holds.
  virtual int flush() { return 0; }
  // The device's own format request (before a volume format); 0 when it has none.
  virtual int low_format() { return 0; }
  // The volume no longer refers to these sectors: their clusters are free in
  // the allocation table it has written back. The device may forget them.
  virtual int discard(uint32_t /*first*/, uint32_t /*count*/) { return 0; }
};

// Sectors in memory (tests, images of the host tools).
class MemorySectorDevice : public SectorDevice {
 public:
  explicit MemorySectorDevice(uint32_t sectors) : data_(size_t(sectors) * 512, 0) {}
  explicit MemorySectorDevice(std::vector<uint8_t> image) : data_(std::move(image)) { data_.resize(data_.size() / 512 * 512); }
  uint32_t sectors() const override { return uint32_t(data_.size() / 512); }
  int read(uint32_t first, uint32_t count, uint8_t* buffer) override;
  int write(uint32_t first, uint32_t count, const uint8_t* buffer) override;
  std::vector<uint8_t>& image() { return data_; }
  uint64_t writes() const { return writes_; }
  // Sector writes after the next `n` fail with -EIO (n < 0: none fail).
  void fail_writes_after(int64_t n) { fail_after_ = n; }

 private:
  std::vector<uint8_t> data_;
  uint64_t writes_ = 0;
  int64_t fail_after_ = -1;
};

// Parameters of a format (the volume configuration record's fields).
struct FatParams {
  uint32_t sectors_per_cluster = 2;
  uint32_t reserved = 1;
  uint32_t root_entries = 512;
  uint32_t fats = 2;
  uint32_t hidden = 0;
  uint32_t sectors_per_track = 0;   // 0: the volume's sector count
  uint32_t heads = 1;
  uint8_t media = 0xF8;
  uint32_t serial = 0;
  std::string label = "           ";   // eleven characters
  std::string system_id = "";          // "" = "FAT16   "
  // Filled in by the format.
  uint32_t sectors_per_fat = 0;
  uint32_t clusters = 0;
};

// Computes sectors per FAT and clusters for a device of `sectors`; false
// when no FAT16 volume fits.
bool fat_plan(uint32_t sectors, FatParams* p);
// Writes an empty volume: 0, or a negative errno.
int fat_format(SectorDevice* dev, FatParams p);

struct FatCheckReport {
  bool mountable = false;     // a FAT16 boot sector was found
  int problems = 0;           // things found wrong
  int repaired = 0;           // of them, put right
  std::vector<std::string> notes;
};
// Checks the volume on the device; with `repair` what it finds is put right
// the way `fsck.fat -a` would (lost clusters freed, a size that disagrees
// with its chain fitted to the chain, chains cut where they run into free,
// bad or already used clusters, half-written long-name entries removed, the
// second FAT made equal to the first). 0 when the volume is sound or was
// repaired, -EIO when it is no FAT16 volume or could not be repaired.
int fat_check(SectorDevice* dev, bool repair, FatCheckReport* report);

// Mounts the volume of the device (which must outlive it); null with *err
// set when it holds no FAT16 volume. Nothing is checked here.
std::unique_ptr<Volume> fat_mount(SectorDevice* dev, int max_open_files, int* err);

}  // namespace sim
