// The state that the text-panel boot menus share (the state byte, the
// two-line list cursor and the text being typed) with their small input
// operations; the PBX's QoS setting, which stores the voice TOS byte; and
// the shell aid that closes voice channel 0.
#pragma once
#include <cstdint>

extern uint8_t MENU_STATE;
extern uint8_t CURSOR_POSITION;   // the list item shown on the first line, from 0
extern uint8_t CURSOR_UP;         // 1: the marker stands on the first line
extern char Addr_char[64];        // the text being typed (at most 63 characters)
extern char Dspy_char[64];        // its displayed form
extern uint8_t Addr_char_LEN;
extern uint8_t Dspy_char_LEN;
extern uint32_t Addr_count;
extern uint8_t INPUT_KEY;         // 255: none
extern uint8_t key_shift_flag;

uint8_t menu_get_state();
void menu_set_state(uint8_t state);
void Char_param_clear();
// 1 when `item` (from 1) is the selected item of a list of `count` items.
int confirm_key(uint8_t item, uint8_t count);
int dialpad_key(uint8_t key);
int numberpad_key(uint8_t key);
int voice_close();

// The TOS byte of the PBX's QoS message (only a PBX of protocol type 0 sets it).
void q_cm_msg_qos_set(uint8_t tos);
