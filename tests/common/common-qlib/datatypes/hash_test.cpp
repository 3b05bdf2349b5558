// The hash table: bucket counts from the prime table as entries come and go,
// the destroy callbacks on replacement and removal, and the hash functions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-qlib/datatypes/q_hash.h"
#include "sim/sim.h"
#include "support/param_names.h"

namespace {
// Turns a small number into a pointer-sized key or value. The table stores it as it is, and such a
// pointer is never dereferenced.
void* K(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Steps of inserts (positive) and removals (negative) of distinct integer
// keys, and the bucket count expected after each step.
struct ResizeStep {
  // One step only inserts or only removes; the sign picks which of the test's two loops runs.
  int change;
  uint32_t entries;
  uint32_t buckets;
};
struct ResizeCase {
  const char* name;
  std::vector<ResizeStep> steps;
};
class HashResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(HashResize, BucketsFollowThePrimeTable) {
  tagQHash* t = q_hash_create(nullptr, nullptr);   // keys hash as themselves
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 11u);
  // Live keys are always the range from lowest up to but not including next. Numbering starts at
  // 1, so no stored value is null and a null lookup result can only mean a missing key.
  uintptr_t next = 1, lowest = 1;
  for (const auto& s : GetParam().steps) {
    for (int i = 0; i < s.change; ++i, ++next) q_hash_insert(t, K(next), K(next), 0);
    // The oldest keys go first. For a positive change the bound is negative and the loop does not
    // run.
    for (int i = 0; i < -s.change; ++i, ++lowest) EXPECT_EQ(q_hash_remove(t, K(lowest), 0), 1);
    EXPECT_EQ(q_hash_get_size(t), s.entries);
    EXPECT_EQ(t->size, s.buckets) << "after " << s.entries << " entries";
  }
  // Every resize has to carry the remaining entries over, so each live key must still be found at
  // the end. When everything was removed, the range is empty.
  for (uintptr_t k = lowest; k < next; ++k) EXPECT_EQ(q_hash_get_val(t, K(k)), K(k)) << k;
  q_hash_destroy(t);
}

// Growth comes once the entries reach three times the buckets: 32 is below 3 x 11, while 33
// reaches it and leads to 37. Shrinking mirrors this: at 13 entries 37 is below 39, at 12 it is
// above 36 and the table drops to 19. At 6 entries 19 exceeds 18 and gives 11, the floor that even
// an empty table keeps.
const ResizeCase kResizes[] = {
    {"grow", {{32, 32, 11}, {1, 33, 37}, {77, 110, 37}, {1, 111, 163}}},
    {"shrink", {{33, 33, 37}, {-20, 13, 37}, {-1, 12, 19}, {-6, 6, 11}, {-6, 0, 11}}},
    {"grow_again_after_shrink", {{40, 40, 37}, {-34, 6, 11}, {27, 33, 37}}},
};
INSTANTIATE_TEST_SUITE_P(Table, HashResize, ::testing::ValuesIn(kResizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is strictly greater than the argument, so 11 gives 19 and not 11. The last prime,
// 13845163, is the exception: it is returned for itself and for everything above it.
TEST(Hash, SmallestPrime) {
  static const struct { uint32_t n, p; } kCases[] = {
      {0, 11}, {10, 11}, {11, 19}, {33, 37}, {110, 163}, {13845162, 13845163},
      {13845163, 13845163}, {0xFFFFFFFFu, 13845163}};
  for (const auto& c : kCases) EXPECT_EQ(q_get_smallest_prime(c.n), c.p) << c.n;
}

// Each step multiplies the hash by 31 and adds the next byte sign-extended, in 32-bit wraparound.
// For "ab" that is 97 x 31 + 98 = 3105; a byte 0xff adds -1, so "a\xff" gives 3007 - 1 = 3006.
TEST(Hash, StringHashUsesSignedBytes) {
  static const struct { const char* s; uint32_t h; } kCases[] = {
      {"", 0},
      {"a", 97},
      {"ab", 97 * 31 + 98},
      {"\x80", 0xFFFFFF80u},
      {"a\xff", 97u * 31u + 0xFFFFFFFFu},
  };
  for (const auto& c : kCases) EXPECT_EQ(q_str_hash(c.s), c.h) << c.s;
  // Equality answers 1 for a match, the opposite sense of strcmp.
  EXPECT_EQ(q_str_equal("idle-win", "idle-win"), 1);
  EXPECT_EQ(q_str_equal("idle-win", "idle-wi"), 0);
  EXPECT_EQ(q_simple_hash(K(1234)), 1234u);
}

// The destroy callbacks get only the key or the value and no context, so the log is reached
// through this global. A test must point it at its own vector before the table can call back, and
// that vector must live until the table is destroyed.
std::vector<std::string>* g_destroyed;
void note_key(void* k) { g_destroyed->push_back(std::string("key:") + static_cast<char*>(k)); }
void note_value(void* v) { g_destroyed->push_back(std::string("value:") + static_cast<char*>(v)); }

struct ReplaceCase {
  int replace_key;
  const char* stored_key_after;
  std::vector<std::string> destroyed;
};
class HashReplace : public ::testing::TestWithParam<ReplaceCase> {};

// Both keys have the same text but different addresses, so the second insert hits the existing
// entry while the test can still tell which key object stayed in the table.
TEST_P(HashReplace, HandsTheRightKeyAndTheOldValueToDestroy) {
  std::vector<std::string> destroyed;
  g_destroyed = &destroyed;
  char k1[] = "old-key", k2[] = "old-key", v1[] = "v1", v2[] = "v2";
  tagQHash* t = q_hash_create_cb(q_str_hash, q_str_equal, note_key, note_value);
  q_hash_insert(t, k1, v1, 0);
  // With 0 the table keeps k1 and passes k2 to the callback; with 1 it stores k2 and passes k1.
  // The old value v1 is handed over either way.
  q_hash_insert(t, k2, v2, GetParam().replace_key);
  void* key = nullptr;
  void* value = nullptr;
  ASSERT_EQ(q_hash_get_val_ex(t, "old-key", &key, &value), 1);
  // The comparison is by address, because the two keys read the same in the log.
  EXPECT_EQ(key, GetParam().replace_key ? (void*)k2 : (void*)k1);
  EXPECT_EQ(value, (void*)v2);
  EXPECT_EQ(destroyed, GetParam().destroyed);
  EXPECT_EQ(q_hash_get_size(t), 1u);
  // Emptied so that the next check sees only what the removal reports, the key before the value.
  destroyed.clear();
  EXPECT_EQ(q_hash_remove(t, "old-key", 1), 1);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"key:old-key", "value:v2"}));
  q_hash_destroy(t);
}

const ReplaceCase kReplaces[] = {
    {0, "k1", {"key:old-key", "value:v1"}},   // the new key is handed back
    {1, "k2", {"key:old-key", "value:v1"}},   // the old key is handed back
};
INSTANTIATE_TEST_SUITE_P(Table, HashReplace, ::testing::ValuesIn(kReplaces),
                         case_names([](const ReplaceCase& c) { return c.replace_key ? "the old key handed back" : "the new key handed back"; }));

// A last argument of 0 takes the entry out silently, leaving its key and value to the caller. The
// second removal finds nothing and returns 0, and destroying the now empty table has nothing to
// hand over.
TEST(Hash, RemoveWithoutNotifyCallsNoDestroy) {
  std::vector<std::string> destroyed;
  g_destroyed = &destroyed;
  char k[] = "k", v[] = "v";
  tagQHash* t = q_hash_create_cb(q_str_hash, q_str_equal, note_key, note_value);
  q_hash_insert(t, k, v, 0);
  EXPECT_EQ(q_hash_remove(t, "k", 0), 1);
  EXPECT_EQ(q_hash_remove(t, "k", 0), 0);
  EXPECT_TRUE(destroyed.empty());
  q_hash_destroy(t);
  EXPECT_TRUE(destroyed.empty());
}

TEST(Hash, AbsentKeyLeavesOutputsAlone) {
  tagQHash* t = q_hash_create(q_str_hash, q_str_equal);
  // Recognisable non-null markers: if a failed lookup wrote even null to the outputs, the checks
  // below would notice.
  void* key = K(0x55);
  void* value = K(0x66);
  EXPECT_EQ(q_hash_get_val(t, "none"), nullptr);
  EXPECT_EQ(q_hash_get_val_ex(t, "none", &key, &value), 0);
  EXPECT_EQ(key, K(0x55));
  EXPECT_EQ(value, K(0x66));
  q_hash_destroy(t);
}

// A nonzero answer selects the entry for removal.
int is_even(void* key, void*, void*) { return ((uintptr_t)key % 2) == 0; }
void collect(void* key, void*, void* ctx) { static_cast<std::vector<uintptr_t>*>(ctx)->push_back((uintptr_t)key); }

TEST(Hash, ConditionalRemovalAndVisitingEveryEntry) {
  tagQHash* t = q_hash_create(nullptr, nullptr);
  // The 33rd insert moves the table from 11 to 37 buckets; the next growth would need 111 entries,
  // so 60 leave it at 37.
  for (uintptr_t k = 1; k <= 60; ++k) q_hash_insert(t, K(k), K(k * 10), 0);
  EXPECT_EQ(t->size, 37u);
  EXPECT_EQ(q_hash_cond_rm_all(t, is_even, nullptr, 0), 30u);
  EXPECT_EQ(q_hash_get_size(t), 30u);
  EXPECT_EQ(t->size, 37u);   // 37 < 3 x 30: not yet sparse
  std::vector<uintptr_t> keys;
  q_hash_call_user_func(t, collect, &keys);
  // Entries are visited in no promised order, so the keys are sorted before they are compared with
  // 1, 3, 5 up to 59.
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(keys.size(), 30u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], 2 * i + 1);
  sim::ConsoleCapture cap;
  // A missing predicate and a missing table each remove nothing and each report one assertion.
  EXPECT_EQ(q_hash_cond_rm_all(t, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(q_hash_cond_rm_all(nullptr, is_even, nullptr, 0), 0u);
  EXPECT_EQ(count_assertions(cap.text()), 2u);
  q_hash_destroy(t);
}

TEST(Hash, DestroyHandsEveryEntryToTheCallbacks) {
  std::vector<std::string> destroyed;
  g_destroyed = &destroyed;
  static char keys[3][4] = {"a", "b", "c"};
  static char vals[3][4] = {"1", "2", "3"};
  tagQHash* t = q_hash_create_cb(q_str_hash, q_str_equal, note_key, note_value);
  for (int i = 0; i < 3; ++i) q_hash_insert(t, keys[i], vals[i], 0);
  q_hash_destroy(t);
  // The order of the callbacks across entries is not part of the check; after sorting, all "key:"
  // lines stand before the "value:" lines.
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (std::vector<std::string>{"key:a", "key:b", "key:c", "value:1", "value:2", "value:3"}));
}

// Each of the four calls reports exactly one assertion and returns its neutral result: 0, null or
// nothing at all.
TEST(Hash, NullTableIsReported) {
  sim::ConsoleCapture cap;
  q_hash_insert(nullptr, K(1), K(1), 0);
  EXPECT_EQ(q_hash_remove(nullptr, K(1), 0), 0);
  EXPECT_EQ(q_hash_get_val(nullptr, K(1)), nullptr);
  EXPECT_EQ(q_hash_get_size(nullptr), 0u);
  EXPECT_EQ(count_assertions(cap.text()), 4u);
}
}  // namespace
