// The call log: the last calls of the telephone in three classes of at most
// 30 records (missed, received, dialled), kept in the fixed pool of 90 list
// nodes and in "/configs/kv-pbook-clog.dat" by the store-file scheme. A save
// asked while the flash is being reclaimed or a call is in progress waits:
// the graphical task's select loop writes it once both are idle again.
// Records arrive from the call-log recording (q_app_clog_ind.h).
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

constexpr int Q_CLOG_RECORD_SIZE = 76;     // tagQPbookClogBase in the file
constexpr int Q_CLOG_MAX = 90;
constexpr int Q_CLOG_CLASS_MAX = 30;
constexpr int Q_CLOG_BODY = 8184;          // the record area of the file (90 records use 6,840)
extern const char* const Q_CLOG_FILE;      // "/configs/kv-pbook-clog.dat"

// The call-log record (76 bytes, big-endian): name 0-19, number 20-51 (the
// used marker), call id u32 52-55, missed u32 56-59, direction u32 60-63
// (0 incoming, 1 outgoing), start time u32 64-67, duration u32 68-71, call
// type u8 72, (73-75) kept as they came.
struct tagQPbookClogBase {
  char name[20];
  char num[32];
  uint32_t call_id;
  uint32_t missed;
  uint32_t dir;
  uint32_t start;
  uint32_t duration;
  uint8_t call_type;
  uint8_t pad73[3];
};
void q_app_clog_encode(const tagQPbookClogBase* r, uint8_t out[Q_CLOG_RECORD_SIZE]);
void q_app_clog_decode(const uint8_t in[Q_CLOG_RECORD_SIZE], tagQPbookClogBase* r);

// The selector of the operations: 0 received, 1 dialled, 2 all, 3 and 4 missed.
enum tagQAppCLogDir : int {
  Q_APP_CLOG_RECV = 0,
  Q_APP_CLOG_SEND = 1,
  Q_APP_CLOG_ALL = 2,
  Q_APP_CLOG_MISSED = 3,
  Q_APP_CLOG_MISSED_NOTICE = 4,
};

// ---- the node pool: a next pointer and a record per node ----
struct tagQClogNode {
  tagQClogNode* next;
  tagQPbookClogBase rec;
};
struct tagQClogQue {
  tagQClogNode* head;
};
extern tagQClogQue clog_free_ptr;    // free nodes
extern tagQClogQue clog_alloc_ptr;   // the call log, oldest first
int clog_mem_init(int n);
tagQPbookClogBase* clog_mem_alloc();
void clog_mem_free(tagQPbookClogBase* record);
tagQClogNode* que_get(tagQClogQue* queue, tagQClogNode* node);
void que_put(tagQClogQue* queue, tagQClogNode* node);
int q_clog_total_count();
tagQClogNode* q_list_get_next(tagQClogNode* node);

// ---- set-up and the file ----
// The file pool and the 90 nodes; the telephone restarts when there is no
// memory for them. 0.
int pbClogDb_initialize();
// The ".bak" recovery, then the load when a file is there.
int q_app_pbook_clog_fs_open();
int pbClogDb_loadFile();
// 0 written, or waiting for the idle state (then written by the select
// loop's timer); -1 failed.
int pbClogDb_saveFile();
// 1 while a save waits for the call manager or the reclaim to be idle.
int q_app_clog_save_pending();

// ---- operations ----
int q_app_new_clog_doc_save(tagQPbookClogBase* record, int dir);
int q_app_clog_get_count(int dir, int missed);
void q_app_new_clog_delete_one(int missed, int dir, uint32_t excluded_call_id);
// Copies of one class (2: all), newest first; freed with q_app_pbook_doc_free_data.
tagQDlist* q_app_clog_doc_get_data(int dir, int max, int* count);
int q_app_clog_doc_query(int dir, int n);
// Deletes the oldest record of the record's class with its call id; saves.
int q_app_clog_doc_delete(const tagQPbookClogBase* record);
int q_app_clog_doc_delete_all(int dir);
void q_app_clog_doc_end();

// Debug views for the target shell.
void clog_file_view();
void clog_fmem_view();
void clog_amem_view();

// Forgets the log, its pool and a waiting save, as a restart does (tests).
void q_app_clog_power_on_reset();
