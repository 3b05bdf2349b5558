// memShow on the simulated target: the host heap's totals in the layout of
// the target's summary.
#include "vx_mem.h"

#include <malloc.h>

#include "vx_io.h"

int memShow(int) {
  struct mallinfo2 m = ::mallinfo2();
  vx::printf("\n status      bytes     blocks   avg block  max block\n");
  vx::printf(" ------   ---------- --------- ---------- ----------\n");
  size_t free_blocks = m.ordblks ? m.ordblks : 1;
  vx::printf("current\n");
  vx::printf("   free   %10zu %9zu %10zu %10zu\n", (size_t)m.fordblks, (size_t)m.ordblks,
             (size_t)(m.fordblks / free_blocks), (size_t)m.keepcost);
  vx::printf("   alloc  %10zu %9s %10s %10s\n", (size_t)m.uordblks, "-", "-", "-");
  return 0;
}
