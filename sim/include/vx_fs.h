// The operating system's file interface as the firmware calls it (namespace
// vx, clear of the host's names): descriptors, directories, the wildcard
// delete, and the ANSI-like FILE layer, all on the flash volume "/configs".
// Paths outside "/configs" are refused with ENODEV, a ".." component with
// EACCES; names are looked up without regard to case, as on the FAT volume.
// Error numbers (errnoGet) are the host's errno values (ENOENT, ENOSPC ...).
//
// File descriptors share one space with the sockets: fs_close, fs_ioctl, read
// and write take either kind and hand sockets to the socket layer.
#pragma once
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vx {

// Open flags, the target's own values.
constexpr int VX_O_RDONLY = 0x0;
constexpr int VX_O_WRONLY = 0x1;
constexpr int VX_O_RDWR = 0x2;
constexpr int VX_O_ACCMODE = 0x3;
constexpr int VX_O_CREAT = 0x200;
constexpr int VX_O_TRUNC = 0x400;
constexpr int VX_O_SYNC = 0x2000;

// lseek origins
constexpr int VX_SEEK_SET = 0;
constexpr int VX_SEEK_CUR = 1;
constexpr int VX_SEEK_END = 2;

// ioctl requests of the file system
constexpr int FIODISKFORMAT = 5;    // makes the whole volume empty

// The volume's device name.
constexpr const char* kConfigsDevice = "/configs";

// ---- descriptors ----
int open(const char* path, int flags, int mode);
int read(int fd, void* buffer, size_t count);
int write(int fd, const void* buffer, size_t count);
long lseek(int fd, long offset, int whence);
int fs_close(int fd);
int fs_ioctl(int fd, int request, intptr_t argument);
int fsync(int fd);

// ---- names ----
struct FileStat {
  int64_t st_size = 0;
  int st_mode = 0;       // kModeDir or kModeReg
  int64_t st_modified = 0;   // seconds, as the volume keeps them
};
constexpr int kModeDir = 0x4000;
constexpr int kModeReg = 0x8000;
inline bool stat_is_dir(const FileStat& s) { return (s.st_mode & kModeDir) != 0; }

int stat(const char* path, FileStat* out);
int fstat(int fd, FileStat* out);
int rename(const char* old_path, const char* new_path);
int unlink(const char* path);        // files
int mkdir(const char* path);
int rmdir(const char* path);
// Deletes the files named by a path whose last component may hold '*' and
// '?' (matched without regard to case); a named directory goes with
// everything below it. 0 when all went, -1 otherwise (nothing named and no
// wildcard: ENOENT).
int xdelete(const char* pattern);
// The current directory for relative paths ("/configs" at power-on).
int cd(const char* path);
const char* getcwd(char* buffer, size_t size);
// Size and free space of the volume that holds `path`.
int fs_space(const char* path, uint64_t* total_bytes, uint64_t* free_bytes);

// ---- directories ----
struct dirent {
  char d_name[256];
};
struct DIR;
DIR* opendir(const char* path);
dirent* readdir(DIR* dir);        // null at the end; "." and ".." are not listed
int closedir(DIR* dir);

// ---- the FILE layer ----
// Modes "r", "r+", "w", "w+", "a", "a+" ('b' is ignored): "w" creates or
// empties the file, "a" writes at the end of the file.
struct FILE;
FILE* fopen(const char* path, const char* mode);
int fclose(FILE* f);
char* fgets(char* buffer, int size, FILE* f);
int fputs(const char* text, FILE* f);
int fprintf(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* f, const char* format, va_list ap);
size_t fread(void* buffer, size_t size, size_t count, FILE* f);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f);
int fflush(FILE* f);
int feof(FILE* f);
int fileno(FILE* f);

}  // namespace vx
