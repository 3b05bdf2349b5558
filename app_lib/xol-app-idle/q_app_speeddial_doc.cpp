// The speed-dial store and its file.
#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"

#include <cstring>
#include <string>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

// One shared object holds the header and twelve entries, and the file is a full image of them.
// Start-up empties the object, then loads the file or creates one with empty entries. Loading
// reads the header and then record by record, reporting short or odd data but carrying on with it.
// An update changes memory first, because the save encodes from memory, and puts the old entry
// back if the save fails.
const char* const Q_SPEEDDIAL_FILE = "/configs/kv-speeddial.dat";

namespace {
constexpr int kMode = 0666;

// Clearing first and copying at most size - 1 bytes leaves a NUL at the end: a 25-byte name in a
// 20-byte field keeps 19 bytes. A null source gives an empty text. The source must not be the
// target itself, as it would be wiped before it is read.
void copy_text(char* to, const char* from, size_t size) {
  std::memset(to, 0, size);
  if (from) std::memcpy(to, from, strnlen(from, size - 1));
}
}  // namespace

void q_app_speeddial_packed_encode(const _QSpeedDialDataPacked* e, uint8_t out[Q_SPEEDDIAL_PACKED_SIZE]) {
  std::memcpy(out, e->name, Q_SPEEDDIAL_NAME_SIZE);
  std::memcpy(out + Q_SPEEDDIAL_NAME_SIZE, e->number, Q_SPEEDDIAL_NUMBER_SIZE);
}

void q_app_speeddial_packed_decode(const uint8_t in[Q_SPEEDDIAL_PACKED_SIZE], _QSpeedDialDataPacked* e) {
  std::memcpy(e->name, in, Q_SPEEDDIAL_NAME_SIZE);
  std::memcpy(e->number, in + Q_SPEEDDIAL_NAME_SIZE, Q_SPEEDDIAL_NUMBER_SIZE);
  e->name[Q_SPEEDDIAL_NAME_SIZE - 1] = 0;
  e->number[Q_SPEEDDIAL_NUMBER_SIZE - 1] = 0;
}

// ---- QSpeedDialData ----

QSpeedDialData::QSpeedDialData() { init(); }

QSpeedDialData::QSpeedDialData(const char* name, const char* number) {
  copy_text(m_speed_dial_data_packed_data.name, name, Q_SPEEDDIAL_NAME_SIZE);
  copy_text(m_speed_dial_data_packed_data.number, number, Q_SPEEDDIAL_NUMBER_SIZE);
}

void QSpeedDialData::SetData(const QSpeedDialData* other) {
  // Copying an entry onto itself must stop here, since copy_text clears the target before reading
  // the source.
  if (!other || other == this) return;
  copy_text(m_speed_dial_data_packed_data.name, other->GetName(), Q_SPEEDDIAL_NAME_SIZE);
  copy_text(m_speed_dial_data_packed_data.number, other->GetNumber(), Q_SPEEDDIAL_NUMBER_SIZE);
}

void QSpeedDialData::init() { std::memset(&m_speed_dial_data_packed_data, 0, sizeof m_speed_dial_data_packed_data); }

// ---- QSpeedDialDb ----

QSpeedDialDb::QSpeedDialDb() { Reset(); }

QSpeedDialDb* QSpeedDialDb::GetInstance() {
  static QSpeedDialDb db;
  return &db;
}

void QSpeedDialDb::Reset() {
  // With the count at -1, GetAt reports even index 0 until a load or a create sets the count,
  // though it still returns the entry.
  m_hdr = Header{SPEEDDIAL_DB_VER, 0, -1};
  for (QSpeedDialData& e : m_group) e.init();
}

QSpeedDialData* QSpeedDialDb::GetAt(int i) {
  if (i < 0 || i >= GetCount()) q_assert_text("i >= 0 && i < GetCount()");
  // a count read from a damaged file still leaves all twelve entries usable
  return i >= 0 && i < APP_MAX_SPEEDDIAL_ENTRY ? &m_group[i] : nullptr;
}

int QSpeedDialDb::Load(const char* path) {
  // a rewrite cut between the removal of the old file and the rename of the
  // new one: the new file is the store
  q_app_store_take_new(path, Q_SPEEDDIAL_FILE_SIZE);
  return q_io_com_is_file(path) ? InternalLoad(path) : InternalCreate(path);
}

// Once the file opens the result is 1, however short its content or odd its version and count.
// Those cases are only reported.
int QSpeedDialDb::InternalLoad(const char* path) {
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, kMode);
  if (fd < 0) {
    q_assert_text("fd >= 0");
    return 0;
  }
  uint8_t h[Q_SPEEDDIAL_HEADER_SIZE] = {};
  int got = q_io_fs_read_up_to(fd, h, sizeof h);
  if (got != (int)sizeof h) q_assert_text("ret == sizeof(m_hdr)");
  // the header holds whatever bytes arrived
  if (got >= 1) m_hdr.ver = h[0];
  if (got >= 2) m_hdr.reserved = h[1];
  // The count needs both of its bytes. If only three header bytes arrive, the count held before
  // stays, which is -1 after a Reset.
  if (got >= 4) m_hdr.count = (int16_t)q_be16(h + 2);
  if (m_hdr.ver != SPEEDDIAL_DB_VER) q_assert_text("m_hdr.ver == SPEEDDIAL_DB_VER");
  if (m_hdr.count != APP_MAX_SPEEDDIAL_ENTRY) q_assert_text("m_hdr.count == APP_MAX_SPEEDDIAL_ENTRY");
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i) {
    uint8_t r[Q_SPEEDDIAL_PACKED_SIZE];
    _QSpeedDialDataPacked& e = m_group[i].m_speed_dial_data_packed_data;
    q_app_speeddial_packed_encode(&e, r);   // a short record keeps the bytes it had
    int n = q_io_fs_read_up_to(fd, r, sizeof r);
    if (n != (int)sizeof r) q_assert_text("ret == sizeof(m_group[i].m_speed_dial_data_packed_data)");
    // A partial record overlays the old one: 25 bytes read replace the 20-byte name and the first
    // 5 bytes of the number, and the rest stays. At the end of the file, or on a read error, the
    // entry is left alone.
    if (n > 0) q_app_speeddial_packed_decode(r, &e);
  }
  q_io_fs_close(fd);
  return 1;
}

int QSpeedDialDb::InternalCreate(const char* path) {
  // the new file appears whole or not at all
  Header before = m_hdr;
  // SaveAll writes what the members hold, so they must become the empty store before the call. The
  // held copies bring the former state back if the write fails.
  m_hdr = Header{SPEEDDIAL_DB_VER, 0, APP_MAX_SPEEDDIAL_ENTRY};
  QSpeedDialData held[APP_MAX_SPEEDDIAL_ENTRY];
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i) {
    held[i] = m_group[i];
    m_group[i].init();
  }
  if (SaveAll(path) == 1) return 1;
  m_hdr = before;
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i) m_group[i] = held[i];
  return 0;
}

// Memory is not touched here, so on 0 the caller has to undo its own change.
int QSpeedDialDb::SaveAll(const char* path) {
  std::string fresh = q_app_store_new_path(path);
  int fd = q_io_fs_open(fresh.c_str(), Q_IO_O_RDWR | Q_IO_O_CREAT | Q_IO_O_TRUNC | Q_IO_O_SYNC, kMode);
  if (fd < 0) {
    q_assert_text("fd >= 0");
    return 0;
  }
  uint8_t image[Q_SPEEDDIAL_FILE_SIZE] = {m_hdr.ver, m_hdr.reserved, 0, 0};
  q_put_be16(image + 2, (uint16_t)m_hdr.count);
  // Record i starts at 4 + 40 * i, so entry 3 fills bytes 124 to 163 of the image.
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i)
    q_app_speeddial_packed_encode(&m_group[i].m_speed_dial_data_packed_data,
                                  image + Q_SPEEDDIAL_HEADER_SIZE + Q_SPEEDDIAL_PACKED_SIZE * i);
  bool ok = q_io_fs_write_all(fd, image, sizeof image);
  if (!ok) q_assert_text("ret == sizeof(QSpeedDialDataPacked)");
  // A failed close counts as a failed write. The test below then skips the replacement, so the old
  // file is not removed for an incomplete new one.
  if (q_io_fs_close(fd) != 0) ok = false;
  // the volume refuses a rename onto an existing name: the old file goes
  // first, and the load takes the new one when a cut falls between
  if (!ok || !q_app_store_replace(path)) {
    q_io_fs_unlink(fresh.c_str());
    q_assert_text("0");
    return 0;
  }
  return 1;
}

int QSpeedDialDb::Update(int i, const QSpeedDialData* entry) {
  if (!entry || i < 0 || i >= APP_MAX_SPEEDDIAL_ENTRY) {
    q_assert_text("i >= 0 && i < APP_MAX_SPEEDDIAL_ENTRY");
    return 0;
  }
  // The file checked and rewritten is the fixed one, even if Load was given another path.
  if (!q_io_com_is_file(Q_SPEEDDIAL_FILE)) {
    q_assert_text("fd >= 0");
    return 0;
  }
  QSpeedDialData before = m_group[i];
  m_group[i].SetData(entry);
  if (SaveAll(Q_SPEEDDIAL_FILE) == 1) return 1;
  m_group[i] = before;
  return 0;
}

int q_app_speeddial_fs_open() {
  // The reset comes first because a short file leaves entries as they were. Without it, entries
  // from before could mix with those loaded.
  QSpeedDialDb::GetInstance()->Reset();
  QSpeedDialDb::GetInstance()->Load(Q_SPEEDDIAL_FILE);
  return 0;
}
