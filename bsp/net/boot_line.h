// The interfaces' boot lines: the text form the operating system keeps for
// each network interface (device, unit, own address with netmask, gateway),
// the Ethernet device tables of the two network types, attaching an
// interface from its line, the kept lines of the attached interfaces, and
// the MAC address of each interface unit.
#pragma once
#include <cstdint>

#include "target/boot_params.h"

// Parses "dev(unit,proc)host:file e=a.b.c.d:mask g=... h=... u=... pw=... tn=..."; true when it parses.
bool boot_string_to_struct(const char* text, BOOT_PARAMS* out);
// Writes the text form of the parameters (fields that are empty are left out).
void boot_struct_to_string(const BOOT_PARAMS* params, char* out, int size);

// One Ethernet driver instance.
struct END_TBL_ENTRY {
  int unit;
  const char* device;    // null ends the table
  const char* init_text;
  int loan;
  int board_arg;
  int processed;
};
extern END_TBL_ENTRY usrSwitchEndDevTbl[];
extern END_TBL_ENTRY usrNatEndDevTbl[];

// The kept boot lines of the attached interfaces (at most five).
constexpr int BOOTLINE_SLOTS = 5;
constexpr int BOOTLINE_BYTES = 255;
extern char* p_bootline[BOOTLINE_SLOTS];

// Loads and starts the table's drivers, then attaches the interfaces of the
// network type from their boot lines (or the built-in ones).
void usrNetInit2(END_TBL_ENTRY* table);
// Attaches one interface from its boot line; 0, or -1.
int sysNetInit(const char* boot_line);
void sys_save_params(const BOOT_PARAMS* params);
// Finds a kept line by device name and unit ("cpmac0") and parses it, or
// rewrites it from the parameters; 1 when found, 0 otherwise.
int TnibootStringToSturct(const char* name, BOOT_PARAMS* out);
int TnibootSturctToString(const char* name, const BOOT_PARAMS* params);

// The MAC address of an interface unit (the environment's, or the built-in
// default); always 0.
int sysEnetAddrGet(int unit, uint8_t* out);
