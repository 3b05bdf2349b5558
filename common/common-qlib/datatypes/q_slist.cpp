// Singly linked node list of the core library. The select loop keeps its
// timers in one. A list is the pointer to its first node; nodes come zeroed
// from the heap and their data belongs to the caller.
#include <cstddef>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"

namespace {
// The insert functions get their nodes here. The new node's next is already null, which append
// needs to end the list; on null they hand back the caller's list as it was.
tagQSlist* new_node(void* data) {
  tagQSlist* n = q_slist_alloc();
  if (n) n->data = data;
  return n;
}

// Merge of two sorted runs: the second run's node is taken only when the
// first run's compares greater, so equal elements keep their order.
template <typename Cmp>
tagQSlist* merge(tagQSlist* a, tagQSlist* b, Cmp cmp) {
  // A stack node in front of the result, so linking the first real node needs no special case.
  tagQSlist dummy{nullptr, nullptr};
  tagQSlist* tail = &dummy;
  while (a && b) {
    if (cmp(a->data, b->data) > 0) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a ? a : b;
  return dummy.next;
}

// Sorts by relinking nodes, not by moving data: node addresses stay valid, but the caller's old
// first pointer may end up in mid-list, so the returned one must be stored.
template <typename Cmp>
tagQSlist* merge_sort(tagQSlist* list, Cmp cmp) {
  if (!list || !list->next) return list;
  // the first half ends at slow and holds floor(n / 2) nodes
  tagQSlist* slow = list;
  tagQSlist* fast = list->next;
  // With five nodes, fast goes from the second to the fourth and slow to the second; fast then
  // runs off the end and slow stays, giving a split of two and three.
  while (fast && fast->next) {
    fast = fast->next->next;
    if (fast) slow = slow->next;
  }
  tagQSlist* second = slow->next;
  // Both halves must end in null before the recursion, or sorting the first would run on into the
  // second.
  slow->next = nullptr;
  // The earlier half has to be the first argument, since merge favours that run on ties.
  return merge(merge_sort(list, cmp), merge_sort(second, cmp), cmp);
}
}  // namespace

// An empty list has no record of its own, so create allocates nothing and destroy frees nothing;
// nodes are released with q_slist_free_all.
tagQSlist* q_slist_create() { return nullptr; }
void q_slist_destroy() {}

tagQSlist* q_slist_alloc() {
  tagQSlist* n = static_cast<tagQSlist*>(q_malloc_bzero(sizeof(tagQSlist)));
  if (!n) q_assert_text("list");
  return n;
}

// Frees the one node without unlinking it; a node still in a list must first be taken out, for
// example with q_slist_rm_link_nofree.
void q_slist_free(tagQSlist* node) {
  if (node) q_free(node);
}

void q_slist_free_all(tagQSlist* list) {
  while (list) {
    tagQSlist* next = list->next;
    q_free(list);
    list = next;
  }
}

tagQSlist* q_slist_get_last(tagQSlist* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

// Walks to the last node on each call, so building a long list this way takes quadratic time.
tagQSlist* q_slist_append(tagQSlist* list, void* data) {
  tagQSlist* n = new_node(data);
  if (!n) return list;
  if (!list) return n;
  q_slist_get_last(list)->next = n;
  return list;
}

tagQSlist* q_slist_prepend(tagQSlist* list, void* data) {
  tagQSlist* n = new_node(data);
  if (!n) return list;
  n->next = list;
  return n;
}

// Position is the zero-based index the new node will have. For position 2 the loop steps once, to
// the second node, and links the new one behind it. A negative position or one past the end
// appends.
tagQSlist* q_slist_insert(tagQSlist* list, void* data, int32_t position) {
  if (position < 0) return q_slist_append(list, data);
  if (position == 0) return q_slist_prepend(list, data);
  // the node that will precede the new one
  tagQSlist* prev = list;
  for (int32_t i = 1; prev && i < position; ++i) prev = prev->next;
  if (!prev) return q_slist_append(list, data);
  tagQSlist* n = new_node(data);
  if (!n) return list;
  n->next = prev->next;
  prev->next = n;
  return list;
}

// Places the new node before sibling, which needs a walk because nodes have no back link. With a
// null or unknown sibling the data goes to the end.
tagQSlist* q_slist_insert_sibling(tagQSlist* list, tagQSlist* sibling, void* data) {
  if (!list) {
    if (sibling) q_assert_text("!sibling");
    tagQSlist* n = new_node(data);
    return n;
  }
  if (!sibling) return q_slist_append(list, data);
  tagQSlist* prev = nullptr;
  tagQSlist* cur = list;
  while (cur && cur != sibling) {
    prev = cur;
    cur = cur->next;
  }
  if (!cur) return q_slist_append(list, data);   // not in the list
  tagQSlist* n = new_node(data);
  if (!n) return list;
  n->next = cur;
  if (!prev) return n;
  prev->next = n;
  return list;
}

// Expects a list already in ascending order. The walk stops at the first node not less than data,
// so a new 20 put into 10, 20, 20 lands before both equal entries.
tagQSlist* q_slist_insert_sort(tagQSlist* list, void* data, QCompareFunc compare) {
  // a missing compare function leaves the caller's list as it is
  if (!q_assert(compare)) return list;
  if (!list) return new_node(data);
  tagQSlist* prev = nullptr;
  tagQSlist* cur = list;
  int c = compare(data, cur->data);
  while (cur->next && c > 0) {
    prev = cur;
    cur = cur->next;
    c = compare(data, cur->data);
  }
  tagQSlist* n = new_node(data);
  if (!n) return list;
  // The loop also stops at the last node, whose result is still in c: only a greater value goes
  // behind it.
  if (!cur->next && c > 0) {
    cur->next = n;
    return list;
  }
  n->next = cur;
  if (!prev) return n;
  prev->next = n;
  return list;
}

// Matches by pointer identity and removes the first match only; the data itself is not freed.
tagQSlist* q_slist_remove(tagQSlist* list, const void* data) {
  tagQSlist* prev = nullptr;
  for (tagQSlist* cur = list; cur; prev = cur, cur = cur->next) {
    if (cur->data == data) {
      if (prev) prev->next = cur->next;
      else list = cur->next;
      q_free(cur);
      // Leaving here also keeps the loop step from reading the freed node.
      break;
    }
  }
  return list;
}

tagQSlist* q_slist_rm_all(tagQSlist* list, const void* data) {
  tagQSlist* prev = nullptr;
  tagQSlist* cur = list;
  while (cur) {
    tagQSlist* next = cur->next;
    if (cur->data == data) {
      if (prev) prev->next = next;
      else list = next;
      q_free(cur);
    } else {
      // Moves only past kept nodes, so several matches in a row are all bypassed from the same
      // predecessor.
      prev = cur;
    }
    cur = next;
  }
  return list;
}

namespace {
// unlinks node from list; tells whether it was found there
tagQSlist* unlink(tagQSlist* list, tagQSlist* node, bool* found) {
  *found = false;
  if (!node) return list;
  tagQSlist* prev = nullptr;
  for (tagQSlist* cur = list; cur; prev = cur, cur = cur->next) {
    if (cur == node) {
      if (prev) prev->next = cur->next;
      else list = cur->next;
      // Detaches the node fully, so a caller of q_slist_rm_link_nofree gets a single node it now
      // owns.
      node->next = nullptr;
      *found = true;
      break;
    }
  }
  return list;
}
}  // namespace

tagQSlist* q_slist_rm_link_nofree(tagQSlist* list, tagQSlist* node) {
  bool found;
  return unlink(list, node, &found);
}

tagQSlist* q_slist_rm_link(tagQSlist* list, tagQSlist* node) {
  bool found;
  list = unlink(list, node, &found);
  // a node of another list is not freed under that list's feet
  if (found) q_free(node);
  return list;
}

// Copies the nodes but shares the data pointers with the source. An empty list raises the
// assertion and gives null, the same result as a failed allocation.
tagQSlist* q_slist_copy(tagQSlist* list) {
  if (!q_assert(list)) return nullptr;
  tagQSlist* head = nullptr;
  tagQSlist* tail = nullptr;
  for (; list; list = list->next) {
    tagQSlist* n = new_node(list->data);
    if (!n) {
      q_slist_free_all(head);   // no half copy
      return nullptr;
    }
    if (tail) tail->next = n;
    else head = n;
    tail = n;
  }
  return head;
}

tagQSlist* q_slist_reverse(tagQSlist* list) {
  tagQSlist* prev = nullptr;
  while (list) {
    tagQSlist* next = list->next;
    list->next = prev;
    prev = list;
    list = next;
  }
  return prev;
}

tagQSlist* q_slist_sort(tagQSlist* list, QCompareFunc compare) {
  if (!q_assert(compare)) return list;
  return merge_sort(list, [compare](const void* a, const void* b) { return compare(a, b); });
}

tagQSlist* q_slist_sort_data(tagQSlist* list, QCompareDataFunc compare, void* context) {
  if (!q_assert(compare)) return list;
  return merge_sort(list, [compare, context](const void* a, const void* b) {
    return compare(a, b, context);
  });
}

// Joins without copying: list2's nodes become part of the result and must not be freed separately.
// If list2 were already inside list1, the chain would become a ring.
tagQSlist* q_slist_set_link(tagQSlist* list1, tagQSlist* list2) {
  if (!list2) return list1;
  if (!list1) return list2;
  q_slist_get_last(list1)->next = list2;
  return list1;
}

// The callback may change what follows the current node, and the walk sees it, but it must not
// free the current node. Unlinking that node clears its next and ends the walk.
void q_slist_call_cb_foreach(tagQSlist* list, QFunc function, void* context) {
  if (!q_assert(function)) return;
  while (list) {
    tagQSlist* cur = list;
    function(cur->data, context);
    list = cur->next;   // read after the call
  }
}

tagQSlist* q_slist_find(tagQSlist* list, const void* data) {
  for (; list; list = list->next)
    if (list->data == data) return list;
  return nullptr;
}

tagQSlist* q_slist_find_compfunc(tagQSlist* list, QCompareFunc function, const void* context) {
  if (!q_assert(function)) return nullptr;
  for (; list; list = list->next)
    if (function(list->data, context) == 0) return list;
  return nullptr;
}

uint32_t q_slist_get_length(tagQSlist* list) {
  uint32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

tagQSlist* q_slist_get_next(tagQSlist* node) { return node ? node->next : nullptr; }

tagQSlist* q_slist_get_nth(tagQSlist* list, uint32_t n) {
  while (list && n > 0) {
    list = list->next;
    --n;
  }
  return list;
}

// Null can mean either an index past the end or a stored null pointer; q_slist_get_nth tells them
// apart.
void* q_slist_get_nth_data(tagQSlist* list, uint32_t n) {
  tagQSlist* node = q_slist_get_nth(list, n);
  return node ? node->data : nullptr;
}

int32_t q_slist_get_pos(tagQSlist* list, tagQSlist* node) {
  for (int32_t i = 0; list; list = list->next, ++i)
    if (list == node) return i;
  return -1;
}

int32_t q_slist_get_pos_data(tagQSlist* list, const void* data) {
  for (int32_t i = 0; list; list = list->next, ++i)
    if (list->data == data) return i;
  return -1;
}

void* q_slist_get_data(tagQSlist* node) {
  if (!q_assert(node)) return nullptr;
  return node->data;
}
