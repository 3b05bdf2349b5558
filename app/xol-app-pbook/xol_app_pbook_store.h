// The phonebook's store files as the PC link carries them: their names,
// their exact sizes and the creation of an empty one. The stores themselves
// (records, lists, start-up open, queries and edits) are the phonebook's
// engine, app_lib/xol-app-pbook.
#pragma once
#include <cstdint>

#include "app_lib/xol-app-pbook/q_app_pbook_db.h"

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
