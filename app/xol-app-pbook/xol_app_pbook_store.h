// The phonebook's stores on flash as the phonebook keeps them: an 8-byte
// store header, then fixed-size records (groups, address entries, short-key
// index). The layout and sizes live here, the creation of an empty store,
// and the start-up's open of the three files (an unfinished save put back,
// a damaged file dropped, the groups' and short keys' defaults written); the
// records in memory, the queries and the edits come with the phonebook itself.
#pragma once
#include <cstdint>

constexpr int Q_PBOOK_STORE_HEADER = 8;
constexpr int Q_PBOOK_GROUPS = 10;
constexpr int Q_PBOOK_GROUP_RECORD = 28;
constexpr int Q_PBOOK_ENTRIES = 250;
constexpr int Q_PBOOK_ENTRY_RECORD = 344;  // tagQPbookDbBase
constexpr int Q_PBOOK_INDEXES = 1000;
constexpr int Q_PBOOK_INDEX_RECORD = 8;    // tagQPbookDbInd

enum QPbookStore : int {
  Q_PBOOK_STORE_GROUP_KOR = 0,
  Q_PBOOK_STORE_GROUP_ENG = 1,
  Q_PBOOK_STORE_ADDR = 2,
  Q_PBOOK_STORE_INDEX = 3,
};

// "/configs/kv-pbook-kor-grp.dat", "/configs/kv-pbook-eng-grp.dat",
// "/configs/kv-pbook-dat.dat", "/configs/kv-pbook-ind.dat"; null for another.
const char* q_app_pbook_store_path(int store);
// The store's exact size: 288, 288, 86008, 8008; 0 for another.
int q_app_pbook_store_size(int store);
// Creates the store empty (header and records zero) when it is missing or
// not of its size: 1 created, 0 already there, -1 it cannot be written.
int q_app_pbook_store_create(int store);

// Opens the three stores as the phonebook's start-up does: per store a
// ".bak" left by an unfinished save replaces its ".dat"; a file with the
// wrong magic or version is deleted (with its console line); a missing or
// dropped short-key index is written with its 1,000 free records, a missing
// or dropped group file of the current language (ZnFl::language) with the
// five default groups named by strings 80 to 84; the entry file is written
// only by the first change. 0.
int q_app_pbook_fs_open();
// The group file of a language index 0..10 ("/configs/kv-pbook-eng-grp.dat"
// for 0, "-kor-" for 1, ...); null for another.
const char* q_app_pbook_group_path(int language);
