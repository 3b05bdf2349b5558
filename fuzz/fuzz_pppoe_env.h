// The entry that feeds arbitrary texts to the boot environment's keys of the
// PPPoE fast reconnection, PPPOE_SESSION and PPPOE_DESTMAC, and reads them
// back as the start-up does (get_pppoe_info_for_fast_connection). The
// libFuzzer target and the replay of the committed corpus call it; the
// caller has started the storage of a fresh telephone (receive_world_start).
//
// What must hold: a value that is taken is the number the text spells
// (hexadecimal, as the keys are written), never one cut to fit; a text the
// pair does not take leaves the previous pair's session id 0 or its address
// as it was; and a pair the PPPoE layer reports is read back as it came.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/flash/sys_env.h"
#include "pform/application/net/pppoe_setup.h"

namespace fuzz_entry {

// The hexadecimal number at the start of `p` (blanks skipped, a sign, an
// optional "0x"), as an unbounded reader would see it: false for none, an
// overflow or a negative one; the rest from *end.
inline bool pppoe_env_hex(const char* p, unsigned long long* v, const char** end) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool minus = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p == '-' || *p == '+' || *p == ' ' || (*p >= '\t' && *p <= '\r')) return false;
  char* e = nullptr;
  errno = 0;
  *v = std::strtoull(p, &e, 16);
  if (e == p || errno == ERANGE || (minus && *v != 0)) return false;
  *end = e;
  return true;
}

// The two values, split at the first NUL of the bytes (each at most 64
// characters); 0 when everything held.
inline int pppoe_env_one(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t cut = 0;
  while (cut < size && data[cut]) ++cut;
  std::string session(text, cut > 64 ? 64 : cut);
  std::string mac = cut < size ? std::string(text + cut + 1, size - cut - 1) : std::string();
  mac = mac.c_str();
  if (mac.size() > 64) mac.resize(64);
  int bad = 0;
  if (session.empty()) sys_unsetenv("PPPOE_SESSION");
  else if (sys_setenv("PPPOE_SESSION", session.c_str()) != ENV_OK) return 0;
  if (mac.empty()) sys_unsetenv("PPPOE_DESTMAC");
  else if (sys_setenv("PPPOE_DESTMAC", mac.c_str()) != ENV_OK) return 0;
  static const uint8_t kBefore[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  pppoe_previous_session.session_id = 0xBEEF;
  std::memcpy(pppoe_previous_session.mac, kBefore, 6);
  get_pppoe_info_for_fast_connection();
  uint16_t id = pppoe_previous_session.session_id;
  if (id != 0) {
    unsigned long long v = 0;
    const char* end = nullptr;
    if (session.empty() || !pppoe_env_hex(session.c_str(), &v, &end) || v != id) ++bad;
  }
  if (std::memcmp(pppoe_previous_session.mac, kBefore, 6) != 0) {
    // taken: six fields, each the byte its text spells
    const char* p = mac.c_str();
    for (int i = 0; i < 6; ++i) {
      unsigned long long v = 0;
      const char* end = nullptr;
      if (!pppoe_env_hex(p, &v, &end) || v != pppoe_previous_session.mac[i]) {
        ++bad;
        break;
      }
      p = end;
      if (i < 5 && *p++ != ':') {
        ++bad;
        break;
      }
    }
  }
  // and a pair the PPPoE layer reports (the first bytes as its session id
  // and address) is saved so that the next start reads it back the same
  if (size >= 8) {
    pppoe_session_established((uint16_t)(data[0] << 8 | data[1]), data + 2);
    pppoe_previous_session = pppoe_session_pair{0, {0, 0, 0, 0, 0, 0}};
    get_pppoe_info_for_fast_connection();
    if (pppoe_previous_session.session_id != (uint16_t)(data[0] << 8 | data[1]) ||
        std::memcmp(pppoe_previous_session.mac, data + 2, 6) != 0)
      ++bad;
  }
  return bad;
}

}  // namespace fuzz_entry
