// The pages of the set-up menu of boot mode 2: the Easy Setup wizard, the
// idle mode, the system information, the network settings (addresses,
// PPPoE, TOS, 802.1X, VLAN), the add-on module's network set-up through the
// call manager, the upgrade from a TFTP server, the four server sets, the
// factory reset and the restart. Each entry operation opens its page; the
// settings go through the accessors and checks of the boot settings and
// take effect at the next start.
#pragma once
#include <cstdint>

// Registers every page under its name in the menu tree.
void setup_pages_init();

// ---- the wizard, information and network ----
void setup_easysetup_manual_ip();
void setup_easysetup_manual_subnet();
void setup_easysetup_manual_gateway();
void setup_easysetup_dhcp();
void setup_easysetup_pppoe_id();
void setup_easysetup_pppoe_password();
void setup_easysetup_server();
void setup_easysetup_id();
void setup_easysetup_password();
void setup_easysetup_reboot();
void setup_easysetup_pnp();
void setup_easysetup_hotdesk_enable();
void setup_systeminformation_versioninfo();
void setup_systeminformation_networkinfo();
void setup_systeminformation_macaddressinfo();
void setup_netsetup_manual_ip();
void setup_netsetup_manual_subnet();
void setup_netsetup_manual_gateway();
void setup_netsetup_dhcp();
void setup_netsetup_pppoe_id();
void setup_netsetup_pppoe_password();
void setup_netsetup_tos();
void setup_netsetup_802_1x_enable();
void setup_netsetup_802_1x_id();
void setup_netsetup_802_1x_pass();
void setup_netsetup_vlan_lan_id();
void setup_netsetup_vlan_lan_pri();
void setup_netsetup_vlan_lan_tag();
void setup_netsetup_vlan_pc_id();
void setup_netsetup_vlan_pc_pri();
void setup_netsetup_vlan_pc_tag();
// Reached only from the target shell: the whole VLAN text of a port.
void setup_netsetup_vlan_lan();
void setup_netsetup_vlan_pc();

// ---- the add-on module, upgrade, servers, reset and restart ----
void setup_ip_aom_manual_ip();
void setup_ip_aom_manual_subnet();
void setup_ip_aom_manual_gateway();
void setup_ip_aom_dhcp();
void setup_ip_aom_server();
void setup_ip_aom_id();
void setup_ip_aom_password();
void setup_ip_aom_port();
void setup_ip_aom_ready();
void setup_ip_aom_waiting();
void setup_ip_aom_complete();
void setup_ip_aom_noanswer();
void setup_ip_aom_fail();
void setup_loadupgrade_tftpserversetup();
void setup_loadupgrade_upgradestart();
void setup_systemserversetup_server();
void setup_systemserversetup_id();
void setup_systemserversetup_password();
void change_current_server();  // target-shell aid
void setup_factoryreset();
void setup_reboot();

// The add-on module's settings, filled page by page.
struct IpAomInfoSet {
  uint8_t mode;  // 1 DHCP, 0 manual addresses
  uint8_t reserved;
  char address[16];
  char netmask[16];
  char gateway[16];
  char server[16];
  char id[16];
  char password[8];
  char port[9];
};
extern IpAomInfoSet g_IpAomInfoSet;
// 1 once the applications have been started for the add-on module's set-up
// (their start-up then leaves the graphical task out).
extern volatile uint32_t is_aom_setup_start;

constexpr int AOM_SETUP_MSG_LEN = 26;
constexpr int AOM_INFO_END_LEN = 32;
constexpr int AOM_ITEMS = 7;  // address, netmask, gateway, server, id, password, port
// One set-up message of an item (0..6) into 26 bytes.
void make_aom_setup_msg(const IpAomInfoSet& info, int item, uint8_t* out);
// The end message AOM_INFO_END (32 bytes).
void make_aom_info_end(uint8_t* out);
// The longest wait for the call manager's answer after the last message.
constexpr int AOM_ANSWER_WAIT_SECONDS = 30;

// What the add-on module's set-up takes from the layers above: the start of
// the applications (which bring up the call manager that talks to the
// module). The application side registers it when the bring-up starts it;
// until then the set-up says so on the console and waits for an answer all
// the same (none comes: "no answer" after the bound).
struct setup_aom_services {
  void (*start_applications)();
};
void setup_register_aom(const setup_aom_services* services);
