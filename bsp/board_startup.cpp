// The boot mode of this start (normal until the board start-up reads the
// keys). The network type and the SoC reset are in board_reset.cpp.
#include "bsp/board_startup.h"

uint8_t BOOT_KEY = 0;
