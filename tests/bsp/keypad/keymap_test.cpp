// The key maps of the four models and the look-up of a matrix position.
#include <cstring>
#include <set>

#include "bsp/keypad/kpad_drv.h"
#include "support/sim_fixture.h"

namespace {

// Compares the four built-in key maps with expected key positions, and checks the look-up that
// works on the loaded map. The parameterized tests run once per model, whose selector picks the
// map. GetKeyPadByRowColumn searches the global g_keymap, which keeps what the last
// set_key_mapping put there, so a test has to load or clear it before looking anything up.
struct Model {
  const char* name;
  int selector;
  // This is the address of the map pointer. It is followed only when a test runs, so the table
  // does not depend on the order of static initialization.
  const kpad_keymap_entry* const* map;
  int entries;  // before the terminator
};

const Model kModels[] = {
    {"4830X", 1, &g_keymap_4830x, 30},
    {"4850V", 2, &g_keymap_4850v, 46},
    {"4890Y", 3, &g_keymap_4890y, 53},
    {"4870W", 4, &g_keymap_4870w, 43},
};

class KeyMapTest : public ::testing::TestWithParam<Model> {};

TEST_P(KeyMapTest, EndsWhereItShouldAndHoldsEachPositionOnce) {
  const Model& m = GetParam();
  const kpad_keymap_entry* map = *m.map;
  EXPECT_EQ(kpad_keymap_length(map), m.entries);
  EXPECT_EQ(kpad_keymap_for_model(m.selector), map);
  std::set<std::pair<int, int>> positions;
  std::set<uint32_t> keys;
  for (int i = 0; i < m.entries; ++i) {
    // The second member of the insert result is false for a duplicate, so a repeated position or
    // key fails at the entry that repeats it.
    EXPECT_TRUE(positions.insert({map[i].row, map[i].column}).second) << m.name << " entry " << i;
    EXPECT_TRUE(keys.insert(map[i].key_index).second) << m.name << " key " << map[i].key_index;
  }
  // Starts one past the terminator, which sits at index m.entries, and stops at the first nonzero
  // key to avoid a flood of failures.
  for (int i = m.entries + 1; i < KPAD_MAP_ENTRIES; ++i) {
    EXPECT_EQ(map[i].key_index, 0u) << m.name << " entry " << i;
    if (map[i].key_index) break;
  }
}

// (key index, row, column) per model; row -1: the model has no such key.
struct Pos { uint32_t key; int r4870w, c4870w, r4830x, c4830x, r4850v, c4850v, r4890y, c4890y; };
// Key 23, for instance, is missing on the 4870W and sits at row 6, column 7 on the other three.
// The 4870W comes first here although its selector is 4.
const Pos kPositions[] = {
    {0, 1, 3, 1, 3, 1, 3, 1, 3},     {1, 0, 0, 0, 0, 0, 0, 0, 0},     {15, 2, 3, 2, 3, 2, 3, 2, 3},
    {17, 3, 0, 3, 0, 3, 0, 3, 0},    {18, 3, 1, 3, 1, 3, 1, 3, 1},    {22, 4, 7, 4, 7, 4, 7, 4, 7},
    {23, -1, 0, 6, 7, 6, 7, 6, 7},   {24, 5, 0, -1, 0, 5, 0, 5, 0},   {27, 6, 3, -1, 0, 6, 3, 6, 3},
    {32, 6, 2, -1, 0, 6, 2, 6, 2},   {50, 4, 3, 4, 3, 4, 3, 4, 3},    {64, -1, 0, 0, 4, 0, 5, 0, 6},
    {70, -1, 0, 6, 4, 6, 5, 6, 6},   {71, -1, 0, -1, 0, 0, 4, 0, 5}, {77, -1, 0, -1, 0, 6, 4, 6, 5},
    {78, -1, 0, -1, 0, -1, 0, 0, 4}, {84, -1, 0, -1, 0, -1, 0, 6, 4}, {96, 5, 4, -1, 0, -1, 0, -1, 0},
    {101, 0, 4, -1, 0, -1, 0, -1, 0}, {102, 5, 5, -1, 0, -1, 0, -1, 0}, {107, 0, 5, -1, 0, -1, 0, -1, 0},
};

TEST_P(KeyMapTest, KeysSitWhereTheModelHasThem) {
  const Model& m = GetParam();
  set_key_mapping(m.selector);
  for (auto& p : kPositions) {
    int row, col;
    switch (m.selector) {
      case 1: row = p.r4830x; col = p.c4830x; break;
      case 2: row = p.r4850v; col = p.c4850v; break;
      case 3: row = p.r4890y; col = p.c4890y; break;
      default: row = p.r4870w; col = p.c4870w; break;
    }
    bool found = false;
    for (int i = 0; i < m.entries; ++i)
      if ((*m.map)[i].key_index == p.key) {
        found = true;
        EXPECT_EQ((*m.map)[i].row, row) << m.name << " key " << p.key;
        EXPECT_EQ((*m.map)[i].column, col) << m.name << " key " << p.key;
      }
    // Also fails when a model has a key that the table marks as missing.
    EXPECT_EQ(found, row >= 0) << m.name << " key " << p.key;
    if (row >= 0) {
      EXPECT_EQ(GetKeyPadByRowColumn((uint16_t)row, (uint16_t)col), p.key) << m.name;
    }
  }
  // KPAD_NO_KEY must differ from 0, since key 0 is a real key at row 1, column 3.
  EXPECT_EQ(GetKeyPadByRowColumn(7, 7), KPAD_NO_KEY) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Models, KeyMapTest, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string("M") + info.param.name; });

// The position checks would pass in any order; this one pins the sequence of all 43 entries.
TEST(KeyMapOrder, The4870WMapListsItsRowsInItsOwnOrder) {
  const uint32_t want[] = {1, 4, 7, 14, 2, 5, 8, 0, 3, 6, 9, 15, 20, 17, 18, 48, 49, 21, 16, 19, 25, 50,
                           22, 24, 31, 28, 30, 29, 26, 32, 27, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107};
  for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i) EXPECT_EQ(g_keymap_4870w[i].key_index, want[i]) << i;
}

TEST(KeyMapLookup, AnEmptyMapKnowsOnlyTheZeroPosition) {
  // Removes whatever map an earlier test loaded. The zeroed entries read as key 0 at row 0, column
  // 0, so only that position matches.
  std::memset(g_keymap, 0, sizeof g_keymap);
  EXPECT_EQ(GetKeyPadByRowColumn(0, 0), 0u);
  EXPECT_EQ(GetKeyPadByRowColumn(0, 1), KPAD_NO_KEY);
  EXPECT_EQ(GetKeyPadByRowColumn(6, 3), KPAD_NO_KEY);
  set_key_mapping(0);  // an unknown selector leaves the map alone
  set_key_mapping(5);
  EXPECT_EQ(GetKeyPadByRowColumn(1, 3), KPAD_NO_KEY);
  set_key_mapping(4);
  EXPECT_EQ(GetKeyPadByRowColumn(1, 3), 0u);
}

}  // namespace
