// The e-diary's memo store: up to five short texts, each with the time of
// its first saving, kept in "/configs/kv-memo.dat" by the personal store
// scheme. The memo list, view and editor live with the e-diary windows.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

constexpr int Q_MEMO_MAX = 5;
constexpr int Q_MEMO_RECORD_SIZE = 172;
constexpr int Q_MEMO_TEXT_MAX = 160;  // bytes of text, without the NUL
constexpr uint32_t Q_MEMO_NEW_ID = 255;
constexpr const char* Q_MEMO_FILE = "/configs/kv-memo.dat";
constexpr const char* Q_MEMO_MAGIC = "EMv";
constexpr int Q_MEMO_BODY_SIZE = Q_MEMO_MAX * Q_MEMO_RECORD_SIZE;

// One memo (172 bytes in the file, big-endian): its ID 0..4 (255 in a write
// asks for a new memo), its text and the time value of its first saving.
struct tagQAppMemo {
  uint32_t id;
  char text[Q_MEMO_TEXT_MAX + 1];
  uint32_t time;
};

// The one encoder and decoder of a memo record.
void q_app_memo_encode(const tagQAppMemo& memo, uint8_t* out);
tagQAppMemo q_app_memo_decode(const uint8_t* in);

// ---- the store's parts ----
int initializeMemoMemoryPool();
// Puts a leftover ".bak" back and loads the file into the list: 0, or -1
// when there is no file or it cannot be read (the store stays empty).
int loadEdiaryMemoFile();
// Writes the list whole by the scheme: 0, or -1.
int saveEdiaryMemoFile();
void initializeEdiaryMemoID();
void nullifyEdiaryMemoID();
int getEdiaryMemoID();          // the lowest free ID, now in use; -1 when full
int getEdiaryMemoID(int id);    // marks id in use; 0
int restoreEdiaryMemoID(int id);

// ---- the store ----
// Once per run: the pool, the file and the IDs it holds. 0.
int q_app_memo_fs_open();
// The number of memos: 0, or -1 (reported, n unchanged) with none.
int q_app_memo_get_len(int* n);
// The store's own list (null when empty); the caller does not free it.
tagQDlist* q_app_memo_read(int* n);
// ID 255: a new memo with the lowest free ID; another ID: that memo's text
// (its time stamp stays and is copied back into memo). The save's result,
// or -1 when no new memo can be made.
int q_app_memo_write(tagQAppMemo* memo);
// Removes the memo of that ID and saves; the save's result.
int q_app_memo_delete(const tagQAppMemo* memo);
// Removes every memo with the file and its ".bak": 0, or -1.
int q_app_memo_delete_all();
// Frees every record of a list and the list.
void q_app_memo_free_data(tagQDlist* list);
// Forgets the store as a power-off does.
void q_app_memo_reset();
