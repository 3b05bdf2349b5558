// The shell's show and set commands for the groups net, sys, coding and kp.
// Every set checks its value before it changes anything and ends with a
// store of the configuration record; every show repairs what it finds
// missing or out of range by writing the default. Passwords are shown as
// eight asterisks when set and are never echoed.
#include "pform/application/prov/shell_settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "mxp.h"
#include "pform/application/prov/appconfig.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/setting_validate.h"
#include "target/shell.h"

namespace {

// Fixed at eight characters, so the display does not tell how long the password is.
constexpr const char* kMask = "********";
constexpr int kVolumes = 8;

// ---- what the platform registered ----
int g_send_log = 0;
int g_save_log = 1;
uint16_t g_volumes[kVolumes];
// Holds pointers, so a set command writes the registered variables directly and a show reads their
// live values. The registration functions put this module's own variables in place of a null flag
// or volume pointer, so those three are used without a test; set_trace_level may be null.
struct Platform {
  void (*set_trace_level)(int level);
  int* send_log_flag;
  int* save_log_flag;
  uint16_t* kp_volumes;
};
Platform g_platform = {nullptr, &g_send_log, &g_save_log, g_volumes};

void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out(const char* fmt, ...) {
  // Longer output is cut to 511 characters by vsnprintf. Values typed by the user have to come in
  // as arguments of %s, not as fmt, or a percent sign in them would be read as a format.
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  XdbgPutS(line);
}

// Unlike env_default, this leaves a missing key missing.
const char* env_or(const char* key, const char* fallback) {
  const char* v = sys_getenv(key);
  return v ? v : fallback;
}

// The key's value; when missing, the default is written first.
const char* env_default(const char* key, const char* fallback) {
  const char* v = sys_getenv(key);
  if (v) return v;
  sys_setenv(key, fallback);
  // Read again so that the caller sees the stored text; if the write failed, the fallback itself
  // is returned.
  v = sys_getenv(key);
  return v ? v : fallback;
}

// A whole decimal number (digits only, at most 9 of them); false otherwise.
bool whole_number(const char* text, long* value) {
  // Nine digits stop at 999999999, which fits a 32-bit long, so strtol cannot overflow. A sign is
  // no digit, so callers need no test for negative numbers; null is refused here too, so they can
  // pass a missing argument straight in.
  if (!text || !*text || std::strlen(text) > 9) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  *value = std::strtol(text, nullptr, 10);
  return true;
}

bool hex12(const char* t) {
  if (std::strlen(t) != 12) return false;
  for (const char* p = t; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'))) return false;
  return true;
}

bool equals_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The text must be shorter than size: the cleared bytes after it are its terminator, and they also
// remove the tail of a longer earlier value. network_cmd_set checks the length first.
void copy_field(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::strlen(text));
}

// A stored-and-done set: the record, then "OK".
int stored() {
  appConfigStore();
  out("OK\n");
  return 0;
}

int refused(const char* line) {
  out("%s", line);
  return -1;
}

// A reference to the shared record itself: an assignment changes it in memory at once, and the
// stored() that follows saves it.
gw_config_record& rec() { return *appConfig_get_config_record(); }

// ---- net ----

const char* const kNetUsage[] = {
    " set net    mac            [xxxxxxxxxxxx]    (Mac Address\n",
    " set net    type           [nat|switch]\n",
    " set net    mode           [static|dhcp|pppd|ppps]\n",
    " set net    ip             [x.x.x.x]         (only static mode)\n",
    " set net    netmask        [x.x.x.x]         (only static mode)\n",
    " set net    gateway        [x.x.x.x]         (only static mode)\n",
    " set net    dns1           [x.x.x.x]         (ip address for DNS)\n",
    " set net    dns2           [x.x.x.x]         (ip address for DNS)\n",
    " set net    adsl_id        [string]          (PPPoE User ID)\n",
    " set net    adsl_pass      [string]          (PPPoE User Password)\n",
    " set net    web_admin_id   [string]          (WEB Admin ID)\n",
    " set net    web_admin_pw   [string]          (WEB Admin Password)\n",
    " set net    web_user_id    [string]          (WEB User ID)\n",
    " set net    web_user_pw    [string]          (WEB User Password)\n",
    " set net    ipv6           [0|off|1|on]      (IPV6)\n",
    " set net    ipsec          [0|off|1|on]      (IPSEC)\n\n",
};
// The values index both kNetUsage and the kKeys table in network_cmd_set, so the three lists must
// keep the same order: "ip" is found at 3, which is N_IP and the usage line for ip.
enum { N_MAC, N_TYPE, N_MODE, N_IP, N_MASK, N_GW, N_DNS1, N_DNS2, N_ADSL_ID, N_ADSL_PASS, N_WAI, N_WAP, N_WUI, N_WUP,
       N_IPV6, N_IPSEC };

void show_web(const char* name, const char* field, bool secret) {
  size_t n = strnlen(field, GW_WEB_FIELD);
  if (n >= GW_WEB_FIELD) return;  // a field without its terminator is not shown
  const char* v = n == 0 ? "  " : secret ? kMask : field;
  out("show net    %-15s:  %s\n", name, v);
}

// ---- sys ----

const char* const kSysKeys[] = {"BOOT_NAME",   "BOOT_SIZE",   "BOOT_VER",   "DSP_NAME",   "DSP_SIZE",
                                "DSP_VER",     "IMAGE1_NAME", "IMAGE1_SIZE", "IMAGE1_VER", "IMAGE2_NAME",
                                "IMAGE2_SIZE", "IMAGE2_VER",  "IMAGE_INDEX"};
// The same thirteen keys as kSysKeys, in display order. A new key belongs in both tables, or it
// can be set but not shown, or the reverse.
const char* const kSysShown[] = {"BOOT_NAME",  "BOOT_SIZE",   "BOOT_VER",    "DSP_NAME",   "DSP_SIZE",
                                 "DSP_VER",    "IMAGE_INDEX", "IMAGE1_NAME", "IMAGE1_SIZE", "IMAGE1_VER",
                                 "IMAGE2_NAME", "IMAGE2_SIZE", "IMAGE2_VER"};
// Indexed by spylevel, 0 to 6; a change in length must go along with the limits in system_cmd_set
// and system_cmd_show.
const char* const kSpyLevels[] = {"0-superfluous information", "1-entering function", "2-normal and expected event",
                                  "3-minor unexpected event",  "4-major unexpected event", "5-fatal error",
                                  "6-Level to turn off Spy Information"};

// ---- coding ----

const char* const kCodingUsage[] = {
    " set coding type           [codec_type<711a|711u|723_1|729_ab|726>]\n",
    " set coding ptime          [10|20|30|40]\n",
    " set coding vad            [0|off|1|on]\n",
    " set coding cng            [0|off|1|on]\n",
    " set coding ec             [0|off|1|on]\n",
    " set coding agc            [0|off|1|on]\n",
    " set coding nlp            [0|off|1|on]\n",
};

// ---- kp ----

struct KpVolume {
  const char* key;
  // Highest value accepted; the lowest is 0 for every row. It must fit uint16_t, the type the
  // value is stored in.
  long max;
  const char* line;
  const char* shown;
};
// The row number is also the index into kp_volumes, so the order is shared with the registered
// array: ring_freq is element 3 in both.
const KpVolume kKpVolumes[kVolumes] = {
    {"ring_vol", 7, " set kp     ring_vol       [numeric value]   (ring_volume:0~7)\n", "ring_vol"},
    {"hs_rx_vol", 7, " set kp     hs_rx_vol      [numeric value]   (handset_rx_volume:0~7)\n", "hs_rx_vol"},
    {"spk_rx_vol", 15, " set kp     spk_rx_vol     [numeric value]   (speaker_rx_volume:0~15)\n", "spk_rx_vol"},
    {"ring_freq", 65535, " set kp     ring_freq      [numeric value]   (ring_frequency)\n", "ring_freq"},
    {"side_vol", 7, " set kp     side_vol       [numeric value]   (side_tone_volume:0~7)\n", "side_vol"},
    {"key_vol", 7, " set kp     key_vol        [numeric value]   (key_touch_tone_volume:0~7)\n", "key_vol"},
    {"tx_vol", 7, " set kp     tx_vol         [numeric value]   (tx_volume:0~7)\n", "tx_vol"},
    {"off_ring_vol", 7, " set kp     off_ring_vol   [numeric value]   (off_hook_ring_volume:0~7)\n", "off_ring_vol"},
};

}  // namespace

// Passing null goes back to this module's own volumes and no trace function. Only the pointer
// changes: values held in the old array are not carried over. The array must have kVolumes
// elements and outlive its registration.
void shell_register_platform(const shell_platform_services* s) {
  g_platform.set_trace_level = s ? s->set_trace_level : nullptr;
  g_platform.kp_volumes = s && s->kp_volumes ? s->kp_volumes : g_volumes;
}

void shell_register_log_switches(int* send_log_flag, int* save_log_flag) {
  g_platform.send_log_flag = send_log_flag ? send_log_flag : &g_send_log;
  g_platform.save_log_flag = save_log_flag ? save_log_flag : &g_save_log;
}

// ---- dispatch ----

void show_cmd_usage() {
  out("[Show Command] \n");
  out(" show net      \n");
  out(" show sys      \n");
  out(" show coding   \n");
  out(" show kp       \n\n");
}

void set_cmd_usage() {
  out("[Set Command]\n");
  out(" set net     \n");
  out(" set sys     \n");
  out(" set coding  \n");
  out(" set kp      \n\n");
}

int show_cmd_proc(int argc, char** argv) {
  if (argc < 2 || !argv[1]) {
    show_cmd_usage();
    return 0;
  }
  const char* g = argv[1];
  if (!std::strcmp(g, "net"))
    network_cmd_show();
  else if (!std::strcmp(g, "sys"))
    system_cmd_show();
  else if (!std::strcmp(g, "coding"))
    coding_cmd_show();
  else if (!std::strcmp(g, "kp"))
    kp_cmd_show();
  else {
    out("Command not recognized\n");
    out("use 'show' command\n");
    return 0;
  }
  out("OK\n");
  return 0;
}

int set_cmd_proc(int argc, char** argv) {
  if (argc < 2 || !argv[1]) {
    set_cmd_usage();
    return 0;
  }
  const char* g = argv[1];
  // "set net mode dhcp" has argc 4, so n is 2 and a holds "mode" and "dhcp". The handlers read
  // a[0] without a test, which is why each is called only with n of 1 or more.
  int n = argc - 2;
  char** a = argv + 2;
  if (!std::strcmp(g, "net")) {
    if (n < 1) network_cmd_usage(); else network_cmd_set(n, a);
  } else if (!std::strcmp(g, "sys")) {
    // Here a failed set prints the whole group usage, so system_cmd_set can return -1 without a
    // hint; the other handlers print their own line.
    if (n < 1 || system_cmd_set(n, a) != 0) system_cmd_usage();
  } else if (!std::strcmp(g, "coding")) {
    if (n < 1) coding_cmd_usage(); else coding_cmd_set(n, a);
  } else if (!std::strcmp(g, "kp")) {
    if (n < 1) kp_cmd_usage(); else kp_cmd_set(n, a);
  } else {
    out("Command not recognized\n");
    out("use 'show' command\n");
    return 0;
  }
  out("OK\n");
  return 0;
}

// ---- net ----

void network_cmd_usage() {
  out("\n[ NETWORK COMMAND ] \n");
  for (const char* line : kNetUsage) out("%s", line);
}

int network_cmd_set(int argc, char** a) {
  const char* key = a[0];
  const char* v = argc >= 2 ? a[1] : nullptr;
  static const char* const kKeys[] = {"mac",     "type",    "mode",      "ip",           "netmask",      "gateway",
                                      "dns1",    "dns2",    "adsl_id",   "adsl_pass",    "web_admin_id", "web_admin_pw",
                                      "web_user_id", "web_user_pw", "ipv6", "ipsec"};
  int k = -1;
  for (int i = 0; i < (int)(sizeof kKeys / sizeof kKeys[0]); ++i)
    if (!std::strcmp(key, kKeys[i])) k = i;
  if (k < 0) {
    out("Command not recognized\n");
    out("use 'set net' command\n");
    return -1;
  }
  if (!v) return refused(kNetUsage[k]);
  switch (k) {
    case N_MAC: {
      if (!hex12(v)) return refused(kNetUsage[k]);
      // Seventeen characters and the terminator: "0123456789ab" becomes "01:23:45:67:89:ab", with
      // letters in the case they were typed.
      char mac[18];
      std::snprintf(mac, sizeof mac, "%c%c:%c%c:%c%c:%c%c:%c%c:%c%c", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                    v[8], v[9], v[10], v[11]);
      prov_set_mac_address(mac);
      return stored();
    }
    case N_TYPE:
      // Any letter case is taken here, whereas mode below wants lower case: "NAT" passes, "DHCP"
      // does not.
      if (equals_nocase(v, "nat")) sys_setenv("NET_NAT_MODE", "TRUE");
      else if (equals_nocase(v, "switch")) sys_setenv("NET_NAT_MODE", "FALSE");
      else return refused(kNetUsage[k]);
      return stored();
    case N_MODE: {
      const char* m = !std::strcmp(v, "static") ? "STATIC" : !std::strcmp(v, "dhcp") ? "DHCP"
                    : !std::strcmp(v, "pppd") ? "PPPD" : !std::strcmp(v, "ppps") ? "PPPS" : nullptr;
      if (!m) return refused(" set sys    mode           [static|dhcp|pppd|ppps]\n");
      sys_setenv("NETWORK_MODE", m);
      // setNetworkMode writes the same pair of keys; the two must stay in step.
      sys_setenv("PNP_ENABLE", "FALSE");
      return stored();
    }
    case N_IP:
    case N_MASK:
    case N_GW: {
      const char* mode = sys_getenv("NETWORK_MODE");
      // The three address keys can be changed only while the mode is STATIC. A missing mode is
      // refused as well; show net would first write STATIC for it.
      if (!mode || std::strcmp(mode, "STATIC") != 0) return refused(" This Command must append to static lan mode\n");
      if (!check_ip_valid(v)) return refused(kNetUsage[k]);
      sys_setenv(k == N_IP ? "IPA" : k == N_MASK ? "SUBNET_MASK" : "IPA_GATEWAY", v);
      // Comes after the write above, since the boot lines are rebuilt from the keys in the
      // environment. DNS1 and DNS2 do without this step because the lines do not hold them.
      network_save_to_boot();
      out("This change must be required rebooting!!!\n");
      return stored();
    }
    case N_DNS1:
    case N_DNS2:
      if (!check_ip_valid(v)) return refused(kNetUsage[k]);
      sys_setenv(k == N_DNS1 ? "DNS1" : "DNS2", v);
      return stored();
    case N_ADSL_ID: sys_setenv("ADSL_ID", v); return stored();
    case N_ADSL_PASS: sys_setenv("ADSL_PASS", v); return stored();
    case N_WAI:
    case N_WAP:
    case N_WUI:
    case N_WUP: {
      // An empty text passes and clears the field, which show net then prints as two blanks.
      if (std::strlen(v) > GW_WEB_FIELD - 1) return refused(kNetUsage[k]);
      gw_config_record& r = rec();
      char* f = k == N_WAI ? r.web_admin_id : k == N_WAP ? r.web_admin_pw : k == N_WUI ? r.web_user_id : r.web_user_pw;
      copy_field(f, GW_WEB_FIELD, v);
      return stored();
    }
    case N_IPV6:
    case N_IPSEC: {
      // The parser upper-cases its text in place, so it works on a copy and the argument stays as
      // typed. Cutting at 15 characters does no harm: a text that long is neither on nor off.
      char buf[16];
      std::snprintf(buf, sizeof buf, "%s", v);
      int on = util_on_off_parse_value(buf);
      if (on < 0)
        return refused(k == N_IPV6 ? " set net    ipv6           [0|off|1|on]\t   (IPV6)\n"
                                   : " set net    ipsec          [0|off|1|on]\t   (IPSEC)\n");
      (k == N_IPV6 ? rec().ipv6 : rec().ipsec) = (uint8_t)on;
      return stored();
    }
  }
  // Each value of the enum returns inside the switch; this line only gives the function an end
  // value.
  return -1;
}

int network_cmd_show() {
  bool up = (prov_link_status(0) & 0x80) != 0;
  out(up ? "Netwrok Status             :  CONNECTED\n\n" : "Netwrok Status             :  NOT CONNECTED\n\n");
  out("\n");
  uint8_t m[6] = {};
  prov_mac_address(m);
  out("show net    mac            :  %02x-%02x-%02x-%02x-%02x-%02x\n", m[0], m[1], m[2], m[3], m[4], m[5]);
  const char* nat = sys_getenv("NET_NAT_MODE");
  // Any other text counts as wrong, not just a missing key, so env_default would not be enough.
  // The same goes for NETWORK_MODE below. These repairs write the environment only; no record
  // store follows.
  if (!nat || (std::strcmp(nat, "TRUE") && std::strcmp(nat, "FALSE"))) {
    sys_setenv("NET_NAT_MODE", "FALSE");
    nat = "FALSE";
  }
  out(!std::strcmp(nat, "TRUE") ? "show net    type           :  NAT\n" : "show net    type           :  SWITCH\n");
  const char* mode = sys_getenv("NETWORK_MODE");
  if (!mode || (std::strcmp(mode, "STATIC") && std::strcmp(mode, "DHCP") && std::strcmp(mode, "PPPD") &&
                std::strcmp(mode, "PPPS"))) {
    sys_setenv("NETWORK_MODE", "STATIC");
    mode = "STATIC";
  }
  out("show net    mode           :  %s\n", mode);
  out("show net    ip             :  %s\n", env_default("IPA", "10.0.0.2"));
  out("show net    netmask        :  %s\n", env_default("SUBNET_MASK", "255.255.255.0"));
  out("show net    gateway        :  %s\n", env_default("IPA_GATEWAY", "10.0.0.1"));
  out("show net    dns1           :  %s\n", env_default("DNS1", "0.0.0.0"));
  out("show net    dns2           :  %s\n", env_default("DNS2", "0.0.0.0"));
  out("show net    adsl_id        :  %s\n", env_default("ADSL_ID", "unknown"));
  const char* pass = env_default("ADSL_PASS", "unknown");
  // The default "unknown" and an empty text are shown as they are, so an unset password can be
  // told from one that is masked.
  out("show net    adsl_pass      :  %s\n", (*pass && std::strcmp(pass, "unknown")) ? kMask : pass);
  gw_config_record& r = rec();
  show_web("web_admin_id", r.web_admin_id, false);
  show_web("web_admin_pw", r.web_admin_pw, true);
  show_web("web_user_id", r.web_user_id, false);
  show_web("web_user_pw", r.web_user_pw, true);
  out("show net    ipv6           :  %s\n", r.ipv6 == 1 ? "On" : "Off");
  out("show net    ipsec          :  %s\n", r.ipsec == 1 ? "On" : "Off");
  out("\n");
  return 0;
}

// ---- sys ----

void system_cmd_usage() {
  out("\n[ SYSTEM COMMAND ] \n");
  out(" set sys    vlan_enable          [0|1|on|off]      (vlan usage)\n");
  out(" set sys    vlan_pri             [0-7]             (vlan priority)\n");
  out(" set sys    vlan_id              [0-4095]          (vlan id)\n");
  out(" set sys    idle_mode            [0|1]             (Hotdesk Service usage)\n");
  out(" set sys    tos_enable           [0|1|on|off]      (Type of Services usage)\n");
  out(" set sys    tos_id               [numberic value]  (Type of Services : DSCP)\n\n");
  out(" set sys    hs_txvol             [1-14]            (Handset Tx Volume)\n");
  out(" set sys    hs_rxvol             [1-14]            (Handset Rx Volume)\n");
  out(" set sys    hf_txvol             [1-14]            (Handsfree Tx Volume)\n");
  out(" set sys    hf_rxvol             [1-14]            (Handsfree Rx Volume)\n");
  out(" set sys    send_log_enable      [0|1|on|off]      (send log usage)\n");
  out(" set sys    send_log_server      [x.x.x.x]         (send log server IP)\n");
  out(" set sys    save_log_enable      [0|1|on|off]      (save log usage)\n");
}

// Some keys are kept in the boot environment as text, others in the record as numbers. Those in
// kSysKeys take any text; the rest are checked before the write. A -1 makes set_cmd_proc print the
// sys usage.
int system_cmd_set(int argc, char** a) {
  const char* key = a[0];
  const char* v = argc >= 2 ? a[1] : nullptr;
  for (const char* k : kSysKeys) {
    if (!std::strcmp(key, k)) {
      if (!v) return -1;
      sys_setenv(k, v);
      return stored();
    }
  }
  char buf[32];
  // Working copy for util_on_off_parse_value, which changes its text; the number checks and the
  // writes below use v itself.
  std::snprintf(buf, sizeof buf, "%s", v ? v : "");
  long n = 0;
  gw_config_record& r = rec();
  if (!std::strcmp(key, "spylevel")) {
    if (!whole_number(v, &n) || n >= 7) return -1;
    r.spylevel = (uint8_t)n;
    // The running trace level follows at once when a function is registered; otherwise only the
    // record changes.
    if (g_platform.set_trace_level) g_platform.set_trace_level((int)n);
    return stored();
  }
  if (!std::strcmp(key, "tos_enable")) {
    int on = v ? util_on_off_parse_value(buf) : -1;
    if (on < 0) return -1;
    sys_setenv("TOS_ENABLE", on ? "TRUE" : "FALSE");
    return stored();
  }
  if (!std::strcmp(key, "tos_id")) {
    if (!whole_number(v, &n)) return -1;
    sys_setenv("TOS_ID", v);
    return stored();
  }
  if (!std::strcmp(key, "idle_mode")) {
    if (!whole_number(v, &n) || n > 1) return -1;
    sys_setenv("HOTDESK_MODE", n ? "1" : "0");
    return stored();
  }
  // One pointer picks the field, so the four volumes share a single range check and store; null
  // means that the key is none of them.
  uint8_t* vol = !std::strcmp(key, "hs_txvol") ? &r.hs_txvol : !std::strcmp(key, "hs_rxvol") ? &r.hs_rxvol
               : !std::strcmp(key, "hf_txvol") ? &r.hf_txvol : !std::strcmp(key, "hf_rxvol") ? &r.hf_rxvol : nullptr;
  if (vol) {
    if (!whole_number(v, &n) || n < 1 || n > 14) return -1;
    *vol = (uint8_t)n;
    return stored();
  }
  if (!std::strcmp(key, "send_log_enable") || !std::strcmp(key, "save_log_enable")) {
    int on = v ? util_on_off_parse_value(buf) : -1;
    if (on < 0) return -1;
    // Only two keys get here, and "send" and "save" first differ in their second letter.
    bool send = key[1] == 'e';
    // The environment keeps the choice as text, while the flag set next is the live value, the one
    // show sys prints.
    sys_setenv(send ? "SEND_LOG_ENABLE" : "SAVE_LOG_ENABLE", on ? "ENABLE" : "DISABLE");
    *(send ? g_platform.send_log_flag : g_platform.save_log_flag) = on;
    return stored();
  }
  if (!std::strcmp(key, "send_log_server")) {
    if (!v || !ip_valid(v)) {
      out(" set sys    send_log_server      [x.x.x.x]         (send log server IP)\n");
      return -1;
    }
    sys_setenv("SEND_LOG_SERVER", v);
    return stored();
  }
  out("Command not recognized\n");
  out("use 'set sys' command\n");
  return -1;
}

int system_cmd_show() {
  out("\n");
  for (const char* k : kSysShown) {
    const char* v = sys_getenv(k);
    if (v) {
      out("show sys    %-20s:  %s\n", k, v);
    } else {
      out("show sys    %-20s:  unknown\n", k);
      // The index gets 0, which getCurrentImageVersion takes as no image chosen; the other keys
      // get a text. The first show still prints unknown for the index, the next one prints 0.
      sys_setenv(k, !std::strcmp(k, "IMAGE_INDEX") ? "0" : "unknown");
    }
  }
  gw_config_record& r = rec();
  // Tested before the lookup because the record could hold a value beyond the seven texts. The
  // repaired record is stored at once.
  if (r.spylevel <= 6) {
    out("show sys    spylevel            :  %s\n", kSpyLevels[r.spylevel]);
  } else {
    r.spylevel = 3;
    appConfigStore();
    out("show sys    spylevel            :  %s\n", "3-level to turn off spy information");
  }
  // These three are read without repair: a missing key prints as an empty text and stays missing.
  out("show sys    tos_enable          :  %s\n", env_or("TOS_ENABLE", ""));
  out("show sys    tos_id              :  %s\n", env_or("TOS_ID", ""));
  out("show sys    idle_mode           :  %s[0/1]\n", env_or("HOTDESK_MODE", ""));
  out("show sys    hs_txvol            :  %d\n", r.hs_txvol);
  out("show sys    hs_rxvol            :  %d\n", r.hs_rxvol);
  out("show sys    hf_txvol            :  %d\n", r.hf_txvol);
  out("show sys    hf_rxvol            :  %d\n", r.hf_rxvol);
  out("show sys    send_log_enable     :  %s\n", *g_platform.send_log_flag ? "ENABLE" : "DISABLE");
  const char* server = sys_getenv("SEND_LOG_SERVER");
  if (server) {
    out("show sys    send_log_server     :  %s\n", server);
  } else {
    out("show sys    send_log_server           :  0.0.0.0\n");
    sys_setenv("SEND_LOG_SERVER", "0.0.0.0");
  }
  out("show sys    save_log_enable     :  %s\n", *g_platform.save_log_flag ? "ENABLE" : "DISABLE");
  out("\n");
  return 0;
}

// ---- coding ----

void coding_cmd_usage() {
  out("\n[ CODING COMMAND ] \n");
  for (const char* line : kCodingUsage) out("%s", line);
}

int coding_cmd_set(int argc, char** a) {
  const char* key = a[0];
  const char* v = argc >= 2 ? a[1] : nullptr;
  gw_config_record& r = rec();
  if (!std::strcmp(key, "type")) {
    // The codes are the indexes of kNames in coding_cmd_show: 711a is stored as 4 and shown as
    // G711_Alaw. Renumbering one means renumbering the other.
    static const struct { const char* name; uint8_t code; } kTypes[] = {
        {"711a", 4}, {"711u", 3}, {"723_1", 1}, {"729_ab", 2}, {"726", 5}};
    for (auto& t : kTypes)
      if (v && !std::strcmp(v, t.name)) {
        r.codec_type = t.code;
        return stored();
      }
    return refused(kCodingUsage[0]);
  }
  if (!std::strcmp(key, "ptime")) {
    long n = 0;
    if (!whole_number(v, &n) || (n != 10 && n != 20 && n != 30 && n != 40)) return refused(kCodingUsage[1]);
    // Code 1 is 723_1, whose frames last 30 ms, so 10, 20 and 40 do not suit it.
    if (r.codec_type == 1 && n != 30)
      out(" 723.1 Codec is invalid value(%d)\n", (int)n);  // the field keeps its value
    else
      r.ptime = (uint8_t)n;
    return stored();
  }
  static const struct { const char* key; int line; const char* failure; } kSwitches[] = {
      {"vad", 2, nullptr}, {"cng", 3, nullptr}, {"ec", 4, nullptr},
      {"agc", 5, " set coding agc             [0|off|1|on]\n"}, {"nlp", 6, " set coding nlp             [0|off|1|on]\n"}};
  for (auto& s : kSwitches) {
    if (std::strcmp(key, s.key)) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", v ? v : "");
    int on = v ? util_on_off_parse_value(buf) : -1;
    if (on < 0) return refused(s.failure ? s.failure : kCodingUsage[s.line]);
    uint8_t* f = s.line == 2 ? &r.vad : s.line == 3 ? &r.cng : s.line == 4 ? &r.ec : s.line == 5 ? &r.agc : &r.nlp;
    *f = (uint8_t)on;
    return stored();
  }
  out("Command not recognized\n");
  out("use 'set coding' command\n");
  return -1;
}

int coding_cmd_show() {
  gw_config_record& r = rec();
  static const char* const kNames[] = {nullptr, "G723.1", "G729A", "G711_Ulaw", "G711_Alaw", "G726"};
  // Keeps the lookup inside kNames, whose element 0 is null: a code of 0 or above 5 becomes 3,
  // G711_Ulaw, and is stored before it is shown.
  if (r.codec_type < 1 || r.codec_type > 5) {
    r.codec_type = 3;
    appConfigStore();
  }
  out("\n");
  out("show coding type           :  %s\n", kNames[r.codec_type]);
  out("show coding ptime          :  %d[ms]\n", r.ptime);
  out("show coding vad            :  %s\n", r.vad ? "On" : "Off");
  out("show coding cng            :  %s\n", r.cng ? "On" : "Off");
  out("show coding ec             :  %s\n", r.ec ? "On" : "Off");
  out("show coding agc            :  %s\n", r.agc ? "On" : "Off");
  out("show coding nlp            :  %s\n", r.nlp ? "On" : "Off");
  out("\n");
  return 0;
}

// ---- kp ----

void kp_cmd_usage() {
  out("\n[ KP COMMAND ] \n");
  out(" set kp     system_index      [1~4]         (KP system index[1~4])\n");
  out(" set kp     systemip       [x.x.x.x]         (KP system IP)\n");
  out(" set kp     phone_id       [string]          (KP phone user id)\n");
  out(" set kp     phone_pass     [string]          (KP phone user password)\n");
  for (const KpVolume& v : kKpVolumes) out("%s", v.line);
}

int kp_cmd_set(int argc, char** a) {
  const char* key = a[0];
  const char* v = argc >= 2 ? a[1] : nullptr;
  long n = 0;
  char slot_key[16];
  // The address, id and password commands write to the server set in use. To change set 3, "set kp
  // system_index 3" has to come first; the next command then picks that index up here.
  int slot = (int)current_server_index;
  if (!std::strcmp(key, "system_index")) {
    if (!whole_number(v, &n) || n < 1 || n > 4)
      return refused(" set kp     system_index       [1~4]         (KP system index[1~4])\n");
    save_current_server_index((int)n);
    // Read back instead of taken from n, so the running index is the one get_current_server_index
    // reports after the save.
    current_server_index = (uint32_t)get_current_server_index();
    return stored();
  }
  if (!std::strcmp(key, "systemip")) {
    if (!v || !check_ip_valid(v)) return refused(" set kp     systemip       [x.x.x.x]         (KP system IP)\n");
    sys_setenv(server_slot_key("SYSTEM_IP", slot, slot_key), v);
    return stored();
  }
  if (!std::strcmp(key, "phone_id")) {
    // Sixteen characters is SETTING_ID_LEN without the terminator, so getServer can return the
    // whole id.
    if (!v || std::strlen(v) > 16)
      return refused(" set kp     phone_id       [string]          (KP phone user id)\n");
    sys_setenv(server_slot_key("PHONE_ID", slot, slot_key), v);
    return stored();
  }
  if (!std::strcmp(key, "phone_pass")) {
    // Tighter than the 20 characters getServer has room for.
    if (!v || std::strlen(v) > 8)
      return refused(" set kp     phone_pass     [string]          (KP phone user password)\n");
    sys_setenv(server_slot_key("PHONE_PASS", slot, slot_key), v);
    return stored();
  }
  for (int i = 0; i < kVolumes; ++i) {
    if (std::strcmp(key, kKpVolumes[i].key)) continue;
    // No lower test is needed, as whole_number yields no negatives; max stays within 65535, so the
    // cast below loses nothing.
    if (!whole_number(v, &n) || n > kKpVolumes[i].max) return refused(kKpVolumes[i].line);
    g_platform.kp_volumes[i] = (uint16_t)n;
    return stored();
  }
  out("Command not recognized\n");
  out("use 'set kp' command\n");
  return -1;
}

int kp_cmd_show() {
  char ip[SETTING_ADDR_LEN], id[SETTING_ID_LEN], pass[SETTING_PASS_LEN];
  // This call also hands the three values to the registered server sink, so showing them has that
  // side effect.
  getServer(ip, id, pass);
  out("\n");
  out("Current Server Index   :  %d\n", (int)current_server_index);
  out("show kp     systemip       :  %s\n", ip);
  out("show kp     phone_id       :  %s\n", id);
  out("show kp     phone_pass     :  %s\n", pass[0] ? kMask : "");
  std::memset(pass, 0, sizeof pass);
  for (int i = 0; i < kVolumes; ++i) out("show kp     %-15s:  %d\n", kKpVolumes[i].shown, g_platform.kp_volumes[i]);
  out("\n");
  return 0;
}

// Two commands go through the dispatchers above; the rest are functions registered by name. There
// is no flag like the one in send_key_cmd_init, so a second call registers everything again.
void settings_shell_init() {
  gg_add_cmd("show", show_cmd_proc, "Show Command");
  gg_add_cmd("set", set_cmd_proc, "Set  Command");
  using sim::shell_add_symbol;
  // The image command and the switch that allows it are registered together; Fread refuses until
  // fread_set_enable has been called with a nonzero value.
  shell_add_symbol("Fread", &Fread);
  shell_add_symbol("fread_set_enable", &fread_set_enable);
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
  // The phone, PPPoE and 802.1x passwords have a set function here and no show function.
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
  // The pair behind "set kp system_index"; that command also refreshes current_server_index and
  // stores the record after the save.
  shell_add_symbol("get_current_server_index", &get_current_server_index);
  shell_add_symbol("save_current_server_index", &save_current_server_index);
  shell_add_symbol("next_server_check", &next_server_check);
}
