// Console commands of the kernel for a person testing the telephone: an
// exception raised in a task named on the console (the task is suspended
// at its next kernel call and the exception hooks run), the names of the
// tasks that run, and the level of a trace key of the task environment.
#include <cstring>
#include <string>

#include "sim/shell.h"
#include "sim/sim.h"
#include "vx_io.h"
#include "vxworks.h"
#include "mxp.h"

#include <cstdlib>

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
int cmd_tasks(int, char**) {
  std::string line = "tasks:";
  for (const std::string& n : task_names()) line += " " + n;
  vx::printf("%s\n", line.c_str());
  return 0;
}
int cmd_spy(int argc, char** argv) {
  char* end = nullptr;
  long level = argc == 3 ? std::strtol(argv[2], &end, 10) : -1;
  if (argc != 3 || !end || *end || level < 0 || level > 6) {
    vx::printf("usage: spy <trace key> <level 0-6>  (0 shows every trace of the key, 6 none)\n");
    return -1;
  }
  int key = XspyFind(argv[1]);
  if (key < 0) {
    vx::printf("spy: no trace key '%s'\n", argv[1]);
    return -1;
  }
  XspySetLevel(key, (int)level);
  vx::printf("spy: %s at level %ld\n", argv[1], level);
  return 0;
}
}  // namespace

void task_console_init() {
  shell_add_command("spy", cmd_spy, "the level of a trace key: spy <key> <level>");
  shell_add_command("exception", cmd_exception, "raise an exception in a task: exception <task name>");
  shell_add_command("tasks", cmd_tasks, "the names of the tasks that run");
}
}  // namespace sim
