// The boot mode of this start (normal until the board start-up reads the keys).
#include "bsp/boot_mode.h"

uint8_t BOOT_KEY = 0;
