// Internals shared by the logging service's source files: the pool of log
// records and the lock of the error log. Not for other modules.
#pragma once
#include "pform/application/main/log_service.h"

// Records are taken from a fixed pool by the producers and handed back by
// the LOG task once it has handled them, so a record waiting in the queue or
// being written is never refilled.
constexpr int LOG_POOL_RECORDS = LOG_QUEUE_DEPTH + 4;
log_msg_t* log_record_take();
void log_record_release(log_msg_t* record);
// Records handed out and not yet given back (for tests and the shell).
int log_records_in_use();
// A new start: every record is free again (what a queue of the last run held
// is gone with it).
void log_records_reset_all();
// Gives back every record still waiting in a queue that no task serves any
// more (the LOG task is being made anew).
void log_records_drain(XQID queue);

// The record the LOG task is handling, given back if the task is deleted.
extern log_msg_t* volatile log_record_in_hand;

// Loads the error log once (the LOG task and the first direct write).
void errlog_load_once();
// A new start: the error log is loaded again from its file before its next
// use, and the unknown-message log starts empty.
void errlog_forget();
