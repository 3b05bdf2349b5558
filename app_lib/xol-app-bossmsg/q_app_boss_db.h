// The store of the texts received from the executive's or the secretary's
// partners on a KP PBX: ten `_QBoss` records in "/configs/kv-boss.dat" by the
// personal store-file scheme, oldest first; when ten are held the oldest
// gives way to a new text. The reception pop-up and the send selection are
// the windows' part.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

constexpr int Q_BOSS_SIZE = 52;           // _QBoss in the file
constexpr int Q_BOSS_MAX = 10;
constexpr uint32_t Q_BOSS_NEW_ID = 255;   // a record not stored yet
constexpr int Q_APP_EXEC_SECR_TEL_MAX = 8;
constexpr int Q_APP_TEXT_MSG_DATA_MAX = 16;

// One received text (52 bytes, big-endian): ID u32 0-3, unread flag u32
// 4-7, time u32 8-11, sender's number char[9] 12-20, partner's name
// char[12] 21-32, text char[17] 33-49, (50-51) kept as they came.
struct _QBoss {
  uint32_t id;
  uint32_t new_flag;
  uint32_t time;
  char tel_number[Q_APP_EXEC_SECR_TEL_MAX + 1];
  char name[12];
  char message[Q_APP_TEXT_MSG_DATA_MAX + 1];
  uint8_t pad50[2];
};
void q_app_boss_encode(const _QBoss* r, uint8_t out[Q_BOSS_SIZE]);
void q_app_boss_decode(const uint8_t in[Q_BOSS_SIZE], _QBoss* r);

extern tagQDlist* gList_boss_data;

// The store, once at boot (its ".bak" recovery is part of the load); 0.
int q_app_boss_fs_open();
int initializeBossMemoryPool();
int loadBossDataFile();
int saveBossDataFile();
// The stored texts' count: 0, or -1 (assertion) for an empty store.
int q_app_boss_get_len(int* count);
// Copies newest first and their number; null for an empty store.
tagQDlist* q_app_boss_read(int* count);
int q_app_boss_free_data(tagQDlist* list);
// Stores a record with ID 255 under the lowest free ID (the oldest text
// gives way when ten are held) and saves; a record with a stored ID
// replaces that one. The save's result, or -1.
int q_app_boss_write(void* record);
// The unread texts among the stored ones.
int q_app_boss_unread_count();
// Empties the store and deletes its files, ".bak" included; 0.
int q_app_boss_delete_all();

// The IDs 0..9 of the store.
int initializeBossDataID();
int nullifyBossDataID();
int getBossDataID();
int getBossDataID(int id);
int restoreBossDataID(int id);

// Forgets the store, as a restart does (tests).
void q_app_boss_power_on_reset();
