// The backup on /configs of a one-block flash section during its compaction,
// the write-back with the header last, and the start-up step that finishes
// a compaction a power cut interrupted (see section_backup.h).
#include "bsp/flash/section_backup.h"

#include <cctype>
#include <cstring>
#include <string>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fwb.h"
#include "vx_fs.h"
#include "vx_io.h"

namespace {

constexpr char kMagic[4] = {'S', 'B', 'A', 'K'};
constexpr uint32_t kFileHead = 12;
// Bounds the length field read from a backup file before a buffer of that size is allocated.
constexpr uint32_t kMaxImage = FLASH_TOTAL_SIZE;

// Computes the reflected CRC-32 one bit at a time, without a table. Zero bytes give 0, since the
// start value 0xFFFFFFFF is only inverted.
uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The term 0u - (c & 1u) is all ones when the bit shifted out is 1 and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void put32be(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}
uint32_t get32be(const uint8_t* p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// One write may take fewer bytes than asked, so the rest is offered again. A result of 0 counts as
// failure, or the loop could spin forever.
bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    int w = vx::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

}  // namespace

bool section_backup_write(const char* path, const std::vector<uint8_t>& image) {
  if (image.size() > kMaxImage) return false;
  std::vector<uint8_t> file(kFileHead + image.size());
  std::memcpy(file.data(), kMagic, sizeof kMagic);
  put32be(file.data() + 4, (uint32_t)image.size());
  put32be(file.data() + 8, crc32(image.data(), image.size()));
  if (!image.empty()) std::memcpy(file.data() + kFileHead, image.data(), image.size());
  int fd = vx::open(path, vx::VX_O_RDWR | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  if (fd < 0) return false;
  // The sync has to succeed before true is returned, because section_compact_safely erases the
  // flash on the strength of that result.
  bool ok = write_all(fd, file.data(), file.size()) && vx::fsync(fd) == 0;
  if (vx::fs_close(fd) != 0) ok = false;
  return ok;
}

bool section_backup_read(const char* path, std::vector<uint8_t>* image) {
  int fd = vx::open(path, vx::VX_O_RDONLY, 0);
  if (fd < 0) return false;
  uint8_t head[kFileHead];
  bool ok = vx::read(fd, head, kFileHead) == (int)kFileHead && std::memcmp(head, kMagic, sizeof kMagic) == 0;
  // The length is decoded only after a full header with the right magic was read; otherwise head
  // may hold unset bytes.
  uint32_t len = ok ? get32be(head + 4) : 0;
  ok = ok && len <= kMaxImage;
  if (ok) {
    image->assign(len, 0);
    size_t got = 0;
    while (got < len) {
      int r = vx::read(fd, image->data() + got, len - got);
      if (r <= 0) break;
      got += (size_t)r;
    }
    uint8_t extra;
    // The extra read must hit the end of the file, so a length of 32 is accepted only in a file of
    // exactly 44 bytes.
    ok = got == len && vx::read(fd, &extra, 1) == 0 && crc32(image->data(), len) == get32be(head + 8);
  }
  vx::fs_close(fd);
  // A failure after the open leaves the vector empty; a failed open returns earlier and leaves it
  // as it was.
  if (!ok) image->clear();
  return ok;
}

bool section_backup_exists(const char* path) {
  vx::FileStat st;
  return vx::stat(path, &st) == 0;
}

void section_backup_remove(const char* path) {
  if (section_backup_exists(path) && vx::unlink(path) != 0)
    vx::printf("Flash: cannot remove the backup %s\n", path);
}

bool section_write_back(uint32_t base, uint32_t size, const std::vector<uint8_t>& image, uint32_t head) {
  FlashLock lock;
  // Tested before the erase, so a bad size leaves the flash untouched, and image.size() - head
  // below cannot wrap.
  if (image.size() > size || head > image.size()) return false;
  if (FWBErase(base, size, 0) != 1) return false;
  if (!FWBProgramChecked(base + head, image.data() + head, image.size() - head)) return false;
  return FWBProgramChecked(base, image.data(), head);
}

bool section_backup_reserved(const char* path) {
  if (!path) return false;
  // the path's parts, "." dropped and ".." folded, letters in lower case
  std::vector<std::string> parts;
  std::string part;
  for (const char* c = path;; ++c) {
    // The closing NUL acts as a separator too, so the last part is stored before the loop ends.
    if (*c == '/' || *c == '\\' || *c == '\0') {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
      if (*c == '\0') break;
      continue;
    }
    part += (char)std::tolower((unsigned char)*c);
  }
  // trailing dots and blanks are not part of a FAT name
  if (!parts.empty()) {
    std::string& last = parts.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
  }
  std::string folded;
  // Each part gets a leading slash, so "configs/x/..//ENV_Backup.bin. " also becomes
  // "/configs/env_backup.bin".
  for (auto& p : parts) folded += "/" + p;
  for (const char* reserved : {ENV_BACKUP_PATH, FFS_BACKUP_PATH}) {
    std::string r = reserved;
    for (char& ch : r) ch = (char)std::tolower((unsigned char)ch);
    if (folded == r) return true;
    // a name relative to /configs
    if (folded == r.substr(std::strlen("/configs"))) return true;
  }
  return false;
}

int section_backup_finish(const char* path, uint32_t base, uint32_t size, uint32_t head, const SectionRules& rules) {
  FlashLock lock;
  if (!section_backup_exists(path)) return 0;
  std::vector<uint8_t> image;
  if (!section_backup_read(path, &image)) {
    // cut while the backup was written: the section was never erased
    section_backup_remove(path);
    return 0;
  }
  const uint8_t* now = flash_ptr(base);
  // The size test comes first, so header_ok sees an image of at least head bytes.
  if (image.size() < head || image.size() > size || !now || !rules.header_ok(image.data())) {
    vx::printf("Flash: the backup %s does not suit its section; removed\n", path);
    section_backup_remove(path);
    return 0;
  }
  if (rules.header_ok(now)) {
    // never erased, or written back to the end: the section holds what it
    // should, and the backup is not needed
    bool written_back = std::memcmp(now, image.data(), image.size()) == 0;
    // Past the image the section must still be erased; one other byte there means it is not the
    // finished write-back.
    for (uint32_t i = (uint32_t)image.size(); written_back && i < size; ++i) written_back = now[i] == 0xFF;
    // The answer decides only whether the line is printed; the backup is removed either way.
    if (!written_back && !rules.compacts_to(image))
      vx::printf("Flash: the backup %s belongs to no compaction of its section; removed, nothing changed\n", path);
    section_backup_remove(path);
    return 0;
  }
  vx::printf("Flash: finishing an interrupted compaction from %s\n", path);
  // Takes the flash lock again while this function holds it, so the lock has to allow nesting.
  if (!section_write_back(base, size, image, head)) {
    vx::printf("Flash: the write-back from %s failed; it is kept for the next start\n", path);
    return -1;
  }
  section_backup_remove(path);
  return 1;
}

int section_compact_safely(const char* path, uint32_t base, uint32_t size, const std::vector<uint8_t>& image,
                           uint32_t head) {
  FlashLock lock;
  if (!section_backup_write(path, image)) {
    vx::printf("Flash: cannot keep a backup in %s; the section is not compacted\n", path);
    section_backup_remove(path);
    return 0;
  }
  // The backup stays here because the block may already be erased, and section_backup_finish needs
  // the file to restore it.
  if (!section_write_back(base, size, image, head)) return -1;
  section_backup_remove(path);
  return 1;
}
