// Intrusive doubly linked list with a counting head: the links are the first
// two pointer-sized words of the caller's own record, so the list allocates
// nothing. The address-renew and IP-duplicate callbacks and the
// configuration tree's callback lists are kept this way.
#include <cstddef>

#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"

namespace {
// Views a record as its links. This holds only while next and prev are the first members of the
// record, as no offset is applied.
inline tagQDlist2Node* N(const void* p) { return static_cast<tagQDlist2Node*>(const_cast<void*>(p)); }

// In an empty list the new node becomes last as well as first; otherwise the old first node must
// point back to it.
void insert_front(tagQDlist2* head, tagQDlist2Node* n) {
  n->prev = nullptr;
  n->next = head->first;
  if (head->first) head->first->prev = n;
  else head->last = n;
  head->first = n;
  head->count++;
}

void insert_after(tagQDlist2* head, tagQDlist2Node* after, tagQDlist2Node* n) {
  n->prev = after;
  n->next = after->next;
  if (after->next) after->next->prev = n;
  else head->last = n;
  after->next = n;
  head->count++;
}

// ordered insertion from the tail: after the first node that compares >= 0
void sort_add(tagQDlist2* head, tagQDlist2Node* n, QDlist2CompareFunc compare) {
  // compare gets the listed node first and the new one second. If it returns listed minus new, the
  // order is descending: 5 added to 9, 5, 2 passes 2 and lands behind the old 5, so equals keep
  // their order of arrival.
  for (tagQDlist2Node* cur = head->last; cur; cur = cur->prev) {
    if (compare(cur, n) >= 0) {
      insert_after(head, cur, n);
      return;
    }
  }
  insert_front(head, n);
}
}  // namespace

void q_dlist2_init(tagQDlist2* head) {
  if (!head) return;
  head->first = nullptr;
  head->last = nullptr;
  head->count = 0;
}

// Appends at the tail in constant time. The record's old links are overwritten, so it must not be
// in a list already.
void q_dlist2_add(tagQDlist2* head, void* node) {
  if (!head || !node) return;
  tagQDlist2Node* n = N(node);
  n->next = nullptr;
  n->prev = head->last;
  if (head->last) head->last->next = n;
  else head->first = n;
  head->last = n;
  head->count++;
}

// Detaches the first record, which together with q_dlist2_add gives a first-in, first-out queue.
// The record still belongs to the caller and its own links are not cleared.
void* q_dlist2_get(tagQDlist2* head) {
  if (!head || head->count < 1 || !head->first) return nullptr;
  tagQDlist2Node* n = head->first;
  head->first = n->next;
  if (head->first) head->first->prev = nullptr;
  else head->last = nullptr;
  head->count--;
  return n;
}

// Positions count from 1 here, unlike in q_dlist_get_pos. The count also bounds the walk.
int32_t q_dlist2_find(tagQDlist2* head, const void* node) {
  if (!head || !node) return -1;
  tagQDlist2Node* cur = head->first;
  for (int32_t pos = 1; cur && pos <= head->count; ++pos, cur = cur->next)
    if (cur == node) return pos;
  return -1;
}

// Returns the number of records left, or -1 when node is not in a list that has records. The
// search comes first because the links of a foreign record would corrupt this list.
int32_t q_dlist2_delete(tagQDlist2* head, void* node) {
  if (!head) return 0;
  if (head->count < 1) return head->count;
  if (q_dlist2_find(head, node) < 0) return -1;
  tagQDlist2Node* n = N(node);
  if (n->prev) n->prev->next = n->next;
  else head->first = n->next;
  if (n->next) n->next->prev = n->prev;
  else head->last = n->prev;
  head->count--;
  return head->count;
}

void q_dlist2_insert(tagQDlist2* head, void* after, void* node) {
  if (!head || !node) return;
  // A null after means the front. An after that is not in the list inserts nothing.
  if (!after) {
    insert_front(head, N(node));
    return;
  }
  if (q_dlist2_find(head, after) < 0) return;
  insert_after(head, N(after), N(node));
}

void q_dlist2_sort_add(tagQDlist2* head, void* node, QDlist2CompareFunc compare) {
  if (!head || !node) return;
  if (!compare) {
    q_dlist2_add(head, node);
    return;
  }
  sort_add(head, N(node), compare);
}

void q_dlist2_sort(tagQDlist2* head, QDlist2CompareFunc compare) {
  if (!head || !compare || head->count < 2) return;
  int32_t count = head->count;
  // The pointers are gathered first because sort_add rewrites the links the walk depends on.
  // Without memory the list keeps its old order.
  tagQDlist2Node** nodes = static_cast<tagQDlist2Node**>(q_malloc((size_t)count * sizeof(tagQDlist2Node*)));
  if (!nodes) return;
  int32_t n = 0;
  for (tagQDlist2Node* cur = head->first; cur && n < count; cur = cur->next) nodes[n++] = cur;
  q_dlist2_init(head);
  for (int32_t i = 0; i < n; ++i) sort_add(head, nodes[i], compare);
  q_free(nodes);
}
