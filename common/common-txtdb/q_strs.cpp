// The string database: loading /configs/qstr.bin into memory, checking
// every length and offset of it against the file's size, and switching the
// 760 string pointers between its languages. A file that does not hold
// together leaves the database empty (every text "(Null)") with a console
// line that says why; nothing in it can make a reader run past the image.
#include "common/common-txtdb/q_strs.h"

#include <cstdio>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

tagQStrDb* qsdb;

namespace {

// Readers in every task take no lock: the database pointer and each string
// pointer are read with acquire and written with release (the writers hold
// the task lock), so a reader sees a whole text of the old or the new
// language, never a torn pointer.
tagQStrDb* db_now() { return __atomic_load_n(&qsdb, __ATOMIC_ACQUIRE); }
void db_publish(tagQStrDb* db) { __atomic_store_n(&qsdb, db, __ATOMIC_RELEASE); }

const char kPath[] = "/configs/qstr.bin";
const char kNull[] = "(Null)";
const char kMagic[4] = {'Q', 'S', 'T', 'R'};
constexpr int kFirstRead = 56;              // the header and room for two language entries
constexpr uint64_t kMaxFile = 4u << 20;     // far more than 11 languages of 760 texts need

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void say_refused(const char* why) {
  vx::printf("[STRDB] %s refused: %s; every text reads (Null)\n", kPath, why);
}

// The header's own checks (magic, string count, language count); null when
// they pass, else the reason. `report` raises the assertions of the checks.
const char* header_problem(const uint8_t* h, size_t n, bool report) {
  if (n < size_t(Q_STRDB_HEADER_SIZE)) return "shorter than its header";
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return "it does not start with QSTR";
  if (le16(h + 6) != Q_MAX_STRDB_NUM) {
    if (report) q_assert_text("db.max_str == Q_MAX_STRDB_NUM");
    return "its string count is not 760";
  }
  uint16_t languages = le16(h + 4);
  if (languages > Q_MAX_STRDB_LANGUAGE) {
    if (report) q_assert_text("db.max_language <= 11");
    return "it names more than 11 languages";
  }
  if (languages == 0) return "it names no language";
  return nullptr;
}

// Checks the whole image against its size and turns the header's language
// count and the numbers of every language entry into the processor's order.
// Null when the image holds together, else the reason.
const char* check_image(uint8_t* img, size_t size, bool report) {
  if (const char* why = header_problem(img, size, report)) return why;
  uint16_t languages = le16(img + 4);
  uint64_t table_end = Q_STRDB_HEADER_SIZE + uint64_t(Q_STRDB_LANG_SIZE) * languages;
  if (table_end > size) return "its language table runs past the end of the file";
  for (int i = 0; i < languages; ++i) {
    const uint8_t* e = img + Q_STRDB_HEADER_SIZE + Q_STRDB_LANG_SIZE * i;
    uint64_t len = le32(e), off = le32(e + 4);
    if (off < table_end) return "a string block overlaps the language table";
    if (off + len > size) return "a string block runs past the end of the file";
    // the last string of a block ends inside it, so no text runs on
    if (len > 0 && img[off + len - 1] != 0) return "a string block does not end with a zero byte";
  }
  for (int i = 0; i < languages; ++i) {
    uint8_t* e = img + Q_STRDB_HEADER_SIZE + Q_STRDB_LANG_SIZE * i;
    uint32_t len = le32(e), off = le32(e + 4);
    uint16_t id = le16(e + 8);
    std::memcpy(e, &len, sizeof len);
    std::memcpy(e + 4, &off, sizeof off);
    std::memcpy(e + 8, &id, sizeof id);
    e[Q_STRDB_LANG_SIZE - 1] = 0;   // the name is read as a terminated text
  }
  std::memcpy(img + 4, &languages, sizeof languages);
  return nullptr;
}

tagQStrDb* new_context(uint64_t size) {
  // one zeroed block: the context, the image and a spare zero byte
  auto* db = static_cast<tagQStrDb*>(q_malloc_bzero(sizeof(tagQStrDb) + size_t(size) + 1));
  if (!db) return nullptr;
  db->image = reinterpret_cast<uint8_t*>(db + 1);
  db->fd = -1;
  return db;
}

int install(tagQStrDb* db) {
  db_publish(db);
  const QStrDbInfo* info = q_strs_get_info();
  q_strs_change_language(info->lang[0].id);
  return 0;
}

}  // namespace

int q_strs_init() {
  if (db_now()) return 0;
  int fd = q_io_fs_open(kPath, Q_IO_O_RDONLY, 0);
  if (fd < 0) {
    vx::printf("[STRDB] no %s: every text reads (Null)\n", kPath);
    return -1;
  }
  uint8_t head[kFirstRead];
  int n = q_io_fs_read(fd, head, kFirstRead);
  if (const char* why = header_problem(head, n < 0 ? 0 : size_t(n), true)) {
    q_io_fs_close(fd);
    say_refused(why);
    return -1;
  }
  QIoStat st;
  if (q_io_fs_stat(kPath, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > kMaxFile) {
    q_io_fs_close(fd);
    say_refused("its size cannot be taken or is too large");
    return -1;
  }
  uint64_t size = uint64_t(st.st_size);
  tagQStrDb* db = new_context(size);
  if (!db) {
    q_io_fs_close(fd);
    say_refused("no memory for it");
    return -1;
  }
  uint64_t got = 0;
  q_io_fs_lseek(fd, 0, vx::VX_SEEK_SET);
  while (got < size) {
    int r = q_io_fs_read(fd, db->image + got, int(size - got));
    if (r <= 0) break;
    got += uint64_t(r);
  }
  const char* why = got != size ? "it could not be read whole" : check_image(db->image, size, false);
  if (why) {
    q_free(db);
    q_io_fs_close(fd);
    say_refused(why);
    return -1;
  }
  db->fd = fd;   // the file stays open for the run
  return install(db);
}

const char* q_strs_file_problem(const char* path) {
  if (!path) return "no file named";
  QIoStat st;
  if (q_io_fs_stat(path, &st) != 0 || st.st_size < 0) return "its size cannot be taken";
  if (uint64_t(st.st_size) > kMaxFile) return "it is too large";
  const size_t size = size_t(st.st_size);
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return "it cannot be opened";
  auto* img = static_cast<uint8_t*>(q_malloc_bzero(size + 1));
  if (!img) {
    q_io_fs_close(fd);
    return "no memory for it";
  }
  size_t got = 0;
  while (got < size) {
    int r = q_io_fs_read(fd, img + got, int(size - got));
    if (r <= 0) break;
    got += size_t(r);
  }
  q_io_fs_close(fd);
  const char* why = got != size ? "it could not be read whole" : check_image(img, size, false);
  q_free(img);
  return why;
}

int q_strs_init_from_bytes(const void* data, size_t size) {
  if (db_now()) return 0;
  if (!data || size > kMaxFile) {
    say_refused("no bytes, or too many");
    return -1;
  }
  tagQStrDb* db = new_context(size);
  if (!db) return -1;
  std::memcpy(db->image, data, size);
  if (const char* why = check_image(db->image, size, true)) {
    q_free(db);
    say_refused(why);
    return -1;
  }
  return install(db);
}

const char* _q_strs_get(int id) {
  tagQStrDb* db = db_now();
  if (!db || id < 0 || id >= Q_MAX_STRDB_NUM) return kNull;
  const char* text = __atomic_load_n(&db->str[id], __ATOMIC_ACQUIRE);
  return text ? text : kNull;
}

bool q_strs_has_text(int id) {
  const char* text = _q_strs_get(id);
  if (!text || !*text || std::strcmp(text, kNull) == 0) return false;
  // the builder's stand-in for an id that no language gives a text
  char stand_in[24];
  std::snprintf(stand_in, sizeof stand_in, "(str %d)", id);
  return std::strcmp(text, stand_in) != 0;
}

int q_strs_change_language(int id) {
  tagQStrDb* db = db_now();
  if (!db) return -1;
  QStrDbInfo* info = reinterpret_cast<QStrDbInfo*>(db->image);
  QLangInfo* e = nullptr;
  for (int i = 0; i < info->max_language; ++i) {
    if (int(info->lang[i].id) == id) {
      e = &info->lang[i];
      break;
    }
  }
  if (!e) return -1;
  q_vxworks_task_lock();
  if (e == db->cur) {
    q_vxworks_task_unlock();
    return 0;
  }
  const char* p = reinterpret_cast<const char*>(db->image) + e->offset;
  const char* end = p + e->len;
  int n = 0;
  while (n < Q_MAX_STRDB_NUM && p < end) {
    if (*p == 0) q_assert_text("*str");   // an empty text is used as it is
    __atomic_store_n(&db->str[n++], p, __ATOMIC_RELEASE);
    const void* z = std::memchr(p, 0, size_t(end - p));
    if (!z) break;   // not reached: every block ends with a zero byte
    p = static_cast<const char*>(z) + 1;
  }
  db->cur = e;
  for (int i = 0; i < db->_cur_pfn; ++i) db->cb[i].pfn(e, db->cb[i].arg);
  q_vxworks_task_unlock();
  return 0;
}

int q_strs_add_chg_callback(QStrsChangeCb function, void* argument) {
  tagQStrDb* db = db_now();
  if (!function || !db) return -1;
  q_vxworks_task_lock();   // a switch in another task walks the table
  if (db->_cur_pfn >= Q_STRDB_MAX_CALLBACK) {
    q_vxworks_task_unlock();
    q_assert_text("qsdb->_cur_pfn < _MAX_CALLBACK");
    return -1;
  }
  db->cb[db->_cur_pfn].pfn = function;
  db->cb[db->_cur_pfn].arg = argument;
  ++db->_cur_pfn;
  q_vxworks_task_unlock();
  return 0;
}

const QStrDbInfo* q_strs_get_info() {
  tagQStrDb* db = db_now();
  return db ? reinterpret_cast<const QStrDbInfo*>(db->image) : nullptr;
}

void q_strs_power_on_reset() {
  tagQStrDb* db = db_now();
  db_publish(nullptr);
  if (db) q_free(db);
}
