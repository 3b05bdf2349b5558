// Chained hash table of the core library. The bucket count follows the entry
// count (a table holds on average fewer than three entries per bucket and is
// never much sparser than one), always a prime of the table below. Nodes are
// recycled through one free list shared by every table and never go back to
// the heap, so steady insert/remove traffic allocates nothing.
#include "common/common-qlib/datatypes/q_hash.h"

#include <cstddef>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
// Must stay in ascending order, as q_get_smallest_prime returns the first entry that is large
// enough.
const uint32_t kPrimes[] = {
    11,      19,      37,      73,      109,     163,     251,     367,     557,
    823,     1237,    1861,    2777,    4177,    6247,    9371,    14057,   21089,
    31627,   47431,   71143,   106721,  160073,  240101,  360163,  540217,  810343,
    1215497, 1823231, 2734867, 4102283, 6153409, 9230113, 13845163,
};

// decltype only takes the return type of q_mempart_create; the call inside it is never executed.
decltype(q_mempart_create("", 1, 1, 1)) g_node_part = nullptr;
tagQHashNode* g_free_nodes = nullptr;   // cleared nodes, linked by next

// Reuses a node from the free list if there is one, else takes one from the partition, which is
// created on first need. Null means neither could supply a node.
tagQHashNode* node_new(void* key, void* value) {
  tagQHashNode* n;
  if (g_free_nodes) {
    n = g_free_nodes;
    g_free_nodes = n->next;
  } else {
    if (!g_node_part) g_node_part = q_mempart_create("hash node memory", (int)sizeof(tagQHashNode), 1024, 1);
    if (!g_node_part) return nullptr;
    n = static_cast<tagQHashNode*>(q_mempart_alloc(g_node_part));
    if (!n) return nullptr;
  }
  n->key = key;
  n->value = value;
  n->next = nullptr;
  return n;
}

// Puts the node on the free list. The caller must already have unlinked it and saved its next,
// which is overwritten here. Without notify, key and value are left to the caller.
void node_destroy(tagQHash* t, tagQHashNode* n, bool notify) {
  if (notify) {
    if (t->key_destroy_func) t->key_destroy_func(n->key);
    if (t->value_destroy_func) t->value_destroy_func(n->value);
  }
  n->key = nullptr;
  n->value = nullptr;
  n->next = g_free_nodes;
  g_free_nodes = n;
}

// the link that points to the node of key, or the null link at the end of its chain
tagQHashNode** lookup(tagQHash* t, const void* key) {
  // Returning the address of the link lets insertion and removal write through it without treating
  // the head of a chain separately. With q_simple_hash, key 25 in a table of 11 buckets falls in
  // bucket 3.
  tagQHashNode** link = &t->nodes[t->hash_func(key) % t->size];
  while (*link) {
    // Without an equality function two keys match only if their pointers are the same.
    bool equal = t->key_equal_func ? t->key_equal_func((*link)->key, key) != 0 : (*link)->key == key;
    if (equal) break;
    link = &(*link)->next;
  }
  return link;
}

void maybe_resize(tagQHash* t) {
  // Widened to 64 bits so that the products below cannot wrap.
  uint64_t nn = t->nnodes;
  // The wide gap between the two limits prevents constant resizing. A table of 37 buckets grows at
  // 111 entries, to 163 buckets, the next prime above 111; it shrinks again only when 54 or fewer
  // entries remain, as 3 * 54 = 162.
  bool sparse = (uint64_t)t->size >= 3 * nn && t->size > QHASHTBL_MINSIZE;
  bool dense = 3 * (uint64_t)t->size <= nn && t->size < QHASHTBL_MAXSIZE;
  if (!sparse && !dense) return;
  uint32_t new_size = q_get_smallest_prime(t->nnodes);
  if (!(new_size >= QHASHTBL_MINSIZE && new_size <= QHASHTBL_MAXSIZE)) {
    q_assert_text("(new_size >= QHASHTBL_MINSIZE) && (new_size <= QHASHTBL_MAXSIZE)");
    new_size = new_size < QHASHTBL_MINSIZE ? QHASHTBL_MINSIZE : QHASHTBL_MAXSIZE;
  }
  tagQHashNode** fresh = static_cast<tagQHashNode**>(q_malloc_bzero((size_t)new_size * sizeof(tagQHashNode*)));
  if (!fresh) return;   // keeps working at the old size
  for (uint32_t i = 0; i < t->size; ++i) {
    tagQHashNode* n = t->nodes[i];
    while (n) {
      tagQHashNode* next = n->next;
      // Each key is hashed again, so stored keys must stay readable and keep their hash value for
      // as long as they are in the table.
      uint32_t b = t->hash_func(n->key) % new_size;
      n->next = fresh[b];
      fresh[b] = n;
      n = next;
    }
  }
  q_free(t->nodes);
  t->nodes = fresh;
  t->size = new_size;
}
}  // namespace

// The prime is strictly greater than n: 11 gives 19. Beyond the last entry the result is the
// maximum size.
uint32_t q_get_smallest_prime(uint32_t n) {
  for (uint32_t p : kPrimes)
    if (p > n) return p;
  return QHASHTBL_MAXSIZE;
}

// Hashes the pointer value, not what it points to. Where pointers are wider than 32 bits the upper
// part is dropped.
uint32_t q_simple_hash(const void* key) { return (uint32_t)(uintptr_t)key; }

uint32_t q_str_hash(const void* string) {
  const signed char* p = static_cast<const signed char*>(string);
  if (!q_assert(p)) return 0;
  // Characters are taken as signed, so bytes from 0x80 up count as negative whatever the
  // platform's plain char is. The sum wraps at 32 bits; "ab" gives 97 * 31 + 98 = 3105.
  uint32_t h = (uint32_t)(int32_t)*p;
  if (*p == 0) return 0;
  for (++p; *p; ++p) h = h * 31u + (uint32_t)(int32_t)*p;
  return h;
}

// Compares byte by byte, with case significant. A null pointer equals only another null pointer.
int q_str_equal(const void* a, const void* b) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  if (!x || !y) return x == y;
  while (*x && *x == *y) {
    ++x;
    ++y;
  }
  return *x == *y;
}

// Null hash selects q_simple_hash, and null equal selects pointer comparison. The two must agree:
// keys that compare equal need the same hash, or lookup searches the wrong chain. Null destroy
// functions leave keys and values to the caller.
tagQHash* q_hash_create_cb(QHashFunc hash, QEqualFunc equal, QDestroyNotify key_destroy,
                           QDestroyNotify value_destroy) {
  tagQHash* t = static_cast<tagQHash*>(q_malloc(sizeof(tagQHash)));
  if (!t) return nullptr;
  t->size = QHASHTBL_MINSIZE;
  t->nnodes = 0;
  t->nodes = static_cast<tagQHashNode**>(q_malloc_bzero(QHASHTBL_MINSIZE * sizeof(tagQHashNode*)));
  if (!t->nodes) {
    q_free(t);
    return nullptr;
  }
  t->hash_func = hash ? hash : q_simple_hash;
  t->key_equal_func = equal;
  t->key_destroy_func = key_destroy;
  t->value_destroy_func = value_destroy;
  return t;
}

tagQHash* q_hash_create(QHashFunc hash, QEqualFunc equal) {
  return q_hash_create_cb(hash, equal, nullptr, nullptr);
}

// Runs the destroy functions on all entries. The nodes go to the shared free list, so only the
// bucket array and the table itself return to the heap.
void q_hash_destroy(tagQHash* table) {
  if (!q_assert(table)) return;
  for (uint32_t i = 0; i < table->size; ++i) {
    tagQHashNode* n = table->nodes[i];
    while (n) {
      tagQHashNode* next = n->next;
      node_destroy(table, n, true);
      n = next;
    }
  }
  q_free(table->nodes);
  q_free(table);
}

// With destroy functions set, the table takes over both key and value. If the key exists,
// replace_key decides which key survives: the new one, or the stored one while the passed key is
// destroyed.
void q_hash_insert(tagQHash* table, void* key, void* value, int replace_key) {
  if (!q_assert(table)) return;
  tagQHashNode** link = lookup(table, key);
  if (*link) {
    tagQHashNode* n = *link;
    if (replace_key) {
      if (table->key_destroy_func) table->key_destroy_func(n->key);
      n->key = key;
    } else if (table->key_destroy_func) {
      table->key_destroy_func(key);
    }
    // The old value is destroyed before the new one is stored, so with a destroy function the same
    // value must not be inserted again under its key.
    if (table->value_destroy_func) table->value_destroy_func(n->value);
    n->value = value;
    return;
  }
  tagQHashNode* n = node_new(key, value);
  // The table is then unchanged, and the destroy functions are not called for the new pair.
  if (!n) return;
  *link = n;
  table->nnodes++;
  maybe_resize(table);
}

// Returns 1 if the key was found, else 0. With notify 0 the destroy functions are skipped, so the
// caller should fetch the stored key and value first if it still needs them.
int q_hash_remove(tagQHash* table, const void* key, int notify) {
  if (!q_assert(table)) return 0;
  tagQHashNode** link = lookup(table, key);
  if (!*link) return 0;
  tagQHashNode* n = *link;
  *link = n->next;
  node_destroy(table, n, notify != 0);
  table->nnodes--;
  maybe_resize(table);
  return 1;
}

uint32_t q_hash_cond_rm_all(tagQHash* table, QHRFunc predicate, void* context, int notify) {
  if (!q_assert(table)) return 0;
  if (!q_assert(predicate)) return 0;
  uint32_t removed = 0;
  for (uint32_t i = 0; i < table->size; ++i) {
    tagQHashNode* prev = nullptr;
    tagQHashNode* n = table->nodes[i];
    while (n) {
      // Saved first, because node_destroy reuses the next field for the free list.
      tagQHashNode* next = n->next;
      if (predicate(n->key, n->value, context)) {
        ++removed;
        table->nnodes--;
        if (prev) prev->next = next;
        else table->nodes[i] = next;
        node_destroy(table, n, notify != 0);
      } else {
        prev = n;
      }
      n = next;
    }
  }
  // Resizing waits until the walk is over, since it replaces the bucket array and relinks the
  // chains.
  maybe_resize(table);
  return removed;
}

void q_hash_call_user_func(tagQHash* table, QHFunc function, void* context) {
  if (!q_assert(table)) return;
  if (!q_assert(function)) return;
  for (uint32_t i = 0; i < table->size; ++i) {
    tagQHashNode* n = table->nodes[i];
    while (n) {
      tagQHashNode* cur = n;
      function(cur->key, cur->value, context);
      // The function must therefore not remove the current entry: its next would then lead into
      // the free list.
      n = cur->next;   // read after the call
    }
  }
}

uint32_t q_hash_get_size(tagQHash* table) {
  if (!q_assert(table)) return 0;
  return table->nnodes;
}

// Null means either that the key is absent or that its value is null; q_hash_get_val_ex tells the
// two apart.
void* q_hash_get_val(tagQHash* table, const void* key) {
  if (!q_assert(table)) return nullptr;
  tagQHashNode* n = *lookup(table, key);
  return n ? n->value : nullptr;
}

// Either output may be null, and both stay untouched when the key is absent. key_out receives the
// stored key, which can be a different pointer from the one searched with.
int q_hash_get_val_ex(tagQHash* table, const void* key, void** key_out, void** value_out) {
  if (!q_assert(table)) return 0;
  tagQHashNode* n = *lookup(table, key);
  if (!n) return 0;
  if (key_out) *key_out = n->key;
  if (value_out) *value_out = n->value;
  return 1;
}
