// The phonebook's store files: their names, sizes and empty creation.
#include "app/xol-app-pbook/xol_app_pbook_store.h"

#include <vector>

#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

namespace {
// Maps a store number to a path and a fixed byte size, and writes a zero-filled file when the one
// on disk lacks that size. Creation goes through both lookups, so an unknown number ends as a null
// path before a file is touched. No state is kept between calls.
struct Store {
  const char* path;
  int records;
  int record_size;
};
// A row's position is its QPbookStore value, so rows and enumerators must keep the same order.
const Store kStores[] = {
    {"/configs/kv-pbook-kor-grp.dat", Q_PBOOK_GROUPS, Q_PBOOK_GROUP_RECORD},
    {"/configs/kv-pbook-eng-grp.dat", Q_PBOOK_GROUPS, Q_PBOOK_GROUP_RECORD},
    {"/configs/kv-pbook-dat.dat", Q_PBOOK_ENTRIES, Q_PBOOK_ENTRY_RECORD},
    {"/configs/kv-pbook-ind.dat", Q_PBOOK_INDEXES, Q_PBOOK_INDEX_RECORD},
};
constexpr int kStoreCount = (int)(sizeof kStores / sizeof kStores[0]);
// 8 + 250 * 344 = 86008; a changed count or record size stops the build here.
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
  // Only the size is compared; a file of the right length keeps its contents.
  if (q_io_fs_stat(path, &st) == 0 && (long)st.st_size == size) return 0;
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) return -1;
  std::vector<uint8_t> zero((size_t)size, 0);
  bool ok = q_io_fs_write_all(fd, zero.data(), size);
  q_io_fs_close(fd);
  return ok ? 1 : -1;
}
