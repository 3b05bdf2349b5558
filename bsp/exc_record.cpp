// Saving the processor's registers into the warm-RAM exception record on
// the way down to a reboot.
#include "bsp/exc_record.h"

#include <cstring>
#include <mutex>

#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "target/board.h"
#include "vxworks.h"

namespace {
// Guards g_fault and g_have_fault as a pair, so a save never copies a half-written state.
QKernelMutex g_mx;
exc_cpu_state g_fault{};
bool g_have_fault = false;

}  // namespace

uint8_t* exc_record() { return board_warm_ram(EXC_RECORD_ADDR, EXC_RECORD_BYTES); }

// A second fault before the save replaces the first; only the latest is kept.
void exc_set_fault_state(const exc_cpu_state& state) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  g_fault = state;
  g_have_fault = true;
}

void save_exception_regs() {
  uint8_t* r = exc_record();
  // Leaving here keeps g_have_fault set, so the state still waits for a later save.
  if (!r) return;
  exc_cpu_state s{};
  {
    std::lock_guard<QKernelMutex> lk(g_mx);
    if (g_have_fault) s = g_fault;
    // A state is used once: the next save without a new fault writes zeros, apart from the values
    // filled in below.
    g_have_fault = false;
  }
  s.gpr[0] = 0;
  s.gpr[2] = EXC_RECORD_ADDR + 16;  // the save's write pointer
  s.gpr[3] = EXC_RECORD_ADDR;       // the record address
  if (!s.count) s.count = tickGet();
  // Clears the words no later line writes, such as bytes 136 to 163 between the general registers
  // and BADVADDR.
  std::memset(r, 0, EXC_RECORD_BYTES);
  q_put_be32(r + 0, EXC_MARKER_1);
  q_put_be32(r + 4, EXC_MARKER_2);
  for (int n = 0; n < 32; ++n) q_put_be32(r + EXC_OFS_GPR + 4 * n, s.gpr[n]);
  q_put_be32(r + EXC_OFS_BADVADDR, s.badvaddr);
  q_put_be32(r + EXC_OFS_COUNT, s.count);
  q_put_be32(r + EXC_OFS_STATUS, s.status);
  q_put_be32(r + EXC_OFS_CAUSE, s.cause);
  q_put_be32(r + EXC_OFS_EPC, s.epc);
  q_put_be32(r + EXC_OFS_ERROREPC, s.errorepc);
}
