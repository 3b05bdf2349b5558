// The logging service: every task reports noteworthy events through its
// producers, which post a record to the LOG task's queue "LOGQ" and never
// wait; the LOG task writes the logs one record at a time, so that no
// producer is held up by the flash. It keeps an error log of the last 100
// lines that survives restarts (/configs/logs/log_err_msg.txt), two
// alternating task-trace files (log_tt_msg_1.txt and log_tt_msg_2.txt), an
// in-memory log of the last 500 messages the call manager did not
// understand, and sends lines to the log server (syslog.h). The reboot path
// and the task-error handler write the error log directly (save_error_log).
//
// Not here: the remote log line itself (syslog.h).
#pragma once
#include <cstdint>

#include "mxp.h"
#include "vx_time.h"

// ---- records ----
constexpr int LOG_KIND_ERROR = 0;    // an error-log line
constexpr int LOG_KIND_REMOTE = 1;   // a remote log line only
constexpr int LOG_KIND_TRACE = 2;    // a task-trace text
constexpr int LOG_KIND_UNKNOWN = 3;  // an unknown-message line
constexpr int LOG_TEXT_MAX = 4095;   // longer texts are cut
constexpr int LOG_QUEUE_DEPTH = 80;

struct log_msg_t {
  uint32_t kind;
  uint32_t level;   // remote lines: 0 event, 1 error
  char text[LOG_TEXT_MAX + 1];
};

// ---- switches (plain words, not read from storage at start) ----
extern int save_log_flag;   // local logging, 1 at start
extern int send_log_flag;   // remote event logging, 0 at start

// ---- the LOG task ----
extern XQID log_qid;        // null until the task exists
extern XTID log_tid;

// ---- producers: callable from any task (and interrupt context); never wait ----
// Each returns 1 when its record was queued and 0 when not (switched off, no
// LOG task, queue full); callers need not look.
int save_log_msg(const char* text);
int save_tt_msg(const char* text);
int save_unknown_msg(const char* text);
int send_event_syslog(int level, const char* text);
int send_syslog_error(const char* text);
// 1 when posted, 0 when not (no LOG task, queue full, unknown kind).
int log_report_message(uint8_t kind, uint8_t level, const char* text);

// ---- direct error-log write (in the caller's task) ----
void save_error_log(const char* text);

// ---- start-up ----
void init_log_msg_file();
int logtask_create();

// ---- the error log ----
constexpr int ERRLOG_SLOTS = 100;
constexpr int ERRLOG_SLOT_BYTES = 80;
constexpr int ERRLOG_INDEX_OFFSET = 8000;  // next slot, unsigned 32-bit big-endian
constexpr int ERRLOG_FILE_BYTES = 8080;
constexpr const char* ERRLOG_PATH = "/configs/logs/log_err_msg.txt";
constexpr const char* ERRLOG_BAK_PATH = "/configs/logs/log_err_msg.bak";
constexpr const char* LOG_DIR = "/configs/logs";
constexpr const char* TT_LOG_PATH_1 = "/configs/logs/log_tt_msg_1.txt";
constexpr const char* TT_LOG_PATH_2 = "/configs/logs/log_tt_msg_2.txt";

// The block as it is stored: 100 slots of 80 bytes, the next slot at 8000.
extern unsigned char save_log_block[ERRLOG_FILE_BYTES];
extern uint32_t save_rec_index;
void initErrLog();

// ---- the unknown-message log ----
constexpr int UNKNOWN_SLOTS = 500;
extern char save_unknown_msg_block[UNKNOWN_SLOTS][80];
extern uint32_t save_unknown_msg_index;

// ---- the task-trace files ----
extern int log_count;   // line number of the last record
constexpr int TT_LOG_SWITCH_LINES = 501;

// Handlers of the LOG task, by kind.
void save_tt_log(const char* text);
void save_unknown_msg_log(const char* text);
// Newline count of the current task-trace file plus one.
int print_sizeof_save();

// ---- shell commands ----
void view_log_msg();
void clear_log_msg();
void view_unknown_msg();
void clear_unknown_msg();
void view_tt_msg();
void clear_tt_msg();
int tftp_log_get(const char* remote_name, const char* server, int current);

// ---- the last call ----
extern char save_dst_call_number[21];
extern char save_call_start_time[9];
extern char save_call_stop_time[9];
extern char save_call_start_time_old[9];
extern int call_direction;
int save_rtp_start_info(const char* number, int forward);
int save_rtp_stop_info(int flag);
int log_gettime(vx::tm* out);

// Registers the shell commands of the logging service.
void log_shell_init();
