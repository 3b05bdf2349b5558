// Boot-menu state and input operations, the PBX's QoS setting, voice_close.
#include "pform/application/main/boot_menu_state.h"

#include <cstdio>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/voice_services.h"
#include "vx_io.h"

// Holds the boot menu's state, cursor and typed input in plain globals, which menu_set_state
// resets on each change of state, and stores the QoS value in the environment and in main_mcb.
uint8_t MENU_STATE = 0;
uint8_t CURSOR_POSITION = 0;
uint8_t CURSOR_UP = 0;
char Addr_char[64];
char Dspy_char[64];
uint8_t Addr_char_LEN = 0;
uint8_t Dspy_char_LEN = 0;
uint32_t Addr_count = 0;
uint8_t INPUT_KEY = 0;
uint8_t key_shift_flag = 0;

uint8_t menu_get_state() { return MENU_STATE; }

void menu_set_state(uint8_t state) {
  Char_param_clear();
  CURSOR_POSITION = 0;
  // With position 0 this makes confirm_key select item 1, so each new menu starts on its first
  // entry.
  CURSOR_UP = 1;
  MENU_STATE = state;
}

void Char_param_clear() {
  std::memset(Addr_char, 0, sizeof Addr_char);
  std::memset(Dspy_char, 0, sizeof Dspy_char);
  Addr_count = 0;
  // 255 lies outside the ranges of dialpad_key and numberpad_key, so it cannot be taken for a
  // pressed key.
  INPUT_KEY = 255;
  key_shift_flag = 0;
}

int confirm_key(uint8_t item, uint8_t count) {
  // Items count from 1. Position 0 with CURSOR_UP 1 gives item 1; position 3 with CURSOR_UP 0
  // gives 5, which in a list of 4 wraps to item 1.
  int selected = (int)CURSOR_POSITION - (int)CURSOR_UP + 2;
  if (selected == (int)count + 1) selected = 1;  // the list wraps
  return item == selected ? 1 : 0;
}

int dialpad_key(uint8_t key) { return key < 16 ? 1 : 0; }
int numberpad_key(uint8_t key) { return key < 10 ? 1 : 0; }

int voice_close() { return platform_voice().app_close_channel(0); }

void q_cm_msg_qos_set(uint8_t tos) {
  // Applies only to protocol type 0; for other types the stored value stays unchanged.
  if (platform_protocol_type() != 0) return;
  char text[8];
  std::snprintf(text, sizeof text, "%u", (unsigned)tos);
  sys_setenv("TOS_VALUE", text);
  main_mcb.network.tos_value = tos;
  vx::printf("main_mcb.network.tos_value : 0x%x\n", (unsigned)tos);
  // Read back only to print what the environment now holds.
  const char* back = sys_getenv("TOS_VALUE");
  vx::printf(" ENV TOS_VALUE : %s\n", back ? back : "");
}
