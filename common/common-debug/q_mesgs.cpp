// The trace module: module names, levels and options, the record queue and
// the trace task "tTrace" that prints each record with its time, class tags
// and module name. A message is formatted into a heap text when it is queued,
// so a record never points at the caller's strings or stack; the trace task
// prints the text and frees it. Those texts come from the operating system's
// heap directly, not through the allocator table: a failing table reports
// its failure through this module, which must then not fail the same way.
#include "common/common-debug/q_mesgs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"
#include "vxworks.h"

Q_TRACE_UNIT(Q_MOD_DEF);

namespace {

constexpr int kHandlerSlots = 4;
constexpr int kQueueDepth = 400;
constexpr int kTaskPriority = 94;
constexpr int kTaskStack = 4096;
constexpr int kLineMax = 200;       // characters of one printed line
constexpr int kTextxMax = 199;      // characters of a q_mesgs_logx text
constexpr int kNameMax = 31;        // characters of a module name kept
constexpr int kDumpNameMax = 63;    // characters of a dump name kept
constexpr uint32_t kDumpMaxLength = 0xFFFF;

enum : uint8_t { kKindFormat = 0, kKindDump = 1, kKindText = 2 };

struct Handler {
  int32_t fd;            // -1 = free slot
  QMesgsHandler fn;
  intptr_t word;
};

struct Context {
  uint32_t out_fd;
  Handler handlers[kHandlerSlots];
  std::atomic<uint8_t> levels[Q_MAX_DBG];
  std::atomic<uint8_t> options[Q_MAX_DBG];
  char names[Q_MAX_DBG][kNameMax + 1];   // "" = unnamed
  int32_t trace_enabled;
  std::atomic<int32_t> class_display;
  int32_t assert_stop;
  QTaskId task;
  QMsgq queue;
  QSem sem;
  std::atomic<uint32_t> lost;
  uint32_t lost_reported;
  int busy;                               // a send is under way (task lock)
};

// One queued message. Every pointer it holds is owned by the record and freed
// by the trace task (or by the sender when the record is not queued).
struct Record {
  uint8_t kind;
  int32_t module;        // -1 = do not show
  uint32_t msg_class;
  uint32_t sec;          // 0/0 = no time stamp
  int32_t nsec;
  char* text;            // kinds 0 and 2: the line; kind 1: name, then the bytes
  const uint8_t* data;   // kind 1: the bytes within text
  uintptr_t address;     // kind 1: where they were dumped from
  uint16_t length;
  int32_t unit;
};

std::atomic<Context*> g_ctx{nullptr};

Context* ctx() { return g_ctx.load(std::memory_order_acquire); }
bool valid_module(int m) { return m >= 0 && m < Q_MAX_DBG; }

bool format_ends_with_lf(const char* fmt) {
  size_t n = std::strlen(fmt);
  return n > 0 && fmt[n - 1] == '\n';
}

// Formats one line by the printing rule: at most 200 characters, or 199 when
// the format ends with a line feed, and then the cut line ends with one.
void format_line(char* buf, const char* fmt, va_list ap) {
  int n = std::vsnprintf(buf, kLineMax + 1, fmt, ap);
  if (n < 0) {
    buf[0] = '\0';
    return;
  }
  if (format_ends_with_lf(fmt) && n > kLineMax - 1) {
    buf[kLineMax - 2] = '\n';
    buf[kLineMax - 1] = '\0';
  }
}

// Writes a finished line to the output and, for a class with low bits, to
// every installed handler.
void output(uint32_t msg_class, const char* text) {
  vx::fputs_console(text);
  Context* c = ctx();
  if (!c || (msg_class & 0xFF) == 0) return;
  Handler copy[kHandlerSlots];
  q_vxworks_task_lock();
  std::memcpy(copy, c->handlers, sizeof copy);
  q_vxworks_task_unlock();
  for (const auto& h : copy)
    if (h.fn && h.fd > 0) h.fn(h.fd, text, h.word);
}

void free_record(Record& r) {
  std::free(r.text);
  r.text = nullptr;
}

void stamp(Context* c, int module, Record& r) {
  uint8_t opt = c->options[module].load(std::memory_order_relaxed);
  r.module = (opt & Q_MSG_OPT_NAME) ? module : -1;
  r.sec = 0;
  r.nsec = 0;
  if (opt & Q_MSG_OPT_TIME) {
    QTimespec t;
    q_os_timestamp_get(&t);
    r.sec = t.tv_sec;
    r.nsec = t.tv_nsec;
  }
}

// 0 queued, 1 dropped because another send was under way, -1 refused.
int send(Record& r) {
  Context* c = ctx();
  if (!c || !c->queue) {
    vx::fputs_console("Message Q for debug task is not created\n");
    return -1;
  }
  q_vxworks_task_lock();
  if (c->busy) {
    q_vxworks_task_unlock();
    return 1;
  }
  c->busy = 1;
  q_vxworks_task_unlock();
  int rc = q_vxworks_msgq_send(c->queue, &r, (int)sizeof r, 0);
  q_vxworks_task_lock();
  c->busy = 0;
  q_vxworks_task_unlock();
  if (rc < 0) {
    c->lost.fetch_add(1);
    return -1;
  }
  return 0;
}

// Sends a record that owns heap memory; frees it when it was not queued.
int send_owned(Record& r) {
  int rc = send(r);
  if (rc != 0) free_record(r);
  return rc < 0 ? -1 : 0;
}

// ---- the trace task ----
struct PrintState {
  bool have_base = false;
  uint32_t base_sec = 0;
  int32_t base_nsec = 0;
};

void print_dump(const Record& r) {
  q_mesgs_print(r.msg_class, "'%s' Memory Dump %p ~ %p\n", r.text,
                reinterpret_cast<void*>(r.address),
                reinterpret_cast<void*>(r.address + r.length));
  int usize = (r.unit == 2 || r.unit == 4) ? r.unit : 1;
  int per_line = 16 / usize;
  int middle = per_line / 2 - 1;   // the unit followed by '-'
  int digits = usize * 2;
  for (int off = 0; off < r.length; off += 16) {
    int bytes = r.length - off < 16 ? r.length - off : 16;
    char line[kLineMax + 1];
    int n = std::snprintf(line, sizeof line, "%04xh : ", off);
    for (int u = 0; u < per_line; ++u) {
      int at = u * usize;
      if (at < bytes) {
        // a unit cut by the end of the data is filled with zero bytes
        uint8_t raw[4] = {0, 0, 0, 0};
        int have = bytes - at < usize ? bytes - at : usize;
        std::memcpy(raw, r.data + off + at, (size_t)have);
        uint32_t v;
        if (usize == 1) {
          v = raw[0];
        } else if (usize == 2) {
          uint16_t h;
          std::memcpy(&h, raw, 2);
          v = h;
        } else {
          std::memcpy(&v, raw, 4);
        }
        n += std::snprintf(line + n, sizeof line - (size_t)n, "%0*x", digits, (unsigned)v);
      } else {
        n += std::snprintf(line + n, sizeof line - (size_t)n, "%*s", digits, "");
      }
      line[n++] = u == middle ? '-' : ' ';
    }
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = r.data[off + i];
      line[n++] = (b >= 0x20 && b < 0x7F) ? (char)b : '.';
    }
    line[n++] = '\n';
    line[n] = '\0';
    output(r.msg_class, line);
  }
}

void print_record(Context* c, PrintState& st, Record& r) {
  if (r.sec != 0 || r.nsec != 0) {
    if (!st.have_base) {
      st.have_base = true;
      st.base_sec = r.sec;
      st.base_nsec = r.nsec;
    }
    int64_t ns = ((int64_t)r.sec - st.base_sec) * 1000000000 + (r.nsec - st.base_nsec);
    if (ns < 0) ns = 0;
    q_mesgs_print(r.msg_class, "%d.%06d ", (int)(ns / 1000000000), (int)(ns % 1000000000 / 1000));
  }
  if (c->class_display.load()) {
    static const struct { uint32_t bit; const char* tag; } kTags[] = {
        {Q_MSG_CLASS_TRACE, "[T]"}, {Q_MSG_CLASS_MSG, "[M]"},   {Q_MSG_CLASS_INFO, "[I]"},
        {Q_MSG_CLASS_WARN, "[W]"},  {Q_MSG_CLASS_ERROR, "[E]"}, {Q_MSG_CLASS_CRIT, "[C]"}};
    for (const auto& t : kTags)
      if (r.msg_class & t.bit) output(r.msg_class, t.tag);
  }
  if (valid_module(r.module)) {
    char name[kNameMax + 1];
    q_vxworks_task_lock();
    std::memcpy(name, c->names[r.module], sizeof name);
    q_vxworks_task_unlock();
    if (name[0])
      q_mesgs_print(r.msg_class, "[%-5.5s]", name);
    else
      q_mesgs_print(r.msg_class, "[MOD%d]", r.module);
  }
  switch (r.kind) {
    case kKindFormat:
    case kKindText:
      if (r.text) output(r.msg_class, r.text);
      break;
    case kKindDump:
      if (r.text) print_dump(r);
      break;
    default:
      q_mesgs_print(r.msg_class, "##### UNKNOWN TRACE COMMAND #####\n");
      q_assert_text("0");
      break;
  }
  free_record(r);
}

void q_mesgs_main(intptr_t) {
  Context* c = ctx();
  PrintState st;
  for (;;) {
    if (q_vxworks_msgq_get_count(c->queue) == 0) {
      uint32_t lost = c->lost.load();
      if (lost != c->lost_reported) {
        q_mesgs_print(Q_MSG_CLASS_TRACE, "\n###### %d TRACE message Loss #####\n",
                      (int)(lost - c->lost_reported));
        c->lost_reported = lost;
      }
    }
    Record r;
    int n = q_vxworks_msgq_receive(c->queue, &r, (int)sizeof r);
    if (n != (int)sizeof r) {
      q_vxworks_task_delay(1000);  // the queue is gone: do not spin
      continue;
    }
    print_record(c, st, r);
  }
}

}  // namespace

// ---- start ----
int q_mesgs_init() {
  Context* c = ctx();
  // started while its trace task lives; after a reset of the target the task
  // is gone and the module starts again in the same context
  if (c && c->task && taskIdVerify((int)c->task) == OK) return -1;
  if (!c) {
    void* mem = q_malloc_bzero(sizeof(Context));
    if (!mem) return -1;
    c = new (mem) Context();
  }
  c->out_fd = 1;
  for (auto& h : c->handlers) h = Handler{-1, nullptr, 0};
  c->trace_enabled = 1;
  c->assert_stop = 1;
  for (int i = 0; i < Q_MAX_DBG; ++i) {
    c->levels[i].store(2);
    c->options[i].store(0);
    c->names[i][0] = '\0';
  }
  c->lost.store(0);
  c->lost_reported = 0;
  c->busy = 0;
  c->sem = q_vxworks_sem_create(0, 0);
  c->queue = q_vxworks_msgq_create(kQueueDepth, (int)sizeof(Record));
  g_ctx.store(c, std::memory_order_release);
  c->task = c->queue ? q_vxworks_task_create("tTrace", kTaskPriority, kTaskStack, q_mesgs_main, 0)
                     : 0;
  q_modtbl_set();
  q_mesgs_set_msg_class(1);
  _q_msgs_symbol_add();
  return 0;
}

// ---- sending ----
// Fills a record's kind, class and stamp and gives it a heap text of `size`
// bytes; false (reported as `what`) when the text cannot be had.
static bool new_record(Context* c, int module, uint32_t msg_class, uint8_t kind, size_t size,
                const char* what, Record& r) {
  r = Record{};
  r.kind = kind;
  r.msg_class = msg_class;
  stamp(c, module, r);
  r.text = static_cast<char*>(std::malloc(size));
  if (!r.text) {
    q_assert_text(what);
    return false;
  }
  return true;
}

int q_mesgs_log(int module, uint32_t msg_class, const char* format, va_list ap) {
  Context* c = ctx();
  if (!c) return -1;
  if (!valid_module(module) || !format) {
    q_assert_text("mod_index < Q_MAX_DBG && format");
    return -1;
  }
  Record r;
  if (!new_record(c, module, msg_class, kKindFormat, kLineMax + 1, "text", r)) return -1;
  format_line(r.text, format, ap);
  return send_owned(r);
}

int q_mesgs_logx(int module, uint32_t msg_class, const char* format, va_list ap) {
  Context* c = ctx();
  if (!c) return -1;
  if (!valid_module(module) || !format) {
    q_assert_text("mod_index < Q_MAX_DBG && format");
    return -1;
  }
  Record r;
  if (!new_record(c, module, msg_class, kKindText, kTextxMax + 2, "text", r)) return -1;
  if (std::vsnprintf(r.text, kTextxMax + 1, format, ap) < 0) r.text[0] = '\0';
  return send_owned(r);
}

int q_mesgs_dump(int module, uint32_t msg_class, const char* name, const void* address,
                 int length, int unit) {
  Context* c = ctx();
  if (!c) return -1;
  if (!valid_module(module) || !address || length < 1 || (uint32_t)length > kDumpMaxLength) {
    q_assert_text("mod_index < Q_MAX_DBG && address && length > 0");
    return -1;
  }
  if (!name) name = "";
  size_t nlen = std::strlen(name);
  if (nlen > (size_t)kDumpNameMax) nlen = kDumpNameMax;
  Record r;
  if (!new_record(c, module, msg_class, kKindDump, nlen + 1 + (size_t)length, "buf", r)) return -1;
  std::memcpy(r.text, name, nlen);
  r.text[nlen] = '\0';
  std::memcpy(r.text + nlen + 1, address, (size_t)length);
  r.data = reinterpret_cast<const uint8_t*>(r.text + nlen + 1);
  r.address = reinterpret_cast<uintptr_t>(address);
  r.length = (uint16_t)length;
  r.unit = unit;
  return send_owned(r);
}

int _q_mesgs_log(int module, uint32_t msg_class, const char* format, ...) {
  if (q_mesgs_get_cur_level(module) == 0) return 0;
  va_list ap;
  va_start(ap, format);
  int rc = q_mesgs_log(module, msg_class, format, ap);
  va_end(ap);
  return rc;
}

int _q_mesgs_logx(int module, uint32_t msg_class, const char* format, ...) {
  if (q_mesgs_get_cur_level(module) == 0) return 0;
  va_list ap;
  va_start(ap, format);
  int rc = q_mesgs_logx(module, msg_class, format, ap);
  va_end(ap);
  return rc;
}

int q_mesgs_print(uint32_t msg_class, const char* format, ...) {
  if (!format) return -1;
  char line[kLineMax + 1];
  va_list ap;
  va_start(ap, format);
  format_line(line, format, ap);
  va_end(ap);
  output(msg_class, line);
  return 0;
}

// ---- levels, options, names ----
int q_mesgs_get_cur_level(int module) {
  Context* c = ctx();
  if (!c) return 0;
  if (!valid_module(module)) {
    q_assert_text("mod_index < Q_MAX_DBG");
    return 0;
  }
  return c->levels[module].load(std::memory_order_relaxed);
}

int q_mesgs_get_en_list(const char* list, uint8_t flags[Q_MAX_DBG]) {
  if (!list || !flags) return -1;
  std::memset(flags, 0, Q_MAX_DBG);
  if (*list == '\0') return -1;
  const char* p = list;
  auto number = [&p](int* out) {
    if (*p < '0' || *p > '9') return false;
    int v = 0;
    while (*p >= '0' && *p <= '9') {
      if (v < Q_MAX_DBG) v = v * 10 + (*p - '0');
      ++p;
    }
    if (v >= Q_MAX_DBG) return false;
    *out = v;
    return true;
  };
  for (;;) {
    int a, b;
    if (!number(&a)) return -1;
    b = a;
    if (*p == '-') {
      ++p;
      if (!number(&b)) return -1;
      if (a > b) {
        int t = a;
        a = b;
        b = t;
      }
    }
    for (int i = a; i <= b; ++i) flags[i] = 1;
    if (*p == ',') {
      ++p;
      continue;
    }
    return *p == '\0' ? 0 : -1;
  }
}

int q_mesgs_set_level(const char* list, int level) {
  Context* c = ctx();
  if (!c) return -1;
  uint8_t flags[Q_MAX_DBG];
  if (q_mesgs_get_en_list(list, flags) < 0) {
    q_trace("Parse Error\n");
    return -1;
  }
  if (level < -1) level = -1;
  if (level > 2) level = 2;
  q_vxworks_task_lock();
  for (int i = 0; i < Q_MAX_DBG; ++i) {
    if (!flags[i] || level == -1) continue;
    c->levels[i].store((uint8_t)(i == Q_MOD_DEF && level == 0 ? 1 : level));
  }
  q_vxworks_task_unlock();
  return 0;
}

int q_mesgs_set_debug_opt(int module, int level, int options) {
  Context* c = ctx();
  if (!c) return -1;
  if (!valid_module(module)) {
    q_assert_text("mod_index < Q_MAX_DBG");
    return -1;
  }
  q_vxworks_task_lock();
  if (level != -1) c->levels[module].store((uint8_t)level);
  if (options != -1) c->options[module].store((uint8_t)options);
  q_vxworks_task_unlock();
  return 0;
}

int q_mesgs_set_gopt(int options) {
  Context* c = ctx();
  if (!c) return -1;
  q_vxworks_task_lock();
  for (auto& o : c->options) o.store((uint8_t)options);
  q_vxworks_task_unlock();
  return 0;
}

int q_mesgs_set_modname(int module, const char* name) {
  if (!valid_module(module)) {
    q_assert_text("mod_index < Q_MAX_DBG");
    return -1;
  }
  Context* c = ctx();
  if (!c) return -1;
  // the name is copied: a text typed on the shell does not outlive the call
  q_vxworks_task_lock();
  std::snprintf(c->names[module], sizeof c->names[module], "%s", name ? name : "");
  q_vxworks_task_unlock();
  return 0;
}

int q_mesgs_set_handler(int slot, int fd, QMesgsHandler handler) {
  if (slot < 1 || slot > kHandlerSlots || fd < 1 || !handler) {
    q_assert_text("slot >= 1 && slot <= 4 && fd > 0 && handler");
    return -1;
  }
  Context* c = ctx();
  if (!c) return -1;
  q_vxworks_task_lock();
  c->handlers[slot - 1] = Handler{fd, handler, 0};
  q_vxworks_task_unlock();
  return 0;
}

int q_mesgs_set_msg_class(int flag) {
  Context* c = ctx();
  if (!c) return -1;
  c->class_display.store(flag);
  return 0;
}

int q_mesgs_assert_stop() {
  Context* c = ctx();
  if (!c) return -1;
  c->assert_stop = 1;
  return q_mesgs_continue();
}

int q_mesgs_assert_nonstop() {
  Context* c = ctx();
  if (!c) return -1;
  c->assert_stop = 0;
  return q_mesgs_continue();
}

int q_mesgs_continue() {
  Context* c = ctx();
  if (!c || !c->sem) return -1;
  return q_vxworks_sem_post(c->sem);
}

int q_mesgs_help() {
  static const char* const kLines[] = {
      "============== Trace Help =======================\n",
      "xc/x   : continue assert\n",
      "xb     : block assert\n",
      "xn     : non block assert\n",
      "xlist  : list trace level\n",
      "xlevel : set trace level\n",
      "         param : \"range\", [0,1,2,3]\n",
      "xtask  : set show(hide) task name\n",
      "         param : \"range\", [0,1]\n",
      "xmod   : set show(hide) module name\n",
      "         param : \"range\", [0,1]\n",
      "xtime  : set show(hide) time\n",
      "         param : \"range\", [0,1]\n",
      "example)\n",
      "         xlevel \"0-12,23,27-32\", 2\n",
      "=================================================\n",
      "\n",
  };
  for (const char* l : kLines) q_trace("%s", l);
  return 0;
}

int q_mesgs_get_mod_list() {
  Context* c = ctx();
  if (!c) return -1;
  q_trace("============== Trace List ================\n");
  q_trace("Trace = %s\n", c->trace_enabled ? "Enabled" : "Disabled");
  q_trace("No. Name     Lvl. TM MN   No. Name     Lvl. TM MN\n");
  q_trace("--------------------------------------------------\n");
  auto name_of = [c](int m, char* buf, size_t n) {
    q_vxworks_task_lock();
    if (m == Q_MOD_DEF) std::snprintf(buf, n, "DEF");
    else if (c->names[m][0]) std::snprintf(buf, n, "%s", c->names[m]);
    else std::snprintf(buf, n, "MOD%d", m);
    q_vxworks_task_unlock();
  };
  for (int m = 0; m < Q_MAX_DBG / 2; ++m) {
    int k = m + Q_MAX_DBG / 2;
    char a[kNameMax + 1], b[kNameMax + 1];
    name_of(m, a, sizeof a);
    name_of(k, b, sizeof b);
    uint8_t oa = c->options[m].load(), ob = c->options[k].load();
    q_trace("%-3d %-8s %-4d %c  %c    %-3d %-8s %-4d %c  %c\n", m, a, c->levels[m].load(),
            (oa & Q_MSG_OPT_TIME) ? 'O' : 'X', (oa & Q_MSG_OPT_NAME) ? 'O' : 'X', k, b,
            c->levels[k].load(), (ob & Q_MSG_OPT_TIME) ? 'O' : 'X',
            (ob & Q_MSG_OPT_NAME) ? 'O' : 'X');
  }
  q_trace("--------------------------------------------------\n");
  return 0;
}

int q_mesgs_create() { return 0; }
int q_mesgs_destroy() { return 0; }
int q_mesgs_end() { return 0; }

int q_modtbl_set() {
  static const char* const kNames[] = {
      "DEF",  "SAL",   "KEY",  "LCD", "DSP",   "QLIB",  "SEL",   "SOCK",  "MBOX",
      "CFG",  "STRDB", "WGET", "WM",  "IF",    "VM",    "SM",    "CM",    "PM",
      "CM-VM", "CM-SM", "PM-CM", "NET", "HTTPD", "PPPOE", "SYS", "APP", "QTEST"};
  for (int i = 0; i < (int)(sizeof kNames / sizeof kNames[0]); ++i) q_mesgs_set_modname(i, kNames[i]);
  return 0;
}

const QMesgsSymbol dbg_symList[] = {
    {"printf", reinterpret_cast<void (*)()>(&vx::printf)},
    {"x", reinterpret_cast<void (*)()>(&q_mesgs_continue)},
    {"xc", reinterpret_cast<void (*)()>(&q_mesgs_continue)},
    {"xn", reinterpret_cast<void (*)()>(&q_mesgs_assert_nonstop)},
    {"xb", reinterpret_cast<void (*)()>(&q_mesgs_assert_stop)},
    {"xhelp", reinterpret_cast<void (*)()>(&q_mesgs_help)},
    {"xlevel", reinterpret_cast<void (*)()>(&q_mesgs_set_level)},
    {"xlist", reinterpret_cast<void (*)()>(&q_mesgs_get_mod_list)},
    {nullptr, nullptr},
};

int _q_msgs_symbol_add() { return 0; }
