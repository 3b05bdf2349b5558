// The operating system's boot-parameter record as the firmware reads and
// rewrites it: the fields of a boot line that the network start-up and the
// address renewal touch. The simulated target's own stand-in.
#pragma once

constexpr int BOOT_ADDR_LEN = 30;    // "a.b.c.d:ffffff00" fits
constexpr int BOOT_FIELD_LEN = 80;

// flags bit: configure the address automatically
constexpr int SYSFLG_AUTOCONFIG = 0x40;

struct BOOT_PARAMS {
  char bootDev[BOOT_FIELD_LEN];
  char hostName[BOOT_FIELD_LEN];
  char targetName[BOOT_FIELD_LEN];
  char ead[BOOT_ADDR_LEN];       // inet on ethernet
  char bad[BOOT_ADDR_LEN];       // inet on backplane
  char had[BOOT_ADDR_LEN];       // host inet
  char gad[BOOT_ADDR_LEN];       // gateway inet
  char bootFile[BOOT_FIELD_LEN];
  char startupScript[BOOT_FIELD_LEN];
  char usr[BOOT_FIELD_LEN];
  char passwd[BOOT_FIELD_LEN];
  char other[BOOT_FIELD_LEN];
  int procNum;
  int flags;
  int unitNum;
};
