// Reporting the exception register record a reboot left in warm RAM: the
// check of its two markers, the register report on the console and in the
// logs, and clearing it, once per start (after registration, at the PBX's
// first date message).
#pragma once
#include <cstdint>

#include "bsp/exc_record.h"

extern uint8_t sys_gdb_regs[EXC_RECORD_BYTES];
extern char str_exception_regs[2048];
// The exception names by the Cause register's code (0-31).
const char* exc_cause_name(uint32_t cause);

// Valid record: reports it and clears it; otherwise says it is invalid.
void load_exception_regs();
// The register report of sys_gdb_regs on the console.
void dump_exception_regs();
// The same report with a hex dump of the record at `record`, into
// str_exception_regs; printed and written to the logs.
void str_dump_exception_regs(const uint8_t* record);
// Registers the functions with the target shell.
void exc_regs_shell_init();
