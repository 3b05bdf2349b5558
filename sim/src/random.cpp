// The target's random source over the host kernel's getrandom(2).
#include "vx_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace vx {

int random_bytes(void* buffer, size_t length) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  while (length) {
    ssize_t n = ::getrandom(p, length, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += n;
    length -= (size_t)n;
  }
  return 0;
}

}  // namespace vx
