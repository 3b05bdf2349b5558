// MAC-address text conversions of the board support.
#include "bsp/net/sys_enet.h"

#include <cstdio>

namespace {
int asc2int(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A character that is no hexadecimal digit, the NUL included, counts as 0 instead of raising an
  // error.
  return 0;
}
}  // namespace

int sysEnetAddrCvt(uint8_t* out, const char* text) {
  if (!out || !text) return -1;
  unsigned v[6];
  char sep[5];
  if (std::sscanf(text, "%x%c%x%c%x%c%x%c%x%c%x", &v[0], &sep[0], &v[1], &sep[1], &v[2], &sep[2], &v[3], &sep[3],
                  &v[4], &sep[4], &v[5]) != 11)
    return -1;
  // Each number keeps its low eight bits only, so "1ff" is stored as ff.
  for (int i = 0; i < 6; ++i) out[i] = (uint8_t)v[i];
  return 0;
}

int sysEnetAddr2Cvt(uint8_t* out, const char* text) {
  if (!out || !text) return 0;
  for (int i = 0; i < 6; ++i) {
    char hi = text[2 * i];
    char lo = hi ? text[2 * i + 1] : 0;
    out[i] = (uint8_t)(asc2int(hi) << 4 | asc2int(lo));
    // The text ends here and later bytes of out keep their old contents: "001" stores 00 and 10,
    // then stops.
    if (!lo) break;
  }
  return 0;
}
