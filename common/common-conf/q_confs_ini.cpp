// The INI files of the configuration tree: the reader with its merge rules
// (the '!' reset and '*' force prefixes, TRUE/FALSE, integers in any base),
// the writer of the changed entries in CR LF lines, the save through a
// temporary file that is renamed over the old one, and the start-up
// sequence that merges the one-shot files system.ini and user.ini into
// /configs/internal.ini.
//
// A save survives a power cut: the new text goes to <file>_b first, the old
// file is deleted only once that is complete, and a start-up that finds
// only the temporary file takes it when it is complete (the writer ends every
// file with an empty line, so a torn one is recognised).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/util/q_miscell.h"
#include "common/common-qlib/util/q_strings.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/boot.h"

Q_TRACE_UNIT(Q_MOD_CFG);

// the tree's own power-on reset (q_confs.cpp)
void q_confs_power_on_reset_tree();

namespace {

const char kDir[] = "/configs/";
const char kInternal[] = "internal";
const char kIni[] = "ini";
const char kSystemIni[] = "system.ini";
const char kUserIni[] = "user.ini";

constexpr int kLineSize = 200;        // a line holds at most 199 characters
constexpr int kPathSize = 128;
constexpr int kEntrySize = 200;       // one entry's text as the writer builds it
constexpr int kSaveSize = 8192;
constexpr int kMaxEmpty = 100;        // entries recorded by a load in mode 1

// reader state: the current section carries over between lines and files
int g_section = -1;
struct EmptyRecord {
  int count;
  int uid[kMaxEmpty];
  bool was_default[kMaxEmpty];
};
EmptyRecord g_empty;

bool g_init_done;
bool g_write_failed;   // a write of the current save did not reach the volume

bool at_default(int uid) {
  uint32_t st = confs_ent[uid].flags & Q_CONFS_STATE_MASK;
  return st == Q_CONFS_ST_DEFAULT || st == Q_CONFS_ST_RESET_DUE;
}

// Mode 1: whether the entry was at its default when the load first met it.
bool mode1_allows(int uid) {
  for (int i = 0; i < g_empty.count; ++i)
    if (g_empty.uid[i] == uid) return g_empty.was_default[i];
  bool d = at_default(uid);
  if (g_empty.count < kMaxEmpty) {
    g_empty.uid[g_empty.count] = uid;
    g_empty.was_default[g_empty.count] = d;
    ++g_empty.count;
  }
  return d;
}

bool path_of(char* out, const char* name, const char* ext) {
  int n = ext ? std::snprintf(out, kPathSize, "%s%s.%s", kDir, name ? name : "", ext)
              : std::snprintf(out, kPathSize, "%s%s", kDir, name ? name : "");
  return n > 0 && n < kPathSize;
}

bool temp_of(char* out, const char* path) {
  int n = std::snprintf(out, kPathSize, "%s_b", path);
  return n > 0 && n < kPathSize;
}

// Trims in place; an all-blank text becomes empty.
char* clip(char* s) {
  char* r = q_strclip(s, int(std::strlen(s)) + 1);
  if (r) return r;
  s[0] = 0;
  return s;
}

int32_t int_value(const char* v) {
  if (!std::strcmp(v, "TRUE")) return 1;
  if (!std::strcmp(v, "FALSE")) return 0;
  return static_cast<int32_t>(q_strtol(v, nullptr, 0));
}

int apply_value(int uid, const char* value, char prefix) {
  const tagQConfsEnt* e = &confs_ent[uid];
  bool is_text = (e->flags & Q_CONFS_F_STRING) != 0;
  // A text cut to the entry's maximum could end in blanks that the next
  // start-up would trim away: cut, then trim, so a saved value reads back
  // the same.
  char cut[kLineSize];
  if (is_text && e->max >= 0 && e->max < kLineSize && std::strlen(value) > size_t(e->max)) {
    std::memcpy(cut, value, size_t(e->max));
    cut[e->max] = 0;
    value = clip(cut);
  }
  intptr_t v = is_text ? reinterpret_cast<intptr_t>(value) : intptr_t(int_value(value));
  if (prefix == '!') {
    bool same;
    if (is_text) same = !std::strcmp(value, reinterpret_cast<const char*>(q_confs_get(uid)));
    else same = int32_t(v) == int32_t(q_confs_get(uid));
    if (!value[0] || same) q_confs_del(uid);
    return 0;
  }
  if (prefix == '*' || at_default(uid)) return q_confs_set(uid, v) < 0 ? -1 : 0;
  return 0;   // an entry already changed keeps its value
}

// One line of an INI file; 0 applied or ignored, -1 failed.
int parse_line(char* line, int mode) {
  char* p = line;
  while (*p && q_isspace(*p)) ++p;
  if (!*p || *p == ';' || *p == '#') return 0;
  if (*p == '[' && p[1] && std::strchr(p + 2, ']')) {
    char* close = std::strchr(p + 2, ']');
    *close = 0;
    g_section = q_confs_get_sid("%s", p + 1);
    return g_section < 0 ? -1 : 0;
  }
  if (g_section < 0) return 0;
  char* eq = std::strchr(p, '=');
  if (!eq) return -1;
  *eq = 0;
  char* key = clip(p);
  char* value = eq + 1;
  char prefix = 0;
  if (key[0] && !q_ascii_is(key[0], Q_ASCII_ALNUM)) prefix = *key++;
  int uid = q_confs_get_uid(1, g_section, "%s", key);
  if (uid < 0) return -1;
  if (mode == 1) {
    if (!mode1_allows(uid)) return 0;
  } else if (mode != 0) {
    return 0;
  }
  return apply_value(uid, clip(value), prefix);
}

// A temporary file is whole when it ends as the writer ends every file.
bool temp_is_whole(const char* temp) {
  int fd = q_io_fs_open(temp, Q_IO_O_RDONLY, 0);
  if (fd < 0) return false;
  long size = q_io_fs_lseek(fd, 0, vx::VX_SEEK_END);
  bool whole = false;
  if (size == 2 || size >= 4) {
    char tail[4] = {};
    long from = size >= 4 ? size - 4 : 0;
    int want = int(size - from);
    if (q_io_fs_lseek(fd, from, vx::VX_SEEK_SET) == from && q_io_fs_read(fd, tail, want) == want)
      whole = want == 2 ? !std::memcmp(tail, "\r\n", 2) : !std::memcmp(tail, "\r\n\r\n", 4);
  }
  q_io_fs_close(fd);
  return whole;
}

int write_text(int fd, const char* text, int len) {
  if (q_io_fs_write(fd, text, len) != len) g_write_failed = true;
  return len;
}

}  // namespace

int q_confs_load(int fd, char* buffer, int mode) {
  if ((fd == -1) == (buffer == nullptr)) return -1;
  g_empty.count = 0;
  if (buffer) {
    char* line = buffer;
    while (line) {
      char* lf = std::strchr(line, '\n');
      if (lf) *lf = 0;
      parse_line(line, mode);
      line = lf ? lf + 1 : nullptr;
    }
    return 0;
  }
  q_io_fs_lseek(fd, 0, vx::VX_SEEK_SET);
  char line[kLineSize];
  while (q_read_line(fd, line, sizeof line) > 0) parse_line(line, mode);
  return 0;
}

int q_confs_read_open(const char* name, const char* extension) {
  char path[kPathSize], temp[kPathSize];
  if (!path_of(path, name, extension) || !temp_of(temp, path)) return -1;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd >= 0) return fd;
  // a save cut short between deleting the file and the rename
  if (!temp_is_whole(temp)) return -1;
  q_io_fs_rename(temp, path);
  return q_io_fs_open(path, Q_IO_O_RDONLY, 0);
}

int q_confs_read_close(int fd) { return q_io_fs_close(fd); }

int q_confs_load_internal(const char* name, const char* extension, int mode) {
  int fd = q_confs_read_open(name, extension);
  if (fd < 0) return fd;
  int r = q_confs_load(fd, nullptr, mode);
  q_confs_read_close(fd);
  return r;
}

int q_confs_load_file(const char* file_name, int mode) {
  char path[kPathSize];
  if (!path_of(path, file_name, nullptr)) return -1;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return -1;
  int r = q_confs_load(fd, nullptr, mode);
  q_io_fs_close(fd);
  return r;
}

int q_confs_del_file(const char* file_name) {
  char path[kPathSize];
  if (!path_of(path, file_name, nullptr)) return -1;
  int r = q_io_fs_unlink(path);
  q_tracex("q_confs_del_file : %s[%d]\n", path, r);
  return r;
}

int q_confs_get_ini(int fd, char* buffer, int size) {
  if ((fd == -1) == (buffer == nullptr)) return 0;
  if (size <= 100) q_assert_text("size > 100");
  int len = 0;
  bool stop = false;
  for (int sid = 0; sid < Q_CONFS_MAX_SID && !stop; ++sid) {
    bool header = false;
    const tagQConfsSec& sec = confs_sec[sid];
    for (int i = 0; i < sec.count && !stop; ++i) {
      const tagQConfsEnt* e = &sec.ent[i];
      uint32_t st = e->flags & Q_CONFS_STATE_MASK;
      if (st != Q_CONFS_ST_CHANGED && st != Q_CONFS_ST_FLUSH_DUE) continue;
      char text[kEntrySize];
      int n = 0;
      if (!header) n += std::snprintf(text + n, sizeof text - size_t(n), "[%s]\r\n",
                                      confs_sec_name[sid]);
      header = true;
      n += std::snprintf(text + n, sizeof text - size_t(n), "%s=", confs_ent_name[e->eid]);
      if (e->flags & Q_CONFS_F_STRING)
        n += std::snprintf(text + n, sizeof text - size_t(n), "%s\r\n",
                           reinterpret_cast<const char*>(e->cur));
      else
        n += std::snprintf(text + n, sizeof text - size_t(n), "%d\r\n", int32_t(e->cur));
      if (n >= int(sizeof text)) n = int(sizeof text) - 1;
      if (buffer) {
        // the caller's buffer never runs over, whatever size it names
        int room = size - 1 - len;
        if (room <= 0) { stop = true; break; }
        int k = n < room ? n : room;
        std::memcpy(buffer + len, text, size_t(k));
        len += k;
        buffer[len] = 0;
      } else {
        len += write_text(fd, text, n);
      }
      if (len >= size - 100) {
        q_assert_text("(len) < (size - 100)");
        stop = true;
      }
    }
  }
  if (!buffer) len += write_text(fd, "\r\n", 2);
  return len;
}

int q_confs_write_ini(int fd, char* buffer, int size) {
  if (q_confs_is_changed(0) == 0) {
    q_trace("q_confs_write_ini : Nothing Changed!!\n");
    return 0;
  }
  q_confs_is_changed(1);
  return q_confs_get_ini(fd, buffer, size);
}

int q_confs_save(const char* name, const char* extension) {
  int changed = q_confs_is_changed(0);
  if (changed == 0) return 0;
  char path[kPathSize], temp[kPathSize];
  if (!path_of(path, name, extension) || !temp_of(temp, path)) return -1;
  q_tracex("q_confs_save : %s\n", temp);
  int fd = q_io_fs_open(temp, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC | Q_IO_O_SYNC, 0600);
  if (fd < 0) {
    q_assert_text("fd >= 0");
    return -1;
  }
  g_write_failed = false;
  int n = q_confs_write_ini(fd, nullptr, kSaveSize);
  if (q_io_fs_close(fd) != 0) g_write_failed = true;
  if (g_write_failed) {
    // the old file stays, the changes stay counted for the next save
    q_io_fs_unlink(temp);
    confs_changed = uint32_t(changed);
    q_assert_text("write == len");
    return -1;
  }
  q_io_fs_unlink(path);
  if (q_io_fs_rename(temp, path) != 0) {
    q_assert_text("rename == 0");
    return -1;
  }
  return n;
}

int q_confs_file_flush() { return q_confs_save(kInternal, kIni); }

int q_confs_init() {
  if (g_init_done) return 0;
  q_confs_load_internal(kInternal, kIni, 0);
  q_confs_is_changed(1);   // what internal.ini holds is no change
  bool read = false;
  for (const char* f : {kSystemIni, kUserIni}) {
    if (q_confs_load_file(f, 0) < 0) q_tracex("No %s file\n", f);
    else read = true;
  }
  int saved = read ? q_confs_save(kInternal, kIni) : 0;
  // one-shot files go once their settings are safe in internal.ini; when the
  // save failed they stay and are merged again at the next start
  if (saved >= 0) {
    q_confs_del_file(kSystemIni);
    q_confs_del_file(kUserIni);
  }
  q_confs_flush(Q_CONFS_CB_DEFERRED);
  g_init_done = true;
  return 0;
}

void q_confs_power_on_reset() {
  q_confs_power_on_reset_tree();
  g_section = -1;
  g_empty.count = 0;
  g_init_done = false;
  g_write_failed = false;
}

// A restart of the target in this process starts from the INI files again,
// as a power-on does: nothing of the tree in memory outlives it.
namespace {
const bool g_reset_hook = (sim::add_reset_hook([] { q_confs_power_on_reset(); }), true);
}
