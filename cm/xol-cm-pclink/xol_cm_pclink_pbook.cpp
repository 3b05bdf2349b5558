// The phonebook exchange with the companion.
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"

#include "cm/xol-cm-pclink/xol_cm_pclink.h"

int mirel_pbook_msg(QCm*, const uint8_t*, int, uint32_t) { return 1; }
void q_cm_mirel_close_file() {}
