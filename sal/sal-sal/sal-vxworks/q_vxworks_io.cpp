// File access of the core library over the operating system's descriptors,
// and the q descriptor table. The file functions take no lock of their own:
// the volume serialises its calls, and each store belongs to one task. The
// descriptor table serialises allocation, freeing, sorting and look-up with
// one counting semaphore used as a lock.
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sal/sal-sal/sal-common/q_sal_assert.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"
#include "vx_time.h"

// ---------------------------------------------------------------- files

const char* q_io_fs_convname(const char* path) { return path; }

int q_io_fs_open(const char* path, int flags, int mode) { return vx::open(path, flags, mode); }

int q_io_fs_rename(const char* old_path, const char* new_path) {
  return vx::rename(old_path, new_path);
}

int q_io_fs_unlink(const char* path) { return vx::unlink(path); }

int q_io_fs_mkdir(const char* path) { return vx::mkdir(path); }

int q_io_fs_stat(const char* path, QIoStat* status) { return vx::stat(path, status); }

// A negative count is refused because size_t would turn it into a huge length. The write below
// keeps the same rule.
int q_io_fs_read(int fd, void* buffer, int count) {
  if (fd == -1 || count < 0) return -1;
  return vx::read(fd, buffer, size_t(count));
}

int q_io_fs_write(int fd, const void* buffer, int count) {
  if (fd == -1 || count < 0) return -1;
  return vx::write(fd, buffer, size_t(count));
}

// Each pass goes on where the last one stopped: if 600 of 1000 bytes are taken, the next call
// offers the remaining 400 from offset 600. A count of 0 or less returns true without writing.
bool q_io_fs_write_all(int fd, const void* buffer, int count) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  for (int done = 0; done < count;) {
    int r = q_io_fs_write(fd, p + done, count - done);
    // A result of 0 counts as failure too; going on would repeat the same call without progress.
    if (r <= 0) return false;
    done += r;
  }
  return true;
}

// An error after some bytes ends the loop like the end of the file, so a result below count does
// not tell which of the two happened.
int q_io_fs_read_up_to(int fd, void* buffer, int count) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  int got = 0;
  while (got < count) {
    int r = q_io_fs_read(fd, p + got, count - got);
    if (r <= 0) break;
    got += r;
  }
  return got;
}

long q_io_fs_lseek(int fd, long offset, int whence) {
  if (fd == -1) return -1;
  return vx::lseek(fd, offset, whence);
}

int q_io_fs_ioctl(int fd, int request, intptr_t argument) {
  if (fd == -1) return -1;
  return vx::fs_ioctl(fd, request, argument);
}

int q_io_fs_close(int fd) {
  if (fd == -1) return -1;
  return vx::fs_close(fd);
}

QIoDir* q_io_fs_open_dir(const char* path) { return vx::opendir(path); }
QIoDirent* q_io_fs_read_dir(QIoDir* directory) { return vx::readdir(directory); }
int q_io_fs_close_dir(QIoDir* directory) { return vx::closedir(directory); }

// Failure is 0 here, not the -1 of q_io_fs_open, so callers must test for 0. The letters 'a' and
// '+' only report an assertion and leave the flags alone: "r+" opens read-only, while "rw" opens
// for both.
int q_io_fs_fopen(const char* path, const char* mode) {
  bool read = false, write = false, append = false, plus = false;
  for (const char* m = mode ? mode : ""; *m; ++m) {
    switch (*m) {
      case 'r': read = true; break;
      case 'w': write = true; break;
      case 'a': append = true; break;
      case '+': plus = true; break;
      default: break;   // 'b' and anything else mean nothing here
    }
  }
  if (append) q_sal_assert_text("append == Q_FALSE");
  if (plus) q_sal_assert_text("plus == Q_FALSE");
  if (!read && !write) q_sal_assert_text("read || write");
  int flags;
  // Q_IO_O_SYNC makes each write wait until the data has reached the volume.
  if (read && write) flags = Q_IO_O_RDWR | Q_IO_O_CREAT | Q_IO_O_SYNC;
  else if (write) flags = Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_SYNC;
  else flags = Q_IO_O_RDONLY;
  // never truncated: a caller that writes shorter contents deletes the file first
  int fd = q_io_fs_open(path, flags, 0);
  return fd < 0 ? 0 : fd;
}

// Returns the length the full text would have, not the bytes written: a 500-character result
// writes 299 bytes and returns 500.
int q_io_fs_fprintf(int fd, const char* format, ...) {
  char buf[300];
  va_list ap;
  va_start(ap, format);
  buf[0] = 0;
  int len = format ? std::vsnprintf(buf, sizeof buf, format, ap) : 0;
  va_end(ap);
  if (len < 0) {
    buf[0] = 0;
    len = 0;
  }
  if (len >= int(sizeof buf)) q_sal_assert_text("strlen(buf) < sizeof(buf)");   // cut to 299
  q_io_fs_write(fd, buf, int(std::strlen(buf)));
  return len;
}

// Formatting is finished in a local buffer before the caller's is touched, so an argument may
// point into buffer itself. With size 10 and a 20-character result, 9 characters and a NUL are
// stored and 20 is returned.
int _q_vsnprintf(char* buffer, int size, const char* format, va_list argument_list) {
  char _buf[500];
  _buf[0] = 0;
  int len = format ? std::vsnprintf(_buf, sizeof _buf, format, argument_list) : 0;
  if (len < 0) {
    _buf[0] = 0;
    len = 0;
  }
  if (len >= int(sizeof _buf)) q_sal_assert_text("q_strlen(_buf) < 500");   // cut to 499
  // into the caller's buffer as q_sized_strcpy would: at most size - 1
  // characters, always terminated
  if (!buffer || size <= 0) {
    q_sal_assert_text("dst && src && size > 0");
    return len;
  }
  // The length is measured within size - 1, which leaves room for the terminator; size 1 gives an
  // empty string.
  size_t n = strnlen(_buf, size_t(size - 1));
  std::memmove(buffer, _buf, n);
  buffer[n] = '\0';
  return len;
}

namespace {
std::atomic<int (*)(int, char*, int)> g_read_line{nullptr};   // q_vxworks_io_register_line_reader
}

void q_vxworks_io_register_line_reader(int (*read_line)(int fd, char* buffer, int size)) {
  g_read_line.store(read_line);
}

// A reader result of 0 or less becomes null, so end of file and error look the same to the caller.
char* _q_fgets(char* buffer, int size, int fd) {
  int (*read_line)(int, char*, int) = g_read_line.load();
  if (!read_line) {
    q_sal_assert_text("q_read_line");
    return nullptr;
  }
  return read_line(fd, buffer, size) > 0 ? buffer : nullptr;
}

// Tests by opening and closing, so a file that exists but cannot be opened for reading also gives
// 0.
int q_io_com_is_file(const char* path) {
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return 0;
  q_io_fs_close(fd);
  return 1;
}

// ---------------------------------------------------------------- clocks

uint32_t current_timet_time;

int gettimeofday(QTimeval* time, void* /*zone*/) {
  vx::timespec ts{};
  vx::clock_gettime_rt(&ts);
  if (time) {
    time->tv_sec = int32_t(ts.tv_sec);
    // Nanoseconds are cut to whole microseconds: 999,999,999 becomes 999,999, so the field stays
    // below one second.
    time->tv_usec = ts.tv_nsec / 1000;
  }
  return 0;
}

uint32_t get_current_timet_time() {
  vx::timespec ts{};
  vx::clock_gettime_rt(&ts);
  // For example, 5 s and 250,000,000 ns give 5250. Intervals should be taken as unsigned 32-bit
  // differences, which stay right across one wrap.
  current_timet_time = ts.tv_sec * 1000u + uint32_t(ts.tv_nsec) / 1000000u;
  return current_timet_time;
}

// ---------------------------------------------------------------- descriptor table

tagQFd _q_fd[Q_FD_SETSIZE];
// Operations of the three standard slots. Only the write does real work; the other three report an
// assertion.
const tagQFdFunc _file_fd = {Q_FD_KIND_FILE, _q_std_read, _q_std_write, _q_std_close,
                             _q_std_ioctl};
// The lowest free slot, or Q_FD_SETSIZE when the table is full. Allocation and freeing keep it so
// that no slot below it is free.
int _q_fd_first;

namespace {
// Created with a count of 1 by q_vxworks_fd_init; 0 means the table is not initialised. It is not
// recursive: code that holds it must not call another function that takes it, or the task blocks
// forever.
QSem _lock;

void lock() { q_vxworks_sem_wait(_lock); }
void unlock() { q_vxworks_sem_post(_lock); }

bool fd_in_range(int fd) { return fd >= 0 && fd < Q_FD_SETSIZE; }
}  // namespace

int q_vxworks_fd_init() {
  // The lock doubles as the "already initialised" mark; a second call must not wipe slots that are
  // in use.
  if (_lock) return 0;
  std::memset(_q_fd, 0, sizeof _q_fd);
  _lock = q_vxworks_sem_create(0, 1);
  // Slots 0 to 2 are reserved for the standard streams, so the first descriptor handed out is 3.
  for (int i = 0; i < 3; ++i) {
    _q_fd[i].handle = i;
    _q_fd[i].func = &_file_fd;
  }
  _q_fd_first = 3;
  return 0;
}

// Clearing the lock is what lets the next q_vxworks_fd_init run in full; that call must come
// before any allocation.
void q_vxworks_fd_power_on_reset() {
  std::memset(_q_fd, 0, sizeof _q_fd);
  _lock = 0;   // the kernel forgot it with the reboot
  _q_fd_first = 0;
}

// Hands out the lowest free slot, then moves _q_fd_first on to the next one. With slots 0 to 2 and
// 4 in use, the call returns 3 and leaves _q_fd_first at 5. Every early return has to release the
// lock first.
int q_vxworks_fd_alloc(intptr_t handle, const tagQFdFunc* func) {
  lock();
  if (_q_fd_first < 0) {
    q_sal_assert_text("_q_fd_first >= 0");
    unlock();
    return -1;
  }
  // A full table is an ordinary failure: -1 without an assertion.
  if (_q_fd_first >= Q_FD_SETSIZE) {
    unlock();
    return -1;
  }
  if (_q_fd[_q_fd_first].func != nullptr) {
    // never overwrite a slot in use: take the next free one instead
    q_sal_assert_text("_q_fd[_q_fd_first].func == Q_NULL");
    while (_q_fd_first < Q_FD_SETSIZE && _q_fd[_q_fd_first].func) ++_q_fd_first;
    if (_q_fd_first >= Q_FD_SETSIZE) {
      unlock();
      return -1;
    }
  }
  int fd = _q_fd_first;
  _q_fd[fd].handle = handle;
  _q_fd[fd].func = func;
  // The search can start just above fd because everything below it is in use. If nothing is free,
  // it ends at Q_FD_SETSIZE, which marks the table as full.
  int next = fd + 1;
  while (next < Q_FD_SETSIZE && _q_fd[next].func) ++next;
  _q_fd_first = next;
  unlock();
  return fd;
}

// Only forgets the slot; the handle itself is not closed here. Freeing an empty slot reports an
// assertion and still returns 0.
int q_vxworks_fd_free(int fd) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  lock();
  if (!_q_fd[fd].func) q_sal_assert_text("file->func");
  _q_fd[fd].handle = 0;
  _q_fd[fd].func = nullptr;
  // Keeps the lowest free slot known: with _q_fd_first at 9, freeing 5 moves it to 5, while
  // freeing 12 leaves it at 9.
  if (fd < _q_fd_first) _q_fd_first = fd;
  unlock();
  return 0;
}

// Reads the slot without the lock. A free slot reports an assertion but its handle, normally 0, is
// still returned, so -1 alone does not cover every failure.
intptr_t q_vxworks_get_real_fd(int fd) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  const tagQFd* real = &_q_fd[fd];
  if (real->handle == -1 || !real->func) q_sal_assert_text("real->handle != -1 && real->func");
  return real->handle;
}

// The operation receives the q descriptor, not the handle, and has to find the handle itself. This
// holds for the write, ioctl and close calls below as well.
int q_vxworks_io_debug_read(int fd, void* buffer, int count) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  if (!_q_fd[fd].func || !_q_fd[fd].func->read) {
    q_sal_assert_text("_q_fd[fd].func->read");
    return -1;
  }
  return _q_fd[fd].func->read(fd, buffer, count);
}

int q_vxworks_io_debug_write(int fd, const void* buffer, int count) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  if (!_q_fd[fd].func || !_q_fd[fd].func->write) {
    q_sal_assert_text("_q_fd[fd].func->write");
    return -1;
  }
  return _q_fd[fd].func->write(fd, buffer, count);
}

int q_vxworks_io_debug_ioctl(int fd, int request, intptr_t argument) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  if (!_q_fd[fd].func || !_q_fd[fd].func->ioctl) {
    q_sal_assert_text("_q_fd[fd].func->ioctl");
    return -1;
  }
  return _q_fd[fd].func->ioctl(fd, request, argument);
}

// Runs the slot's close operation only; the slot stays taken unless that operation or the caller
// calls q_vxworks_fd_free.
int q_vxworks_io_debug_close(int fd) {
  if (!fd_in_range(fd)) {
    q_sal_assert_text("fd >= 0 && fd < FD_SETSIZE");
    return -1;
  }
  if (!_q_fd[fd].func || !_q_fd[fd].func->close) {
    q_sal_assert_text("_q_fd[fd].func->close");
    return -1;
  }
  return _q_fd[fd].func->close(fd);
}

// Turns a select-style bit set into two handle arrays, one for sockets and one for pipes, in
// ascending descriptor order. The lock is held for the whole scan, so the table cannot change
// through allocation or freeing meanwhile.
void q_vxworks_fd_fd2objects(int max, const uint32_t fds[2], intptr_t* sockets, int* socket_count,
                             intptr_t* pipes, int* pipe_count) {
  if (!socket_count || !pipe_count) {
    q_sal_assert_text("sock_cnt && pipe_cnt");
    return;
  }
  // The capacities must be saved first, as the same variables are reset below and then count the
  // stored handles.
  int s_max = *socket_count, p_max = *pipe_count;
  if (s_max < 1 || p_max < 1) q_sal_assert_text("*sock_cnt > 0 && *pipe_cnt > 0");
  if (!fds || !sockets || !pipes) {
    q_sal_assert_text("fds && socks && pipes");
    *socket_count = 0;
    *pipe_count = 0;
    return;
  }
  // A negative max reports the assertion and then takes the empty-set path below; one above 64 is
  // cut so that neither fds nor _q_fd is read past its end.
  if (max < 0 || max > Q_FD_SETSIZE) {
    q_sal_assert_text("max >= 0 && max <= FD_SETSIZE");
    if (max > Q_FD_SETSIZE) max = Q_FD_SETSIZE;   // the set holds no more
  }
  *socket_count = 0;
  *pipe_count = 0;
  if (max < 1) {
    // An empty set puts a 0 in the first element of each array that has room.
    if (s_max > 0) sockets[0] = 0;
    if (p_max > 0) pipes[0] = 0;
    return;
  }
  // nothing is stored into a full array: a capacity below 1 takes nothing
  if (s_max < 1 || p_max < 1) return;
  lock();
  for (int index = 0; index < max; ++index) {
    // Descriptor 37, for example, is bit 5 of word 1.
    if (!(fds[index / 32] & (1u << (index % 32)))) continue;
    const tagQFdFunc* func = _q_fd[index].func;
    if (!func) {
      q_sal_assert_text("_q_fd[index].func");
    } else if (func->kind == Q_FD_KIND_PIPE) {
      pipes[(*pipe_count)++] = _q_fd[index].handle;
    } else if (func->kind == Q_FD_KIND_SOCKET) {
      sockets[(*socket_count)++] = _q_fd[index].handle;
    } else {
      // A standard stream or file has no place in either array; it is reported and left out.
      q_sal_assert_text("0");
    }
    if (*pipe_count > p_max) q_sal_assert_text("*pipe_cnt <= p_max");
    if (*socket_count > s_max) q_sal_assert_text("*sock_cnt <= s_max");
    // The scan ends as soon as either array is full, even if the other has room, so the next store
    // can never run past an end. With room for 2 sockets, the second one stored stops it, and
    // pipes on higher descriptors are not listed.
    if (*pipe_count >= p_max || *socket_count >= s_max) break;
  }
  unlock();
}

// Searches from slot 0 up and returns the lowest descriptor in use with this handle. An unknown
// handle reports an assertion and gives -1.
int q_vxworks_fd_object2fd(intptr_t handle) {
  if (!_lock) q_sal_assert_text("_lock");
  if (handle == 0) {
    q_sal_assert_text("object");
    return -1;   // free slots hold 0: none of them is that object
  }
  // Before initialisation there is no semaphore to wait on, so the search then runs without it.
  if (_lock) lock();
  int found = -1;
  for (int i = 0; i < Q_FD_SETSIZE; ++i) {
    if (_q_fd[i].func && _q_fd[i].handle == handle) {
      found = i;
      break;
    }
  }
  if (_lock) unlock();
  if (found < 0) q_sal_assert_text("0");
  return found;
}

// Returns 0, which a reader takes as end of file, not as an error.
int _q_std_read(int fd, void* /*buffer*/, int /*count*/) {
  if (fd != 0 && fd != 1) q_sal_assert_text("fd >= 0 && fd < 2");
  q_sal_assert_text("0");
  return 0;
}

// The result is the number of characters printed, which may be below count: "abc" and its NUL with
// a count of 10 prints and returns 3.
int _q_std_write(int fd, const void* text, int count) {
  if (fd != 0 && fd != 1) q_sal_assert_text("fd >= 0 && fd < 2");
  if (!text || count <= 0) return 0;
  // plain text up to its NUL, never past the count given
  size_t n = ::strnlen(static_cast<const char*>(text), size_t(count));
  vx::write_console(static_cast<const char*>(text), n);
  return int(n);
}

int _q_std_close(int /*fd*/) {
  q_sal_assert_text("0");
  return -1;
}

int _q_std_ioctl(int /*fd*/, int /*request*/, intptr_t /*argument*/) {
  q_sal_assert_text("0");
  return -1;
}
