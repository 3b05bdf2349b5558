// Target-shell symbols of the flash file system.
#include "pform/application/ffs/ffs_shell.h"

#include "pform/application/ffs/ffs.h"
#include "target/shell.h"

// Publishes the flash file system's commands under their own names, so that they can be called
// from the target shell. A static flag makes a second call return at once, and no symbol is
// entered twice.
void ffs_shell_symbols_register() {
  static bool done = false;
  if (done) return;
  done = true;
  sim::shell_add_symbol("ffs_ls", ffs_ls);
  sim::shell_add_symbol("ffs_pwd", ffs_pwd);
  sim::shell_add_symbol("ffs_cwd", ffs_cwd);
  sim::shell_add_symbol("ffs_format", ffs_format);
  sim::shell_add_symbol("ffs_remove", ffs_remove);
  sim::shell_add_symbol("ffs_AddNewSlotMount", ffs_AddNewSlotMount);
  sim::shell_add_symbol("ffs_RemoveSlotMount", ffs_RemoveSlotMount);
  sim::shell_add_symbol("fcb_InitFCB", fcb_InitFCB);
  sim::shell_add_symbol("defragffs", defragffs);
}
