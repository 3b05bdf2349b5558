// The phonebook's store files: their names, sizes, empty creation, and the
// start-up's recovery and defaults.
#include "app/xol-app-pbook/xol_app_pbook_store.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/common-qlib/core/q_bytes.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
struct Store {
  const char* path;
  int records;
  int record_size;
};
const Store kStores[] = {
    {"/configs/kv-pbook-kor-grp.dat", Q_PBOOK_GROUPS, Q_PBOOK_GROUP_RECORD},
    {"/configs/kv-pbook-eng-grp.dat", Q_PBOOK_GROUPS, Q_PBOOK_GROUP_RECORD},
    {"/configs/kv-pbook-dat.dat", Q_PBOOK_ENTRIES, Q_PBOOK_ENTRY_RECORD},
    {"/configs/kv-pbook-ind.dat", Q_PBOOK_INDEXES, Q_PBOOK_INDEX_RECORD},
};
constexpr int kStoreCount = (int)(sizeof kStores / sizeof kStores[0]);
static_assert(Q_PBOOK_STORE_HEADER + Q_PBOOK_ENTRIES * Q_PBOOK_ENTRY_RECORD == 86008, "the address store");
static_assert(Q_PBOOK_STORE_HEADER + Q_PBOOK_INDEXES * Q_PBOOK_INDEX_RECORD == 8008, "the index store");
static_assert(Q_PBOOK_STORE_HEADER + Q_PBOOK_GROUPS * Q_PBOOK_GROUP_RECORD == 288, "the group store");
}  // namespace

const char* q_app_pbook_store_path(int store) { return store >= 0 && store < kStoreCount ? kStores[store].path : nullptr; }

int q_app_pbook_store_size(int store) {
  if (store < 0 || store >= kStoreCount) return 0;
  return Q_PBOOK_STORE_HEADER + kStores[store].records * kStores[store].record_size;
}

int q_app_pbook_store_create(int store) {
  const char* path = q_app_pbook_store_path(store);
  if (!path) return -1;
  int size = q_app_pbook_store_size(store);
  QIoStat st{};
  if (q_io_fs_stat(path, &st) == 0 && (long)st.st_size == size) return 0;
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) return -1;
  std::vector<uint8_t> zero((size_t)size, 0);
  bool ok = q_io_fs_write_all(fd, zero.data(), size);
  q_io_fs_close(fd);
  return ok ? 1 : -1;
}

namespace {
const char* const kGroupFiles[] = {
    "/configs/kv-pbook-eng-grp.dat", "/configs/kv-pbook-kor-grp.dat", "/configs/kv-pbook-ita-grp.dat",
    "/configs/kv-pbook-spa-grp.dat", "/configs/kv-pbook-ger-grp.dat", "/configs/kv-pbook-dan-grp.dat",
    "/configs/kv-pbook-dut-grp.dat", "/configs/kv-pbook-fin-grp.dat", "/configs/kv-pbook-fre-grp.dat",
    "/configs/kv-pbook-por-grp.dat", "/configs/kv-pbook-swe-grp.dat",
};
constexpr int kLanguages = (int)(sizeof kGroupFiles / sizeof kGroupFiles[0]);
constexpr int kDefaultGroups = 5;
constexpr int kFirstGroupString = 80;
constexpr uint16_t kStateAdded = 103;

std::string bak_of(const std::string& dat) { return dat.substr(0, dat.size() - 4) + ".bak"; }

// A save of the store scheme: the ".dat" moved to ".bak", the header and
// the record area written, the ".bak" removed once the write is whole.
bool save(const std::string& dat, const char* magic, const std::vector<uint8_t>& area) {
  std::string bak = bak_of(dat);
  bool moved = q_io_fs_rename(dat.c_str(), bak.c_str()) == 0;
  int fd = q_io_fs_open(dat.c_str(), Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_SYNC, 0600);
  if (fd < 0) return false;
  uint8_t header[Q_PBOOK_STORE_HEADER] = {(uint8_t)magic[0], (uint8_t)magic[1], (uint8_t)magic[2], 1, 0, 0, 0, 0};
  bool ok = q_io_fs_lseek(fd, 0, 0) == 0 && q_io_fs_write(fd, header, sizeof header) == (int)sizeof header;
  ok = ok && q_io_fs_write_all(fd, area.data(), (int)area.size());
  q_io_fs_close(fd);
  if (ok && moved) q_io_fs_unlink(bak.c_str());
  return ok;
}

// ".bak" over ".dat", then whether the ".dat" is there with the store's
// magic and version; a wrong one is deleted with its line. -1 missing, 0
// dropped, 1 good.
int recover(const std::string& dat, const char* magic, const char* mismatch) {
  std::string bak = bak_of(dat);
  if (q_io_com_is_file(bak.c_str())) {
    if (q_io_com_is_file(dat.c_str())) q_io_fs_unlink(dat.c_str());
    q_io_fs_rename(bak.c_str(), dat.c_str());
  }
  int fd = q_io_fs_open(dat.c_str(), Q_IO_O_RDONLY, 0);
  if (fd < 0) return -1;
  uint8_t h[Q_PBOOK_STORE_HEADER] = {};
  int n = q_io_fs_read(fd, h, sizeof h);
  q_io_fs_close(fd);
  if (n == (int)sizeof h && std::memcmp(h, magic, 3) == 0 && h[3] == 1) return 1;
  q_io_fs_unlink(dat.c_str());
  vx::printf("%s", mismatch);
  return 0;
}

std::vector<uint8_t> free_index() {
  std::vector<uint8_t> area((size_t)Q_PBOOK_INDEXES * Q_PBOOK_INDEX_RECORD, 0xFF);
  for (int i = 0; i < Q_PBOOK_INDEXES; ++i) q_put_be16(&area[(size_t)i * Q_PBOOK_INDEX_RECORD + 4], (uint16_t)i);
  return area;
}

std::vector<uint8_t> default_groups() {
  std::vector<uint8_t> area((size_t)Q_PBOOK_GROUPS * Q_PBOOK_GROUP_RECORD, 0);
  uint32_t now = q_os_time();
  for (int i = 0; i < kDefaultGroups; ++i) {
    uint8_t* r = &area[(size_t)i * Q_PBOOK_GROUP_RECORD];
    std::snprintf(reinterpret_cast<char*>(r), 17, "%s", _q_strs_get(kFirstGroupString + i));
    q_put_be16(r + 18, (uint16_t)i);
    q_put_be16(r + 20, kStateAdded);
    q_put_be32(r + 24, now);
  }
  return area;
}
}  // namespace

const char* q_app_pbook_group_path(int language) {
  return language >= 0 && language < kLanguages ? kGroupFiles[language] : nullptr;
}

int q_app_pbook_fs_open() {
  const char* index = q_app_pbook_store_path(Q_PBOOK_STORE_INDEX);
  if (recover(index, "PSv", "*** Phone Book Index Fs Db Version Mismatch***\n") != 1) save(index, "PSv", free_index());
  recover(q_app_pbook_store_path(Q_PBOOK_STORE_ADDR), "PBv", "***Phone Book Base Fs Db Version Mismatch***\n");
  int language = ZnFl::language();
  const char* group = q_app_pbook_group_path(language >= 0 && language < kLanguages ? language : 0);
  int g = recover(group, "PGv", "*** Phone Book Group Fs Db Version Mismatch***\n");
  if (g == -1) vx::printf("*** Phone Book Group Fs Db does not exist***\n");
  if (g != 1) save(group, "PGv", default_groups());
  return 0;
}
