// Small utilities of the core library: an overlap-safe memory move, line
// readers for files and for text in memory, a file-against-memory comparison,
// and the packing of 1-, 2-, 4- or 8-bit values into bytes (the call manager
// packs its BCD digit strings this way; 0xF ends a BCD string).
#pragma once
#include <cstddef>
#include <cstdint>

// Copies count bytes, also between overlapping areas; returns destination.
void* q_memmove(void* destination, const void* source, size_t count);

// Reads one line of the file at its current position into buf (at most
// size - 1 characters); returns the file bytes the line consumed (line ends
// included), 0 at the end of the file or on a read error.
int q_read_line(int fd, char* buf, int size);
// Copies one line (its line feed included, at most size - 2 characters) from
// *cursor into buf, always terminated, and advances the cursor; returns the
// number of characters copied.
int q_read_line_buf(const char** cursor, char* buf, int size);
inline int q_read_line_buf(char** cursor, char* buf, int size) {
  return q_read_line_buf(const_cast<const char**>(cursor), buf, size);
}
// 0 when the file (open descriptor, or -1 to open it by name) holds exactly
// the length bytes of data, else -1.
int q_file_compare(int fd, const char* name, const void* data, int length);

// Packs count values of `width` bits (1, 2, 4 or 8) into bytes, most
// significant field first; unused fields are all ones, and a value not below
// the field's all-ones mask ends the packing. 0, or -1 for a bad width or null.
int q_nibble_pack(uint8_t* destination, int width, const uint8_t* source, int count);
// Unpacks count fields, one per destination byte; 0, or -1 for a bad width or null.
int q_nibble_unpack(const uint8_t* source, int width, uint8_t* destination, int count);
