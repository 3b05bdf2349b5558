// The exception register record in warm RAM: 65 big-endian words at
// 0x95FFF000 (two markers, the 32 general registers, the coprocessor-0
// registers) that a reboot leaves behind and the next start reports.
#pragma once
#include <cstdint>

constexpr uint32_t EXC_RECORD_ADDR = 0x95FFF000;
constexpr int EXC_RECORD_BYTES = 260;
constexpr int EXC_RECORD_WORDS = 65;
constexpr uint32_t EXC_MARKER_1 = 0x12348765;
constexpr uint32_t EXC_MARKER_2 = 0x5A5AC3C3;
// Byte offsets of the coprocessor-0 words the report uses.
constexpr int EXC_OFS_GPR = 8;
constexpr int EXC_OFS_BADVADDR = 164;
constexpr int EXC_OFS_COUNT = 168;
constexpr int EXC_OFS_STATUS = 180;
constexpr int EXC_OFS_CAUSE = 184;
constexpr int EXC_OFS_EPC = 188;
constexpr int EXC_OFS_ERROREPC = 252;

// The processor state a save writes: the simulated target has no MIPS
// registers of its own, so the state of the moment is what the board keeps
// (the clock's count; the cause, status and program counter of the last
// exception taken, zero when none).
struct exc_cpu_state {
  uint32_t gpr[32];
  uint32_t cause, status, epc, badvaddr, errorepc, count;
};
// Sets the state the next save writes (the exception hook of a task does,
// for the faulting task); cleared by the save.
void exc_set_fault_state(const exc_cpu_state& state);

// Writes the two markers and the 63 register words straight to the record.
void save_exception_regs();
// The record's host bytes (EXC_RECORD_BYTES), null when the warm RAM is missing.
uint8_t* exc_record();
