// Busy flags of the background flash reclaim: the busiest paths (sector
// transfers of /configs, boot-environment reads and writes, log-task
// creation, exceptions, the call manager's registration and PBX traffic)
// raise them, and only the reclaim task clears them after each look, so that
// a reclaim runs only while the telephone is quiet.
//
// The reclaim tasks themselves ("DoReclaim", "flshclr") are not built yet;
// stop_doreclaim_task and is_doreclaim_task_exist are theirs.
#pragma once

extern int bFlag_busy_by_user;
extern int bFlag_busy_by_svr;

void set_busy_by_user_flag();
void clear_busy_by_user_flag();
int get_busy_by_user_flag();
void set_busy_by_svr_flag();
void clear_busy_by_svr_flag();
int get_busy_by_svr_flag();

// Starts the background reclaim "DoReclaim": 0 started, -1 not.
int start_doreclaim_task();
// Stops the background reclaim and waits for its current pass.
void stop_doreclaim_task();
// Posts one reclaim request to "flshclr"; 0 posted, -1 not.
int flashclean_event_report(int request);
// Whether the task "DoReclaim" exists.
int is_doreclaim_task_exist();
