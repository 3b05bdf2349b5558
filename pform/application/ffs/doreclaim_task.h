// Busy flags of the background flash reclaim: the busiest paths (sector
// transfers of /configs, boot-environment reads and writes, log-task
// creation, exceptions, the call manager's registration and PBX traffic)
// raise them, and only the reclaim task clears them after each look, so that
// a reclaim runs only while the telephone is quiet. The task "DoReclaim"
// reclaims one erase unit a second while the telephone stays quiet and ends
// by itself once no unit holds a deleted block; the task "flshclr" reclaims
// one unit for every request posted to its queue "FLSHCLRQ".
#pragma once
#include <cstdint>

#include "mxp.h"

extern int bFlag_busy_by_user;
extern int bFlag_busy_by_svr;

void set_busy_by_user_flag();
void clear_busy_by_user_flag();
int get_busy_by_user_flag();
void set_busy_by_svr_flag();
void clear_busy_by_svr_flag();
int get_busy_by_svr_flag();

// ---- the reclaim tasks ----
extern int phone_idle_repeat_cnt;     // consecutive quiet looks
extern int doreclaim_continue;        // 1 while "DoReclaim" shall go on
extern int finish_doreclaim_task;     // 1 once it has ended
extern int dr_delay;                  // look period in ms (1000; 65535 waits for ever)
extern XTID flashclean_tid;
extern XQID flashclean_qid;
constexpr int FLASHCLEAN_RING = 30;
constexpr uint32_t FLASHCLEAN_EVENT = 0x10;
extern uint32_t flashclean_msg[FLASHCLEAN_RING];

// What the layers above tell the reclaim: the call manager whether a call
// runs or a busy program is reported, the upgrade whether an image download
// is flagged, and the remote log that takes the status line the task sends
// when it ends. Until registered: not busy, no download, the console.
void doreclaim_register_cm_busy(int (*is_busy)());
void doreclaim_register_download_flag(int (*is_downloading)());
void doreclaim_register_status_sink(int (*send_error_line)(const char* text));

// 1 when neither flag is raised, no download is flagged, no upgrade runs and
// the call manager is not busy.
int is_possible_doreclaim();
// Spawns "DoReclaim" (priority 1, stack 8000) unless it runs; 0 or -1.
int start_doreclaim_task();
int doreclaim_task_init();
// Ends "DoReclaim" (waits in 10 ms steps until it has).
void stop_doreclaim_task();
int is_doreclaim_task_exist();
void doreclaim_task();
// Creates "flshclr" (priority 200) and "FLSHCLRQ" (depth 80, event 0x10).
int flashclean_task_create();
void FlashCleanTask(intptr_t argument);
void flashclean_event_handler();
// Posts a request word (0 = one reclaim); dropped when 30 are pending.
void flashclean_event_report(uint32_t word);
