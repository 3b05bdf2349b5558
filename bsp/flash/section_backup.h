// The copy on /configs that keeps a one-block flash section safe while it is
// compacted. The boot environment and the flash file system each live in
// one erase block with no spare: before the erase, the compacted image goes
// whole to a backup file (length and checksum, synced); then the block is
// erased and written back with its header last, and the backup is removed.
// At start-up a section whose header is not complete while a whole backup
// exists is written back again from it, as often as a cut interrupts that.
// A backup is bound to its compaction: a section that has its header was
// never erased (or its write-back ended), so a backup beside it is only
// removed; one that is neither the section itself nor the section's own
// compacted records belongs to no compaction and is reported. Nothing but
// these functions may write the two names (section_backup_reserved).
//
// Backup file: 0 "SBAK", 4 image length (u32, big-endian), 8 CRC-32 of the
// image (u32, big-endian), 12 the image (the section's bytes from its start).
#pragma once
#include <cstdint>
#include <functional>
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
// True when `path` names one of the two backups (in any case of letters,
// with "." and ".." parts and repeated slashes folded): a download, an
// import or any other writer of files named from outside refuses it.
bool section_backup_reserved(const char* path);
void section_backup_remove(const char* path);

// Erases the section [base, base + size) and programs the image, its first
// `head` bytes last, so that the section counts as written back only once
// the header is in. True when every byte reads back.
bool section_write_back(uint32_t base, uint32_t size, const std::vector<uint8_t>& image, uint32_t head);

// What the start-up step knows of a section.
struct SectionRules {
  // Whether bytes from a section's start are its complete header.
  std::function<bool(const uint8_t* section)> header_ok;
  // Whether `image` is what a compaction of the section as it stands now
  // writes (the compaction was cut before its erase).
  std::function<bool(const std::vector<uint8_t>& image)> compacts_to;
};

// The start-up step: with a whole backup at `path` and a section without its
// complete header, the section is written back from the backup, when the
// backup holds such a header. A section with its header keeps what it has:
// the backup is removed, with a console line when it is neither the section
// nor its compaction (a file that no compaction wrote). The backup is removed
// as well when it is not whole (its compaction never erased anything). 1 when
// written back, 0 when there was nothing to do, -1 when the write-back failed
// (the backup stays for the next start).
int section_backup_finish(const char* path, uint32_t base, uint32_t size, uint32_t head, const SectionRules& rules);

// The compaction: backup, erase, write back, remove the backup. 1 done; 0
// when the backup could not be written (nothing erased); -1 when the write
// back failed (the backup stays for the next start).
int section_compact_safely(const char* path, uint32_t base, uint32_t size, const std::vector<uint8_t>& image,
                           uint32_t head);
