// Where things sit in the telephone's window: the LCD at twice its size, the
// lamps above it, the soft keys beside it and the keypad, hook and wheel
// below, each key with its place on the board's keypad matrix (the 4870W
// wiring) and the host key that presses it. Tests click by this table.
#pragma once

namespace window_layout {

constexpr int kScale = 2;
constexpr int kLcdX = 110, kLcdY = 40;
constexpr int kLcdW = 320 * kScale, kLcdH = 240 * kScale;
constexpr int kWidth = 860, kHeight = 770;

enum class Kind { Matrix, Hook, WheelUp, WheelDown };

struct Key {
  const char* label;
  Kind kind;
  int row, column;  // on the matrix (Kind::Matrix)
  int x, y, w, h;
  int host_key;     // the host key that presses it (an FLTK key code), 0 none
};

// FLTK's codes for the arrow keys, Enter and space, so that this table needs
// no FLTK header.
constexpr int kHostLeft = 0xff51, kHostUp = 0xff52, kHostRight = 0xff53, kHostDown = 0xff54;
constexpr int kHostEnter = 0xff0d, kHostSpace = ' ';

constexpr int kBelow = kLcdY + kLcdH + 15;  // the first row under the LCD
constexpr int kRow = 46;                    // rows of keys under the LCD

inline const Key kKeys[] = {
    // soft keys: LEFT 1 to 6 at rows 5 to 0 of column 4, RIGHT at column 5
    {"L1", Kind::Matrix, 5, 4, 10, kLcdY + 0 * 80 + 8, 90, 64, 0},
    {"L2", Kind::Matrix, 4, 4, 10, kLcdY + 1 * 80 + 8, 90, 64, 0},
    {"L3", Kind::Matrix, 3, 4, 10, kLcdY + 2 * 80 + 8, 90, 64, 0},
    {"L4", Kind::Matrix, 2, 4, 10, kLcdY + 3 * 80 + 8, 90, 64, 0},
    {"L5", Kind::Matrix, 1, 4, 10, kLcdY + 4 * 80 + 8, 90, 64, 0},
    {"L6", Kind::Matrix, 0, 4, 10, kLcdY + 5 * 80 + 8, 90, 64, 0},
    {"R1", Kind::Matrix, 5, 5, 760, kLcdY + 0 * 80 + 8, 90, 64, 0},
    {"R2", Kind::Matrix, 4, 5, 760, kLcdY + 1 * 80 + 8, 90, 64, 0},
    {"R3", Kind::Matrix, 3, 5, 760, kLcdY + 2 * 80 + 8, 90, 64, 0},
    {"R4", Kind::Matrix, 2, 5, 760, kLcdY + 3 * 80 + 8, 90, 64, 0},
    {"R5", Kind::Matrix, 1, 5, 760, kLcdY + 4 * 80 + 8, 90, 64, 0},
    {"R6", Kind::Matrix, 0, 5, 760, kLcdY + 5 * 80 + 8, 90, 64, 0},
    // function keys
    {"Vol +", Kind::Matrix, 4, 0, 10, kBelow + 0 * kRow, 90, 40, 0},
    {"Vol -", Kind::Matrix, 3, 0, 10, kBelow + 1 * kRow, 90, 40, 0},
    {"Redial", Kind::Matrix, 3, 1, 10, kBelow + 2 * kRow, 90, 40, 0},
    {"Conference", Kind::Matrix, 4, 1, 10, kBelow + 3 * kRow, 90, 40, 0},
    {"L", Kind::Matrix, 2, 7, 10, kBelow + 4 * kRow, 90, 40, 0},
    {"Transfer", Kind::Matrix, 3, 2, 106, kBelow + 0 * kRow, 90, 40, 0},
    {"Hold", Kind::Matrix, 3, 3, 106, kBelow + 1 * kRow, 90, 40, 0},
    {"Speaker", Kind::Matrix, 4, 3, 106, kBelow + 2 * kRow, 90, 40, 0},
    {"Center", Kind::Matrix, 3, 7, 106, kBelow + 3 * kRow, 90, 40, 0},
    {"R", Kind::Matrix, 4, 7, 106, kBelow + 4 * kRow, 90, 40, 0},
    // navigation
    {"Menu", Kind::Matrix, 5, 0, 230, kBelow + 0 * kRow, 80, 40, 0},
    {"Up", Kind::Matrix, 6, 0, 320, kBelow + 0 * kRow, 80, 40, kHostUp},
    {"Cancel", Kind::Matrix, 6, 1, 410, kBelow + 0 * kRow, 80, 40, 0},
    {"Left", Kind::Matrix, 5, 1, 230, kBelow + 1 * kRow, 80, 40, kHostLeft},
    {"OK", Kind::Matrix, 5, 2, 320, kBelow + 1 * kRow, 80, 40, kHostEnter},
    {"Right", Kind::Matrix, 6, 2, 410, kBelow + 1 * kRow, 80, 40, kHostRight},
    {"Down", Kind::Matrix, 5, 3, 320, kBelow + 2 * kRow, 80, 40, kHostDown},
    {"Call", Kind::Matrix, 4, 2, 230, kBelow + 3 * kRow, 80, 40, 0},
    {"End", Kind::Matrix, 6, 3, 410, kBelow + 3 * kRow, 80, 40, 0},
    {"Wheel up", Kind::WheelUp, 0, 0, 230, kBelow + 4 * kRow, 80, 40, 0},
    {"Wheel down", Kind::WheelDown, 0, 0, 320, kBelow + 4 * kRow, 80, 40, 0},
    {"Hook", Kind::Hook, 0, 0, 410, kBelow + 4 * kRow, 80, 40, kHostSpace},
    // digits
    {"1", Kind::Matrix, 0, 0, 520, kBelow + 0 * kRow, 72, 40, '1'},
    {"2", Kind::Matrix, 1, 0, 600, kBelow + 0 * kRow, 72, 40, '2'},
    {"3", Kind::Matrix, 2, 0, 680, kBelow + 0 * kRow, 72, 40, '3'},
    {"4", Kind::Matrix, 0, 1, 520, kBelow + 1 * kRow, 72, 40, '4'},
    {"5", Kind::Matrix, 1, 1, 600, kBelow + 1 * kRow, 72, 40, '5'},
    {"6", Kind::Matrix, 2, 1, 680, kBelow + 1 * kRow, 72, 40, '6'},
    {"7", Kind::Matrix, 0, 2, 520, kBelow + 2 * kRow, 72, 40, '7'},
    {"8", Kind::Matrix, 1, 2, 600, kBelow + 2 * kRow, 72, 40, '8'},
    {"9", Kind::Matrix, 2, 2, 680, kBelow + 2 * kRow, 72, 40, '9'},
    {"*", Kind::Matrix, 0, 3, 520, kBelow + 3 * kRow, 72, 40, '*'},
    {"0", Kind::Matrix, 1, 3, 600, kBelow + 3 * kRow, 72, 40, '0'},
    {"#", Kind::Matrix, 2, 3, 680, kBelow + 3 * kRow, 72, 40, '#'},
};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

// The lamps above the LCD (in window_proto's lamp order; the ring LED's two
// lines share one lamp, red, green or both).
constexpr int kLampY = 12, kLampSize = 16;
constexpr int kLampX(int lamp) { return kLcdX + lamp * 120; }  // 0 speaker ... 3 ring

}  // namespace window_layout
