// Accessors of the network and registration keys of the boot environment,
// the PBX server slots and the factory reset.
#include "pform/application/prov/boot_settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/appconfig.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/setting_validate.h"
#include "vx_fs.h"
#include "vx_io.h"

// Keeps the telephone's network and registration settings as text under boot-environment keys. The
// PBX accessors build their key from the slot in server_setup_index, so a caller selects the slot
// before calling them. Setting an interface address also rebuilds the boot lines made from those
// keys. Link state and MAC address go through functions registered at run time, with a fallback
// until then. The factory reset writes keys directly and needs no slot selection.
volatile uint32_t server_setup_index = 0;
char app_default_phone_pass[20] = "3861";

namespace {

// Null means not registered. Being atomic, each pointer can be replaced while another task reads
// it, but the three are not exchanged as one set.
std::atomic<uint32_t (*)(int)> g_link_status{nullptr};
std::atomic<int (*)(uint8_t*)> g_mac_reader{nullptr};
std::atomic<int (*)(const char*)> g_mac_writer{nullptr};

constexpr const char* kFactoryAddress = "10.0.0.2";
constexpr const char* kFactoryMask = "255.255.255.0";
constexpr const char* kFactoryGateway = "10.0.0.1";
constexpr const char* kFactoryPcAddress = "192.168.100.1";
constexpr const char* kFactoryPbx = "192.168.100.10";
constexpr const char* kUnsetPbx = "0.0.0.0";

int setup_slot() {
  // The volatile index is read once, so the range test and the returned value cannot come from two
  // different settings of it.
  uint32_t n = server_setup_index;
  return n >= 2 && n <= 4 ? (int)n : 1;
}

// Normalise, store, then rebuild both interface boot lines from the keys.
int set_address_key(const char* key, const char* text) {
  // Works on a local copy the size of ip_addr_buf; longer text is cut to fit.
  char value[sizeof ip_addr_buf];
  std::snprintf(value, sizeof value, "%s", ip_check(text));
  // The key must be stored before the next call, which builds the boot lines from the stored keys.
  // The returned result is that of the rebuild.
  sys_setenv(key, value);
  return network_boot_lines_store();
}

int set_slot_key(const char* base, const char* text) {
  // The longest key, such as "PHONE_PASS_4", takes 13 bytes with its NUL.
  char key[16];
  return sys_setenv(server_slot_key(base, setup_slot(), key), text ? text : "");
}

char* show_slot_key(const char* base) {
  char key[16];
  return sys_getenv(server_slot_key(base, setup_slot(), key));
}

bool slot_configured(int slot) {
  char key[16];
  const char* v = sys_getenv(server_slot_key("SYSTEM_IP", slot, key));
  if (!v) return false;
  // Slot 1 counts as unset while it still holds the factory PBX address, the other slots while
  // they hold the all-zero address. A missing key is unset for every slot.
  return std::strcmp(v, slot == 1 ? kFactoryPbx : kUnsetPbx) != 0;
}

// The format must match the arguments: text for the address, a long hexadecimal for the mask and,
// only when a gateway is given, a further text.
void store_line(const char* key, const char* format, const char* address, const char* mask, const char* gateway) {
  char line[160];
  if (gateway)
    std::snprintf(line, sizeof line, format, address, netmask_to_u32(mask), gateway);
  else
    std::snprintf(line, sizeof line, format, address, netmask_to_u32(mask));
  sys_setenv(key, line);
}

}  // namespace

// Slot 1 uses the bare name and 2 to 4 add a suffix: "PHONE_ID" becomes "PHONE_ID_3" for slot 3.
// The caller's buffer is returned so that the call can stand directly inside sys_getenv or
// sys_setenv.
const char* server_slot_key(const char* base, int slot, char* buffer) {
  if (slot >= 2 && slot <= 4)
    std::snprintf(buffer, 16, "%s_%d", base, slot);
  else
    std::snprintf(buffer, 16, "%s", base);
  return buffer;
}

char* show_ip_addr() { return sys_getenv("IPA"); }
int set_ip_addr(const char* text) { return set_address_key("IPA", text); }
char* show_netmask() { return sys_getenv("SUBNET_MASK"); }
int set_netmask(const char* text) { return set_address_key("SUBNET_MASK", text); }
char* show_gateway() { return sys_getenv("IPA_GATEWAY"); }
int set_gateway(const char* text) { return set_address_key("IPA_GATEWAY", text); }

char* show_system_ip() {
  vx::printf("show_system_ip, server_setup_index = %d\n", (int)server_setup_index);
  return show_slot_key("SYSTEM_IP");
}

// Normalises the text as the interface addresses are, but stores it under the selected slot's key
// and does not rebuild the boot lines.
int set_system_ip(const char* text) {
  char value[sizeof ip_addr_buf];
  std::snprintf(value, sizeof value, "%s", ip_check(text));
  vx::printf("set_system_ip, server_setup_index = %d\n", (int)server_setup_index);
  return set_slot_key("SYSTEM_IP", value);
}

char* show_phone_id() { return show_slot_key("PHONE_ID"); }
int set_phone_id(const char* text) { return set_slot_key("PHONE_ID", text); }
char* show_phone_pass() { return show_slot_key("PHONE_PASS"); }
int set_phone_pass(const char* text) { return set_slot_key("PHONE_PASS", text); }

// Generates a show_/set_ pair for keys that need neither a slot nor normalising; null text is
// stored as empty. Names may begin with a digit because they are pasted behind the prefix.
#define PLAIN_ACCESSORS(name, key)                                                   \
  char* show_##name() { return sys_getenv(key); }                                    \
  int set_##name(const char* text) { return sys_setenv(key, text ? text : ""); }
PLAIN_ACCESSORS(pppoe_id, "ADSL_ID")
PLAIN_ACCESSORS(pppoe_pass, "ADSL_PASS")
PLAIN_ACCESSORS(802_1x_Enable, "8021X_ENABLE")
PLAIN_ACCESSORS(802_1x_id, "8021X_ID")
PLAIN_ACCESSORS(802_1x_pass, "8021X_PWD")
PLAIN_ACCESSORS(vlan_lan_port, "VLAN_LAN_PORT")
PLAIN_ACCESSORS(vlan_pc_port, "VLAN_PC_PORT")
PLAIN_ACCESSORS(tos_value, "TOS_VALUE")
PLAIN_ACCESSORS(tftpsrver_ip, "IPA_SVR")
PLAIN_ACCESSORS(hotdesk_Enable, "HOTDESK_MODE")
PLAIN_ACCESSORS(current_server_index, "CURRENT_SVR")
#undef PLAIN_ACCESSORS

int get_current_server_index() {
  const char* v = sys_getenv("CURRENT_SVR");
  // A missing key or text without a leading number gives 0, and the value is not confined to 1 to
  // 4; next_server_check accepts such values.
  return v ? (int)std::strtol(v, nullptr, 10) : 0;
}

void save_current_server_index(int slot) {
  // A slot outside 2 to 4 is stored as "1", so the key written here always names an existing slot.
  const char* text = slot == 2 ? "2" : slot == 3 ? "3" : slot == 4 ? "4" : "1";
  sys_setenv("CURRENT_SVR", text);
}

int next_server_check(int slot) {
  // each slot once, the given slot last (a slot outside 1..4 starts at 1)
  int candidate = slot >= 1 && slot <= 4 ? slot : 0;
  for (int visited = 0; visited < 4; ++visited) {
    // Counts modulo 4 with 0 standing for slot 4. From slot 3 the visits are 4, 1, 2, 3; from an
    // invalid slot, which starts at 0, they are 1, 2, 3, 4.
    candidate = (candidate + 1) % 4;
    int s = candidate == 0 ? 4 : candidate;
    if (slot_configured(s)) return s;
  }
  // Reached only when no slot is configured.
  return slot >= 1 && slot <= 4 ? slot : 1;
}

void prov_register_network(const prov_network_services* s) {
  // A null table unregisters all three functions and brings the fallbacks back.
  g_link_status.store(s ? s->link_status : nullptr);
  g_mac_reader.store(s ? s->get_mac_address : nullptr);
  g_mac_writer.store(s ? s->set_mac_address : nullptr);
}

uint32_t prov_link_status(int verbose) {
  // Loaded once into a local, so the pointer tested is the one called even if the registration
  // changes in between.
  uint32_t (*fn)(int) = g_link_status.load();
  return fn ? fn(verbose) : 0;
}

int prov_set_mac_address(const char* text) {
  int (*fn)(const char*) = g_mac_writer.load();
  return fn ? fn(text) : sys_setenv("HWA_0", text ? text : "");
}

// Succeeds only with all 11 conversions, six numbers and the five separators between them. Five
// numbers give 9 and the result -1, with the output left untouched.
int env_mac_address(uint8_t* out) {
  const char* v = sys_getenv("HWA_0");
  unsigned int b[6];
  char s[5];
  if (!out || !v ||
      std::sscanf(v, "%x%c%x%c%x%c%x%c%x%c%x", &b[0], &s[0], &b[1], &s[1], &b[2], &s[2], &b[3], &s[3], &b[4],
                  &s[4], &b[5]) != 11)
    return -1;
  // Only the low byte of each number is kept, so "1ff" becomes ff.
  for (int i = 0; i < 6; ++i) out[i] = (uint8_t)b[i];
  return 0;
}

int prov_mac_address(uint8_t* out) {
  int (*reader)(uint8_t*) = g_mac_reader.load();
  return reader ? reader(out) : env_mac_address(out);
}

int menu_factory_reset() {
  // 1. to 4. the interface boot lines and the PC side's hardware address
  store_line("BLINE_MAC0", "cpmac(0,0)host:file e=%s:%lx g=%s", kFactoryAddress, kFactoryMask, kFactoryGateway);
  // The PC side has no gateway, so null selects the shorter form of the line.
  store_line("BLINE_MAC1", "cpmac(1,0)host:file e=%s:%lx", kFactoryPcAddress, kFactoryMask, nullptr);
  uint8_t mac[6] = {};
  if (prov_mac_address(mac) == 0) {
    // Six pairs of digits and five colons make 17 characters, plus the NUL.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  (uint8_t)(mac[5] + 1));  // 0xff wraps to 00, as the board's unit 1 does
    sys_setenv("HWA_1", text);
  } else {
    vx::printf("menu_factory_reset: no MAC address, HWA_1 kept\n");
  }
  store_line("BLINE_ESWITCH", "esw(3,0)host:file e=%s:%lx g=%s", kFactoryAddress, kFactoryMask, kFactoryGateway);

  // 5. the factory keys
  const char* const kKeys[][2] = {
      {"IPA", kFactoryAddress},     {"SUBNET_MASK", kFactoryMask},  {"IPA_GATEWAY", kFactoryGateway},
      {"IPA_SVR", "192.168.100.11"}, {"NETWORK_MODE", "DHCP"},      {"SYSTEM_IP", kFactoryPbx},
      {"PHONE_ID", "1000"},         {"PHONE_PASS", nullptr},        {"PNP_ENABLE", "TRUE"},
      {"8021X_ENABLE", "FALSE"},    {"8021X_ID", "0"},              {"8021X_PWD", "0"},
      {"ADSL_ID", "unknown"},       {"ADSL_PASS", "unknown"},       {"HOTDESK_MODE", "0"},
      {"HOTDESK_ID", "0"},          {"HOTDESK_PW", "0"},            {"TRAP_IP", "192.168.100.20"},
      {"SYSTEM_IP_2", kUnsetPbx},   {"PHONE_ID_2", "1000"},         {"PHONE_PASS_2", nullptr},
      {"SYSTEM_IP_3", kUnsetPbx},   {"PHONE_ID_3", "1000"},         {"PHONE_PASS_3", nullptr},
      {"SYSTEM_IP_4", kUnsetPbx},   {"PHONE_ID_4", "1000"},         {"PHONE_PASS_4", nullptr},
      {"CURRENT_SVR", "1"},         {"NET_NAT_MODE", "FALSE"},      {"VLAN_LAN_PORT", "1 7 0"},
      {"VLAN_PC_PORT", "1 7 0"},    {"TOS_VALUE", "0"},
  };
  // Null in the table marks the password keys. They take the current app_default_phone_pass, which
  // can differ from its initial text.
  for (const auto& kv : kKeys) sys_setenv(kv[0], kv[1] ? kv[1] : app_default_phone_pass);

  // 6. the record's factory values
  appconfig_restore_defaults();
  // The defaults have just been set in the record in RAM; without this call the stored file would
  // keep the old values.
  appConfigStore();

  // 7. the personal stores, the configuration files and the user's pictures
  char pattern[64];
  // Both patterns match by extension directly under /configs/; the picture directory is cleared by
  // its own call below.
  std::snprintf(pattern, sizeof pattern, "%s%s", "/configs/", "*.dat");
  vx::xdelete(pattern);
  std::snprintf(pattern, sizeof pattern, "%s%s", "/configs/", "*.ini");
  vx::xdelete(pattern);
  vx::xdelete("/configs/images/user/*.*");
  // The result does not reflect failures of single stores or deletions above.
  return 0;
}
