// The administrator's `show` and `set` commands of the console and telnet
// shell, for the groups net, sys, coding and kp, over the boot environment,
// the configuration record and the call-audio volumes; and the target-shell
// command Fread, which copies the raw flash to an FTP server. Every value
// typed at `set` is checked before anything changes; a refused value
// changes nothing and is answered with the key's usage line. No output shows
// a password.
#pragma once
#include <cstdint>

// Registers "show" and "set" with the debug command table, and Fread, its
// switch and the setting accessors, validators and server-slot operations
// with the target shell (the accessors that return a password stay off it,
// since the shell prints every text result).
void settings_shell_init();

int show_cmd_proc(int argc, char** argv);
int set_cmd_proc(int argc, char** argv);
// Group operations: `args` are the words after the group name. The sets
// return 0 when the value was taken, -1 when refused.
int network_cmd_show();
int network_cmd_set(int argc, char** args);
void network_cmd_usage();
int system_cmd_show();
int system_cmd_set(int argc, char** args);
void system_cmd_usage();
int coding_cmd_show();
int coding_cmd_set(int argc, char** args);
void coding_cmd_usage();
int kp_cmd_show();
int kp_cmd_set(int argc, char** args);
void kp_cmd_usage();
void show_cmd_usage();
void set_cmd_usage();

// What the commands reach in the platform runtime above them, registered by
// the platform when its control block is built. Until then the volumes are
// kept here and a trace level change reaches no trace key.
struct shell_platform_services {
  void (*set_trace_level)(int level);  // the platform's trace keys, at once
  // ring, handset rx, speaker rx, ring frequency, side tone, key tone, tx,
  // off-hook ring: the call-audio volumes in RAM
  uint16_t* kp_volumes;
};
void shell_register_platform(const shell_platform_services* services);
// The logging service's switches of remote event logging and local logging,
// registered when the logging service starts; until then they are kept here
// (off and on).
void shell_register_log_switches(int* send_log_flag, int* save_log_flag);

// The net group's link status and MAC address come from the network set-up
// through prov_register_network (boot_settings.h).

// Fread(file name, server, login, password, flash size in MB): the raw flash
// from 0xB0000000, each 16-bit pair swapped, stored on the FTP server. It
// sends everything the flash holds, secrets included, in clear, so it runs
// only while allowed (fread_set_enable(1), off at every start); the password
// is never printed. 0 done or failed with a message, 1 usage, 2 no buffer,
// 3 not allowed, 4 a size beyond the flash, 5 a short write.
int Fread(const char* file, const char* server, const char* login, const char* password, int size_mb);
void fread_set_enable(int on);
int fread_enabled();
