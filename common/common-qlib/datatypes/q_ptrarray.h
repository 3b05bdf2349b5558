// The core library's growable array of pointers. It keeps caller-owned
// pointers in insertion order, grows its slot array in powers of two (at
// least 16 slots) and removes by shifting, so the remaining elements never
// change order. The select loop keeps its per-task contexts in one.
// It never frees what the pointers point to, and takes no lock.
#pragma once
#include <cstdint>

struct tagQPtrArray {
  void** pdata;    // slot array (null until the first growth); slots >= len hold null
  uint32_t len;    // slots in use
  uint32_t alloc;  // slots allocated: 0 or a power of two of at least 16
};
typedef tagQPtrArray QPtrArray;

// compare receives pointers to two slots (each a void*)
typedef int (*QPtrCompareFunc)(const void* slot_a, const void* slot_b);
typedef int (*QPtrCompareDataFunc)(const void* slot_a, const void* slot_b, void* context);

constexpr uint32_t Q_PTR_ARRAY_MIN_ALLOC = 16;

tagQPtrArray* q_ptr_array_create();
tagQPtrArray* q_ptr_array_sized_create(uint32_t reserve);
// free_elements set: the slot array is freed too and null returned; clear:
// the slot array is handed back and belongs to the caller.
void** q_ptr_array_destroy(tagQPtrArray* array, int free_elements);
void q_ptr_array_add(tagQPtrArray* array, void* pointer);
int q_ptr_array_remove(tagQPtrArray* array, void* pointer);
void* q_ptr_array_rm_index(tagQPtrArray* array, uint32_t index);
void q_ptr_array_sort(tagQPtrArray* array, QPtrCompareFunc compare);
void q_ptr_array_sort_data(tagQPtrArray* array, QPtrCompareDataFunc compare, void* context);
uint32_t q_ptr_array_set_size(tagQPtrArray* array, uint32_t length);
void q_ptr_array_expand(tagQPtrArray* array, uint32_t additional);
uint32_t q_ptr_array_nearest(int32_t n);

// element i of an array (no checks), as the library's users write it
#define q_ptr_array_index(array, i) ((array)->pdata[(i)])
