// The operating system's DOS file system as a driver reaches it: a block
// device of 512-byte sectors that the driver describes with its read, write
// and control functions, the disk cache put over it, the DOS device created
// on it (mounted and checked with automatic repair), the volume format with
// its parameter callback, and the check-disk. The device behind "/configs"
// is what every file call of vx_fs.h then works on.
//
// The volume is FAT16 with long names (VFAT), names compared without regard
// to case; the check repairs what a power cut can leave (lost clusters, a
// size that disagrees with its chain, a half-written directory entry).
#pragma once
#include <cstddef>
#include <cstdint>

#include "vxworks.h"

// The block device record.
struct BLK_DEV {
  // Each transfers `count` sectors from `start`; OK, or ERROR when a sector failed.
  STATUS (*bd_blkRd)(BLK_DEV* dev, int start, int count, char* buffer);
  STATUS (*bd_blkWrt)(BLK_DEV* dev, int start, int count, char* buffer);
  STATUS (*bd_ioctl)(BLK_DEV* dev, int function, intptr_t argument);
  STATUS (*bd_reset)(BLK_DEV* dev);
  STATUS (*bd_statusChk)(BLK_DEV* dev);
  BOOL bd_removable;
  uint32_t bd_nBlocks;
  uint32_t bd_bytesPerBlk;
  uint32_t bd_blksPerTrack;
  uint32_t bd_nHeads;
  int bd_retry;
  int bd_mode;
  BOOL bd_readyChanged;
};

// The device-format request the file system sends to a block device.
constexpr int FIODISKFORMAT_BLK = 5;
// The sectors the file system no longer refers to (their clusters are free
// in the allocation table it has already written back): the argument points
// to a BLK_DISCARD. A device may forget their contents; reading them later
// gives whatever the device holds.
constexpr int FIODISCARD_BLK = 6;
struct BLK_DISCARD {
  uint32_t start;
  uint32_t count;
};

// A cached or uncached block device as the DOS file system uses it.
struct CbioDev;
typedef CbioDev* CBIO_DEV_ID;
// A write-back disk cache of `size` bytes over a block device; null when it
// cannot be made. Dirty sectors go to the device when a file closes or syncs,
// when the cache needs room, and on dcacheDevFlush.
CBIO_DEV_ID dcacheDevCreate(BLK_DEV* dev, char* ram, int size, const char* description);
// The block device used directly.
CBIO_DEV_ID cbioWrapBlkDev(BLK_DEV* dev);
STATUS dcacheDevFlush(CBIO_DEV_ID dev);

// Volume parameters of a format.
struct DOS_VOL_CONFIG {
  int fatType;            // 0 automatic, 12, 16, 32
  char sysId[9];          // "" = the file system's default
  int secPerClust;
  int nResrvd;
  int maxRootEnts;
  int nFats;
  int secPerFat;          // computed
  int nClust;             // computed
  int nHidden;
  uint32_t volSerial;
  int secPerTrack;
  int nHeads;
  int mediaByte;
  char volLabel[12];      // eleven characters and a NUL
};
constexpr int DOS_FAT_AUTO = 0;
constexpr int DOS_FAT_12 = 12;
constexpr int DOS_FAT_16 = 16;
constexpr int DOS_FAT_32 = 32;
// Check levels of dosFsDevCreate (mount) and chkdsk.
constexpr unsigned DOS_CHK_ONLY = 1;
constexpr unsigned DOS_CHK_REPAIR = 2;
constexpr unsigned DOS_CHK_VERB_SILENT = 0xFF00;

// Creates the DOS device `name` ("/configs") on the device: at most
// `max_files` open files; with a check level other than 0 the volume is
// checked when it mounts (2: and repaired). OK, or ERROR when the device
// cannot be made. A device whose volume cannot be mounted is still created:
// its file calls fail until it is formatted.
STATUS dosFsDevCreate(const char* name, CBIO_DEV_ID dev, int max_files, unsigned check_level);
// Formats the volume of the device `name`: the parameters the file system
// proposes for the device's size go through `callback` (it may change them)
// and the volume is written and mounted. OK or ERROR.
typedef STATUS (*DOS_VOL_CONFIG_CALLBACK)(DOS_VOL_CONFIG* config, void* argument);
STATUS dosFsVolFormat(const char* name, int options, DOS_VOL_CONFIG_CALLBACK callback);
// Checks the mounted volume of `path`; level 1 only reports, 2 repairs. OK
// when the volume is sound (or was repaired), ERROR otherwise.
STATUS chkdsk(const char* path, unsigned level, unsigned verbosity);
// What the check at the device's creation repaired, into `line` as one
// line of text (its count, then its findings, "; " between them, cut to the
// buffer): the number repaired, 0 when the volume was sound.
int dosFsMountRepairs(const char* name, char* line, size_t size);
// Free bytes of the volume that holds `path`, or -1.
long long dosFsFreeBytes(const char* path);
// The parameters of the mounted volume; OK or ERROR.
STATUS dosFsVolConfigGet(const char* name, DOS_VOL_CONFIG* out);
