// The board's MAC-address texts: the boot environment keeps the telephone's
// address as text, and these converters turn such texts into six bytes.
#pragma once
#include <cstdint>

// Six hexadecimal numbers separated by single characters ("00:11:22:33:44:55");
// 0, or -1 for a missing or unreadable text (out is then unchanged).
int sysEnetAddrCvt(uint8_t* out, const char* text);
// Twelve hexadecimal digits without separators; always 0.
int sysEnetAddr2Cvt(uint8_t* out, const char* text);
