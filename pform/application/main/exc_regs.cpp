// The exception register report: the record's markers, the cause in words,
// the status and program counters, the 32 general registers in eight lines,
// and the record's hex dump for the logs.
#include "pform/application/main/exc_regs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/main/log_service.h"
#include "target/shell.h"
#include "vx_io.h"

// A copy of the last valid record, filled by load_exception_regs. dump_exception_regs reads only
// this copy, so it still works after the record itself has been cleared, and prints zeros if
// nothing was ever loaded.
uint8_t sys_gdb_regs[EXC_RECORD_BYTES];
char str_exception_regs[2048];

namespace {
const char* const kRegNames[32] = {"zr", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3", "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};
// Indexed directly by the exception code, so the order is fixed; exc_cause_name handles the codes
// from 17 up.
const char* const kCauses[17] = {"interrupt",
                                 "TLB Modified",
                                 "No TLB Entry for Load",
                                 "No TLB Entry for Store",
                                 "Address Alignment Load",
                                 "Address Alignment Store",
                                 "Instruction Bus Error",
                                 "Data Bus Error",
                                 "syscall",
                                 "Break Point",
                                 "Reserved Instruction",
                                 "Coprocessor Unuasable",
                                 "Arithmetic Overflow",
                                 "TRAP",
                                 "Virtual Coherency Error for Instructions",
                                 "Floating point Exception",
                                 "CP2 Exception"};

// The null test must come first, as both marker reads go through r.
bool valid(const uint8_t* r) { return r && q_be32(r) == EXC_MARKER_1 && q_be32(r + 4) == EXC_MARKER_2; }

// The register report of a record.
std::string report(const uint8_t* r) {
  char line[160];
  std::string s;
  uint32_t cause = q_be32(r + EXC_OFS_CAUSE);
  std::snprintf(line, sizeof line, "\nCAUSE    = 0x%08x", (unsigned)cause);
  s += line;
  s += std::string("  ") + exc_cause_name(cause);
  // Bit 31 of the cause is separate from the code, so it adds to the name instead of replacing it.
  if (cause & 0x80000000u) s += " during Branch Delay";
  s += "\n";
  std::snprintf(line, sizeof line, "STATUS   = 0x%08x      EPC      = 0x%08x\n", (unsigned)q_be32(r + EXC_OFS_STATUS),
                (unsigned)q_be32(r + EXC_OFS_EPC));
  s += line;
  std::snprintf(line, sizeof line, "BADVADDR = 0x%08x      ERROREPC = 0x%08x\n\n",
                (unsigned)q_be32(r + EXC_OFS_BADVADDR), (unsigned)q_be32(r + EXC_OFS_ERROREPC));
  s += line;
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 4; ++c) {
      // Numbers run down the columns: the first line shows registers 0, 8, 16 and 24, the last 7,
      // 15, 23 and 31.
      int n = k + 8 * c;
      std::snprintf(line, sizeof line, "$%2d(%s):0x%08x%s", n, kRegNames[n],
                    (unsigned)q_be32(r + EXC_OFS_GPR + 4 * n), c < 3 ? "  " : "\n");
      s += line;
    }
  }
  return s;
}
}  // namespace

const char* exc_cause_name(uint32_t cause) {
  // The code sits in bits 2 to 6. A cause of 0x00000010 gives 4, "Address Alignment Load";
  // 0x80000010 gives the same name, since the mask drops bit 31.
  uint32_t code = (cause >> 2) & 0x1F;
  if (code < 17) return kCauses[code];
  if (code == 23) return "Watch";
  if (code == 31) return "Virtual Coherency error on data";
  return "Resd";
}

void dump_exception_regs() { vx::printf("%s", report(sys_gdb_regs).c_str()); }

void str_dump_exception_regs(const uint8_t* record) {
  if (!record) return;
  std::string s = report(record);
  char cell[24];
  for (int ofs = 0; ofs < EXC_RECORD_BYTES; ofs += 2) {
    if (ofs % 16 == 0) {
      // The printed address is the record's place in warm RAM, whatever buffer the caller passed.
      // A new line starts every 16 bytes, with the bytes in groups of two.
      std::snprintf(cell, sizeof cell, "\n%08x:\t", (unsigned)(EXC_RECORD_ADDR + (uint32_t)ofs));
      s += cell;
    }
    std::snprintf(cell, sizeof cell, "%02x%02x ", record[ofs], record[ofs + 1]);
    s += cell;
  }
  // The text is built in a string first, then cut to what the fixed buffer holds, at most 2047
  // characters; the console and save_tt_msg get this cut form.
  std::snprintf(str_exception_regs, sizeof str_exception_regs, "%s", s.c_str());
  vx::printf("%s", str_exception_regs);
  save_log_msg("@@@@@@@@@@ INTERRUPT ERROR @@@@@@@@@@");
  save_tt_msg(str_exception_regs);
}

void load_exception_regs() {
  uint8_t* r = exc_record();
  if (!valid(r)) {
    vx::printf("[%s]Invalid exception register data\n", "load_exception_regs");
    return;
  }
  vx::printf("[%s]Valid exception register data\n", "load_exception_regs");
  // The copy has to be made before the record is zeroed below, because dump_exception_regs works
  // from sys_gdb_regs.
  std::memcpy(sys_gdb_regs, r, EXC_RECORD_BYTES);
  str_dump_exception_regs(r);
  dump_exception_regs();
  // This wipes the two markers with the data, so a second call reports an invalid record instead
  // of the same exception again.
  std::memset(r, 0, EXC_RECORD_BYTES);
}

void exc_regs_shell_init() {
  sim::shell_add_symbol("load_exception_regs", load_exception_regs);
  sim::shell_add_symbol("dump_exception_regs", dump_exception_regs);
}
