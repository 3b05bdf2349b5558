// Heap memory of the core library, the call manager and the graphical
// applications. Every allocation goes through one allocator table (replaceable
// once at start-up) and every failed allocation is reported with its size.
// Memory partitions name pools of fixed-size blocks; here a partition only
// remembers its block size and each block is an ordinary allocation, so real
// pools can back the interface later without changing its users.
#pragma once
#include <cstddef>
#include <cstdint>

// The allocator table.
struct QMemVtbl {
  void* (*malloc)(size_t size);
  void* (*realloc)(void* pointer, size_t size);
  void* (*calloc)(size_t count, size_t size);   // may be null in a replacement
  void (*free)(void* pointer);
};

// Installs a replacement allocator table once, before other tasks allocate;
// 0, or -1 (with an assertion) for a bad table or a second call.
int q_mem_vtbl_set(const QMemVtbl* table);

void* q_malloc(size_t size);                 // null for 0 and on failure
void* q_malloc_bzero(size_t size);           // zero-filled; null for 0 and on failure
void* q_calloc(size_t count, size_t size);   // zero-filled; null for count 0, overflow, failure
void* q_realloc(void* pointer, size_t size); // size 0 frees; on failure the old block stays
void q_free(void* pointer);                  // null is reported and ignored

// ---- memory partitions ----
struct tagQMemPart {
  int32_t block_size;   // greater than 0
};
typedef tagQMemPart* QMemPart;

QMemPart q_mempart_create(const char* name, int block_size, int count, int flags);
void* q_mempart_alloc(QMemPart partition);
void* q_mempart_alloc_bzero(QMemPart partition);
int q_mempart_free(QMemPart partition, void* block);      // 0, -1 for a null partition
int q_mempart_destroy(QMemPart partition);                // 0, -1 for a null partition
int q_mempart_clean(QMemPart partition);                  // does nothing
int q_mempart_clean_all();                                // does nothing
int q_mempart_reset(QMemPart partition);                  // does nothing

// ---- named allocation records ----
constexpr uint16_t Q_ALLOCA_LIVE = 0x8000;        // flags bit 15: the record is live
constexpr uint16_t Q_ALLOCA_FIELD_MASK = 0x7800;  // flags bits 11..14
constexpr int Q_ALLOCA_NAME_MAX = 1024;

struct tagQAlloca {
  char* name;          // own copy of at most 1024 characters
  uint16_t count;      // 1..65535
  uint16_t flags;
  uint32_t reserved1;
  QMemPart partition;  // null when none
  uint32_t reserved2;
};
typedef tagQAlloca QAlloca;

QAlloca* q_alloca_create(const char* name, uint32_t count);
int q_alloca_destroy(QAlloca* record);   // 0, -1 (with an assertion) for a bad record
