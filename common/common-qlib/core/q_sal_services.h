// What the operating-system layer below (sal/) calls of the core library:
// the select loop's start, run by the application's start hook
// (q_vxworks_task_init_main), and the file line reader behind _q_fgets. The
// application's entry hands them down once, before that start hook.
#pragma once

void q_sal_services_register();
