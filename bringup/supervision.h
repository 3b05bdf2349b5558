// The task-error handler TaskErr: when a task takes an exception the
// operating system suspends it and calls the exception hook, which hands the
// task's name to "TaskErr"; the handler keeps the task's stack trace in the
// trace log and brings the task back (restarted in place, or deleted and
// created again by its own creation function), or restarts the telephone
// for a task it does not know. It sits with the bring-up because it creates
// tasks of every layer again.
#pragma once
#include <cstdint>

constexpr int TASKERR_QUEUE_MESSAGES = 50;
constexpr int TASKERR_MESSAGE_BYTES = 128;
constexpr int TASKERR_NAME_BYTES = 32;

// 0, or -1 when "TaskErr" runs already or cannot be spawned.
int taskerror_handle_task_init();
// The exception hook (the operating system's exception context).
void handle_for_exception(int task_id);
// -1 without a queue; 1 posted; 0 not.
int send_msg_to_taskerror_handle(const char* message, int length);
void taskerror_handle_task();
void process_exception_error(const char* name);
void save_tt_for_exception(int task_id, const char* name);
