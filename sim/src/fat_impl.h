// What the FAT volume, its check and its format share: the geometry read
// from the boot sector, the FAT16 entry values, and the encoding of
// directory entries (8.3 entries and the long-name entries before them).
// All fields little-endian, written byte by byte.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/fat.h"

namespace sim {
namespace fat {

constexpr uint32_t kSector = 512;
constexpr uint16_t kFree = 0x0000;
constexpr uint16_t kBad = 0xFFF7;
constexpr uint16_t kEoc = 0xFFFF;          // end of chain as written
constexpr uint16_t kEocMin = 0xFFF8;       // any value from here ends a chain
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDir = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLfn = 0x0F;
constexpr uint8_t kDeleted = 0xE5;

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

struct Geometry {
  uint32_t total = 0;
  uint32_t spc = 0;            // sectors per cluster
  uint32_t reserved = 0;
  uint32_t nfats = 0;
  uint32_t root_entries = 0;
  uint32_t spf = 0;            // sectors per FAT
  uint32_t root_start = 0;
  uint32_t root_secs = 0;
  uint32_t data_start = 0;
  uint32_t nclusters = 0;      // clusters 2 .. nclusters + 1
  uint8_t media = 0xF8;
  uint32_t cluster_bytes() const { return spc * kSector; }
  uint32_t cluster_sector(uint32_t c) const { return data_start + (c - 2) * spc; }
  bool valid_cluster(uint32_t c) const { return c >= 2 && c < nclusters + 2; }
  uint32_t fat_sector(uint32_t copy, uint32_t cluster) const { return reserved + copy * spf + cluster * 2 / kSector; }
};

// Reads the geometry of a FAT16 boot sector; false when it is none.
bool parse_boot(const uint8_t* boot, uint32_t device_sectors, Geometry* g);

// A directory entry as found: the 8.3 entry and the long name before it.
struct Item {
  std::string name;            // the long name, or the 8.3 name as shown
  std::string short_name;      // "NAME.EXT" (stored case)
  uint8_t raw[11] = {};
  uint8_t attr = 0;
  uint32_t first = 0;
  uint32_t size = 0;
  uint16_t time = 0, date = 0;
  uint32_t sector = 0;         // where the 8.3 entry is
  uint32_t index = 0;          // its slot in that sector
  // the run of slots (long-name entries and the 8.3 entry) as positions
  std::vector<std::pair<uint32_t, uint32_t>> slots;
  bool is_dir() const { return (attr & kAttrDir) != 0; }
};

// The checksum of an 8.3 name that its long-name entries carry.
uint8_t lfn_checksum(const uint8_t* name11);
// Whether `name` may be stored at all (long-name rules).
bool name_ok(const std::string& name);
// Whether `name` is a valid upper-case 8.3 name (then no long name is
// needed); its 11-byte form in `out`.
bool plain_short_name(const std::string& name, uint8_t out[11]);
// The 8.3 alias basis of a long name, "~n" tail applied.
void alias_for(const std::string& name, int n, uint8_t out[11]);
// "NAME.EXT" of an 11-byte name, with the lower-case flags of byte 12.
std::string show_short(const uint8_t* name11, uint8_t nt_flags);
// The long-name entries (in slot order, last part first) for a name.
std::vector<std::vector<uint8_t>> lfn_entries(const std::string& name, uint8_t checksum);
// One 8.3 entry.
void make_entry(uint8_t* e, const uint8_t name11[11], uint8_t attr, uint32_t first, uint32_t size,
                uint16_t time, uint16_t date);
// Parses the slots of a directory (given as its sectors, in order) into
// items; long names whose checksum or sequence does not fit are dropped.
// Stops at the first never-used slot. `orphans` receives the positions of
// long-name slots that belong to no 8.3 entry.
std::vector<Item> parse_dir(const std::vector<uint32_t>& sectors, const std::vector<std::vector<uint8_t>>& data,
                            std::vector<std::pair<uint32_t, uint32_t>>* orphans);
// Case-insensitive comparison of names (ASCII letters).
bool same_name(const std::string& a, const std::string& b);
// The current time as FAT date and time words (1980-01-01 before 1980).
void fat_now(uint16_t* time, uint16_t* date);

}  // namespace fat
}  // namespace sim
