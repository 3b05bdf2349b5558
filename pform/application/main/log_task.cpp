// The LOG task: it takes the records of the producers from its queue "LOGQ"
// one at a time, in posting order, and writes them by kind: the error log,
// the remote log line, the task-trace files or the unknown-message log. Also
// the start-up of the log files and the shell commands of the service.
#include <cstring>

#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/log_internal.h"
#include "pform/application/main/syslog.h"
#include "pform/application/prov/setting_validate.h"
#include "pform/application/prov/shell_settings.h"
#include "target/shell.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vxworks.h"

log_msg_t* volatile log_record_in_hand = nullptr;

namespace {

constexpr int kLogPriority = 5;
constexpr int kLogStack = 8192;
constexpr uint32_t kLogEvent = 1u << 5;   // MXP event 5: a record was posted

void handle(log_msg_t* rec) {
  switch (rec->kind) {
    case LOG_KIND_ERROR: save_error_log(rec->text); break;
    case LOG_KIND_REMOTE: send_syslog((int)rec->level, rec->text); break;
    case LOG_KIND_TRACE: save_tt_log(rec->text); break;
    case LOG_KIND_UNKNOWN: save_unknown_msg_log(rec->text); break;
    default: break;
  }
}

// Gives the record in hand back even when the task is deleted while it
// writes, so that no record of the pool is lost with the task.
struct InHand {
  explicit InHand(log_msg_t* r) { log_record_in_hand = r; }
  ~InHand() {
    log_msg_t* r = log_record_in_hand;
    log_record_in_hand = nullptr;
    log_record_release(r);
  }
};

void logtask(intptr_t) {
  XevWait(0xFFFFFFFFu, WAIT_FOREVER);
  errlog_load_once();
  for (;;) {
    XQID q = log_qid;
    void* r = q ? XqWait(q) : nullptr;
    if (!r) {
      XevWait(0xFFFFFFFFu, WAIT_FOREVER);
      continue;
    }
    InHand hold(static_cast<log_msg_t*>(r));
    handle(static_cast<log_msg_t*>(r));
  }
}

bool exists(const char* path) {
  vx::FileStat st;
  return vx::stat(path, &st) == 0;
}

void default_env(const char* key, const char* value) {
  if (!sys_getenv(key)) sys_setenv(key, value);
}

}  // namespace

void init_log_msg_file() {
  // a new start: nothing of the last run's queue or logs in memory is kept
  log_qid = nullptr;
  log_tid = 0;
  log_record_in_hand = nullptr;
  log_records_reset_all();
  errlog_forget();
  default_env("SEND_LOG_ENABLE", "DISABLE");
  default_env("SEND_LOG_SERVER", "0.0.0.0");
  default_env("SAVE_LOG_ENABLE", "ENABLE");
  shell_register_log_switches(&send_log_flag, &save_log_flag);
  const char* server = sys_getenv("SEND_LOG_SERVER");
  if (!server || !ip_valid(server)) sys_setenv("SEND_LOG_SERVER", "SYSTEM_IP");
  if (!exists(LOG_DIR)) vx::mkdir(LOG_DIR);
  default_env("SAVE_LOG_INDEX", "1");
  if (vx::FILE* f = vx::fopen(TT_LOG_PATH_1, "a+")) vx::fclose(f);
  if (vx::FILE* f = vx::fopen(TT_LOG_PATH_2, "a+")) vx::fclose(f);
}

int logtask_create() {
  // A LOG task made anew (after it failed) gets a new queue: the records
  // left in the old one, and the one the old task held, go back to the pool.
  XQID old_q = log_qid;
  log_qid = nullptr;
  if (old_q) log_records_drain(old_q);
  if (log_msg_t* r = log_record_in_hand) {
    log_record_in_hand = nullptr;
    log_record_release(r);
  }
  XTID tid = XtCreate("LOG", kLogPriority, kLogStack, logtask, 0);
  if (!tid) logMsg("LOG Task: Failed. rc = %d\n", -1);
  logMsg("[BOOTMSG] LOG Task Configured.\n");
  log_tid = tid;
  XQID q = tid ? XqCreate("LOGQ", LOG_QUEUE_DEPTH, tid, kLogEvent) : nullptr;
  if (!q) logMsg("MAIN Queue Task: Failed. rc = %d", -1);
  log_qid = q;
  set_busy_by_user_flag();
  syslog_take_addresses();
  log_shell_init();
  return 1;
}

void log_shell_init() {
  sim::shell_add_symbol("view_log_msg", &view_log_msg);
  sim::shell_add_symbol("clear_log_msg", &clear_log_msg);
  sim::shell_add_symbol("view_unknown_msg", &view_unknown_msg);
  sim::shell_add_symbol("clear_unknown_msg", &clear_unknown_msg);
  sim::shell_add_symbol("view_tt_msg", &view_tt_msg);
  sim::shell_add_symbol("clear_tt_msg", &clear_tt_msg);
  sim::shell_add_symbol("tftp_log_get", &tftp_log_get);
  sim::shell_add_symbol("save_rtp_stop_info", &save_rtp_stop_info);
}
