// The /configs volume: the block device over the translation layer (with
// the skip of sectors whose contents are unchanged), its disk cache and DOS
// device, the mount with its check at start-up, the formats, the volume
// parameters and the shell aids.
#include "pform/application/ffs/ffs_volume.h"

#include <cstring>

#include "bsp/watchdog/ext_watchdog.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/ffs/ftl.h"
#include "target/board.h"
#include "target/boot.h"
#include "target/shell.h"
#include "vx_fs.h"
#include "vx_io.h"

// Puts a DOS volume on the flash translation layer: the file system works through a disk cache,
// whose misses and write-backs reach the block device hooks and there become one ftl_read or
// ftl_write per sector. Start-up opens the layer, builds the device, cache and DOS device on it,
// then checks the volume, with a format as the fallback. ffsBlkDev is the shared state:
// flashDevCreate fills it, its block count bounds the transfers, and pSetVolConfig reads the same
// count for the volume's geometry.
DOS_VOL_CONFIG ffsConfigVal = {
    DOS_FAT_16,      // FAT type
    "",              // system id: the file system's default
    2,               // sectors per cluster
    1,               // reserved sectors
    512,             // root directory entries: the root holds the string database, the INI
                     // files, the stores and their folders, each with long-name slots
    2,               // FAT copies
    0, 0,            // sectors per FAT, clusters: computed
    0,               // hidden sectors
    0,               // serial
    0,               // sectors per track: the volume's sector count, set at the format
    1,               // heads
    0xF8,            // media byte
    "           ",   // label: eleven blanks
};
// The cache takes 0x40000 bytes, which is 256 KiB, under this name.
FfsCacheConfig ffsCacheConfigVal = {0x40000, "/flashCache"};
// Sectors held back from the layer's total. The volume's size follows from it: a total of 7000
// gives a device of 6936 sectors, so a change here no longer matches a volume that is already
// formatted.
int ffsMargin = 64;
// Nonzero lets ffsBlkWrt skip sectors whose contents are unchanged; zero makes it write each one.
int ffsIgnore = 1;
int ffsDbg = 0;
BLK_DEV ffsBlkDev;

namespace {

void watchdog_line(int level) { tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, level); }

bool in_range(int start, int count) {
  // The sum is taken in 64 bits, so a large start plus count cannot wrap past the check. With 100
  // blocks, start 98 and count 2 pass, while count 3 is refused. A cleared device has zero blocks
  // and refuses any real transfer.
  return start >= 0 && count >= 0 && uint64_t(start) + uint64_t(count) <= ffsBlkDev.bd_nBlocks;
}

void ram_reset() { std::memset(&ffsBlkDev, 0, sizeof ffsBlkDev); }
// The comma expression registers the hook during static initialisation; the bool exists only to
// carry that call.
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

}  // namespace

int retFlashTotalSector() {
  uint32_t st[3] = {0, 0, 0};
  if (ftl_stat(0, st) != 0) return 0;
  // A failed ftl_stat, or a total no larger than the margin, gives 0, which flashDevCreate takes
  // as no device.
  int n = int(st[2]) - ffsMargin;
  return n > 0 ? n : 0;
}

// A bad sector does not stop the loop: the remaining sectors are still read into their places in
// the buffer, and the request as a whole then returns ERROR.
STATUS ffsBlkRd(BLK_DEV* /*dev*/, int start, int count, char* buffer) {
  set_busy_by_user_flag();
  if (ffsDbg) vx::printf("[ffsBlkRd>>] %d,%d\n", start, count);
  if (!in_range(start, count) || !buffer) return ERROR;
  bool failed = false;
  for (int i = 0; i < count; ++i)
    if (ftl_read(start + i, buffer + size_t(i) * FFS_SECTOR_SIZE) != FTL_OK) failed = true;
  if (ffsDbg) vx::printf("[ffsBlkRd<<]\n");
  return failed ? ERROR : OK;
}

namespace {
STATUS block_write(int start, int count, const char* buffer, bool compare) {
  set_busy_by_user_flag();
  if (ffsDbg) vx::printf("[ffsBlkWrt>>] %d,%d\n", start, count);
  if (!in_range(start, count) || !buffer) return ERROR;
  bool failed = false;
  char scratch[FFS_SECTOR_SIZE];
  for (int i = 0; i < count; ++i) {
    const char* sector = buffer + size_t(i) * FFS_SECTOR_SIZE;
    // An equal sector costs a read instead of a flash write. A failed read counts as different, so
    // the sector is written anyway. The comparison is made per sector, so in a request of eight
    // with one changed only that one is written.
    if (compare && ftl_read(start + i, scratch) == FTL_OK && std::memcmp(scratch, sector, FFS_SECTOR_SIZE) == 0)
      continue;
    if (ftl_write(start + i, sector) != FTL_OK) failed = true;
  }
  if (ffsDbg) vx::printf("[ffsBlkWrt<<]\n");
  return failed ? ERROR : OK;
}
}  // namespace

STATUS ffsBlkWrt(BLK_DEV* /*dev*/, int start, int count, char* buffer) {
  return block_write(start, count, buffer, ffsIgnore != 0);
}

// Has the signature of the write hook but leaves out the comparison, whatever ffsIgnore says.
STATUS ffsFTLWriteOrig(BLK_DEV* /*dev*/, int start, int count, char* buffer) {
  return block_write(start, count, buffer, false);
}

STATUS ffsIoctl(BLK_DEV* /*dev*/, int function, intptr_t argument) {
  if (function == FIODISCARD_BLK) {
    const auto* d = reinterpret_cast<const BLK_DISCARD*>(argument);
    if (!d) return ERROR;
    return ftl_discard(int(d->start), int(d->count)) == FTL_OK ? OK : ERROR;
  }
  if (function == FIODISKFORMAT_BLK) {
    int r = ftl_format(0);
    if (r != 0) {
      vx::printf("ffsIoctl : ftl_format error [%d] \n", r);
      return ERROR;
    }
    // the volume's format that follows writes through the layer: open it
    return ftl_open(0) == FTL_OK ? OK : ERROR;
  }
  vx::printf("ffsIoctl : %d function called but not processed\n", function);
  return OK;
}

BLK_DEV* flashDevCreate() {
  int sectors = retFlashTotalSector();
  if (sectors <= 0) return nullptr;
  std::memset(&ffsBlkDev, 0, sizeof ffsBlkDev);
  ffsBlkDev.bd_blkRd = ffsBlkRd;
  ffsBlkDev.bd_blkWrt = ffsBlkWrt;
  ffsBlkDev.bd_ioctl = ffsIoctl;
  ffsBlkDev.bd_reset = nullptr;
  ffsBlkDev.bd_statusChk = nullptr;
  ffsBlkDev.bd_removable = FALSE;
  ffsBlkDev.bd_nBlocks = uint32_t(sectors);
  ffsBlkDev.bd_bytesPerBlk = FFS_SECTOR_SIZE;
  ffsBlkDev.bd_blksPerTrack = uint32_t(ffsConfigVal.secPerTrack);
  ffsBlkDev.bd_nHeads = 1;
  ffsBlkDev.bd_retry = 2;
  ffsBlkDev.bd_mode = vx::VX_O_RDWR;
  // Marks the medium as changed, so that the file system mounts it afresh on first use.
  ffsBlkDev.bd_readyChanged = TRUE;
  return &ffsBlkDev;
}

int usrFlashConfig(const char* name) {
  BLK_DEV* dev = flashDevCreate();
  if (!dev) {
    vx::printf("flashDosFsInit : flash block device create failed \n");
    return -1;
  }
  // The null address lets the cache allocate its own memory. Without a cache the device is wrapped
  // directly, so the volume still comes up, only uncached.
  CBIO_DEV_ID cbio = dcacheDevCreate(dev, nullptr, ffsCacheConfigVal.size, ffsCacheConfigVal.name);
  if (!cbio) cbio = cbioWrapBlkDev(dev);
  if (dosFsDevCreate(name, cbio, FFS_MAX_FILES, FFS_MOUNT_CHECK) != OK) {
    vx::printf("dosFsDevCreate failed.\n");
    return -1;
  }
  return 0;
}

int flashDosFsInit(const char* name) {
  tnetv1050_gpio_ctrl(EXT_WATCHDOG_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  // The watchdog line changes level between the long steps (0, 1, 0, 1, 0), so each step starts
  // just after an edge.
  watchdog_line(0);
  int r = ftl_open(0);
  if (r != FTL_OK) {
    // Erases the layer and with it the files; the open that follows decides whether start-up goes
    // on.
    ffsFormat();
    r = ftl_open(0);
    // a layer that still does not open carries no volume
    if (r != FTL_OK) {
      vx::printf("ftl_open error during creating file system\n");
      return -1;
    }
  }
  watchdog_line(1);
  r = usrFlashConfig(name);
  watchdog_line(0);
  if (r != 0) {
    vx::printf("Can't create flash file system\n");
    return -1;
  }
  // the mount's repair is silent: what it put right is said in one line
  char repaired[400];
  if (dosFsMountRepairs(name, repaired, sizeof repaired) > 0)
    vx::printf("%s: the mount check repaired %s\n", name, repaired);
  watchdog_line(1);
  // This pass only checks and repairs nothing, so it judges the volume as the mount's own repair
  // left it. An error here costs the whole contents, since the format starts again from an empty
  // layer.
  if (chkdsk("/configs/", DOS_CHK_ONLY, DOS_CHK_VERB_SILENT) != OK) {
    vx::printf("\nflash file system mount error, so will be formatted\n");
    ffsFormat();
  }
  watchdog_line(0);
  return 0;
}

int init_ffs0() { return flashDosFsInit("/configs"); }

int ffsLowFormat(const char* name) {
  // The order matters: the volume format writes its sectors through the layer, which must be
  // formatted and open by then.
  ftl_format(0);
  ftl_open(0);
  if (dosFsVolFormat(name, FFS_FORMAT_OPTIONS, pSetVolConfig) != OK) {
    vx::printf("[ffsLowFormat] Volume Format Error!\n");
    return -1;
  }
  return 0;
}

// The result is that of the low-level format; the directory made afterwards does not affect it.
int ffsFormat() {
  int r = ffsLowFormat("/configs");
  vx::printf("Making Directory\n");
  vx::mkdir("/configs/test/");
  return r;
}

// Rewrites the volume's structures only. The translation layer is neither formatted nor reopened,
// so it must already be open.
int ffsSoftFormat(const char* name) {
  if (dosFsVolFormat(name, FFS_FORMAT_OPTIONS, pSetVolConfig) != OK) {
    vx::printf("[ffsSoftFormat] Volume Format Error!\n");
    return -1;
  }
  return 0;
}

void ffsConfigShow(const DOS_VOL_CONFIG* c) {
  // A null argument shows the built-in defaults.
  if (!c) c = &ffsConfigVal;
  vx::printf("FAT Type (_AUTO=0, _FAT12=12, _FAT16=16, _FAT32=32) : %d\n", c->fatType);
  vx::printf("Sys ID : %s\n", c->sysId);
  vx::printf("Sector Per Cluster : %d\n", c->secPerClust);
  vx::printf("Reserved Sector : %d\n", c->nResrvd);
  vx::printf("Max Root Entries : %d\n", c->maxRootEnts);
  vx::printf("Fat Copies : %d\n", c->nFats);
  vx::printf("Sectors Per FAT (C): %d\n", c->secPerFat);
  vx::printf("Cluster Number (C) : %d\n", c->nClust);
  vx::printf("Hidden Sectors (C) : %d\n", c->nHidden);
  vx::printf("Volume Serial : 0x%x\n", c->volSerial);
  vx::printf("Sectors Per Track : %d\n", c->secPerTrack);
  vx::printf("Number Of Head : %d\n", c->nHeads);
  vx::printf("Media Byte : 0x%02x\n", c->mediaByte);
  vx::printf("Volume Label :\n");
  // The label is a fixed field of 11 bytes without a terminator, so it is printed as hex. The cast
  // keeps a byte such as 0xF8 from being sign-extended to fffffff8.
  for (int i = 0; i < 11; ++i) vx::printf(" %02x", (unsigned char)c->volLabel[i]);
  vx::printf("\n");
}

// Callback of dosFsVolFormat: it receives the formatter's proposed parameters and overwrites them
// in place. Sectors per FAT, cluster count and serial are not copied, so the formatter's own
// values stay.
STATUS pSetVolConfig(DOS_VOL_CONFIG* c, void* /*argument*/) {
  if (!c) return ERROR;
  vx::printf("[ffs] configuration default value\n");
  ffsConfigShow(c);
  c->fatType = ffsConfigVal.fatType;
  std::memcpy(c->sysId, ffsConfigVal.sysId, sizeof c->sysId);
  c->secPerClust = ffsConfigVal.secPerClust;
  c->nResrvd = ffsConfigVal.nResrvd;
  c->maxRootEnts = ffsConfigVal.maxRootEnts;
  c->nFats = ffsConfigVal.nFats;
  c->nHidden = ffsConfigVal.nHidden;
  // With one head, the whole volume counts as a single track: 6936 blocks give 6936 sectors per
  // track. The count comes from the device, so flashDevCreate must have run first.
  c->secPerTrack = int(ffsBlkDev.bd_nBlocks);   // the volume's sector count
  c->nHeads = ffsConfigVal.nHeads;
  c->mediaByte = ffsConfigVal.mediaByte;
  std::memcpy(c->volLabel, ffsConfigVal.volLabel, sizeof c->volLabel);
  vx::printf("[ffs] updated configuration value\n");
  ffsConfigShow(c);
  return OK;
}

long long returnFreeSize() { return dosFsFreeBytes("/configs"); }

int getFreeSize() {
  long long n = returnFreeSize();
  vx::printf("\n Free Space in FLASH : %d bytes\n", int(n));
  return int(n);
}

// Also enters commands of the translation layer and the reclaim task, not just this volume's own.
// The static flag keeps a repeated call from entering them twice.
void ffs_volume_shell_symbols_register() {
  static bool done = false;
  if (done) return;
  done = true;
  sim::shell_add_symbol("ffsFormat", ffsFormat);
  sim::shell_add_symbol("ffsSoftFormat", ffsSoftFormat);
  sim::shell_add_symbol("getFreeSize", getFreeSize);
  sim::shell_add_symbol("ffsConfigShow", ffsConfigShow);
  sim::shell_add_symbol("print_ftl_status", print_ftl_status);
  sim::shell_add_symbol("printFTLError", printFTLError);
  sim::shell_add_symbol("printfEUH", printfEUH);
  sim::shell_add_symbol("DoReclaim", DoReclaim);
  sim::shell_add_symbol("crack", crack);
  sim::shell_add_symbol("ftl_unmap", ftl_unmap);
}
