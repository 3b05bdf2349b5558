// Big-endian fields of the wire, flash and file formats, read and written
// byte by byte (never by copying a word), whatever the host's own order.
#pragma once
#include <cstdint>

inline uint16_t q_be16(const uint8_t* p) { return uint16_t(uint16_t(p[0]) << 8 | p[1]); }
inline uint32_t q_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void q_put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void q_put_be32(uint8_t* p, uint32_t v) {
  q_put_be16(p, uint16_t(v >> 16));
  q_put_be16(p + 2, uint16_t(v));
}
