// The companion's user-image and ring-tone frames (main ids 2 and 3):
// downloads of up to three images and three ring tones, their list files,
// and the user images read back for preview.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

// The list files: three entries of a 50-byte name and a u32 big-endian index.
constexpr int MIREL_LIST_ENTRIES = 3;
constexpr int MIREL_LIST_NAME = 50;
constexpr int MIREL_LIST_ENTRY = 54;
constexpr int MIREL_LIST_SIZE = MIREL_LIST_ENTRIES * MIREL_LIST_ENTRY;
constexpr int MIREL_DOWNLOAD_MAX = 300000;  // the buffer of one downloaded file
constexpr int MIREL_PREVIEW_MAX = 99999;    // the buffer of one previewed image
constexpr uint32_t MIREL_RING_FIRST = 101;  // the user's ring tones are 101 to 103
constexpr int MIREL_LIST_REPLY_LENGTH = 176;
// the pending option of a download
enum : int {
  MIREL_OPTION_NONE = 0,
  MIREL_OPTION_DELETE = 0x0B,
  MIREL_OPTION_OVERWRITE = 0x0C,
  MIREL_OPTION_ADD = 0x0D,
};
// configuration entry of the idle screen's background picture
constexpr int MIREL_CONFS_BACKGROUND = 30;

// A frame of main id 2 or 3 from the logged-in companion at ip (n bytes).
// 1, or 0 after an end frame without a valid pending option.
int mirel_image_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
int mirel_ring_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);

// The list files: read (a missing one is created with empty names; 1 when
// read or created, 0 when empty, unreadable or not creatable) and written
// (1, or 0 when it cannot be created).
int mirel_get_image_file_list(uint8_t* list);
int mirel_get_ring_file_list(uint8_t* list);
int mirel_set_image_file_list(const uint8_t* list);
int mirel_set_ring_file_list(const uint8_t* list);

// The settings application's deletion of user image 0..2 (the file, its
// cached picture and the background choice), registered when it starts;
// until then a delete removes the file alone and is counted.
typedef void (*QCmMirelImageDelete)(int index);
void q_cm_mirel_register_image_delete(QCmMirelImageDelete fn);
uint32_t q_cm_mirel_image_deletes_unregistered();

// Back to the start-up state (no download pending).
void q_cm_mirel_file_reset();
