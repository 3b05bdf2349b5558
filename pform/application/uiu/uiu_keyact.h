// Key, hook and wheel handling in MAIN. The keypad driver reports only raw
// presses and releases, hook changes and wheel steps; in normal operation
// uiu_action_api reports each press at once, times long presses (420 ms) and
// repeats (every 300 ms) with MAIN's timers, drops a quick second press of a
// key that does not repeat, and reports hook changes. In a boot-menu mode
// uiu_menu_api hands keys to the menu of the mode.
#pragma once
#include <cstdint>

constexpr uint32_t UIU_LONG_KEY_MS = 420;
constexpr uint32_t UIU_CONTINUE_MS = 300;
constexpr uint32_t UIU_SAME_KEY_MS = 100;
constexpr uint32_t UIU_SHORT_KEY_MS = 1000;
constexpr uint32_t UIU_KEY_REST_MS = 20;
constexpr uint32_t UIU_KEY_SEND = 25;
constexpr uint32_t UIU_KEY_ESCAPE = 26;
constexpr uint32_t UIU_KEY_LEFT = 31;
constexpr uint32_t UIU_NO_KEY_RELEASED = 255;

bool uiu_is_long_press_key(uint32_t key);
bool uiu_is_repeat_key(uint32_t key);
bool uiu_is_no_window_key(uint32_t key);

void uiu_action_api(uint32_t event, uint32_t key, uint32_t value);
void uiu_menu_api(uint32_t event, uint32_t key, uint32_t value);
void uiu_timer_test();

// Whether the last press in a boot menu reached the menu.
extern volatile uint32_t key_valid;
