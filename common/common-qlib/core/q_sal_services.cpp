/*
 * Passes two core functions down as pointers, so the layer below can call them without naming
 * them.
 */
#include "common/common-qlib/core/q_sal_services.h"

#include "common/common-qlib/core/q_sel.h"
#include "common/common-qlib/util/q_miscell.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

void q_sal_services_register() {
  q_vxworks_register_sel_init(q_sel_init);
  q_vxworks_io_register_line_reader(q_read_line);
}
