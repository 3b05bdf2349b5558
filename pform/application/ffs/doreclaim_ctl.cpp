// Starting and stopping the background reclaim and posting reclaim requests,
// as the call manager and the reboot path ask for them, until the reclaim
// tasks exist: a start or a request is refused with a console line, and a
// stop finds nothing to stop. The reclaim tasks' own module replaces this
// file.
#include "pform/application/ffs/doreclaim_task.h"

#include "vx_io.h"

int start_doreclaim_task() {
  vx::printf("[doreclaim_task_init]Can not create doreclaim_task.\n");
  return -1;
}

void stop_doreclaim_task() {}

int flashclean_event_report(int) {
  vx::printf("[flashclean_event_report]Queue error(rc=%d, count=%d)\n", -1, 0);
  return -1;
}

int is_doreclaim_task_exist() { return 0; }
