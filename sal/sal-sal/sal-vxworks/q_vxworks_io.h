// File access of the core library, the call manager and the graphical
// applications: the q_io_fs_* functions over the operating system's own
// descriptors on the flash volume /configs (the string database, the INI
// files, the personal stores, images and ring tones all go through them),
// with a mode-text opener, bounded formatted output, a line reader, an
// existence test and two clocks for measuring intervals.
//
// Beside them, the q descriptor table of 64 slots that maps a small q
// descriptor to an operating-system handle and a table of operations; it is
// initialised at start-up and otherwise reached from the target shell.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "vx_fs.h"

// Open flags passed to the operating system (its own values).
constexpr int Q_IO_O_RDONLY = vx::VX_O_RDONLY;
constexpr int Q_IO_O_WRONLY = vx::VX_O_WRONLY;
constexpr int Q_IO_O_RDWR = vx::VX_O_RDWR;
constexpr int Q_IO_O_CREAT = vx::VX_O_CREAT;
constexpr int Q_IO_O_TRUNC = vx::VX_O_TRUNC;
constexpr int Q_IO_O_SYNC = vx::VX_O_SYNC;

typedef vx::FileStat QIoStat;
typedef vx::DIR QIoDir;
typedef vx::dirent QIoDirent;

// ---- files ----
const char* q_io_fs_convname(const char* path);   // the path unchanged
int q_io_fs_open(const char* path, int flags, int mode);
int q_io_fs_rename(const char* old_path, const char* new_path);
int q_io_fs_unlink(const char* path);
int q_io_fs_mkdir(const char* path);  // 0, or -1 (also when it exists)
int q_io_fs_stat(const char* path, QIoStat* status);
// A descriptor of -1 returns -1 without calling the operating system.
int q_io_fs_read(int fd, void* buffer, int count);
int q_io_fs_write(int fd, const void* buffer, int count);
long q_io_fs_lseek(int fd, long offset, int whence);
// Writes all count bytes, again after a short write; false when the file
// takes no more.
bool q_io_fs_write_all(int fd, const void* buffer, int count);
// Reads until count bytes came or the file ends; the number read (0 on an
// error before the first byte).
int q_io_fs_read_up_to(int fd, void* buffer, int count);
int q_io_fs_ioctl(int fd, int request, intptr_t argument);
int q_io_fs_close(int fd);
QIoDir* q_io_fs_open_dir(const char* path);
QIoDirent* q_io_fs_read_dir(QIoDir* directory);
int q_io_fs_close_dir(QIoDir* directory);
// Opens by a mode text: 'r' read, 'w' write (created, never truncated);
// returns the descriptor, or 0 when the file cannot be opened.
int q_io_fs_fopen(const char* path, const char* mode);
// Formats (at most 299 characters) and writes; the formatted length.
int q_io_fs_fprintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats (at most 499 characters) into buffer of size bytes; the formatted length.
int _q_vsnprintf(char* buffer, int size, const char* format, va_list argument_list);
// One line of the file (q_read_line); buffer, or null when nothing was read.
char* _q_fgets(char* buffer, int size, int fd);
// The line reader lies in the core library above this layer (q_read_line):
// it is handed down through q_sal_services_register
// (common/common-qlib/core/q_sal_services.h). Until then _q_fgets reports the
// assertion "q_read_line" and reads nothing.
void q_vxworks_io_register_line_reader(int (*read_line)(int fd, char* buffer, int size));
// 1 when the path opens read-only, else 0.
int q_io_com_is_file(const char* path);

// ---- clocks for intervals (the operating system's clock, no wall-clock offset) ----
struct QTimeval {
  int32_t tv_sec;
  int32_t tv_usec;
};
// Fills time with the real-time clock; zone is ignored; 0.
int gettimeofday(QTimeval* time, void* zone);
// The real-time clock in milliseconds, in 32 bits (it wraps after about 49.7
// days); also kept in current_timet_time.
uint32_t get_current_timet_time();
extern uint32_t current_timet_time;

// ---- the q descriptor table ----
constexpr int Q_FD_SETSIZE = 64;
constexpr int Q_FD_KIND_FILE = 0;     // standard stream or file
constexpr int Q_FD_KIND_PIPE = 2;
constexpr int Q_FD_KIND_SOCKET = 3;

struct tagQFdFunc {
  int32_t kind;
  int (*read)(int fd, void* buffer, int count);
  int (*write)(int fd, const void* buffer, int count);
  int (*close)(int fd);
  int (*ioctl)(int fd, int request, intptr_t argument);
};
struct tagQFd {
  intptr_t handle;            // the operating-system descriptor or object; -1 or 0 when free
  const tagQFdFunc* func;     // null when the slot is free
};

extern tagQFd _q_fd[Q_FD_SETSIZE];
extern const tagQFdFunc _file_fd;
extern int _q_fd_first;

int q_vxworks_fd_init();
int q_vxworks_fd_alloc(intptr_t handle, const tagQFdFunc* func);
int q_vxworks_fd_free(int fd);
intptr_t q_vxworks_get_real_fd(int fd);
int q_vxworks_io_debug_read(int fd, void* buffer, int count);
int q_vxworks_io_debug_write(int fd, const void* buffer, int count);
int q_vxworks_io_debug_ioctl(int fd, int request, intptr_t argument);
int q_vxworks_io_debug_close(int fd);
// fds: a set of 64 bits, descriptor d is bit d % 32 of word d / 32. The counts
// hold the capacities on entry and the numbers stored on return.
void q_vxworks_fd_fd2objects(int max, const uint32_t fds[2], intptr_t* sockets, int* socket_count,
                             intptr_t* pipes, int* pipe_count);
int q_vxworks_fd_object2fd(intptr_t handle);

int _q_std_read(int fd, void* buffer, int count);
int _q_std_write(int fd, const void* text, int count);
int _q_std_close(int fd);
int _q_std_ioctl(int fd, int request, intptr_t argument);

// Back to the power-on state (the table forgotten, its lock not yet made),
// for a reboot of the simulated target inside one process and for tests.
void q_vxworks_fd_power_on_reset();
