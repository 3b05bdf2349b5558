// The setting accessors over the boot environment and the configuration
// record store, and the boot lines of the MAC and switch interfaces.
#include "pform/application/prov/setting_access.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/appconfig.h"
#include "vx_io.h"

namespace {

// Copies a value into a buffer of `size` bytes, NUL-terminated, cut to fit;
// a missing value gives an empty text.
void copy_bounded(char* to, size_t size, const char* from) {
  // A size of 0 must leave here, because size - 1 below would wrap to the largest size_t.
  if (!to || size == 0) return;
  if (!from) from = "";
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

const char* or_empty(const char* s) { return s ? s : ""; }

// The setters' result: the configuration record is stored in any case, and
// the answer is 1 only when every key was written too (a full key section
// is a failed store, not a success).
int stored(bool keys_set) {
  int record = appConfigStore();
  return keys_set && record == 1 ? 1 : 0;
}

void ensure(const char* key, const char* fallback) {
  if (!sys_getenv(key)) sys_setenv(key, fallback);
}

}  // namespace

unsigned long netmask_to_u32(const char* text) {
  if (!text) return 0;
  unsigned long v = 0;
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (*p < '0' || *p > '9') return 0;
    unsigned long part = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      part = part * 10 + (unsigned long)(*p++ - '0');
      // Stopping at the fourth digit also keeps part at 999 or less, so it cannot overflow; "0255"
      // is refused although its value would fit.
      if (++digits > 3) return 0;
    }
    if (part > 255) return 0;
    v = (v << 8) | part;
    if (i < 3 && *p++ != '.') return 0;
  }
  return *p ? 0 : v;
}

int setServer(const char* address, const char* extension, const char* password) {
  bool set = sys_setenv("SYSTEM_IP", or_empty(address)) == 0;
  // The write stands before "&& set" so that it still happens after an earlier key has failed; the
  // other way round, one failure would skip the remaining keys.
  set = sys_setenv("PHONE_ID", or_empty(extension)) == 0 && set;
  set = sys_setenv("PHONE_PASS", or_empty(password)) == 0 && set;
  return stored(set);
}

volatile uint32_t current_server_index = 1;

namespace {
std::atomic<setting_server_sink> g_server_sink{nullptr};
}

void setting_register_server_sink(setting_server_sink sink) { g_server_sink.store(sink); }

void getServer(char* address, char* extension, char* password) {
  const char* ip_key = "SYSTEM_IP";
  const char* id_key = "PHONE_ID";
  const char* pass_key = "PHONE_PASS";
  char ip_n[16], id_n[16], pass_n[16];
  // Read once, since the index is volatile: all three keys then come from the same server set.
  uint32_t n = current_server_index;
  // Index 3 reads SYSTEM_IP_3, PHONE_ID_3 and PHONE_PASS_3; 1 and any number outside 2 to 4 read
  // the plain names.
  if (n >= 2 && n <= 4) {
    std::snprintf(ip_n, sizeof ip_n, "SYSTEM_IP_%u", (unsigned)n);
    std::snprintf(id_n, sizeof id_n, "PHONE_ID_%u", (unsigned)n);
    std::snprintf(pass_n, sizeof pass_n, "PHONE_PASS_%u", (unsigned)n);
    ip_key = ip_n;
    id_key = id_n;
    pass_key = pass_n;
  }
  copy_bounded(address, SETTING_ADDR_LEN, sys_getenv(ip_key));
  copy_bounded(extension, SETTING_ID_LEN, sys_getenv(id_key));
  copy_bounded(password, SETTING_PASS_LEN, sys_getenv(pass_key));
  // The sink gets the caller's own buffers with the texts already cut to size, and a null where
  // the caller passed null.
  if (setting_server_sink sink = g_server_sink.load()) sink(address, extension, password);
}

int setHotdeskLoginInfo(const char* login_id, const char* password) {
  vx::printf("setHotdeskLoginInfo.....\n");
  bool set = sys_setenv("HOTDESK_ID", or_empty(login_id)) == 0;
  set = sys_setenv("HOTDESK_PW", or_empty(password)) == 0 && set;
  return stored(set);
}

int setNetworkMode(int mode) {
  bool set = sys_setenv("PNP_ENABLE", "FALSE") == 0;
  // Numbers outside 2 to 4 become STATIC, and getNetworkMode reads a missing or unknown text back
  // as 1.
  const char* text = mode == 2 ? "DHCP" : mode == 3 ? "PPPD" : mode == 4 ? "PPPS" : "STATIC";
  set = sys_setenv("NETWORK_MODE", text) == 0 && set;
  return stored(set);
}

int getNetworkMode() {
  const char* v = sys_getenv("NETWORK_MODE");
  if (!v) return 1;
  if (std::strcmp(v, "DHCP") == 0) return 2;
  if (std::strcmp(v, "PPPD") == 0) return 3;
  if (std::strcmp(v, "PPPS") == 0) return 4;
  return 1;
}

void get_network_info(char* address, char* gateway, char* netmask, char* name_server) {
  // A read can therefore write: missing keys get their defaults before the copies are taken, but
  // no record store follows.
  ensure("IPA", "10.0.0.2");
  ensure("SUBNET_MASK", "255.255.255.0");
  ensure("IPA_GATEWAY", "10.0.0.1");
  ensure("DNS1", "0.0.0.0");
  copy_bounded(address, SETTING_ADDR_LEN, sys_getenv("IPA"));
  copy_bounded(gateway, SETTING_ADDR_LEN, sys_getenv("IPA_GATEWAY"));
  copy_bounded(netmask, SETTING_ADDR_LEN, sys_getenv("SUBNET_MASK"));
  copy_bounded(name_server, SETTING_ADDR_LEN, sys_getenv("DNS1"));
}

int setNetworkIP(const char* address, const char* gateway, const char* netmask, const char* name_server) {
  bool set = sys_setenv("IPA", or_empty(address)) == 0;
  set = sys_setenv("IPA_GATEWAY", or_empty(gateway)) == 0 && set;
  set = sys_setenv("SUBNET_MASK", or_empty(netmask)) == 0 && set;
  // Builds its lines from the three address keys in the environment, so it has to follow their
  // writes; DNS1 is not part of a boot line.
  set = network_boot_lines_store() == 0 && set;
  set = sys_setenv("DNS1", or_empty(name_server)) == 0 && set;
  return stored(set);
}

int setPPPoE(const char* id, const char* password) {
  bool set = sys_setenv("ADSL_ID", or_empty(id)) == 0;
  set = sys_setenv("ADSL_PASS", or_empty(password)) == 0 && set;
  return stored(set);
}

char* get_system_ip() { return sys_getenv("SYSTEM_IP"); }

char* get_phone_ip() { return sys_getenv("IPA"); }

const char* getCurrentImageVersion() {
  // One buffer shared by all callers: the next call overwrites the text returned before.
  static char version[40];
  const char* index = sys_getenv("IMAGE_INDEX");
  // A missing or non-numeric index counts as 0, which chooses neither image and ends in "99.99".
  long n = index ? std::strtol(index, nullptr, 10) : 0;
  const char* v = n == 1 ? sys_getenv("IMAGE1_VER") : n == 2 ? sys_getenv("IMAGE2_VER") : nullptr;
  copy_bounded(version, sizeof version, v && *v ? v : "99.99");
  return version;
}

int network_save_to_boot() {
  network_boot_lines_store();
  return 1;
}

int network_boot_lines_store() {
  char ip[SETTING_ADDR_LEN * 4], gw[SETTING_ADDR_LEN * 4];
  copy_bounded(ip, sizeof ip, sys_getenv("IPA"));
  copy_bounded(gw, sizeof gw, sys_getenv("IPA_GATEWAY"));
  unsigned long mask = netmask_to_u32(sys_getenv("SUBNET_MASK"));
  // Roomy enough for the longest line: two texts of up to 63 characters, 8 hex digits of mask and
  // the fixed words.
  char line[256];
  std::snprintf(line, sizeof line, "cpmac(0,0)host:file e=%s:%lx g=%s", ip, mask, gw);
  sys_setenv("BLINE_MAC0", line);
  std::snprintf(line, sizeof line, "esw(3,0)host:file e=%s:%lx g=%s", ip, mask, gw);
  return sys_setenv("BLINE_ESWITCH", line);
}
