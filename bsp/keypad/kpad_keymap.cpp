// The key maps of the four telephone models and the active map: which key
// index sits at which (row, column) of the matrix. The board start-up picks
// the model's map once; the driver looks keys up in it.
#include <algorithm>
#include <vector>

#include "bsp/keypad/kpad_drv.h"

kpad_keymap_entry g_keymap[KPAD_MAP_ENTRIES] = {};

namespace {

struct Pos { uint32_t key; uint16_t row, column; };

// The 4870W map in its own order: rows 0 to 6, then the soft keys.
const Pos k4870wMain[] = {
    {1, 0, 0},  {4, 0, 1},  {7, 0, 2},  {14, 0, 3},                // row 0
    {2, 1, 0},  {5, 1, 1},  {8, 1, 2},  {0, 1, 3},                 // row 1
    {3, 2, 0},  {6, 2, 1},  {9, 2, 2},  {15, 2, 3}, {20, 2, 7},    // row 2
    {17, 3, 0}, {18, 3, 1}, {48, 3, 2}, {49, 3, 3}, {21, 3, 7},    // row 3
    {16, 4, 0}, {19, 4, 1}, {25, 4, 2}, {50, 4, 3}, {22, 4, 7},    // row 4
    {24, 5, 0}, {31, 5, 1}, {28, 5, 2}, {30, 5, 3},                // row 5
    {29, 6, 0}, {26, 6, 1}, {32, 6, 2}, {27, 6, 3},                // row 6
};

// Keys every model has, and the navigation keys (all but the 4830X).
const Pos kCommon[] = {
    {0, 1, 3},  {1, 0, 0},  {2, 1, 0},  {3, 2, 0},  {4, 0, 1},  {5, 1, 1},  {6, 2, 1},  {7, 0, 2},
    {8, 1, 2},  {9, 2, 2},  {14, 0, 3}, {15, 2, 3}, {16, 4, 0}, {17, 3, 0}, {18, 3, 1}, {19, 4, 1},
    {20, 2, 7}, {21, 3, 7}, {22, 4, 7}, {23, 6, 7}, {48, 3, 2}, {49, 3, 3}, {50, 4, 3},
};
const Pos kNavigation[] = {
    {24, 5, 0}, {25, 4, 2}, {26, 6, 1}, {27, 6, 3}, {28, 5, 2},
    {29, 6, 0}, {30, 5, 3}, {31, 5, 1}, {32, 6, 2},
};

void put(kpad_keymap_entry* map, size_t& n, const Pos& p) {
  map[n].key_index = p.key;
  map[n].row = p.row;
  map[n].column = p.column;
  ++n;
}

void finish(kpad_keymap_entry* map, size_t n) {
  map[n].key_index = KPAD_NO_KEY;  // the terminator; entries after it stay zero
  map[n].row = 0;
  map[n].column = 0;
}

struct Maps {
  kpad_keymap_entry m4830x[KPAD_MAP_ENTRIES] = {};
  kpad_keymap_entry m4850v[KPAD_MAP_ENTRIES] = {};
  kpad_keymap_entry m4890y[KPAD_MAP_ENTRIES] = {};
  kpad_keymap_entry m4870w[KPAD_MAP_ENTRIES] = {};

  // Row by row, each row in rising column order.
  static void sorted(kpad_keymap_entry* map, std::vector<Pos> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Pos& a, const Pos& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    size_t n = 0;
    for (auto& p : keys) put(map, n, p);
    finish(map, n);
  }

  // Extra key columns: indexes first, first + 7 ... at columns col, col - 1 ...
  static void extra(std::vector<Pos>& keys, int columns) {
    for (int c = 0; c < columns; ++c)
      for (uint16_t r = 0; r < 7; ++r)
        keys.push_back(Pos{64u + 7u * (uint32_t)c + r, r, (uint16_t)(3 + columns - c)});
  }

  Maps() {
    size_t n = 0;
    for (auto& p : k4870wMain) put(m4870w, n, p);
    for (uint16_t k = 0; k < 6; ++k) put(m4870w, n, Pos{96u + k, (uint16_t)(5 - k), 4});
    for (uint16_t k = 0; k < 6; ++k) put(m4870w, n, Pos{102u + k, (uint16_t)(5 - k), 5});
    finish(m4870w, n);

    std::vector<Pos> base(std::begin(kCommon), std::end(kCommon));
    std::vector<Pos> x = base;
    extra(x, 1);
    sorted(m4830x, x);
    std::vector<Pos> v = base;
    v.insert(v.end(), std::begin(kNavigation), std::end(kNavigation));
    std::vector<Pos> y = v;
    extra(v, 2);
    sorted(m4850v, v);
    extra(y, 3);
    sorted(m4890y, y);
  }
};

const Maps& maps() {
  static const Maps m;
  return m;
}

}  // namespace

const kpad_keymap_entry* const g_keymap_4830x = maps().m4830x;
const kpad_keymap_entry* const g_keymap_4850v = maps().m4850v;
const kpad_keymap_entry* const g_keymap_4890y = maps().m4890y;
const kpad_keymap_entry* const g_keymap_4870w = maps().m4870w;

const kpad_keymap_entry* kpad_keymap_for_model(int selector) {
  switch (selector) {
    case 1: return maps().m4830x;
    case 2: return maps().m4850v;
    case 3: return maps().m4890y;
    case 4: return maps().m4870w;
    default: return nullptr;
  }
}

int kpad_keymap_length(const kpad_keymap_entry* map) {
  int n = 0;
  while (map && n < KPAD_MAP_ENTRIES && map[n].key_index != KPAD_NO_KEY) ++n;
  return n;
}

void set_key_mapping(int selector) {
  const kpad_keymap_entry* src = kpad_keymap_for_model(selector);
  if (!src) return;  // an unknown selector leaves the map alone
  std::copy(src, src + KPAD_MAP_ENTRIES, g_keymap);
}

uint32_t GetKeyPadByRowColumn(uint16_t row, uint16_t column) {
  for (const auto& e : g_keymap) {
    if (e.key_index == KPAD_NO_KEY) break;
    if (e.row == row && e.column == column) return e.key_index & 0xFF;
  }
  return KPAD_NO_KEY;
}
