// The set-up menu framework (see setup_menu.h): the menu tree of boot mode
// 2, its keys, and the drawing of menus, titles, texts and progress bars.
#include "pform/application/uiu/setup_menu.h"

#include <cstdio>
#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/uiu/lcd_print.h"
#include "vx_io.h"
#include "vxworks.h"

// ---- the tree ----
#define PAGE(l, text, name) {l, text, name, nullptr, nullptr}
// An entry has either a submenu or a page name. The page pointer starts null and is filled in
// later by setup_set_page, which finds the entry by its name.
#define SUB(l, text, menu) {l, text, nullptr, nullptr, &menu}

// The fields are the item count, title, parent, selected index and items. The count is written by
// hand and must match the entries, since the key handling and setup_set_page go by it. A null
// parent marks the root, where the end key has nowhere to go back to.
SetupMenu Menu_Main = {7, "Configurations", nullptr, 0,
                       {SUB(0, "System Easy Wizard", Menu_EasySetup),
                        SUB(1, "System Information", Menu_SystemInformation),
                        SUB(2, "Network Setup", Menu_NetworkSetup),
                        SUB(3, "Load & Upgrade Setup", Menu_LoadUpgradeSetup),
                        SUB(4, "System Server Setup", Menu_System),
                        PAGE(5, "Factory Reset", "setup_factoryreset"),
                        PAGE(6, "Reboot", "setup_reboot")}};
SetupMenu Menu_EasySetup = {5, "Easy Setup", &Menu_Main, 0,
                            {PAGE(0, "Manual IP", "setup_easysetup_manual_ip"),
                             PAGE(1, "DHCP", "setup_easysetup_dhcp"),
                             PAGE(2, "PPPoE", "setup_easysetup_pppoe_id"),
                             PAGE(3, "Plug and Play(DHCP)", "setup_easysetup_pnp"),
                             SUB(4, "Idle Mode", Menu_EasySetup_Hotdesk_Mode)}};
SetupMenu Menu_EasySetup_Hotdesk_Mode = {1, "Idle Mode", &Menu_EasySetup, 0,
                                         {PAGE(0, "Idle mode Enable/Disable", "setup_easysetup_hotdesk_enable")}};
SetupMenu Menu_SystemInformation = {3, "System Information", &Menu_Main, 0,
                                    {PAGE(0, "Version Info", "setup_systeminformation_versioninfo"),
                                     PAGE(1, "Network Info", "setup_systeminformation_networkinfo"),
                                     PAGE(2, "MAC Address", "setup_systeminformation_macaddressinfo")}};
SetupMenu Menu_NetworkSetup = {7, "Network Setup", &Menu_Main, 0,
                               {SUB(0, "Manual IP", Menu_NetworkSetup_Manual),
                                PAGE(1, "DHCP", "setup_netsetup_dhcp"),
                                SUB(2, "PPPoE", Menu_NetworkSetup_PPPoE),
                                SUB(3, "VLAN Setup", Menu_NetworkSetup_Vlan),
                                PAGE(4, "TOS", "setup_netsetup_tos"),
                                SUB(5, "802.1X", Menu_NetworkSetup_802_1x),
                                SUB(6, "IP AOM Setup", Menu_NetworkSetup_Ip_Aom)}};
SetupMenu Menu_NetworkSetup_Manual = {3, "Network Setup", &Menu_NetworkSetup, 0,
                                      {PAGE(0, "IP", "setup_netsetup_manual_ip"),
                                       PAGE(1, "Subnet", "setup_netsetup_manual_subnet"),
                                       PAGE(2, "Gateway", "setup_netsetup_manual_gateway")}};
SetupMenu Menu_NetworkSetup_PPPoE = {2, "Network Setup", &Menu_NetworkSetup, 0,
                                     {PAGE(0, "ID", "setup_netsetup_pppoe_id"),
                                      PAGE(1, "Password", "setup_netsetup_pppoe_password")}};
SetupMenu Menu_NetworkSetup_Vlan = {2, "Network Setup", &Menu_NetworkSetup, 0,
                                    {SUB(0, "VLAN(LAN <--> Phone)", Menu_NetSetup_Vlan_Lan),
                                     SUB(1, "VLAN(LAN <--> PC)", Menu_NetSetup_Vlan_Pc)}};
SetupMenu Menu_NetSetup_Vlan_Lan = {3, "VLAN(LAN <--> Phone)", &Menu_NetworkSetup_Vlan, 0,
                                    {PAGE(0, "VLAN ID", "setup_netsetup_vlan_lan_id"),
                                     PAGE(1, "VLAN Priority", "setup_netsetup_vlan_lan_pri"),
                                     PAGE(2, "Tag/Untag Option", "setup_netsetup_vlan_lan_tag")}};
SetupMenu Menu_NetSetup_Vlan_Pc = {3, "VLAN(LAN <--> PC)", &Menu_NetworkSetup_Vlan, 0,
                                   {PAGE(0, "VLAN ID", "setup_netsetup_vlan_pc_id"),
                                    PAGE(1, "VLAN Priority", "setup_netsetup_vlan_pc_pri"),
                                    PAGE(2, "Tag/Untag Option", "setup_netsetup_vlan_pc_tag")}};
SetupMenu Menu_NetworkSetup_802_1x = {3, "Network Setup", &Menu_NetworkSetup, 0,
                                      {PAGE(0, "802.1X Enable/Disable", "setup_netsetup_802_1x_enable"),
                                       PAGE(1, "802.1X ID", "setup_netsetup_802_1x_id"),
                                       PAGE(2, "802.1X PASSWORD", "setup_netsetup_802_1x_pass")}};
SetupMenu Menu_NetworkSetup_Ip_Aom = {2, "IP AOM Setup", &Menu_NetworkSetup, 0,
                                      {PAGE(0, "Manual IP", "setup_ip_aom_manual_ip"),
                                       PAGE(1, "DHCP", "setup_ip_aom_dhcp")}};
SetupMenu Menu_LoadUpgradeSetup = {2, "Upgrade by TFTP", &Menu_Main, 0,
                                   {PAGE(0, "TFTP Server Setup", "setup_loadupgrade_tftpserversetup"),
                                    PAGE(1, "Upgrade Start", "setup_loadupgrade_upgradestart")}};
// The title must stay exactly "System": open_item and select compare it to know that the chosen
// row is a server number. All four rows lead to the same submenu, and server_setup_index tells its
// pages which server is meant.
SetupMenu Menu_System = {4, "System", &Menu_Main, 0,
                         {SUB(0, "Primary Server Setup", Menu_server_setup),
                          SUB(1, "Secondary Server 1 Setup", Menu_server_setup),
                          SUB(2, "Secondary Server 2 Setup", Menu_server_setup),
                          SUB(3, "Secondary Server 3 Setup", Menu_server_setup)}};
SetupMenu Menu_server_setup = {3, "System Setup", &Menu_System, 0,
                               {PAGE(0, "System Server IP", "setup_systemserversetup_server"),
                                PAGE(1, "System ID", "setup_systemserversetup_id"),
                                PAGE(2, "System Password", "setup_systemserversetup_password")}};
#undef PAGE
#undef SUB

namespace {
// setup_set_page and setup_reset walk this list, so a new menu has to be added here as well, or
// its pages cannot be connected and its selection is not reset.
SetupMenu* const kAllMenus[] = {&Menu_Main,
                                &Menu_EasySetup,
                                &Menu_EasySetup_Hotdesk_Mode,
                                &Menu_SystemInformation,
                                &Menu_NetworkSetup,
                                &Menu_NetworkSetup_Manual,
                                &Menu_NetworkSetup_PPPoE,
                                &Menu_NetworkSetup_Vlan,
                                &Menu_NetSetup_Vlan_Lan,
                                &Menu_NetSetup_Vlan_Pc,
                                &Menu_NetworkSetup_802_1x,
                                &Menu_NetworkSetup_Ip_Aom,
                                &Menu_LoadUpgradeSetup,
                                &Menu_System,
                                &Menu_server_setup};

// Fixed colours of the drawing.
const uint32_t kRuleColour = 0x807A7A;      // 128, 122, 122: title-bar rules
const uint32_t kBarFrame = 0x505050;        // 80, 80, 80
const uint32_t kBarFill = 0xB4B4FF;         // 180, 180, 255
constexpr int kBarWidth = 280;
constexpr int kBarHeight = 15;
constexpr int kOpenMenuTicks = 1000;        // 2 s at the 500 Hz tick
}  // namespace

// ---- the state ----
SetupMenu* g_pCurrentMenu = &Menu_Main;
// 0 while a menu is shown, otherwise a page is open; this decides who receives the keys and what
// setup_draw paints.
int g_setup_status = 0;
// The open page's drawing function, called after the background has been painted; null leaves the
// bare background.
SetupDrawFn g_setup_drawfunc = nullptr;
// The open page's key handler, which gets every key while the status is not 0, including the end
// key.
SetupOpFn g_setup_opfunc = nullptr;
// Text and background colours for the body, then for the title. They are 0 until setup_color_init
// runs, so it must come before the first drawing.
uint32_t g_fColor = 0, g_bColor = 0, g_tfColor = 0, g_tbColor = 0;
const SetupRect g_rtPannel = {0, 0, 319, 239};
const SetupRect g_rtTitle = {0, 0, 319, 40};
const SetupRect g_rtBack = {270, 10, 310, 40};

// Connects a page's entry function to the items carrying that name and returns how many matched,
// so 0 means the name is not in the tree. The name must not be null, because it goes to strcmp.
int setup_set_page(const char* name, SetupPageFn entry) {
  int n = 0;
  for (SetupMenu* m : kAllMenus)
    for (uint32_t i = 0; i < m->count; ++i)
      if (m->items[i].page_name && std::strcmp(m->items[i].page_name, name) == 0) {
        m->items[i].page = entry;
        ++n;
      }
  return n;
}

// Puts the menu state back to the start but keeps the pages connected by setup_set_page and the
// colours.
void setup_reset() {
  for (SetupMenu* m : kAllMenus) m->selected = 0;
  g_pCurrentMenu = &Menu_Main;
  g_setup_status = 0;
  g_setup_drawfunc = nullptr;
  g_setup_opfunc = nullptr;
  server_setup_index = 0;
}

void setup_color_init() {
  g_fColor = Conv_RGB2Long(0, 0, 0);
  g_bColor = Conv_RGB2Long(220, 220, 255);
  g_tfColor = Conv_RGB2Long(255, 255, 255);
  g_tbColor = Conv_RGB2Long(50, 100, 150);
}

void setup_set_status(int status) { g_setup_status = status; }
int setup_get_status() { return g_setup_status; }
void setup_set_drawfunc(SetupDrawFn fn) { g_setup_drawfunc = fn; }
void setup_set_opfunc(SetupOpFn fn) { g_setup_opfunc = fn; }

void setup_get_menu_item_pos(SetupPos* out, int line) {
  out->x = 20;
  out->y = 50 + 25 * line;
}
// Uses the same height as the item, so the star stands to the left of its label.
void setup_get_menu_select_pos(SetupPos* out, int line) {
  out->x = 2;
  out->y = 50 + 25 * line;
}
void setup_get_excute_comment_pos(SetupPos* out) {
  out->x = 10;
  out->y = 90;
}

void setup_flush() { dispdrv_databuf_flush(); }

// Paints the panel first and the title bar over it, which erases whatever was there; texts must
// therefore be drawn after this call.
void setup_drawmenu() {
  fill_rect_color(g_rtPannel.left, g_rtPannel.top, g_rtPannel.right, g_rtPannel.bottom, g_bColor);
  fill_rect_color(g_rtTitle.left, g_rtTitle.top, g_rtTitle.right, g_rtTitle.bottom, g_tbColor);
  lcd_draw_line(319, 0, 319, 40, kRuleColour);
  lcd_draw_line(2, 40, 319, 40, kRuleColour);
}

void setup_print_title(const char* text) { c_printf(10, 10, g_tfColor, g_tbColor, "%s", text ? text : ""); }

void setup_print_string(int line, const char* text) {
  SetupPos p;
  setup_get_menu_item_pos(&p, line);
  c_printf(p.x, p.y, g_fColor, g_bColor, "%s", text ? text : "");
}

// Draws into the buffer without flushing, which is left to the caller.
void setup_print_menu() {
  SetupMenu* m = g_pCurrentMenu;
  setup_drawmenu();
  setup_print_title(m->title);
  for (uint32_t i = 0; i < m->count && i < SETUP_MENU_ITEMS; ++i) {
    SetupPos p;
    setup_get_menu_item_pos(&p, (int)m->items[i].line);
    // The number shown is one more than the line, and it is the key that opens the item: "1." is
    // item 0.
    c_printf(p.x, p.y, g_fColor, g_bColor, "%d. %s", (int)m->items[i].line + 1, m->items[i].label);
  }
  // A selection outside the list draws no star instead of reading past the items.
  if (m->selected >= 0 && (uint32_t)m->selected < m->count) {
    SetupPos p;
    setup_get_menu_select_pos(&p, (int)m->items[m->selected].line);
    c_printf(p.x, p.y, g_fColor, g_bColor, "*");
  }
}

// Paints the open page as setup_draw does, but without the flush.
void setup_print_excute() {
  setup_drawmenu();
  if (g_setup_drawfunc) g_setup_drawfunc();
}

void setup_print_back() { c_printf(g_rtBack.left, g_rtBack.top, g_tfColor, g_tbColor, "Back"); }

void setup_close_menu() {}

// Redraws everything from the current state, so key handling has to change just the state and can
// leave the painting to this call.
void setup_draw() {
  if (g_setup_status == 0) {
    setup_print_menu();
  } else {
    setup_drawmenu();
    if (g_setup_drawfunc) g_setup_drawfunc();
  }
  setup_flush();
}

namespace {

// Draws a frame 280 pixels wide and fills it in proportion to value: 50 of 100 gives 140 pixels,
// 200 of 800 gives 70. Zero or less shows the empty frame, and anything from full upwards fills it
// without running over the edge. It flushes itself, so progress is visible while a long operation
// keeps the caller busy.
void bar(int line, int value, int full) {
  SetupPos p;
  setup_get_menu_item_pos(&p, line);
  draw_rect(p.x, p.y, p.x + kBarWidth, p.y + kBarHeight, kBarFrame);
  if (value >= full) fill_rect_color(p.x + 1, p.y + 1, p.x + kBarWidth - 1, p.y + kBarHeight - 1, kBarFill);
  else if (value > 0) fill_rect_color(p.x + 1, p.y + 1, p.x + value * kBarWidth / full, p.y + kBarHeight - 1, kBarFill);
  setup_flush();
}

// Follows an item to its submenu or page. An item with neither is logged and the menu stays open.
void open_item(SetupMenu* m, int i) {
  m->selected = i;
  // Set before the submenu opens, because the server menu is shared; rows 0 to 3 give 1 to 4.
  if (std::strcmp(m->title, "System") == 0) server_setup_index = (uint32_t)i + 1;
  SetupItem& it = m->items[i];
  if (it.submenu) {
    g_setup_status = 0;
    g_pCurrentMenu = it.submenu;
    // A submenu starts at its first item each time, while the parent keeps its selection for the
    // way back.
    it.submenu->selected = 0;
  } else if (it.page) {
    // The status is set before the entry function runs, so a page can still change it. Neither
    // callback is cleared here, so the entry has to install its own drawing and key functions, or
    // those of the previous page remain in use.
    g_setup_status = 1;
    it.page();
    setup_drawmenu();
    if (g_setup_drawfunc) g_setup_drawfunc();
  } else {
    vx::printf("[SETUP] the page %s is not available\n", it.page_name ? it.page_name : "(none)");
  }
}

// Moves the star without opening the item, and keeps server_setup_index in step with it.
void select(SetupMenu* m, int i) {
  m->selected = i;
  if (std::strcmp(m->title, "System") == 0) server_setup_index = (uint32_t)i + 1;
}

}  // namespace

void draw_progressbar(int line, int percent) { bar(line, percent, 100); }
// Here the full bar stands for a count of 800 rather than for 100 percent.
void draw_progressbar_string(int line, int count) { bar(line, count, 800); }

// Handles one key and then redraws. In a menu the keys 1 to 9 open an item directly, OK opens the
// selected one, and the arrows move the star. With a page open the key goes to the page's handler,
// and the menu returns once that sets the status back to 0.
void setup_operate(uint32_t key) {
  if (g_setup_status == 0) {
    SetupMenu* m = g_pCurrentMenu;
    int n = (int)m->count;
    if (key >= 1 && key <= 9) {
      // A number beyond the last item is ignored.
      if ((int)key <= n) open_item(m, (int)key - 1);
    } else if (key == SETUP_KEY_OK) {
      if (n > 0) open_item(m, m->selected);
    } else if (key == SETUP_KEY_UP || key == SETUP_KEY_LEFT) {
      // Moves round the ends: up from the first item goes to the last, and down from the last goes
      // to the first.
      if (n > 0) select(m, m->selected <= 0 ? n - 1 : m->selected - 1);
    } else if (key == SETUP_KEY_DOWN || key == SETUP_KEY_RIGHT) {
      if (n > 0) select(m, m->selected >= n - 1 ? 0 : m->selected + 1);
    } else if (key == SETUP_KEY_END) {
      // The parent still has the item selected through which this menu was opened, so the star
      // reappears there.
      if (m->parent) g_pCurrentMenu = m->parent;
    }
  } else if (g_setup_opfunc) {
    g_setup_opfunc(key);
  }
  setup_draw();
}

// Starts the menu at the root. The colours must be set before the menu is drawn. The finished
// drawing is flushed after the delay, so whatever the panel showed before can remain for that
// time.
void setup_open_menu() {
  setup_register_upgrade_display();
  g_pCurrentMenu = &Menu_Main;
  g_setup_status = 0;
  setup_color_init();
  setup_print_menu();
  taskDelay(kOpenMenuTicks);
  setup_flush();
}

namespace {
// Sets the colours itself, so an upgrade can draw its progress even if the menu was not opened
// before.
void upgrade_clear() {
  setup_color_init();
  setup_drawmenu();
}
// The entries are matched by position, so their order must follow the members of UpgradeDisplay.
const UpgradeDisplay kUpgradeDisplay = {
    upgrade_clear,
    setup_print_title,
    setup_print_string,
    [](int line, int value, int full) {
      // A full value of 800 selects the count scale; with any other, value is taken as a
      // percentage and full itself is not used.
      if (full == 800) draw_progressbar_string(line, value);
      else draw_progressbar(line, value);
    },
    setup_flush,
};
}  // namespace

// Hands over the address of a constant with static lifetime, so the pointer stays valid for as
// long as the program runs.
void setup_register_upgrade_display() { upgrade_set_display(&kUpgradeDisplay); }
