// The node lists and the intrusive list: stable merge sort, sorted inserts,
// positional inserts, unlinking, and the counting head's queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "sim/sim.h"

namespace {
// A record with a key to sort by and a tag that tells equal keys apart.
struct Rec {
  int key;
  int tag;
};

// Ascending order by subtraction, which suits the small keys used here; the difference of two
// far-apart ints would overflow. Tags are ignored, so equal keys compare as 0.
int by_key(const void* a, const void* b) {
  return static_cast<const Rec*>(a)->key - static_cast<const Rec*>(b)->key;
}
// The context is a call counter, which shows that the sort passes the pointer through to the
// comparison.
int by_key_ctx(const void* a, const void* b, void* ctx) {
  ++*static_cast<int*>(ctx);
  return by_key(a, b);
}

// The tag is the record's starting index, so records with equal keys show whether their order was
// kept. Lists store addresses of these elements, so the vector must not grow or go away while a
// list uses it.
std::vector<Rec> make(const std::vector<int>& keys) {
  std::vector<Rec> r;
  for (size_t i = 0; i < keys.size(); ++i) r.push_back(Rec{keys[i], (int)i});
  return r;
}

// (key, tag) pairs of a list, front to back
template <typename L>
std::vector<std::pair<int, int>> walk(L* list) {
  std::vector<std::pair<int, int>> out;
  for (; list; list = list->next) {
    const Rec* r = static_cast<const Rec*>(list->data);
    out.emplace_back(r->key, r->tag);
  }
  return out;
}

// The reference result for the list sorts. The records are taken by value, since sorting the
// caller's vector in place would change what the list nodes point at.
std::vector<std::pair<int, int>> stable_sorted(std::vector<Rec> recs) {
  std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
  std::vector<std::pair<int, int>> out;
  for (auto& r : recs) out.emplace_back(r.key, r.tag);
  return out;
}

// The records in both kinds of list, front to back in their order; both
// lists are freed at the end (a test that takes nodes out frees those).
struct BothLists {
  // Append returns the head, which changes only for the first record, so it is stored back each
  // time. The nodes point into recs, which therefore has to outlive this object.
  explicit BothLists(std::vector<Rec>& recs) {
    for (auto& r : recs) {
      s = q_slist_append(s, &r);
      d = q_dlist_append(d, &r);
    }
  }
  // Frees the nodes from the current heads and not the records. A test that changes a list must
  // store the new head back in s or d, or the wrong chain is freed here.
  ~BothLists() {
    q_slist_free_all(s);
    q_dlist_free_all(d);
  }
  tagQSlist* s = nullptr;
  tagQDlist* d = nullptr;
};

// The keys of a list, front to back.
template <typename L>
std::vector<int> keys(L* list) {
  std::vector<int> out;
  for (auto& p : walk(list)) out.push_back(p.first);
  return out;
}

// Every prev link mirrors a next link, and the first node's prev is null.
void expect_consistent(tagQDlist* head) {
  if (!head) return;
  EXPECT_EQ(head->prev, nullptr);
  tagQDlist* last = head;
  for (tagQDlist* n = head; n; n = n->next) {
    if (n->next) {
      EXPECT_EQ(n->next->prev, n);
    }
    last = n;
    // Finding the first node must work from any position, so it is tried from each node.
    EXPECT_EQ(q_dlist_get_first(n), head);
  }
  // Counting back from the last node proves that the prev chain reaches the head without skipping
  // or repeating a node.
  size_t forward = q_dlist_get_length(head), backward = 0;
  for (tagQDlist* n = last; n; n = n->prev) ++backward;
  EXPECT_EQ(forward, backward);
}

struct SortCase {
  const char* name;
  std::vector<int> keys;
};
class ListSort : public ::testing::TestWithParam<SortCase> {};

// The list holds only pointers, so recs keeps its starting order through the sort and can still
// serve as the input for the expected result.
TEST_P(ListSort, SinglyLinkedIsStable) {
  std::vector<Rec> recs = make(GetParam().keys);
  tagQSlist* l = nullptr;
  for (auto& r : recs) l = q_slist_append(l, &r);
  l = q_slist_sort(l, by_key);
  EXPECT_EQ(walk(l), stable_sorted(recs));
  q_slist_free_all(l);
}

TEST_P(ListSort, DoublyLinkedIsStableAndConsistent) {
  std::vector<Rec> recs = make(GetParam().keys);
  tagQDlist* l = nullptr;
  for (auto& r : recs) l = q_dlist_append(l, &r);
  l = q_dlist_sort(l, by_key);
  EXPECT_EQ(walk(l), stable_sorted(recs));
  expect_consistent(l);
  q_dlist_free_all(l);
}

// Both sorts must make the same number of comparisons for the same input, besides giving the same
// stable order.
TEST_P(ListSort, SortDataHandsTheContextToEveryComparison) {
  std::vector<Rec> recs = make(GetParam().keys);
  BothLists l(recs);
  int dcalls = 0, scalls = 0;
  l.d = q_dlist_sort_data(l.d, by_key_ctx, &dcalls);
  l.s = q_slist_sort_data(l.s, by_key_ctx, &scalls);
  EXPECT_EQ(walk(l.d), stable_sorted(recs));
  EXPECT_EQ(walk(l.s), stable_sorted(recs));
  EXPECT_EQ(dcalls, scalls);
  // Lists of zero or one record may be returned without comparing, so a call is required only from
  // two records on.
  if (recs.size() > 1) {
    EXPECT_GT(dcalls, 0);
  }
  expect_consistent(l.d);
}

// For 3, 1, 3, 2, 1, 3, 2 a stable sort gives (1,1) (1,4) (2,3) (2,6) (3,0) (3,2) (3,5): within
// each key the tags rise. The sizes mix odd and even lengths, so a merge sort also meets uneven
// halves.
const SortCase kSorts[] = {
    {"empty", {}},
    {"one", {4}},
    {"two_swapped", {2, 1}},
    {"two_equal", {1, 1}},
    {"odd_with_duplicates", {3, 1, 3, 2, 1, 3, 2}},
    {"sorted", {1, 2, 3, 4, 5, 6}},
    {"reversed", {6, 5, 4, 3, 2, 1}},
    {"all_equal", {7, 7, 7, 7, 7}},
    {"long_mixed", {9, 0, 4, 4, 8, 1, 0, 7, 4, 3, 9, 2, 2, 5, 1, 6, 0}},
};
// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ListSort, ::testing::ValuesIn(kSorts),
                         [](const auto& info) { return std::string(info.param.name); });

// Sorted insertion into [1, 3, 3, 5]: the new record lands before the first
// element it does not exceed.
struct InsertSortCase {
  int key;
  std::vector<std::pair<int, int>> expect;   // tag 9 is the new record
};
class ListInsertSort : public ::testing::TestWithParam<InsertSortCase> {};

// The two kinds of list are held to one expected result. Tag 9 cannot clash with the tags 0 to 3
// of the existing records.
TEST_P(ListInsertSort, BothKindsPlaceTheSame) {
  std::vector<Rec> recs = make({1, 3, 3, 5});
  Rec fresh{GetParam().key, 9};
  BothLists l(recs);
  l.s = q_slist_insert_sort(l.s, &fresh, by_key);
  l.d = q_dlist_insert_sort(l.d, &fresh, by_key);
  EXPECT_EQ(walk(l.s), GetParam().expect);
  EXPECT_EQ(walk(l.d), GetParam().expect);
  expect_consistent(l.d);
}

// For key 4 the search passes 1, 3 and 3 and stops at 5. For key 3 it stops at the first 3, so a
// new record goes ahead of its equals; repeated inserts of one key therefore end up in reverse
// order of arrival.
const InsertSortCase kInsertSorts[] = {
    {0, {{0, 9}, {1, 0}, {3, 1}, {3, 2}, {5, 3}}},
    {1, {{1, 9}, {1, 0}, {3, 1}, {3, 2}, {5, 3}}},   // before its equal
    {3, {{1, 0}, {3, 9}, {3, 1}, {3, 2}, {5, 3}}},   // before all of its equals
    {4, {{1, 0}, {3, 1}, {3, 2}, {4, 9}, {5, 3}}},
    {5, {{1, 0}, {3, 1}, {3, 2}, {5, 9}, {5, 3}}},
    {6, {{1, 0}, {3, 1}, {3, 2}, {5, 3}, {6, 9}}},   // greater than all: at the end
};
INSTANTIATE_TEST_SUITE_P(Table, ListInsertSort, ::testing::ValuesIn(kInsertSorts));

// A null list is valid input, and the returned node is the new head.
TEST(ListInsertSort, IntoEmptyListMakesOneNode) {
  Rec r{1, 0};
  tagQSlist* s = q_slist_insert_sort(nullptr, &r, by_key);
  tagQDlist* d = q_dlist_insert_sort(nullptr, &r, by_key);
  EXPECT_EQ(q_slist_get_length(s), 1u);
  EXPECT_EQ(q_dlist_get_length(d), 1u);
  q_slist_free_all(s);
  q_dlist_free_all(d);
}

// Without a comparison no place can be chosen, so the call reports one assertion and returns the
// same head with nothing added.
TEST(ListInsertSort, MissingCompareKeepsTheList) {
  std::vector<Rec> recs = make({1, 2});
  Rec fresh{0, 9};
  tagQSlist* s = q_slist_append(q_slist_append(nullptr, &recs[0]), &recs[1]);
  tagQDlist* d = q_dlist_append(q_dlist_append(nullptr, &recs[0]), &recs[1]);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_slist_insert_sort(s, &fresh, nullptr), s);
  EXPECT_EQ(q_dlist_insert_sort(d, &fresh, nullptr), d);
  EXPECT_EQ(count_assertions(cap.text()), 2u);
  EXPECT_EQ(q_slist_get_length(s), 2u);
  EXPECT_EQ(q_dlist_get_length(d), 2u);
  q_slist_free_all(s);
  q_dlist_free_all(d);
}

// Positional insertion into [a, b, c]: -1 appends, 0 prepends, the length and
// anything beyond append, 1 takes index 1.
struct InsertCase {
  // A zero-based index of the place the new record takes; out-of-range values append and are no
  // error.
  int32_t position;
  std::vector<int> expect;   // keys, the new record has key 9
};
class ListInsert : public ::testing::TestWithParam<InsertCase> {};

// The heads are stored back because position 0 makes the new node the head, and BothLists frees
// from there.
TEST_P(ListInsert, BothKindsTakeThePosition) {
  std::vector<Rec> recs = make({1, 2, 3});
  Rec fresh{9, 9};
  BothLists l(recs);
  l.s = q_slist_insert(l.s, &fresh, GetParam().position);
  l.d = q_dlist_insert(l.d, &fresh, GetParam().position);
  EXPECT_EQ(keys(l.s), GetParam().expect);
  EXPECT_EQ(keys(l.d), GetParam().expect);
  expect_consistent(l.d);
}

// Position 3 equals the length and 1000 lies far beyond it, yet both end like -1. Position 2
// pushes the last record back.
const InsertCase kInserts[] = {
    {-1, {1, 2, 3, 9}}, {0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}},
    {2, {1, 2, 9, 3}},  {3, {1, 2, 3, 9}}, {1000, {1, 2, 3, 9}},
};
INSTANTIATE_TEST_SUITE_P(Table, ListInsert, ::testing::ValuesIn(kInserts));

// The list is its first node, so appending to null has to return the node it made. A single node
// can then be released with the one-node free.
TEST(List, AppendToEmptyReturnsTheNewNode) {
  Rec r{1, 0};
  tagQSlist* s = q_slist_append(nullptr, &r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->data, &r);
  EXPECT_EQ(s->next, nullptr);
  tagQDlist* d = q_dlist_append(nullptr, &r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->prev, nullptr);
  q_slist_free(s);
  q_dlist_free(d);
}

TEST(List, DoublyLinkedPrependInTheMiddleLinksBeforeTheNode) {
  std::vector<Rec> recs = make({1, 2, 3});
  Rec fresh{9, 9};
  tagQDlist* d = nullptr;
  for (auto& r : recs) d = q_dlist_append(d, &r);
  // The index is zero-based, so this is the node with key 3.
  tagQDlist* mid = q_dlist_get_nth(d, 2);
  // The result is the new node and not the head. The variable d stays valid only because mid is
  // not the first node; prepending to the head would make the new node the head.
  tagQDlist* n = q_dlist_prepend(mid, &fresh);
  EXPECT_EQ(n->data, &fresh);
  EXPECT_EQ(keys(d), (std::vector<int>{1, 2, 9, 3}));
  expect_consistent(d);
  q_dlist_free_all(d);
}

// The call returns the new head and clears the links of the node taken out. That node now belongs
// to the test, because BothLists frees only what is still reachable from its heads.
TEST(List, RmLinkNofreeOfTheFirstNodeLeavesItAlone) {
  std::vector<Rec> recs = make({1, 2, 3});
  BothLists l(recs);
  // Saved before the removal, as the heads move on to the second node.
  tagQSlist* sfirst = l.s;
  tagQDlist* dfirst = l.d;
  l.s = q_slist_rm_link_nofree(l.s, sfirst);
  l.d = q_dlist_rm_link_nofree(l.d, dfirst);
  EXPECT_EQ(l.s->data, &recs[1]);
  EXPECT_EQ(l.d->data, &recs[1]);
  EXPECT_EQ(sfirst->next, nullptr);
  EXPECT_EQ(dfirst->next, nullptr);
  EXPECT_EQ(dfirst->prev, nullptr);
  expect_consistent(l.d);
  q_slist_free(sfirst);
  q_dlist_free(dfirst);
}

// A node that is not found in the list is neither unlinked nor freed, and the head comes back
// unchanged.
TEST(List, SinglyLinkedRmLinkLeavesAForeignNodeAlone) {
  Rec a{1, 0}, b{2, 1};
  tagQSlist* s = q_slist_append(nullptr, &a);
  tagQSlist* other = q_slist_append(nullptr, &b);
  EXPECT_EQ(q_slist_rm_link(s, other), s);
  EXPECT_EQ(q_slist_get_length(s), 1u);
  EXPECT_EQ(other->data, &b);   // still alive and unchanged
  q_slist_free_all(s);
  q_slist_free_all(other);
}

// The start is a b a b a. Removing the first a leaves b a b a, so a is next found at index 1;
// removing every a leaves b b. Matching goes by data address, not by the record's contents.
TEST(List, RemoveTakesFirstIdenticalAndRmAllTakesEvery) {
  Rec a{1, 0}, b{2, 1};
  tagQSlist* s = nullptr;
  tagQDlist* d = nullptr;
  for (Rec* r : {&a, &b, &a, &b, &a}) {
    s = q_slist_append(s, r);
    d = q_dlist_append(d, r);
  }
  s = q_slist_remove(s, &a);
  d = q_dlist_remove(d, &a);
  EXPECT_EQ(q_slist_get_pos_data(s, &a), 1);
  EXPECT_EQ(q_dlist_get_pos_data(d, &a), 1);
  s = q_slist_rm_all(s, &a);
  d = q_dlist_rm_all(d, &a);
  EXPECT_EQ(q_slist_get_length(s), 2u);
  EXPECT_EQ(q_dlist_get_length(d), 2u);
  EXPECT_EQ(q_slist_find(s, &a), nullptr);
  EXPECT_EQ(q_dlist_find(d, &a), nullptr);
  expect_consistent(d);
  Rec c{3, 2};
  EXPECT_EQ(q_slist_remove(s, &c), s);   // a missing data changes nothing
  q_slist_free_all(s);
  q_dlist_free_all(d);
}

TEST(List, ReverseCopyAndSetLink) {
  std::vector<Rec> recs = make({1, 2, 3});
  BothLists l(recs);
  // References, so each new head also reaches the object that frees the lists.
  tagQSlist*& s = l.s;
  tagQDlist*& d = l.d;
  // Taken before the reversal, so the copies must keep the order 1, 2, 3: they have nodes of their
  // own but share the records.
  tagQSlist* sc = q_slist_copy(s);
  tagQDlist* dc = q_dlist_copy(d);
  s = q_slist_reverse(s);
  d = q_dlist_reverse(d);
  std::vector<std::pair<int, int>> rev = {{3, 2}, {2, 1}, {1, 0}};
  EXPECT_EQ(walk(s), rev);
  EXPECT_EQ(walk(d), rev);
  expect_consistent(d);
  EXPECT_EQ(walk(sc), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}}));
  // Joins the copy to the end of the list. From then on its nodes are part of l.d and are freed
  // with it, so the test must not free dc itself; the same goes for sc below.
  d = q_dlist_set_link(d, dc);
  EXPECT_EQ(q_dlist_get_length(d), 6u);
  expect_consistent(d);
  s = q_slist_set_link(s, sc);
  EXPECT_EQ(q_slist_get_length(s), 6u);
  // The joined keys are 3, 2, 1, 1, 2, 3. Index 3 is the first node of the copy, and it points at
  // the very record the source list uses.
  EXPECT_EQ(q_slist_get_nth_data(s, 3), &recs[0]);
  // Five steps back from the last of six nodes is the head.
  EXPECT_EQ(q_dlist_get_nth_prev(q_dlist_get_last(d), 5), d);
  EXPECT_EQ(q_dlist_set_link(nullptr, nullptr), nullptr);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_slist_copy(nullptr), nullptr);
  EXPECT_EQ(q_dlist_copy(nullptr), nullptr);
  EXPECT_EQ(count_assertions(cap.text()), 1u);   // only the singly linked copy reports
}

// A sibling names the node to insert before, and a null sibling means append. Only the insert
// before the first node changes the head.
TEST(List, InsertSiblingGoesBeforeOrAppends) {
  std::vector<Rec> recs = make({1, 2, 3});
  Rec fresh{9, 9};
  BothLists l(recs);
  tagQSlist*& s = l.s;
  tagQDlist*& d = l.d;
  s = q_slist_insert_sibling(s, s, &fresh);       // before the first: a new head
  d = q_dlist_insert_sibling(d, d->next, &fresh);  // before the second
  EXPECT_EQ(s->data, &fresh);
  EXPECT_EQ(d->next->data, &fresh);
  expect_consistent(d);
  Rec tail{8, 8};
  s = q_slist_insert_sibling(s, nullptr, &tail);
  EXPECT_EQ(q_slist_get_last(s)->data, &tail);
  sim::ConsoleCapture cap;
  // A sibling given with no list is reported, but the data is still put into a new one-node list.
  // That list is separate from l and has to be freed here.
  tagQSlist* one = q_slist_insert_sibling(nullptr, s, &tail);
  EXPECT_EQ(q_slist_get_length(one), 1u);
  EXPECT_EQ(count_assertions(cap.text()), 1u);
  q_slist_free_all(one);
}

// Records the data of each visit in order, so both the number of calls and their sequence can be
// checked.
void count_calls(void* data, void* ctx) {
  static_cast<std::vector<void*>*>(ctx)->push_back(data);
}
// Returns 0 for a match, as a comparison does, and not a true value.
int key_is(const void* data, const void* ctx) {
  return static_cast<const Rec*>(data)->key == *static_cast<const int*>(ctx) ? 0 : 1;
}

TEST(List, ForeachFindAndPositions) {
  std::vector<void*> seen;
  // A null list is a valid empty one for both kinds: the callback is not called.
  q_slist_call_cb_foreach(nullptr, count_calls, &seen);
  q_dlist_call_cb_foreach(nullptr, count_calls, &seen);
  EXPECT_TRUE(seen.empty());
  std::vector<Rec> recs = make({4, 5, 6});
  BothLists l(recs);
  tagQSlist* s = l.s;
  tagQDlist* d = l.d;
  q_dlist_call_cb_foreach(d, count_calls, &seen);
  EXPECT_EQ(seen, (std::vector<void*>{&recs[0], &recs[1], &recs[2]}));
  int want = 5;
  // The two kinds take their arguments in different order: the singly linked search has the
  // function before the context, the doubly linked one has it last.
  EXPECT_EQ(q_slist_find_compfunc(s, key_is, &want), s->next);
  EXPECT_EQ(q_dlist_find_compfunc(d, &want, key_is), d->next);
  EXPECT_EQ(q_slist_get_pos(s, s->next->next), 2);
  // A null node is in no list, so its position is -1. Indexes are zero-based, so 3 is already past
  // the end of three nodes and gives null.
  EXPECT_EQ(q_dlist_get_pos(d, nullptr), -1);
  EXPECT_EQ(q_slist_get_nth(s, 3), nullptr);
  EXPECT_EQ(q_dlist_get_nth_data(d, 7), nullptr);
  EXPECT_EQ(q_slist_get_data(s), &recs[0]);
}

// ---- the intrusive list ----
struct Item {
  // The link has to stay the first member: nodes and items are converted into each other by a
  // plain cast, which is valid only while both share one address.
  tagQDlist2Node link;
  int key;
  int tag;
};

// Checks the structure while it collects: each prev, the last pointer and the count must agree
// with the forward chain. For an empty list prev stays null, which is what h.last must then be.
std::vector<std::pair<int, int>> walk2(const tagQDlist2& h) {
  std::vector<std::pair<int, int>> out;
  const tagQDlist2Node* prev = nullptr;
  for (const tagQDlist2Node* n = h.first; n; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    const Item* it = reinterpret_cast<const Item*>(n);
    out.emplace_back(it->key, it->tag);
    prev = n;
  }
  EXPECT_EQ(h.last, prev);
  EXPECT_EQ((int)out.size(), h.count);
  return out;
}

// Records of the keys, tagged with their places.
std::vector<Item> items_of(const std::vector<int>& keys) {
  std::vector<Item> items;
  for (size_t i = 0; i < keys.size(); ++i) items.push_back(Item{{nullptr, nullptr}, keys[i], (int)i});
  return items;
}

// The list's node comes first and the new one second. The result is negative when the list's key
// is smaller, the point where a new node belongs in descending order.
int descending(const void* list_node, const void* new_node) {
  return static_cast<const Item*>(list_node)->key - static_cast<const Item*>(new_node)->key;
}

// Key 4 passes both 5s and goes in front of the first 3. An equal key gives 0 and is passed too,
// so ties stay in order of arrival, unlike the sorted insert of the node lists above.
TEST(Dlist2, SortAddKeepsDescendingOrderWithTiesInArrival) {
  std::vector<Item> items = items_of({3, 5, 3, 1, 5, 4, 3});
  tagQDlist2 h;
  q_dlist2_init(&h);
  for (auto& it : items) q_dlist2_sort_add(&h, &it, descending);
  EXPECT_EQ(walk2(h), (std::vector<std::pair<int, int>>{{5, 1}, {5, 4}, {4, 5}, {3, 0}, {3, 2}, {3, 6}, {1, 3}}));
}

TEST(Dlist2, SortIsAStableInsertionSort) {
  std::vector<Item> items = items_of({2, 7, 2, 9, 7, 2});
  tagQDlist2 h;
  q_dlist2_init(&h);
  for (auto& it : items) q_dlist2_add(&h, &it);
  q_dlist2_sort(&h, descending);
  EXPECT_EQ(walk2(h), (std::vector<std::pair<int, int>>{{9, 3}, {7, 1}, {7, 4}, {2, 0}, {2, 2}, {2, 5}}));
  q_dlist2_sort(&h, nullptr);   // nothing changes
  EXPECT_EQ(walk2(h).front(), std::make_pair(9, 3));
}

// Finding counts from 1 and gives -1 for a node that is not in the list. Deleting gives 0 for a
// null or empty list and -1 for a stranger in a filled one.
TEST(Dlist2, FindDeleteInsertAndGet) {
  Item a{{nullptr, nullptr}, 1, 0}, b{{nullptr, nullptr}, 2, 1}, c{{nullptr, nullptr}, 3, 2};
  Item stranger{{nullptr, nullptr}, 9, 9};
  tagQDlist2 h, other;
  q_dlist2_init(&h);
  q_dlist2_init(&other);
  EXPECT_EQ(q_dlist2_delete(&h, &a), 0);   // empty list
  EXPECT_EQ(q_dlist2_delete(nullptr, &a), 0);
  EXPECT_EQ(q_dlist2_get(&h), nullptr);
  q_dlist2_add(&h, &a);
  q_dlist2_add(&h, &c);
  q_dlist2_add(&other, &stranger);
  EXPECT_EQ(q_dlist2_find(&h, &a), 1);
  EXPECT_EQ(q_dlist2_find(&h, &c), 2);
  EXPECT_EQ(q_dlist2_find(&h, &stranger), -1);
  EXPECT_EQ(q_dlist2_delete(&h, &stranger), -1);   // a node of another list
  // The new node goes after the given one, so b lands between a and c.
  q_dlist2_insert(&h, &a, &b);
  EXPECT_EQ(walk2(h), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}}));
  q_dlist2_insert(&h, &stranger, &b);              // after a node not in the list: nothing
  EXPECT_EQ(h.count, 3);
  // With a, b, c in the list, 2 is both the position of b and the number of nodes left, so this
  // check does not tell which is meant.
  EXPECT_EQ(q_dlist2_delete(&h, &b), 2);
  EXPECT_EQ(walk2(h), (std::vector<std::pair<int, int>>{{1, 0}, {3, 2}}));
  q_dlist2_insert(&h, nullptr, &b);                // at the front
  EXPECT_EQ(walk2(h).front(), std::make_pair(2, 1));
  // Get takes the first node off the list, so repeated calls return the nodes front to back and
  // then null. Both end pointers must be null again once the list is empty.
  EXPECT_EQ(q_dlist2_get(&h), &b);
  EXPECT_EQ(q_dlist2_get(&h), &a);
  EXPECT_EQ(q_dlist2_get(&h), &c);
  EXPECT_EQ(q_dlist2_get(&h), nullptr);
  EXPECT_EQ(h.first, nullptr);
  EXPECT_EQ(h.last, nullptr);
  EXPECT_EQ(q_dlist2_find(nullptr, &a), -1);
}
}  // namespace
