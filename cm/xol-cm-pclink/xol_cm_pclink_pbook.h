// The companion's phonebook frames (main id 1): reading the telephone's
// three phonebook stores block by block, and writing the three import files
// that the applications load after the import indication.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

enum : uint8_t {
  MIREL_GROUP_FILE = 1,
  MIREL_ADDR_FILE = 2,
  MIREL_INDEX_FILE = 3,
};
constexpr int MIREL_BLOCK_DATA = 1024;
constexpr int MIREL_BLOCK_REPLY_LENGTH = 1051;

// A frame of main id 1 from the logged-in companion at ip.
int mirel_pbook_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip);
