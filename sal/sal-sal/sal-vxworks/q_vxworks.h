// The core library's operating-system layer: tasks, locks, counting
// semaphores, message queues, millisecond delays and ticks, and loopback
// pipes. Every task, lock and queue of the call manager and the graphical
// applications is made through these functions, which map one to one onto
// the kernel's calls.
#pragma once
#include <cstdint>

typedef uint32_t QTaskId;
typedef intptr_t QMutex;    // a lock handle, 0 = creation failed
typedef intptr_t QSem;      // a counting semaphore handle, 0 = creation failed
typedef intptr_t QMsgq;     // a message queue handle, 0 = creation failed
typedef void (*QTaskEntry)(intptr_t argument);

constexpr int Q_MAX_TASK = 200;           // entries of the task-name table
constexpr int Q_TASK_NAME_LEN = 100;      // bytes of a recorded name, NUL included
constexpr int Q_PIPE_BASE_PORT = 38293;   // a pipe on descriptor d is bound to 38293 + d

// ---- tasks ----
QTaskId q_vxworks_task_create(const char* name, int priority, int stack_size, QTaskEntry entry,
                              intptr_t argument);
int q_vxworks_task_destroy(QTaskId task_id);
int q_vxworks_task_suspend(QTaskId task_id);
int q_vxworks_task_resume(QTaskId task_id);
void q_vxworks_task_delay(uint32_t milliseconds);
void q_vxworks_task_lock();
void q_vxworks_task_unlock();
QTaskId q_vxworks_task_id_self();
int q_vxworks_task_get_priority(QTaskId task_id);
int q_vxworks_task_set_priority(QTaskId task_id, int priority);
const char* q_vxworks_task_get_name(QTaskId task_id);
// The application's start hook: initialises the descriptor table and runs
// the select loop's start that the core library registered (below); 0.
int q_vxworks_task_init_main();
int q_vxworks_task_end_main();
// The select-loop module lies in the core library above this layer: it hands
// its start (q_sel_init) down through q_sal_services_register
// (common/common-qlib/core/q_sal_services.h) before the application starts.
// Until then the start hook leaves the select loop to start on its first use.
void q_vxworks_register_sel_init(int (*sel_init)());

// ---- ticks ----
uint32_t q_vxworks_tick_get();
uint32_t q_vxworks_tick_get_ms();

// ---- locks: kind 0 binary full, 1 recursive mutual exclusion, 2 binary empty ----
QMutex q_vxworks_mutex_create(int kind);
int q_vxworks_mutex_lock(QMutex lock);
int q_vxworks_mutex_try_lock(QMutex lock);
int q_vxworks_mutex_unlock(QMutex lock);
int q_vxworks_mutex_destroy(QMutex lock);

// ---- counting semaphores ----
QSem q_vxworks_sem_create(int reserved, int initial_count);
int q_vxworks_sem_wait(QSem sem);
int q_vxworks_sem_try_wait(QSem sem);
int q_vxworks_sem_post(QSem sem);
int q_vxworks_sem_destroy(QSem sem);

// ---- message queues: time-out 1 = wait forever, 0 = no wait, else ticks ----
QMsgq q_vxworks_msgq_create(int max_messages, int max_length);
int q_vxworks_msgq_send(QMsgq queue, const void* buffer, int length, int timeout);
int q_vxworks_msgq_receive(QMsgq queue, void* buffer, int max_length);
int q_vxworks_msgq_get_count(QMsgq queue);
int q_vxworks_msgq_destroy(QMsgq queue);

// ---- loopback pipes: one UDP socket on 127.0.0.1, port 38293 + descriptor ----
int q_vxworks_pipe_create(int max_messages, int max_size);
int q_vxworks_pipe_send(int fd, const void* message, int size);
int q_vxworks_pipe_receive(int fd, void* message, int size);
int q_vxworks_pipe_destroy(int fd);
