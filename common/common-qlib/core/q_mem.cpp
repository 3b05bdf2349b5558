// Heap allocation of the core library through its allocator table, with the
// report of every failed allocation, and the memory partitions and named
// allocation records built on it.
#include "common/common-qlib/core/q_mem.h"

#include <cstdlib>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/util/q_strings.h"

// Sends allocations through q_mem_vtbl, which starts out with the C library's functions, and
// answers failures with a report and a null pointer. Partitions and allocation records are
// themselves blocks from these calls and go back through q_free. A replacement table has to be
// installed before the first allocation, because a block must be freed by the allocator that made
// it.
Q_TRACE_UNIT(Q_MOD_DEF);

namespace {

void* host_malloc(size_t size) { return std::malloc(size); }
void* host_realloc(void* p, size_t size) { return std::realloc(p, size); }
void* host_calloc(size_t count, size_t size) { return std::calloc(count, size); }
void host_free(void* p) { std::free(p); }

QMemVtbl q_mem_vtbl = {host_malloc, host_realloc, host_calloc, host_free};
int g_vtbl = 0;

void report(const char* what, size_t size) {
  q_assert_text("0");
  q_trace("[%lu]bytes memory %s error\n", (unsigned long)size, what);
}

}  // namespace

int q_mem_vtbl_set(const QMemVtbl* table) {
  if (!table || !table->malloc || !table->realloc || !table->free) {
    q_assert_text("0");
    return -1;
  }
  if (g_vtbl) {
    q_assert_text("0");
    q_trace("memory virtualization table can only be set once at startup code\n");
    return -1;
  }
  g_vtbl = 1;
  q_mem_vtbl.malloc = table->malloc;
  q_mem_vtbl.realloc = table->realloc;
  if (table->calloc) q_mem_vtbl.calloc = table->calloc;
  q_mem_vtbl.free = table->free;
  return 0;
}

void* q_malloc(size_t size) {
  if (size == 0) return nullptr;
  void* p = q_mem_vtbl.malloc(size);
  if (!p) report("allocation", size);
  return p;
}

void* q_malloc_bzero(size_t size) {
  if (size == 0) return nullptr;
  void* p = q_mem_vtbl.calloc(1, size);
  if (!p) report("c-allocation", size);
  return p;
}

void* q_calloc(size_t count, size_t size) {
  if (count == 0) return nullptr;
  size_t total;
  // a product that does not fit would hand out a block smaller than asked
  if (__builtin_mul_overflow(count, size, &total)) {
    // The true product does not fit in size_t, so the largest value is reported in its place.
    report("c-allocation", ~(size_t)0);
    return nullptr;
  }
  // A zero size with a non-zero count gives total 0 and a null block, which is reported as a
  // failure, unlike count 0. A real failure is reported twice, by q_malloc and here.
  void* p = q_malloc(total);
  if (!p) {
    report("c-allocation", total);
    return nullptr;
  }
  std::memset(p, 0, total);
  return p;
}

// Handles size 0 itself, since C libraries differ on it. Keep the old pointer until the result is
// checked: after a failure that block is still the caller's to free.
void* q_realloc(void* pointer, size_t size) {
  if (size == 0) {
    if (pointer) q_mem_vtbl.free(pointer);
    return nullptr;
  }
  void* p = q_mem_vtbl.realloc(pointer, size);
  if (!p) report("re-allocation", size);
  return p;
}

void q_free(void* pointer) {
  if (!pointer) {
    q_assert_text("0");
    return;
  }
  q_mem_vtbl.free(pointer);
}

// Ignores name, count and flags, so count does not limit how many blocks can be taken.
QMemPart q_mempart_create(const char*, int block_size, int, int) {
  if (block_size <= 0) {
    q_assert_text("0");
    return nullptr;
  }
  QMemPart part = static_cast<QMemPart>(q_malloc(sizeof(tagQMemPart)));
  if (!part) return nullptr;
  part->block_size = block_size;
  return part;
}

void* q_mempart_alloc(QMemPart partition) {
  if (!partition) {
    q_assert_text("0");
    return nullptr;
  }
  return q_malloc((size_t)partition->block_size);
}

void* q_mempart_alloc_bzero(QMemPart partition) {
  if (!partition) {
    q_assert_text("0");
    return nullptr;
  }
  return q_malloc_bzero((size_t)partition->block_size);
}

int q_mempart_free(QMemPart partition, void* block) {
  if (!partition) {
    q_assert_text("0");
    return -1;
  }
  q_free(block);
  return 0;
}

// Releases only the descriptor; blocks still in use stay allocated and must be freed on their own.
int q_mempart_destroy(QMemPart partition) {
  if (!partition) {
    q_assert_text("0");
    return -1;
  }
  q_free(partition);
  return 0;
}

int q_mempart_clean(QMemPart) { return 0; }
int q_mempart_clean_all() { return 0; }
int q_mempart_reset(QMemPart) { return 0; }

QAlloca* q_alloca_create(const char* name, uint32_t count) {
  if (!name) {
    q_assert_text("0");
    return nullptr;
  }
  QAlloca* rec = static_cast<QAlloca*>(q_malloc_bzero(sizeof(QAlloca)));
  if (!rec) return nullptr;
  rec->name = q_sized_strdup(name, Q_ALLOCA_NAME_MAX);
  if (!rec->name) {
    q_free(rec);
    return nullptr;
  }
  if (count == 0) count = 1;
  // The clamp precedes the 16-bit cast, which would turn 65536 into 0.
  if (count > 65535) count = 65535;
  rec->count = (uint16_t)count;
  rec->flags = (uint16_t)((rec->flags | Q_ALLOCA_LIVE) & ~Q_ALLOCA_FIELD_MASK);
  return rec;
}

int q_alloca_destroy(QAlloca* record) {
  if (!record || !(record->flags & Q_ALLOCA_LIVE)) {
    q_assert_text("0");
    return -1;
  }
  record->flags = (uint16_t)(record->flags & ~Q_ALLOCA_LIVE);
  if (record->name) q_free(record->name);
  // The record owns its partition, so one attached here must not be destroyed elsewhere as well.
  if (record->partition) q_mempart_destroy(record->partition);
  q_free(record);
  return 0;
}
