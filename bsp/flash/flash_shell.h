// The target-shell names of the flash sections, the flash writer and the
// boot environment (debug aids an administrator calls by name).
#pragma once

// Registers them with the target shell's symbol table (once; the board
// start-up calls it).
void flash_shell_symbols_register();
