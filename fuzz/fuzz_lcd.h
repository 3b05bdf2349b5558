// Entry function that feeds arbitrary bytes to the interpreter of the PBX's
// display commands, as the LCD message hands them over: byte 0 is the write
// cursor the display starts from, the rest the command stream (in a buffer
// of exactly its size, so a read past the message's end is a fault). The
// libFuzzer target and the replay of the committed corpus call it.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"

namespace fuzz_entry {

// 0 when everything held: the result is 0 or -1, the zero cells after the
// 24 columns stay zero, and every cell is either a one-byte character
// (attribute 0) or a whole two-byte character (first byte 0x80 or above).
inline int lcd_one(const uint8_t* data, size_t size) {
  static QCm* cm = [] {
    QCm* c = new QCm;
    std::memset(c, 0, sizeof *c);
    return c;
  }();
  _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
  _q_cm_2lcd_clear_line(cm->lcd[1], Q_LCD_LINE_BYTES);
  cm->lcd_flag = size ? data[0] : 0;
  gbLcdCursor = 0;
  giLcdCursorPos = 0;
  size_t n = size ? size - 1 : 0;
  std::unique_ptr<uint8_t[]> stream(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(stream.get(), data + 1, n);
  int bad = 0;
  int r = q_cm_2lcd_parser(cm, stream.get(), int(n));
  if (r != 0 && r != -1) ++bad;
  for (auto& line : cm->lcd) {
    if (line[Q_CM_LCD_CELLS - 1].attr || line[Q_CM_LCD_CELLS - 1].ch) ++bad;
    for (int i = 0; i < Q_LCD_COLUMNS; ++i)
      if (line[i].attr != 0 && line[i].attr < 0x80) ++bad;
  }
  if (gbLcdCursor > 1) ++bad;
  return bad;
}

}  // namespace fuzz_entry
