// The diagnostic self-test that keys held at power-on select (boot mode 1):
// four stages on the text panel, each left with #: the LCD colours, the
// keys and their LEDs, the ring tones on the synthesizer, and the link of
// the LAN and PC ports; a last # reboots. MAIN hands it every key press and
// release (and the wheel's steps) with the keypad's key index.
#pragma once
#include <cstdint>

// Shows the start screen, arms the test and enters its first state.
void menu_diag_start();
void menu_diag_keydown(uint32_t key);
void menu_diag_keyup(uint32_t key, uint32_t rest_ms);

// The state of the test.
extern uint8_t ring_id;         // the tone of the ring test, 0..24
extern uint8_t volume_id;       // its volume step, 0..6
extern uint8_t RING_LED;        // presses of * in the key test
extern uint32_t SINGLE_LED[3];  // TRANSFER, HOLD, SPEAKER: the colour of the next press
extern uint8_t DOUBLE_LED[21];  // F01..F21: presses

// The key labels of the key test, by key-index range.
extern const char* const DIAL_BUTTON[12];
extern const char* const ONLY_BUTTON[17];
extern const char* const SINGLE_BUTTON[3];
extern const char* const DOUBLE_BUTTON[21];
extern const char* const LCD_SIDE_BUTTON[12];
extern const char* const SCROLL_BUTTON[2];

// The voice subsystem's melody player on the synthesizer, which registers
// when it starts; until then the test is silent and says so on the console.
struct diag_melody_services {
  int (*Ma3_PowerUp)();
  int (*Smaf_Init)();
  int (*MaDevDrv_PowerManagement)(int mode);
  int (*Smaf_Play)(int tone, int volume, int count);  // count 0: repeatedly
  int (*Smaf_Release)();
};
// Null entries stay silent; null unregisters all.
void diag_register_melody(const diag_melody_services* services);
