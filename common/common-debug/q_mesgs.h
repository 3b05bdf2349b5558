// Trace messages of the core library, the call manager and the graphical
// applications. Each compilation unit carries its own q_trace / q_tracex
// (Q_TRACE_UNIT below) for one module; a message is handed to the trace
// module when that module's level is 2 or more. The trace module keeps the
// module names and levels, a queue of records and the trace task "tTrace"
// that prints them with time, class tags and module name. It is started by
// hand from the target shell (q_mesgs_init); until then every trace function
// returns at once and every level query yields 0.
#pragma once
#include <cstdarg>
#include <cstdint>

constexpr int Q_MAX_DBG = 50;            // modules

// message classes (bits); tags print in the order T, M, I, W, E, C
constexpr uint32_t Q_MSG_CLASS_TRACE = 4;    // "[T]"
constexpr uint32_t Q_MSG_CLASS_MSG = 8;      // "[M]"
constexpr uint32_t Q_MSG_CLASS_INFO = 16;    // "[I]"
constexpr uint32_t Q_MSG_CLASS_WARN = 32;    // "[W]"
constexpr uint32_t Q_MSG_CLASS_CRIT = 64;    // "[C]"
constexpr uint32_t Q_MSG_CLASS_ERROR = 128;  // "[E]"

// module options (bits)
constexpr int Q_MSG_OPT_TIME = 1;        // stamp the module's messages with the time
constexpr int Q_MSG_OPT_NAME = 2;        // show the module's name

// module indexes named by q_modtbl_set
enum QMesgsModule {
  Q_MOD_DEF = 0, Q_MOD_SAL, Q_MOD_KEY, Q_MOD_LCD, Q_MOD_DSP, Q_MOD_QLIB, Q_MOD_SEL, Q_MOD_SOCK,
  Q_MOD_MBOX, Q_MOD_CFG, Q_MOD_STRDB, Q_MOD_WGET, Q_MOD_WM, Q_MOD_IF, Q_MOD_VM, Q_MOD_SM,
  Q_MOD_CM, Q_MOD_PM, Q_MOD_CM_VM, Q_MOD_CM_SM, Q_MOD_PM_CM, Q_MOD_NET, Q_MOD_HTTPD,
  Q_MOD_PPPOE, Q_MOD_SYS, Q_MOD_APP, Q_MOD_QTEST
};

// An extra output of the trace task: called with (descriptor, text, third word).
typedef int (*QMesgsHandler)(int fd, const char* text, intptr_t word);

int q_mesgs_init();   // 0, or -1 when already started or out of memory
// Queues one message (formatted at once); 0 when queued or dropped as busy,
// -1 when the queue refused it or the module is not started.
int q_mesgs_log(int module, uint32_t msg_class, const char* format, va_list ap);
int q_mesgs_logx(int module, uint32_t msg_class, const char* format, va_list ap);
// Queues a dump of length bytes at address (unit 2 or 4: 16- or 32-bit units).
int q_mesgs_dump(int module, uint32_t msg_class, const char* name, const void* address,
                 int length, int unit);
int _q_mesgs_log(int module, uint32_t msg_class, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int _q_mesgs_logx(int module, uint32_t msg_class, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int q_mesgs_get_cur_level(int module);
int q_mesgs_set_level(const char* module_list, int level);   // e.g. "0-12,23,27-32"
int q_mesgs_get_en_list(const char* module_list, uint8_t flags[Q_MAX_DBG]);
int q_mesgs_set_debug_opt(int module, int level, int options);  // -1 keeps a value
int q_mesgs_set_gopt(int options);
int q_mesgs_set_modname(int module, const char* name);
int q_mesgs_set_handler(int slot, int fd, QMesgsHandler handler);
int q_mesgs_set_msg_class(int flag);
int q_mesgs_assert_stop();
int q_mesgs_assert_nonstop();
int q_mesgs_continue();
int q_mesgs_help();
int q_mesgs_get_mod_list();
int q_mesgs_create();
int q_mesgs_destroy();
int q_mesgs_end();
int q_modtbl_set();
// Prints one line of the trace task (at most 200 characters, 199 and a line
// feed when the format ends with one) to the output and the handlers.
int q_mesgs_print(uint32_t msg_class, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The short shell names of the trace commands; not installed (see
// _q_msgs_symbol_add), the functions are called by their own names.
struct QMesgsSymbol {
  const char* name;
  void (*function)();
};
extern const QMesgsSymbol dbg_symList[];
int _q_msgs_symbol_add();

// Gives the including compilation unit its own q_trace (queued) and q_tracex
// (formatted text) for one module, e.g. Q_TRACE_UNIT(Q_MOD_DEF).
#define Q_TRACE_UNIT(module_index)                                                     \
  __attribute__((unused, format(printf, 1, 2))) static void q_trace(const char* fmt,  \
                                                                     ...) {           \
    if (q_mesgs_get_cur_level(module_index) >= 2) {                                   \
      va_list q_trace_ap;                                                             \
      va_start(q_trace_ap, fmt);                                                      \
      q_mesgs_log((module_index), Q_MSG_CLASS_TRACE, fmt, q_trace_ap);                \
      va_end(q_trace_ap);                                                             \
    }                                                                                 \
  }                                                                                   \
  __attribute__((unused, format(printf, 1, 2))) static void q_tracex(const char* fmt, \
                                                                      ...) {          \
    if (q_mesgs_get_cur_level(module_index) >= 2) {                                   \
      va_list q_trace_ap;                                                             \
      va_start(q_trace_ap, fmt);                                                      \
      q_mesgs_logx((module_index), Q_MSG_CLASS_TRACE, fmt, q_trace_ap);               \
      va_end(q_trace_ap);                                                             \
    }                                                                                 \
  }                                                                                   \
  static_assert(true, "")
