// The ANSI-like FILE layer of the operating system over its descriptors.
// Streams are unbuffered (every call reaches the volume at once, so a power
// cut loses no more than the call in progress); a line read steps the file
// position back behind the line, so reads and writes may alternate freely.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "vx_fs.h"
#include "vxworks.h"

namespace vx {
struct FILE {
  int fd = -1;
  bool append = false;
  bool eof = false;
};
}  // namespace vx

namespace {
// Every stream alive, so that a stream the firmware never closed is still
// reachable (its descriptor goes at the next reboot).
std::mutex g_mx;
std::set<vx::FILE*>& streams() {
  static auto* s = new std::set<vx::FILE*>;
  return *s;
}
bool live(vx::FILE* f) {
  std::lock_guard<std::mutex> lk(g_mx);
  return f && streams().count(f) != 0;
}
int bad_stream() {
  errnoSet(EBADF);
  return -1;
}
}  // namespace

namespace vx {

FILE* fopen(const char* path, const char* mode) {
  if (!mode) { errnoSet(EINVAL); return nullptr; }
  bool plus = false, append = false;
  int kind = mode[0];
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') plus = true;
    else if (*m != 'b') { errnoSet(EINVAL); return nullptr; }
  }
  int flags;
  switch (kind) {
    case 'r': flags = plus ? VX_O_RDWR : VX_O_RDONLY; break;
    case 'w': flags = (plus ? VX_O_RDWR : VX_O_WRONLY) | VX_O_CREAT | VX_O_TRUNC; break;
    case 'a': flags = (plus ? VX_O_RDWR : VX_O_WRONLY) | VX_O_CREAT; append = true; break;
    default: errnoSet(EINVAL); return nullptr;
  }
  int fd = vx::open(path, flags, 0644);
  if (fd < 0) return nullptr;
  auto* f = new FILE;
  f->fd = fd;
  f->append = append;
  std::lock_guard<std::mutex> lk(g_mx);
  streams().insert(f);
  return f;
}

int fclose(FILE* f) {
  {
    std::lock_guard<std::mutex> lk(g_mx);
    if (!f || !streams().erase(f)) return bad_stream();
  }
  int r = vx::fs_close(f->fd);
  delete f;
  return r;
}

char* fgets(char* buffer, int size, FILE* f) {
  if (!live(f) || !buffer || size <= 0) { bad_stream(); return nullptr; }
  int got = 0;
  while (got < size - 1) {
    char chunk[256];
    int want = size - 1 - got;
    if (want > int(sizeof chunk)) want = int(sizeof chunk);
    int n = vx::read(f->fd, chunk, size_t(want));
    if (n <= 0) {
      if (n == 0) f->eof = true;
      break;
    }
    const char* nl = static_cast<const char*>(std::memchr(chunk, '\n', size_t(n)));
    int take = nl ? int(nl - chunk) + 1 : n;
    std::memcpy(buffer + got, chunk, size_t(take));
    got += take;
    if (nl) {
      if (take < n) vx::lseek(f->fd, long(take - n), VX_SEEK_CUR);   // give back what follows the line
      break;
    }
  }
  if (got == 0) return nullptr;
  buffer[got] = 0;
  return buffer;
}

namespace {
int write_all(FILE* f, const void* data, size_t n) {
  if (f->append && vx::lseek(f->fd, 0, VX_SEEK_END) < 0) return -1;
  size_t done = 0;
  while (done < n) {
    int w = vx::write(f->fd, static_cast<const char*>(data) + done, n - done);
    if (w <= 0) return done ? int(done) : -1;
    done += size_t(w);
  }
  return int(done);
}
}  // namespace

int fputs(const char* text, FILE* f) {
  if (!live(f) || !text) return bad_stream();
  size_t n = std::strlen(text);
  if (n == 0) return 0;
  return write_all(f, text, n) == int(n) ? 0 : -1;
}

int vfprintf(FILE* f, const char* format, va_list ap) {
  if (!live(f) || !format) return bad_stream();
  va_list aq;
  va_copy(aq, ap);
  int n = std::vsnprintf(nullptr, 0, format, aq);
  va_end(aq);
  if (n < 0) return -1;
  std::vector<char> buf(size_t(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, ap);
  if (n == 0) return 0;
  return write_all(f, buf.data(), size_t(n)) == n ? n : -1;
}

int fprintf(FILE* f, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vfprintf(f, format, ap);
  va_end(ap);
  return r;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* f) {
  if (!live(f) || !buffer) { bad_stream(); return 0; }
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) { errnoSet(EINVAL); return 0; }
  size_t total = size * count, done = 0;
  while (done < total) {
    int n = vx::read(f->fd, static_cast<char*>(buffer) + done, total - done);
    if (n <= 0) {
      if (n == 0) f->eof = true;
      break;
    }
    done += size_t(n);
  }
  return done / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f) {
  if (!live(f) || !buffer) { bad_stream(); return 0; }
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) { errnoSet(EINVAL); return 0; }
  int w = write_all(f, buffer, size * count);
  return w <= 0 ? 0 : size_t(w) / size;
}

int fflush(FILE* f) {
  if (f && !live(f)) return bad_stream();
  return 0;   // nothing is held back: every call has reached the volume
}

int feof(FILE* f) { return live(f) && f->eof ? 1 : 0; }

int fileno(FILE* f) { return live(f) ? f->fd : bad_stream(); }

}  // namespace vx
