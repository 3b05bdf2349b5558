// The error-dialog indication: the applications open the dialog whose
// number it carries; its texts live in their string database.
#include "cm/xol-cm-task/xol_cm_error_dialog.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "common/common-debug/q_assert.h"

int JwCmErrorDialog(QCm* cm, uint32_t number) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  uint8_t r[8];
  uint32_t id = Q_KV_CM_IND_ERROR_MESSAGE;
  std::memcpy(r, &id, 4);  // the processor's own order
  std::memcpy(r + 4, &number, 4);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}
