// The fuzz entries' way of handing their bytes to the firmware as a file of
// the scratch volume.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vx_fs.h"

namespace fuzz_entry {

// Puts bytes into a file of the volume, replacing what was there.
inline bool put_file(const char* path, const uint8_t* data, size_t size) {
  vx::unlink(path);
  int fd = vx::open(path, vx::VX_O_WRONLY | vx::VX_O_CREAT, 0644);
  if (fd < 0) return false;
  bool ok = size == 0 || vx::write(fd, data, size) == int(size);
  vx::fs_close(fd);
  return ok;
}

}  // namespace fuzz_entry
