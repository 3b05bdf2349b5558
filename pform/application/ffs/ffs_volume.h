// The /configs volume on the flash translation layer: the block device whose
// 512-byte sectors are the layer's (less a margin), the operating system's
// disk cache and DOS file system over it, the mount at start-up with its
// check, and the formats of the layer and of the volume.
#pragma once
#include <cstdint>

#include "vx_dosfs.h"

constexpr int FFS_SECTOR_SIZE = 512;
constexpr int FFS_MAX_FILES = 120;
constexpr unsigned FFS_MOUNT_CHECK = 0xFF02;     // automatic repair on mount
constexpr int FFS_FORMAT_OPTIONS = 0x104;

// Volume settings applied at every format.
extern DOS_VOL_CONFIG ffsConfigVal;
// Disk cache: its size in bytes (256 KB), then its name.
struct FfsCacheConfig {
  int size;
  const char* name;
};
extern FfsCacheConfig ffsCacheConfigVal;
extern int ffsMargin;    // layer sectors the volume leaves unused (64)
extern int ffsIgnore;    // 1: sectors whose contents are unchanged are not written
extern int ffsDbg;       // 1: every block transfer is traced
extern BLK_DEV ffsBlkDev;

// Mounts "/configs" at start-up (formats what cannot be used); 0, or -1
// when the device cannot be created.
int init_ffs0();
int flashDosFsInit(const char* name);
int usrFlashConfig(const char* name);
BLK_DEV* flashDevCreate();

// Sector transfers through the layer; OK, or ERROR when a sector failed
// (the others are still transferred).
STATUS ffsBlkRd(BLK_DEV* dev, int start, int count, char* buffer);
STATUS ffsBlkWrt(BLK_DEV* dev, int start, int count, char* buffer);
STATUS ffsIoctl(BLK_DEV* dev, int function, intptr_t argument);

int ffsFormat();
int ffsLowFormat(const char* name);
STATUS pSetVolConfig(DOS_VOL_CONFIG* config, void* argument);
void ffsConfigShow(const DOS_VOL_CONFIG* config);
int retFlashTotalSector();

// Target-shell aids.
int ffsSoftFormat(const char* name);
STATUS ffsFTLWriteOrig(BLK_DEV* dev, int start, int count, char* buffer);
int getFreeSize();
long long returnFreeSize();
void ffs_volume_shell_symbols_register();
