// The companion's user-image and ring-tone frames (main ids 2 and 3):
// downloads of up to three images and three ring tones, their list files,
// and the user images read back for preview.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

// A frame of main id 2 or 3 from the logged-in companion at ip.
int mirel_image_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
int mirel_ring_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
