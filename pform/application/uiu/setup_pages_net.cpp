// The set-up pages of the Easy Setup wizard, the idle mode, the system
// information and the network settings. Each page changes one setting
// through the boot settings' accessors after their checks; nothing is
// applied to the running network, every value takes effect at the next
// start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/uiu/lcd_print.h"
#include "pform/application/uiu/setup_edit.h"
#include "pform/application/uiu/setup_page_kinds.h"
#include "pform/application/uiu/setup_pages.h"
#include "vx_io.h"

namespace {

// ---- settings written when a page opens ----
void write_static() {
  // PnP is kept as DHCP mode plus this flag, so the writers of the other modes have to clear it;
  // otherwise a phone once set to PnP would keep the flag after a change of mode.
  sys_setenv("PNP_ENABLE", "FALSE");
  sys_setenv("NETWORK_MODE", "STATIC");
}
void write_dhcp() {
  sys_setenv("PNP_ENABLE", "FALSE");
  sys_setenv("NETWORK_MODE", "DHCP");
}
void write_pppoe() {
  sys_setenv("PNP_ENABLE", "FALSE");
  sys_setenv("NETWORK_MODE", "PPPD");
}
void write_pnp() {
  // The same mode as write_dhcp; only PNP_ENABLE tells the two apart.
  sys_setenv("NETWORK_MODE", "DHCP");
  sys_setenv("PNP_ENABLE", "TRUE");
}

// These wrappers give the accessors the shape that SetupFieldPage::initial needs and turn a
// missing setting into an empty field.
const char* ip_now() { return setup_text_or_empty(show_ip_addr()); }
const char* mask_now() { return setup_text_or_empty(show_netmask()); }
const char* gateway_now() { return setup_text_or_empty(show_gateway()); }
const char* server_now() { return setup_text_or_empty(show_system_ip()); }
const char* id_now() { return setup_text_or_empty(show_phone_id()); }
const char* pass_now() { return setup_text_or_empty(show_phone_pass()); }
const char* pppoe_id_now() { return setup_text_or_empty(show_pppoe_id()); }
const char* pppoe_pass_now() { return setup_text_or_empty(show_pppoe_pass()); }
const char* tos_now() { return setup_text_or_empty(show_tos_value()); }
const char* x_id_now() { return setup_text_or_empty(show_802_1x_id()); }
const char* x_pass_now() { return setup_text_or_empty(show_802_1x_pass()); }

// An enable page's field: "0" or "1" from the stored text.
const char* enable_text(bool on) {
  vx::printf(on ? "OpenEdit_String...true\n" : "OpenEdit_String...false\n");
  return on ? "1" : "0";
}
const char* hotdesk_now() {
  const char* v = show_hotdesk_Enable();
  // Only a stored "0" reads as disabled. A missing key or any other text opens the field with "1".
  return enable_text(!(v && std::strcmp(v, "0") == 0));
}
const char* x_enable_now() {
  const char* v = show_802_1x_Enable();
  // The same rule with this key's own words: only "FALSE" gives "0", and a missing key gives "1".
  return enable_text(!(v && std::strcmp(v, "FALSE") == 0));
}
// Compares the whole text, so an empty field, "01" or "10" is refused.
int zero_or_one(const char* t) { return std::strcmp(t, "0") == 0 || std::strcmp(t, "1") == 0; }

int store_hotdesk(const char* t) {
  // zero_or_one has already passed the text, so anything but "1" is "0" here.
  bool on = std::strcmp(t, "1") == 0;
  int rc = set_hotdesk_Enable(on ? "1" : "0");
  if (rc >= 0) {
    vx::printf(on ? "Hotdesk Enabled!!\n" : "Hotdesk Disabled!!\n");
    // Set only after a successful store. key_page picks it up when this function returns; on a
    // negative result it opens the page again with the "not stored" text instead.
    setup_page_set_confirm(on ? "Hotdesk Enabled !" : "Hotdesk Disabled !");
  }
  return rc;
}
int store_802_1x_enable(const char* t) {
  bool on = std::strcmp(t, "1") == 0;
  // The field shows 1 or 0 but the key holds TRUE or FALSE, the words x_enable_now compares with.
  int rc = set_802_1x_Enable(on ? "TRUE" : "FALSE");
  if (rc >= 0) {
    vx::printf(on ? "802.1x Enabled!!\n" : "802.1x Disabled!!\n");
    setup_page_set_confirm(on ? "802.1x Enabled !" : "802.1x Disabled !");
  }
  return rc;
}

// ---- the VLAN keys: "id priority tag" ----
struct Vlan {
  int n[3];
};
Vlan read_vlan(const char* key) {
  // Defaults for a missing key: id 1, priority 7, untagged. sscanf overwrites only the numbers it
  // can read, so "5" gives 5 7 0 and an unreadable text leaves 1 7 0.
  Vlan v{{1, 7, 0}};
  if (const char* t = sys_getenv(key)) std::sscanf(t, "%d %d %d", &v.n[0], &v.n[1], &v.n[2]);
  return v;
}
int store_vlan_part(const char* key, int part, const char* field) {
  // One key holds all three numbers, so the stored text is read again and only one part replaced.
  // With "10 5 1" stored, part 1 and field "3", the text written is "10 3 1". Had the key been
  // missing, the same entry would write "1 3 0", which stores the defaults as well.
  Vlan v = read_vlan(key);
  // The page's check has run before the store, so the field is not checked again here.
  v.n[part] = (int)std::strtol(field, nullptr, 10);
  // Large enough for any three ints: 11 characters each, two spaces and the terminator make 36.
  char text[40];
  std::snprintf(text, sizeof text, "%d %d %d", v.n[0], v.n[1], v.n[2]);
  // Any key other than VLAN_LAN_PORT goes to the PC port, so a third port would need its own case
  // here.
  return std::strcmp(key, "VLAN_LAN_PORT") == 0 ? set_vlan_lan_port(text) : set_vlan_pc_port(text);
}
// Static because vlan_part_now returns a pointer to it. All the VLAN part pages share it, and the
// next call overwrites it.
char g_vlan_field[16];
const char* vlan_part_now(const char* key, int part) {
  const char* t = sys_getenv(key);
  vx::printf("lan vlan = %s\n", t ? t : "");
  // Goes through read_vlan, so a missing key shows the defaults, such as 7 on a priority page, and
  // not an empty field.
  std::snprintf(g_vlan_field, sizeof g_vlan_field, "%d", read_vlan(key).n[part]);
  return g_vlan_field;
}

SetupFieldPage vlan_page(const char* title, const char* label, const char* (*initial)(),
                         int (*validate)(const char*), const char* refusal, int (*store)(const char*),
                         const char* trace) {
  // Opened and drawn as a text field of length 20; only the key handling is switched to the VLAN
  // kind below.
  SetupFieldPage p = setup_text_page(title, label, initial, store, 20, false);
  p.title_x = 3;
  p.label_x = 10;
  p.run_kind = FIELD_VLAN;
  p.validate = validate;
  p.refusal = refusal;
  p.key_trace = trace;
  p.confirm = "Configured !";
  p.flushed = true;
  return p;
}

const char kLanTitle[] = "Network Setup - VLAN(LAN <-> Phone)";
const char kPcTitle[] = "Network Setup - VLAN(LAN <-> PC)";
const char kRefuseId[] = "ID must be 1 ~ 4094: not stored";
const char kRefusePri[] = "Must be 0 ~ 7: not stored";
const char kRefuseTag[] = "Type 1 or 0: not stored";
const char kRefuseVlan[] = "Invalid VLAN value: not stored";
const char kRefuseTos[] = "Must be 0 ~ 255: not stored";

const char* const kLanTagComments[] = {"If both LAN port and PC port", "VLAN are enabled, LAN port ",
                                       "operates in the untagged mode."};
// Paired by index with kLanTagComments, so both arrays and the comment_count in kLanTag have to
// change together.
const int kLanTagCommentY[] = {110, 135, 160};

// ---- the pages ----
SetupFieldPage with(SetupFieldPage p, void (*entry)(), SetupPageFn next, SetupPageFn back) {
  // Shapes a wizard step: confirm stays null, so that key_page goes on to next after the store. A
  // page with a confirm text would return to the menu and never reach next.
  p.on_entry = entry;
  p.next = next;
  p.back = back;
  return p;
}
SetupFieldPage confirmed(SetupFieldPage p, void (*entry)(), const char* comment, bool flushed) {
  // Shapes a single setting: after the store the comment is shown and the menu returns. back stays
  // null, so END leads to the menu too.
  p.on_entry = entry;
  p.confirm = comment;
  p.flushed = flushed;
  return p;
}
SetupFieldPage enable_page(const char* title, const char* label, const char* (*initial)(),
                           int (*store)(const char*)) {
  SetupFieldPage p = setup_text_page(title, label, initial, store, 29, false);
  p.validate = zero_or_one;
  p.refusal = kRefuseEnable;
  p.confirm = "Configured !";  // replaced by the store's own words
  p.flushed = true;
  return p;
}

// First step of the manual branch: IP, subnet, gateway, then server, id, password and reboot.
// write_static runs as the page opens, so the mode is stored before an address has been accepted,
// and END does not take it back.
const SetupFieldPage kEasyIp = with(setup_address_page("Setup - Manual IP", "IP", ip_now, set_ip_addr), write_static,
                                    setup_easysetup_manual_subnet, nullptr);
// No entry writer: the first step has already set the mode, and END steps back to it.
const SetupFieldPage kEasySubnet = with(setup_address_page("Setup - Manual Subnet", "Subnet", mask_now, set_netmask),
                                        nullptr, setup_easysetup_manual_gateway, setup_easysetup_manual_ip);
const SetupFieldPage kEasyGateway =
    with(setup_address_page("Setup - Manual Gateway", "Gateway", gateway_now, set_gateway), nullptr,
         setup_easysetup_server, setup_easysetup_manual_subnet);
// The PPPoE branch sets its mode here, on its first page, and joins the manual branch at the
// server page after the password.
const SetupFieldPage kEasyPppoeId =
    with(setup_text_page("Easy Setup - PPPoE ID", "PPPoE ID", pppoe_id_now, set_pppoe_id, 29, false), write_pppoe,
         setup_easysetup_pppoe_password, nullptr);
const SetupFieldPage kEasyPppoePass = with(
    setup_text_page("Easy Setup - PPPoE Password", "PPPoE Password", pppoe_pass_now, set_pppoe_pass, 29, true),
    nullptr, setup_easysetup_server, setup_easysetup_pppoe_id);
// The manual, DHCP and PPPoE branches all meet here. The page has no single predecessor, so back
// is null and END goes to the menu.
const SetupFieldPage kEasyServer =
    with(setup_address_page("Easy Setup - Server IP", "Server IP Address", server_now, set_system_ip), nullptr,
         setup_easysetup_id, nullptr);
const SetupFieldPage kEasyId = with(setup_number_page("Easy Setup - ID", "Phone ID", id_now, set_phone_id, 20, false),
                                    nullptr, setup_easysetup_password, nullptr);
// Masked, so the typed digits are drawn as "*". The step after it is the hand-drawn reboot page,
// not another field.
const SetupFieldPage kEasyPass =
    with(setup_number_page("Easy Setup - Password", "Phone Password", pass_now, set_phone_pass, 20, true), nullptr,
         setup_easysetup_reboot, setup_easysetup_id);
const SetupFieldPage kHotdesk =
    enable_page("Idle Mode Setup", "Idle Mode: Enable(1)/Disable(0)", hotdesk_now, store_hotdesk);

// Unlike the wizard steps, each of the three manual pages ends in the menu and can be used alone,
// so each one writes the static mode itself.
const SetupFieldPage kNetIp =
    confirmed(setup_address_page("Network Setup - MANUAL - IP", "IP Address", ip_now, set_ip_addr), write_static,
              "Configured", false);
const SetupFieldPage kNetSubnet = confirmed(
    setup_address_page("Network Setup - MANUAL - Subnet", "Subnet", mask_now, set_netmask), write_static,
    "Configured !", false);
const SetupFieldPage kNetGateway = confirmed(
    setup_address_page("Network Setup - MANUAL - Gateway", "Gateway", gateway_now, set_gateway), write_static,
    "Configured !", false);
// Both PPPoE pages set the mode for the same reason: either can be opened without the other.
const SetupFieldPage kNetPppoeId = confirmed(
    setup_text_page("Network Setup - PPPoE - ID", "PPPoE ID", pppoe_id_now, set_pppoe_id, 29, false), write_pppoe,
    "Configured !", true);
const SetupFieldPage kNetPppoePass = confirmed(
    setup_text_page("Network Setup - PPPoE - Password", "PPPoE Password", pppoe_pass_now, set_pppoe_pass, 29, true),
    write_pppoe, "Configured !", true);
// Built by a lambda run once at start-up, so that the fields can be adjusted and the page still be
// const.
const SetupFieldPage kNetTos = [] {
  SetupFieldPage p = confirmed(
      setup_text_page("Network Setup - TOS", "Input TOS Value[0 ~ 255]", tos_now, set_tos_value, 20, false), nullptr,
      "Configured !", true);
  // The field is opened and drawn as text but takes its keys as a number field.
  p.run_kind = FIELD_NUM;
  p.validate = tos_valid;
  p.refusal = kRefuseTos;
  return p;
}();
const SetupFieldPage kNet8021xEnable =
    enable_page("Network Setup - 802.1X", "802.1X: Enable(1)/Disable(0)", x_enable_now, store_802_1x_enable);
const SetupFieldPage kNet8021xId = confirmed(
    setup_text_page("Network Setup - 802.1X - ID", "802.1X ID", x_id_now, set_802_1x_id, 29, false), nullptr,
    "Configured !", true);
const SetupFieldPage kNet8021xPass = confirmed(
    setup_text_page("Network Setup - 802.1X - Password", "802.1X Password", x_pass_now, set_802_1x_pass, 29, true),
    nullptr, "Configured !", true);

// The page callbacks are plain function pointers with no context argument, so each pair of key and
// part needs its own functions. For each name the macro makes name_now, name_store and the page
// itself. The trace must hold exactly one %d, which key_page fills with the key.
#define VLAN_PART(name, key, part, title, label, check, refusal, trace)                                     \
  const char* name##_now() { return vlan_part_now(key, part); }                                             \
  int name##_store(const char* t) { return store_vlan_part(key, part, t); }                                  \
  const SetupFieldPage name = vlan_page(title, label, name##_now, check, refusal, name##_store, trace);
// Part numbers follow the stored order: 0 id, 1 priority, 2 tag.
VLAN_PART(kLanId, "VLAN_LAN_PORT", 0, kLanTitle, "ID(1:off, 2~4094:on)", vlan_id_valid, kRefuseId,
          "setup_netsetup_vlan_lan_id_op(), key = %d\n")
VLAN_PART(kLanPri, "VLAN_LAN_PORT", 1, kLanTitle, "Priority(0 ~ 7)", vlan_priority_valid, kRefusePri,
          "setup_netsetup_vlan_lan_pri_op(), key = %d\n")
VLAN_PART(kLanTagBase, "VLAN_LAN_PORT", 2, kLanTitle, "Tagged(1)/Untagged(0)", vlan_tag_valid, kRefuseTag,
          "setup_netsetup_vlan_lan_pri_op(), key = %d\n")
VLAN_PART(kPcId, "VLAN_PC_PORT", 0, kPcTitle, "ID(1:off, 2~4094:on)", vlan_id_valid, kRefuseId,
          "setup_netsetup_vlan_pc_id_op(), key = %d\n")
VLAN_PART(kPcPri, "VLAN_PC_PORT", 1, kPcTitle, "Priority(0 ~ 7)", vlan_priority_valid, kRefusePri,
          "setup_netsetup_vlan_pc_pri_op(), key = %d\n")
#undef VLAN_PART
const SetupFieldPage kLanTag = [] {
  // Copies a constant that is itself filled at start-up, so this has to stay below kLanTagBase:
  // within one source file such constants are initialised in the order they are defined.
  SetupFieldPage p = kLanTagBase;
  p.comments = kLanTagComments;
  p.comment_y = kLanTagCommentY;
  p.comment_count = 3;
  return p;
}();

// The whole-text pages show the stored text as it is. Without read_vlan's defaults, a missing key
// gives an empty field and not "1 7 0".
const char* vlan_lan_now() { return setup_text_or_empty(show_vlan_lan_port()); }
const char* vlan_pc_now() { return setup_text_or_empty(show_vlan_pc_port()); }
SetupFieldPage whole_vlan(const char* title, const char* (*initial)(), int (*store)(const char*), const char* trace) {
  // All three numbers are typed at once, so the setter receives the text unmerged and
  // vlan_text_valid has to judge the complete value.
  SetupFieldPage p =
      vlan_page(title, "ID(1:off) Pri. Tag(1)/Untag(0)", initial, vlan_text_valid, kRefuseVlan, store, trace);
  p.label_x = 5;
  return p;
}
const SetupFieldPage kVlanLan =
    whole_vlan(kLanTitle, vlan_lan_now, set_vlan_lan_port, "setup_netsetup_vlan_lan_op(), key = %d\n");
const SetupFieldPage kVlanPc =
    whole_vlan(kPcTitle, vlan_pc_now, set_vlan_pc_port, "setup_netsetup_vlan_pc_op(), key = %d\n");

// ---- hand-drawn pages ----
void title(const char* t) { setup_print_title(t); }

// Key operation of the information pages: they change nothing, and keys other than END are
// ignored.
void end_to_menu(uint32_t key) {
  if (key == SETUP_KEY_END) setup_page_to_menu();
}

// A page reached from the target shell shows at once.
void show_from_shell() {
  // The page's hooks must be installed before this call. Status 1 marks a page as shown, so that
  // the draw is for the page and not for the menu.
  setup_set_status(1);
  setup_draw();
}

}  // namespace

// ---- the wizard ----
void setup_easysetup_manual_ip() { setup_page_open(&kEasyIp); }
// The wizard steps name these entry operations as next and back, so moving either way opens the
// page afresh with its stored value. The descriptions are file-level constants because
// setup_page_open keeps only their address.
void setup_easysetup_manual_subnet() { setup_page_open(&kEasySubnet); }
void setup_easysetup_manual_gateway() { setup_page_open(&kEasyGateway); }
void setup_easysetup_pppoe_id() { setup_page_open(&kEasyPppoeId); }
void setup_easysetup_pppoe_password() { setup_page_open(&kEasyPppoePass); }
void setup_easysetup_server() { setup_page_open(&kEasyServer); }
void setup_easysetup_id() { setup_page_open(&kEasyId); }
void setup_easysetup_password() { setup_page_open(&kEasyPass); }
void setup_easysetup_hotdesk_enable() { setup_page_open(&kHotdesk); }

void setup_easysetup_dhcp() {
  // Written once on opening, not in the drawing, which may run many times. The mode is therefore
  // stored even if the user leaves with END.
  write_dhcp();
  // The lambdas capture nothing, which is what lets them convert to the plain function pointers
  // setup_page_hand takes. A value shared between drawing and keys would need to live at file
  // level.
  setup_page_hand(
      [] {
        title("Setup - DHCP");
        setup_print_string(0, "DHCP Selected.");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_easysetup_server();
      });
}

void setup_easysetup_reboot() {
  // Last wizard step. The earlier pages have already stored their values, so END only skips the
  // restart and keeps the settings.
  setup_page_hand(
      [] {
        title("Easy Setup - Reboot");
        setup_page_comment("Press Enter, Reboot!");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_page_restart("[setup_easysetup_reboot_op]Esay Wizard");
      });
}

void setup_easysetup_pnp() {
  // This branch asks for no server, id or password: the mode is stored at once and OK goes
  // straight to the restart.
  write_pnp();
  setup_page_hand(
      [] {
        title("Easy Setup - PnP");
        setup_page_comment("Configured !");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_page_restart("[setup_easysetup_reboot_op]Esay Wizard(pnp)");
      });
}

// ---- system information ----
void setup_systeminformation_versioninfo() {
  setup_page_hand(
      [] {
        // One buffer serves all four lines, so each has to be printed before the next is
        // formatted. A longer text is cut at 199 characters.
        char line[200];
        title("System Information - Version Info");
        std::snprintf(line, sizeof line, "BOOT : %s", get_versioninfo_bootrom());
        setup_print_string(0, line);
        std::snprintf(line, sizeof line, "APP  : %s", get_versioninfo_sw());
        setup_print_string(1, line);
        std::snprintf(line, sizeof line, "DSP  : %s", get_versioninfo_dsp());
        setup_print_string(2, line);
        std::snprintf(line, sizeof line, "H/W  : %s", get_versioninfo_hw());
        setup_print_string(3, line);
      },
      end_to_menu);
}

void setup_systeminformation_networkinfo() {
  setup_page_hand(
      [] {
        char line[200];
        title("System Information - Network Info");
        std::snprintf(line, sizeof line, "Mode    : %s", get_netmodeinfo());
        setup_print_string(0, line);
        // A key that was never set comes back as null, which "%s" must not be given; the line then
        // ends after the colon. The keys are read again at each drawing.
        std::snprintf(line, sizeof line, "IP Addr : %s", setup_text_or_empty(sys_getenv("IPA")));
        setup_print_string(1, line);
        std::snprintf(line, sizeof line, "Netmask : %s", setup_text_or_empty(sys_getenv("SUBNET_MASK")));
        setup_print_string(2, line);
        std::snprintf(line, sizeof line, "Gateway : %s", setup_text_or_empty(sys_getenv("IPA_GATEWAY")));
        setup_print_string(3, line);
      },
      end_to_menu);
}

void setup_systeminformation_macaddressinfo() {
  setup_page_hand(
      [] {
        title("System Information - MAC Address");
        setup_print_string(0, "MAC Address");
        setup_page_comment_at(30, 75, get_macaddrinfo());
      },
      end_to_menu);
}

// ---- network ----
void setup_netsetup_manual_ip() { setup_page_open(&kNetIp); }
void setup_netsetup_manual_subnet() { setup_page_open(&kNetSubnet); }
void setup_netsetup_manual_gateway() { setup_page_open(&kNetGateway); }
void setup_netsetup_pppoe_id() { setup_page_open(&kNetPppoeId); }
void setup_netsetup_pppoe_password() { setup_page_open(&kNetPppoePass); }
void setup_netsetup_tos() { setup_page_open(&kNetTos); }
void setup_netsetup_802_1x_enable() { setup_page_open(&kNet8021xEnable); }
void setup_netsetup_802_1x_id() { setup_page_open(&kNet8021xId); }
void setup_netsetup_802_1x_pass() { setup_page_open(&kNet8021xPass); }
void setup_netsetup_vlan_lan_id() { setup_page_open(&kLanId); }
void setup_netsetup_vlan_lan_pri() { setup_page_open(&kLanPri); }
void setup_netsetup_vlan_lan_tag() { setup_page_open(&kLanTag); }
void setup_netsetup_vlan_pc_id() { setup_page_open(&kPcId); }
void setup_netsetup_vlan_pc_pri() { setup_page_open(&kPcPri); }

void setup_netsetup_dhcp() {
  // DHCP needs no value from the user, so opening the page is what stores it. OK and END both
  // return to the menu; OK also draws the comment there.
  write_dhcp();
  setup_page_hand(
      [] {
        title("Network Setup - DHCP");
        setup_page_comment("Configured !");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END) setup_page_to_menu();
        else if (key == SETUP_KEY_OK) setup_page_confirm("Configured !", false);
      });
}

void setup_netsetup_vlan_pc_tag() {
  // There is no tag to choose for the PC port, so this page stores nothing and only shows a
  // notice.
  setup_page_hand(
      [] {
        // Printed directly and not through title, to start at x 3 as the other VLAN pages do.
        c_printf(3, 10, g_tfColor, g_tbColor, "%s", kPcTitle);
        setup_page_comment_at(10, 90, "PC port only operates in the ");
        setup_page_comment_at(10, 115, "untagged mode. Press End key");
      },
      [](uint32_t key) {
        if (key == SETUP_KEY_END || key == SETUP_KEY_OK) setup_page_to_menu();
      });
}

void setup_netsetup_vlan_lan() {
  // The open installs the hooks that the draw in show_from_shell relies on, so the order matters.
  setup_page_open(&kVlanLan);
  show_from_shell();
}
void setup_netsetup_vlan_pc() {
  setup_page_open(&kVlanPc);
  show_from_shell();
}
