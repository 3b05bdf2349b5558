// The boot mode of this start (normal until the board start-up reads the keys).
// The network type and the SoC reset belong to the board start-up too and
// are not built yet.
#include "bsp/board_startup.h"

uint8_t BOOT_KEY = 0;
