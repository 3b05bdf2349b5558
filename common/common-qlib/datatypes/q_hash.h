// The core library's chained hash table: caller-owned keys mapped to
// caller-owned values, with optional destroy callbacks for both. The bucket
// count follows the entry count between 11 and 13,845,163, always a prime of
// a fixed table. The named callback hub keeps its mailboxes in one. Node
// records are recycled through one free list shared by every table, so all
// hash operations of the system run in one task at a time; no lock is taken.
#pragma once
#include <cstdint>

typedef uint32_t (*QHashFunc)(const void* key);
typedef int (*QEqualFunc)(const void* stored_key, const void* key);
typedef void (*QDestroyNotify)(void* data);
typedef int (*QHRFunc)(void* key, void* value, void* context);   // non-zero: remove
typedef void (*QHFunc)(void* key, void* value, void* context);

struct tagQHashNode {
  void* key;
  void* value;
  tagQHashNode* next;
};

struct tagQHash {
  uint32_t size;               // buckets
  uint32_t nnodes;             // entries
  tagQHashNode** nodes;        // size chain heads
  QHashFunc hash_func;
  QEqualFunc key_equal_func;   // null: keys compared by identity
  QDestroyNotify key_destroy_func;
  QDestroyNotify value_destroy_func;
};
typedef tagQHash QHash;

constexpr uint32_t QHASHTBL_MINSIZE = 11;
constexpr uint32_t QHASHTBL_MAXSIZE = 13845163;

tagQHash* q_hash_create(QHashFunc hash, QEqualFunc equal);
tagQHash* q_hash_create_cb(QHashFunc hash, QEqualFunc equal, QDestroyNotify key_destroy,
                           QDestroyNotify value_destroy);
void q_hash_destroy(tagQHash* table);
void q_hash_insert(tagQHash* table, void* key, void* value, int replace_key);
int q_hash_remove(tagQHash* table, const void* key, int notify);
uint32_t q_hash_cond_rm_all(tagQHash* table, QHRFunc predicate, void* context, int notify);
void q_hash_call_user_func(tagQHash* table, QHFunc function, void* context);
uint32_t q_hash_get_size(tagQHash* table);
void* q_hash_get_val(tagQHash* table, const void* key);
int q_hash_get_val_ex(tagQHash* table, const void* key, void** key_out, void** value_out);

uint32_t q_str_hash(const void* string);
int q_str_equal(const void* a, const void* b);
uint32_t q_simple_hash(const void* key);
uint32_t q_get_smallest_prime(uint32_t n);
