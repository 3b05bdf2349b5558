// The set-up pages of the add-on module's network set-up (handed to the
// module through the call manager), the upgrade from a TFTP server, the four
// server sets, the factory reset and the restart; and the registration of
// every set-up page in the menu tree.
#include <cstdio>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/service_door.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "pform/application/uiu/setup_page_kinds.h"
#include "pform/application/uiu/setup_pages.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Puts set-up pages on the display and acts on their keys. A page is either a constant field
// record given to setup_page_open, or a drawing function and a key function given to
// setup_page_hand. The add-on module's pages gather their texts in g_IpAomInfoSet and lead one to
// the next up to the ready page, where Enter runs aom_send. That moves the telephone to the
// module's network, sends the set item by item and polls aom_set_result; leaving the result page
// brings the telephone's own network back. The remaining pages change settings directly, or start
// an upgrade, a factory reset or a restart. setup_pages_init ties page functions to the menu tree
// by name.
IpAomInfoSet g_IpAomInfoSet = {};
// aom_send sets this to 1 before it starts the applications, so a second attempt finds it set and
// sends without starting them again.
volatile uint32_t is_aom_setup_start = 0;

namespace {

// ---- the add-on module ----
const char kAomNet[] = "esw3";
const char kAomOwnAddress[] = "10.0.0.2";  // the telephone on the module's network
const char kAomGateway[] = "10.0.0.1";
const char kDefaultRoute[] = "0.0.0.0";
constexpr int kAomFirstWait = 100;  // 0.2 s at the 500 Hz tick
constexpr int kAomItemWait = 50;    // 0.1 s
constexpr int kAomPoll = 250;       // 0.5 s
constexpr uint16_t kAomMsgType = 10;

// Stands in while no starter is registered, so that aom_send can call through g_aom without
// testing for null.
void not_started() { platform_service_dropped("app", "xolmain"); }
setup_aom_services g_aom = {not_started};

// A null text becomes an empty one, and a text too long for the field is cut to size - 1
// characters, so the result is terminated either way.
void copy_cut(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

const char* aom_ip_now() { return "10.0.0.3"; }
const char* mask_now() { return setup_text_or_empty(show_netmask()); }
const char* gateway_now() { return setup_text_or_empty(show_gateway()); }
const char* server_now() { return setup_text_or_empty(show_system_ip()); }
const char* id_now() { return setup_text_or_empty(show_phone_id()); }
const char* pass_now() { return setup_text_or_empty(show_phone_pass()); }
const char* port_now() { return "00000000"; }

// Makes one store function for each member of the set. The text goes into memory for aom_send to
// pick up, not into the telephone's own settings. The size comes from sizeof, so each member has
// to be a char array; a pointer would cut the text to the pointer's size.
#define AOM_FIELD(field)                                                          \
  int store_##field(const char* t) {                                              \
    copy_cut(g_IpAomInfoSet.field, sizeof g_IpAomInfoSet.field, t);                \
    return 0;                                                                     \
  }
AOM_FIELD(address)
AOM_FIELD(netmask)
AOM_FIELD(gateway)
AOM_FIELD(server)
AOM_FIELD(id)
AOM_FIELD(password)
AOM_FIELD(port)
#undef AOM_FIELD

void aom_manual_entry() {
  vx::printf("setup_ip_aom_manual_ip started !!!\n");
  // Mode 0 stands for typed addresses and 1 for DHCP. It is set on entry because an earlier visit
  // to the DHCP page may have left 1 in the shared set.
  g_IpAomInfoSet.mode = 0;
  g_IpAomInfoSet.reserved = 0;
}

// Works on its own copy of the page and returns it, so a page can be built and linked in one
// expression and still be const. The links are page functions rather than records, which lets a
// page name a successor whose record is defined further down.
SetupFieldPage chain(SetupFieldPage p, void (*entry)(), SetupPageFn next, SetupPageFn back) {
  p.on_entry = entry;
  p.next = next;
  p.back = back;
  return p;
}

const SetupFieldPage kAomIp =
    chain(setup_address_page("IP AOM Setup - Manual IP", "IP", aom_ip_now, store_address), aom_manual_entry,
          setup_ip_aom_manual_subnet, nullptr);
const SetupFieldPage kAomSubnet = chain(setup_address_page("IP AOM Setup - Subnet", "Subnet", mask_now, store_netmask),
                                        nullptr, setup_ip_aom_manual_gateway, setup_ip_aom_manual_ip);
const SetupFieldPage kAomGatewayPage =
    chain(setup_address_page("IP AOMSetup - Gateway", "Gateway", gateway_now, store_gateway), nullptr,
          setup_ip_aom_server, setup_ip_aom_manual_subnet);
// Both the gateway page and the DHCP page lead here, so there is no single page to go back to and
// the back link stays null.
const SetupFieldPage kAomServer =
    chain(setup_address_page("IP AOM Setup - Server IP", "Server IP Address", server_now, store_server), nullptr,
          setup_ip_aom_id, nullptr);
const SetupFieldPage kAomId = chain(setup_number_page("IP AOM Setup - ID", "Phone ID", id_now, store_id, 20, false),
                                    nullptr, setup_ip_aom_password, nullptr);
const SetupFieldPage kAomPassword =
    chain(setup_number_page("IP AOM Setup - Password", "Phone Password", pass_now, store_password, 20, true), nullptr,
          setup_ip_aom_port, setup_ip_aom_id);
// Built in a function called on the spot, because the kinds, the check and the refusal text are
// changed after the page is linked and the record is const from then on.
const SetupFieldPage kAomPort = [] {
  SetupFieldPage p = chain(setup_number_page("IP AOM Setup - Port(IAP Only)", "Port Number", port_now, store_port, 8,
                                             false),
                           nullptr, setup_ip_aom_ready, setup_ip_aom_id);
  p.run_kind = p.draw_kind = FIELD_TEXT;  // multi-tap, so that A..F can be typed
  p.validate = aom_port_valid;
  p.refusal = "Need 8 hex digits: not stored";
  return p;
}();

// The telephone back on its own network, and the modes it started with.
void aom_restore() {
  // Undoes what aom_send did to the network. Without a stored IPA the interface keeps the
  // module-side address.
  const char* ip = sys_getenv("IPA");
  if (ip) vx::ifAddrSet(kAomNet, ip);
  vx::routeDelete(kDefaultRoute, kAomGateway);
  if (const char* gw = sys_getenv("IPA_GATEWAY")) vx::routeAdd(kDefaultRoute, gw);
  if (app_get_pnp_enable()) sys_setenv("PNP_ENABLE", "TRUE");
  // aom_send has overwritten NETWORK_MODE with STATIC, so the mode the application is running with
  // is written back: mode 3, for example, gives "PPPD". Any value other than 2, 3 or 4 leaves
  // STATIC in place.
  switch (app_get_network_mode()) {
    case 2: sys_setenv("NETWORK_MODE", "DHCP"); break;
    case 3: sys_setenv("NETWORK_MODE", "PPPD"); break;
    case 4: sys_setenv("NETWORK_MODE", "PPPS"); break;
    default: break;
  }
  setup_page_to_menu();
}

// END and OK do the same here, since both have to bring the network back. Other keys leave the
// result on the display and the telephone on the module's network.
void result_key(uint32_t key) {
  if (key == SETUP_KEY_END || key == SETUP_KEY_OK) aom_restore();
}

// Sends the settings and waits for the call manager's answer, at most the
// bound; no answer by then counts as "no answer".
void aom_send() {
  // The stored mode, the address and the route all change here, and they stay changed until
  // aom_restore runs from the result page. Every way out of this function ends on such a page.
  sys_setenv("NETWORK_MODE", "STATIC");
  vx::ifAddrSet(kAomNet, kAomOwnAddress);
  vx::routeAdd(kDefaultRoute, kAomGateway);
  if (is_aom_setup_start == 0) {
    is_aom_setup_start = 1;
    g_aom.start_applications();
  }
  // Cleared before the first message leaves. An old result would end the wait at once, and
  // clearing it after sending could wipe out an early answer.
  aom_set_result = 0;
  uint8_t msgs[AOM_ITEMS][AOM_SETUP_MSG_LEN];
  // The messages are complete before the first is sent, so they all carry the same state of the
  // shared set.
  for (int i = 0; i < AOM_ITEMS; ++i) make_aom_setup_msg(g_IpAomInfoSet, i, msgs[i]);
  uint8_t end[AOM_INFO_END_LEN];
  make_aom_info_end(end);

  taskDelay(kAomFirstWait);
  for (int i = 0; i < AOM_ITEMS; ++i) {
    platform_cm().send_msg_to_cm(msgs[i], AOM_SETUP_MSG_LEN);
    taskDelay(kAomItemWait);
  }
  // The end message follows the last item and tells the items apart from it by its own length and
  // its 0xAA byte.
  platform_cm().send_msg_to_cm(end, AOM_INFO_END_LEN);

  // The bound is in ticks: at 500 ticks a second each second of waiting counts 500. The product is
  // taken in 64 bits so that it cannot overflow.
  const int64_t bound = (int64_t)AOM_ANSWER_WAIT_SECONDS * sysClkRateGet();
  const uint32_t start = tickGet();
  while (aom_set_result == 0) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x00000010 it gives 32. The test runs once a poll, so giving up can come up to about one
    // poll later than the bound.
    if ((int64_t)(uint32_t)(tickGet() - start) >= bound) {
      vx::printf("setup_ip_aom: no answer from the call manager within %d s\n", AOM_ANSWER_WAIT_SECONDS);
      // Writing the code for no answer here lets the switch below choose the page for a time-out
      // and for a received result alike.
      aom_set_result = 2;
      break;
    }
    // The page is handed over again on each round. The loop keeps its task until it ends, so the
    // answer has to be written to aom_set_result from elsewhere.
    setup_ip_aom_waiting();
    taskDelay(kAomPoll);
  }
  switch (aom_set_result) {
    case 1: setup_ip_aom_complete(); break;
    case 2: setup_ip_aom_noanswer(); break;
    default: setup_ip_aom_fail(); break;
  }
}

// ---- upgrade ----
const char* tftp_now() { return setup_text_or_empty(show_tftpsrver_ip()); }
const SetupFieldPage kTftpServer = [] {
  SetupFieldPage p = setup_address_page("Load & Upgrade - TFTP Server Setup", "TFTP Server", tftp_now,
                                        set_tftpsrver_ip);
  p.confirm = "Configured !";
  return p;
}();

void upgrade_log(const char* text) {
  send_event_syslog(1, text);
  save_log_msg(text);
}

void upgrade_start_key(uint32_t key) {
  if (key == SETUP_KEY_END) {
    setup_page_to_menu();
    setup_flush();
    return;
  }
  if (key != SETUP_KEY_OK) return;
  // The title is drawn and flushed before the transfer starts, because the upgrade runs inside
  // this key function and nothing here redraws the display until it returns.
  setup_color_init();
  setup_drawmenu();
  setup_print_title("Upgrade Procedure");
  setup_flush();
  upgrade_log("[UPG] UPGRADE BY ENGINEERING MODE");
  // An unset IPA_SVR gives an empty text, and a longer one is cut to 31 characters.
  char server[32];
  copy_cut(server, sizeof server, sys_getenv("IPA_SVR"));
  if (kp_upgrade_by_tftp(server)) {
    // The reason is logged before the reset, as nothing after the reset can be counted on to run.
    // A failed upgrade skips both and goes back to the menu without a restart.
    upgrade_log("[BOOT] REBOOT CAUSE BY UPGRADE");
    app_hw_reset("[setup_loadupgrade_upgradestart_op]Upgrade");
    return;
  }
  setup_page_to_menu();
  setup_flush();
}

// ---- the server sets ----
const SetupFieldPage kServerIp = [] {
  SetupFieldPage p = setup_address_page("System - Server", "Server IP Address", server_now, set_system_ip);
  p.confirm = "Configured !";
  return p;
}();
const SetupFieldPage kServerId = [] {
  SetupFieldPage p = setup_number_page("System - ID", "Phone ID", id_now, set_phone_id, 20, false);
  p.confirm = "Configured !";
  return p;
}();
const SetupFieldPage kServerPass = [] {
  SetupFieldPage p = setup_text_page("System - Password", "Phone Password", pass_now, set_phone_pass, 20, true);
  p.run_kind = FIELD_NUM;
  p.draw_kind = FIELD_NUM;
  p.confirm = "Configured !";
  return p;
}();
const char* index_now() { return setup_text_or_empty(show_current_server_index()); }
const SetupFieldPage kCurrentServer = [] {
  SetupFieldPage p = setup_text_page("Current Server Index", "Server Index[1~4]", index_now,
                                     set_current_server_index, 5, false);
  // The index is typed like a number but drawn in a style of its own, so the two kinds differ
  // here, while the password page above uses FIELD_NUM for both.
  p.run_kind = FIELD_NUM;
  p.draw_kind = FIELD_INDEX;
  p.validate = index_valid;
  p.refusal = "Must be 1 ~ 4: not stored";
  p.confirm = "Configured !";
  return p;
}();

// The drawing function is handed over as a plain function and cannot capture the arguments, so
// they are kept in statics. One result page can exist at a time, and the pointers must stay valid
// after the call; the callers pass string literals.
void result_page(const char* title, const char* console) {
  static const char* s_title;
  static const char* s_console;
  s_title = title;
  s_console = console;
  setup_page_hand(
      [] {
        // Printed whenever the page is drawn. The success page passes null and prints nothing.
        if (s_console) vx::printf("%s", s_console);
        setup_print_title(s_title);
        setup_page_comment("Press Enter to Return !!");
      },
      result_key);
}

}  // namespace

// Copies the function pointer and does not keep s. A null s, or a null member in it, puts
// not_started back, so the pointer can be called at any time.
void setup_register_aom(const setup_aom_services* s) {
  g_aom.start_applications = s && s->start_applications ? s->start_applications : not_started;
}

void make_aom_setup_msg(const IpAomInfoSet& info, int item, uint8_t* out) {
  std::memset(out, 0, AOM_SETUP_MSG_LEN);
  out[0] = 0x7E;
  out[1] = 0x80;
  out[2] = (uint8_t)(kAomMsgType & 0xFF);  // low byte first
  out[3] = (uint8_t)(kAomMsgType >> 8);
  out[4] = 0x00;
  // The length counts the whole message, header included.
  out[5] = AOM_SETUP_MSG_LEN;
  out[6] = info.mode;
  out[7] = info.reserved;
  out[8] = (uint8_t)item;
  // An item number outside 0 to 6 keeps this empty text, so its message goes out with a zeroed
  // text area.
  const char* text = "";
  size_t size = 16;
  switch (item) {
    case 0: text = info.address; size = sizeof info.address; break;
    case 1: text = info.netmask; size = sizeof info.netmask; break;
    case 2: text = info.gateway; size = sizeof info.gateway; break;
    case 3: text = info.server; size = sizeof info.server; break;
    case 4: text = info.id; size = sizeof info.id; break;
    case 5: text = info.password; size = sizeof info.password; break;
    case 6: text = info.port; size = sizeof info.port; break;
    default: break;
  }
  // The search stops at the member's size, so a member without a terminator is not read past its
  // end.
  size_t n = strnlen(text, size);
  if (n > 15) n = 15;  // the item's 16 bytes keep a terminator
  std::memcpy(out + 9, text, n);
}

// The same header as an item message, with its own length and with 0xAA in byte 6, where an item
// message carries the mode, 0 or 1.
void make_aom_info_end(uint8_t* out) {
  std::memset(out, 0, AOM_INFO_END_LEN);
  out[0] = 0x7E;
  out[1] = 0x80;
  out[2] = (uint8_t)(kAomMsgType & 0xFF);
  out[3] = (uint8_t)(kAomMsgType >> 8);
  out[4] = 0x00;
  out[5] = AOM_INFO_END_LEN;
  out[6] = 0xAA;
}

// ---- the add-on module's pages ----
void setup_ip_aom_manual_ip() { setup_page_open(&kAomIp); }
void setup_ip_aom_manual_subnet() { setup_page_open(&kAomSubnet); }
void setup_ip_aom_manual_gateway() { setup_page_open(&kAomGatewayPage); }
void setup_ip_aom_server() { setup_page_open(&kAomServer); }
void setup_ip_aom_id() { setup_page_open(&kAomId); }
void setup_ip_aom_password() { setup_page_open(&kAomPassword); }
void setup_ip_aom_port() { setup_page_open(&kAomPort); }

void setup_ip_aom_dhcp() {
  // Set when the page opens, not on Enter. The address, netmask and gateway pages are skipped, yet
  // aom_send still sends those items with whatever the set holds.
  g_IpAomInfoSet.mode = 1;
  g_IpAomInfoSet.reserved = 0;
  setup_page_hand(
      [] {
        setup_print_title("IP AOM Setup - DHCP");
        setup_print_string(0, "DHCP Selected.");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_ip_aom_server();
      });
}

void setup_ip_aom_ready() {
  setup_page_hand(
      [] {
        setup_print_title("IP AOM Setup - Ready");
        setup_page_comment("Press Enter to send Info !!");
      },
      [](uint32_t key) {
        // aom_send runs inside this key function and returns once a result page has been handed
        // over.
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) aom_send();
      });
}

// The empty key function makes keys do nothing while aom_send is still waiting, so the user cannot
// leave halfway with the telephone on the module's network.
void setup_ip_aom_waiting() {
  setup_page_hand(
      [] {
        setup_print_title("IP AOM Setup - Waiting");
        setup_page_comment("Waiting Response.........");
      },
      [](uint32_t) {});
}

void setup_ip_aom_complete() { result_page("Setup Success !!!", nullptr); }
void setup_ip_aom_noanswer() { result_page("AOM No Answer !!!", "setup_ip_aom_print_noanswer...\n"); }
void setup_ip_aom_fail() { result_page("AOM Setup Fail !!!", "setup_ip_aom_print_fail...\n"); }

// ---- upgrade ----
void setup_loadupgrade_tftpserversetup() { setup_page_open(&kTftpServer); }

void setup_loadupgrade_upgradestart() {
  setup_page_hand(
      [] {
        char line[64];
        setup_print_title("Load & Upgrade - Upgrade");
        std::snprintf(line, sizeof line, "Download Server: %s", setup_text_or_empty(sys_getenv("IPA_SVR")));
        setup_print_string(1, line);
        setup_print_string(3, "For upgrading, Press ENTER");
      },
      upgrade_start_key);
}

// ---- server sets ----
void setup_systemserversetup_server() { setup_page_open(&kServerIp); }
void setup_systemserversetup_id() { setup_page_open(&kServerId); }
void setup_systemserversetup_password() { setup_page_open(&kServerPass); }

// Besides opening the page, this sets the status and draws at once, which the other page functions
// here leave to their caller.
void change_current_server() {
  vx::printf("change_current_server\n");
  setup_page_open(&kCurrentServer);
  setup_set_status(1);
  setup_draw();
}

// ---- factory reset and restart ----
void setup_factoryreset() {
  setup_page_hand(
      [] {
        setup_print_title("Factory Reset");
        vx::printf("setup_print_factory_reset, x = %d, y = %d\n", 10, 90);
        setup_page_comment_at(10, 90, "If you want to initialize");
        setup_page_comment_at(10, 115, "this phone, press OK.");
      },
      [](uint32_t key) {
        // END leaves without touching the settings; the reset runs on OK, and its confirmation is
        // shown after it has returned.
        if (key == SETUP_KEY_END) {
          setup_page_to_menu();
        } else if (key == SETUP_KEY_OK) {
          menu_factory_reset();
          setup_page_confirm("Reset OK", false);
        }
      });
}

void setup_reboot() {
  setup_page_hand(
      [] {
        setup_print_title("Reboot");
        setup_page_comment("Press Enter, Reboot!");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_page_restart("[setup_reboot_op]Menu Reboot");
      });
}

// ---- registration ----
void setup_pages_init() {
  struct Entry {
    const char* name;
    SetupPageFn fn;
  };
// Takes the name from the function's own identifier. Renaming a function therefore changes the
// name it is registered under, and the menu tree has to follow.
#define E(f) {#f, f}
  // Of the module's pages just the two starting points stand here, typed address and DHCP; the
  // later ones are reached through the links of the chain.
  static const Entry kPages[] = {
      E(setup_easysetup_manual_ip),       E(setup_easysetup_dhcp),
      E(setup_easysetup_pppoe_id),        E(setup_easysetup_pnp),
      E(setup_easysetup_hotdesk_enable),  E(setup_systeminformation_versioninfo),
      E(setup_systeminformation_networkinfo), E(setup_systeminformation_macaddressinfo),
      E(setup_netsetup_manual_ip),        E(setup_netsetup_manual_subnet),
      E(setup_netsetup_manual_gateway),   E(setup_netsetup_dhcp),
      E(setup_netsetup_pppoe_id),         E(setup_netsetup_pppoe_password),
      E(setup_netsetup_tos),              E(setup_netsetup_802_1x_enable),
      E(setup_netsetup_802_1x_id),        E(setup_netsetup_802_1x_pass),
      E(setup_netsetup_vlan_lan_id),      E(setup_netsetup_vlan_lan_pri),
      E(setup_netsetup_vlan_lan_tag),     E(setup_netsetup_vlan_pc_id),
      E(setup_netsetup_vlan_pc_pri),      E(setup_netsetup_vlan_pc_tag),
      E(setup_ip_aom_manual_ip),          E(setup_ip_aom_dhcp),
      E(setup_loadupgrade_tftpserversetup), E(setup_loadupgrade_upgradestart),
      E(setup_systemserversetup_server),  E(setup_systemserversetup_id),
      E(setup_systemserversetup_password), E(setup_factoryreset),
      E(setup_reboot),
  };
#undef E
  for (const Entry& e : kPages) setup_set_page(e.name, e.fn);
}
