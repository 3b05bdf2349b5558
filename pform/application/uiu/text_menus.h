// The text-panel boot menus that a technician drives at the console: the
// configuration menu (information, network, upgrade, server, factory reset,
// reboot; states 32 to 80) and its easy installation wizard (states 96 to
// 107). Each key is a press (`..._keydown`, which draws) and a release
// (`..._keyup`, which changes the state), with the key index of the keypad.
#pragma once
#include <cstdint>

void menu_config_keydown(uint8_t key);
void menu_config_keyup(uint8_t key);
void menu_easy_keydown(uint8_t key);
void menu_easy_keyup(uint8_t key);

// Multi-tap entry: the pending character, and the next character of a digit
// key's list (0 for a key index above 9).
extern uint8_t Cur_char;
char key_dial_digit_to_ascii(uint8_t key);
extern const char* const key_byte_ascii_table[10];

// The console commands (the four handlers by name).
void text_menus_shell_init();
