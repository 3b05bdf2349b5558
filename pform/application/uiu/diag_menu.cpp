// The boot-time diagnostic self-test of boot mode 1 (see diag_menu.h): the
// LCD colour test, the key and LED test, the ring-tone test and the link
// test of the two ports, each left with #, and a last # that reboots. The
// press draws, the release of # moves on. The wheel's steps reach it from
// MAIN like every other key, so its key beep never runs in the interrupt.
#include "pform/application/uiu/diag_menu.h"

#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/service_door.h"
#include "pform/application/uiu/key_leds.h"
#include "pform/application/uiu/text_menu_list.h"
#include "pform/application/uiu/text_panel.h"
#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"

// The tone under test, 0 to 24. The press changes it and the release of the key plays it, so it
// must outlive the single key event.
uint8_t ring_id = 0;
// Kept between 0 and 6 by the volume keys of the ring test.
uint8_t volume_id = 1;
// Counts the presses of * in the key test. Only the low two bits are used, so the wrap from 255 to
// 0 does not disturb the cycle of four.
uint8_t RING_LED = 0;
// Holds the value the next press sends, switching between 0 and 1.
uint32_t SINGLE_LED[3] = {0, 0, 0};
// One press counter for each of the 21 keys, used modulo four like RING_LED.
uint8_t DOUBLE_LED[21] = {};

const char* const DIAL_BUTTON[12] = {"DIGIT 0 KEY", "DIGIT 1 KEY", "DIGIT 2 KEY", "DIGIT 3 KEY",
                                     "DIGIT 4 KEY", "DIGIT 5 KEY", "DIGIT 6 KEY", "DIGIT 7 KEY",
                                     "DIGIT 8 KEY", "DIGIT 9 KEY", "DIGIT * KEY", "DIGIT # KEY"};
const char* const ONLY_BUTTON[17] = {"VOLUME UP KEY", "VOLUE DOWN KEY",  "REDIAL KEY",     "CONFERENCE KEY",
                                     "L1 KEY",        "CENTER KEY",      "R1 KEY",         "SCROLL KEY",
                                     "MENU KEY",      "CALL KEY",        "CANCEL KEY",     "END KEY",
                                     "OK KEY",        "UP ARROW KEY",    "DOWN ARROW KEY", "LEFT ARROW KEY",
                                     "RIGHT ARROW KEY"};
const char* const SINGLE_BUTTON[3] = {"TRANSFER KEY", "HOLD KEY", "SPEAKER KEY"};
const char* const DOUBLE_BUTTON[21] = {"F01 KEY", "F02 KEY", "F03 KEY", "F04 KEY", "F05 KEY", "F06 KEY", "F07 KEY",
                                       "F08 KEY", "F09 KEY", "F10 KEY", "F11 KEY", "F12 KEY", "F13 KEY", "F14 KEY",
                                       "F15 KEY", "F16 KEY", "F17 KEY", "F18 KEY", "F19 KEY", "F20 KEY", "F21 KEY"};
const char* const LCD_SIDE_BUTTON[12] = {"LEFT 1 KEY",  "LEFT 2 KEY",  "LEFT 3 KEY",  "LEFT 4 KEY",
                                         "LEFT 5 KEY",  "LEFT 6 KEY",  "RIGHT 1 KEY", "RIGHT 2 KEY",
                                         "RIGHT 3 KEY", "RIGHT 4 KEY", "RIGHT 5 KEY", "RIGHT 6 KEY"};
const char* const SCROLL_BUTTON[2] = {"SCROLL WHEEL UP KEY", "SCROLL WHEEL DOWN KEY"};

namespace {

// Codes as the key handlers get them. * is 14, outside the run 0 to 11 that indexes DIAL_BUTTON
// directly, so key_label treats it apart.
constexpr uint8_t kStar = 14, kSharp = 15, kVolUp = 16, kVolDown = 17;
// Each state is left by the release of #, in this order; menu_diag_start enters the first.
constexpr uint8_t kStateLcd = 16, kStateLeds = 17, kStateKeys = 18, kStateRing = 19, kStateDone = 20,
                  kStateReboot = 21;
constexpr int kRects = 20;
constexpr uint8_t kTones = 25, kTopVolume = 6;

// The melody player until the voice subsystem registers: silent, and said so.
void silent() { platform_service_dropped("voice", "melody player"); }
int s_power_up() { return silent(), 0; }
int s_init() { return silent(), 0; }
int s_power(int) { return silent(), 0; }
int s_play(int tone, int volume, int count) {
  vx::printf("[menu_diag] no melody player: tone %d (volume %d, count %d) is silent\n", tone, volume, count);
  return -1;
}
// Reports nothing, unlike its neighbours, as the key test calls it on every press.
int s_release() { return 0; }
const diag_melody_services kSilent = {s_power_up, s_init, s_power, s_play, s_release};
// Holds the silent entries until diag_register_melody puts others in, so melody() can be called
// from the first key on.
platform_service_table<diag_melody_services> g_melody(&kSilent);
const diag_melody_services& melody() { return g_melody.get(); }

void screen(const char* a, const char* b) { text_menu_screen(a, b); }

void half_second() { taskDelay(sysClkRateGet() / 2); }

// Draws the 20 rectangles in three passes, 0, 1 and 2, with the melody player powered up and
// initialised between the first two. It returns only when all passes are drawn; the end screen
// then replaces them.
void lcd_test() {
  screen("[COLOR LCD]LCD TEST", "PRESS # FOR NEXT TEST");
  half_second();
  KPLCD_Clear(0);
  dispdrv_databuf_flush();
  for (int s = 0; s < kRects; ++s) lcd_progress_rect(s, 0);
  melody().Ma3_PowerUp();
  melody().Smaf_Init();
  for (int s = 0; s < kRects; ++s) lcd_progress_rect(s, 1);
  melody().MaDevDrv_PowerManagement(3);
  // The pin is made an output before its level is set low on the next line.
  tnetv1050_gpio_ctrl(41, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(41, 0);
  for (int s = 0; s < kRects; ++s) lcd_progress_rect(s, 2);
  screen("LCD Test End", "PRESS # FOR NEXT TEST");
}

// Each block of codes maps to its table by subtracting the block's first code: 66 is
// DOUBLE_BUTTON[2], "F03 KEY". Codes in the gaps, such as 12 or 40, give null, and the caller then
// leaves the screen as it is.
const char* key_label(uint8_t key) {
  if (key == kStar) return DIAL_BUTTON[10];
  if (key <= 11) return DIAL_BUTTON[key];
  if (key >= 16 && key <= 32) return ONLY_BUTTON[key - 16];
  if (key >= 48 && key <= 50) return SINGLE_BUTTON[key - 48];
  if (key >= 64 && key <= 84) return DOUBLE_BUTTON[key - 64];
  if (key >= 96 && key <= 107) return LCD_SIDE_BUTTON[key - 96];
  if (key >= 112 && key <= 113) return SCROLL_BUTTON[key - 112];
  return nullptr;
}

// Shows the key's name and steps its LED. The stored value is sent first and changed afterwards,
// so after menu_diag_start four presses of a key from 64 to 84 send 0, 1, 2 and 3, and the fifth
// sends 0 again.
void key_test_step(uint8_t key) {
  const char* label = key_label(key);
  if (label) screen("[COLOR LCD]KEY & LED TEST", label);
  if (key == kStar) {
    key_led_control(22, RING_LED & 3);
    ++RING_LED;
  } else if (key >= 48 && key <= 50) {
    key_led_control(key, (uint8_t)SINGLE_LED[key - 48]);
    SINGLE_LED[key - 48] ^= 1;
  } else if (key >= 64 && key <= 84) {
    // Key 64 drives LED 1 and key 84 LED 21; LED 22 belongs to *.
    key_led_control((uint32_t)(key - 63), DOUBLE_LED[key - 64] & 3);
    ++DOUBLE_LED[key - 64];
  }
}

void link_test() {
  screen("[COLOR LCD]NETWORK LINK TEST", "PRESS # FOR NEXT TEST");
  half_second();
  uint32_t status = board_eth_port_status();
  // Both ports come from one status word: 0x80 alone shows "WAN : UP, PC : DOWN", and 0x8080 shows
  // both up.
  bool lan = (status & 0x80) != 0, pc = (status & 0x8000) != 0;
  const char* line = lan ? (pc ? "WAN : UP, PC : UP" : "WAN : UP, PC : DOWN")
                         : (pc ? "WAN : DOWN, PC : UP" : "WAN : DOWN, PC : DOWN");
  screen("[COLOR LCD]NETWORK LINK TEST", line);
}

void play(uint8_t tone, uint8_t volume, int count) { melody().Smaf_Play(tone, volume, count); }

}  // namespace

void diag_register_melody(const diag_melody_services* s) {
  using E = diag_melody_services;
  g_melody.register_entries(s,
    &E::Ma3_PowerUp, &E::Smaf_Init, &E::MaDevDrv_PowerManagement, &E::Smaf_Play, &E::Smaf_Release);
}

void menu_diag_start() {
  ring_id = 0;
  volume_id = 1;
  RING_LED = 0;
  // Clearing the LED values makes the first press of each key send 0 again when the self-test is
  // opened a second time.
  for (auto& l : SINGLE_LED) l = 0;
  for (auto& l : DOUBLE_LED) l = 0;
  screen("[COLOR LCD]SELF TEST START", "PRESS # FOR NEXT TEST");
  main_mcb.diag_armed = 1;
  menu_set_state(kStateLcd);
}

// Draws or changes values for the current state but never moves to another one; menu_diag_keyup
// does that. A press of # therefore always belongs to the state that its release will leave.
void menu_diag_keydown(uint32_t key32) {
  uint8_t key = (uint8_t)key32;
  switch (MENU_STATE) {
    case kStateLcd:
      if (key == kSharp) lcd_test();
      break;
    case kStateLeds:
      if (key == kSharp) {
        screen("[COLOR LCD]KEY & LED TEST", "PRESS # FOR NEXT TEST");
        key_led_all(3);
      }
      break;
    case kStateKeys:
      // Stops the sound of the previous key before the beep below starts.
      melody().Smaf_Release();
      if (key == kSharp) screen("[COLOR LCD]RING VOICE TEST", "PRESS # FOR NEXT TEST");
      else key_test_step(key);
      // The beep overwrites the ring test's tone and volume, which is why the release of # sets
      // both afresh on entering that test.
      ring_id = 22;
      volume_id = 3;
      play(22, 3, 1);  // the key beep
      break;
    case kStateRing:
      // Tone 24 is followed by 0. Only the number changes here; the new tone or volume is heard on
      // the release.
      if (key == kStar) ring_id = (uint8_t)((ring_id + 1) % kTones);
      else if (key == kVolUp && volume_id < kTopVolume) ++volume_id;
      else if (key == kVolDown && volume_id > 0) --volume_id;
      else if (key == kSharp) link_test();
      break;
    case kStateDone:
      if (key == kSharp) screen("TEST IS FINISHED", "PRESS # FOR REBOOT");
      break;
    case kStateReboot:
      if (key == kSharp) screen("Please Wait A Moment !!", "Now rebooting.....");
      break;
    default: break;
  }
}

void menu_diag_keyup(uint32_t key32, uint32_t) {
  uint8_t key = (uint8_t)key32;
  switch (MENU_STATE) {
    case kStateLcd:
      if (key == kSharp) menu_set_state(kStateLeds);
      break;
    case kStateLeds:
      if (key == kSharp) menu_set_state(kStateKeys);
      break;
    case kStateKeys:
      if (key == kSharp) {
        // The beep from the press of # is stopped and the LEDs go out before the ring test starts
        // with tone 0 at volume 4.
        melody().Smaf_Release();
        key_led_all(0);
        menu_set_state(kStateRing);
        ring_id = 0;
        volume_id = 4;
        vx::printf("[menu_diag] ring test: tone %d at volume %d\n", ring_id, volume_id);
        play(0, 4, 0);
      }
      break;
    case kStateRing:
      if (key == kStar || key == kVolUp || key == kVolDown) {
        // The running tone is released first, then played again with the values the press has set.
        // A volume key at its limit restarts the same tone unchanged.
        melody().Smaf_Release();
        play(ring_id, volume_id, 0);
      } else if (key == kSharp) {
        // The press of # has already drawn the link result; the tone plays on until this release.
        melody().Smaf_Release();
        menu_set_state(kStateDone);
      }
      break;
    case kStateDone:
      if (key == kSharp) menu_set_state(kStateReboot);
      break;
    case kStateReboot:
      // The reset waits for the release, so the press has already put the rebooting message on the
      // screen.
      if (key == kSharp) app_hw_reset("[menu_diag_keyup]Self Test Finished");
      break;
    default: break;
  }
}
