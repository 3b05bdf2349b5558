// IPv4 and MAC address helpers of the core library.
#include "common/common-qlib/util/q_netu.h"

#include <cstdio>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/util/q_strings.h"

namespace {

// Reads `fields` numbers of `base` joined by `sep`; each must lie in 0..255
// and the text must end after the last. The fields go to out[].
bool parse_fields(const char* text, int fields, int base, char sep, uint8_t* out) {
  // q_strtol does the conversion, so a field may carry leading blanks or a sign, and with base 16
  // a 0x prefix.
  const char* p = text;
  for (int i = 0; i < fields; ++i) {
    char* end = nullptr;
    long v = q_strtol(p, &end, base);
    // An overlong number cannot wrap into range, because q_strtol clamps it to 2147483647.
    if (v < 0 || v > 255) return false;
    out[i] = (uint8_t)v;
    if (i < fields - 1) {
      // The look at end[1] rejects "1.2.3."; without it the empty last field would convert to 0
      // and pass.
      if (*end != sep || end[1] == '\0') return false;
      p = end + 1;
    } else if (*end != '\0') {
      return false;
    }
  }
  return true;
}

}  // namespace

uint32_t q_netu_is_valid_ip4(const char* text) {
  if (!text) return 0;
  uint8_t o[4];
  if (!parse_fields(text, 4, 10, '.', o)) return 0;
  // The sum is 0 only when all octets are 0, and 1020 only when all are 255.
  int sum = o[0] + o[1] + o[2] + o[3];
  if (sum == 0 || sum == 4 * 255) return 0;
  return ((uint32_t)o[0] << 24) | ((uint32_t)o[1] << 16) | ((uint32_t)o[2] << 8) | o[3];
}

// The fields are parsed straight into mac, so a failed parse may leave its first bytes
// overwritten.
int q_netu_is_valid_mac(const char* text, uint8_t* mac) {
  uint8_t scratch[6];
  uint8_t* m = mac ? mac : scratch;
  if (text) {
    if (!parse_fields(text, 6, 16, ':', m)) return 0;
  } else if (!mac) {
    return 0;
  }
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += m[i];
  return sum == 0 || sum == 6 * 255 ? 0 : 1;
}

// The leading bits choose the class: 0 gives /8, 10 gives /16, 110 gives /24, and 111 has no mask.
uint32_t q_netu_get_def_netmask(uint32_t address) {
  if ((address & 0x80000000u) == 0) return 0xFF000000u;
  if ((address & 0xC0000000u) == 0x80000000u) return 0xFFFF0000u;
  if ((address & 0xE0000000u) == 0xC0000000u) return 0xFFFFFF00u;
  return 0xFFFFFFFFu;
}

uint32_t q_netu_get_def_gateway(uint32_t address, uint32_t mask) {
  if (address == 0xFFFFFFFFu) return 0xFFFFFFFFu;
  if (mask == 0xFFFFFFFFu) {
    mask = q_netu_get_def_netmask(address);
    if (mask == 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return (address & mask) | 1u;
}

int q_netu_mac2str(const uint8_t* mac, char* text) {
  if (!mac) q_assert_text("mac_addr");
  if (!text) q_assert_text("mac_str");
  if (!mac || !text) {
    if (text) text[0] = '\0';
    return -1;
  }
  // With a null text the check only reads the six bytes, so casting away const changes nothing.
  if (!q_netu_is_valid_mac(nullptr, const_cast<uint8_t*>(mac))) {
    text[0] = '\0';
    return -1;
  }
  std::snprintf(text, Q_NETU_MAC_STR_SIZE, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                mac[2], mac[3], mac[4], mac[5]);
  return 0;
}
