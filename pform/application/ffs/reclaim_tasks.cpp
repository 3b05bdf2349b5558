// The background reclaim tasks: "DoReclaim", which reclaims one erase unit a
// second once the telephone has been quiet for two looks and ends by itself
// when no unit holds a deleted block, and "flshclr", which reclaims one unit
// for each request on its queue.
#include <cstring>
#include <string>

#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/ffs/ftl.h"
#include "pform/application/prov/upgrade_state.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vxworks.h"

// Runs reclaims from two tasks that share DoReclaim but are driven differently. doreclaim_task
// looks at the busy flags and the registered callbacks once per dr_delay, and a single busy look
// starts its quiet count again. doreclaim_continue asks it to end and finish_doreclaim_task
// reports that it has, which is what stop_doreclaim_task waits for. FlashCleanTask sleeps on an
// event and serves the words that flashclean_event_report places in a ring and posts by pointer.
int phone_idle_repeat_cnt = 0;
int doreclaim_continue = 0;
int finish_doreclaim_task = 0;
int dr_delay = 1000;
XTID flashclean_tid = 0;
XQID flashclean_qid = nullptr;
uint32_t flashclean_msg[FLASHCLEAN_RING];

namespace {

int (*g_cm_busy)() = nullptr;
int (*g_downloading)() = nullptr;
int (*g_status_sink)(const char*) = nullptr;
int g_ring_next = 0;

// The flags are polled by one task and set by another; the atomic access makes each look a real
// read. Relaxed order promises nothing about other data.
int load(const int& w) { return __atomic_load_n(&w, __ATOMIC_RELAXED); }
void store(int& w, int v) { __atomic_store_n(&w, v, __ATOMIC_RELAXED); }

void ram_reset() {
  phone_idle_repeat_cnt = 0;
  doreclaim_continue = 0;
  finish_doreclaim_task = 0;
  dr_delay = 1000;
  flashclean_tid = 0;
  flashclean_qid = nullptr;
  std::memset(flashclean_msg, 0, sizeof flashclean_msg);
  g_ring_next = 0;
  // The callbacks are forgotten too and have to be registered again after a reset.
  g_cm_busy = nullptr;
  g_downloading = nullptr;
  g_status_sink = nullptr;
}
const bool g_reset_hook = (sim::add_reset_hook(ram_reset), true);

// Rounds up so that a short wait never becomes 0 ticks: at 60 ticks a second, 10 ms gives (600 +
// 999) / 1000 = 1.
int ms_to_ticks(int ms) { return (ms * sysClkRateGet() + 999) / 1000; }

void doreclaim_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t) {
  doreclaim_task();
}

}  // namespace

void doreclaim_register_cm_busy(int (*is_busy)()) { g_cm_busy = is_busy; }
void doreclaim_register_download_flag(int (*is_downloading)()) { g_downloading = is_downloading; }
void doreclaim_register_status_sink(int (*send_error_line)(const char*)) { g_status_sink = send_error_line; }

// A callback that was not registered counts as not busy.
int is_possible_doreclaim() {
  if (get_busy_by_user_flag() || get_busy_by_svr_flag()) return 0;
  if (g_downloading && g_downloading()) return 0;
  if (get_upgrade_running()) return 0;
  if (g_cm_busy && g_cm_busy()) return 0;
  return 1;
}

void doreclaim_task() {
  store(doreclaim_continue, 1);
  store(finish_doreclaim_task, 0);
  for (;;) {
    if (is_possible_doreclaim()) {
      if (++phone_idle_repeat_cnt > 65535) phone_idle_repeat_cnt = 0;
      if (phone_idle_repeat_cnt >= 2 && DoReclaim() == -1) store(doreclaim_continue, 0);
    } else {
      phone_idle_repeat_cnt = 0;
    }
    // Clearing the flags after each look means that a flag seen next time was set since this one.
    clear_busy_by_user_flag();
    clear_busy_by_svr_flag();
    if (!load(doreclaim_continue)) break;
    // The flag is tested on both sides of the delay: before it to end at once, after it so that a
    // stop request prevents another reclaim. A dr_delay of 65535 waits without limit.
    taskDelay(dr_delay == 65535 ? WAIT_FOREVER : ms_to_ticks(dr_delay));
    if (!load(doreclaim_continue)) break;
  }
  // Raised before the status goes out, so a waiting stop_doreclaim_task may return while the line
  // is still being sent.
  store(finish_doreclaim_task, 1);
  std::string status = ftl_status_text();
  if (g_status_sink) g_status_sink(status.c_str());
  else vx::printf("%s\n", status.c_str());
}

int doreclaim_task_init() {
  if (taskNameToId("DoReclaim") != TASK_ID(ERROR)) {
    logMsg("[%s]Already running DoReclaim task\n", (intptr_t) "doreclaim_task_init");
    return -1;
  }
  store(finish_doreclaim_task, 0);
  if (taskSpawn("DoReclaim", 1, 0, 8000, doreclaim_entry) == TASK_ID(ERROR)) {
    logMsg("[%s]Can not create doreclaim_task.\n", (intptr_t) "doreclaim_task_init");
    return -1;
  }
  return 0;
}

int start_doreclaim_task() { return doreclaim_task_init(); }

int is_doreclaim_task_exist() { return taskNameToId("DoReclaim") != TASK_ID(ERROR) ? 1 : 0; }

void stop_doreclaim_task() {
  if (!is_doreclaim_task_exist()) return;
  // The task sees this only at its next test, so the wait can last for the rest of its delay.
  // Checking that the task exists ends the wait if it is already gone.
  store(doreclaim_continue, 0);
  while (!load(finish_doreclaim_task) && is_doreclaim_task_exist()) taskDelay(ms_to_ticks(10));
}

void flashclean_event_handler() {
  // One event may stand for several messages, so they are taken until none is left.
  while (void* p = XqWait(flashclean_qid)) {
    uint32_t word = *static_cast<uint32_t*>(p);
    if (word == 0) DoReclaim();
    else vx::printf("[%s]Unknown msg to flashclean event handler\n", "flashclean_event_handler");
  }
}

void FlashCleanTask(intptr_t) {
  for (;;) {
    uint32_t ev = XevWait(0xFFFFFFFF, WAIT_FOREVER);
    if (ev & FLASHCLEAN_EVENT) flashclean_event_handler();
  }
}

int flashclean_task_create() {
  flashclean_tid = XtCreate("flshclr", 200, 8192, FlashCleanTask, 0);
  if (!flashclean_tid) {
    vx::printf("[%s]Task Create Failed. rc = %d", "flashclean_task_create", -1);
    return -1;
  }
  // The queue is created after the task because it needs the task's id to signal it.
  flashclean_qid = XqCreate("FLSHCLRQ", 80, flashclean_tid, FLASHCLEAN_EVENT);
  if (!flashclean_qid) {
    vx::printf("[%s]Queue Task Failed. rc = %d", "flashclean_task_create", -1);
    return -1;
  }
  return 0;
}

void flashclean_event_report(uint32_t word) {
  if (!flashclean_qid) {
    vx::printf("[%s]Message Queue ID NULL !", "flashclean_event_report");
    return;
  }
  int count = XqInquiry(flashclean_qid);
  // Refusing at FLASHCLEAN_RING waiting messages keeps the ring from overwriting a word that is
  // still queued.
  if (count < 0 || count >= FLASHCLEAN_RING) {
    logMsg("[%s]Queue error(rc=%d, count=%d)\n", (intptr_t) "flashclean_event_report", (intptr_t)(count < 0 ? -1 : 0),
           (intptr_t)count);
    return;
  }
  // The queue carries a pointer which the handler reads later, so the word must outlive this call.
  uint32_t* slot = &flashclean_msg[g_ring_next];
  g_ring_next = (g_ring_next + 1) % FLASHCLEAN_RING;
  *slot = word;
  if (XqPost(flashclean_qid, slot) != 0) vx::printf("[%s]report: XqPost Error!", "flashclean_event_report");
}
