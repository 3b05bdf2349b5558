// The twelve speed-dial entries, each a name and a number, kept in
// "/configs/kv-speeddial.dat": a 4-byte header {version 1, 0, count
// big-endian} and twelve 40-byte records (name 20 bytes, number 20 bytes,
// each zero-terminated), 484 bytes. The store is loaded once at start-up and
// kept in step with the file; every change rewrites the whole file through a
// new file that then takes the store's name, so that a power cut leaves the
// old or the new entries. The speed-dial windows are its only users.
#pragma once
#include <cstdint>

constexpr int SPEEDDIAL_DB_VER = 1;
constexpr int APP_MAX_SPEEDDIAL_ENTRY = 12;
constexpr int Q_SPEEDDIAL_NAME_SIZE = 20;     // 19 bytes and the NUL
constexpr int Q_SPEEDDIAL_NUMBER_SIZE = 20;   // 19 bytes and the NUL
constexpr int Q_SPEEDDIAL_PACKED_SIZE = 40;
constexpr int Q_SPEEDDIAL_HEADER_SIZE = 4;
constexpr int Q_SPEEDDIAL_FILE_SIZE =
    Q_SPEEDDIAL_HEADER_SIZE + APP_MAX_SPEEDDIAL_ENTRY * Q_SPEEDDIAL_PACKED_SIZE;   // 484
extern const char* const Q_SPEEDDIAL_FILE;   // "/configs/kv-speeddial.dat"

// The stored form of one entry (40 bytes: name 0-19, number 20-39).
struct _QSpeedDialDataPacked {
  char name[Q_SPEEDDIAL_NAME_SIZE];
  char number[Q_SPEEDDIAL_NUMBER_SIZE];
};
typedef _QSpeedDialDataPacked QSpeedDialDataPacked;
void q_app_speeddial_packed_encode(const _QSpeedDialDataPacked* e, uint8_t out[Q_SPEEDDIAL_PACKED_SIZE]);
// Both texts end within their fields, whatever the bytes held (the file can
// come back from a server).
void q_app_speeddial_packed_decode(const uint8_t in[Q_SPEEDDIAL_PACKED_SIZE], _QSpeedDialDataPacked* e);

class QSpeedDialData {
 public:
  QSpeedDialData();
  // Copies of both texts, each cut to 19 bytes.
  QSpeedDialData(const char* name, const char* number);
  // Name and number of another entry; nothing for null.
  void SetData(const QSpeedDialData* other);
  const char* GetName() const { return m_speed_dial_data_packed_data.name; }
  const char* GetNumber() const { return m_speed_dial_data_packed_data.number; }
  // The name field itself (the buttons show it in place).
  char* NameField() { return m_speed_dial_data_packed_data.name; }
  void init();
  _QSpeedDialDataPacked m_speed_dial_data_packed_data;
};

class QSpeedDialDb {
 public:
  static QSpeedDialDb* GetInstance();
  // The header's count: 12 in a good file, -1 before the first load.
  int GetCount() const { return m_hdr.count; }
  // Entry i for i 0..11 (an i at or above the count is reported and still
  // given); null, with a report, for another i.
  QSpeedDialData* GetAt(int i);
  // 1 loaded or created; 0 failed (the store keeps what it held).
  int Load(const char* path);
  // Entry i takes the name and number of `entry`, in memory and in the
  // file; 1 written. 0, with memory and file unchanged, when i is out of
  // range, the file is missing or cannot be rewritten.
  int Update(int i, const QSpeedDialData* entry);
  // Empty, as at power-on (version 1, count -1).
  void Reset();

  struct Header {
    uint8_t ver;
    uint8_t reserved;
    int16_t count;
  } m_hdr;
  QSpeedDialData m_group[APP_MAX_SPEEDDIAL_ENTRY];

 private:
  QSpeedDialDb();
  int InternalLoad(const char* path);
  int InternalCreate(const char* path);
  // The whole image, header as held, into "<path>.new", renamed over path.
  int SaveAll(const char* path);
};

// The start-up load of the store; 0 whatever the outcome.
int q_app_speeddial_fs_open();
