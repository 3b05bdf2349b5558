// 802.1Q VLANs on the telephone's three-port switch (switch network type):
// the base set-up and the four set-ups that start-up chooses by the LAN-side
// and PC-side VLAN settings, the alternative set-ups of the target shell,
// the debug command "vlan" and the reader of a VLAN command file in the
// same grammar. Every change goes through the switch driver's bridge calls.
#pragma once
#include <cstdint>

// Port numbers of the grammar and of the bridge calls; port sets are masks
// with bit (port - 1) for each port.
constexpr int VLAN_PORT_LAN = 1;
constexpr int VLAN_PORT_PC = 2;
constexpr int VLAN_PORT_VIRT = 3;  // the telephone's own processor
constexpr uint32_t VLAN_MASK_LAN = 1u << (VLAN_PORT_LAN - 1);
constexpr uint32_t VLAN_MASK_PC = 1u << (VLAN_PORT_PC - 1);
constexpr uint32_t VLAN_MASK_VIRT = 1u << (VLAN_PORT_VIRT - 1);
constexpr uint32_t VLAN_MASK_ALL = VLAN_MASK_LAN | VLAN_MASK_PC | VLAN_MASK_VIRT;
constexpr uint32_t VLAN_ID_MIN = 1;
constexpr uint32_t VLAN_ID_MAX = 4094;
constexpr uint32_t VLAN_LEVEL_MAX = 7;
constexpr int VLAN_WORD_MAX = 29;   // characters of a word of the grammar
constexpr int VLAN_LINE_WORDS = 7;  // words of one file line

// The command file as it was read in (the file's bytes, owned here).
struct vlan_config_data {
  uint32_t size = 0;        // bytes
  char* buffer = nullptr;
  char* end = nullptr;      // one past the last byte
  uint32_t method = 0;      // VLAN_RETRIEVE_FILE: a file of the flash file system
  uint32_t kind = 0;        // VLAN_CONFIG_KIND once read
};
constexpr uint32_t VLAN_RETRIEVE_FILE = 0;
constexpr uint32_t VLAN_CONFIG_KIND = 3;
constexpr uint32_t VLAN_FILE_MAX = 64 * 1024;  // a longer file is refused
// The command file when VLAN_CFG does not name another.
constexpr const char* VLAN_DEFAULT_FILE = "ffs:/etc/vlan.cnf";

// Switch type: the base set-up (VLAN 1 on all ports untagged, PVID 1 on
// ports 1 to 3, forward-all of VLAN 1 over all ports) and the command
// "vlan". Returns 1.
int hwu_vlan_init();
// The set-up that the LAN-side (the telephone's own traffic) and PC-side
// settings choose; ids 2..4094 switch a VLAN on, 0 and 1 mean none, any
// other combination leaves the base set-up. Start-up calls it once.
void hwu_vlan_apply_settings(uint32_t cpu_id, uint32_t cpu_priority, uint32_t cpu_tag, uint32_t pc_id,
                             uint32_t pc_priority);

// The four start-up set-ups; each repeats the base first. Return 0.
int vlan_config_lan2virt_n_lan2pc_untagged(uint32_t cpu_id, uint32_t pc_id, uint32_t cpu_priority,
                                           uint32_t pc_priority);
int vlan_config_lan2virt_untagged(uint32_t cpu_id, uint32_t cpu_priority);
int vlan_config_lan2virt_tagged(uint32_t cpu_id, uint32_t cpu_priority);
int vlan_config_lan2pc_untagged(uint32_t pc_id, uint32_t pc_priority);

// Alternative set-ups for the target shell. Return 0.
int vlan_control_pc2lan(int side, int tagged, uint32_t id, uint32_t priority);  // side 1 the PC, else VIRT
int vlan_control_host_on_pc_off(uint32_t id, uint32_t priority);
int vlan_control_host_off_pc_on(uint32_t id, uint32_t priority);
int vlan_control_host_on_pc_on_not_equal_id(uint32_t host_id, uint32_t pc_id, uint32_t host_priority,
                                            uint32_t pc_priority);
int vlan_control_pc2lan_equal_id(uint32_t id, uint32_t host_priority, uint32_t pc_priority);
int test_vlanon();
int test_vlanoff();

// The command "vlan" (argv[0] is "vlan"): 0 done, 1 refused or malformed.
int hwu_vlan_dbg_cmd(int argc, char** argv);
void hwu_vlan_dbg_usage();
// 1 and the port for "LAN", "PC" or "VIRT", else 0.
int parse_vlan_port(const char* name, int* port);
// 1 and the mask for "NONE" or port names joined by "|", else 0.
int parse_vlan_ports(const char* text, uint32_t* mask);

// The command file's path: VLAN_CFG, else VLAN_DEFAULT_FILE.
const char* hwu_vlan_getfn();
// Reads the file into the descriptor: 1, or 0 (a null path, a path outside
// the flash file system, a missing, unreadable or too long file). A path
// "ffs:/name" names "/configs/name"; "/configs/..." is taken as it is.
int hwu_vlan_read_file(const char* path, vlan_config_data* data);
// Runs the file's commands line by line; a refused line prints its own
// console line and the rest still run. The number of lines refused.
int hwu_vlan_parse_file(vlan_config_data* data);
void hwu_vlan_free_configdata(vlan_config_data* data);
// Target-shell aid: reads the command file of hwu_vlan_getfn and runs it;
// the number of lines refused, or -1 when the file could not be read.
int hwu_vlan_load_file();
