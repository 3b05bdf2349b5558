// The core library's lists: a singly linked list (q_slist_*), a doubly linked
// list (q_dlist_*) whose nodes each carry one caller-owned data pointer, and
// an intrusive doubly linked list with a counting head (q_dlist2_*) whose
// links live in the caller's own records. A node list is the pointer to its
// first node (null when empty): every operation that may change the first
// node returns it and the caller stores it. No operation frees, copies or
// compares data, and none takes a lock.
#pragma once
#include <cstdint>

// Node layouts are part of the interface: callers read data and follow next.
struct tagQSlist {
  void* data;
  tagQSlist* next;
};
struct tagQDlist {
  void* data;
  tagQDlist* next;
  tagQDlist* prev;
};
typedef tagQSlist QSlist;
typedef tagQDlist QDlist;

typedef int (*QCompareFunc)(const void* a, const void* b);
typedef int (*QCompareDataFunc)(const void* a, const void* b, void* context);
typedef void (*QFunc)(void* data, void* context);

// ---- singly linked ----
tagQSlist* q_slist_create();
void q_slist_destroy();
tagQSlist* q_slist_alloc();
void q_slist_free(tagQSlist* node);
void q_slist_free_all(tagQSlist* list);
tagQSlist* q_slist_append(tagQSlist* list, void* data);
tagQSlist* q_slist_prepend(tagQSlist* list, void* data);
tagQSlist* q_slist_insert(tagQSlist* list, void* data, int32_t position);
tagQSlist* q_slist_insert_sibling(tagQSlist* list, tagQSlist* sibling, void* data);
// compare(new data, node data)
tagQSlist* q_slist_insert_sort(tagQSlist* list, void* data, QCompareFunc compare);
tagQSlist* q_slist_remove(tagQSlist* list, const void* data);
tagQSlist* q_slist_rm_all(tagQSlist* list, const void* data);
tagQSlist* q_slist_rm_link(tagQSlist* list, tagQSlist* node);
tagQSlist* q_slist_rm_link_nofree(tagQSlist* list, tagQSlist* node);
tagQSlist* q_slist_copy(tagQSlist* list);
tagQSlist* q_slist_reverse(tagQSlist* list);
tagQSlist* q_slist_sort(tagQSlist* list, QCompareFunc compare);
tagQSlist* q_slist_sort_data(tagQSlist* list, QCompareDataFunc compare, void* context);
tagQSlist* q_slist_set_link(tagQSlist* list1, tagQSlist* list2);
void q_slist_call_cb_foreach(tagQSlist* list, QFunc function, void* context);
tagQSlist* q_slist_find(tagQSlist* list, const void* data);
// the first node for which function(node data, context) returns 0
tagQSlist* q_slist_find_compfunc(tagQSlist* list, QCompareFunc function, const void* context);
uint32_t q_slist_get_length(tagQSlist* list);
tagQSlist* q_slist_get_last(tagQSlist* list);
tagQSlist* q_slist_get_next(tagQSlist* node);
tagQSlist* q_slist_get_nth(tagQSlist* list, uint32_t n);
void* q_slist_get_nth_data(tagQSlist* list, uint32_t n);
int32_t q_slist_get_pos(tagQSlist* list, tagQSlist* node);
int32_t q_slist_get_pos_data(tagQSlist* list, const void* data);
void* q_slist_get_data(tagQSlist* node);

// ---- doubly linked ----
tagQDlist* q_dlist_create();
void q_dlist_destroy();
tagQDlist* q_dlist_alloc();
void q_dlist_free(tagQDlist* node);
void q_dlist_free_all(tagQDlist* list);
tagQDlist* q_dlist_append(tagQDlist* list, void* data);
tagQDlist* q_dlist_prepend(tagQDlist* list, void* data);
tagQDlist* q_dlist_insert(tagQDlist* list, void* data, int32_t position);
tagQDlist* q_dlist_insert_sibling(tagQDlist* list, tagQDlist* sibling, void* data);
tagQDlist* q_dlist_insert_sort(tagQDlist* list, void* data, QCompareFunc compare);
tagQDlist* q_dlist_remove(tagQDlist* list, const void* data);
tagQDlist* q_dlist_rm_all(tagQDlist* list, const void* data);
tagQDlist* q_dlist_rm_link(tagQDlist* list, tagQDlist* node);
tagQDlist* q_dlist_rm_link_nofree(tagQDlist* list, tagQDlist* node);
tagQDlist* q_dlist_copy(tagQDlist* list);
tagQDlist* q_dlist_reverse(tagQDlist* list);
tagQDlist* q_dlist_sort(tagQDlist* list, QCompareFunc compare);
tagQDlist* q_dlist_sort_data(tagQDlist* list, QCompareDataFunc compare, void* context);
tagQDlist* q_dlist_set_link(tagQDlist* list1, tagQDlist* list2);
void q_dlist_call_cb_foreach(tagQDlist* list, QFunc function, void* context);
tagQDlist* q_dlist_find(tagQDlist* list, const void* data);
// note the argument order, which differs from the singly linked list's
tagQDlist* q_dlist_find_compfunc(tagQDlist* list, const void* context, QCompareFunc function);
uint32_t q_dlist_get_length(tagQDlist* list);
tagQDlist* q_dlist_get_last(tagQDlist* list);
tagQDlist* q_dlist_get_next(tagQDlist* node);
tagQDlist* q_dlist_get_nth(tagQDlist* list, uint32_t n);
void* q_dlist_get_nth_data(tagQDlist* list, uint32_t n);
int32_t q_dlist_get_pos(tagQDlist* list, tagQDlist* node);
int32_t q_dlist_get_pos_data(tagQDlist* list, const void* data);
tagQDlist* q_dlist_get_first(tagQDlist* node);
tagQDlist* q_dlist_get_prev(tagQDlist* node);
tagQDlist* q_dlist_get_nth_prev(tagQDlist* node, uint32_t n);

// ---- intrusive, with a counting head ----
// The node is the first two pointer-sized words of the caller's record.
struct tagQDlist2Node {
  tagQDlist2Node* next;
  tagQDlist2Node* prev;
};
struct tagQDlist2 {
  tagQDlist2Node* first;
  tagQDlist2Node* last;
  int32_t count;
};
typedef tagQDlist2 QDlist2;
// compare(node already in the list, new node)
typedef int (*QDlist2CompareFunc)(const void* list_node, const void* new_node);

void q_dlist2_init(tagQDlist2* head);
void q_dlist2_add(tagQDlist2* head, void* node);
void* q_dlist2_get(tagQDlist2* head);
int32_t q_dlist2_find(tagQDlist2* head, const void* node);
int32_t q_dlist2_delete(tagQDlist2* head, void* node);
void q_dlist2_insert(tagQDlist2* head, void* after, void* node);
void q_dlist2_sort_add(tagQDlist2* head, void* node, QDlist2CompareFunc compare);
void q_dlist2_sort(tagQDlist2* head, QDlist2CompareFunc compare);
