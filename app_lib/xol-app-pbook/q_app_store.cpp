// The save, recovery, load and deletion of a personal store file, and the
// ID managers of the stores.
#include "app_lib/xol-app-pbook/q_app_store.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// write-only, created, synchronous writes; never truncated: the ".dat" was
// just moved aside, or is rewritten over its whole length
constexpr int kSaveFlags = Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_SYNC;
constexpr int kSaveMode = 0600;

std::string with_ext(const char* dat, const char* ext) {
  std::string s(dat ? dat : "");
  size_t dot = s.rfind('.');
  size_t slash = s.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
  return s + ext;
}

bool exists(const std::string& path) { return q_io_com_is_file(path.c_str()) == 1; }

int64_t size_of(const std::string& path) {
  QIoStat st{};
  if (q_io_fs_stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

// Writes the header and the body from the start of path; true when all of
// it was written and the file closed.
bool write_whole(const char* path, int flags, const uint8_t* header, const uint8_t* body, int body_size) {
  int fd = q_io_fs_open(path, flags, kSaveMode);
  if (fd < 0) return false;
  bool ok = q_io_fs_lseek(fd, 0, 0) == 0;
  if (ok) ok = q_io_fs_write_all(fd, header, Q_APP_STORE_HEADER);   // checked: a torn header is no store
  if (ok) ok = q_io_fs_write_all(fd, body, body_size);
  if (q_io_fs_close(fd) != 0) ok = false;
  return ok;
}

// Whether path holds a whole store of that magic: its header and at least
// the whole body; the image read into *image.
bool whole_store(const char* path, const char* magic, int body_size, std::vector<uint8_t>* image) {
  int64_t size = size_of(path);
  if (size < Q_APP_STORE_HEADER + body_size) return false;
  image->assign((size_t)(Q_APP_STORE_HEADER + body_size), 0);
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0600);
  if (fd < 0) return false;
  int n = q_io_fs_read_up_to(fd, image->data(), (int)image->size());
  q_io_fs_close(fd);
  return n == (int)image->size() && std::memcmp(image->data(), magic, 3) == 0 && (*image)[3] == Q_APP_STORE_VERSION;
}
}  // namespace

std::string q_app_store_bak_path(const char* dat) { return with_ext(dat, ".bak"); }

std::string q_app_store_new_path(const char* path) { return std::string(path ? path : "") + ".new"; }

void q_app_store_take_new(const char* path, int64_t whole_size) {
  std::string fresh = q_app_store_new_path(path);
  if (!exists(fresh)) return;
  if (!exists(path) && size_of(fresh) >= whole_size) q_io_fs_rename(fresh.c_str(), path);
  else q_io_fs_unlink(fresh.c_str());
}

int q_app_store_replace(const char* path) {
  std::string fresh = q_app_store_new_path(path);
  if (exists(path) && q_io_fs_unlink(path) != 0) return 0;
  return q_io_fs_rename(fresh.c_str(), path) == 0 ? 1 : 0;
}
std::string q_app_store_bad_path(const char* dat) { return with_ext(dat, ".bad"); }

int q_app_store_save(const char* dat, const char* magic, const uint8_t* body, int body_size, uint32_t stamp) {
  if (!q_assert(dat && magic && body && body_size >= 0)) return -1;
  std::string bak = q_app_store_bak_path(dat);
  uint8_t header[Q_APP_STORE_HEADER] = {(uint8_t)magic[0], (uint8_t)magic[1], (uint8_t)magic[2],
                                        Q_APP_STORE_VERSION, 0, 0, 0, 0};
  q_put_be32(header + 4, stamp);
  // a ".bak" left by a failed save may be the only whole copy: it goes over
  // the ".dat" (or, torn, away) before a new one is written
  if (exists(bak)) {
    q_app_store_recover(dat, magic, body_size);
    if (exists(bak)) {
      q_assert_text("save: the .bak of a failed save could not be settled");
      return -1;
    }
  }
  // the new contents go whole into the ".bak" first: while the ".dat" is
  // rewritten, a whole ".bak" is what the next start takes
  if (!write_whole(bak.c_str(), kSaveFlags | Q_IO_O_TRUNC, header, body, body_size)) {
    q_assert_text("save: the .bak was not written whole");
    return -1;
  }
  if (!write_whole(dat, kSaveFlags, header, body, body_size)) {
    q_assert_text("save: the file was not written whole");
    return -1;
  }
  // a ".bak" left now holds what the ".dat" holds
  if (q_io_fs_unlink(bak.c_str()) != 0) q_assert_text("save: the .bak could not be deleted");
  return 0;
}

uint32_t q_app_store_stamp(const char* path) {
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0600);
  if (fd < 0) return 0;
  uint8_t header[Q_APP_STORE_HEADER] = {};
  int n = q_io_fs_read_up_to(fd, header, sizeof header);
  q_io_fs_close(fd);
  return n == (int)sizeof header ? q_be32(header + 4) : 0;
}

int q_app_store_recover(const char* dat, const char* magic, int body_size) {
  std::string bak = q_app_store_bak_path(dat);
  if (exists(bak)) {
    std::vector<uint8_t> image;
    if (whole_store(bak.c_str(), magic, body_size, &image)) {
      // a save that had written its ".bak": those are the store's contents
      int fd = q_io_fs_open(dat, kSaveFlags, kSaveMode);
      bool ok = fd >= 0 && q_io_fs_lseek(fd, 0, 0) == 0 && q_io_fs_write_all(fd, image.data(), (int)image.size());
      if (fd >= 0 && q_io_fs_close(fd) != 0) ok = false;
      if (!ok) {
        q_assert_text("recover: the .dat could not be written");
        return exists(dat) ? 1 : 0;
      }
    }
    // otherwise the save was cut inside its ".bak" and the ".dat" is whole
    q_io_fs_unlink(bak.c_str());
  }
  return exists(dat) ? 1 : 0;
}

int q_app_store_load(const char* path, const char* magic, uint8_t* body, int body_size,
                     const char* mismatch, int* got) {
  if (got) *got = 0;
  if (!q_assert(path && magic && body && body_size >= 0)) return -1;
  std::memset(body, 0, (size_t)body_size);
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0600);
  if (fd < 0) {
    q_assert_text("fd >= 0");
    return -1;
  }
  if (q_io_fs_lseek(fd, 0, 0) != 0) {
    q_io_fs_close(fd);
    q_assert_text("lseek");
    return -1;
  }
  uint8_t header[Q_APP_STORE_HEADER] = {};
  int h = q_io_fs_read_up_to(fd, header, sizeof header);
  if (h != (int)sizeof header || std::memcmp(header, magic, 3) != 0 || header[3] != Q_APP_STORE_VERSION) {
    q_io_fs_close(fd);
    // set aside rather than deleted: the user's data stays on the volume
    std::string bad = q_app_store_bad_path(path);
    if (exists(bad)) q_io_fs_unlink(bad.c_str());
    if (q_io_fs_rename(path, bad.c_str()) != 0) q_io_fs_unlink(path);
    if (mismatch) vx::printf("%s", mismatch);
    return -2;
  }
  int n = q_io_fs_read_up_to(fd, body, body_size);
  q_io_fs_close(fd);
  if (n < 0) {
    q_assert_text("read");
    return -1;
  }
  if (got) *got = n;
  return 0;
}

int q_app_store_remove(const char* dat) {
  int r = 0;
  std::string bak = q_app_store_bak_path(dat);
  if (exists(dat) && q_io_fs_unlink(dat) != 0) r = -1;
  if (exists(bak) && q_io_fs_unlink(bak.c_str()) != 0) r = -1;
  return r;
}

int q_app_id_mark(QAppIdMgr* m, int id) {
  if (id >= 0 && id < m->size) m->used[id] = 1;
  return 0;
}

int q_app_id_get(QAppIdMgr* m) {
  for (int i = 0; i < m->size; ++i) {
    if (!m->used[i]) {
      m->used[i] = 1;
      return i;
    }
  }
  return -1;
}

int q_app_id_restore(QAppIdMgr* m, int id) {
  if (id >= 0 && id < m->size) m->used[id] = 0;
  return 0;
}

void q_app_id_nullify(QAppIdMgr* m) { std::memset(m->used, 0, sizeof m->used); }

void q_trace(const char* format, ...) {
  if (q_mesgs_get_cur_level(0) < 2) return;
  va_list ap;
  va_start(ap, format);
  q_mesgs_log(0, 4, format, ap);
  va_end(ap);
}
