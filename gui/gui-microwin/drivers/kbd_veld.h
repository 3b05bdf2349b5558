// The graphics server's keyboard driver over the console: a typed word
// ("enter", "l3", "9", ...) becomes the telephone key code it names. The
// start-up opens no keyboard, so nothing reads it in normal operation; the
// word "calling" posts a test call to the idle window's spot-news ticker.
#pragma once
#include <cstdint>

int VELD_Open();
void VELD_Close();
void VELD_GetModifierInfo(uint32_t* modifiers, uint32_t* current);
// Reads one line; 1 with the key stored (0 when the line names no key).
int VELD_Read(uint32_t* key, uint32_t* modifiers, uint32_t* scancode);
// The code of a word of the table, or 0.
uint32_t kbd_word_to_key(const char* word);
// What one console line (its line end already dropped) does: the key it
// names into *key (0 for none); "calling" posts the test call instead.
void kbd_line_to_key(const char* line, uint32_t* key);
