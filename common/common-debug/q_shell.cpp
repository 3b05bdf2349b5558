// Registers the core library's target-shell aids with the console shell, so
// that an engineer can start the trace module, set trace levels and flip the
// debug-print switches by name, as on the target.
#include "common/common-debug/q_shell.h"

#include "common/common-debug/q_debug_print.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "target/shell.h"

void q_debug_shell_symbols_register() {
  using sim::shell_add_symbol;
  shell_add_symbol("q_mesgs_init", &q_mesgs_init);
  shell_add_symbol("q_mesgs_set_level", &q_mesgs_set_level);
  shell_add_symbol("q_mesgs_set_debug_opt", &q_mesgs_set_debug_opt);
  shell_add_symbol("q_mesgs_set_gopt", &q_mesgs_set_gopt);
  shell_add_symbol("q_mesgs_set_modname", &q_mesgs_set_modname);
  shell_add_symbol("q_mesgs_assert_stop", &q_mesgs_assert_stop);
  shell_add_symbol("q_mesgs_assert_nonstop", &q_mesgs_assert_nonstop);
  shell_add_symbol("q_mesgs_continue", &q_mesgs_continue);
  shell_add_symbol("q_mesgs_help", &q_mesgs_help);
  shell_add_symbol("q_mesgs_get_mod_list", &q_mesgs_get_mod_list);
  shell_add_symbol("mSetDebugPrint", &mSetDebugPrint);
  shell_add_symbol("mClearDebugPrint", &mClearDebugPrint);
  shell_add_symbol("mSetDebugPrintTbl", &mSetDebugPrintTbl);
  shell_add_symbol("mGetDebugPrintTbl", &mGetDebugPrintTbl);
  shell_add_symbol("q_mempart_clean_all", &q_mempart_clean_all);
  shell_add_symbol("_q_gettimeofday", &_q_gettimeofday);
}
