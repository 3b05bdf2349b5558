// The conference groups: up to five named groups of up to four numbers, kept
// in "/configs/kv-conf-group.dat" in a format of their own (a 4-byte header
// {version 1, 0, count big-endian} and five 109-byte slots, 549 bytes, no
// magic and no ".bak"). An added group's record is written before the header
// that counts it; a whole rewrite goes to a new file that then takes the
// store's name, as does a changed group. The conference windows read and change the groups here; the
// group list that the PBX sends is kept apart and never written here.
#pragma once
#include <cstdint>

constexpr int CONF_GROUP_DB_VER = 1;
constexpr int Q_CONF_GROUP_MAX = 5;
constexpr int Q_CONF_MEMBER_MAX = 4;
constexpr int Q_CONF_NAME_SIZE = 17;      // 16 bytes and the NUL
constexpr int Q_CONF_NUMBER_SIZE = 23;    // 22 characters and the NUL
constexpr int Q_CONF_PACKED_SIZE = 109;
constexpr int Q_CONF_HEADER_SIZE = 4;
constexpr int Q_CONF_FILE_SIZE = Q_CONF_HEADER_SIZE + Q_CONF_GROUP_MAX * Q_CONF_PACKED_SIZE;   // 549
extern const char* const Q_CONF_GROUP_FILE;   // "/configs/kv-conf-group.dat"

// A group as the conference screens hand it around (113 bytes in memory:
// name 0-16, member i's number at 17 + 24 i, its state at 40 + 24 i).
struct _QConfMember {
  char number[Q_CONF_NUMBER_SIZE];
  uint8_t status;   // the call manager's member state; never stored
};
struct _QConfGroup {
  char name[Q_CONF_NAME_SIZE];
  _QConfMember member[Q_CONF_MEMBER_MAX];
};

// The stored form (109 bytes): name 0-16, the four numbers at 17, 40, 63, 86.
struct _QConfGroupDataPacked {
  char name[Q_CONF_NAME_SIZE];
  char member[Q_CONF_MEMBER_MAX][Q_CONF_NUMBER_SIZE];
};
void q_app_conf_packed_encode(const _QConfGroupDataPacked* g, uint8_t out[Q_CONF_PACKED_SIZE]);
void q_app_conf_packed_decode(const uint8_t in[Q_CONF_PACKED_SIZE], _QConfGroupDataPacked* g);

class QConfGroupData {
 public:
  QConfGroupData() { init(); }
  const char* GetName() const { return m_conf_group_data_packed_data.name; }
  // The number of member i + 1 (i 0..3); "" for another i.
  const char* GetNumber(int i) const;
  void SetData(const _QConfGroupDataPacked* packed);
  // The name (16 bytes at most) and the four numbers (22 at most), each
  // terminated; the states are dropped.
  void SetData(const _QConfGroup* group);
  void init();
  _QConfGroupDataPacked m_conf_group_data_packed_data;
};

class QConfGroupDb {
 public:
  static QConfGroupDb* GetInstance();
  int GetCount() const { return m_hdr.count; }
  // Group i (0 <= i < count); null, with an assertion report, for another i.
  QConfGroupData* GetAt(int i);
  int Open(const char* path, int flags);
  // 1 loaded or created; 0 failed (a count of 6 or more: the file stays).
  int Load(const char* path);
  // Rewrites the whole file through "<path>.new"; 1, or 0.
  int SaveAll(const char* path);
  // 1 stored; 0 when five groups are held or the file cannot be written.
  int Add(const _QConfGroup* group);
  int Update(int i, const _QConfGroup* group);
  int Delete(int i);
  // Empty, as at power-on (tests).
  void Reset();

  struct Header {
    uint8_t ver;
    uint8_t reserved;
    int16_t count;
  } m_hdr;
  QConfGroupData m_group[Q_CONF_GROUP_MAX];

 private:
  QConfGroupDb();
  // a write failed: the file may not hold memory's slots, so the next
  // change rewrites it whole
  bool m_file_stale = false;
  int InternalLoad(const char* path);
  int InternalCreate(const char* path);
  bool WriteHeader(int fd);
  bool WriteRecord(int fd, int i);
};

// The boot load of the store; 0 whatever the outcome.
int q_app_confer_fs_open();
