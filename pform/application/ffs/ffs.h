// The flash file system FFS: a small append-only file system in the flash
// section "FFS" (one erase block) that holds the configuration record file
// "/etc/gwconf" and the platform's option file. A file is written once, as a
// whole: it is built in RAM and appended to the flash when it is closed; a
// removal clears one bit of its entry; the space of removed files comes back
// only through a compaction. Directories are fixed by the format template
// (etc, bin, ttyS). Stream-style operations over a table of five handles,
// each under the flash lock.
//
// Not here: the /configs volume (the translation layer) and what the files
// hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int FFS_HANDLES = 5;
constexpr int FFS_MOUNTS = 9;
constexpr int FFS_PATH_MAX = 151;      // characters of a full path
constexpr int FFS_CWD_SIZE = 512;
constexpr int FFS_ENTRY_HEADER = 15;
constexpr uint32_t FFS_SLOT_BASE = 0xBBFF8000;

// Mode bits of an entry.
constexpr uint16_t FFS_MODE_LIVE = 0x8000;
constexpr uint16_t FFS_MODE_ALIGNED = 0x4000;
constexpr uint16_t FFS_MODE_X = 0x2000;
constexpr uint16_t FFS_MODE_DIR = 0x0200;
constexpr uint16_t FFS_MODE_FILE = 0x81FF;
constexpr uint16_t FFS_MODE_FILE_X = 0xA1FF;

// Handle flags.
constexpr uint8_t FFS_FLAG_OPEN = 0x01;
constexpr uint8_t FFS_FLAG_READ = 0x02;
constexpr uint8_t FFS_FLAG_EOF = 0x08;
constexpr uint8_t FFS_FLAG_WRITE = 0x10;

struct FFSMount {
  uint32_t base;   // flash address of the file system's header
  uint32_t slot;
};

// One handle of _FileArray. A read handle names flash addresses; a write
// handle owns the RAM image of its new entry (header, name and data).
struct FFS_FILE {
  uint32_t remaining;    // bytes left to read / spare bytes after the position
  uint32_t list_start;   // write: the mount's first entry; read: 0
  uint32_t position;     // read: flash address; write: offset in the image
  uint32_t entry;        // read: flash address of the entry; write: 0
  int8_t error;
  uint8_t flags;
  bool replace;          // write: retire the older copies once the new one is in
  std::vector<uint8_t> image;
};

extern FFSMount ffs_sFlashFileSystemsMounts[FFS_MOUNTS];
extern int ffs_iNumOfFlashMounts;
extern FFS_FILE _FileArray[FFS_HANDLES];
extern char cwd[FFS_CWD_SIZE];

struct RFSInfoT {
  std::vector<uint8_t>* image;  // null: no image
  uint32_t used;
};
struct FSUsageInfoT {
  uint32_t size;    // of the section
  uint32_t used;    // header and all entries
  uint32_t dead;    // bytes of dead entries
};
extern RFSInfoT RFSInfo;
extern FSUsageInfoT FSUsageInfo;

int ffs_init();
int ffs_InitFlashFIleSystem();
int ffs_AddFileSystem(uint32_t slot, uint32_t base);
// The first step of the mount of the section "FFS", for a tool that
// otherwise leaves it as it is: a compaction that a cut interrupted is
// finished from its backup (section_backup_finish); 1 when written back.
int ffs_FinishCompaction();
int ffs_RemoveSlotMount(uint32_t slot);
int ffs_AddNewSlotMount(uint32_t slot);

FFS_FILE* ffs_fopen(const char* path, const char* mode);
// A write handle for a file that may exist: the new copy is appended when the
// handle closes, and only then are the older copies retired. The store of
// the configuration record uses it, so that a power cut leaves the old or the
// new record.
FFS_FILE* ffs_fopen_replace(const char* path);
size_t ffs_fread(void* buffer, size_t size, size_t count, FFS_FILE* handle);
size_t ffs_fread2(void* buffer, size_t size, size_t count, FFS_FILE* handle);
size_t ffs_fwrite(const void* buffer, size_t size, size_t count, FFS_FILE* handle);
int ffs_fclose(FFS_FILE* handle);
int ffs_fseek(FFS_FILE* handle, long offset, int whence);
int ffs_feof(FFS_FILE* handle);
int ffs_remove(const char* path);
int defragffs();

// Target-shell commands.
void ffs_ls(int all);
void ffs_pwd();
int ffs_cwd(const char* path);
void ffs_format();
void fcb_InitFCB();
int ProcessFileFlashSpace(uint32_t base);
int ProcessFS(uint32_t base);
int NewRFS();
int FreeRFS(int handle);
int CopyFileFromFlashToRam(int handle, uint32_t entry);
int SaveRamFilesToFlash(int handle, uint32_t base);
int WriteToFlash(uint32_t address, const uint8_t* data, uint32_t length);
int IsValidFilename(const uint8_t* name, int length);
uint32_t CalcBlockAlignedPadBytes(uint32_t address);
uint32_t CalcBlockFileAlignedPadBytes(uint32_t entry_address, int name_length);
uint32_t GetFfsBase();

// Little-endian fields.
uint16_t _ffs_GetBit16Value(const uint8_t* p);
uint32_t _ffs_GetBit24Value(const uint8_t* p);
uint32_t _ffs_GetBit32Value(const uint8_t* p);
void _ffs_PutBit16Value(uint8_t* p, uint16_t v);
void _ffs_PutBit24Value(uint8_t* p, uint32_t v);
void _ffs_PutBit32Value(uint8_t* p, uint32_t v);
// Programs a 16-bit field in the flash; 1 on success.
int _ffs_UpdateBit16Value(uint32_t address, uint16_t value);

// The table through which the platform's option-file code reaches FFS.
struct ModFfs {
  FFS_FILE* (*fopen)(const char*, const char*);
  size_t (*fwrite)(const void*, size_t, size_t, FFS_FILE*);
  int (*fclose)(FFS_FILE*);
  size_t (*fread)(void*, size_t, size_t, FFS_FILE*);
};
extern const ModFfs mod_ffs;
