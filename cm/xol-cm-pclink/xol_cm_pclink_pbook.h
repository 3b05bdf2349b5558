// The companion's phonebook frames (main id 1): reading the telephone's
// three phonebook stores block by block, and writing the three import files
// that the applications load after the import indication.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

enum : uint8_t {
  MIREL_GROUP_FILE = 1,
  MIREL_ADDR_FILE = 2,
  MIREL_INDEX_FILE = 3,
};
// The stores as the PC link carries them, 8-byte store header included:
// 10 group records of 28 bytes, 250 address records of 344, 1000 short-key
// index records of 8 (the phonebook owns their layouts).
constexpr int MIREL_GROUP_FILE_SIZE = 288;
constexpr int MIREL_ADDR_FILE_SIZE = 86008;
constexpr int MIREL_INDEX_FILE_SIZE = 8008;
constexpr int MIREL_BLOCK_DATA = 1024;
constexpr int MIREL_BLOCK_REPLY_LENGTH = 1051;

// A frame of main id 1 from the logged-in companion at ip (n bytes).
int mirel_pbook_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
// The number of the last full block read (block 0 starts after it); the
// user-image read shares it.
uint16_t q_cm_mirel_prev_block();
void q_cm_mirel_set_prev_block(uint16_t block);
// Back to the start-up state (no import file open, counters reset).
void q_cm_mirel_pbook_reset();
