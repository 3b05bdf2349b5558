// What the telephone's window and the board say to each other over the local
// socket in the state folder. Header only: the window program includes it
// without linking the simulated target.
//
// Board to window, binary messages: a type byte, a 32-bit big-endian payload
// length, the payload.
//   'F' a frame: sequence (u32 BE), width (u16 BE), height (u16 BE), then
//       width x height RGB pixels row by row (what the LCD snapshot shows);
//   'L' the LEDs: one byte a lamp in window_lamp order, 1 lit, 0 dark;
//   'H' the hook switch: one byte, 1 handset lifted, 0 on the hook.
// Window to board, text lines of at most 63 characters ending in "\n":
//   "key ROW COL down", "key ROW COL up"  a finger on a key of the matrix;
//   "hook off", "hook on", "hook toggle"  the handset;
//   "wheel up", "wheel down"              one detent of the wheel;
//   "shown SEQ"                           frame SEQ is on the glass.
// On connecting, the window first sends "key ROW COL down" for each key it
// holds, so a key held while the telephone starts again stays held.
#pragma once
#include <cstddef>
#include <cstdint>

namespace window_proto {

constexpr char kSocketName[] = "window.sock";  // in the state folder
constexpr uint8_t kFrame = 'F';
constexpr uint8_t kLeds = 'L';
constexpr uint8_t kHook = 'H';
constexpr size_t kHeaderBytes = 5;
constexpr size_t kFrameHeadBytes = 8;  // sequence, width, height
constexpr size_t kMaxLine = 64;        // a longer line is refused whole
// The largest payload a window accepts (a 1024 x 1024 frame).
constexpr uint32_t kMaxPayload = kFrameHeadBytes + 1024u * 1024u * 3u;

// The window's lamps: the three key LEDs and the two lines of the ring LED.
enum Lamp { kSpeaker, kHold, kTransfer, kRingFirst, kRingSecond, kLampCount };

inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline uint32_t get_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t get_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

}  // namespace window_proto
