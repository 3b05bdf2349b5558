// The pointer array: growth in powers of two from 16 slots, order-keeping
// removal, resizing and hand-over of the slot array.
#include <gtest/gtest.h>

#include <vector>

#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_ptrarray.h"
#include "sim/sim.h"
#include "support/asserts.h"
#include "support/param_names.h"

namespace {
// The array only stores these pointers, so small numbers serve as elements that are easy to
// compare.
void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

struct GrowCase {
  // Number of elements added one by one, or, in the sized-create test, the number of slots asked
  // for.
  uint32_t adds;
  uint32_t alloc;
};
class PtrArrayGrowth : public ::testing::TestWithParam<GrowCase> {};

// A new array owns no slots until the first add. The elements start at 1, so no stored element is
// null and the unused tail can be checked for null.
TEST_P(PtrArrayGrowth, AllocatesPowersOfTwoFromSixteen) {
  tagQPtrArray* a = q_ptr_array_create();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->alloc, 0u);
  EXPECT_EQ(a->pdata, nullptr);
  for (uint32_t i = 1; i <= GetParam().adds; ++i) q_ptr_array_add(a, P(i));
  EXPECT_EQ(a->len, GetParam().adds);
  EXPECT_EQ(a->alloc, GetParam().alloc);
  for (uint32_t i = 0; i < a->len; ++i) EXPECT_EQ(a->pdata[i], P(i + 1));
  for (uint32_t i = a->len; i < a->alloc; ++i) EXPECT_EQ(a->pdata[i], nullptr) << i;
  q_ptr_array_destroy(a, 1);
}

// The cases sit on both sides of each boundary: the 16th element still fits 16 slots, and the 17th
// doubles them to 32.
const GrowCase kGrowth[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}};
INSTANTIATE_TEST_SUITE_P(Table, PtrArrayGrowth, ::testing::ValuesIn(kGrowth),
                         case_names([](const GrowCase& c) { return "adds " + param_names::text(c.adds); }));

// Reserving changes the capacity and not the length. A request of 0 allocates nothing, a request
// of 1 already gets the minimum of 16, and 20 is rounded up to 32.
TEST(PtrArray, SizedCreateReservesWithoutElements) {
  static const GrowCase kReserve[] = {{0, 0}, {1, 16}, {16, 16}, {20, 32}, {33, 64}};
  for (const auto& c : kReserve) {
    tagQPtrArray* a = q_ptr_array_sized_create(c.adds);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->len, 0u) << c.adds;
    EXPECT_EQ(a->alloc, c.alloc) << c.adds;
    q_ptr_array_destroy(a, 1);
  }
}

// Rounds up to a power of two, so 3 gives 4 and 1000 gives 1024, while exact powers stay. Anything
// below 1 gives 1; the minimum of 16 slots is not applied here.
TEST(PtrArray, NearestPowerOfTwo) {
  static const struct { int32_t n; uint32_t p; } kCases[] = {
      {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {16, 16}, {17, 32}, {1000, 1024}};
  for (const auto& c : kCases) EXPECT_EQ(q_ptr_array_nearest(c.n), c.p) << c.n;
}

struct RemoveCase {
  const char* what;
  std::vector<uintptr_t> start;
  // Chooses between removal by index and removal by pointer value, and with it how arg and result
  // are read.
  bool by_index;
  uintptr_t arg;       // index or pointer value
  uintptr_t result;    // removed element / 1 or 0 for remove
  std::vector<uintptr_t> after;
};
class PtrArrayRemove : public ::testing::TestWithParam<RemoveCase> {};

// Later elements move down one place, and the slot that falls free at the end must be null again.
TEST_P(PtrArrayRemove, KeepsOrderAndClearsFreedSlot) {
  const RemoveCase& c = GetParam();
  tagQPtrArray* a = q_ptr_array_create();
  for (uintptr_t v : c.start) q_ptr_array_add(a, P(v));
  uint32_t alloc = a->alloc;
  // Started after the array is filled, so only the removal itself can add to the assertion count.
  sim::ConsoleCapture cap;
  if (c.by_index)
    EXPECT_EQ(q_ptr_array_rm_index(a, (uint32_t)c.arg), P(c.result));
  else
    EXPECT_EQ(q_ptr_array_remove(a, P(c.arg)), (int)c.result);
  ASSERT_EQ(a->len, c.after.size());
  for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(a->pdata[i], P(c.after[i])) << i;
  for (uint32_t i = a->len; i < a->alloc; ++i) EXPECT_EQ(a->pdata[i], nullptr) << i;
  EXPECT_EQ(a->alloc, alloc);   // never shrinks
  // Only a bad index is an error: it reports once and returns null, which is what P(0) compares
  // with. A pointer that is not found just gives 0 without a report.
  bool out_of_range = c.by_index && c.arg >= c.start.size();
  EXPECT_EQ(count_assertions(cap.text()), out_of_range ? 1u : 0u);
  q_ptr_array_destroy(a, 1);
}

// Removing 10 from 10, 20, 10, 30 takes only the first and leaves 20, 10, 30. The grown array
// falls from 17 elements to 16, which would fit 16 slots, but it keeps its 32.
const RemoveCase kRemove[] = {
    {"middle", {10, 20, 30}, true, 1, 20, {10, 30}},
    {"first", {10, 20, 30}, true, 0, 10, {20, 30}},
    {"last", {10, 20, 30}, true, 2, 30, {10, 20}},
    {"index out of range", {10, 20, 30}, true, 3, 0, {10, 20, 30}},
    {"first occurrence only", {10, 20, 10, 30}, false, 10, 1, {20, 10, 30}},
    {"absent", {10, 20}, false, 99, 0, {10, 20}},
    {"from a grown array", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, true, 0, 1,
     {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
};
INSTANTIATE_TEST_SUITE_P(Table, PtrArrayRemove, ::testing::ValuesIn(kRemove),
                         case_names([](const RemoveCase& c) { return c.what; }));

// Growing from 2 to 20 elements needs 32 slots, and the 18 new elements are null. Shrinking to 0
// clears the slots but keeps the capacity, so old pointers cannot reappear when the array grows
// again.
TEST(PtrArray, SetSizeGrowsWithNullsAndShrinksByClearing) {
  tagQPtrArray* a = q_ptr_array_create();
  q_ptr_array_add(a, P(1));
  q_ptr_array_add(a, P(2));
  EXPECT_EQ(q_ptr_array_set_size(a, 20), 20u);
  EXPECT_EQ(a->alloc, 32u);
  EXPECT_EQ(a->pdata[1], P(2));
  for (uint32_t i = 2; i < 20; ++i) EXPECT_EQ(a->pdata[i], nullptr);
  EXPECT_EQ(q_ptr_array_set_size(a, 0), 0u);
  EXPECT_EQ(a->alloc, 32u);
  for (uint32_t i = 0; i < a->alloc; ++i) EXPECT_EQ(a->pdata[i], nullptr);
  q_ptr_array_destroy(a, 1);
}

TEST(PtrArray, DestroyWithoutFreeHandsOverSlots) {
  tagQPtrArray* a = q_ptr_array_create();
  q_ptr_array_add(a, P(7));
  q_ptr_array_add(a, P(8));
  // With 0 the array object goes, but its slots pass to the caller, who must release them with
  // q_free. With 1 the slots are freed as well and the result is null.
  void** slots = q_ptr_array_destroy(a, 0);
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(slots[0], P(7));
  EXPECT_EQ(slots[1], P(8));
  q_free(slots);
  tagQPtrArray* b = q_ptr_array_create();
  q_ptr_array_add(b, P(1));
  EXPECT_EQ(q_ptr_array_destroy(b, 1), nullptr);
}

// The comparison receives the addresses of two slots, hence the extra dereference. It compares
// instead of subtracting, since a pointer-sized difference may not fit an int.
int by_value(const void* a, const void* b) {
  uintptr_t x = (uintptr_t)*static_cast<void* const*>(a), y = (uintptr_t)*static_cast<void* const*>(b);
  return x < y ? -1 : x > y;
}

TEST(PtrArray, SortOrdersSlotsByCompare) {
  tagQPtrArray* a = q_ptr_array_create();
  for (uintptr_t v : {5, 3, 9, 1, 7}) q_ptr_array_add(a, P(v));
  q_ptr_array_sort(a, by_value);
  std::vector<uintptr_t> got;
  for (uint32_t i = 0; i < a->len; ++i) got.push_back((uintptr_t)a->pdata[i]);
  EXPECT_EQ(got, (std::vector<uintptr_t>{1, 3, 5, 7, 9}));
  q_ptr_array_destroy(a, 1);
}

// All five calls return a neutral value and report one assertion each.
TEST(PtrArray, NullArrayIsReportedNotFollowed) {
  sim::ConsoleCapture cap;
  q_ptr_array_add(nullptr, P(1));
  EXPECT_EQ(q_ptr_array_rm_index(nullptr, 0), nullptr);
  EXPECT_EQ(q_ptr_array_remove(nullptr, P(1)), 0);
  EXPECT_EQ(q_ptr_array_set_size(nullptr, 4), 0u);
  EXPECT_EQ(q_ptr_array_destroy(nullptr, 1), nullptr);
  EXPECT_EQ(count_assertions(cap.text()), 5u);
}
}  // namespace
