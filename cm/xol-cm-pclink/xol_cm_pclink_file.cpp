// The image and ring-tone exchange with the companion.
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"

int mirel_image_msg(QCm*, const uint8_t*, int, uint32_t) { return 1; }
int mirel_ring_msg(QCm*, const uint8_t*, int, uint32_t) { return 1; }
