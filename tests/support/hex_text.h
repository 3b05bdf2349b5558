// Bytes as lower-case hexadecimal text, two digits a byte, for the tests
// that compare frames, digests and addresses with the values they expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hex_text {

inline std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
inline std::string hex(const std::vector<uint8_t>& b) { return hex(b.data(), b.size()); }

}  // namespace hex_text
