// Doubly linked node list of the core library: the graphical applications
// keep their in-memory records (phonebook, call log, messages, e-diary,
// widget lists) in these and walk them node by node themselves, so the node
// layout {data, next, prev} is part of the interface. A list is the pointer
// to its first node, whose prev is null.
#include <cstddef>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"

namespace {
// The node comes zeroed from q_dlist_alloc, so next and prev are null until a link function sets
// them. A null result means no memory, and the callers below then leave their list unchanged.
tagQDlist* new_node(void* data) {
  tagQDlist* n = q_dlist_alloc();
  if (n) n->data = data;
  return n;
}

// links n immediately before node (which may sit in the middle of a list)
void link_before(tagQDlist* node, tagQDlist* n) {
  n->next = node;
  // The old neighbour is read from node->prev here and relinked before node->prev is overwritten.
  // In the reverse order the node in front would lose its link to the rest of the list.
  n->prev = node->prev;
  if (node->prev) node->prev->next = n;
  node->prev = n;
}

// Links n immediately after node. node->next is overwritten last because the lines before it still
// need the old successor.
void link_after(tagQDlist* node, tagQDlist* n) {
  n->prev = node;
  n->next = node->next;
  if (node->next) node->next->prev = n;
  node->next = n;
}

// Stable merge of two sorted runs; prev links are rebuilt as nodes are taken.
template <typename Cmp>
tagQDlist* merge(tagQDlist* a, tagQDlist* b, Cmp cmp) {
  tagQDlist dummy{nullptr, nullptr, nullptr};
  tagQDlist* tail = &dummy;
  while (a && b) {
    tagQDlist* take;
    // Only a strictly greater a gives way to b. On a tie the node of a, the earlier run, goes
    // first, which keeps equal records in their old order.
    if (cmp(a->data, b->data) > 0) {
      take = b;
      b = b->next;
    } else {
      take = a;
      a = a->next;
    }
    tail->next = take;
    take->prev = tail == &dummy ? nullptr : tail;
    tail = take;
  }
  // At most one run has nodes left. They are already linked among themselves, so only the joint to
  // the merged part needs setting.
  tagQDlist* rest = a ? a : b;
  tail->next = rest;
  if (rest) rest->prev = tail == &dummy ? nullptr : tail;
  if (dummy.next) dummy.next->prev = nullptr;
  return dummy.next;
}

// Sorts by halving, sorting each half and merging, without allocating nodes. The first node may
// change, so callers must keep the returned pointer.
template <typename Cmp>
tagQDlist* merge_sort(tagQDlist* list, Cmp cmp) {
  if (!list || !list->next) return list;
  tagQDlist* slow = list;
  // fast starts one node ahead so that slow stops at the end of the first half and second is never
  // null. With two nodes slow stays on the first. With five, fast goes from 2 to 4 and then off
  // the end while slow moves to 2, giving halves of two and three.
  tagQDlist* fast = list->next;
  while (fast && fast->next) {
    fast = fast->next->next;
    if (fast) slow = slow->next;
  }
  tagQDlist* second = slow->next;
  // Both links at the cut are cleared, since the recursive calls and the merge find the end of a
  // run by its null next.
  slow->next = nullptr;
  second->prev = nullptr;
  return merge(merge_sort(list, cmp), merge_sort(second, cmp), cmp);
}

// Closes the gap around node but leaves the node's own links and the caller's head pointer alone.
// A caller removing the first node must advance its head itself.
void unlink(tagQDlist* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
}
}  // namespace

// An empty list is a null pointer, so creating one allocates nothing and there is no head object
// to destroy.
tagQDlist* q_dlist_create() { return nullptr; }
void q_dlist_destroy() {}

tagQDlist* q_dlist_alloc() {
  tagQDlist* n = static_cast<tagQDlist*>(q_malloc_bzero(sizeof(tagQDlist)));
  if (!n) q_assert_text("list");
  return n;
}

void q_dlist_free(tagQDlist* node) {
  if (node) q_free(node);
}

// Frees the nodes from list onwards, reading each next before its node goes. The data they point
// to stays with the caller.
void q_dlist_free_all(tagQDlist* list) {
  while (list) {
    tagQDlist* next = list->next;
    q_free(list);
    list = next;
  }
}

tagQDlist* q_dlist_get_last(tagQDlist* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

// Walks to the last node, so each append costs time in proportion to the length. The result must
// be stored, because for an empty list it is the new node; without memory the old list comes back.
tagQDlist* q_dlist_append(tagQDlist* list, void* data) {
  tagQDlist* n = new_node(data);
  if (!n) return list;
  if (!list) return n;
  link_after(q_dlist_get_last(list), n);
  return list;
}

tagQDlist* q_dlist_prepend(tagQDlist* list, void* data) {
  tagQDlist* n = new_node(data);
  if (!n) return list;
  if (list) link_before(list, n);
  return n;
}

// Positions count from 0. A negative position or one past the end appends: position 5 in a list of
// three makes the new node the fourth.
tagQDlist* q_dlist_insert(tagQDlist* list, void* data, int32_t position) {
  if (position < 0) return q_dlist_append(list, data);
  if (position == 0) return q_dlist_prepend(list, data);
  tagQDlist* at = q_dlist_get_nth(list, (uint32_t)position);
  if (!at) return q_dlist_append(list, data);
  tagQDlist* n = new_node(data);
  if (!n) return list;
  link_before(at, n);
  // Position 0 was handled by the prepend above, so the head cannot have changed here.
  return list;
}

// Inserts before sibling, or at the end when sibling is null. The sibling must belong to list, as
// it is not searched for.
tagQDlist* q_dlist_insert_sibling(tagQDlist* list, tagQDlist* sibling, void* data) {
  if (!list) {
    if (sibling) q_assert_text("!sibling");
    return new_node(data);
  }
  if (!sibling) return q_dlist_append(list, data);
  tagQDlist* n = new_node(data);
  if (!n) return list;
  link_before(sibling, n);
  return sibling == list ? n : list;
}

// Expects a list already in ascending order of compare. The walk stops at the first record not
// smaller than data, so a new record goes before its equals: 20 put into 10, 20, 30 lands ahead of
// the old 20.
tagQDlist* q_dlist_insert_sort(tagQDlist* list, void* data, QCompareFunc compare) {
  // a missing compare function leaves the caller's list as it is
  if (!q_assert(compare)) return list;
  if (!list) return new_node(data);
  tagQDlist* cur = list;
  int c = compare(data, cur->data);
  while (cur->next && c > 0) {
    cur = cur->next;
    c = compare(data, cur->data);
  }
  tagQDlist* n = new_node(data);
  if (!n) return list;
  // The loop also ends at the last node, and c then tells whether data belongs behind it or before
  // it.
  if (!cur->next && c > 0) {
    link_after(cur, n);
    return list;
  }
  link_before(cur, n);
  return cur == list ? n : list;
}

// Matches the data pointer itself, not the contents, and removes only the first match. The node is
// freed, the data is not.
tagQDlist* q_dlist_remove(tagQDlist* list, const void* data) {
  for (tagQDlist* cur = list; cur; cur = cur->next) {
    if (cur->data == data) {
      if (cur == list) list = cur->next;
      unlink(cur);
      q_free(cur);
      break;
    }
  }
  return list;
}

tagQDlist* q_dlist_rm_all(tagQDlist* list, const void* data) {
  tagQDlist* cur = list;
  while (cur) {
    // Taken before the node may be freed. Unlike q_dlist_remove, the walk goes on after a match,
    // and the head advances whenever the first node is removed.
    tagQDlist* next = cur->next;
    if (cur->data == data) {
      if (cur == list) list = next;
      unlink(cur);
      q_free(cur);
    }
    cur = next;
  }
  return list;
}

// Takes node out without freeing it and clears its links, so the caller owns it and can link it
// elsewhere. The node must belong to list.
tagQDlist* q_dlist_rm_link_nofree(tagQDlist* list, tagQDlist* node) {
  if (!node) return list;
  if (node == list) list = node->next;
  unlink(node);
  node->next = nullptr;
  node->prev = nullptr;
  return list;
}

tagQDlist* q_dlist_rm_link(tagQDlist* list, tagQDlist* node) {
  if (!node) return list;
  list = q_dlist_rm_link_nofree(list, node);
  q_free(node);
  return list;
}

// Copies the nodes but shares the data pointers, so freeing data through one list affects the
// other. Null is returned for an empty list and for a failed allocation alike.
tagQDlist* q_dlist_copy(tagQDlist* list) {
  tagQDlist* head = nullptr;
  tagQDlist* tail = nullptr;
  for (; list; list = list->next) {
    tagQDlist* n = new_node(list->data);
    if (!n) {
      q_dlist_free_all(head);   // no half copy
      return nullptr;
    }
    if (tail) link_after(tail, n);
    else head = n;
    tail = n;
  }
  return head;
}

tagQDlist* q_dlist_reverse(tagQDlist* list) {
  tagQDlist* last = nullptr;
  while (list) {
    last = list;
    list = last->next;
    // Swaps the two links of each node. The first node's null prev becomes its next and so ends
    // the reversed list; the last node visited is the new head.
    last->next = last->prev;
    last->prev = list;
  }
  return last;
}

tagQDlist* q_dlist_sort(tagQDlist* list, QCompareFunc compare) {
  if (!q_assert(compare)) return list;
  return merge_sort(list, [compare](const void* a, const void* b) { return compare(a, b); });
}

// Same stable sort as q_dlist_sort, with context handed to each comparison as a third argument.
tagQDlist* q_dlist_sort_data(tagQDlist* list, QCompareDataFunc compare, void* context) {
  if (!q_assert(compare)) return list;
  return merge_sort(list, [compare, context](const void* a, const void* b) {
    return compare(a, b, context);
  });
}

// Joins the lists without copying. list2 must be the first node of a separate list: its prev is
// overwritten, and joining a list to itself would close a ring.
tagQDlist* q_dlist_set_link(tagQDlist* list1, tagQDlist* list2) {
  if (!list2) return list1;
  if (!list1) return list2;
  tagQDlist* last = q_dlist_get_last(list1);
  last->next = list2;
  list2->prev = last;
  return list1;
}

void q_dlist_call_cb_foreach(tagQDlist* list, QFunc function, void* context) {
  if (!q_assert(function)) return;
  while (list) {
    tagQDlist* cur = list;
    function(cur->data, context);
    // The function may therefore link new nodes behind the current one and have them visited, but
    // it must not free the current node.
    list = cur->next;   // read after the call
  }
}

tagQDlist* q_dlist_find(tagQDlist* list, const void* data) {
  for (; list; list = list->next)
    if (list->data == data) return list;
  return nullptr;
}

// The function receives the node's data first and context second, and a result of 0 means a match.
tagQDlist* q_dlist_find_compfunc(tagQDlist* list, const void* context, QCompareFunc function) {
  if (!q_assert(function)) return nullptr;
  for (; list; list = list->next)
    if (function(list->data, context) == 0) return list;
  return nullptr;
}

uint32_t q_dlist_get_length(tagQDlist* list) {
  uint32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

tagQDlist* q_dlist_get_next(tagQDlist* node) { return node ? node->next : nullptr; }
tagQDlist* q_dlist_get_prev(tagQDlist* node) { return node ? node->prev : nullptr; }

tagQDlist* q_dlist_get_first(tagQDlist* node) {
  if (!node) return nullptr;
  while (node->prev) node = node->prev;
  return node;
}

// Counts from 0, so n = 0 returns list itself; past the end the result is null.
tagQDlist* q_dlist_get_nth(tagQDlist* list, uint32_t n) {
  while (list && n > 0) {
    list = list->next;
    --n;
  }
  return list;
}

tagQDlist* q_dlist_get_nth_prev(tagQDlist* node, uint32_t n) {
  while (node && n > 0) {
    node = node->prev;
    --n;
  }
  return node;
}

// Null can mean a position past the end or a node whose data is null.
void* q_dlist_get_nth_data(tagQDlist* list, uint32_t n) {
  tagQDlist* node = q_dlist_get_nth(list, n);
  return node ? node->data : nullptr;
}

// The position counts from 0, as q_dlist_get_nth expects it; -1 means the node is not in the list.
int32_t q_dlist_get_pos(tagQDlist* list, tagQDlist* node) {
  for (int32_t i = 0; list; list = list->next, ++i)
    if (list == node) return i;
  return -1;
}

int32_t q_dlist_get_pos_data(tagQDlist* list, const void* data) {
  for (int32_t i = 0; list; list = list->next, ++i)
    if (list->data == data) return i;
  return -1;
}
