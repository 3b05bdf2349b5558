// Registration of the settings commands' platform services and of the
// platform's target-shell aids.
#include "pform/application/main/platform_shell.h"

#include "mxp.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/shell_settings.h"
#include "target/shell.h"

namespace {

// The settings reach the network set-up through the platform's door: the
// link word, and the MAC address, which until the network set-up has started
// is the boot environment's HWA_0.
uint32_t net_link_status(int verbose) { return platform_net().eimLinkConfigShow(verbose); }
// The door's entry can be called at any time, since before registration it returns -1. The boot
// environment is therefore also the fallback when a running network set-up reports a failure, and
// the result is then that of env_mac_address.
int net_mac_address(uint8_t* out) {
  return platform_net().hwu_get_mac_address(out) == 0 ? 0 : env_mac_address(out);
}

}  // namespace

// A slot of 0 holds no registered key and is skipped, as with the reserved ones. The call
// manager's CM, IAP and Mirel keys are not in this array and keep their level, as do the block's
// trace_level and the record's spylevel.
void platform_set_trace_level(int level) {
  for (int i = 0; i < MCB_SPY_COUNT; ++i)
    if (main_mcb.spy[i]) XspySetLevel(main_mcb.spy[i], level);
}

// Both service tables are registered before settings_shell_init, so they are in place when the
// settings commands are set up.
void platform_shell_init() {
  // The volume array is passed as a pointer to its first element, so the commands reach the live
  // values of channel 0 in main_mcb and not a copy.
  shell_platform_services s = {platform_set_trace_level, main_mcb.ccb[0].volume};
  shell_register_platform(&s);
  prov_network_services n = {net_link_status, net_mac_address, nullptr};
  prov_register_network(&n);
  settings_shell_init();

  using sim::shell_add_symbol;
  // boot-menu state, the PBX's TOS setting, voice_close
  shell_add_symbol("menu_get_state", &menu_get_state);
  // The name text and the function are separate arguments: renaming a function leaves its shell
  // name unchanged unless the text is edited too.
  shell_add_symbol("menu_set_state", &menu_set_state);
  shell_add_symbol("Char_param_clear", &Char_param_clear);
  shell_add_symbol("confirm_key", &confirm_key);
  shell_add_symbol("dialpad_key", &dialpad_key);
  shell_add_symbol("numberpad_key", &numberpad_key);
  shell_add_symbol("voice_close", &voice_close);
  // Writes both TOS_VALUE and the block's byte, so a value set from the shell is read back at the
  // next start.
  shell_add_symbol("q_cm_msg_qos_set", &q_cm_msg_qos_set);
  // SRTP aids
  shell_add_symbol("gen_master_key", &gen_master_key);
  shell_add_symbol("rtp_set_media_signal", &rtp_set_media_signal);
  shell_add_symbol("rtp_get_media_signal", &rtp_get_media_signal);
  // Acts on the block's srtp_on flag directly, with no key or algorithm set along with it.
  shell_add_symbol("test_srtp_enable", &test_srtp_enable);
  shell_add_symbol("test_srtp_disable", &test_srtp_disable);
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
  // The spelling is part of the name registered with the shell, so correcting it here would change
  // what has to be typed.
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
