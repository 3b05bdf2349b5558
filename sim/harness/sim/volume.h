// The /configs volume of the simulated target: one interface that every file
// call of the firmware passes through (sim/include/vx_fs.h), and its backends.
// `HostDirVolume` keeps the volume in a folder of the host, confined to it,
// with the look-up of a FAT volume (names compared without regard to case),
// its size (17,680 sectors of 512 bytes) and its limit of 120 open files.
// The descriptor layer above (vx_fs.cpp) owns paths, descriptors and file
// positions; a backend sees only checked paths relative to its root.
// Errors are returned as negative errno values of the host (-ENOENT ...).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// What the real volume offers.
constexpr uint32_t kVolumeSectorSize = 512;
constexpr uint32_t kVolumeSectors = 17680;
constexpr uint64_t kVolumeBytes = uint64_t(kVolumeSectors) * kVolumeSectorSize;
constexpr uint32_t kVolumeClusterSize = 2 * kVolumeSectorSize;   // 2 sectors per cluster
constexpr int kVolumeMaxOpenFiles = 120;
constexpr size_t kVolumeMaxName = 255;      // one component
constexpr size_t kVolumeMaxPath = 255;      // a whole path below the volume's name

// A path below the volume's root, one name per component; never empty names,
// "." or "..". The empty vector is the root itself.
using VolPath = std::vector<std::string>;

struct VolStat {
  uint64_t size = 0;
  bool is_dir = false;
  int64_t mtime = 0;      // seconds, as the backend keeps them
};

struct VolDirEntry {
  std::string name;       // as stored (case kept)
  bool is_dir = false;
  uint64_t size = 0;
};

// An open file of a volume; positions belong to the descriptor layer.
class VolumeFile {
 public:
  virtual ~VolumeFile() = default;
  // Bytes read (0 at the end), or -errno.
  virtual long read_at(uint64_t offset, void* buffer, size_t count) = 0;
  // Bytes written (fewer when the volume filled up), or -errno.
  virtual long write_at(uint64_t offset, const void* buffer, size_t count) = 0;
  // The file's length, or -errno.
  virtual int64_t size() = 0;
  virtual int sync() = 0;
  // The descriptor's close: what the file holds goes to the volume. (A file
  // dropped without a close, as at a restart, writes nothing.)
  virtual int close() { return 0; }
};

class Volume {
 public:
  virtual ~Volume() = default;
  // Opens a file (not a directory); with `create` a missing file is made
  // (its parent must exist), with `truncate` an existing one is emptied.
  virtual int open(const VolPath& path, bool create, bool truncate,
                   std::unique_ptr<VolumeFile>* out) = 0;
  virtual int stat(const VolPath& path, VolStat* out) = 0;
  virtual int list(const VolPath& dir, std::vector<VolDirEntry>* out) = 0;
  virtual int mkdir(const VolPath& path) = 0;
  virtual int rmdir(const VolPath& path) = 0;          // empty directories only
  virtual int unlink(const VolPath& path) = 0;         // files only
  // Renames a file or directory; an existing target is refused (-EEXIST)
  // unless it is the same entry under another case of its name.
  virtual int rename(const VolPath& from, const VolPath& to) = 0;
  // Makes the volume empty (the disk-format request).
  virtual int format() = 0;
  virtual uint64_t total_bytes() = 0;
  virtual uint64_t free_bytes() = 0;
  virtual int max_open_files() const { return kVolumeMaxOpenFiles; }
  // Whether the mounted state lives in the target's RAM (a volume on the
  // flash): a restart forgets it and the firmware mounts it again.
  virtual bool lives_in_ram() const { return false; }
};

// The volume in a folder of the host. Every path is resolved one component
// at a time below the folder: symbolic links are never followed (an entry
// that is one is refused with -EACCES), names match without regard to case,
// and names a FAT volume cannot hold are refused with -EINVAL.
class HostDirVolume : public Volume {
 public:
  // Opens (creating when missing) the folder; ok() tells whether that worked.
  explicit HostDirVolume(const std::string& host_dir, uint64_t quota_bytes = kVolumeBytes);
  ~HostDirVolume() override;
  bool ok() const { return root_fd_ >= 0; }
  const std::string& host_dir() const { return dir_; }

  int open(const VolPath& path, bool create, bool truncate,
           std::unique_ptr<VolumeFile>* out) override;
  int stat(const VolPath& path, VolStat* out) override;
  int list(const VolPath& dir, std::vector<VolDirEntry>* out) override;
  int mkdir(const VolPath& path) override;
  int rmdir(const VolPath& path) override;
  int unlink(const VolPath& path) override;
  int rename(const VolPath& from, const VolPath& to) override;
  int format() override;
  uint64_t total_bytes() override { return quota_; }
  uint64_t free_bytes() override;

  // ---- test hooks: a power cut ----
  // The next `k` changing operations (a data write, creating, truncating,
  // renaming or deleting an entry) take effect; the one after them is cut
  // (a data write then leaves only the first half of its bytes) and every
  // later one fails with -EIO until restore_power(). k < 0 disarms.
  void cut_power_after(int k);
  bool power_is_off() const;
  void restore_power();
  // Number of changing operations done so far (to choose k).
  uint64_t change_count() const;
  // With `on`, the cut operation (after its torn part) and every later one
  // throw sim::PowerLoss, as the flash does: the firmware stops where it
  // was, so that a cut falls on the volume and the flash at one moment.
  void throw_on_power_cut(bool on);

  struct Impl;
 private:
  std::string dir_;
  uint64_t quota_;
  int root_fd_ = -1;
  std::shared_ptr<Impl> impl_;   // shared with the open files
};

// ---- the mounted volume ----
// The volume behind "/configs". When none was mounted, the first file call
// mounts a HostDirVolume on <state dir>/configs.
Volume* volume();
// Mounts a fresh HostDirVolume on a host folder (tests point it at a
// temporary folder); every descriptor open on the previous volume becomes
// invalid. Returns null when the folder cannot be used.
HostDirVolume* volume_mount_host_dir(const std::string& host_dir);
// Mounts any volume (a later backend); takes ownership.
void volume_mount(std::unique_ptr<Volume> v);
// Closes every descriptor and stream and forgets the volume; the next call
// mounts the default again.
void volume_unmount();
// Number of descriptors open on the volume (for tests).
int volume_open_count();

// ---- one descriptor space with the sockets ----
// Descriptors of files lie at kFileFdBase and above, clear of the host
// descriptors that back sockets, so that a close or ioctl of either kind can
// be told apart (vx::fs_close and vx::fs_ioctl take both).
constexpr int kFileFdBase = 0x4000;
bool fs_is_file_fd(int fd);

// Copies a host folder's files into the mounted volume where the volume has
// no entry of that name yet (the fresh /configs of a new telephone); returns
// the number of files copied or -1.
int volume_seed_from_host_dir(const std::string& host_dir);
// Folders whose files go into the flash volume (FAT on the translation
// layer) each time the firmware mounts it, where it has no entry of that
// name yet.
void volume_set_seed_dirs(const std::vector<std::string>& dirs);
// Whether a file call made while no volume is mounted mounts a
// HostDirVolume on <state dir>/configs (the default, for tests of other
// subsystems); off, such calls fail as on the target until the firmware
// mounts /configs.
void volume_set_host_default(bool on);

}  // namespace sim
