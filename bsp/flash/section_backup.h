// The copy on /configs that keeps a one-block flash section safe while it is
// compacted. The boot environment and the flash file system each live in
// one erase block with no spare: before the erase, the compacted image goes
// whole to a backup file (length and checksum, synced); then the block is
// erased and written back with its header last, and the backup is removed.
// At start-up a section whose header is not complete while a whole backup
// exists is written back again from it, as often as a cut interrupts that.
//
// Backup file: 0 "SBAK", 4 image length (u32, big-endian), 8 CRC-32 of the
// image (u32, big-endian), 12 the image (the section's bytes from its start).
#pragma once
#include <cstdint>
#include <vector>

// Backup files of the two sections.
constexpr const char* ENV_BACKUP_PATH = "/configs/env_backup.bin";
constexpr const char* FFS_BACKUP_PATH = "/configs/ffs_backup.bin";

// Writes the image whole to `path` and syncs it; true when it is on the
// volume complete.
bool section_backup_write(const char* path, const std::vector<uint8_t>& image);
// The image of a whole, checked backup; false when there is none or it is
// not whole (a cut while it was written).
bool section_backup_read(const char* path, std::vector<uint8_t>* image);
bool section_backup_exists(const char* path);
void section_backup_remove(const char* path);

// Erases the section [base, base + size) and programs the image, its first
// `head` bytes last, so that the section counts as written back only once
// the header is in. True when every byte reads back.
bool section_write_back(uint32_t base, uint32_t size, const std::vector<uint8_t>& image, uint32_t head);

// The start-up step: with a whole backup at `path` and a section whose first
// `head` bytes differ from the backup's, the section is written back from
// it. The backup is then removed, as is one that is not whole (its
// compaction never erased anything) or no longer needed. 1 when written
// back, 0 when there was nothing to do, -1 when the write-back failed (the
// backup stays for the next start).
int section_backup_finish(const char* path, uint32_t base, uint32_t size, uint32_t head);

// The compaction: backup, erase, write back, remove the backup. 1 done; 0
// when the backup could not be written (nothing erased); -1 when the write
// back failed (the backup stays for the next start).
int section_compact_safely(const char* path, uint32_t base, uint32_t size, const std::vector<uint8_t>& image,
                           uint32_t head);
