// Setting accessors: the plain functions through which the installation
// wizard, the hot-desk login, the network screens and the call manager read
// and change the telephone's network and PBX settings. Each setter writes its
// boot-environment keys and then stores the configuration record, so every
// setting change ends with the same store; a setter answers 1 when its keys
// and the record were all stored, else 0. Also the boot-line builder used
// after an address change, and the `s`/`sendkey` shell command that injects
// key presses and hook changes as if they came from the keypad.
//
// The setters do not validate their texts (the screens and the shell do).
#pragma once
#include <cstdint>

// Sizes of the buffers getServer and get_network_info fill (NUL included):
// a longer stored value is cut to fit.
constexpr int SETTING_ADDR_LEN = 16;   // a dotted address
constexpr int SETTING_ID_LEN = 17;     // an extension of up to 16 characters
constexpr int SETTING_PASS_LEN = 21;   // a registration password

int setServer(const char* address, const char* extension, const char* password);
void getServer(char* address, char* extension, char* password);
int setHotdeskLoginInfo(const char* login_id, const char* password);
int setNetworkMode(int mode);
int getNetworkMode();
void get_network_info(char* address, char* gateway, char* netmask, char* name_server);
int setNetworkIP(const char* address, const char* gateway, const char* netmask, const char* name_server);
int setPPPoE(const char* id, const char* password);
char* get_system_ip();
char* get_phone_ip();
const char* getCurrentImageVersion();
int network_save_to_boot();
// The same boot lines; the result of the last store (0 stored, negative not).
int network_boot_lines_store();
// A dotted netmask as a 32-bit value, most significant byte first; 0 when
// the text is not four numbers of 0-255.
unsigned long netmask_to_u32(const char* text);
int send_key_cmd_init();

// Where the sendkey command's reports go: the platform's key reports register
// them when MAIN is set up (app_initialize_main). Until then a report is
// dropped and counted.
typedef int (*sendkey_key_report)(uint32_t key);
typedef int (*sendkey_hook_report)(uint32_t off_hook);
void sendkey_register_reports(sendkey_key_report key_down, sendkey_hook_report hook);
uint32_t sendkey_dropped_reports();

// The server set in use: 1 primary, 2 to 4 the alternatives (the platform's
// start-up chooses it).
extern volatile uint32_t current_server_index;
// Where getServer copies what it read (the platform's control block
// registers its server fields when it is built). Null: nowhere.
typedef void (*setting_server_sink)(const char* address, const char* extension, const char* password);
void setting_register_server_sink(setting_server_sink sink);

// The sendkey command (registered as "s" and "sendkey"): argv[1] names the key.
int sendkey_cmd(int argc, char** argv);

// What one sendkey argument reports: a key-down of a key index, or a hook change.
struct SendKeyReport {
  bool hook;          // true: a hook report
  uint32_t value;     // the key index, or 1 off-hook / 0 on-hook
};
// The report of an argument; false when the argument is not in the table.
bool sendkey_lookup(const char* argument, SendKeyReport* report);
