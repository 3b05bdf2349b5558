// The save, recovery, load and deletion of a personal store file, and the
// ID managers of the stores.
#include "app_lib/xol-app-pbook/q_app_store.h"

#include <cstdarg>
#include <cstring>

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

// Creates an empty file: the ".bak" of a store that was not yet on the volume.
bool create_empty(const std::string& path) {
  int fd = q_io_fs_open(path.c_str(), kSaveFlags, kSaveMode);
  if (fd < 0) return false;
  return q_io_fs_close(fd) == 0;
}
}  // namespace

std::string q_app_store_bak_path(const char* dat) { return with_ext(dat, ".bak"); }
std::string q_app_store_bad_path(const char* dat) { return with_ext(dat, ".bad"); }

int q_app_store_save(const char* dat, const char* magic, const uint8_t* body, int body_size, uint32_t stamp) {
  if (!q_assert(dat && magic && body && body_size >= 0)) return -1;
  std::string bak = q_app_store_bak_path(dat);
  if (!exists(bak)) {
    // the volume refuses a rename onto an existing name, so a ".bak" kept
    // from a failed save is never replaced by a half-written ".dat"
    bool moved = exists(dat) ? q_io_fs_rename(dat, bak.c_str()) == 0 : create_empty(bak);
    if (!moved) {
      q_assert_text("save: the previous file could not be kept");
      return -1;
    }
  }
  int fd = q_io_fs_open(dat, kSaveFlags, kSaveMode);
  if (fd < 0) {
    q_assert_text("fd >= 0");
    return -1;
  }
  uint8_t header[Q_APP_STORE_HEADER] = {(uint8_t)magic[0], (uint8_t)magic[1], (uint8_t)magic[2],
                                        Q_APP_STORE_VERSION, 0, 0, 0, 0};
  q_put_be32(header + 4, stamp);
  bool ok = q_io_fs_lseek(fd, 0, 0) == 0;
  if (ok) ok = q_io_fs_write_all(fd, header, sizeof header);
  if (ok) ok = q_io_fs_write_all(fd, body, body_size);
  if (q_io_fs_close(fd) != 0) ok = false;
  if (!ok) {
    q_assert_text("save: the file was not written whole");
    return -1;
  }
  if (q_io_fs_unlink(bak.c_str()) != 0) {
    // the next open would put the older ".bak" back: report the save failed
    q_assert_text("save: the previous file could not be deleted");
    return -1;
  }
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

int q_app_store_recover(const char* dat) {
  std::string bak = q_app_store_bak_path(dat);
  if (exists(bak)) {
    if (exists(dat)) q_io_fs_unlink(dat);
    if (size_of(bak) == 0) q_io_fs_unlink(bak.c_str());   // there was no store before that save
    else q_io_fs_rename(bak.c_str(), dat);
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
