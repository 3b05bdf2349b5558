// 802.1Q VLANs on the telephone's three-port switch: the base and start-up
// set-ups, the shell's alternative set-ups, the debug command "vlan" with
// its replies, and the command file, read from the flash file system and
// run line by line. Nothing here is stored: the switch keeps what it was
// told until the next restart.
#include "pform/application/net/vlan_config.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "mxp.h"
#include "target/esw_bridge.h"
#include "target/shell.h"
#include "vx_fs.h"
#include "vx_io.h"

namespace {

// File mode: set while hwu_vlan_parse_file runs a line, with its number.
bool vlan_file_mode = false;
// Starts again at 1 for each file; comment and blank lines count too, so the number is the line's
// real place in the file.
unsigned vlan_file_line = 0;

struct PortName {
  const char* name;
  int port;
};
const PortName vlan_str_2_port[] = {{"LAN", VLAN_PORT_LAN}, {"PC", VLAN_PORT_PC}, {"VIRT", VLAN_PORT_VIRT}};

// Comes first in each vlan_config_ set-up: it puts PVID 1 back on the three ports and would undo a
// PVID set before it. It deletes nothing, so VLANs added earlier are not removed here.
void vlan_base() {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, 1, VLAN_MASK_ALL, VLAN_MASK_ALL);
  for (int port = VLAN_PORT_LAN; port <= VLAN_PORT_VIRT; ++port) bridgeConfig(BRIDGE_PVID, port, 1);
}

// Both masks are all ports, even for a VLAN whose own members are only LAN and PC.
void fwd_all(uint32_t id) { BridgeVlanFwdAllConfig(id, VLAN_MASK_ALL, VLAN_MASK_ALL); }

// An id above 4094 is neither valid_on nor off, so hwu_vlan_apply_settings does nothing with it.
bool valid_on(uint32_t id) { return id >= 2 && id <= VLAN_ID_MAX; }
bool off(uint32_t id) { return id == 0 || id == 1; }

// A decimal number of digits only, within [lo, hi].
bool number(const char* text, uint32_t lo, uint32_t hi, uint32_t* out) {
  // An empty word has to fail here: the loop would not run, and the word would pass for 0 wherever
  // lo is 0.
  if (!text || !*text) return false;
  uint32_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (uint32_t)(*p - '0');
    // Testing after each digit stops a long number before v can overflow: with hi 4094 the next
    // step gives at most 40949. "4095" runs 4, 40, 409, 4095 and is refused at its last digit.
    if (v > hi) return false;
  }
  if (v < lo) return false;
  *out = v;
  return true;
}

// How a refusal is reported: at the console as the command's reply, or in
// file mode as the one line naming the file line.
enum Reply { USAGE, ERROR_ONLY, ERROR_USAGE };

// In file mode the reply kind is ignored and only file_text is printed. At the console USAGE
// prints the usage alone, ERROR_ONLY just "ERROR", ERROR_USAGE both. The result is 1 in either
// mode, so a caller can return the call itself.
int refuse(Reply reply, const char* file_text) {
  if (vlan_file_mode) {
    vx::printf(file_text, vlan_file_line);
    return 1;
  }
  if (reply != USAGE) vx::printf("ERROR\n");
  if (reply != ERROR_ONLY) hwu_vlan_dbg_usage();
  return 1;
}

int done() {
  // Silent in file mode, so a file's run shows only the lines that were refused.
  if (!vlan_file_mode) vx::printf("OK\n");
  return 0;
}

// Each of these texts is handed to printf as the format with the line number as its one argument,
// so each must hold exactly one %u.
constexpr const char* kParseError = "Vlan configuration: parse error on line %u\n";
constexpr const char* kInvalidPvid = "Vlan configuration: invalid PVID on line %u\n";
constexpr const char* kPortOption = "Vlan configuration: unrecognized port option on line %u\n";
constexpr const char* kInvalidSetting = "Vlan configuration: invalid setting on line %u\n";
constexpr const char* kInvalidPriority = "Vlan configuration: invalid priority setting on line %u\n";
constexpr const char* kUnknownOption = "Vlan configuration: unrecognized option on line %u\n";
constexpr const char* kUnknownWord = "Vlan configuration: parse errror on line %u\n";

// argc counts "vlan" and "route" too. "vlan route add 20 LAN|PC PC" has 6 words and gives VLAN 20
// egress mask 3 and untagged mask 2. A known verb with the wrong number of words falls through to
// the last refusal.
int route_cmd(int argc, char** argv) {
  uint32_t pvid = 0, egress = 0, untagged = 0;
  if (argc == 6 && !std::strcmp(argv[2], "add")) {
    // All three words are parsed before the switch is called, so a malformed command changes
    // nothing.
    if (!number(argv[3], VLAN_ID_MIN, VLAN_ID_MAX, &pvid) || !parse_vlan_ports(argv[4], &egress) ||
        !parse_vlan_ports(argv[5], &untagged))
      return refuse(USAGE, kParseError);
    if (bridgeVlanConfig(BRIDGE_VLAN_ADD, pvid, egress, untagged) != 0) return refuse(ERROR_ONLY, kParseError);
    return done();
  }
  if (argc == 4 && !std::strcmp(argv[2], "del")) {
    if (!number(argv[3], VLAN_ID_MIN, VLAN_ID_MAX, &pvid)) return refuse(USAGE, kParseError);
    if (bridgeVlanConfig(BRIDGE_VLAN_DELETE, pvid, 0, 0) != 0) return refuse(ERROR_ONLY, kParseError);
    return done();
  }
  return refuse(USAGE, kParseError);
}

int cfg_cmd(int argc, char** argv) {
  int port = 0;
  if (argc < 4) return refuse(USAGE, kUnknownOption);
  if (!parse_vlan_port(argv[2], &port)) return refuse(USAGE, kPortOption);
  const char* option = argv[3];
  if (!std::strcmp(option, "pvid")) {
    uint32_t pvid = 0;
    if (argc != 5) return refuse(USAGE, kInvalidPvid);
    // The switch is asked only once the number has passed; a bad number and a refusal by the
    // switch get the same reply.
    if (!number(argv[4], VLAN_ID_MIN, VLAN_ID_MAX, &pvid) || bridgeConfig(BRIDGE_PVID, port, pvid) != 0)
      return refuse(ERROR_USAGE, kInvalidPvid);
    return done();
  }
  bool drop = !std::strcmp(option, "drop_untagged");
  if (drop || !std::strcmp(option, "ingress")) {
    const char* file_text = drop ? kPortOption : kInvalidSetting;
    if (argc != 5) return refuse(USAGE, file_text);
    uint32_t value = !std::strcmp(argv[4], "on") ? BRIDGE_ENABLE : BRIDGE_DISABLE;
    if (bridgeConfig(drop ? BRIDGE_DROP_UNTAGGED : BRIDGE_INGRESS_FILTER, port, value) != 0)
      return refuse(ERROR_ONLY, file_text);
    return done();
  }
  if (!std::strcmp(option, "priority")) {
    uint32_t in = 0, out = 0;
    // Tested from left to right, so the switch is called only with both levels in 0 to 7. "vlan
    // cfg PC priority 0 5" has 6 words and passes port 2, level 0 in and level 5 out.
    if (argc != 6 || !number(argv[4], 0, VLAN_LEVEL_MAX, &in) || !number(argv[5], 0, VLAN_LEVEL_MAX, &out) ||
        bridgePriorityMap(port, in, out) != 0)
      return refuse(USAGE, kInvalidPriority);
    return done();
  }
  return refuse(USAGE, kUnknownOption);
}

// The file's path on the flash file system, or "" when it names none.
std::string volume_path(const char* path) {
  std::string p = path;
  static const char kFfs[] = "ffs:";
  static const std::string kVolume = "/configs";
  // "ffs:/etc/vlan.cnf" becomes "/configs/etc/vlan.cnf"; "ffs:a" is given the slash it lacks and
  // becomes "/configs/a".
  if (p.compare(0, sizeof kFfs - 1, kFfs) == 0) {
    p = p.substr(sizeof kFfs - 1);
    if (p.empty() || p[0] != '/') p = "/" + p;
    p = kVolume + p;
  }
  // At least one character must follow "/configs/", so the volume itself is refused as a file.
  if (p.compare(0, kVolume.size() + 1, kVolume + "/") != 0 || p.size() == kVolume.size() + 1) return "";
  // no way out of the volume, and no stray names
  for (size_t at = 0; at <= p.size();) {
    size_t next = p.find('/', at);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(at, next - at);
    // Compares whole path parts: "/configs/../a" is refused, "/configs/a..b" is not.
    if (part == "..") return "";
    at = next + 1;
  }
  for (unsigned char ch : p)
    if (ch < 0x20 || ch == 0x7F) return "";
  return p;
}

// The cast is needed because isalnum is undefined for a negative char, which a byte above 0x7F can
// be.
bool word_char(char ch) { return std::isalnum((unsigned char)ch) != 0; }

// Runs one line of the file. Its words start at a letter or digit and end at
// the last letter or digit; the characters between ("|", "_") belong to them.
int run_line(const char* line, size_t n) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trims the word from both ends: "(LAN|PC)," becomes LAN|PC. A word of punctuation alone
    // shrinks to nothing and is not counted.
    size_t b = start, e = i;
    while (b < e && !word_char(line[b])) ++b;
    while (e > b && !word_char(line[e - 1])) --e;
    if (b == e) continue;
    // A word of 30 characters or an eighth word refuses the whole line before any of it is run.
    if (e - b > (size_t)VLAN_WORD_MAX || words.size() == (size_t)VLAN_LINE_WORDS) {
      vx::printf(kParseError, vlan_file_line);
      return 1;
    }
    words.emplace_back(line + b, e - b);
  }
  if (words.empty()) return 0;
  std::vector<char*> argv;
  static char kVlan[] = "vlan";
  argv.push_back(kVlan);
  // The pointers are taken only now that words is complete, since a growing vector could move its
  // strings. They hold until this function returns.
  for (auto& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  // A file line leaves out "vlan", which was put in front above, so "route del 20" runs with argc
  // 4. The result is brought to 0 or 1 because the caller adds it up as a count of lines.
  return hwu_vlan_dbg_cmd((int)words.size() + 1, argv.data()) != 0 ? 1 : 0;
}

}  // namespace

int hwu_vlan_init() {
  vx::printf("#####  hwu_vlan_init... initialize...\n");
  vlan_base();
  fwd_all(1);
  gg_add_cmd("vlan", hwu_vlan_dbg_cmd, "Eswitch VLAN Commands");
  sim::shell_add_symbol("vlan_control_pc2lan", &vlan_control_pc2lan);
  sim::shell_add_symbol("vlan_control_host_on_pc_off", &vlan_control_host_on_pc_off);
  sim::shell_add_symbol("vlan_control_host_off_pc_on", &vlan_control_host_off_pc_on);
  sim::shell_add_symbol("vlan_control_host_on_pc_on_not_equal_id", &vlan_control_host_on_pc_on_not_equal_id);
  sim::shell_add_symbol("vlan_control_pc2lan_equal_id", &vlan_control_pc2lan_equal_id);
  sim::shell_add_symbol("test_vlanon", &test_vlanon);
  sim::shell_add_symbol("test_vlanoff", &test_vlanoff);
  sim::shell_add_symbol("hwu_vlan_load_file", &hwu_vlan_load_file);
  return 1;
}

void hwu_vlan_apply_settings(uint32_t cpu_id, uint32_t cpu_priority, uint32_t cpu_tag, uint32_t pc_id,
                             uint32_t pc_priority) {
  // Ids 100 and 200 choose the combined set-up, whatever cpu_tag says. Ids 100 and 0 choose by
  // cpu_tag, where a value other than 0 or 1 changes nothing. Ids 0 and 200 choose the PC set-up.
  if (valid_on(cpu_id) && valid_on(pc_id)) {
    vlan_config_lan2virt_n_lan2pc_untagged(cpu_id, pc_id, cpu_priority, pc_priority);
  } else if (valid_on(cpu_id) && off(pc_id)) {
    if (cpu_tag == 0) vlan_config_lan2virt_untagged(cpu_id, cpu_priority);
    else if (cpu_tag == 1) vlan_config_lan2virt_tagged(cpu_id, cpu_priority);
  } else if (off(cpu_id) && valid_on(pc_id)) {
    vlan_config_lan2pc_untagged(pc_id, pc_priority);
  }
}

int vlan_config_lan2virt_n_lan2pc_untagged(uint32_t cpu_id, uint32_t pc_id, uint32_t, uint32_t) {
  vlan_base();
  // VIRT is left out of the PC's VLAN, while the telephone's VLAN below has all three ports as
  // members.
  bridgeVlanConfig(BRIDGE_VLAN_ADD, pc_id, VLAN_MASK_LAN | VLAN_MASK_PC, VLAN_MASK_LAN | VLAN_MASK_PC);
  bridgeVlanConfig(BRIDGE_VLAN_ADD, cpu_id, VLAN_MASK_ALL, VLAN_MASK_ALL);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_LAN, cpu_id);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, cpu_id);
  fwd_all(1);
  fwd_all(pc_id);
  fwd_all(cpu_id);
  vx::printf("\n[VLAN] %s exit point~~\n", __func__);
  return 0;
}

int vlan_config_lan2virt_untagged(uint32_t cpu_id, uint32_t) {
  vlan_base();
  bridgeVlanConfig(BRIDGE_VLAN_ADD, cpu_id, VLAN_MASK_ALL, VLAN_MASK_ALL);
  // LAN and VIRT take the new PVID; the PC port keeps PVID 1 from vlan_base.
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_LAN, cpu_id);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, cpu_id);
  fwd_all(1);
  fwd_all(cpu_id);
  vx::printf("\n[VLAN] %s called successfully ~~\n", __func__);
  return 0;
}

int vlan_config_lan2virt_tagged(uint32_t cpu_id, uint32_t cpu_priority) {
  vlan_base();
  // Leaving LAN out of the untagged mask is what puts the tag on the LAN side: egress is 7 and
  // untagged 6, so frames leave PC and VIRT without a tag and LAN with one.
  bridgeVlanConfig(BRIDGE_VLAN_ADD, cpu_id, VLAN_MASK_ALL, VLAN_MASK_PC | VLAN_MASK_VIRT);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_LAN, cpu_id);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, cpu_id);
  bridgePriorityMap(VLAN_PORT_VIRT, 0, cpu_priority);
  fwd_all(1);
  fwd_all(cpu_id);
  vx::printf("\n[VLAN] %s called successfully ~~\n", __func__);
  return 0;
}

int vlan_config_lan2pc_untagged(uint32_t pc_id, uint32_t) {
  vlan_base();
  bridgeVlanConfig(BRIDGE_VLAN_ADD, pc_id, VLAN_MASK_LAN | VLAN_MASK_PC, VLAN_MASK_LAN | VLAN_MASK_PC);
  // Only the PC port gets the new PVID; LAN and VIRT keep 1 from vlan_base.
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_PC, pc_id);
  fwd_all(1);
  fwd_all(pc_id);
  vx::printf("\n[VLAN] %s exit point~~\n", __func__);
  return 0;
}

// Like the other shell set-ups it does not repeat the base first, so it builds on what the switch
// already holds. Side 1 with a tag gives members 3 and untagged 2: only LAN carries the tag.
int vlan_control_pc2lan(int side, int tagged, uint32_t id, uint32_t priority) {
  bool pc = side == 1;
  uint32_t members = VLAN_MASK_LAN | (pc ? VLAN_MASK_PC : VLAN_MASK_VIRT);
  int port = pc ? VLAN_PORT_PC : VLAN_PORT_VIRT;
  if (tagged) {
    bridgeVlanConfig(BRIDGE_VLAN_ADD, id, members, pc ? VLAN_MASK_PC : VLAN_MASK_VIRT);
    bridgeConfig(BRIDGE_PVID, port, id);
    bridgePriorityMap(port, 0, priority);
  } else {
    bridgeVlanConfig(BRIDGE_VLAN_ADD, id, members, members);
  }
  return 0;
}

// LAN and PC return to PVID 1 and the telephone's port moves to id. VIRT alone is in the untagged
// mask of id, so frames of id leave LAN with a tag.
int vlan_control_host_on_pc_off(uint32_t id, uint32_t priority) {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, 1, VLAN_MASK_LAN | VLAN_MASK_PC, VLAN_MASK_LAN | VLAN_MASK_PC);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_LAN, 1);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_PC, 1);
  bridgeVlanConfig(BRIDGE_VLAN_ADD, id, VLAN_MASK_LAN | VLAN_MASK_VIRT, VLAN_MASK_VIRT);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, id);
  bridgePriorityMap(VLAN_PORT_VIRT, 0, priority);
  bridgeVlanConfig(BRIDGE_VLAN_ADD, id, VLAN_MASK_ALL, VLAN_MASK_VIRT);
  return 0;
}

int vlan_control_host_off_pc_on(uint32_t id, uint32_t priority) {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, 1, VLAN_MASK_LAN | VLAN_MASK_VIRT, VLAN_MASK_LAN | VLAN_MASK_VIRT);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_LAN, 1);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, 1);
  bridgeVlanConfig(BRIDGE_VLAN_ADD, id, VLAN_MASK_LAN | VLAN_MASK_PC, VLAN_MASK_PC);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_PC, id);
  bridgePriorityMap(VLAN_PORT_PC, 0, priority);
  return 0;
}

// Each side gets its own VLAN to LAN, tagged there; VLAN 1 and the PVID of LAN are left alone. For
// one shared id, vlan_control_pc2lan_equal_id names all ports in a single add.
int vlan_control_host_on_pc_on_not_equal_id(uint32_t host_id, uint32_t pc_id, uint32_t host_priority,
                                            uint32_t pc_priority) {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, host_id, VLAN_MASK_LAN | VLAN_MASK_VIRT, VLAN_MASK_VIRT);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, host_id);
  bridgePriorityMap(VLAN_PORT_VIRT, 0, host_priority);
  bridgeVlanConfig(BRIDGE_VLAN_ADD, pc_id, VLAN_MASK_LAN | VLAN_MASK_PC, VLAN_MASK_PC);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_PC, pc_id);
  bridgePriorityMap(VLAN_PORT_PC, 0, pc_priority);
  return 0;
}

// The two sides share the id but not the priority map, which is set for each port. LAN takes the
// PVID as well, so untagged frames arriving there join id.
int vlan_control_pc2lan_equal_id(uint32_t id, uint32_t host_priority, uint32_t pc_priority) {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, id, VLAN_MASK_ALL, VLAN_MASK_PC | VLAN_MASK_VIRT);
  for (int port = VLAN_PORT_LAN; port <= VLAN_PORT_VIRT; ++port) bridgeConfig(BRIDGE_PVID, port, id);
  bridgePriorityMap(VLAN_PORT_PC, 0, pc_priority);
  bridgePriorityMap(VLAN_PORT_VIRT, 0, host_priority);
  return 0;
}

int test_vlanon() {
  // VLAN 1 becomes tagged on LAN because LAN is missing from the untagged mask; test_vlanoff puts
  // it back.
  bridgeVlanConfig(BRIDGE_VLAN_ADD, 1, VLAN_MASK_LAN | VLAN_MASK_VIRT, VLAN_MASK_VIRT);
  bridgeConfig(BRIDGE_PVID, VLAN_PORT_VIRT, 1);
  bridgePriorityMap(VLAN_PORT_VIRT, 0, 2);
  return 0;
}

int test_vlanoff() {
  bridgeVlanConfig(BRIDGE_VLAN_ADD, 1, VLAN_MASK_LAN | VLAN_MASK_VIRT, VLAN_MASK_LAN | VLAN_MASK_VIRT);
  return 0;
}

int hwu_vlan_dbg_cmd(int argc, char** argv) {
  if (argc >= 2 && argv && argv[1]) {
    if (!std::strcmp(argv[1], "route")) {
      if (argc >= 3) return route_cmd(argc, argv);
      return refuse(USAGE, kParseError);
    }
    if (!std::strcmp(argv[1], "cfg")) return cfg_cmd(argc, argv);
  }
  return refuse(USAGE, kUnknownWord);
}

void hwu_vlan_dbg_usage() {
  vx::printf("Vlan debug commands:\n");
  vx::printf("    vlan route add <pvid> <egress ports> <untag ports>\n");
  vx::printf("    vlan route del <pvid>\n");
  vx::printf("    vlan cfg <port> pvid <pvid>\n");
  vx::printf("    vlan cfg <port> drop_untagged on|off\n");
  vx::printf("    vlan cfg <port> ingress on|off\n");
  vx::printf("    vlan cfg <port> priority <in_level> <out_level>\n");
  vx::printf("\n<port> is one of the following: LAN, PC, or VIRT\n");
  vx::printf("<ports> is either a combination of <port>'s or NONE, example: LAN|PC\n");
  vx::printf("<pvid> is a value between %u and %u\n", VLAN_ID_MIN, VLAN_ID_MAX);
  vx::printf("<in/out_level> is a value between %u and %u\n", 0u, VLAN_LEVEL_MAX);
}

// An unknown name leaves *port as it was; port may be null when only the name is to be tested.
int parse_vlan_port(const char* name, int* port) {
  if (!name) return 0;
  for (const auto& p : vlan_str_2_port) {
    if (!std::strcmp(name, p.name)) {
      if (port) *port = p.port;
      return 1;
    }
  }
  return 0;
}

int parse_vlan_ports(const char* text, uint32_t* mask) {
  if (!text || std::strlen(text) > (size_t)VLAN_WORD_MAX) return 0;
  // NONE counts only on its own: "LAN|NONE" fails below, as NONE is not in the port table.
  if (!std::strcmp(text, "NONE")) {
    if (mask) *mask = 0;
    return 1;
  }
  uint32_t m = 0;
  std::string all = text;
  size_t at = 0;
  // For "LAN|PC" the bar is at 3, LAN sets bit 0, the search goes on at 4, PC sets bit 1 and the
  // mask is 3. A repeated name sets the same bit again; an empty name, as in "LAN|", is refused.
  for (;;) {
    size_t bar = all.find('|', at);
    std::string name = all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    int port = 0;
    if (!parse_vlan_port(name.c_str(), &port)) return 0;
    m |= 1u << (port - 1);
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  if (mask) *mask = m;
  return 1;
}

const char* hwu_vlan_getfn() {
  const char* v = sys_getenv("VLAN_CFG");
  return v && *v ? v : VLAN_DEFAULT_FILE;
}

int hwu_vlan_read_file(const char* path, vlan_config_data* data) {
  if (!path || !data) return 0;
  vx::printf("Reading in VLAN configuration file\n");
  // Frees what an earlier read left, so a descriptor can be used again. Its buffer must therefore
  // be null or from malloc on entry.
  hwu_vlan_free_configdata(data);
  data->kind = VLAN_CONFIG_KIND;
  data->method = VLAN_RETRIEVE_FILE;
  std::string p = volume_path(path);
  int fd = p.empty() ? -1 : vx::open(p.c_str(), vx::VX_O_RDONLY, 0);
  std::string bytes;
  bool ok = fd >= 0;
  if (ok) {
    char chunk[512];
    for (;;) {
      int r = vx::read(fd, chunk, sizeof chunk);
      if (r < 0) { ok = false; break; }
      if (r == 0) break;
      bytes.append(chunk, (size_t)r);
      // Checked after each chunk, so the text held never passes the limit by more than 512 bytes.
      // A file of 65,536 bytes is taken, one of 65,537 refused.
      if (bytes.size() > VLAN_FILE_MAX) { ok = false; break; }
    }
    // Every way out of the loop comes here, so a failed read does not leave the file open.
    vx::fs_close(fd);
  }
  if (!ok) {
    vx::printf("Warning: failed to retrieve/read file\n");
    return 0;
  }
  // Must be malloc, as hwu_vlan_free_configdata calls free. The extra byte for the NUL also gives
  // an empty file a buffer, so it reads as a success with no lines.
  data->buffer = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!data->buffer) {
    vx::printf("Warning: failed to retrieve/read file\n");
    return 0;
  }
  std::memcpy(data->buffer, bytes.data(), bytes.size());
  data->buffer[bytes.size()] = '\0';
  data->size = (uint32_t)bytes.size();
  data->end = data->buffer + bytes.size();
  return 1;
}

int hwu_vlan_parse_file(vlan_config_data* data) {
  if (!data || !data->buffer) return 0;
  int refused = 0;
  const char* p = data->buffer;
  const char* end = data->end ? data->end : data->buffer + data->size;
  vlan_file_mode = true;
  vlan_file_line = 0;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
    const char* stop = nl ? nl : end;
    ++vlan_file_line;
    // Only the very first character of a line marks a comment. An empty line shows its newline
    // here and is run with length 0, which refuses nothing.
    if (*p != '#') refused += run_line(p, (size_t)(stop - p));
    p = nl ? nl + 1 : end;
  }
  // Has to be cleared, or later console commands would print file-line texts in place of OK, ERROR
  // or the usage.
  vlan_file_mode = false;
  return refused;
}

void hwu_vlan_free_configdata(vlan_config_data* data) {
  if (!data) return;
  std::free(data->buffer);
  // With the pointer cleared a second call does no harm. The descriptor itself stays the caller's.
  data->buffer = nullptr;
  data->end = nullptr;
  data->size = 0;
}

int hwu_vlan_load_file() {
  vlan_config_data data;
  if (!hwu_vlan_read_file(hwu_vlan_getfn(), &data)) return -1;
  int refused = hwu_vlan_parse_file(&data);
  hwu_vlan_free_configdata(&data);
  return refused;
}
