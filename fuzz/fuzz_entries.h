// Entry functions that feed arbitrary bytes to the INI reader and to the
// string-database loader, and check what must hold afterwards. The libFuzzer
// targets under fuzz/ call them, and so does the replay of the committed
// corpus among the ordinary tests, under the sanitizers. The caller mounts
// a scratch /configs volume first.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "fuzz/fuzz_put_file.h"
#include "vx_fs.h"

namespace fuzz_entry {

// What every tree must satisfy: states 0 to 3, texts within their maximum,
// integers within their range.
inline int tree_problems() {
  int bad = 0;
  for (const tagQConfsEnt& e : confs_ent) {
    uint32_t st = e.flags & Q_CONFS_STATE_MASK;
    if (st > Q_CONFS_ST_RESET_DUE) ++bad;
    intptr_t v = q_confs_effective(&e);
    if (e.flags & Q_CONFS_F_STRING) {
      const char* t = reinterpret_cast<const char*>(v);
      if (!t || std::strlen(t) > size_t(e.max)) ++bad;
    } else if (e.min != e.max && (int32_t(v) < e.min || int32_t(v) > e.max)) {
      ++bad;
    }
  }
  return bad;
}

inline std::vector<std::string> tree_values() {
  std::vector<std::string> out;
  for (int uid = 0; uid < Q_CONFS_MAX_UID; ++uid) {
    intptr_t v = q_confs_get(uid);
    out.push_back((confs_ent[uid].flags & Q_CONFS_F_STRING) ? reinterpret_cast<const char*>(v)
                                                             : std::to_string(int32_t(v)));
  }
  return out;
}

// The INI reader on the bytes: once as a text buffer, once as user.ini merged
// by the start-up sequence; what that saves must read back to the same tree.
// 0 when everything held.
inline int ini_one(const uint8_t* data, size_t size) {
  int bad = 0;
  q_confs_power_on_reset();
  std::vector<char> text(data, data + size);
  text.push_back(0);
  q_confs_load(-1, text.data(), 0);
  bad += tree_problems();
  std::vector<char> out(8192);
  int n = q_confs_get_ini(-1, out.data(), int(out.size()));
  if (n < 0 || n >= int(out.size())) ++bad;

  vx::unlink("/configs/internal.ini");
  vx::unlink("/configs/internal.ini_b");
  vx::unlink("/configs/system.ini");
  if (!put_file("/configs/user.ini", data, size)) return bad + 1;
  q_confs_power_on_reset();
  q_confs_init();
  bad += tree_problems();
  std::vector<std::string> merged = tree_values();
  q_confs_power_on_reset();
  q_confs_init();
  if (tree_values() != merged) ++bad;   // the saved file holds what the merge made
  q_confs_power_on_reset();
  return bad;
}

// Walks every text of every language of the loaded database.
inline int walk_all_texts() {
  const QStrDbInfo* info = q_strs_get_info();
  if (!info) return 0;
  int bad = 0;
  for (int i = 0; i < info->max_language; ++i) {
    if (q_strs_change_language(info->lang[i].id) != 0) ++bad;
    size_t sum = 0;
    for (int id = 0; id < Q_MAX_STRDB_NUM; ++id) {
      const char* t = _q_strs_get(id);
      if (!t) ++bad;
      else sum += std::strlen(t);
    }
    if (sum > 8u << 20) ++bad;
    if (std::strlen(info->lang[i].name) >= size_t(Q_STRDB_NAME_SIZE)) ++bad;
  }
  return bad;
}

// The string-database loader on the bytes, from memory and from the file;
// both must agree on whether the bytes are a database. 0 when all held.
inline int qstr_one(const uint8_t* data, size_t size) {
  int bad = 0;
  q_strs_power_on_reset();
  int from_bytes = q_strs_init_from_bytes(data, size);
  bad += walk_all_texts();
  q_strs_power_on_reset();
  if (!put_file("/configs/qstr.bin", data, size)) return bad + 1;
  int from_file = q_strs_init();
  bad += walk_all_texts();
  if (from_file != from_bytes) ++bad;
  if (qsdb && qsdb->fd >= 0) vx::fs_close(qsdb->fd);
  q_strs_power_on_reset();
  return bad;
}

}  // namespace fuzz_entry
