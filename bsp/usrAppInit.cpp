// The application entry the operating system calls after its own start-up.
// For now it runs the core library's start hook, so that the console and the
// library's services are ready; the board start-up grows here.
#include "sim/boot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

void usrAppInit() {
  q_vxworks_task_init_main();
}
