// Registration of the settings commands' platform services and of the
// target-shell aids. The accessors that return a password are not put on the
// target shell, which prints every text result.
#include "pform/application/main/platform_shell.h"

#include "mxp.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/prov/shell_settings.h"
#include "target/shell.h"

void platform_set_trace_level(int level) {
  for (int i = 0; i < MCB_SPY_COUNT; ++i)
    if (main_mcb.spy[i]) XspySetLevel(main_mcb.spy[i], level);
}

void platform_shell_init() {
  shell_platform_services s = {platform_set_trace_level, main_mcb.ccb[0].volume};
  shell_register_platform(&s);

  using sim::shell_add_symbol;
  // boot-menu state, accessors (not those of passwords), validators, slots
  shell_add_symbol("menu_get_state", &menu_get_state);
  shell_add_symbol("menu_set_state", &menu_set_state);
  shell_add_symbol("Char_param_clear", &Char_param_clear);
  shell_add_symbol("confirm_key", &confirm_key);
  shell_add_symbol("dialpad_key", &dialpad_key);
  shell_add_symbol("numberpad_key", &numberpad_key);
  shell_add_symbol("voice_close", &voice_close);
  shell_add_symbol("show_ip_addr", &show_ip_addr);
  shell_add_symbol("set_ip_addr", &set_ip_addr);
  shell_add_symbol("show_netmask", &show_netmask);
  shell_add_symbol("set_netmask", &set_netmask);
  shell_add_symbol("show_gateway", &show_gateway);
  shell_add_symbol("set_gateway", &set_gateway);
  shell_add_symbol("show_system_ip", &show_system_ip);
  shell_add_symbol("set_system_ip", &set_system_ip);
  shell_add_symbol("show_phone_id", &show_phone_id);
  shell_add_symbol("set_phone_id", &set_phone_id);
  shell_add_symbol("set_phone_pass", &set_phone_pass);
  shell_add_symbol("show_pppoe_id", &show_pppoe_id);
  shell_add_symbol("set_pppoe_id", &set_pppoe_id);
  shell_add_symbol("set_pppoe_pass", &set_pppoe_pass);
  shell_add_symbol("show_802_1x_Enable", &show_802_1x_Enable);
  shell_add_symbol("set_802_1x_Enable", &set_802_1x_Enable);
  shell_add_symbol("show_802_1x_id", &show_802_1x_id);
  shell_add_symbol("set_802_1x_id", &set_802_1x_id);
  shell_add_symbol("set_802_1x_pass", &set_802_1x_pass);
  shell_add_symbol("show_vlan_lan_port", &show_vlan_lan_port);
  shell_add_symbol("set_vlan_lan_port", &set_vlan_lan_port);
  shell_add_symbol("show_vlan_pc_port", &show_vlan_pc_port);
  shell_add_symbol("set_vlan_pc_port", &set_vlan_pc_port);
  shell_add_symbol("show_tos_value", &show_tos_value);
  shell_add_symbol("set_tos_value", &set_tos_value);
  shell_add_symbol("show_tftpsrver_ip", &show_tftpsrver_ip);
  shell_add_symbol("set_tftpsrver_ip", &set_tftpsrver_ip);
  shell_add_symbol("show_hotdesk_Enable", &show_hotdesk_Enable);
  shell_add_symbol("set_hotdesk_Enable", &set_hotdesk_Enable);
  shell_add_symbol("ip_valid", &ip_valid);
  shell_add_symbol("ip_check", &ip_check);
  shell_add_symbol("vlan_valid", &vlan_valid);
  shell_add_symbol("vlan_id_valid", &vlan_id_valid);
  shell_add_symbol("vlan_priority_valid", &vlan_priority_valid);
  shell_add_symbol("vlan_tag_valid", &vlan_tag_valid);
  shell_add_symbol("tos_valid", &tos_valid);
  shell_add_symbol("aom_port_valid", &aom_port_valid);
  shell_add_symbol("menu_factory_reset", &menu_factory_reset);
  shell_add_symbol("get_current_server_index", &get_current_server_index);
  shell_add_symbol("save_current_server_index", &save_current_server_index);
  shell_add_symbol("next_server_check", &next_server_check);
  shell_add_symbol("q_cm_msg_qos_set", &q_cm_msg_qos_set);
  // SRTP aids and the flash upload
  shell_add_symbol("gen_master_key", &gen_master_key);
  shell_add_symbol("rtp_set_media_signal", &rtp_set_media_signal);
  shell_add_symbol("rtp_get_media_signal", &rtp_get_media_signal);
  shell_add_symbol("test_srtp_enable", &test_srtp_enable);
  shell_add_symbol("test_srtp_disable", &test_srtp_disable);
  shell_add_symbol("Fread", &Fread);
  shell_add_symbol("fread_set_enable", &fread_set_enable);
  // test aids and call counters
  shell_add_symbol("drn_autotest", &drn_autotest);
  shell_add_symbol("drn_test_start", &drn_test_start);
  shell_add_symbol("drn_memory_test", &drn_memory_test);
  shell_add_symbol("lcs_ready", &lcs_ready);
  shell_add_symbol("lcs_send_message", &lcs_send_message);
  shell_add_symbol("drn_msg_test", &drn_msg_test);
  shell_add_symbol("test_call", &test_call);
  shell_add_symbol("init_test_mem", &init_test_mem);
  shell_add_symbol("memchk_begin", &memchk_begin);
  shell_add_symbol("memchk_end", &memchk_end);
  shell_add_symbol("increse_total_call", &increse_total_call);
  shell_add_symbol("show_total_call", &show_total_call);
  shell_add_symbol("increse_tx_call", &increse_tx_call);
  shell_add_symbol("show_tx_call", &show_tx_call);
  shell_add_symbol("clear_tx_call", &clear_tx_call);
  shell_add_symbol("set_tx_call", &set_tx_call);
  shell_add_symbol("clear_total_call", &clear_total_call);
  shell_add_symbol("set_total_call", &set_total_call);
  shell_add_symbol("autocall_ready", &autocall_ready);
}
