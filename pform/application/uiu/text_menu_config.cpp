// The text-panel configuration menu and its easy installation wizard (see
// text_menus.h). A press draws what comes next and notes the change it
// asks; the release of the same key makes that change, through
// menu_set_state, which resets the list cursor and empties the entry. Every
// typed value goes through the boot settings' checks before it is stored; a
// refused value changes nothing and the panel says why.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "pform/application/uiu/text_menu_list.h"
#include "pform/application/uiu/text_menus.h"
#include "target/shell.h"
#include "vx_io.h"

// Runs two key-driven menus for a text panel from tables, with MENU_STATE as the number that picks
// the table row. States 32 to 80 belong to the configuration menu and 96 to 107 to the wizard. A
// press finds the list, entry or screen of the current state, draws the answer and records one
// pending action; release carries it out if the same key comes up. Typed text is shared state:
// Addr_char holds the committed characters, Cur_char the one still being chosen by repeated taps,
// and INPUT_KEY and key_shift_flag the place in that key's row. Entering an entry loads its stored
// setting into this text, and OK checks and stores it.
uint8_t Cur_char = 0;
// One row for each digit key, in the order repeated taps go through it. Key 2 gives 2, A, B, C, a,
// b, c and then 2 again; key 1 has nothing but its digit. No row may be empty, since its length is
// used as a divisor.
const char* const key_byte_ascii_table[10] = {"0@+-_.|%&!?~", "1",       "2ABCabc", "3DEFdef",  "4GHIghi",
                                             "5JKLjkl",      "6MNOmno", "7PQRSpqrs", "8TUVtuv", "9WXYZwxyz"};

namespace {

// The longest text a multi-tap entry shows, counting the character still being chosen.
constexpr int kMultiTapMax = 31;

// ---- the lists (each ends with a copy of its first item) ----
const char* const BIC_TITLE[] = {"1. SYSTEM EASY WIZARD", "2. SYSTEM INFORMATION", "3. NETWORK SETUP",
                                 "4. LOAD & UPGRADE SETUP", "5. SYSTEM SERVER SETUP", "6. FACTORY RESET",
                                 "7. REBOOT", "1. SYSTEM EASY WIZARD"};
const char* const SUB_TITLE_INFO[] = {"1. VERSION INFO", "2. NETWORK INFO", "3. LOAD OPTION", "4. MAC ADDRESS INFO",
                                      "1. VERSION INFO"};
const char* const SMALL_TITLE_VERSION_INFO[] = {"1. BOOTROM VERSION", "2. SOFTWARE VERSION", "3. DSP VERSION",
                                                "4. HARDWARE VERSION", "1. BOOTROM VERSION"};
const char* const SMALL_TITLE_NETWORK_INFO[] = {"1. NETWORK MODE INFO", "2. IP ADDRESS INFO", "3. NETMASK INFO",
                                                "4. GATEWAY INFO", "1. NETWORK MODE INFO"};
const char* const SMALL_TITLE_SET_NET_MODE[] = {"1. MANUAL IP",        "2. DHCP",          "3. PPPoE",
                                                "4. VLAN(LAN Port)",   "5. VLAN(PC Port)", "6. TOS",
                                                "1. MANUAL IP"};
const char* const SUB_TITLE_SET_NET_STATIC[] = {"1. NETWORK MODE SETUP", "2. IP ADDRESS SETUP", "3. NETMASK SETUP",
                                                "4. GATEWAY SETUP", "1. NETWORK MODE SETUP"};
const char* const SUB_TITLE_SET_NET_DHCP[] = {"1. NETWORK MODE SETUP", "1. NETWORK MODE SETUP"};
const char* const SUB_TITLE_SET_NET_PPPOE[] = {"1. NETWORK MODE SETUP", "2. PPPoE ID SETUP", "3. PPPoE PASS SETUP",
                                               "1. NETWORK MODE SETUP"};
const char* const SUB_TITLE_SET_LOAD_UPGRADE[] = {"1. UPGRADE TFTP SERVER", "2. UPGRADE START",
                                                  "1. UPGRADE TFTP SERVER"};
const char* const SUB_TITLE_SET_SERVER[] = {"1. SERVER IP ADDRESS", "2. SERVER ID", "3. SERVER PASS",
                                            "1. SERVER IP ADDRESS"};
const char* const EASY_SETUP[] = {"1. MANUAL IP", "2. DHCP", "3. PPPoE", "1. MANUAL IP"};

// One list screen. Adding an item means changing the titles, the count and the targets together,
// as nothing checks them against each other.
struct ListDef {
  uint8_t state;
  const char* const* items;
  // The closing copy is not counted: BIC_TITLE has eight strings and a count of 7.
  uint8_t count;
  const uint8_t* targets;  // the state each item's release selects
  uint8_t parent;          // CANCEL and END: that list, with parent_item selected
  uint8_t parent_item;
};
// Item n leads to the nth number: item 1 opens the wizard at 96, item 7 the restart screen at 66.
const uint8_t kMainTargets[] = {96, 33, 48, 58, 62, 80, 66};
const uint8_t kInfoTargets[] = {34, 39, 44, 45};
const uint8_t kVersionTargets[] = {35, 36, 37, 38};
const uint8_t kNetInfoTargets[] = {40, 41, 42, 43};
// The first three are confirmation screens for a mode already written at the press. The other
// three are entries, in the order of the titles rather than of their numbers.
const uint8_t kNetModeTargets[] = {50, 51, 52, 68, 69, 67};
// Serves the DHCP list as well, whose count of 1 uses just the first target.
const uint8_t kStaticTargets[] = {49, 55, 56, 57};
const uint8_t kPppoeTargets[] = {49, 53, 54};
const uint8_t kLoadTargets[] = {59, 60};
const uint8_t kServerTargets[] = {63, 64, 65};
const uint8_t kEasyTargets[] = {98, 101, 102};

// State 48 is not here because its list depends on the stored mode. The top list 32 names itself
// as parent, which press_list does not use because it returns earlier for that state.
const ListDef kLists[] = {
    {32, BIC_TITLE, 7, kMainTargets, 32, 1},
    {33, SUB_TITLE_INFO, 4, kInfoTargets, 32, 2},
    {34, SMALL_TITLE_VERSION_INFO, 4, kVersionTargets, 33, 1},
    {39, SMALL_TITLE_NETWORK_INFO, 4, kNetInfoTargets, 33, 2},
    {49, SMALL_TITLE_SET_NET_MODE, 6, kNetModeTargets, 48, 1},
    {58, SUB_TITLE_SET_LOAD_UPGRADE, 2, kLoadTargets, 32, 4},
    {62, SUB_TITLE_SET_SERVER, 3, kServerTargets, 32, 5},
    {97, EASY_SETUP, 3, kEasyTargets, 96, 1},
};

// The network-setup list follows the stored mode.
ListDef network_list() {
  // Read anew at each call, so the list changes as soon as another mode is stored. An unset mode,
  // and any value other than STATIC and DHCP, gets the PPPoE list.
  const char* m = sys_getenv("NETWORK_MODE");
  if (m && std::strcmp(m, "STATIC") == 0) return {48, SUB_TITLE_SET_NET_STATIC, 4, kStaticTargets, 32, 3};
  if (m && std::strcmp(m, "DHCP") == 0) return {48, SUB_TITLE_SET_NET_DHCP, 1, kStaticTargets, 32, 3};
  return {48, SUB_TITLE_SET_NET_PPPOE, 3, kPppoeTargets, 32, 3};
}

// The caller lends scratch because the list for state 48 is made on the spot; the returned pointer
// is then good only as long as scratch is. For other lists it points into the table. Null means
// that the state is not a list.
const ListDef* find_list(uint8_t state, ListDef* scratch) {
  if (state == 48) {
    *scratch = network_list();
    return scratch;
  }
  for (const ListDef& l : kLists)
    if (l.state == state) return &l;
  return nullptr;
}

// ---- entries ----
enum EntryKind : uint8_t { ENTRY_ADDRESS, ENTRY_DIGITS, ENTRY_VLAN, ENTRY_TEXT };
// One typed setting. A list other than 0 marks an entry of the configuration menu, which returns
// to that list; with 0 the entry belongs to the wizard and moves by next and back.
struct EntryDef {
  uint8_t state;
  const char* prompt;
  EntryKind kind;
  const char* key;           // the setting it edits
  // Any result other than 0 accepts the text.
  int (*validate)(const char* text);
  // Called for accepted text only. 0 means stored, a negative result is shown as not stored, and a
  // positive one as refused.
  int (*store)(const char* text);
  const char* error;
  // Draws stars for the text and keeps the stored value off the refusal screen.
  bool masked;
  uint8_t list, item;        // the list it returns to (configuration menu)
  uint8_t next, back;        // the wizard's next and previous steps (0: none)
};

// The one check for IDs and passwords: any text but an empty one passes.
int not_empty(const char* t) { return t[0] != '\0'; }
int store_system_ip(const char* t) { return sys_setenv("SYSTEM_IP", ip_check(t)); }
int store_phone_id(const char* t) { return sys_setenv("PHONE_ID", t); }
int store_phone_pass(const char* t) { return sys_setenv("PHONE_PASS", t); }
int store_tftp(const char* t) { return set_tftpsrver_ip(ip_check(t)); }

// The same setting can stand here twice, as IPA does under 55 and 98, because the ways in and out
// differ. The wizard runs 98, 99, 100 for a typed address, 101 for DHCP or 102, 103 for PPPoE, and
// each way goes on to 104, 105, 106 and the end screen 107.
const EntryDef kEntries[] = {
    {55, "INPUT IP ADDR & PRESS OK", ENTRY_ADDRESS, "IPA", ip_valid, set_ip_addr, "INVALID IP ADDR PLEASE RETRY",
     false, 48, 2, 0, 0},
    {56, "INPUT NETMASK & PRESS OK", ENTRY_ADDRESS, "SUBNET_MASK", ip_valid, set_netmask,
     "INVALID NETMASK PLEASE RETRY", false, 48, 3, 0, 0},
    {57, "INPUT GATEWAY & PRESS OK", ENTRY_ADDRESS, "IPA_GATEWAY", ip_valid, set_gateway,
     "INVALID GATEWAY PLEASE RETRY", false, 48, 4, 0, 0},
    {59, "INPUT TFTP SVR IP ADDR", ENTRY_ADDRESS, "IPA_SVR", ip_valid, store_tftp, "INVALID TFTP ADDR RETRY", false,
     58, 1, 0, 0},
    {63, "INPUT SERVER IP ADDRESS", ENTRY_ADDRESS, "SYSTEM_IP", ip_valid, store_system_ip, "INVALID SYSTEM IP, RETRY",
     false, 62, 1, 0, 0},
    {64, "INPUT SYSTEM ID", ENTRY_DIGITS, "PHONE_ID", not_empty, store_phone_id, "INVALID SYSTEM ID, RETRY", false,
     62, 2, 0, 0},
    {65, "INPUT SYSTEM PASSWORD", ENTRY_DIGITS, "PHONE_PASS", not_empty, store_phone_pass,
     "INVALID SYSTEM PW, RETRY", true, 62, 3, 0, 0},
    {67, "INPUT TOS VALUE", ENTRY_DIGITS, "TOS_VALUE", tos_valid, set_tos_value, "INVALID TOS VALUE, RETRY", false,
     49, 6, 0, 0},
    {68, "VLAN EN(1)/DIS(0), ID, PRIORITY", ENTRY_VLAN, "VLAN_LAN_PORT", vlan_text_valid, set_vlan_lan_port,
     "INVALID VLAN value, RETRY", false, 49, 4, 0, 0},
    {69, "VLAN EN(1)/DIS(0), ID, PRIORITY", ENTRY_VLAN, "VLAN_PC_PORT", vlan_text_valid, set_vlan_pc_port,
     "INVALID VLAN Value, RETRY", false, 49, 5, 0, 0},
    {53, "INPUT PPPoE ID", ENTRY_TEXT, "ADSL_ID", not_empty, set_pppoe_id, "INVALID PPPoE ID, RETRY", false, 48, 2,
     0, 0},
    {54, "INPUT PPPoE PASSWD", ENTRY_TEXT, "ADSL_PASS", not_empty, set_pppoe_pass, "INVALID PPPoE PW, RETRY", true,
     48, 3, 0, 0},
    // the wizard
    {98, "INPUT IP ADDR & PRESS OK", ENTRY_ADDRESS, "IPA", ip_valid, set_ip_addr, "INVALID IP ADDR PLEASE RETRY",
     false, 0, 0, 99, 97},
    {99, "INPUT NETMASK & PRESS OK", ENTRY_ADDRESS, "SUBNET_MASK", ip_valid, set_netmask,
     "INVALID NETMASK PLEASE RETRY", false, 0, 0, 100, 98},
    {100, "INPUT GATEWAY & PRESS OK", ENTRY_ADDRESS, "IPA_GATEWAY", ip_valid, set_gateway,
     "INVALID GATEWAY PLEASE RETRY", false, 0, 0, 104, 99},
    {102, "INPUT PPPoE ID", ENTRY_TEXT, "ADSL_ID", not_empty, set_pppoe_id, "INVALID PPPoE ID, RETRY", false, 0, 0,
     103, 97},
    {103, "INPUT PPPoE PASSWD", ENTRY_TEXT, "ADSL_PASS", not_empty, set_pppoe_pass, "INVALID PPPoE PW, RETRY", true,
     0, 0, 104, 102},
    {104, "INPUT SERVER IP ADDRESS", ENTRY_ADDRESS, "SYSTEM_IP", ip_valid, store_system_ip,
     "INVALID SYSTEM IP, RETRY", false, 0, 0, 105, 0},
    {105, "INPUT SYSTEM ID", ENTRY_DIGITS, "PHONE_ID", not_empty, store_phone_id, "INVALID SYSTEM ID, RETRY", false,
     0, 0, 106, 104},
    {106, "INPUT SYSTEM PASSWORD", ENTRY_DIGITS, "PHONE_PASS", not_empty, store_phone_pass,
     "INVALID SYSTEM PW, RETRY", true, 0, 0, 107, 105},
};

// Also used as a test: a state found here needs its stored value loaded on release, any other
// state does not.
const EntryDef* find_entry(uint8_t state) {
  for (const EntryDef& e : kEntries)
    if (e.state == state) return &e;
  return nullptr;
}

// ---- what a release does: noted at the press ----
enum PendingKind : uint8_t { PEND_NONE, PEND_STATE, PEND_LIST, PEND_ENTRY, PEND_REBOOT, PEND_UPGRADE, PEND_RESET };
// There is a single record, so a new press replaces what an earlier one noted. The key is kept so
// that the release of a different key does nothing.
struct Pending {
  PendingKind kind = PEND_NONE;
  uint8_t key = 0;
  uint8_t state = 0;
  uint8_t item = 0;  // PEND_LIST: the item selected
};
Pending g_pending;

// The item matters for PEND_LIST alone; the other kinds leave it at 1.
void note(PendingKind kind, uint8_t key, uint8_t state, uint8_t item = 1) {
  g_pending.kind = kind;
  g_pending.key = key;
  g_pending.state = state;
  g_pending.item = item;
}

// The displayed text: the committed characters and the pending one.
void update_display() {
  // With "ab" committed and C being chosen, the display text is "abC" while Addr_char stays "ab".
  // If the display buffer has no room left, the chosen character is left out.
  size_t n = std::strlen(Addr_char);
  std::snprintf(Dspy_char, sizeof Dspy_char, "%s", Addr_char);
  if (Cur_char && n + 1 < sizeof Dspy_char) {
    Dspy_char[n] = (char)Cur_char;
    Dspy_char[n + 1] = '\0';
  }
}

// Moves the chosen character into the committed text. When that is full the character is dropped,
// but the tapping state is still reset.
void commit_pending() {
  if (!Cur_char) return;
  size_t n = std::strlen(Addr_char);
  if (n + 1 < sizeof Addr_char) {
    Addr_char[n] = (char)Cur_char;
    Addr_char[n + 1] = '\0';
  }
  Cur_char = 0;
  // 255 is no digit key, so the next press, even of the same key, starts a new character at the
  // head of its row.
  INPUT_KEY = 255;
  key_shift_flag = 0;
}

// A character that would leave no room for the terminator is dropped without notice.
void append(char c) {
  size_t n = std::strlen(Addr_char);
  if (n + 1 >= sizeof Addr_char) return;
  Addr_char[n] = c;
  Addr_char[n + 1] = '\0';
  ++Addr_count;
}

// The stored value of an entry's setting (the TFTP server: "0.0.0.0" when
// what is stored is not an address).
void load_stored(const EntryDef& e) {
  // Replaces whatever was typed with the stored text, so the user edits the current value instead
  // of starting from nothing. An unset value gives an empty entry.
  Char_param_clear();
  Cur_char = 0;
  const char* v = sys_getenv(e.key);
  if (e.state == 59 && !(v && ip_valid(v))) v = "0.0.0.0";
  std::snprintf(Addr_char, sizeof Addr_char, "%s", v ? v : "");
  update_display();
}

// A masked entry shows one star for each character, the one being chosen included. The star buffer
// is as large as Dspy_char, so any displayed text fits with its terminator.
void draw_entry(const EntryDef& e) {
  update_display();
  char stars[sizeof Dspy_char];
  const char* shown = Dspy_char;
  if (e.masked) {
    size_t n = std::strlen(Dspy_char);
    std::memset(stars, '*', n);
    stars[n] = '\0';
    shown = stars;
  }
  text_menu_screen(e.prompt, shown);
}

// The screens a release enters.
const char* network_mode_text() {
  const char* m = sys_getenv("NETWORK_MODE");
  if (!m) return "";
  if (!std::strcmp(m, "STATIC")) return "MANUAL";
  if (!std::strcmp(m, "DHCP")) return "DHCP";
  if (!std::strcmp(m, "PPPD")) return "PPPoE DYNAMIC";
  if (!std::strcmp(m, "PPPS")) return "PPPoE MANUAL";
  // An unknown mode is shown as it is stored.
  return m;
}

// A null ver_key is allowed and, like an unset version, gives "00.00"; date_key is not read in
// that case.
void version_text(char* out, size_t size, const char* ver_key, const char* date_key) {
  const char* v = ver_key ? sys_getenv(ver_key) : nullptr;
  if (!v) {
    std::snprintf(out, size, "00.00");
    return;
  }
  // The stored number carries two decimal places: 312 is shown as 03.12, followed by the date in
  // brackets, which are empty when no date is stored.
  int n = (int)std::strtol(v, nullptr, 10);
  const char* d = sys_getenv(date_key);
  std::snprintf(out, size, "%2.2d.%2.2d(%s)", n / 100, n % 100, d ? d : "");
}

void info_screen(uint8_t state) {
  char text[96];
  switch (state) {
    case 35:
      version_text(text, sizeof text, "BOOT_VER", "BOOT_DATE");
      break;
    case 36: {
      const char* ix = sys_getenv("IMAGE_INDEX");
      // The index chooses which image's version and date are shown. Unset or anything but 1 and 2
      // gives "00.00".
      int i = ix ? (int)std::strtol(ix, nullptr, 10) : 0;
      if (i == 1) version_text(text, sizeof text, "IMAGE1_VER", "IMAGE1_DATE");
      else if (i == 2) version_text(text, sizeof text, "IMAGE2_VER", "IMAGE2_DATE");
      else version_text(text, sizeof text, nullptr, nullptr);
      break;
    }
    case 37:
      version_text(text, sizeof text, "DSP_VER", "DSP_DATE");
      break;
    default:
      text[0] = '\0';
  }
  char line1[112];
  switch (state) {
    case 35:
    case 36:
    case 37: {
      static const char* const kTitles[] = {"BOOTROM VERSION", "SOFTWARE VERSION", "DSP VERSION"};
      std::snprintf(line1, sizeof line1, "VERSION %s", text);
      // States 35, 36 and 37 index the titles as 0, 1 and 2, so the titles must keep the order of
      // the states.
      text_menu_screen(kTitles[state - 35], line1);
      break;
    }
    case 38: text_menu_screen("HARDWARE VERSION", "VERSION 02.00"); break;
    case 40: text_menu_screen("SYSTEM NETWORK MODE", network_mode_text()); break;
    case 41: text_menu_screen("SYSTEM IP ADDRESS", sys_getenv("IPA")); break;
    case 42: text_menu_screen("SYSTEM NETMASK", sys_getenv("SUBNET_MASK")); break;
    case 43: text_menu_screen("SYSTEM GATEWAY", sys_getenv("IPA_GATEWAY")); break;
    case 44: text_menu_screen("SYSTEM LOAD OPTION", "FILE SYSTEM BOOT"); break;
    case 45: {
      // Starts as zeros, so the line printed below has defined contents even if nothing is filled
      // in.
      uint8_t mac[6] = {0, 0, 0, 0, 0, 0};
      prov_mac_address(mac);
      std::snprintf(line1, sizeof line1, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                    mac[5]);
      text_menu_screen("SYSTEM MAC ADDRESS", line1);
      break;
    }
    default: break;
  }
}

// The mode confirmations 50 to 52 count as well: press_list has already drawn them, and from there
// they are left just like an information screen.
bool is_info(uint8_t s) { return (s >= 35 && s <= 38) || (s >= 40 && s <= 45) || (s >= 50 && s <= 52); }
// Gives the list a screen belongs to and, through item, its place in it: 42 is item 3 of list 39,
// 45 is item 4 of list 33, 51 is item 2 of list 49. The caller must have checked is_info, as any
// other state falls through to the last line.
uint8_t info_parent(uint8_t s, uint8_t* item) {
  // The comma sets the item first and then yields the list number as the result.
  if (s >= 35 && s <= 38) return *item = (uint8_t)(s - 34), 34;
  if (s >= 40 && s <= 43) return *item = (uint8_t)(s - 39), 39;
  if (s == 44 || s == 45) return *item = (uint8_t)(s - 41), 33;
  return *item = (uint8_t)(s - 49), 49;  // the mode confirmations
}

// What a list item's press shows.
void show_target(uint8_t target) {
  // Draws without changing MENU_STATE; that waits for the release. A list is shown from its first
  // item, which is also where menu_set_state puts the cursor on release, so the picture and the
  // state agree.
  ListDef scratch;
  if (const ListDef* l = find_list(target, &scratch)) {
    text_menu_select(1);
    text_menu_draw_list(l->items);
  } else if (const EntryDef* e = find_entry(target)) {
    load_stored(*e);
    draw_entry(*e);
  } else if (is_info(target)) {
    info_screen(target);
  } else {
    switch (target) {
      case 96: text_menu_screen("SYSTEM EASY SETUP START", "PRESS OK WHEN SELECTED"); break;
      case 60: text_menu_screen("FOR UPGRADE NEW IMAGE", "PLEASE PRESS OK BUTTON"); break;
      case 80: text_menu_screen(">1. FACTORY RESET", nullptr); break;
      case 66: text_menu_screen(">1. REBOOT", nullptr); break;
      case 101: text_menu_screen("DHCP MODE SELECTED", "PRESS OK"); break;
      case 107: text_menu_screen("EASY INSTALL IS END", "PLEASE PRESS OK FOR REBOOT"); break;
      default: break;
    }
  }
}

void show_list_at(uint8_t state, uint8_t item) {
  ListDef scratch;
  const ListDef* l = find_list(state, &scratch);
  if (!l) return;
  // The cursor moves just for the drawing and is put back, because the old state still holds until
  // the release. The release selects the item again, this time for good.
  uint8_t pos = CURSOR_POSITION, up = CURSOR_UP;
  text_menu_select(item);
  text_menu_draw_list(l->items);
  CURSOR_POSITION = pos;
  CURSOR_UP = up;
}

// ---- presses ----
void press_list(const ListDef& l, uint8_t key) {
  // Cursor moves take effect at the press and note nothing, so their release has no work to do.
  if (text_menu_list_move(key, l.count)) {
    text_menu_draw_list(l.items);
    return;
  }
  if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
    if (l.state == 32) return;  // the top
    show_list_at(l.parent, l.parent_item);
    // The parent of the wizard's mode list, 96, is a screen and not a list. show_list_at draws
    // nothing for it, so it is noted as a plain state and drawn by show_target.
    note(l.parent == 96 ? PEND_STATE : PEND_LIST, key, l.parent, l.parent_item);
    if (l.parent == 96) show_target(96);
    return;
  }
  // 0 means that the key chooses nothing. Otherwise the item counts from 1, hence the - 1 at the
  // tables.
  int item = text_menu_chosen(key, l.count);
  if (!item) return;
  uint8_t target = l.targets[item - 1];
  // the mode list writes the mode at the press
  if (l.state == 49 && item <= 3) {
    // In the order of the list's first three items: item 2 stores "DHCP", shows "DHCP NETWORK" and
    // notes state 51. The mode is stored even if the release never arrives.
    static const char* const kModes[] = {"STATIC", "DHCP", "PPPD"};
    static const char* const kShown[] = {"MANUAL IP NETWORK", "DHCP NETWORK", "PPPoE NETWORK"};
    sys_setenv("NETWORK_MODE", kModes[item - 1]);
    text_menu_screen(kShown[item - 1], "SELECTED");
  } else if (l.state == 97) {
    static const char* const kModes[] = {"STATIC", "DHCP", "PPPD"};
    // Written before the wizard goes on, because leave_entry reads the stored mode to find the way
    // back from the server address.
    sys_setenv("NETWORK_MODE", kModes[item - 1]);
    show_target(target);
  } else {
    show_target(target);
  }
  // An entry needs its stored value loaded after the state change, since menu_set_state empties
  // the text; lists and plain screens need the state alone.
  note(find_entry(target) ? PEND_ENTRY : PEND_STATE, key, target);
}

// A key in an entry; `back` is where leaving goes (a list and its item, or
// the wizard's previous step).
void leave_entry(const EntryDef& e, uint8_t key) {
  // Whatever was typed is given up here; nothing is stored on this way out.
  if (e.list) {
    show_list_at(e.list, e.item);
    note(PEND_LIST, key, e.list, e.item);
    return;
  }
  uint8_t back = e.back;
  if (back == 0) {  // the server address: back to where the mode led
    const char* m = sys_getenv("NETWORK_MODE");
    // Three ways meet at the server address, so the stored mode tells which one was taken: STATIC
    // goes back to the gateway at 100, DHCP to its notice at 101, anything else to the PPPoE
    // password at 103.
    back = m && !std::strcmp(m, "STATIC") ? 100 : m && !std::strcmp(m, "DHCP") ? 101 : 103;
  }
  if (back == 97) {
    text_menu_select(1);
    text_menu_draw_list(EASY_SETUP);
    note(PEND_STATE, key, 97);
  } else {
    show_target(back);
    note(find_entry(back) ? PEND_ENTRY : PEND_STATE, key, back);
  }
}

void press_entry(const EntryDef& e, uint8_t key) {
  if (key <= 9) {
    if (e.kind == ENTRY_TEXT) {
      update_display();
      // The display text is brought up to date first, so that the limit counts the character being
      // chosen as well.
      if (std::strlen(Dspy_char) >= (size_t)kMultiTapMax) return;
      // The same key again replaces the character being chosen by the next one in its row; another
      // key commits it and starts its own.
      if (INPUT_KEY == key && Cur_char) {
        Cur_char = (uint8_t)key_dial_digit_to_ascii(key);
      } else {
        commit_pending();
        // commit_pending returns early when nothing is being chosen and then resets nothing.
        // Without these two lines a leftover INPUT_KEY could make the tap start in the middle of
        // the row.
        INPUT_KEY = 255;
        key_shift_flag = 0;
        Cur_char = (uint8_t)key_dial_digit_to_ascii(key);
      }
    } else if (std::strlen(Addr_char) < sizeof Addr_char - 1) {
      append(tsg_dial_digit_to_ascii(key));
    }
    draw_entry(e);
    return;
  }
  // The star key types the dot of an address. A character being chosen is committed first so that
  // the dot lands behind it. In digit and VLAN entries the key does nothing.
  if (key == TM_KEY_STAR && (e.kind == ENTRY_ADDRESS || e.kind == ENTRY_TEXT)) {
    commit_pending();
    append('.');
    draw_entry(e);
    return;
  }
  // In a VLAN entry this types the space between the values. In a text entry it first ends the
  // character being chosen, which is how two letters of one key follow each other: AB is 2 twice,
  // right, then 2 three times. With nothing being chosen it types a space.
  if (key == TM_KEY_RIGHT && (e.kind == ENTRY_VLAN || e.kind == ENTRY_TEXT)) {
    if (e.kind == ENTRY_TEXT && Cur_char) commit_pending();
    else append(' ');
    draw_entry(e);
    return;
  }
  // Empties the entry on the panel; the stored setting is not touched.
  if (key == TM_KEY_LONG) {
    Char_param_clear();
    Cur_char = 0;
    draw_entry(e);
    return;
  }
  if (key == TM_KEY_LEFT || key == TM_KEY_CANCEL) {
    update_display();
    Addr_char_LEN = (uint8_t)std::strlen(Dspy_char);
    // In an empty entry the delete key has nothing left to delete and leaves instead.
    if (Addr_char_LEN == 0) {
      leave_entry(e, key);
      return;
    }
    // The character being chosen goes first. Otherwise the shown text is the committed text, which
    // is not empty at this point, so the - 1 below stays inside the buffer.
    if (Cur_char) {
      Cur_char = 0;
      INPUT_KEY = 255;
      key_shift_flag = 0;
    } else {
      Addr_char[std::strlen(Addr_char) - 1] = '\0';
    }
    draw_entry(e);
    return;
  }
  if (key == TM_KEY_END) {
    leave_entry(e, key);
    return;
  }
  if (key != TM_KEY_OK) return;
  // A character still being chosen counts as typed, so OK does not lose it.
  commit_pending();
  char text[sizeof Addr_char];
  std::snprintf(text, sizeof text, "%s", Addr_char);
  // The store function runs only if the check passes. An empty ID, for instance, gives 1 and shows
  // the entry's own error text.
  int rc = e.validate(text) ? e.store(text) : 1;
  if (rc == 0) {
    if (e.list) {
      show_list_at(e.list, e.item);
      note(PEND_LIST, key, e.list, e.item);
    } else {
      // After the password at 106 this draws the end screen 107, which is not an entry and is
      // therefore noted as a plain state.
      show_target(e.next);
      note(find_entry(e.next) ? PEND_ENTRY : PEND_STATE, key, e.next);
    }
    return;
  }
  // refused (rc 1) or not stored (negative): the stored value stays
  const char* why = rc < 0 ? "SETTING NOT STORED, RETRY" : e.error;
  // The refusal screen shows what is still stored, so the user sees which value holds; for a
  // password that line is left out.
  const char* stored = sys_getenv(e.key);
  text_menu_screen(why, e.masked ? nullptr : stored);
  // Notes the entry's own state again, so the release loads the stored value over the refused text
  // and the user can retry.
  note(PEND_ENTRY, key, e.state);
}

void press_config(uint8_t key) {
  uint8_t s = MENU_STATE;
  // Cleared at each press, so a key that has no meaning in this state cannot let its release run
  // an older action.
  g_pending.kind = PEND_NONE;
  ListDef scratch;
  if (const ListDef* l = find_list(s, &scratch)) {
    if (s != 97) press_list(*l, key);
    return;
  }
  if (const EntryDef* e = find_entry(s)) {
    // menu_config_keydown lets in 32 to 80 only, so this test and the one for 97 above hold for
    // every state that comes through it.
    if (s < 96) press_entry(*e, key);
    return;
  }
  if (is_info(s)) {
    // OK, cancel and end all do the same here: back to the list, with the item the screen came
    // from selected.
    if (key == TM_KEY_OK || key == TM_KEY_CANCEL || key == TM_KEY_END) {
      uint8_t item = 1;
      uint8_t parent = info_parent(s, &item);
      show_list_at(parent, item);
      note(PEND_LIST, key, parent, item);
    }
    return;
  }
  switch (s) {
    case 60:
      if (key == TM_KEY_OK) {
        text_menu_screen("NOW UPGRADE START !!!", "PLEASE WAIT");
        // The transfer starts on the release, so the notice is already drawn when it begins.
        note(PEND_UPGRADE, key, 58);
      } else if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
        show_list_at(58, 2);
        note(PEND_LIST, key, 58, 2);
      }
      break;
    case 80:
      // The screen shows its action as item 1, so digit 1 confirms it as OK does. The restart
      // screen below works the same way, but the upgrade screen takes OK alone.
      if (key == 1 || key == TM_KEY_OK) {
        text_menu_screen("FACTORY RESET NOW", "WAIT A MOMENT");
        note(PEND_RESET, key, 32);
      } else if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
        show_list_at(32, 6);
        note(PEND_LIST, key, 32, 6);
      }
      break;
    case 66:
      if (key == 1 || key == TM_KEY_OK) {
        text_menu_screen("Please Wait A Moment !!", "Now rebooting.....");
        note(PEND_REBOOT, key, 66);
      } else if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
        show_list_at(32, 7);
        note(PEND_LIST, key, 32, 7);
      }
      break;
    default: break;
  }
}

void press_easy(uint8_t key) {
  uint8_t s = MENU_STATE;
  g_pending.kind = PEND_NONE;
  if (s == 96) {
    if (key == TM_KEY_OK) {
      text_menu_select(1);
      text_menu_draw_list(EASY_SETUP);
      note(PEND_STATE, key, 97);
    } else if (key == TM_KEY_CANCEL || key == TM_KEY_END) {
      // Leaves the wizard for the main list. MENU_STATE is still 96 until the release, so that
      // release comes in through menu_easy_keyup.
      show_list_at(32, 1);
      note(PEND_LIST, key, 32, 1);
    }
    return;
  }
  if (s == 97) {
    ListDef scratch;
    // State 97 has a fixed row in kLists, so the result is not null and scratch stays unused.
    press_list(*find_list(97, &scratch), key);
    return;
  }
  if (const EntryDef* e = find_entry(s)) {
    press_entry(*e, key);
    return;
  }
  if (s == 101) {
    if (key == TM_KEY_OK) {
      // DHCP supplies the addresses, so the wizard goes straight on to the server address.
      show_target(104);
      note(PEND_ENTRY, key, 104);
    } else if (key == TM_KEY_LEFT || key == TM_KEY_CANCEL || key == TM_KEY_END) {
      text_menu_select(1);
      text_menu_draw_list(EASY_SETUP);
      note(PEND_STATE, key, 97);
    }
    return;
  }
  if (s == 107) {
    // Each step was stored when it was confirmed, so OK just restarts, and turning back to the
    // password undoes nothing.
    if (key == TM_KEY_OK) {
      text_menu_screen("Please Wait A Moment !!", "Now rebooting.....");
      note(PEND_REBOOT, key, 107);
    } else if (key == TM_KEY_LEFT || key == TM_KEY_CANCEL || key == TM_KEY_END) {
      show_target(106);
      note(PEND_ENTRY, key, 106);
    }
  }
}

// ---- releases ----
void release(uint8_t key, const char* reboot_reason) {
  Pending p = g_pending;
  // A release that does not match the noted key leaves the note in place, so the right key can
  // still carry it out.
  if (p.kind == PEND_NONE || p.key != key) return;
  // Cleared before the action runs, so one press leads to one action at most.
  g_pending.kind = PEND_NONE;
  switch (p.kind) {
    case PEND_STATE: menu_set_state(p.state); break;
    case PEND_LIST:
      menu_set_state(p.state);
      // Must follow menu_set_state, which puts the cursor back to the start of the list.
      text_menu_select(p.item);
      break;
    case PEND_ENTRY: {
      menu_set_state(p.state);
      // Must follow menu_set_state too, as that would wipe the loaded text.
      if (const EntryDef* e = find_entry(p.state)) load_stored(*e);
      break;
    }
    case PEND_REBOOT: {
      char reason[64];
      // The caller's name goes in twice, giving for example
      // "[menu_config_keyup]menu_config_keyup".
      std::snprintf(reason, sizeof reason, "[%s]%s", reboot_reason, reboot_reason);
      app_hw_reset(reason);
      break;
    }
    case PEND_UPGRADE: {
      char server[32];
      std::snprintf(server, sizeof server, "%s", sys_getenv("IPA_SVR") ? sys_getenv("IPA_SVR") : "");
      if (kp_upgrade_by_tftp(server)) {
        // straight to the restart: a running mark left standing would drop
        // keys and hold the flash reclaim off until the power goes
        text_menu_screen("UPGRADE FINISHED", "NOW REBOOTING ...");
        app_hw_reset("[menu_config_keyup]Upgrade");
      } else {
        // A failed upgrade returns to the upgrade list. It is drawn here because the press left
        // the waiting notice on the panel.
        menu_set_state(58);
        text_menu_draw_list(SUB_TITLE_SET_LOAD_UPGRADE);
      }
      break;
    }
    case PEND_RESET:
      // Runs before the main list is shown again, so the notice drawn at the press stays up while
      // the settings are reset.
      menu_factory_reset();
      menu_set_state(32);
      text_menu_draw_list(BIC_TITLE);
      break;
    case PEND_NONE: break;
  }
}

}  // namespace

// Gives the character a tap on the key selects and moves the tapping state on. A key other than
// INPUT_KEY starts at the first character of its row; the same key steps to the next and wraps at
// the end, so the eighth tap on key 2 gives 2 again. A key above 9 gives 0 and changes nothing.
char key_dial_digit_to_ascii(uint8_t key) {
  if (key > 9) return 0;
  const char* row = key_byte_ascii_table[key];
  size_t n = std::strlen(row);
  if (INPUT_KEY != key) {
    INPUT_KEY = key;
    key_shift_flag = 0;
  } else {
    key_shift_flag = (uint8_t)((key_shift_flag + 1) % n);
  }
  return row[key_shift_flag % n];
}

void menu_config_keydown(uint8_t key) {
  vx::printf("menu_config_keydown, MENU_STATE = %d\n", (int)MENU_STATE);
  if (MENU_STATE < 32 || MENU_STATE > 80) return;
  press_config(key);
}

void menu_config_keyup(uint8_t key) {
  vx::printf("menu_config_keyup, MENU_STATE = %d\n", (int)MENU_STATE);
  // Tested before the release changes the state. Choosing the wizard from the main list is
  // therefore still finished here, although the state is 96 afterwards.
  if (MENU_STATE < 32 || MENU_STATE > 80) return;
  release(key, "menu_config_keyup");
}

void menu_easy_keydown(uint8_t key) {
  // States outside the wizard's range are ignored, so a key can be offered to both menus and just
  // the one that owns the state acts on it.
  if (MENU_STATE < 96 || MENU_STATE > 107) return;
  press_easy(key);
}

void menu_easy_keyup(uint8_t key) {
  if (MENU_STATE < 96 || MENU_STATE > 107) return;
  release(key, "menu_easy_keyup");
}

void text_menus_shell_init() {
  // Makes the four key functions callable by name from the shell, so a press and its release can
  // be given by hand; both are needed for a change of state.
  sim::shell_add_symbol("menu_config_keydown", &menu_config_keydown);
  sim::shell_add_symbol("menu_config_keyup", &menu_config_keyup);
  sim::shell_add_symbol("menu_easy_keydown", &menu_easy_keydown);
  sim::shell_add_symbol("menu_easy_keyup", &menu_easy_keyup);
}
