// Stand-ins for the background reclaim's stop and existence check, which are
// not built yet (a folder that wants them names "reclaim" in its
// doubles.txt): nothing runs, so there is nothing to stop.
#include "pform/application/ffs/doreclaim_task.h"
#include "support/platform_doubles.h"

void stop_doreclaim_task() { platform_double::record("stop_doreclaim_task()"); }
int is_doreclaim_task_exist() { return 0; }
