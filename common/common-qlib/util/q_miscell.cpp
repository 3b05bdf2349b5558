// Overlap-safe memory move, the in-memory line reader and the packing of
// small values into bytes. The file line reader and the file comparison live
// with the file layer.
#include "common/common-qlib/util/q_miscell.h"

#include <cstring>

#include "common/common-debug/q_assert.h"

void* q_memmove(void* destination, const void* source, size_t count) {
  if (!destination || !source) {
    q_assert_text("dst && src");
    return destination;
  }
  unsigned char* d = static_cast<unsigned char*>(destination);
  const unsigned char* s = static_cast<const unsigned char*>(source);
  if (d == s || count == 0) return destination;
  // Adjacent ranges do not count as overlapping. Only a true overlap needs the byte loops, as
  // memcpy is undefined there.
  bool overlap = (s < d && s + count > d) || (d < s && d + count > s);
  if (!overlap) {
    std::memcpy(d, s, count);
  } else if (s < d) {
    // Runs from the end because the destination lies above the source: moving 4 bytes up by 2 in
    // forward order would overwrite source bytes 2 and 3 before they were read.
    for (size_t i = count; i-- > 0;) d[i] = s[i];
  } else {
    for (size_t i = 0; i < count; ++i) d[i] = s[i];
  }
  return destination;
}

int q_read_line_buf(const char** cursor, char* buf, int size) {
  if (!cursor || !buf || size <= 0) {
    q_assert_text("cursor && buf && size > 0");
    return 0;
  }
  const char* p = *cursor;
  int n = 0;
  if (p) {
    // At most size - 2 characters are taken, so size 10 yields up to 8; the rest of a longer line
    // comes with the next call. The newline is kept, and a return of 0 with size above 2 means no
    // text is left.
    while (n < size - 2 && p[n] != '\0') {
      buf[n] = p[n];
      ++n;
      if (buf[n - 1] == '\n') break;
    }
    *cursor = p + n;
  }
  buf[n] = '\0';
  return n;
}

namespace {
bool valid_width(int width) { return width == 1 || width == 2 || width == 4 || width == 8; }
}  // namespace

// Packs from the high bits down. With width 4, the values 3, 5, 7 become 0x35 and 0x7F.
int q_nibble_pack(uint8_t* destination, int width, const uint8_t* source, int count) {
  if (!valid_width(width)) {
    q_assert_text("width == 1 || width == 2 || width == 4 || width == 8");
    return -1;
  }
  if (!destination || (!source && count > 0)) {
    q_assert_text("dst && src");
    return -1;
  }
  const unsigned mask = (1u << width) - 1;
  const int per_byte = 8 / width;
  // Slots start as all ones, so unfilled ones read back as the end marker.
  uint8_t byte = 0xFF;
  uint8_t* out = destination;
  for (int i = 0; i < count; ++i) {
    unsigned v = source[i];
    if (v >= mask) {  // the end marker: the byte being filled is stored as it is
      *out = byte;
      return 0;
    }
    int pos = i % per_byte;
    int shift = 8 - width * (pos + 1);
    byte = (uint8_t)((byte & ~(mask << shift)) | (v << shift));
    if (pos == per_byte - 1) {
      *out++ = byte;
      byte = 0xFF;
    }
  }
  // Stores a partly filled byte, or a lone 0xFF for no values. A count that fills its last byte
  // exactly gets no marker.
  if (count <= 0 || count % per_byte != 0) *out = byte;
  return 0;
}

// Does not stop at the end marker but delivers it as a value, so count must stay within the bytes
// actually packed.
int q_nibble_unpack(const uint8_t* source, int width, uint8_t* destination, int count) {
  if (!valid_width(width)) {
    q_assert_text("width == 1 || width == 2 || width == 4 || width == 8");
    return -1;
  }
  if ((!source || !destination) && count > 0) {
    q_assert_text("src && dst");
    return -1;
  }
  const unsigned mask = (1u << width) - 1;
  const int per_byte = 8 / width;
  uint8_t byte = 0;
  for (int i = 0; i < count; ++i) {
    int pos = i % per_byte;
    if (pos == 0) byte = *source++;
    destination[i] = (uint8_t)((byte >> (8 - width * (pos + 1))) & mask);
  }
  return 0;
}
