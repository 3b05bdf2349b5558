// The flash section table: the named regions of the 16 MB flash (boot
// loader, two firmware images, DSP image, boot environment, flash file
// system), carved out of a free range at start-up and kept in RAM only. The
// translation layer of /configs lives in what stays free.
//
// Not here: writing the flash (the flash writer, fwb.h).
#pragma once
#include <cstdint>

constexpr int FMM_SECTIONS = 25;
constexpr int FMM_NAME_LEN = 12;     // NUL included: at most 11 characters
constexpr int FMM_ERR_NO_SLOT = -2;  // no free slot, or the free range is empty
constexpr int FMM_ERR_NOT_FOUND = -9;

struct FMMSectionInfo {
  char name[FMM_NAME_LEN];  // empty = free slot
  uint32_t base;
  uint32_t size;
};

extern FMMSectionInfo fmm_data[FMM_SECTIONS];
extern uint32_t freeSpaceStart;   // free range [start, end)
extern uint32_t freeSpaceEnd;
extern uint32_t tinyBlockPos;     // 1: new sections come from the top of the free range

int FMMInit();
int FMMConfigSections();
int FMMSetSectionInfo(const char* name, uint32_t base, uint32_t size);
int FMMAllocateSection(const char* name, uint32_t size);
int FMMGetSectionInfo(const char* name, uint32_t* base, uint32_t* size);
int FMMDumpAllSections();
