// The operating system's file descriptors, names and directories over the
// mounted /configs volume. This layer owns what every backend shares: the
// device name and the current directory, the checks on paths, the table of
// open descriptors (at most the volume's limit) with their positions and
// access modes, and the wildcard delete. A backend sees checked paths only.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/volume.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

namespace vx {
// A directory stream walks a snapshot: opendir fills entries once, and readdir steps next through
// it. The descriptor holds no listing of its own, but it counts against the volume's limit and
// lets readdir notice a format or a reboot. ent is the one buffer readdir hands back, so each call
// overwrites the name before it.
struct DIR {
  int fd = -1;
  std::vector<sim::VolDirEntry> entries;
  size_t next = 0;
  dirent ent{};
};
}  // namespace vx

namespace sim {
namespace {

constexpr size_t kMaxPathText = 1024;   // longer texts are refused before parsing

// One slot of the descriptor table. The position lives here and not in the backend, which gets an
// explicit offset with each read and write.
struct OpenFile {
  std::unique_ptr<VolumeFile> file;   // null for a directory
  bool is_dir = false;
  // A dead slot stays taken until it is closed, so its number is not handed to a new file while
  // the firmware still holds it.
  bool dead = false;                  // the volume was formatted or unmounted under it
  int access = vx::VX_O_RDONLY;
  bool sync = false;
  uint64_t pos = 0;
};

// All state sits behind the one mutex. Functions named _locked expect the caller to hold mx and
// must not take it again, because std::mutex is not recursive.
struct FsState {
  std::mutex mx;
  std::unique_ptr<Volume> vol;
  // Limits the automatic mount to one attempt. volume_mount sets it too, so mounting a null volume
  // leaves nothing mounted, while volume_unmount clears it and lets the next use try again.
  bool tried_default = false;
  // Holes in the middle are null and get reused. free_locked trims the tail, so the last slot is
  // never empty.
  std::vector<std::unique_ptr<OpenFile>> fds;   // slot i is descriptor kFileFdBase + i
  // Counts the non-null slots, directories included.
  int open_count = 0;
  std::string cwd = vx::kConfigsDevice;
  bool hook_added = false;
  bool host_default = true;                 // mount <state>/configs when nothing was mounted
  std::vector<std::string> seed_dirs;       // copied into a flash volume as it mounts
};

FsState& S() {
  static FsState* s = new FsState;   // never destroyed: tasks may still run at exit
  return *s;
}

// Accepts an error of either sign, stores it as a positive errno and returns -1, so callers can
// end with a single return.
int fail(int neg_errno) {
  errnoSet(neg_errno < 0 ? -neg_errno : neg_errno);
  return -1;
}

// Drops the handles without calling their close(), so no backend error is reported from here.
// Callers do this before they let go of the volume, so that no handle outlives it.
void close_all_locked(FsState& s) {
  s.fds.clear();
  s.open_count = 0;
}

void add_reset_hook_once();
int seed_dir(Volume* v, const std::string& host, const VolPath& at, int depth);

// Mounts the default host folder on first use. The flag is set before the attempt, so an unusable
// folder is reported once and not on every call.
Volume* volume_locked(FsState& s) {
  if (!s.vol && !s.tried_default && s.host_default) {
    s.tried_default = true;
    auto v = std::make_unique<HostDirVolume>(state_dir() + "/configs");
    if (v->ok()) s.vol = std::move(v);
    else vx::printf("[vol] cannot use the folder %s/configs for /configs\n", state_dir().c_str());
  }
  return s.vol.get();
}

// Turns a path of the firmware into a path below the volume's root.
int resolve_locked(FsState& s, const char* path, VolPath* out) {
  if (!path) return -EINVAL;
  // The scan stops one byte past the limit: a text of 1024 characters passes, and anything longer
  // measures 1025 and is refused without being read to its end.
  size_t len = ::strnlen(path, kMaxPathText + 1);
  if (len == 0) return -ENOENT;
  if (len > kMaxPathText) return -ENAMETOOLONG;
  // The current directory begins with the device name, so a relative path passes through the same
  // checks as an absolute one.
  std::string full = path[0] == '/' ? std::string(path, len) : s.cwd + "/" + std::string(path, len);
  const std::string dev = vx::kConfigsDevice;
  // The device name must be the whole first part of the path. If more letters follow it directly,
  // with no slash between, it is a different name and is refused.
  if (full.compare(0, dev.size(), dev) != 0 || (full.size() > dev.size() && full[dev.size()] != '/'))
    return -ENODEV;
  out->clear();
  size_t total = 0;
  size_t i = dev.size();
  while (i < full.size()) {
    while (i < full.size() && full[i] == '/') ++i;
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    if (j > i) {
      std::string c = full.substr(i, j - i);
      // A parent step is refused, not resolved, so even "a/../b", which would stay inside the
      // volume, gives EACCES.
      if (c == "..") return -EACCES;
      if (c != ".") {
        if (c.size() > kVolumeMaxName) return -ENAMETOOLONG;
        // The extra one counts the separator: "ab/c" adds 3 and then 2, for a total of 5.
        total += c.size() + 1;
        out->push_back(std::move(c));
      }
    }
    i = j;
  }
  if (total > kVolumeMaxPath) return -ENAMETOOLONG;
  return 0;
}

// Returns null for socket and console numbers, for numbers beyond the table and for free slots.
// The pointer is good only while the lock is held, since a close on another task frees the entry.
OpenFile* lookup_locked(FsState& s, int fd) {
  if (fd < kFileFdBase) return nullptr;
  size_t i = size_t(fd - kFileFdBase);
  if (i >= s.fds.size() || !s.fds[i]) return nullptr;
  return s.fds[i].get();
}

// Takes the lowest free descriptor; -EMFILE when the volume's limit is reached.
int alloc_locked(FsState& s, Volume* v, std::unique_ptr<OpenFile> f) {
  // On refusal the OpenFile passed in is destroyed on return, and its file handle with it.
  if (s.open_count >= v->max_open_files()) return -EMFILE;
  // With slots 0 and 2 in use the search stops at 1 and returns kFileFdBase + 1. The table grows
  // only when it has no hole.
  size_t i = 0;
  while (i < s.fds.size() && s.fds[i]) ++i;
  if (i == s.fds.size()) s.fds.emplace_back();
  s.fds[i] = std::move(f);
  ++s.open_count;
  return kFileFdBase + int(i);
}

// The descriptor must have been found by lookup_locked under the same lock, as nothing is checked
// here. Trailing empty slots are removed, holes further down stay.
void free_locked(FsState& s, int fd) {
  size_t i = size_t(fd - kFileFdBase);
  s.fds[i].reset();
  --s.open_count;
  while (!s.fds.empty() && !s.fds.back()) s.fds.pop_back();
}

bool has_wildcard(const std::string& c) { return c.find_first_of("*?") != std::string::npos; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// '*' any run, '?' any one character; letters match without regard to case.
bool glob_match(const char* p, const char* t) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      // A star at the end of the pattern accepts whatever is left, including nothing.
      if (!*p) return true;
      // Tries the rest of the pattern at every later position. For "*a?" against "bab", the rest
      // "a?" fails at "bab" and then matches at "ab".
      for (const char* k = t; ; ++k) {
        if (glob_match(p, k)) return true;
        if (!*k) return false;
      }
    }
    // The name ran out before the pattern, so '?' cannot stand for a missing character.
    if (!*t) return false;
    if (*p != '?' && lower(*p) != lower(*t)) return false;
    ++p;
    ++t;
  }
  // The whole name must be used up: "a" does not match "ab".
  return *t == 0;
}

// Deletes children before their directory. A failure does not stop the walk: the remaining entries
// are still tried, and the last error among the children is returned.
int delete_tree_locked(Volume* v, const VolPath& p, int depth) {
  VolStat st;
  int r = v->stat(p, &st);
  if (r < 0) return r;
  if (!st.is_dir) return v->unlink(p);
  // Ends the recursion with an error if directories nest more than 64 levels below the starting
  // point.
  if (depth > 64) return -ELOOP;
  std::vector<VolDirEntry> list;
  r = v->list(p, &list);
  if (r < 0) return r;
  int rc = 0;
  // The loop runs over a list taken beforehand, so deleting entries does not disturb it.
  for (const auto& e : list) {
    VolPath c = p;
    c.push_back(e.name);
    int x = delete_tree_locked(v, c, depth + 1);
    if (x < 0) rc = x;
  }
  if (p.empty()) return rc;          // the root itself stays
  int x = v->rmdir(p);
  // A child's error takes precedence, because a failing rmdir is then usually just its
  // consequence.
  return rc < 0 ? rc : x;
}

void add_reset_hook_once() {
  FsState& s = S();
  {
    // The lock covers only the flag and is released before the hook is registered. The hook takes
    // the same mutex when it runs.
    std::lock_guard<std::mutex> lk(s.mx);
    if (s.hook_added) return;
    s.hook_added = true;
  }
  // a reboot closes every file and goes back to the volume's root
  add_reset_hook([] {
    FsState& st = S();
    std::lock_guard<std::mutex> lk(st.mx);
    close_all_locked(st);
    st.cwd = vx::kConfigsDevice;
    // a volume mounted from the target's RAM is gone with it: the firmware
    // mounts it again as it starts
    if (st.vol && st.vol->lives_in_ram()) st.vol.reset();
  });
}

}  // namespace

// The state keeps ownership. The pointer is used outside the lock, so it is valid only until the
// next mount or unmount, or a reboot that drops a RAM volume.
Volume* volume() {
  add_reset_hook_once();
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  return volume_locked(s);
}

HostDirVolume* volume_mount_host_dir(const std::string& host_dir) {
  auto v = std::make_unique<HostDirVolume>(host_dir);
  if (!v->ok()) return nullptr;
  // Taken before the move, which empties v. The mounted state owns the object from then on.
  HostDirVolume* raw = v.get();
  volume_mount(std::move(v));
  return raw;
}

void volume_mount(std::unique_ptr<Volume> v) {
  add_reset_hook_once();
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  // Open files go first, because the assignment below destroys the volume they came from.
  close_all_locked(s);
  s.vol = std::move(v);
  s.tried_default = true;
  s.cwd = vx::kConfigsDevice;
  // Only a volume that lives in RAM is filled. The folders are copied in order and existing files
  // are skipped, so when two of them hold the same file name, the first one wins.
  if (s.vol && s.vol->lives_in_ram())
    for (const auto& d : s.seed_dirs)
      if (seed_dir(s.vol.get(), d, {}, 0) < 0) vx::printf("[vol] could not copy %s into /configs\n", d.c_str());
}

// Affects only a later automatic mount; a volume already mounted stays.
void volume_set_host_default(bool on) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  s.host_default = on;
}

// Takes effect at the next volume_mount; nothing is copied here.
void volume_set_seed_dirs(const std::vector<std::string>& dirs) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  s.seed_dirs = dirs;
}

void volume_unmount() {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  close_all_locked(s);
  s.vol.reset();
  // Allows the default host folder to be mounted again on the next use, unless it was switched
  // off.
  s.tried_default = false;
  s.cwd = vx::kConfigsDevice;
}

int volume_open_count() {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  return s.open_count;
}

bool fs_is_file_fd(int fd) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  return lookup_locked(s, fd) != nullptr;
}

}  // namespace sim

namespace vx {
using sim::fail;
using sim::FsState;
using sim::OpenFile;
using sim::S;
using sim::VolPath;

int open(const char* path, int flags, int /*mode: the FAT volume keeps no permissions*/) {
  sim::add_reset_hook_once();
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) return fail(-ENODEV);
  VolPath p;
  int r = sim::resolve_locked(s, path, &p);
  if (r < 0) return fail(r);
  int access = flags & VX_O_ACCMODE;
  // The full mask is not one of the three access modes, so it is refused.
  if (access == VX_O_ACCMODE) return fail(-EINVAL);
  auto f = std::make_unique<OpenFile>();
  f->access = access;
  f->sync = (flags & VX_O_SYNC) != 0;
  sim::VolStat st;
  // A failing stat is not an error yet: the path is treated as a file, and the backend's open
  // decides whether to create it or report it missing.
  bool is_dir = p.empty() || (v->stat(p, &st) == 0 && st.is_dir);
  if (is_dir) {
    // a directory (or the device itself) opens for reading and requests only
    if (access != VX_O_RDONLY) return fail(-EISDIR);
    f->is_dir = true;
  } else {
    // Checked before the backend is called, since its open may create or truncate the file.
    // Leaving this to alloc_locked would change the volume and then fail.
    if (s.open_count >= v->max_open_files()) return fail(-EMFILE);
    // A truncate request on a read-only open is ignored.
    bool trunc = (flags & VX_O_TRUNC) && access != VX_O_RDONLY;
    r = v->open(p, (flags & VX_O_CREAT) != 0, trunc, &f->file);
    if (r < 0) return fail(r);
  }
  r = sim::alloc_locked(s, v, std::move(f));
  return r < 0 ? fail(r) : r;
}

int read(int fd, void* buffer, size_t count) {
  {
    FsState& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    if (OpenFile* f = sim::lookup_locked(s, fd)) {
      if (f->dead) return fail(-EIO);
      if (f->is_dir) return fail(-EISDIR);
      if (f->access == VX_O_WRONLY) return fail(-EBADF);
      if (!buffer && count) return fail(-EINVAL);
      long r = f->file->read_at(f->pos, buffer, count);
      if (r < 0) return fail(int(r));
      f->pos += uint64_t(r);
      return int(r);
    }
    // A number in the file range that is not open ends here and never reaches the socket calls.
    if (fd >= sim::kFileFdBase) return fail(-EBADF);
  }
  // Reached only after the lock is released, so a receive that waits does not block file access by
  // other tasks.
  return vx::recv(fd, buffer, count, 0);   // a socket
}

int write(int fd, const void* buffer, size_t count) {
  {
    FsState& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    if (OpenFile* f = sim::lookup_locked(s, fd)) {
      if (f->dead) return fail(-EIO);
      if (f->is_dir) return fail(-EISDIR);
      if (f->access == VX_O_RDONLY) return fail(-EBADF);
      if (!buffer && count) return fail(-EINVAL);
      long r = f->file->write_at(f->pos, buffer, count);
      if (r < 0) return fail(int(r));
      f->pos += uint64_t(r);
      if (f->sync) {
        int e = f->file->sync();
        if (e < 0) return fail(e);
      }
      // A short write still returns the number of bytes written; errno tells the caller why it
      // stopped.
      if (size_t(r) < count) errnoSet(ENOSPC);   // the volume filled up
      return int(r);
    }
    if (fd >= sim::kFileFdBase) return fail(-EBADF);
  }
  if (fd == 1 || fd == 2) return vx::write_console(static_cast<const char*>(buffer), count);
  return vx::send(fd, buffer, count, 0);   // a socket
}

long lseek(int fd, long offset, int whence) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  OpenFile* f = sim::lookup_locked(s, fd);
  if (!f) return fail(-EBADF);
  if (f->dead) return fail(-EIO);
  if (f->is_dir) return fail(-EISDIR);
  int64_t base;
  switch (whence) {
    case VX_SEEK_SET: base = 0; break;
    case VX_SEEK_CUR: base = int64_t(f->pos); break;
    case VX_SEEK_END: {
      int64_t sz = f->file->size();
      if (sz < 0) return fail(int(sz));
      base = sz;
      break;
    }
    default: return fail(-EINVAL);
  }
  int64_t np = base + offset;
  // The range is bounded by the volume's size and not by the file's, so a position past the end of
  // the file is accepted. From position 300, an offset of -50 with VX_SEEK_CUR gives 250.
  if (np < 0 || np > int64_t(sim::kVolumeBytes)) return fail(-EINVAL);
  f->pos = uint64_t(np);
  return long(np);
}

int fs_close(int fd) {
  {
    FsState& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    if (OpenFile* f = sim::lookup_locked(s, fd)) {
      // A dead handle is not closed through the backend, because what it referred to is gone.
      int r = (f->file && !f->dead) ? f->file->close() : 0;
      // The slot is freed even when the backend's close fails, so the caller must not close the
      // number again.
      sim::free_locked(s, fd);
      return r < 0 ? fail(r) : 0;
    }
    if (fd >= sim::kFileFdBase) return fail(-EBADF);
  }
  return vx::close(fd);   // a socket
}

int fs_ioctl(int fd, int request, intptr_t argument) {
  {
    FsState& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    if (OpenFile* f = sim::lookup_locked(s, fd)) {
      if (f->dead) return fail(-EIO);
      switch (request) {
        case FIODISKFORMAT: {
          // The other descriptors are marked dead even if the format fails. The one that made the
          // request stays usable and still has to be closed.
          int r = s.vol->format();
          // every other descriptor now names what is gone
          for (auto& o : s.fds)
            if (o && o.get() != f) o->dead = true;
          return r < 0 ? fail(r) : 0;
        }
        case vx::FIONREAD_REQ: {
          // The argument carries the address of an int that receives the result.
          int* out = reinterpret_cast<int*>(argument);
          if (!out) return fail(-EINVAL);
          if (f->is_dir) { *out = 0; return 0; }
          // The result is what lies ahead of the position: size 100 at position 30 gives 70, and a
          // position at or past the end gives 0.
          int64_t sz = f->file->size();
          if (sz < 0) return fail(int(sz));
          *out = sz > int64_t(f->pos) ? int(sz - int64_t(f->pos)) : 0;
          return 0;
        }
        default:
          return fail(-EINVAL);
      }
    }
    if (fd >= sim::kFileFdBase) return fail(-EBADF);
  }
  return vx::ioctl(fd, request, argument);   // a socket
}

// Unlike read and write, this does not pass other numbers on to the sockets; they get EBADF.
int fsync(int fd) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  OpenFile* f = sim::lookup_locked(s, fd);
  if (!f) return fail(-EBADF);
  if (f->dead) return fail(-EIO);
  if (f->is_dir) return 0;
  int r = f->file->sync();
  return r < 0 ? fail(r) : 0;
}

int stat(const char* path, FileStat* out) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) return fail(-ENODEV);
  if (!out) return fail(-EINVAL);
  VolPath p;
  int r = sim::resolve_locked(s, path, &p);
  if (r < 0) return fail(r);
  sim::VolStat st;
  r = v->stat(p, &st);
  if (r < 0) return fail(r);
  out->st_size = int64_t(st.size);
  out->st_mode = st.is_dir ? kModeDir : kModeReg;
  out->st_modified = st.mtime;
  return 0;
}

// The size comes from the open handle. The modification time is reported as 0, so stat is the call
// to use for it.
int fstat(int fd, FileStat* out) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  OpenFile* f = sim::lookup_locked(s, fd);
  if (!f) return fail(-EBADF);
  if (!out) return fail(-EINVAL);
  if (f->dead) return fail(-EIO);
  if (f->is_dir) {
    *out = FileStat{0, kModeDir, 0};
    return 0;
  }
  int64_t sz = f->file->size();
  if (sz < 0) return fail(int(sz));
  *out = FileStat{sz, kModeReg, 0};
  return 0;
}

namespace {
// Runs one volume operation on one resolved path.
template <typename Fn>
int path_op(const char* path, Fn fn) {
  // The operation runs with the lock held, so it must use the volume directly and not call
  // functions that take the lock. Any result that is not negative becomes 0.
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) return fail(-ENODEV);
  VolPath p;
  int r = sim::resolve_locked(s, path, &p);
  if (r < 0) return fail(r);
  r = fn(v, p);
  return r < 0 ? fail(r) : 0;
}
}  // namespace

int rename(const char* old_path, const char* new_path) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) return fail(-ENODEV);
  VolPath a, b;
  int r = sim::resolve_locked(s, old_path, &a);
  // Both paths are resolved before the volume is touched, and the first error skips the remaining
  // steps.
  if (r == 0) r = sim::resolve_locked(s, new_path, &b);
  if (r == 0) r = v->rename(a, b);
  return r < 0 ? fail(r) : 0;
}

int unlink(const char* path) {
  return path_op(path, [](sim::Volume* v, const VolPath& p) { return v->unlink(p); });
}

int mkdir(const char* path) {
  return path_op(path, [](sim::Volume* v, const VolPath& p) { return v->mkdir(p); });
}

int rmdir(const char* path) {
  return path_op(path, [](sim::Volume* v, const VolPath& p) { return v->rmdir(p); });
}

int xdelete(const char* pattern) {
  return path_op(pattern, [](sim::Volume* v, const VolPath& p) {
    // Written as i + 1 < size so that an empty path does not wrap around below zero.
    for (size_t i = 0; i + 1 < p.size(); ++i)
      if (sim::has_wildcard(p[i])) return -EINVAL;   // wildcards only in the last name
    if (p.empty()) return -EBUSY;                    // the volume itself is not deleted
    // Without a wildcard the named file, or the directory with everything in it, is deleted.
    if (!sim::has_wildcard(p.back())) return sim::delete_tree_locked(v, p, 0);
    VolPath dir(p.begin(), p.end() - 1);
    std::vector<sim::VolDirEntry> list;
    int r = v->list(dir, &list);
    if (r < 0) return r;
    int rc = 0;
    for (const auto& e : list) {
      // The pattern must cover the whole name: "log?.txt" takes "LOG1.TXT" but not "log10.txt",
      // where '.' meets '0'. If nothing matches, the call still succeeds.
      if (!sim::glob_match(p.back().c_str(), e.name.c_str())) continue;
      VolPath c = dir;
      c.push_back(e.name);
      int x = sim::delete_tree_locked(v, c, 0);
      if (x < 0) rc = x;
    }
    return rc;
  });
}

int cd(const char* path) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) return fail(-ENODEV);
  VolPath p;
  int r = sim::resolve_locked(s, path, &p);
  if (r < 0) return fail(r);
  sim::VolStat st;
  r = v->stat(p, &st);
  if (r < 0) return fail(r);
  if (!st.is_dir) return fail(-ENOTDIR);
  // Rebuilt from the checked parts and not copied from the caller's text, so "a//./b" is stored as
  // the device name plus "/a/b".
  std::string cwd = kConfigsDevice;
  for (const auto& c : p) cwd += "/" + c;
  s.cwd = cwd;
  return 0;
}

const char* getcwd(char* buffer, size_t size) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  // The size must exceed the length to leave room for the closing zero: a directory of 8
  // characters needs 9 bytes.
  if (!buffer || size <= s.cwd.size()) {
    fail(-ERANGE);
    return nullptr;
  }
  std::memcpy(buffer, s.cwd.c_str(), s.cwd.size() + 1);
  return buffer;
}

int fs_space(const char* path, uint64_t* total_bytes, uint64_t* free_bytes) {
  // The path only has to pass the checks; it need not exist, as the figures are for the whole
  // volume.
  return path_op(path, [&](sim::Volume* v, const VolPath&) {
    if (total_bytes) *total_bytes = v->total_bytes();
    if (free_bytes) *free_bytes = v->free_bytes();
    return 0;
  });
}

DIR* opendir(const char* path) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  sim::Volume* v = sim::volume_locked(s);
  if (!v) { fail(-ENODEV); return nullptr; }
  VolPath p;
  int r = sim::resolve_locked(s, path, &p);
  if (r < 0) { fail(r); return nullptr; }
  auto d = std::make_unique<DIR>();
  // Listed before a descriptor is taken, so a path that cannot be listed uses up no slot.
  r = v->list(p, &d->entries);
  if (r < 0) { fail(r); return nullptr; }
  auto f = std::make_unique<OpenFile>();
  f->is_dir = true;
  r = sim::alloc_locked(s, v, std::move(f));
  if (r < 0) { fail(r); return nullptr; }
  d->fd = r;
  // The caller owns the stream from here and must hand it to closedir.
  return d.release();
}

dirent* readdir(DIR* dir) {
  if (!dir) { fail(-EBADF); return nullptr; }
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  OpenFile* f = sim::lookup_locked(s, dir->fd);
  // After a format the slot is dead, and after a reboot the table has been cleared, so the old
  // snapshot is not read any further.
  if (!f || f->dead) { fail(-EBADF); return nullptr; }
  // The end of the listing returns null without touching errno, which is how a caller can tell it
  // from an error.
  if (dir->next >= dir->entries.size()) return nullptr;
  const std::string& n = dir->entries[dir->next++].name;
  // A name too long for d_name is cut to leave room for the closing zero.
  size_t len = n.size() < sizeof dir->ent.d_name - 1 ? n.size() : sizeof dir->ent.d_name - 1;
  std::memcpy(dir->ent.d_name, n.data(), len);
  dir->ent.d_name[len] = 0;
  return &dir->ent;
}

int closedir(DIR* dir) {
  if (!dir) return fail(-EBADF);
  int rc = 0;
  {
    FsState& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    // A reboot may already have cleared the slot. The stream is then reported as bad, but its
    // memory is freed all the same.
    if (sim::lookup_locked(s, dir->fd)) sim::free_locked(s, dir->fd);
    else rc = -EBADF;
  }
  delete dir;
  return rc < 0 ? fail(rc) : 0;
}

}  // namespace vx

namespace sim {
namespace {
// Copies one host folder into the volume, file by file where the volume has
// nothing of that name.
int seed_dir(Volume* v, const std::string& host, const VolPath& at, int depth) {
  // Folders nested deeper than this are left out without an error, which also ends a walk through
  // host links that loop.
  if (depth > 16) return 0;
  HostDirVolume src(host, kVolumeBytes);
  if (!src.ok()) return -1;
  std::vector<VolDirEntry> list;
  if (src.list({}, &list) < 0) return -1;
  int copied = 0;
  for (const auto& e : list) {
    VolPath p = at;
    p.push_back(e.name);
    VolStat st;
    bool exists = v->stat(p, &st) == 0;
    if (e.is_dir) {
      // A directory that already exists is merged: its missing files are added and the present
      // ones stay.
      if (!exists && v->mkdir(p) < 0) return -1;
      int n = seed_dir(v, host + "/" + e.name, p, depth + 1);
      if (n < 0) return -1;
      copied += n;
      continue;
    }
    if (exists) continue;
    std::unique_ptr<VolumeFile> in, out;
    if (src.open({e.name}, false, false, &in) < 0) return -1;
    if (v->open(p, true, true, &out) < 0) return -1;
    char buf[8192];
    uint64_t off = 0;
    // Copies until a read returns 0. A file of 20000 bytes takes reads of 8192, 8192 and 3616
    // bytes, then the empty one.
    for (;;) {
      long n = in->read_at(off, buf, sizeof buf);
      if (n < 0) return -1;
      if (n == 0) break;
      // A short write counts as a failure, for example when the volume is full. Whatever was
      // copied before it stays.
      if (out->write_at(off, buf, size_t(n)) != n) return -1;
      off += uint64_t(n);
    }
    // Closed explicitly so that an error on closing is seen and the file is not counted as copied.
    if (out->close() < 0) return -1;
    ++copied;
  }
  return copied;
}
}  // namespace

// Returns the number of files copied, not counting directories or files already present, or -1 on
// failure. The lock is held for the whole copy, so other file calls wait.
int volume_seed_from_host_dir(const std::string& host_dir) {
  FsState& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  Volume* v = volume_locked(s);
  if (!v) return -1;
  return seed_dir(v, host_dir, {}, 0);
}

}  // namespace sim
