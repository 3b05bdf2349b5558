// The two-line lists and screens of the text-panel boot menus (the Ethernet
// test and the configuration menus): a screen is two texts on a cleared
// panel, a list shows two of its items with the marker ">" before the
// selected one and scrolls round, and an item is chosen by its digit or by
// OK. The cursor is the boot-menu state's (boot_menu_state.h).
#pragma once
#include <cstdint>

constexpr uint8_t TM_KEY_STAR = 14;
constexpr uint8_t TM_KEY_CANCEL = 26;
constexpr uint8_t TM_KEY_END = 27;
constexpr uint8_t TM_KEY_OK = 28;
constexpr uint8_t TM_KEY_UP = 29;
constexpr uint8_t TM_KEY_DOWN = 30;
constexpr uint8_t TM_KEY_LEFT = 31;
constexpr uint8_t TM_KEY_RIGHT = 32;
constexpr uint8_t TM_KEY_LONG = 255;  // CANCEL or LEFT held for a second

// The marker texts written before the first and the second line's item.
extern const char* const CHECK_FLAG[3];

// Clears the panel, writes the texts at column 0 of lines 0 and 1 (a null
// text leaves its line empty) and flushes.
void text_menu_screen(const char* line0, const char* line1);
// The window of a list of `count` items (each list table ends with a copy of
// its first item) at the cursor; flushes.
void text_menu_draw_list(const char* const* items);
// UP and DOWN in a list of `count` items; 1 when the key was one of them.
int text_menu_list_move(uint8_t key, uint8_t count);
// The item (from 1) that a digit or OK chooses in a list of `count`; 0 for
// any other key and for a digit beyond the list.
int text_menu_chosen(uint8_t key, uint8_t count);
// The cursor with item `item` (from 1) selected on the first line.
void text_menu_select(uint8_t item);
// Half a second of the system clock.
void text_menu_half_second();
