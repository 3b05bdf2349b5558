// The set-up menu framework of boot mode 2: the tree of numbered menus a
// technician walks with the keypad (network, VLAN, servers, upgrade,
// information, factory reset, reboot), the state of the set-up screen, the
// key handling in menus, the hand-over to pages, and the drawing operations
// (title bar, menu lines, progress bars) that the firmware upgrade uses for
// its screens too. Everything runs in the MAIN task.
//
// Not here: the pages themselves; each registers its entry operation under
// its name with setup_set_page.
#pragma once
#include <cstdint>

#include "pform/application/prov/boot_settings.h"

constexpr int SETUP_MENU_ITEMS = 10;

typedef void (*SetupPageFn)();          // a page's entry operation
typedef void (*SetupDrawFn)();          // a page's drawing
typedef void (*SetupOpFn)(uint32_t key);  // a page's key operation

struct SetupMenu;

struct SetupItem {
  uint32_t line;             // shown on that line as line + 1
  char label[100];
  const char* page_name;     // the page's entry operation by name, or null
  SetupPageFn page;          // the registered entry operation, or null
  SetupMenu* submenu;
};

struct SetupMenu {
  uint32_t count;
  char title[52];
  SetupMenu* parent;
  int32_t selected;
  SetupItem items[SETUP_MENU_ITEMS];
};

extern SetupMenu Menu_Main, Menu_EasySetup, Menu_EasySetup_Hotdesk_Mode, Menu_SystemInformation,
    Menu_NetworkSetup, Menu_NetworkSetup_Manual, Menu_NetworkSetup_PPPoE, Menu_NetworkSetup_Vlan,
    Menu_NetSetup_Vlan_Lan, Menu_NetSetup_Vlan_Pc, Menu_NetworkSetup_802_1x, Menu_NetworkSetup_Ip_Aom,
    Menu_LoadUpgradeSetup, Menu_System, Menu_server_setup;

// The set-up state.
extern SetupMenu* g_pCurrentMenu;
extern int g_setup_status;           // 0 a menu shown, 1 a page shown
extern SetupDrawFn g_setup_drawfunc;
extern SetupOpFn g_setup_opfunc;
// server_setup_index (1 primary, 2..4 secondary 1..3; 0 at start) is the
// boot menus' shared state, in boot_settings.h.

// Colours (0xRRGGBB).
extern uint32_t g_fColor, g_bColor, g_tfColor, g_tbColor;

// Screen geometry: left, top, right, bottom, inclusive.
struct SetupRect {
  int left, top, right, bottom;
};
extern const SetupRect g_rtPannel, g_rtTitle, g_rtBack;
struct SetupPos {
  int x, y;
};

// Key indexes of the keypad.
constexpr uint32_t SETUP_KEY_CANCEL = 26;
constexpr uint32_t SETUP_KEY_END = 27;
constexpr uint32_t SETUP_KEY_OK = 28;
constexpr uint32_t SETUP_KEY_UP = 29;
constexpr uint32_t SETUP_KEY_DOWN = 30;
constexpr uint32_t SETUP_KEY_LEFT = 31;
constexpr uint32_t SETUP_KEY_RIGHT = 32;
constexpr uint32_t SETUP_KEY_STAR = 14;
constexpr uint32_t SETUP_KEY_SHARP = 15;
constexpr uint32_t SETUP_KEY_LONG_CANCEL = 255;

// Registers a page's entry operation under its name in the tree (every item
// naming it); 0 when no item names it.
int setup_set_page(const char* name, SetupPageFn entry);

void setup_open_menu();
void setup_operate(uint32_t key);
void setup_draw();
void setup_print_menu();
void setup_drawmenu();
void setup_print_title(const char* text);
void setup_print_string(int line, const char* text);
void draw_progressbar(int line, int percent);
void draw_progressbar_string(int line, int count);
void setup_color_init();
void setup_set_status(int status);
int setup_get_status();
void setup_set_drawfunc(SetupDrawFn fn);
void setup_set_opfunc(SetupOpFn fn);
void setup_get_menu_item_pos(SetupPos* out, int line);
void setup_get_menu_select_pos(SetupPos* out, int line);
void setup_get_excute_comment_pos(SetupPos* out);
void setup_print_excute();
void setup_print_back();
void setup_close_menu();
// Shows what was drawn (the display driver's flush).
void setup_flush();
// Back to the state at power-on: Menu_Main current, every selection 0,
// status 0, no page hooks, server index 0.
void setup_reset();
// Has the firmware upgrade draw its screens with these operations.
void setup_register_upgrade_display();
