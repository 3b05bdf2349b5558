// The string database of the display texts: every text the graphical
// applications show is string id 0..759 of the current language, taken from
// /configs/qstr.bin, which holds the same 760 strings in up to 11 languages.
// The graphical side loads it at start (q_strs_init), the registration
// screen switches to the telephone's language (q_strs_change_language), and
// every registered change callback then runs; the language menu lists the
// languages of the file (q_strs_get_info).
//
// File layout (all numbers little-endian):
//   0  magic "QSTR"
//   4  u16 language count (1 to 11)
//   6  u16 string count, exactly 760
//   8  language table, 24 bytes per language:
//        0 u32 block length, 4 u32 block offset from the start of the file,
//        8 u16 language id, 10 name (14 bytes, zero-terminated)
//   then the string blocks: the 760 strings of one language in id order,
//   each ending with a zero byte; texts are EUC-KR.
// In memory the file stays as loaded, except that the language count and
// the three numbers of every language entry are in the processor's order.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int Q_MAX_STRDB_NUM = 760;       // strings per language
constexpr int Q_MAX_STRDB_LANGUAGE = 11;   // languages in a file
constexpr int Q_STRDB_MAX_CALLBACK = 50;
constexpr int Q_STRDB_HEADER_SIZE = 8;
constexpr int Q_STRDB_LANG_SIZE = 24;
constexpr int Q_STRDB_NAME_SIZE = 14;

// One language entry as it lies in the loaded image.
struct QLangInfo {
  uint32_t len;                    // block length in bytes
  uint32_t offset;                 // block offset from the start of the file
  uint16_t id;                     // language id (0 English, 1 Korean, ... 10)
  char name[Q_STRDB_NAME_SIZE];    // shown in the language menu; always terminated
};
static_assert(sizeof(QLangInfo) == Q_STRDB_LANG_SIZE, "a language entry is 24 bytes");

// The start of the loaded image: header and language table.
struct QStrDbInfo {
  char magic[4];
  uint16_t max_language;   // processor order
  uint16_t max_str;        // as in the file
  QLangInfo lang[Q_MAX_STRDB_LANGUAGE];   // max_language of them are present
};

typedef void (*QStrsChangeCb)(QLangInfo* language, void* argument);

struct tagQStrDbCb {
  QStrsChangeCb pfn;
  void* arg;
};

// The database context; the file image follows it in the same allocation.
struct tagQStrDb {
  const char* str[Q_MAX_STRDB_NUM];   // the current language's strings
  uint8_t* image;
  QLangInfo* cur;                     // null until the first switch
  int fd;                             // the file stays open for the run (-1: loaded from memory)
  tagQStrDbCb cb[Q_STRDB_MAX_CALLBACK];
  int _cur_pfn;                       // callbacks registered
};

extern tagQStrDb* qsdb;

// Loads /configs/qstr.bin and selects its first language; 0 (also when
// already loaded), -1 when the file is missing or damaged (the database
// then stays empty and a console line says why).
int q_strs_init();
// The text of a string id in the current language; "(Null)" while no
// database is loaded, for an id outside 0..759 and for an id the file's
// block does not reach.
const char* _q_strs_get(int id);
// Whether the current language has a text for the id: false for "(Null)",
// an empty text and the "(str N)" stand-in of an id without any text.
bool q_strs_has_text(int id);
// 0 when switched or already current; -1 without a database or for an id
// that is not in the file.
int q_strs_change_language(int id);
// 0, or -1 for a null function, without a database, or when 50 are registered.
int q_strs_add_chg_callback(QStrsChangeCb function, void* argument);
// The loaded image (header and language table), null while none is loaded.
const QStrDbInfo* q_strs_get_info();

// Whether a file holds a string database the loader takes, without
// loading it: null when it does, else the reason.
const char* q_strs_file_problem(const char* path);

// Loads the database from bytes in memory instead of the file (the same
// checks and the same first switch); 0, or -1 when the bytes are refused.
int q_strs_init_from_bytes(const void* data, size_t size);

// Back to the power-on state (no database), for a reboot of the simulated
// target inside one process and for tests. The file's descriptor is left to
// the reboot, which closes every descriptor.
void q_strs_power_on_reset();
