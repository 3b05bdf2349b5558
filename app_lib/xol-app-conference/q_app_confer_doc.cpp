// The conference group store and its file.
#include "app_lib/xol-app-conference/q_app_confer_doc.h"

#include <cstring>
#include <string>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

const char* const Q_CONF_GROUP_FILE = "/configs/kv-conf-group.dat";

namespace {
constexpr int kMode = 0666;

void copy_text(char* to, const char* from, size_t size) {
  std::memset(to, 0, size);
  std::memcpy(to, from, strnlen(from, size - 1));
}
}  // namespace

void q_app_conf_packed_encode(const _QConfGroupDataPacked* g, uint8_t out[Q_CONF_PACKED_SIZE]) {
  std::memcpy(out, g->name, Q_CONF_NAME_SIZE);
  for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i)
    std::memcpy(out + Q_CONF_NAME_SIZE + Q_CONF_NUMBER_SIZE * i, g->member[i], Q_CONF_NUMBER_SIZE);
}

void q_app_conf_packed_decode(const uint8_t in[Q_CONF_PACKED_SIZE], _QConfGroupDataPacked* g) {
  std::memcpy(g->name, in, Q_CONF_NAME_SIZE);
  for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i)
    std::memcpy(g->member[i], in + Q_CONF_NAME_SIZE + Q_CONF_NUMBER_SIZE * i, Q_CONF_NUMBER_SIZE);
}

// ---- QConfGroupData ----

const char* QConfGroupData::GetNumber(int i) const {
  return i >= 0 && i < Q_CONF_MEMBER_MAX ? m_conf_group_data_packed_data.member[i] : "";
}

void QConfGroupData::SetData(const _QConfGroupDataPacked* packed) {
  if (packed) m_conf_group_data_packed_data = *packed;
}

void QConfGroupData::SetData(const _QConfGroup* group) {
  if (!group) return;
  copy_text(m_conf_group_data_packed_data.name, group->name, Q_CONF_NAME_SIZE);
  for (int i = 0; i < Q_CONF_MEMBER_MAX; ++i)
    copy_text(m_conf_group_data_packed_data.member[i], group->member[i].number, Q_CONF_NUMBER_SIZE);
}

void QConfGroupData::init() { std::memset(&m_conf_group_data_packed_data, 0, sizeof m_conf_group_data_packed_data); }

// ---- QConfGroupDb ----

QConfGroupDb::QConfGroupDb() { Reset(); }

QConfGroupDb* QConfGroupDb::GetInstance() {
  static QConfGroupDb db;
  return &db;
}

void QConfGroupDb::Reset() {
  m_file_stale = false;
  m_hdr = Header{CONF_GROUP_DB_VER, 0, 0};
  for (QConfGroupData& g : m_group) g.init();
}

QConfGroupData* QConfGroupDb::GetAt(int i) {
  if (i < 0 || i >= GetCount()) {
    q_assert_text("i >= 0 && i < GetCount()");
    return nullptr;
  }
  return &m_group[i];
}

int QConfGroupDb::Open(const char* path, int flags) { return q_io_fs_open(path, flags, kMode); }

bool QConfGroupDb::WriteHeader(int fd) {
  uint8_t h[Q_CONF_HEADER_SIZE] = {m_hdr.ver, m_hdr.reserved, 0, 0};
  q_put_be16(h + 2, (uint16_t)m_hdr.count);
  if (q_io_fs_lseek(fd, 0, 0) != 0 || !q_io_fs_write_all(fd, h, sizeof h)) {
    q_assert_text("ret == sizeof(m_hdr)");
    return false;
  }
  return true;
}

bool QConfGroupDb::WriteRecord(int fd, int i) {
  uint8_t r[Q_CONF_PACKED_SIZE];
  q_app_conf_packed_encode(&m_group[i].m_conf_group_data_packed_data, r);
  long at = Q_CONF_HEADER_SIZE + (long)Q_CONF_PACKED_SIZE * i;
  if (q_io_fs_lseek(fd, at, 0) != at || !q_io_fs_write_all(fd, r, sizeof r)) {
    q_assert_text("ret == sizeof(QConfGroupDataPacked)");
    return false;
  }
  return true;
}

int QConfGroupDb::Load(const char* path) {
  // a whole rewrite cut between the removal of the old file and the rename
  // of the new one: the new file is the store
  q_app_store_take_new(path, Q_CONF_FILE_SIZE);
  return q_io_com_is_file(path) ? InternalLoad(path) : InternalCreate(path);
}

int QConfGroupDb::InternalCreate(const char* path) {
  int fd = Open(path, Q_IO_O_RDWR | Q_IO_O_CREAT);
  if (fd < 0) {
    q_assert_text("0");
    return 0;
  }
  uint8_t h[Q_CONF_HEADER_SIZE] = {CONF_GROUP_DB_VER, 0, 0, 0};
  if (!q_io_fs_write_all(fd, h, sizeof h)) q_assert_text("ret == sizeof(hdr)");
  uint8_t dummy[Q_CONF_PACKED_SIZE] = {};
  for (int i = 0; i < Q_CONF_GROUP_MAX; ++i)
    if (!q_io_fs_write_all(fd, dummy, sizeof dummy)) q_assert_text("ret == sizeof(dummy)");
  q_io_fs_close(fd);
  return 1;
}

int QConfGroupDb::InternalLoad(const char* path) {
  int fd = Open(path, Q_IO_O_RDONLY);
  if (fd < 0) {
    q_assert_text("0");
    return 0;
  }
  uint8_t h[Q_CONF_HEADER_SIZE] = {};
  if (q_io_fs_read_up_to(fd, h, sizeof h) != (int)sizeof h) q_assert_text("ret == sizeof(m_hdr)");
  if (h[0] != CONF_GROUP_DB_VER) q_assert_text("m_hdr.ver == CONF_GROUP_DB_VER");   // loaded all the same
  int16_t count = (int16_t)q_be16(h + 2);
  if (count >= Q_CONF_GROUP_MAX + 1 || count < 0) {
    // a count the store cannot hold: refused, the file left as it is
    q_io_fs_close(fd);
    q_assert_text("0");
    return 0;
  }
  m_hdr = Header{h[0], h[1], count};
  for (int i = 0; i < count; ++i) {
    uint8_t r[Q_CONF_PACKED_SIZE] = {};
    if (q_io_fs_read_up_to(fd, r, sizeof r) != (int)sizeof r)
      q_assert_text("ret == sizeof(m_group[i].m_conf_group_data_packed_data)");
    q_app_conf_packed_decode(r, &m_group[i].m_conf_group_data_packed_data);
  }
  q_io_fs_close(fd);
  return 1;
}

int QConfGroupDb::SaveAll(const char* path) {
  // the whole image into a new file, which then takes the store's name (the
  // volume refuses a rename onto an existing name: the old file goes first;
  // the load finds the new one when a cut falls between)
  // until a whole rewrite succeeds the file may not hold memory's slots
  m_file_stale = true;
  if (!q_io_com_is_file(path)) {
    q_assert_text("0");
    return 0;
  }
  std::string fresh = q_app_store_new_path(path);
  int fd = Open(fresh.c_str(), Q_IO_O_RDWR | Q_IO_O_CREAT | Q_IO_O_TRUNC | Q_IO_O_SYNC);
  if (fd < 0) {
    q_assert_text("0");
    return 0;
  }
  bool ok = WriteHeader(fd);
  for (int i = 0; ok && i < Q_CONF_GROUP_MAX; ++i) ok = WriteRecord(fd, i);
  if (q_io_fs_close(fd) != 0) ok = false;
  if (!ok || !q_app_store_replace(path)) {
    q_assert_text("0");
    return 0;
  }
  m_file_stale = false;
  return 1;
}

int QConfGroupDb::Add(const _QConfGroup* group) {
  if (!group || GetCount() >= Q_CONF_GROUP_MAX) {
    q_assert_text("GetCount() < 5");
    return 0;
  }
  int fd = Open(Q_CONF_GROUP_FILE, Q_IO_O_RDWR | Q_IO_O_SYNC);
  if (fd < 0) {
    q_assert_text("0");
    return 0;
  }
  int i = GetCount();
  m_group[i].SetData(group);
  m_hdr.count = (int16_t)(i + 1);
  if (m_hdr.ver != CONF_GROUP_DB_VER) q_assert_text("m_hdr.ver == CONF_GROUP_DB_VER");
  if (m_file_stale) {
    // an earlier write failed: the file's slots may not be memory's
    q_io_fs_close(fd);
    if (SaveAll(Q_CONF_GROUP_FILE) == 1) return 1;
    m_group[i].init();
    m_hdr.count = (int16_t)i;
    return 0;
  }
  // the record first: until the header counts it, the file holds the old groups
  bool ok = WriteRecord(fd, i) && WriteHeader(fd);
  if (q_io_fs_close(fd) != 0) ok = false;
  if (!ok) {
    // the file still holds the old groups: so does memory, and the caller
    // learns that nothing was stored
    m_file_stale = true;
    m_group[i].init();
    m_hdr.count = (int16_t)i;
    return 0;
  }
  return 1;
}

int QConfGroupDb::Update(int i, const _QConfGroup* group) {
  if (!group || i < 0 || i >= GetCount()) {
    q_assert_text("i >= 0 && i < GetCount()");
    return 0;
  }
  // a record rewritten in place could be torn by a power cut: the whole
  // file goes through the new one; a refused write leaves memory as it was
  QConfGroupData before = m_group[i];
  m_group[i].SetData(group);
  if (SaveAll(Q_CONF_GROUP_FILE) == 1) return 1;
  m_group[i] = before;
  return 0;
}

int QConfGroupDb::Delete(int i) {
  if (i < 0 || i >= GetCount()) {
    q_assert_text("i < GetCount()");
    return 0;
  }
  if (i == GetCount() - 1) {
    m_group[i].init();
    m_hdr.count = (int16_t)(GetCount() - 1);
    int fd = Open(Q_CONF_GROUP_FILE, Q_IO_O_RDWR | Q_IO_O_SYNC);
    if (fd < 0) {
      q_assert_text("0");
      return 0;
    }
    if (m_file_stale) {
      q_io_fs_close(fd);
      return SaveAll(Q_CONF_GROUP_FILE);
    }
    // the header first: once it no longer counts the group, its slot is free
    bool counted = WriteHeader(fd);
    bool ok = counted && WriteRecord(fd, i);
    if (q_io_fs_close(fd) != 0) ok = false;
    if (!ok) m_file_stale = true;
    // without the header the file still holds the group
    return counted ? 1 : 0;
  }
  for (int k = i; k + 1 < GetCount(); ++k) m_group[k] = m_group[k + 1];
  m_group[GetCount() - 1].init();
  m_hdr.count = (int16_t)(GetCount() - 1);
  return SaveAll(Q_CONF_GROUP_FILE);
}

int q_app_confer_fs_open() {
  // a start after a power cut knows only the file
  QConfGroupDb::GetInstance()->Reset();
  QConfGroupDb::GetInstance()->Load(Q_CONF_GROUP_FILE);
  return 0;
}
