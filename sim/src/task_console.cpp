// Console commands of the kernel for a person testing the telephone: an
// exception raised in a task named on the console (the task is suspended
// at its next kernel call and the exception hooks run).
#include <cstring>

#include "sim/shell.h"
#include "sim/sim.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {
namespace {
int cmd_exception(int argc, char** argv) {
  if (argc != 2) {
    vx::printf("usage: exception <task name>\n");
    return -1;
  }
  TASK_ID t = taskNameToId(argv[1]);
  if (t == ERROR || t == 0) {
    vx::printf("exception: no task named '%s'\n", argv[1]);
    return -1;
  }
  vx::printf("exception: raised in %s (0x%x)\n", argv[1], (unsigned)t);
  raise_exception(t);
  return 0;
}
}  // namespace

void task_console_init() {
  shell_add_command("exception", cmd_exception, "raise an exception in a task: exception <task name>");
}
}  // namespace sim
