// The /configs volume kept in a folder of the host. Each path is walked one
// component at a time from the folder's own descriptor with O_NOFOLLOW, so
// neither ".." nor a symbolic link can lead outside it; names match without
// regard to case, as on the FAT volume of the target; space is counted in
// clusters of 1 KB against the size of the real volume. A test can cut the
// "power" after the k-th changing operation.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "sim/flash.h"
#include "sim/volume.h"

namespace sim {

struct HostDirVolume::Impl {
  std::mutex mx;
  int root_fd = -1;
  uint64_t quota = 0;
  // space in use, in bytes of whole clusters; recounted when `stale`
  uint64_t used = 0;
  bool stale = true;
  // power-cut switch: changes left before the cut (-1: none armed)
  int64_t left = -1;
  bool off = false;
  bool throws = false;   // a cut and later changes throw PowerLoss
  uint64_t changes = 0;
};

namespace {

enum class Power { kGo, kCut, kOff };

// Counts one changing operation against the power-cut switch.
Power take_change(HostDirVolume::Impl& im) {
  {
    std::lock_guard<std::mutex> lk(im.mx);
    if (!im.off) {
      if (im.left == 0) {
        im.off = true;
        im.left = -1;
        return Power::kCut;
      }
      if (im.left > 0) --im.left;
      ++im.changes;
      return Power::kGo;
    }
    if (!im.throws) return Power::kOff;
  }
  throw PowerLoss();
}

// After the torn part of a cut operation: the firmware stops here when the
// volume throws on a cut.
void after_cut(HostDirVolume::Impl& im) {
  bool throws;
  {
    std::lock_guard<std::mutex> lk(im.mx);
    throws = im.throws;
  }
  if (throws) throw PowerLoss();
}

// Takes one change of a whole-entry operation (create, remove, rename...):
// true when it goes ahead; a cut ends the power first (such an operation
// has no torn part).
bool change_goes(HostDirVolume::Impl& im) {
  Power p = take_change(im);
  if (p == Power::kCut) after_cut(im);
  return p == Power::kGo;
}

uint64_t clusters_of(uint64_t bytes) {
  return (bytes + kVolumeClusterSize - 1) / kVolumeClusterSize * kVolumeClusterSize;
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }
  void reset(int fd = -1) { if (fd_ >= 0) ::close(fd_); fd_ = fd; }
 private:
  int fd_;
};

// Names a FAT volume can hold.
bool fat_name_ok(const std::string& n) {
  if (n.empty() || n.size() > kVolumeMaxName || n == "." || n == "..") return false;
  for (unsigned char c : n) {
    if (c < 0x20 || std::strchr("\"*/:<>?\\|", c)) return false;
  }
  return true;
}

bool same_name_nocase(const char* a, const std::string& b) {
  return ::strcasecmp(a, b.c_str()) == 0;
}

// Finds `name` in the directory `dirfd`: the exact name first, then any entry
// whose name differs only in case. Symbolic links and special files count as
// entries that may not be used.
int find_entry(int dirfd, const std::string& name, std::string* actual, struct ::stat* st) {
  struct ::stat s;
  if (::fstatat(dirfd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) {
    *actual = name;
  } else {
    if (errno != ENOENT) return -errno;
    int dup = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0) return -errno;
    DIR* d = ::fdopendir(dup);
    if (!d) { int e = errno; ::close(dup); return -e; }
    bool found = false;
    while (struct dirent* de = ::readdir(d)) {
      if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
      if (same_name_nocase(de->d_name, name)) {
        *actual = de->d_name;
        found = true;
        break;
      }
    }
    ::closedir(d);
    if (!found) return -ENOENT;
    if (::fstatat(dirfd, actual->c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
  }
  if (!S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode)) return -EACCES;
  if (st) *st = s;
  return 0;
}

// Opens the directory named by the first `n` components of `p`.
int walk_dir(int root_fd, const VolPath& p, size_t n, Fd* out) {
  Fd cur(::openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (cur.get() < 0) return -errno;
  for (size_t i = 0; i < n; ++i) {
    std::string actual;
    struct ::stat st;
    int r = find_entry(cur.get(), p[i], &actual, &st);
    if (r < 0) return r;
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    int nx = ::openat(cur.get(), actual.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (nx < 0) return errno == ELOOP ? -EACCES : -errno;
    cur.reset(nx);
  }
  *out = std::move(cur);
  return 0;
}

// Space taken by everything below the directory `dirfd`.
uint64_t count_used(int dirfd, int depth) {
  if (depth > 64) return 0;
  int dup = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup < 0) return 0;
  DIR* d = ::fdopendir(dup);
  if (!d) { ::close(dup); return 0; }
  uint64_t sum = 0;
  while (struct dirent* de = ::readdir(d)) {
    if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
    struct ::stat s;
    if (::fstatat(dirfd, de->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(s.st_mode)) {
      sum += clusters_of(uint64_t(s.st_size));
    } else if (S_ISDIR(s.st_mode)) {
      sum += kVolumeClusterSize;
      int sub = ::openat(dirfd, de->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        sum += count_used(sub, depth + 1);
        ::close(sub);
      }
    }
  }
  ::closedir(d);
  return sum;
}

// Deletes everything below the directory `dirfd`.
int delete_below(int dirfd, int depth) {
  if (depth > 64) return -ELOOP;
  int dup = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup < 0) return -errno;
  DIR* d = ::fdopendir(dup);
  if (!d) { int e = errno; ::close(dup); return -e; }
  std::vector<std::string> names;
  while (struct dirent* de = ::readdir(d)) {
    if (std::strcmp(de->d_name, ".") && std::strcmp(de->d_name, "..")) names.push_back(de->d_name);
  }
  ::closedir(d);
  int rc = 0;
  for (const auto& n : names) {
    struct ::stat s;
    if (::fstatat(dirfd, n.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(s.st_mode)) {
      int sub = ::openat(dirfd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        int r = delete_below(sub, depth + 1);
        ::close(sub);
        if (r < 0) rc = r;
      }
      if (::unlinkat(dirfd, n.c_str(), AT_REMOVEDIR) != 0) rc = -errno;
    } else if (::unlinkat(dirfd, n.c_str(), 0) != 0) {
      rc = -errno;
    }
  }
  return rc;
}

uint64_t used_locked(HostDirVolume::Impl& im) {
  if (im.stale) {
    im.used = count_used(im.root_fd, 0);
    im.stale = false;
  }
  return im.used;
}

void mark_stale(HostDirVolume::Impl& im) {
  std::lock_guard<std::mutex> lk(im.mx);
  im.stale = true;
}

class HostFile : public VolumeFile {
 public:
  HostFile(std::shared_ptr<HostDirVolume::Impl> im, int fd) : im_(std::move(im)), fd_(fd) {}
  ~HostFile() override { ::close(fd_); }

  long read_at(uint64_t offset, void* buffer, size_t count) override {
    {
      std::lock_guard<std::mutex> lk(im_->mx);
      if (im_->off) return -EIO;
    }
    ssize_t r = ::pread(fd_, buffer, count, off_t(offset));
    return r < 0 ? -errno : long(r);
  }

  long write_at(uint64_t offset, const void* buffer, size_t count) override {
    if (count == 0) return 0;
    struct ::stat st;
    if (::fstat(fd_, &st) != 0) return -errno;
    uint64_t old_size = uint64_t(st.st_size);
    uint64_t end = offset + count;
    size_t n = count;
    if (end > old_size) {
      std::lock_guard<std::mutex> lk(im_->mx);
      uint64_t used = used_locked(*im_);
      uint64_t grow = clusters_of(end) - clusters_of(old_size);
      if (used + grow > im_->quota) {
        // what still fits: the clusters left behind the file's last one
        uint64_t room = im_->quota > used ? im_->quota - used : 0;
        uint64_t max_end = clusters_of(old_size) + room / kVolumeClusterSize * kVolumeClusterSize;
        if (max_end <= offset) return -ENOSPC;
        n = size_t(std::min<uint64_t>(count, max_end - offset));
      }
    }
    Power p = take_change(*im_);
    if (p == Power::kOff) return -EIO;
    if (p == Power::kCut) n /= 2;   // a torn write: only a part reached the medium
    ssize_t w = n ? ::pwrite(fd_, buffer, n, off_t(offset)) : 0;
    int e = errno;
    if (w > 0 && offset + uint64_t(w) > old_size) {
      std::lock_guard<std::mutex> lk(im_->mx);
      if (!im_->stale) im_->used += clusters_of(offset + uint64_t(w)) - clusters_of(old_size);
    }
    if (p == Power::kCut) {
      after_cut(*im_);
      return -EIO;
    }
    if (w < 0) return -e;
    return long(w);
  }

  int64_t size() override {
    struct ::stat st;
    if (::fstat(fd_, &st) != 0) return -errno;
    return int64_t(st.st_size);
  }

  int sync() override {
    {
      std::lock_guard<std::mutex> lk(im_->mx);
      if (im_->off) return -EIO;
    }
    return ::fdatasync(fd_) == 0 ? 0 : -errno;
  }

 private:
  std::shared_ptr<HostDirVolume::Impl> im_;
  int fd_;
};

// A host call that makes a directory and its parents.
bool make_host_dirs(const std::string& dir) {
  std::string cur;
  size_t i = 0;
  while (i <= dir.size()) {
    size_t j = dir.find('/', i);
    if (j == std::string::npos) j = dir.size();
    cur = dir.substr(0, j);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

HostDirVolume::HostDirVolume(const std::string& host_dir, uint64_t quota_bytes)
    : dir_(host_dir), quota_(quota_bytes), impl_(std::make_shared<Impl>()) {
  if (make_host_dirs(host_dir))
    root_fd_ = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  impl_->root_fd = root_fd_;
  impl_->quota = quota_bytes;
}

HostDirVolume::~HostDirVolume() {
  if (root_fd_ >= 0) ::close(root_fd_);
}

int HostDirVolume::open(const VolPath& path, bool create, bool truncate,
                        std::unique_ptr<VolumeFile>* out) {
  if (!ok()) return -ENODEV;
  if (path.empty()) return -EISDIR;
  Fd parent;
  int r = walk_dir(root_fd_, path, path.size() - 1, &parent);
  if (r < 0) return r;
  std::string actual;
  struct ::stat st;
  r = find_entry(parent.get(), path.back(), &actual, &st);
  int fd;
  if (r == 0) {
    if (S_ISDIR(st.st_mode)) return -EISDIR;
    // a second name of the file may lie outside the folder: such a file is
    // neither read nor written (checked again on the opened file, and
    // before anything is truncated)
    if (st.st_nlink > 1) return -EACCES;
    fd = ::openat(parent.get(), actual.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && !truncate)
      fd = ::openat(parent.get(), actual.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? -EACCES : -errno;
    Fd opened(fd);
    struct ::stat ost;
    if (::fstat(fd, &ost) != 0) return -errno;
    if (!S_ISREG(ost.st_mode) || ost.st_nlink > 1) return -EACCES;
    if (truncate) {
      if (!change_goes(*impl_)) return -EIO;
      mark_stale(*impl_);
      if (::ftruncate(fd, 0) != 0) return -errno;
    }
    fd = opened.release();
  } else {
    if (r != -ENOENT || !create) return r;
    if (!fat_name_ok(path.back())) return -EINVAL;
    if (!change_goes(*impl_)) return -EIO;
    fd = ::openat(parent.get(), path.back().c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -errno;
  }
  out->reset(new HostFile(impl_, fd));
  return 0;
}

int HostDirVolume::stat(const VolPath& path, VolStat* out) {
  if (!ok()) return -ENODEV;
  {
    std::lock_guard<std::mutex> lk(impl_->mx);
    if (impl_->off) return -EIO;
  }
  struct ::stat st;
  if (path.empty()) {
    if (::fstat(root_fd_, &st) != 0) return -errno;
  } else {
    Fd parent;
    int r = walk_dir(root_fd_, path, path.size() - 1, &parent);
    if (r < 0) return r;
    std::string actual;
    r = find_entry(parent.get(), path.back(), &actual, &st);
    if (r < 0) return r;
  }
  out->is_dir = S_ISDIR(st.st_mode);
  out->size = out->is_dir ? 0 : uint64_t(st.st_size);
  out->mtime = int64_t(st.st_mtime);
  return 0;
}

int HostDirVolume::list(const VolPath& dir, std::vector<VolDirEntry>* out) {
  if (!ok()) return -ENODEV;
  {
    std::lock_guard<std::mutex> lk(impl_->mx);
    if (impl_->off) return -EIO;
  }
  Fd d;
  int r = walk_dir(root_fd_, dir, dir.size(), &d);
  if (r < 0) return r;
  int dup = ::openat(d.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dup < 0) return -errno;
  DIR* h = ::fdopendir(dup);
  if (!h) { int e = errno; ::close(dup); return -e; }
  out->clear();
  while (struct dirent* de = ::readdir(h)) {
    if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
    struct ::stat st;
    if (::fstatat(d.get(), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;   // links are not the volume's
    VolDirEntry e;
    e.name = de->d_name;
    e.is_dir = S_ISDIR(st.st_mode);
    e.size = e.is_dir ? 0 : uint64_t(st.st_size);
    out->push_back(std::move(e));
  }
  ::closedir(h);
  std::sort(out->begin(), out->end(), [](const VolDirEntry& a, const VolDirEntry& b) {
    int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return 0;
}

int HostDirVolume::mkdir(const VolPath& path) {
  if (!ok()) return -ENODEV;
  if (path.empty()) return -EEXIST;
  Fd parent;
  int r = walk_dir(root_fd_, path, path.size() - 1, &parent);
  if (r < 0) return r;
  std::string actual;
  r = find_entry(parent.get(), path.back(), &actual, nullptr);
  if (r == 0) return -EEXIST;
  if (r != -ENOENT) return r;
  if (!fat_name_ok(path.back())) return -EINVAL;
  {
    std::lock_guard<std::mutex> lk(impl_->mx);
    if (used_locked(*impl_) + kVolumeClusterSize > impl_->quota) return -ENOSPC;
  }
  if (!change_goes(*impl_)) return -EIO;
  if (::mkdirat(parent.get(), path.back().c_str(), 0755) != 0) return -errno;
  mark_stale(*impl_);
  return 0;
}

// Removes a folder (`dir`) or a file; the other kind is refused.
static int remove_entry(int root_fd, HostDirVolume::Impl& im, const VolPath& path, bool dir) {
  if (path.empty()) return dir ? -EBUSY : -EISDIR;
  Fd parent;
  int r = walk_dir(root_fd, path, path.size() - 1, &parent);
  if (r < 0) return r;
  std::string actual;
  struct ::stat st;
  r = find_entry(parent.get(), path.back(), &actual, &st);
  if (r < 0) return r;
  if (S_ISDIR(st.st_mode) != dir) return dir ? -ENOTDIR : -EISDIR;
  if (!change_goes(im)) return -EIO;
  if (::unlinkat(parent.get(), actual.c_str(), dir ? AT_REMOVEDIR : 0) != 0) return -errno;
  mark_stale(im);
  return 0;
}

int HostDirVolume::rmdir(const VolPath& path) { return ok() ? remove_entry(root_fd_, *impl_, path, true) : -ENODEV; }

int HostDirVolume::unlink(const VolPath& path) { return ok() ? remove_entry(root_fd_, *impl_, path, false) : -ENODEV; }

int HostDirVolume::rename(const VolPath& from, const VolPath& to) {
  if (!ok()) return -ENODEV;
  if (from.empty() || to.empty()) return -EBUSY;
  Fd fparent, tparent;
  int r = walk_dir(root_fd_, from, from.size() - 1, &fparent);
  if (r < 0) return r;
  std::string factual;
  struct ::stat fst;
  r = find_entry(fparent.get(), from.back(), &factual, &fst);
  if (r < 0) return r;
  // a directory cannot move below itself
  if (S_ISDIR(fst.st_mode) && to.size() > from.size()) {
    bool below = true;
    for (size_t i = 0; i < from.size() && below; ++i)
      below = ::strcasecmp(from[i].c_str(), to[i].c_str()) == 0;
    if (below) return -EINVAL;
  }
  r = walk_dir(root_fd_, to, to.size() - 1, &tparent);
  if (r < 0) return r;
  std::string tactual;
  struct ::stat tst;
  r = find_entry(tparent.get(), to.back(), &tactual, &tst);
  if (r == 0 && !(tst.st_dev == fst.st_dev && tst.st_ino == fst.st_ino)) return -EEXIST;
  if (r < 0 && r != -ENOENT) return r;
  if (!fat_name_ok(to.back())) return -EINVAL;
  if (!change_goes(*impl_)) return -EIO;
  if (::renameat(fparent.get(), factual.c_str(), tparent.get(), to.back().c_str()) != 0)
    return -errno;
  return 0;
}

int HostDirVolume::format() {
  if (!ok()) return -ENODEV;
  if (!change_goes(*impl_)) return -EIO;
  int r = delete_below(root_fd_, 0);
  mark_stale(*impl_);
  return r;
}

uint64_t HostDirVolume::free_bytes() {
  std::lock_guard<std::mutex> lk(impl_->mx);
  uint64_t used = used_locked(*impl_);
  return used >= impl_->quota ? 0 : impl_->quota - used;
}

void HostDirVolume::cut_power_after(int k) {
  std::lock_guard<std::mutex> lk(impl_->mx);
  impl_->left = k < 0 ? -1 : k;
}

bool HostDirVolume::power_is_off() const {
  std::lock_guard<std::mutex> lk(impl_->mx);
  return impl_->off;
}

void HostDirVolume::throw_on_power_cut(bool on) {
  std::lock_guard<std::mutex> lk(impl_->mx);
  impl_->throws = on;
}

void HostDirVolume::restore_power() {
  std::lock_guard<std::mutex> lk(impl_->mx);
  impl_->off = false;
  impl_->left = -1;
  impl_->stale = true;
}

uint64_t HostDirVolume::change_count() const {
  std::lock_guard<std::mutex> lk(impl_->mx);
  return impl_->changes;
}

}  // namespace sim
