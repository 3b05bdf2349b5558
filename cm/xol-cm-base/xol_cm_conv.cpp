// Telephone-number, address and padded-field conversions.
#include "cm/xol-cm-base/xol_cm_conv.h"

#include <cstring>
#include <initializer_list>

#include "cm/xol-cm-base/xol_cm.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/util/q_miscell.h"
#include "common/common-qlib/util/q_strings.h"

namespace {
constexpr uint8_t kFiller = 0x0F;
// kDigitChars has 13 characters, for codes 0 to 12; stopping at 13 also keeps the lookup inside
// it.
constexpr uint8_t kFirstEndCode = 13;
const char kDigitChars[] = "0123456789*#<";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int digit_code(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '*') return 10;
  if (c == '#') return 11;
  return -1;
}
}  // namespace

// Unpacks the codes, then copies characters up to the first end code: codes 1, 2, 10, 15 give
// "12*". Without an end code all max_nib digits are written, so str needs max_nib + 1 bytes, at
// most 201.
void q_cm_bcd_to_string(char* str, const uint8_t* nib, int max_nib) {
  if (!(str && nib && max_nib > 0)) {
    q_assert_failed("str && nib && max_nib > 0", __FILE__, __LINE__);
    if (str) *str = 0;
    return;
  }
  if (max_nib > Q_CM_BCD_MAX_DIGITS) max_nib = Q_CM_BCD_MAX_DIGITS;
  uint8_t codes[Q_CM_BCD_MAX_DIGITS];
  q_nibble_unpack(nib, 4, codes, max_nib);
  int n = 0;
  for (; n < max_nib && codes[n] < kFirstEndCode; ++n) str[n] = kDigitChars[codes[n]];
  str[n] = 0;
}

// Collects the codes in a local array first, so a refused character leaves buf wholly untouched
// rather than half written. '<' is refused here, although q_cm_bcd_to_string prints code 12 as
// '<'.
void q_cm_string_to_bcd(uint8_t* buf, const char* num, int max_num) {
  if (!(buf && num && max_num > 0)) {
    q_assert_failed("buf && num && max_num > 0", __FILE__, __LINE__);
    return;
  }
  uint8_t codes[Q_CM_BCD_MAX_DIGITS];
  int count = 0;
  for (; num[count] && count < Q_CM_BCD_MAX_DIGITS; ++count) {
    int c = digit_code(num[count]);
    if (c < 0) return;  // any other character (a blank included) leaves buf alone
    codes[count] = (uint8_t)c;
  }
  // Cut only after the check, so a bad character beyond max_num still refuses the number: "12a"
  // with max_num 2 writes nothing.
  if (count > max_num) count = max_num;
  // No end code is packed after the digits; an empty number packs nothing.
  if (count > 0) q_nibble_pack(buf, 4, codes, count);
}

// The mask lets callers pass a whole byte to get its low digit.
char nibble_to_char(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }

// Shows raw nibbles, high one first, with no end code: bytes 12 AB and max_nib 3 give "12A". str
// needs max_nib + 1 bytes.
void q_cm_nibble_to_string(char* str, const uint8_t* data, int max_nib) {
  if (!(str && max_nib > 0)) {
    q_assert_failed("str && size > 0", __FILE__, __LINE__);
    return;
  }
  for (int i = 0; i < max_nib; ++i) {
    uint8_t b = data[i / 2];
    str[i] = nibble_to_char(i % 2 == 0 ? b >> 4 : b);
  }
  str[max_nib] = 0;
}

// Merges one nibble at a time and adds no end code, so after an odd count the last low nibble
// keeps its old value: "123" over FF FF gives 12 3F. dest needs one byte for every two digits,
// rounded up.
int q_cm_str_to_digit(uint8_t* dest, const char* digits) {
  if (!(dest && digits)) {
    q_assert_failed("digit && str", __FILE__, __LINE__);
    return 0;
  }
  for (int i = 0; digits[i]; ++i) {
    uint8_t d = (uint8_t)(digits[i] - '0') & 0x0F;
    if (i % 2 == 0) dest[i / 2] = (uint8_t)((d << 4) | (dest[i / 2] & 0x0F));
    else dest[i / 2] = (uint8_t)((dest[i / 2] & 0xF0) | d);
  }
  return 0;
}

// Here n counts bytes, not digits. Reading ends at the first filler nibble: 12 3F gives 123, and a
// leading filler gives 0.
uint32_t q_cm_bcd_to_alias(const uint8_t* bcd, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t hi = bcd[i] >> 4, lo = bcd[i] & 0x0F;
    if (hi == kFiller) break;
    v = v * 10 + hi;
    if (lo == kFiller) break;
    v = v * 10 + lo;
  }
  return v;
}

void q_cm_alias_to_bcd(uint8_t* buf, int32_t value) {
  if (!buf) {
    q_assert_failed("buf", __FILE__, __LINE__);
    return;
  }
  // Presetting all nibbles to the filler ends a short number without a further step: 123 becomes
  // 12 3F FF FF. Four bytes take up to eight digits; buf must hold a fifth for a longer value.
  std::memset(buf, 0xFF, 4);
  if (value <= 0) return;  // 0 writes no digit
  char digits[12];
  int n = 0;
  // The digits come out lowest first, so the next loop reads them from the end.
  for (uint32_t v = (uint32_t)value; v; v /= 10) digits[n++] = (char)(v % 10);
  for (int i = 0; i < n; ++i) {
    uint8_t d = (uint8_t)digits[n - 1 - i];
    uint8_t& b = buf[i / 2];
    b = i % 2 == 0 ? (uint8_t)((d << 4) | (b & 0x0F)) : (uint8_t)((b & 0xF0) | d);
  }
}

// size counts the digits after an optional 0x prefix: "0x1F" with size 2 gives 0x1F, and "1F" with
// size 4 gives 0x1F00. With more than eight digits the upper ones are shifted out.
uint32_t q_cm_str_to_hex(const char* str, int size) {
  if (!(str && size > 0)) {
    q_assert_failed("str && size > 0", __FILE__, __LINE__);
    return 0;
  }
  if (str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) str += 2;
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    int h = hex_value(str[i]);
    if (h < 0) {
      // fewer digits than size count as if zeros followed
      for (; i < size; ++i) v <<= 4;
      break;
    }
    v = (v << 4) | (uint32_t)h;
  }
  return v;
}

// Expects twelve hex digits in a row, since separators are not skipped. A missing or non-hex digit
// counts as 0, so "0011" fills the last four bytes with 0 after the assertion.
void q_cm_mac_to_array(uint8_t* dest, const char* str) {
  if (!(dest && str)) {
    q_assert_failed("des && str", __FILE__, __LINE__);
    return;
  }
  size_t len = std::strlen(str);
  if (len < 12) q_assert_failed("strlen((qchar *)str) >= 6 * 2", __FILE__, __LINE__);
  for (size_t i = 0; i < 6; ++i) {
    int hi = 2 * i < len ? hex_value(str[2 * i]) : 0;
    int lo = 2 * i + 1 < len ? hex_value(str[2 * i + 1]) : 0;
    dest[i] = (uint8_t)(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
}

// Shifts work on the value, so the result does not depend on the host's byte order: 0x01020304
// gives 1, 2, 3, 4. q_cm_array_to_ip is the inverse.
void q_cm_ip_to_array(uint8_t* dest, uint32_t addr) {
  dest[0] = (uint8_t)(addr >> 24);
  dest[1] = (uint8_t)(addr >> 16);
  dest[2] = (uint8_t)(addr >> 8);
  dest[3] = (uint8_t)addr;
}

uint32_t q_cm_array_to_ip(const uint8_t* s) {
  return (uint32_t)s[0] << 24 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 8 | s[3];
}

// Maps an index to a single-bit value, for example 2 to 32; an index of 6 or more asserts and
// gives -1.
int32_t q_cm_get_coder(uint32_t index) {
  static const int32_t kBits[6] = {4, 2, 32, 8, 16, 1};
  if (index < 6) return kBits[index];
  q_assert_failed("0", __FILE__, __LINE__);
  return -1;
}

void q_cm_strcpy(char* dest, const char* src, int size) { q_sized_strcpy(dest, src, size); }

int q_cm_get_front_space(const uint8_t* s, int n) {
  int i = 0;
  while (i < n && s[i] == ' ') ++i;
  return i;
}

// Gives the length of the text before its padding: "AB" and two blanks with n 4 give 2. Blanks
// inside the text are counted, and a 0xFF where a character would start ends it at once.
int q_cm_get_rear_space(const uint8_t* s, int n) {
  int i = 0;
  while (i < n && s[i] != 0xFF) {
    if (s[i] & 0x80) {
      i += 2;  // a two-byte character counts whole
    } else if (s[i] == ' ') {
      int j = i;
      while (j < n && s[j] == ' ') ++j;
      // This run of blanks reaches the end of the field, so the text ends where the run starts.
      if (j >= n) break;
      ++i;
    } else {
      ++i;
    }
  }
  // The two-byte step can pass n by one when the field ends on a lead byte.
  return i < n ? i : n;
}

// An empty field (n 0) counts as all blank.
int q_cm_check_all_space(const uint8_t* s, int n) { return q_cm_get_front_space(s, n) == n ? 1 : 0; }

int q_cm_check_invalid_tel_number(const uint8_t* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] != 0xFF) return 0;
  return 1;
}

// Overwrites the first NUL and all after it, so the field has no terminator left within n.
void q_cm_fill_space(uint8_t* s, uint32_t n) {
  uint32_t i = 0;
  while (i < n && s[i]) ++i;
  for (; i < n; ++i) s[i] = ' ';
}

// Turns trailing blanks and 0xFF into NULs, looking no further than the first NUL. A field filled
// to n with text stays without a terminator.
void q_cm_burn_space(uint8_t* s, uint32_t n) {
  uint32_t len = 0;
  while (len < n && s[len]) ++len;
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == 0xFF)) s[--len] = 0;
}

// n is a count of bytes, so filler nibbles are compared too.
int q_cm_compare_tel_nibbles(const uint8_t* a, const uint8_t* b, uint32_t n) {
  return std::memcmp(a, b, n) == 0 ? 1 : 0;
}

// Checks that unused entries (0xFFFFFFFF) stand only at the end: 5, 7, unused passes; 5, unused, 7
// does not.
int q_cm_check_seq(const uint32_t* v, int n) {
  bool unused_seen = false;
  for (int i = 0; i < n; ++i) {
    if (v[i] == 0xFFFFFFFFu) unused_seen = true;
    else if (unused_seen) return 0;
  }
  return 1;
}

namespace {
int find_label(const QCmMenuEntry* data, uint32_t count, uint32_t max, uint8_t id, char* dest, int size) {
  if (count == 0) return -1;
  // The count is read from the table itself; the limit bounds the scan whatever it says.
  if (count > max) count = max;
  for (uint32_t i = 0; i < count; ++i) {
    if (data[i].id != id) continue;
    if (dest && size > 0) {
      // The 16 label bytes may be full without a NUL, hence the copy with one more byte.
      char label[17];
      std::memcpy(label, data[i].label, 16);
      label[16] = 0;
      q_sized_strcpy(dest, label, size);
    }
    return (int)i;
  }
  return -1;
}
}  // namespace

// A null dest or a size of 0 still gives the index, without copying the label.
int q_cm_get_soft_menu_str_by_menu_id(_QCm* cm, uint8_t id, char* dest, int size) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return -1;
  }
  return find_label(cm->soft_menu.data, cm->soft_menu.count, 256, id, dest, size);
}

int q_cm_get_program_key_str_by_key_id(_QCm* cm, uint8_t id, char* dest, int size) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return -1;
  }
  return find_label(cm->program_key.data, cm->program_key.count, 100, id, dest, size);
}

// Comparing at most the field's size also works for a partner number that fills its field without
// a NUL. An empty tel matches the first empty entry.
int q_cm_get_exec_index_by_tel(_QCm* cm, const char* tel) {
  if (!cm || !tel) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return -1;
  }
  for (int i = 0; i < Q_CM_EXEC_PARTNERS; ++i)
    if (std::strncmp(cm->exec_secr.partner_tel[i], tel, sizeof cm->exec_secr.partner_tel[i]) == 0) return i;
  return -1;
}

// Counts the known states without looking at which partners they belong to; with a partner_count
// of 0 the answer is 1.
int q_cm_check_recv_all_exec_state(_QCm* cm) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 0;
  }
  uint32_t have = 0;
  for (uint8_t st : cm->exec_secr.state)
    if (st != 0xFF) ++have;
  return have >= cm->exec_secr.partner_count ? 1 : 0;
}

int q_cm_init_exec_secr_data(_QCm* cm) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 1;
  }
  bool awaited = cm->exec_secr.mode != 0;
  for (int item : {Q_CM_ITEM_EXEC_STATE, Q_CM_ITEM_EXEC_FIXED, Q_CM_ITEM_EXEC_DATA})
    cm->request_data[item] = awaited ? -1 : 1;
  if (awaited) {
    // Clearing to 0xFF keeps states from before the reset out of the count in
    // q_cm_check_recv_all_exec_state.
    std::memset(cm->exec_secr.state, 0xFF, sizeof cm->exec_secr.state);
    cm->exec_secr.states_received = 0;
  }
  return 1;
}
