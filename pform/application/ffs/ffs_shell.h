// The target-shell names of the flash file system's commands.
#pragma once

// Registers them with the target shell's symbol table (once).
void ffs_shell_symbols_register();
