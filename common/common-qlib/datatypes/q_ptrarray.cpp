// Growable pointer array of the core library: slots grow in powers of two
// (at least 16) and never shrink; removal shifts the later elements down so
// the order of what remains is kept. Headers come from the "pointer array"
// partition, slot arrays from the heap.
#include "common/common-qlib/datatypes/q_ptrarray.h"

#include <cstdlib>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// the partition of array headers, made on the first creation
decltype(q_mempart_create("", 1, 1, 1)) g_header_part = nullptr;

void* part_alloc() {
  if (!g_header_part) {
    q_vxworks_task_lock();
    if (!g_header_part)
      g_header_part = q_mempart_create("pointer array", (int)sizeof(tagQPtrArray), 1024, 2);
    q_vxworks_task_unlock();
  }
  if (!g_header_part) return nullptr;
  return q_mempart_alloc(g_header_part);
}
}  // namespace

uint32_t q_ptr_array_nearest(int32_t n) {
  if (n <= 1) return 1;
  uint32_t want = (uint32_t)n;
  uint32_t p = 1;
  while (p < want) {
    if (p & 0x80000000u) return p;   // no larger power of two fits: the largest one
    p <<= 1;
  }
  return p;
}

void q_ptr_array_expand(tagQPtrArray* array, uint32_t additional) {
  if (!q_assert(array)) return;
  uint64_t need = (uint64_t)array->len + additional;
  if ((uint64_t)array->alloc >= need) return;
  // more slots than a 32-bit count can name, or than the heap can address
  if (need > 0x80000000ull || need * sizeof(void*) > (uint64_t)SIZE_MAX) {
    q_assert_text("0");
    return;
  }
  uint32_t alloc = q_ptr_array_nearest((int32_t)need);
  if (alloc < Q_PTR_ARRAY_MIN_ALLOC) alloc = Q_PTR_ARRAY_MIN_ALLOC;
  void** grown = static_cast<void**>(q_realloc(array->pdata, (size_t)alloc * sizeof(void*)));
  if (!grown) return;   // the array stays as it was
  for (uint32_t i = array->alloc; i < alloc; ++i) grown[i] = nullptr;
  array->pdata = grown;
  array->alloc = alloc;
}

tagQPtrArray* q_ptr_array_sized_create(uint32_t reserve) {
  tagQPtrArray* a = static_cast<tagQPtrArray*>(part_alloc());
  if (!a) return nullptr;
  a->pdata = nullptr;
  a->len = 0;
  a->alloc = 0;
  if (reserve) q_ptr_array_expand(a, reserve);
  return a;
}

tagQPtrArray* q_ptr_array_create() { return q_ptr_array_sized_create(0); }

void** q_ptr_array_destroy(tagQPtrArray* array, int free_elements) {
  if (!q_assert(array)) return nullptr;
  void** slots = array->pdata;
  if (free_elements) {
    if (slots) q_free(slots);
    slots = nullptr;
  }
  q_mempart_free(g_header_part, array);
  return slots;
}

void q_ptr_array_add(tagQPtrArray* array, void* pointer) {
  if (!q_assert(array)) return;
  q_ptr_array_expand(array, 1);
  if (array->alloc <= array->len) return;   // growth failed: nothing stored
  array->pdata[array->len++] = pointer;
}

void* q_ptr_array_rm_index(tagQPtrArray* array, uint32_t index) {
  if (!q_assert(array)) return nullptr;
  if (!q_assert(index < array->len)) return nullptr;
  void* removed = array->pdata[index];
  if (index + 1 < array->len)
    std::memmove(&array->pdata[index], &array->pdata[index + 1],
                 (size_t)(array->len - index - 1) * sizeof(void*));
  array->len--;
  array->pdata[array->len] = nullptr;
  return removed;
}

int q_ptr_array_remove(tagQPtrArray* array, void* pointer) {
  if (!q_assert(array)) return 0;
  for (uint32_t i = 0; i < array->len; ++i) {
    if (array->pdata[i] == pointer) {
      q_ptr_array_rm_index(array, i);
      return 1;
    }
  }
  return 0;
}

void q_ptr_array_sort(tagQPtrArray* array, QPtrCompareFunc compare) {
  if (!q_assert(array)) return;
  if (!q_assert(compare)) return;
  if (array->len > 1) std::qsort(array->pdata, array->len, sizeof(void*), compare);
}

void q_ptr_array_sort_data(tagQPtrArray* array, QPtrCompareDataFunc, void*) {
  if (!q_assert(array)) return;
  q_assert_text("0");   // not provided: the array is left as it is
}

uint32_t q_ptr_array_set_size(tagQPtrArray* array, uint32_t length) {
  if (!q_assert(array)) return 0;
  if (length > array->len) {
    q_ptr_array_expand(array, length - array->len);
    if (array->alloc < length) return array->len;   // no room: unchanged
    for (uint32_t i = array->len; i < length; ++i) array->pdata[i] = nullptr;
  } else {
    for (uint32_t i = length; i < array->len; ++i) array->pdata[i] = nullptr;
  }
  array->len = length;
  return length;
}
