// The producers of the logging service: they fill a record from the pool and
// post its pointer to the LOG task's queue, without waiting and without
// touching the flash. Callable from any task and from interrupt context: the
// pool is taken with atomic operations only.
#include <atomic>
#include <cstring>

#include "pform/application/main/log_internal.h"
#include "vxworks.h"

int save_log_flag = 1;
int send_log_flag = 0;
XQID log_qid = nullptr;
XTID log_tid = 0;

namespace {
log_msg_t g_pool[LOG_POOL_RECORDS];
std::atomic<uint8_t> g_in_use[LOG_POOL_RECORDS];
std::atomic<unsigned> g_next{0};

void queue_error(int rc, int count) {
  logMsg("[%s]Queue error(rc=%d, count=%d)\n", reinterpret_cast<intptr_t>("log_report_message"), rc, count);
}
}  // namespace

log_msg_t* log_record_take() {
  unsigned start = g_next.fetch_add(1, std::memory_order_relaxed);
  for (int i = 0; i < LOG_POOL_RECORDS; ++i) {
    unsigned idx = (start + (unsigned)i) % LOG_POOL_RECORDS;
    uint8_t expected = 0;
    if (g_in_use[idx].compare_exchange_strong(expected, 1, std::memory_order_acquire)) return &g_pool[idx];
  }
  return nullptr;
}

void log_record_release(log_msg_t* record) {
  if (!record || record < g_pool || record >= g_pool + LOG_POOL_RECORDS) return;
  g_in_use[record - g_pool].store(0, std::memory_order_release);
}

void log_records_reset_all() {
  for (auto& u : g_in_use) u.store(0);
}

int log_records_in_use() {
  int n = 0;
  for (auto& u : g_in_use) n += u.load() ? 1 : 0;
  return n;
}

void log_records_drain(XQID queue) {
  if (!queue) return;
  while (void* r = XqWait(queue)) log_record_release(static_cast<log_msg_t*>(r));
}

int log_report_message(uint8_t kind, uint8_t level, const char* text) {
  XQID q = log_qid;
  if (!q) return 0;
  int pending = XqInquiry(q);
  if (pending < 0 || pending >= LOG_QUEUE_DEPTH) {
    queue_error(pending < 0 ? -1 : 0, pending < 0 ? 0 : pending);
    return 0;
  }
  if (kind > LOG_KIND_UNKNOWN) return 0;
  log_msg_t* rec = log_record_take();
  if (!rec) {
    // every record is waiting or being written: as good as a full queue
    queue_error(0, pending);
    return 0;
  }
  std::memset(rec, 0, sizeof *rec);
  rec->kind = kind;
  rec->level = kind == LOG_KIND_ERROR ? 0 : level;
  if (text) {
    size_t n = strnlen(text, LOG_TEXT_MAX);
    std::memcpy(rec->text, text, n);
    rec->text[n] = '\0';
  }
  int r = XqPost(q, rec);
  if (r != 0) {
    log_record_release(rec);
    logMsg("log_report_message(): XqPost Error!(%d)\n", r);
    send_syslog_error("[log_report_message] XqPost Error");
    return 0;
  }
  return 1;
}

int save_log_msg(const char* text) {
  return save_log_flag ? log_report_message(LOG_KIND_ERROR, 0, text) : 0;
}

int save_tt_msg(const char* text) {
  return save_log_flag ? log_report_message(LOG_KIND_TRACE, 0, text) : 0;
}

int save_unknown_msg(const char* text) {
  return save_log_flag ? log_report_message(LOG_KIND_UNKNOWN, 0, text) : 0;
}

int send_event_syslog(int level, const char* text) {
  return send_log_flag ? log_report_message(LOG_KIND_REMOTE, (uint8_t)level, text) : 0;
}

int send_syslog_error(const char* text) { return log_report_message(LOG_KIND_REMOTE, 1, text); }
