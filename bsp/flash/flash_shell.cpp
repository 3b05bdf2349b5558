// Target-shell symbols of the flash code.
#include "bsp/flash/flash_shell.h"

#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "target/shell.h"

// Enters the functions for flash sections, flash writing and the boot environment in the target
// shell's symbol table, each under its own name, so they can be called by hand.
void flash_shell_symbols_register() {
  static bool done = false;
  // The flag lives as long as the process and no reset hook clears it, so a later call adds
  // nothing.
  if (done) return;
  done = true;
  // Parameters and return types differ from function to function; each is passed as it is, without
  // a wrapper.
  sim::shell_add_symbol("FMMInit", FMMInit);
  sim::shell_add_symbol("FMMConfigSections", FMMConfigSections);
  sim::shell_add_symbol("FMMGetSectionInfo", FMMGetSectionInfo);
  sim::shell_add_symbol("FMMDumpAllSections", FMMDumpAllSections);
  sim::shell_add_symbol("FWBGet_flash_type", FWBGet_flash_type);
  sim::shell_add_symbol("FWBGetBlockSize", FWBGetBlockSize);
  sim::shell_add_symbol("FWBGetNextBlock", FWBGetNextBlock);
  sim::shell_add_symbol("FWBErase", FWBErase);
  // The writer keeps its order here too: FWBOpen, FWBWriteByte for each byte, then FWBClose.
  sim::shell_add_symbol("FWBOpen", FWBOpen);
  sim::shell_add_symbol("FWBWriteByte", FWBWriteByte);
  sim::shell_add_symbol("FWBClose", FWBClose);
  sim::shell_add_symbol("FWBLock", FWBLock);
  sim::shell_add_symbol("FWBUnLock", FWBUnLock);
  sim::shell_add_symbol("sys_getenv", sys_getenv);
  sim::shell_add_symbol("sys_setenv", sys_setenv);
  sim::shell_add_symbol("sys_unsetenv", sys_unsetenv);
  sim::shell_add_symbol("sys_defragenv", sys_defragenv);
  sim::shell_add_symbol("sh_printenv", sh_printenv);
  sim::shell_add_symbol("EnvInit", EnvInit);
  sim::shell_add_symbol("FormatEnvBlock", FormatEnvBlock);
  sim::shell_add_symbol("FormatEnv", FormatEnv);
}
