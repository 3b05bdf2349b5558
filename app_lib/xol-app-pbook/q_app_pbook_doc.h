// The phonebook's document layer: every window, the call screens and the
// call-log recording reach the entry, group and short-key stores only
// through these reads, writes and deletions. A read returns a new list of
// record copies that the caller frees with q_app_pbook_doc_free_data; a
// write or a deletion changes the store's list and saves the store at once.
// The search rules (name substring, number with '*' wildcards, group name,
// short key) and the two sort orders are here, and the import of the
// phonebook files that the PC-link companion delivers.
#pragma once
#include <cstdint>

#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "common/common-qlib/datatypes/q_list.h"

// Which store: entries, short-key index, groups.
enum tagQAppPbookDbWhere : int {
  Q_APP_PBOOK_DB_BASE = 0,
  Q_APP_PBOOK_DB_INDEX = 1,
  Q_APP_PBOOK_DB_GROUP = 2,
};
// What to list.
enum tagQAppPbFindCmd : int {
  Q_APP_PB_FIND_SHORTKEY = 0,     // every used short key, in short-key order
  Q_APP_PB_FIND_NAME = 1,         // name contains the key; by name
  Q_APP_PB_FIND_NUMBER = 2,       // a number matches the key; store order
  Q_APP_PB_FIND_GROUP = 3,        // group name equals the key; by name
  Q_APP_PB_FIND_ALL_TIME = 4,     // every record; entries newest first
  Q_APP_PB_FIND_CALL_KEY = 5,     // a short key equals the key's value; store order
  Q_APP_PB_FIND_INVALID = 6,
  Q_APP_PB_FIND_ALL_NAME = 7,     // every record; entries by name
};

// One button of the number-search result list: an entry and one of its
// numbers (slot 0..4).
struct ADDR_RECORD_INFO {
  uint16_t addr_id;
  uint32_t slot;
};

// ---- reading ----
// A new list of copies, or null (also for an empty result). A non-null empty
// key turns every command but 0 and 4 into 7. *count is set for the
// commands 1, 2, 4 and 7.
tagQDlist* q_app_pbook_doc_read(int cmd, int where, const char* key, int* count);
int q_app_pbook_doc_free_data(tagQDlist* list);
// 1 something matches, 0 nothing, -1 for the commands 4, 7 and unknown ones.
// Command 1 trims the key's blanks in place.
int q_app_pbook_doc_query(int cmd, char* key);
// Entries (0), used short keys (1), groups (2); -1 for anything else.
int q_app_pbook_doc_get_len(int where);
// The first four free short keys into out[0..3] (filled with 0xFFFF by the
// caller); 0 when out[0] is a short key, else -1.
int q_app_pbook_doc_get_index(uint16_t* out, int n);

// The rules: 0 when the entry matches the key, else 1.
int _q_app_pbook_comp_name_func(const char* key, const tagQPbookDbBase* entry);
// Sets the match flags of the entry's five numbers.
int _q_app_pbook_comp_num_func(const char* key, tagQPbookDbBase* entry);
int _q_app_pbook_comp_grp_func(const char* key, const tagQPbookDbBase* entry);
// The orders (the core library's ordered insertion, new against stored):
// by name, ties after the stored; by save time, newest first, ties before.
int _q_app_pbook_doc_name_sort_func(const void* a, const void* b);
int _q_app_pbook_doc_time_sort_func(const void* a, const void* b);
// Copies of every entry in an order (0 by name, else by time); of every group.
tagQDlist* duplicateSortedAddrList(int order);
tagQDlist* duplicateGroupList();

// ---- writing ----
// Entries: the address ID or -1; index and groups: 0 or -1.
int q_app_pbook_doc_write(int where, void* record);
int _q_app_pbook_base_write(tagQPbookDbBase* entry);
int _q_app_pbook_group_write(tagQPbookDbGrp* group, int position);
int _q_app_pbook_index_write(const tagQPbookDbInd* record);
int _q_app_pbook_group_rename_by_id(int old_id, int new_id, const char* name);
int saveAddr_fromSpnum(const tagQPbookDbBase* entry);
int q_app_pbook_save_record_from_index(const tagQPbookDbBase* entry);

// ---- deleting ----
// where 0: item is an entry; 1: item is the short key (an int) itself; 2: a
// group record (its ID is its position).
int q_app_pbook_doc_delete(int where, void* item);
int q_app_pbook_delete_address(const tagQPbookDbBase* entry);
int q_app_pbook_delete_index(int key);
int q_app_pbook_delete_group(int position);
int q_app_pbook_delete_phone_number(const tagQPbookDbBase* entry, const ADDR_RECORD_INFO* info);
int q_app_pbook_doc_delete_index();
// Empties a store and deletes its files (".bak" included; the groups: the
// file of every language); the index gets its 1,000 free records back.
int q_app_pbook_doc_delete_all(int where);

// ---- the PC-link companion's files ----
// Replaces a store (where 0, 1 or 2) by the file at path when that file is
// a whole store of its kind; the store is saved to the telephone's own file
// and its IDs marked. A missing or bad file leaves the store as it was
// (the bad file is set aside as ".bad"). 0, or -1.
int q_app_pbook_import(int where, const char* path);

// ---- the flat interface by record index ----
// Exchange records, big-endian: an entry in 312 bytes (address ID u32 0,
// group ID u32 4, name 8, number 1 at 25 with its short key u32 at 60,
// number 2 64/100, number 3 104/140, number 4 144/180, number 5 184, e-mail
// 217, memo 282, save time u32 308); a group in 40 bytes (position u32 4,
// name 8, creation time u32 36).
constexpr int Q_PBOOK_XBASE_SIZE = 312;
constexpr int Q_PBOOK_XGROUP_SIZE = 40;
int q_app_pbook_doc_get_base_by_index(uint8_t* record, int index);
int q_app_pbook_doc_set_base_by_index(const uint8_t* record, int index);
int q_app_pbook_doc_del_base_by_index(int index);
int q_app_pbook_doc_del_base_all();
int q_app_pbook_doc_get_group_by_index(uint8_t* record, int position);
int q_app_pbook_doc_set_group_by_index(const uint8_t* record);
int q_app_pbook_doc_del_group_by_index(int position);
int q_app_pbook_doc_del_group_all();
// The limits: entries info[10], groups info[4].
int q_app_pbook_doc_get_base_info(uint32_t* info);
int q_app_pbook_doc_get_group_info(uint32_t* info);
int q_app_pbook_pclink_get_base_len();
int q_app_pbook_pclink_get_group_len();
int q_app_pbook_pclink_get_shortkey_len();
