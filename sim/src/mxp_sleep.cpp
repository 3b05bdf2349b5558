// The task environment's sleep: a task waits a number of clock ticks on the
// one simulated clock, so a test in manual time moves it by advancing the
// clock and a person at the console waits in real time.
#include "mxp.h"
#include "vxworks.h"

int XtSleep(int ticks) { return taskDelay(ticks < 0 ? 0 : ticks) == OK ? 0 : -1; }
