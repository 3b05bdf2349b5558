// Validators of typed settings and the address normaliser.
#include "pform/application/prov/setting_validate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vx_io.h"

char ip_addr_buf[18];

namespace {

// A decimal number at *p (digits only); false when there is none.
bool read_number(const char*& p, unsigned long* out) {
  if (*p < '0' || *p > '9') return false;
  unsigned long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Once v reaches 100000 further digits are skipped, so it stops at 999999 at most: no overflow
    // however long the number is, and still far above the limit of 255.
    if (v < 100000) v = v * 10 + (unsigned long)(*p - '0');
    ++p;
  }
  *out = v;
  return true;
}

// The four numbers of "a.b.c.d" (anything may follow the fourth).
bool read_dotted(const char* text, unsigned long n[4]) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (!read_number(p, &n[i])) return false;
    if (i < 3 && *p++ != '.') return false;
  }
  return true;
}

// The leading number as the C library reads it, taken without sign.
unsigned long leading_unsigned(const char* text) {
  if (!text) return 0;
  // "-1" becomes the largest unsigned long, so the upper limits of the callers refuse it. Text
  // without a number gives 0, as does null: vlan_id_valid refuses that, while the priority and tag
  // checks accept it.
  return (unsigned long)std::strtol(text, nullptr, 10);
}

int count_dots_before_digit(const char* t) {
  int n = 0;
  for (const char* p = t; *p; ++p)
    if (*p == '.' && p[1] >= '0' && p[1] <= '9') ++n;
  return n;
}

bool only_digits_and_dots(const char* t) {
  for (const char* p = t; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
  return true;
}

}  // namespace

int ip_valid(const char* text) {
  if (!text || std::strlen(text) < 7) return 0;
  unsigned long n[4];
  if (!read_dotted(text, n)) return 0;
  for (unsigned long v : n)
    if (v > 255) return 0;
  if (!std::strcmp(text, "0.0.0.0") || !std::strcmp(text, "255.255.255.255")) return 0;
  if (!only_digits_and_dots(text)) return 0;
  if (count_dots_before_digit(text) != 3) return 0;
  if (text[std::strlen(text) - 1] == '.') return 0;
  return 1;
}

char* ip_check(const char* text) {
  unsigned long n[4] = {0, 0, 0, 0};
  if (text) read_dotted(text, n);
  // Printing the parsed numbers drops leading zeros, so a part typed 010 becomes 10. The mask
  // keeps every part within 255, and thus the text within 15 characters plus the terminator.
  std::snprintf(ip_addr_buf, sizeof ip_addr_buf, "%d.%d.%d.%d", (int)(n[0] & 0xFF), (int)(n[1] & 0xFF),
                (int)(n[2] & 0xFF), (int)(n[3] & 0xFF));
  return ip_addr_buf;
}

int vlan_valid(const char* text) {
  if (!text) return 0;
  int id = 0, pri = 0, tag = 0;
  int got = std::sscanf(text, "%d %d %d", &id, &pri, &tag);
  vx::printf("Vlan_Value = %s\n", text);
  vx::printf("vlan_check before: id = %d, pri = %d, tag = %d\n", id, pri, tag);
  int len = (int)std::strlen(text);
  vx::printf("vlan_valid, len = %d\n", len);
  // Five characters is the length of "1 0 0". Two numbers are enough when the text is long enough:
  // "100 3" passes with the tag left at 0, "10 3" does not.
  if (len < 5 || got < 2) return 0;
  if (id < 1 || id > 4094 || pri < 0 || pri > 7) return 0;
  vx::printf("vlan_check: id = %d, pri = %d, tag = %d\n", id, pri, tag);
  return 1;
}

int vlan_id_valid(const char* text) {
  unsigned long v = leading_unsigned(text);
  return v >= 1 && v <= 4094;
}

int vlan_priority_valid(const char* text) { return leading_unsigned(text) <= 7; }

int vlan_tag_valid(const char* text) { return leading_unsigned(text) <= 1; }

int tos_valid(const char* text) {
  if (!text) return 0;
  const char* p = text;
  if (*p < '0' || *p > '9') return 0;  // negative numbers and non-numbers fail
  return leading_unsigned(text) < 256;
}

int aom_port_valid(const char* text) {
  if (!text) return 0;
  vx::printf("aom_port = %s\n", text);
  if (std::strlen(text) < 8) return 0;
  for (const char* p = text; *p; ++p) {
    bool hex = (*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'F') || (*p >= 'a' && *p <= 'f');
    if (!hex) return 0;
  }
  return 1;
}

int vlan_text_valid(const char* text) {
  if (!vlan_valid(text)) return 0;
  int id = 0, pri = 0, tag = 0;
  // The text is scanned again because vlan_valid hands back no numbers and does not test the tag;
  // with two numbers there is none to test.
  if (std::sscanf(text, "%d %d %d", &id, &pri, &tag) == 3) return tag == 0 || tag == 1 ? 1 : 0;
  return 1;
}

int index_valid(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  // strtol leaves end at the start when it found no number.
  if (end == text) return 0;
  return n >= 1 && n <= 4 ? 1 : 0;
}

int check_ip_valid(const char* text) {
  if (!text) return 0;
  size_t len = std::strlen(text);
  if (len < 7 || !only_digits_and_dots(text) || text[len - 1] == '.') return 0;
  int dots = 0;
  for (const char* p = text; *p; ++p)
    if (*p == '.') ++dots;
  // Both counts are needed: "1..2.34" has three dots, but only two of them stand before a digit.
  return dots == 3 && count_dots_before_digit(text) == 3;
}

char* str_upr(char* text) {
  if (!text) return text;
  for (char* p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
  return text;
}

int util_on_off_parse_value(char* text) {
  if (!text) return -1;
  if (!std::strcmp(text, "0")) return 0;
  if (!std::strcmp(text, "1")) return 1;
  str_upr(text);
  if (!std::strcmp(text, "ON")) return 1;
  if (!std::strcmp(text, "OFF")) return 0;
  return -1;
}
