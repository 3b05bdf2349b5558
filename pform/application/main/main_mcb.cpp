// The platform control block and its start-up defaults: app_initialize_main
// fills main_mcb from the boot environment, writing the default of every key
// the platform and the call manager need when it is missing, registers the
// platform's trace keys and shell commands, and chooses the active server.
#include "pform/application/main/main_mcb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/main/platform_shell.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/shell_settings.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "pform/application/main/uiu_services.h"
#include "vx_io.h"

// The code builds one global control block at start-up and then serves it through small getters
// and setters. Boot-environment keys go through one helper that writes a default for a missing key
// but hands back what was read before, so some steps supply the default themselves or read the key
// again. Order matters: the block is cleared first, defaults are written before the alternative
// servers are judged, and the active server's address, extension and password are copied last,
// over the values taken earlier. The accessors touch the same block without a lock, and the text
// getters that read it return pointers into it.
main_mcb_t main_mcb;
volatile uint32_t multi_server_support = 0;

namespace {

// One level serves three places: each trace key's registration, the configuration record's
// spylevel and the block's trace_level.
constexpr uint16_t kTraceLevel = 6;

// A key as it was read: present or not, and a copy of its text (the
// environment's own text may move at the next write).
struct Read {
  // Keeps a missing key apart from one that is present with empty text, which the value alone
  // could not show.
  bool present;
  std::string value;
};

// The text is copied at once, so a caller may go on to sys_setenv and still use the value it read.
Read read_env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? Read{true, v} : Read{false, ""};
}

// kMissingOrUnknown also replaces the literal text "unknown", while kMissing leaves that text
// alone.
enum When { kMissing, kMissingOrUnknown };

// Reads a key and writes its default when it is missing (or, where asked,
// reads "unknown"); returns the key as it was read before.
Read take(const char* key, When when, const char* def) {
  // The read comes before the write, so on a first start the result has present false and an empty
  // value although the environment now holds the default. A caller that needs the default must
  // supply it or read the key again.
  Read r = read_env(key);
  if (!r.present || (when == kMissingOrUnknown && r.value == "unknown")) {
    vx::printf("[BOOTMSG] Parameter empty : %s\n", key);
    sys_setenv(key, def);
  }
  return r;
}

void copy_text(char* dst, size_t size, const std::string& src) {
  std::snprintf(dst, size, "%s", src.c_str());
}

// A null source gives an empty string, so passing null clears the field.
void copy_text(char* dst, size_t size, const char* src) {
  std::snprintf(dst, size, "%s", src ? src : "");
}

// "id priority tag" of a VLAN key into the LAN-to-CPU or LAN-to-PC fields.
void take_vlan(const char* key, const char* id_key, const char* tag_key, const char* shown, const char* title,
               uint16_t& id, uint8_t& pri, uint32_t& tag) {
  Read r = take(key, kMissing, "1 7 0");
  // With the key missing the fields keep what the caller put there; the default just written is
  // read at the next start.
  if (!r.present) return;
  vx::printf("%s = %s\n", shown, r.value.c_str());
  // The fields' present values are loaded first, so a short text changes just the numbers it has:
  // "100" sets the id and leaves priority and tag as they were.
  int i = id, p = pri, t = (int)tag;
  std::sscanf(r.value.c_str(), "%d %d %d", &i, &p, &t);
  // With "100 5 1" in VLAN_LAN_PORT the id becomes 100, the priority 5 and the tag 1; then
  // VLAN_ID_LAN2VIRT is written as "100" and VLAN_TAG_LAN2VIRT as "1".
  id = (uint16_t)i;
  pri = (uint8_t)p;
  tag = (uint32_t)t;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", (int)id);
  // The separate id and tag keys are rewritten from the combined key at each start where it is
  // present, so a value set in them by hand does not last. The priority has no key of its own
  // here.
  sys_setenv(id_key, buf);
  std::snprintf(buf, sizeof buf, "%d", (int)tag);
  sys_setenv(tag_key, buf);
  vx::printf("[VLAN of %s] id = %d, pri = %d, tag = %d\n", title, (int)id, (int)pri, (int)tag);
}

// A missing key counts as STATIC, matching the default written for it. The comparison is exact, so
// "dhcp" in small letters gives 0, as any other text does.
uint8_t network_mode_code(const Read& r) {
  if (!r.present || r.value == "STATIC") return 1;
  if (r.value == "DHCP") return 2;
  if (r.value == "PPPD") return 3;
  if (r.value == "PPPS") return 4;
  return 0;
}

// The "dsp" command, served by the voice subsystem once it registered.
int dsp_shell_command(int argc, char** argv) { return platform_voice().dsp_cmd_proc(argc, argv); }

// Returns the key that the trace table gave; the caller stores it in the block or passes it on to
// the call manager.
int register_spy(const char* name) { return gg_spy_table_add_entry(name, kTraceLevel); }

// the settings shell's key command reports through the user-interface unit
int report_key_down(uint32_t key) { return platform_uiu().key_down(key); }
int report_hook(uint32_t off_hook) { return platform_uiu().hook(off_hook); }

// A missing key and an empty one both come back as "". Use read_env where the difference matters.
std::string env_text(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "";
}

}  // namespace

// Changes the block alone: neither the environment keys nor current_server_index are written.
// Longer texts are cut to 15, 15 and 19 characters, and a null one empties its field.
void main_take_server(const char* address, const char* extension, const char* password) {
  copy_text(main_mcb.system_ip, sizeof main_mcb.system_ip, address);
  copy_text(main_mcb.phone_id, sizeof main_mcb.phone_id, extension);
  copy_text(main_mcb.phone_pass, sizeof main_mcb.phone_pass, password);
}

// The whole block is cleared with memset, so a second call would also wipe the live state, such as
// link flags, timers and PPP addresses. For the same reason the block's members must stay plain
// data, with no strings or other objects that have constructors.
main_mcb_t* app_initialize_main() {
  main_mcb_t& m = main_mcb;
  // 1. a clean block
  std::memset(&m, 0, sizeof m);
  // Must follow the memset, which would clear the pointer. It may be null, and its users in this
  // code test for that.
  m.config_record = appConfig_get_config_record();
  m.ccb[0].dsp_status = 0;
  // Set apart from the memset because its zero would read as a key and not as "none".
  m.last_released_key = 255;
  m.srtp_on = 0;
  m.srtp_key_index = 0;
  m.dtmf_use = 0;

  setting_register_server_sink(main_take_server);

  // 2. the platform's trace level
  if (m.config_record) m.config_record->spylevel = (uint8_t)kTraceLevel;
  m.trace_level = kTraceLevel;

  // 3. trace keys
  m.spy[MCB_SPY_UIU] = (uint16_t)register_spy("UIU");
  // The slot comes from the enum and not from the order of registration: SM is registered second
  // but sits in slot 0. Slots that get no key here stay 0, and platform_set_trace_level skips
  // them.
  m.spy[MCB_SPY_SM] = (uint16_t)register_spy("SM");
  m.spy[MCB_SPY_DSP] = (uint16_t)register_spy("DSP");
  m.spy[MCB_SPY_DSPTONE] = (uint16_t)register_spy("DSPTONE");
  m.spy[MCB_SPY_RTP] = (uint16_t)register_spy("RTP");
  m.spy[MCB_SPY_DHCPC] = (uint16_t)register_spy("DHCPC");
  m.spy[MCB_SPY_DHCPS] = (uint16_t)register_spy("DHCPS");
  m.spy[MCB_SPY_PROV] = (uint16_t)register_spy("PROV");
  m.spy[MCB_SPY_UPGR] = (uint16_t)register_spy("UPGR");
  // These keys have no slot in the block. They are held in locals so that CM and IAP are
  // registered before Mirel, then handed on together to the call manager's sink.
  int cm_key = register_spy("CM");
  int iap_key = register_spy("IAP");
  main_set_cm_trace_keys(cm_key, iap_key, register_spy("Mirel"));
  m.spy[MCB_SPY_LED] = (uint16_t)register_spy("LED");

  // 4. shell commands
  gg_add_cmd("show", show_cmd_proc, "Show Command");
  gg_add_cmd("set", set_cmd_proc, "Set  Command");
  platform_shell_init();
  gg_add_cmd("dsp", dsp_shell_command, "DSP Command");
  sw_upgrade_init();
  sendkey_register_reports(report_key_down, report_hook);
  send_key_cmd_init();

  // 5. the boot mode
  m.boot_mode = BOOT_KEY;

  // 6. the boot-environment keys, in order
  main_network_block& n = m.network;
  // Uses the value read before the default was written; network_mode_code turns a missing key into
  // 1, so the first start already runs as STATIC.
  n.network_mode = network_mode_code(take("NETWORK_MODE", kMissing, "STATIC"));
  // Only the exact text "TRUE" enables it; a missing key reads as empty and gives 0, in line with
  // its default.
  n.pnp_enable = take("PNP_ENABLE", kMissing, "FALSE").value == "TRUE" ? 1 : 0;
  // The default here is itself "unknown", so kMissing is the right choice: the other mode would
  // write the key again at every start.
  take("ADSL_ID", kMissing, "unknown");
  take("ADSL_PASS", kMissing, "unknown");
  take("DNS1", kMissing, "0.0.0.0");
  take("DNS2", kMissing, "0.0.0.0");
  take("VLAN_ID_LAN2VIRT", kMissing, "1");
  // The id and tag set here are starting values for take_vlan below, which replaces them from
  // VLAN_LAN_PORT when that key is present. The text of VLAN_ID_LAN2VIRT is not read into the
  // block.
  n.vlan_cpu_id = 1;
  take("VLAN_TAG_LAN2VIRT", kMissing, "1");
  n.vlan_cpu_tag = 0;
  take("VLAN_ID_LAN2PC", kMissing, "1");
  n.vlan_pc_id = 1;
  take("VLAN_TAG_LAN2PC", kMissing, "1");
  n.vlan_pc_tag = 0;
  take_vlan("VLAN_LAN_PORT", "VLAN_ID_LAN2VIRT", "VLAN_TAG_LAN2VIRT", "lan vlan", "VIRT", n.vlan_cpu_id,
            n.vlan_cpu_pri, n.vlan_cpu_tag);
  take_vlan("VLAN_PC_PORT", "VLAN_ID_LAN2PC", "VLAN_TAG_LAN2PC", "pc vlan", "PC", n.vlan_pc_id, n.vlan_pc_pri,
            n.vlan_pc_tag);
  Read tos = take("TOS_VALUE", kMissing, "30");
  if (tos.present) {
    n.tos_value = (uint8_t)std::atoi(tos.value.c_str());
    vx::printf("tos = %d\n", (int)n.tos_value);
  } else {
    // take returned no text for the missing key, so the default must be set here too; atoi of the
    // empty text would give 0.
    n.tos_value = 30;
  }
  n.dot1x_enable = take("8021X_ENABLE", kMissing, "FALSE").value == "TRUE" ? 1 : 0;
  copy_text(n.dot1x_id, sizeof n.dot1x_id, take("8021X_ID", kMissingOrUnknown, "0").value);
  copy_text(n.dot1x_password, sizeof n.dot1x_password, take("8021X_PWD", kMissingOrUnknown, "0").value);
  copy_text(m.system_ip, sizeof m.system_ip, take("SYSTEM_IP", kMissingOrUnknown, "192.168.100.10").value);
  copy_text(m.phone_id, sizeof m.phone_id, take("PHONE_ID", kMissingOrUnknown, "1000").value);
  copy_text(m.phone_pass, sizeof m.phone_pass, take("PHONE_PASS", kMissingOrUnknown, app_default_phone_pass).value);
  // The result is dropped from here on for keys that just need to exist; SELF_REGIST is read again
  // in step 8.
  take("TRAP_IP", kMissingOrUnknown, "192.168.100.20");
  take("BELL_INDEX", kMissingOrUnknown, "0");
  take("SELF_REGIST", kMissingOrUnknown, "FALSE");
  if (!read_env("HOTDESK_MODE").present) {
    vx::printf("[BOOTMSG] Parameter empty Hotdesk off\n");
    sys_setenv("HOTDESK_MODE", "0");
  }
  take("HOTDESK_ID", kMissing, "0");
  take("HOTDESK_PW", kMissing, "0");
  take("HOTDESK_LAN_CHANGE", kMissing, "0");
  // The first server uses the keys without a number, so the numbered slots start at 2. The longest
  // name, "PHONE_PASS_4", takes 13 bytes with its zero and fits the buffer.
  for (int s = 2; s <= 4; ++s) {
    char key[16];
    std::snprintf(key, sizeof key, "SYSTEM_IP_%d", s);
    take(key, kMissingOrUnknown, "0.0.0.0");
    std::snprintf(key, sizeof key, "PHONE_ID_%d", s);
    take(key, kMissingOrUnknown, "1000");
    std::snprintf(key, sizeof key, "PHONE_PASS_%d", s);
    take(key, kMissingOrUnknown, app_default_phone_pass);
  }
  take("CURRENT_SVR", kMissingOrUnknown, "1");
  std::string current_svr = env_text("CURRENT_SVR");  // read again after writing

  // 7. alternative servers
  multi_server_support = 0;
  for (const char* key : {"SYSTEM_IP_2", "SYSTEM_IP_3", "SYSTEM_IP_4"})
    if (env_text(key) != "0.0.0.0") multi_server_support = 1;

  // 8. a restart the call manager asked for keeps its server
  if (env_text("SELF_REGIST") == "TRUE") {
    vx::printf("self restart case!!!\n");
    // Without a self restart, current_server_index keeps the value it already had, and CURRENT_SVR
    // is not used to choose the server.
    current_server_index = (uint32_t)std::atoi(current_svr.c_str());
  }

  // 9. the active server
  uint32_t s = current_server_index;
  // With index 3 the block takes SYSTEM_IP_3, PHONE_ID_3 and PHONE_PASS_3. Any index outside 2 to
  // 4, such as 0 or 1, falls back to the keys without a number.
  if (s >= 2 && s <= 4) {
    char key[16];
    std::snprintf(key, sizeof key, "SYSTEM_IP_%u", (unsigned)s);
    copy_text(m.system_ip, sizeof m.system_ip, env_text(key));
    std::snprintf(key, sizeof key, "PHONE_ID_%u", (unsigned)s);
    copy_text(m.phone_id, sizeof m.phone_id, env_text(key));
    std::snprintf(key, sizeof key, "PHONE_PASS_%u", (unsigned)s);
    copy_text(m.phone_pass, sizeof m.phone_pass, env_text(key));
  } else {
    // Read again from the environment, so a default written in step 6 reaches the block now, where
    // the first copy had the empty or "unknown" text.
    copy_text(m.system_ip, sizeof m.system_ip, env_text("SYSTEM_IP"));
    copy_text(m.phone_id, sizeof m.phone_id, env_text("PHONE_ID"));
    copy_text(m.phone_pass, sizeof m.phone_pass, env_text("PHONE_PASS"));
  }
  return &m;
}

// ------------------------------------------------------------ accessors

main_mcb_t* app_get_appmain_mcb() { return &main_mcb; }

void ppp_set_ifName(const char* name) { copy_text(main_mcb.ppp_if_name, sizeof main_mcb.ppp_if_name, name); }
// An interface name that is not set gives null and not an empty string, so callers must test for
// it.
const char* ppp_get_ifName() { return main_mcb.ppp_if_name[0] ? main_mcb.ppp_if_name : nullptr; }

void ppp_set_localAddr(const char* t) { copy_text(main_mcb.ppp_local_addr, sizeof main_mcb.ppp_local_addr, t); }
// Prints at each call, and the pointer returned leads into the block, so a later ppp_set_localAddr
// changes the text under a caller that kept it.
const char* ppp_get_localAddr() {
  vx::printf("PPP: Local Address : %s\n", main_mcb.ppp_local_addr);
  return main_mcb.ppp_local_addr;
}

void ppp_set_remoteAddr(const char* t) { copy_text(main_mcb.ppp_remote_addr, sizeof main_mcb.ppp_remote_addr, t); }
const char* ppp_get_remoteAddr() {
  vx::printf("PPP: Remote Address : %s\n", main_mcb.ppp_remote_addr);
  return main_mcb.ppp_remote_addr;
}

void ppp_set_dns1(const char* t) { copy_text(main_mcb.ppp_dns1, sizeof main_mcb.ppp_dns1, t); }
void ppp_set_dns2(const char* t) { copy_text(main_mcb.ppp_dns2, sizeof main_mcb.ppp_dns2, t); }

void ppp_set_reboot_flag(uint32_t flag) {
  // Stored before the message is sent, so a receiver that reads the flag back finds the new value.
  // The message goes out for a flag of 0 as well.
  main_mcb.ppp_reboot = flag;
  cm_send_to_network_message(NETWORK_EVENT_IP_CHANGED, 0, 0, nullptr);
}
uint32_t ppp_get_reboot_flag() { return main_mcb.ppp_reboot; }

const char* app_get_system_ip() { return main_mcb.system_ip; }
const char* app_get_phone_id() { return main_mcb.phone_id; }

const char* app_get_phone_ver() {
  // One static buffer serves all calls: the next call overwrites the text, so copy it if it must
  // last.
  static char version[64];
  std::string index = env_text("IMAGE_INDEX");
  // Just the index "1" selects IMAGE1_VER; a missing IMAGE_INDEX reads as "" and so selects
  // IMAGE2_VER. A missing version key gives an empty string.
  copy_text(version, sizeof version, env_text(index != "1" ? "IMAGE2_VER" : "IMAGE1_VER"));
  return version;
}

uint32_t app_get_network_mode() { return main_mcb.network.network_mode; }
uint32_t app_get_pnp_enable() { return main_mcb.network.pnp_enable; }
int get_rtpspykey() { return main_mcb.spy[MCB_SPY_RTP]; }
// Returns the same constant that start-up puts in boot_mode, so it does not depend on the block
// being built.
uint32_t get_bootMode() { return BOOT_KEY; }

// Reads the live configuration record and not the block's trace_level; with no record the answer
// is 0.
uint32_t get_sys_spy_level() { return main_mcb.config_record ? main_mcb.config_record->spylevel : 0; }
uint32_t get_ipsec_enable() { return main_mcb.config_record ? main_mcb.config_record->ipsec : 0; }

uint32_t is_rtp_run() { return main_mcb.rtp_running; }
uint32_t get_current_rtp_status() { return main_mcb.rtp_running; }
uint32_t get_hook_status() { return main_mcb.hook_status; }
uint32_t get_speaker_status() { return main_mcb.speaker; }
void set_speaker_status(uint32_t v) { main_mcb.speaker = v; }
uint32_t get_headset_use_spk_status() { return main_mcb.headset_speaker; }
void set_headset_use_spk_status(uint32_t v) { main_mcb.headset_speaker = v; }
void set_dtmf_use(uint32_t v) { main_mcb.dtmf_use = (uint8_t)v; }
void set_srtp_onoff(uint32_t v) { main_mcb.srtp_on = v; }
void set_srtp_master_key(uint32_t v) { main_mcb.srtp_key_index = (uint8_t)v; }
// The remote side's algorithm comes first; both are narrowed to one byte.
void set_srtp_algorithm(uint32_t remote, uint32_t local) {
  main_mcb.srtp_remote_algo = (uint8_t)remote;
  main_mcb.srtp_local_algo = (uint8_t)local;
}
// Writes the same flag as set_srtp_onoff, so whichever of them ran last decides.
void test_srtp_enable() { main_mcb.srtp_on = 1; }
void test_srtp_disable() { main_mcb.srtp_on = 0; }
