// The boot-time Ethernet test (see eim_menu.h): a main list, the speed and
// duplex list, the duration entry and the send confirmation, as two-line
// lists on the text panel. A press draws, a release changes the state.
#include "pform/application/uiu/eim_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/service_door.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/uiu/text_menu_list.h"
#include "pform/application/uiu/text_panel.h"
#include "bsp/lcd/dispdrv.h"
#include "vx_io.h"

// Runs a small state machine on MENU_STATE in which a key press does the work and draws the
// result, and the release moves to the next state. Were the state changed at the press, the
// release of that same key would be handled by the new state. menu_eim_start sets the first state;
// after that menu_eim_keydown picks the press function of the state and menu_eim_keyup the
// transition. g_item carries a chosen list item from press to release, and Addr_char_LEN does the
// same for the length of the typed duration.
uint8_t EIM_SELECTED_MODE = 5;
uint32_t EIM_SEND_DURATION = 30;
// The last entry repeats the first, so a two-line view that starts at item 3 still has a second
// line; the menu itself counts three items.
const char* const EIM_SELECT_MODE[4] = {"1. SELECT SPEED, DUPLEX", "2. SELECT DURATION", "3. START SEND PACKET",
                                        "1. SELECT SPEED, DUPLEX"};
const char* const EIM_SELECT_SPEED[6] = {"1. 100 - FULL MODE", "2. 100 - HALF MODE", "3. 10 - FULL MODE",
                                         "4. 10 - HALF MODE",  "5. AUTONEGOCIATION", "1. 100 - FULL MODE"};

namespace {

constexpr uint8_t kMain = 108, kSpeed = 109, kDuration = 110, kSend = 111;
// Indexed by list item minus 1: item 2, 100 half, gives mode 3. Reordering EIM_SELECT_SPEED means
// reordering this table and kConfirm with it.
const uint8_t kPhyModes[5] = {4, 3, 2, 1, 5};
const char* const kConfirm[5] = {"100MHz & FULL DUFLEX SETECTED", "100MHz & HALF DUFLEX SETECTED",
                                 "10MHz & FULL DUFLEX SETECTED", "10MHz & HALF DUFLEX SETECTED",
                                 "AUTONEGOCIATION SETECTED"};

int no_phy_test(int mode) {
  platform_service_dropped("net", "phy_test");
  vx::printf("[menu_eim] no network set-up: PHY mode %d not set\n", mode);
  return -1;
}
int no_phy_send(int seconds) {
  platform_service_dropped("net", "phy_send");
  vx::printf("[menu_eim] no network set-up: nothing sent for %d s\n", seconds);
  return -1;
}
const eim_phy_services kNone = {no_phy_test, no_phy_send};
platform_service_table<eim_phy_services> g_phy(&kNone);

void main_screen() { text_menu_screen(">1. SELECT SPEED, DUPLEX", " 2. SELECT DURATION"); }

void duration_screen(const char* entry) { text_menu_screen("INPUT DURATION TIME(SEC)", entry); }

void duration_now(char* out, size_t n) { std::snprintf(out, n, "%u", (unsigned)EIM_SEND_DURATION); }

// The item a release chooses, noted at the press (the cursor does not move
// between the two).
int g_item = 0;

void press_main(uint8_t key) {
  if (text_menu_list_move(key, 3)) {
    text_menu_draw_list(EIM_SELECT_MODE);
    return;
  }
  // Item 0 stands for a key that chooses nothing: no screen is drawn here and the release changes
  // no state.
  int item = text_menu_chosen(key, 3);
  g_item = item;
  char d[16];
  switch (item) {
    case 1: text_menu_screen(">1. 100 - FULL MODE", " 2. 100 - HALF MODE"); break;
    case 2:
      duration_now(d, sizeof d);
      duration_screen(d);
      break;
    case 3:
      KPLCD_Clear(0);
      KPLCD_XY_Set(0, 0);
      KPLCD_Display("PLEASE PRESS OK FOR SEND PACKET");
      dispdrv_databuf_flush();
      break;
    default: break;
  }
}

void press_speed(uint8_t key) {
  if (text_menu_list_move(key, 5)) {
    text_menu_draw_list(EIM_SELECT_SPEED);
    return;
  }
  if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
    main_screen();
    return;
  }
  int item = text_menu_chosen(key, 5);
  g_item = item;
  if (!item) return;
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  KPLCD_Display(kConfirm[item - 1]);
  dispdrv_databuf_flush();
  // Kept as well as applied, so the last choice can be read later; the confirmation is flushed
  // before the PHY call.
  EIM_SELECTED_MODE = kPhyModes[item - 1];
  g_phy.get().phy_test(EIM_SELECTED_MODE);
}

void press_duration(uint8_t key) {
  size_t n = std::strlen(Addr_char);
  if (key <= 9) {
    // One byte stays reserved for the terminator; a digit that finds the buffer full is dropped.
    // The entry opens with the current value, so typing 5 after 30 gives 305.
    if (n < sizeof Addr_char - 1) {
      Addr_char[n] = tsg_dial_digit_to_ascii(key);
      Addr_char[n + 1] = '\0';
    }
    duration_screen(Addr_char);
  } else if (key == TM_KEY_OK) {
    KPLCD_Clear(0);
    // The release decides by this length: 0 stays in the duration entry, anything more returns to
    // the main list.
    Addr_char_LEN = (uint8_t)n;
    if (n == 0) {
      KPLCD_XY_Set(0, 0);
      KPLCD_Display("INVALID DURATION, RETRY");
      dispdrv_databuf_flush();
      text_menu_half_second();
      char d[16];
      duration_now(d, sizeof d);
      duration_screen(d);
    } else {
      EIM_SEND_DURATION = (uint32_t)std::strtoul(Addr_char, nullptr, 10);
      char line[48];
      std::snprintf(line, sizeof line, "SEND DURATION: %u SEC", (unsigned)EIM_SEND_DURATION);
      KPLCD_XY_Set(0, 0);
      KPLCD_Display(line);
      dispdrv_databuf_flush();
      text_menu_half_second();
      main_screen();
    }
  } else if (key == TM_KEY_LEFT || key == TM_KEY_CANCEL) {
    // This is the length before the deletion. Starting from 30, two presses note 2 and 1 and empty
    // the entry, but stay in it; the third notes 0 and leaves.
    Addr_char_LEN = (uint8_t)n;
    if (n) {
      Addr_char[n - 1] = '\0';
      duration_screen(Addr_char);
    } else {
      main_screen();
    }
  } else if (key == TM_KEY_END) {
    main_screen();
  } else if (key == TM_KEY_LONG) {
    Char_param_clear();
    duration_screen(nullptr);
    KPLCD_XY_Set(0, 1);
  }
}

void press_send(uint8_t key) {
  if (key == TM_KEY_OK) {
    // Drawn before the call so that the text is up while phy_send runs; its return is taken as the
    // end of the sending.
    text_menu_screen("NOW SENDING PACKET", "WAIT A MONENT");
    g_phy.get().phy_send((int)EIM_SEND_DURATION);
    KPLCD_Clear(0);
    KPLCD_XY_Set(0, 0);
    KPLCD_Display("SENDING IS FINISHED");
    dispdrv_databuf_flush();
    text_menu_half_second();
    main_screen();
  } else if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
    main_screen();
  }
}

void enter_duration_with_current() {
  menu_set_state(kDuration);
  // Filled after the state change, so the buffer holds the current duration whatever
  // menu_set_state does to it.
  duration_now(Addr_char, sizeof Addr_char);
}

}  // namespace

void eim_register_phy(const eim_phy_services* s) {
  using E = eim_phy_services;
  g_phy.register_entries(s, &E::phy_test, &E::phy_send);
}

void menu_eim_start() {
  menu_set_state(kMain);
  main_screen();
}

void menu_eim_keydown(uint32_t key32) {
  uint8_t key = (uint8_t)key32;
  switch (MENU_STATE) {
    case kMain: press_main(key); break;
    case kSpeed: press_speed(key); break;
    case kDuration: press_duration(key); break;
    case kSend: press_send(key); break;
    default: break;
  }
}

void menu_eim_keyup(uint32_t key32) {
  uint8_t key = (uint8_t)key32;
  switch (MENU_STATE) {
    case kMain:
      // The released key must fit the item noted at the press, either as OK or as the item's own
      // digit; any other release just forgets the item.
      if (g_item == 1 && (key == TM_KEY_OK || key == 1)) menu_set_state(kSpeed);
      else if (g_item == 2 && (key == TM_KEY_OK || key == 2)) enter_duration_with_current();
      else if (g_item == 3 && (key == TM_KEY_OK || key == 3)) menu_set_state(kSend);
      g_item = 0;
      break;
    case kSpeed:
      // g_item is tested first because a released digit 0 would otherwise equal an empty g_item
      // and leave the list.
      if ((g_item && (key == TM_KEY_OK || key == g_item)) || key == TM_KEY_CANCEL || key == TM_KEY_END)
        menu_set_state(kMain);
      g_item = 0;
      break;
    case kDuration:
      if (key == TM_KEY_OK) {
        // After an empty OK the entry is opened anew, so the buffer again matches the stored
        // duration that press_duration has put back on the panel.
        if (Addr_char_LEN == 0) enter_duration_with_current();
        else menu_set_state(kMain);
      } else if (key == TM_KEY_LEFT || key == TM_KEY_CANCEL) {
        if (Addr_char_LEN == 0) menu_set_state(kMain);
      } else if (key == TM_KEY_END) {
        menu_set_state(kMain);
      }
      break;
    case kSend:
      if (key == TM_KEY_OK || key == TM_KEY_CANCEL || key == TM_KEY_END) menu_set_state(kMain);
      break;
    default: break;
  }
}
