// The file scheme of every personal store on /configs (phonebook, groups,
// short keys, call log, messages, memos, alarms): an 8-byte header (three
// magic characters, version 1, four bytes no reader looks at) and a record
// area of fixed size, rewritten whole at every change. A save writes the
// new contents whole into the ".bak" first, then over the ".dat", then
// deletes the ".bak"; the start-up takes a whole ".bak" over the ".dat" and
// drops a torn one, so a power loss at any moment leaves the old or the new
// contents. No rename is made: on the FAT volume a rename cut short can lose
// the file's long name. A file with a wrong header is set aside as ".bad".
// The ID managers that number the records of a store are here too. The
// records themselves and their lists belong to each store.
#pragma once
#include <cstdint>
#include <string>

constexpr int Q_APP_STORE_HEADER = 8;
constexpr uint8_t Q_APP_STORE_VERSION = 1;

// The names beside a store's "/configs/....dat": ".bak" while a save runs,
// ".bad" for a file set aside with a wrong header.
std::string q_app_store_bak_path(const char* dat);
std::string q_app_store_bad_path(const char* dat);

// The in-place stores (conference groups, speed dial) rewrite their file
// whole through a new file beside it ("....dat.new") and a rename.
std::string q_app_store_new_path(const char* path);
// At a load: a new file of at least whole_size bytes left by a cut between
// the removal of the old file and the rename takes the store's name; any
// other new file is removed.
void q_app_store_take_new(const char* path, int64_t whole_size);
// After the new file is written whole and closed: the old file goes (the
// volume refuses a rename onto an existing name) and the new one takes its
// name. 1, or 0 when the old file could not be removed or the rename failed.
int q_app_store_replace(const char* path);

// Writes the header and the body_size bytes of body to dat, through its
// ".bak" as above. Header bytes 4-7 hold stamp (big-endian; 0 for the stores
// that keep none). 0, or -1 (assertion report) when the ".bak" or the
// ".dat" was not written whole: the store then holds its old contents, or,
// when the ".bak" was whole, the new ones from the next start.
int q_app_store_save(const char* dat, const char* magic, const uint8_t* body, int body_size,
                     uint32_t stamp = 0);
// Header bytes 4-7 of a store file; 0 when it cannot be read.
uint32_t q_app_store_stamp(const char* path);

// The start-up's recovery: a whole ".bak" (a store of that magic and body
// size) is written over the ".dat"; a torn one is deleted. 1 when a ".dat"
// is there afterwards, else 0.
int q_app_store_recover(const char* dat, const char* magic, int body_size);

// Reads a store file (the telephone's own or a delivered one) into body
// (body_size bytes, zeroed first). 0 loaded (*got: the body bytes read,
// fewer when the file was cut short); -1 the file cannot be opened, read or
// positioned (assertion report); -2 wrong magic or version: the file is
// renamed to its ".bad" (one copy kept) and mismatch, when given, printed.
int q_app_store_load(const char* path, const char* magic, uint8_t* body, int body_size,
                     const char* mismatch, int* got);

// Deletes a store's ".dat" and ".bak"; 0, or -1 when a file that was there
// could not be deleted.
int q_app_store_remove(const char* dat);

// An ID manager: one in-use flag per ID 0 .. size-1 (at most 250).
struct QAppIdMgr {
  int size;
  uint32_t used[250];
};
// Marks id in use (ids out of range are ignored); 0.
int q_app_id_mark(QAppIdMgr* m, int id);
// The lowest free ID, now in use; -1 when every ID is in use.
int q_app_id_get(QAppIdMgr* m);
// Marks id free; 0.
int q_app_id_restore(QAppIdMgr* m, int id);
// Clears every flag.
void q_app_id_nullify(QAppIdMgr* m);

// The personal stores' trace line (debug module 0, class 4, from level 2).
void q_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
