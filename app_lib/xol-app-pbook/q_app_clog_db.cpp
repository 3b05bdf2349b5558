// The call-log store: codec, node pool, file, waiting save and operations.
#include "app_lib/xol-app-pbook/q_app_clog_db.h"

#include <cstddef>
#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/core/q_sel.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "vx_io.h"

// Keeps the recorded calls in a linked list whose fixed nodes move between a free and a used
// queue, and mirrors that list to flash as one image. pbClogDb_initialize has to run first;
// q_app_pbook_clog_fs_open then fills the list from the file. Added and deleted calls change the
// list and then go through pbClogDb_saveFile, which writes the whole list or leaves the write to a
// timer. List order is age order, and eviction, deletion and the newest-first copies for readers
// depend on it.
const char* const Q_CLOG_FILE = "/configs/kv-pbook-clog.dat";
tagQClogQue clog_free_ptr = {nullptr};
tagQClogQue clog_alloc_ptr = {nullptr};

namespace {
const char* const kMagic = "CBv";
const char* const kMismatch = "***Phone Book Clog Base Fs Db Version Mismatch***\n";
constexpr int kLoaded = Q_CLOG_MAX * Q_CLOG_RECORD_SIZE;   // 6,840
constexpr int kRetryMs = 1000;

// Scratch image of the file's record area, not the log itself. write_file rebuilds it from the
// list, so a load or clog_file_view may overwrite it.
uint8_t* g_pool = nullptr;
tagQClogNode* g_nodes = nullptr;
int g_node_count = 0;
bool g_kp_dup = false;        // alternates on a KP PBX's repeated call id
bool g_pending = false;       // a save waits for the idle state
tagQTimer* g_retry = nullptr;

// Steps back from a record to the node around it. For an address outside the pool the result is no
// real node, so clog_mem_free compares it with the used queue before touching it.
tagQClogNode* node_of(tagQPbookClogBase* r) {
  return reinterpret_cast<tagQClogNode*>(reinterpret_cast<char*>(r) - offsetof(tagQClogNode, rec));
}

// The class of a record: 3 missed, 0 received, 1 dialled.
int class_of(uint32_t dir, uint32_t missed) { return dir == 1 ? 1 : missed ? 3 : 0; }
int class_of(const tagQPbookClogBase* r) { return class_of(r->dir, r->missed); }
// Whether a record belongs to a selector's class (2: every record).
bool in_selector(const tagQPbookClogBase* r, int dir) {
  switch (dir) {
    case Q_APP_CLOG_ALL: return true;
    case Q_APP_CLOG_MISSED:
    case Q_APP_CLOG_MISSED_NOTICE: return class_of(r) == 3;
    case Q_APP_CLOG_SEND: return class_of(r) == 1;
    case Q_APP_CLOG_RECV: return class_of(r) == 0;
    // An unknown selector matches no record, so a query finds nothing and a delete removes
    // nothing.
    default: return false;
  }
}
const char* class_word(int cls) { return cls == 3 ? "Misse" : cls == 0 ? "Recv" : "Send"; }

bool busy() { return is_doreclaim_task_exist() || get_cm_current_state() != Q_CM_STATE_IDLE; }

int write_file() {
  // Clearing first leaves zeros behind the last record. The load stops at a number that starts
  // with zero, so entries of an earlier, longer list cannot come back.
  std::memset(g_pool, 0, Q_CLOG_BODY);
  int n = 0;
  for (tagQClogNode* x = clog_alloc_ptr.head; x && n < Q_CLOG_MAX; x = x->next, ++n)
    q_app_clog_encode(&x->rec, g_pool + n * Q_CLOG_RECORD_SIZE);
  vx::printf("___saving clog count : %d\n\n", n);
  return q_app_store_save(Q_CLOG_FILE, kMagic, g_pool, Q_CLOG_BODY);
}

// The select loop's timer of a waiting save: writes once both are idle.
int retry(void*, tagQTimer* timer) {
  // While the telephone is still busy the timer stays set and the save stays pending for a later
  // call.
  if (busy()) return 0;
  q_sel_timer_clear(timer);
  g_retry = nullptr;
  // A direct pbClogDb_saveFile may have written the list since the timer was set; then nothing is
  // left to do.
  if (!g_pending) return 0;
  g_pending = false;
  if (write_file() != 0) vx::printf("[clog] save err pbook-clog.dat \n");
  return 0;
}

// Starts a timer only if none is running, so several saves asked for during one call end in a
// single write of the latest list.
void wait_for_idle() {
  g_pending = true;
  // without a select loop in this task the next save that runs writes it
  if (!g_retry) g_retry = q_sel_timer_set(retry, nullptr, kRetryMs);
}
}  // namespace

// ---- codec ----

void q_app_clog_encode(const tagQPbookClogBase* r, uint8_t out[Q_CLOG_RECORD_SIZE]) {
  // Fixed offsets and explicit byte order keep the file independent of struct padding and
  // processor: call ID 0x102 is stored as 00 00 01 02. The texts are copied at full width, so a
  // full field has no NUL. The decoder must mirror a change made here.
  std::memcpy(out + 0, r->name, 20);
  std::memcpy(out + 20, r->num, 32);
  q_put_be32(out + 52, r->call_id);
  q_put_be32(out + 56, r->missed);
  q_put_be32(out + 60, r->dir);
  q_put_be32(out + 64, r->start);
  q_put_be32(out + 68, r->duration);
  out[72] = r->call_type;
  std::memcpy(out + 73, r->pad73, 3);
}

void q_app_clog_decode(const uint8_t in[Q_CLOG_RECORD_SIZE], tagQPbookClogBase* r) {
  std::memcpy(r->name, in + 0, 20);
  std::memcpy(r->num, in + 20, 32);
  r->call_id = q_be32(in + 52);
  r->missed = q_be32(in + 56);
  r->dir = q_be32(in + 60);
  r->start = q_be32(in + 64);
  r->duration = q_be32(in + 68);
  r->call_type = in[72];
  std::memcpy(r->pad73, in + 73, 3);
}

// ---- pool ----

int clog_mem_init(int n) {
  // Records handed out earlier point into this array, so they end with it. That is why both queues
  // are emptied before the new nodes are made.
  if (g_nodes) q_free(g_nodes);
  g_nodes = nullptr;
  clog_free_ptr.head = clog_alloc_ptr.head = nullptr;
  g_node_count = 0;
  if (n <= 0) return -1;
  g_nodes = static_cast<tagQClogNode*>(q_malloc_bzero(sizeof(tagQClogNode) * (size_t)n));
  if (!g_nodes) return -1;
  g_node_count = n;
  for (int i = 0; i < n; ++i) que_put(&clog_free_ptr, &g_nodes[i]);
  return 0;
}

// Moves the head of the free queue to the tail of the log, so the record counts as the newest
// entry at once, before the caller has filled it. Null when the pool is used up.
tagQPbookClogBase* clog_mem_alloc() {
  tagQClogNode* n = que_get(&clog_free_ptr, nullptr);
  if (!n) return nullptr;
  que_put(&clog_alloc_ptr, n);
  return &n->rec;
}

// A record that is not in the used queue, such as one freed before, is not found and is left
// alone, so a node cannot enter the free queue twice.
void clog_mem_free(tagQPbookClogBase* record) {
  if (!record) return;
  tagQClogNode* n = que_get(&clog_alloc_ptr, node_of(record));
  if (!n) return;
  std::memset(&n->rec, 0, sizeof n->rec);
  que_put(&clog_free_ptr, n);
}

// Unlinks and returns the given node, or the head when node is null; null when the queue is empty
// or lacks the node. Walking the address of the link instead of the node lets the head be removed
// like a later entry.
tagQClogNode* que_get(tagQClogQue* q, tagQClogNode* node) {
  tagQClogNode** at = &q->head;
  while (*at && node && *at != node) at = &(*at)->next;
  tagQClogNode* found = *at;
  if (found) {
    *at = found->next;
    found->next = nullptr;
  }
  return found;
}

// Appends at the tail, which keeps the used queue in age order. The node must already be out of
// its former queue, because its link is overwritten.
void que_put(tagQClogQue* q, tagQClogNode* node) {
  node->next = nullptr;
  tagQClogNode** at = &q->head;
  while (*at) at = &(*at)->next;
  *at = node;
}

int q_clog_total_count() {
  int n = 0;
  for (tagQClogNode* x = clog_alloc_ptr.head; x && n < Q_CLOG_MAX; x = x->next) ++n;
  return n;
}

tagQClogNode* q_list_get_next(tagQClogNode* node) { return node ? node->next : nullptr; }

// ---- set-up and file ----

int pbClogDb_initialize() {
  // A repeated call keeps this buffer, but clog_mem_init builds new nodes, so the log in memory is
  // emptied.
  if (!g_pool) g_pool = static_cast<uint8_t*>(q_malloc_bzero(Q_CLOG_BODY));
  if (!g_pool || clog_mem_init(Q_CLOG_MAX) != 0)
    app_hw_reset("[pbClogDb_initialize]Fail to alloc call log memory buffer!");
  return 0;
}

int q_app_pbook_clog_fs_open() {
  if (q_app_store_recover(Q_CLOG_FILE, kMagic, Q_CLOG_BODY)) return pbClogDb_loadFile();
  return 0;
}

// Appends the file's records to the list without emptying it, so it belongs after
// pbClogDb_initialize. If the file cannot be loaded the list is left as it was.
int pbClogDb_loadFile() {
  if (!g_pool) return -1;
  int got = 0;
  if (q_app_store_load(Q_CLOG_FILE, kMagic, g_pool, kLoaded, kMismatch, &got) != 0) return -1;
  int count[4] = {0, 0, 0, 0};
  // Only whole records within the bytes read are taken: with 200 bytes, the third record would
  // need 228, so two are decoded.
  for (int i = 0; i < Q_CLOG_MAX && (i + 1) * Q_CLOG_RECORD_SIZE <= got; ++i) {
    const uint8_t* p = g_pool + i * Q_CLOG_RECORD_SIZE;
    if (p[20] == 0) break;   // the number is the used marker
    tagQPbookClogBase r;
    q_app_clog_decode(p, &r);
    int cls = class_of(&r);
    // The counters are indexed by class (0, 1 and 3), so index 2 stays unused. The file is written
    // oldest first, so the records skipped beyond 30 are the newest of their class.
    if (count[cls] >= Q_CLOG_CLASS_MAX) {
      vx::printf(cls == 3 ? "___ !! missed callLog count is over 30. skip !!\n"
                 : cls == 0 ? "___ !! recv callLog count is over 30. skip !!\n"
                            : "___ !! send callLog count is over 30. skip !!\n");
      continue;
    }
    tagQPbookClogBase* slot = clog_mem_alloc();
    if (!slot) {
      save_log_msg("Fail-1 : Alloc call log memory buffer !!!!!!");
      return -1;
    }
    *slot = r;
    ++count[cls];
  }
  vx::printf("___[Load CLog] recv:%d, send:%d, missed:%d\n", count[0], count[1], count[3]);
  return 0;
}

int pbClogDb_saveFile() {
  if (!g_pool) return -1;
  // A postponed save also answers 0. Callers can tell it from a finished write through
  // q_app_clog_save_pending.
  if (is_doreclaim_task_exist()) {
    send_syslog_error("Pending save call_log!!");
    vx::printf("___Pending save call_log!!\n");
    wait_for_idle();
    return 0;
  }
  uint32_t state = get_cm_current_state();
  if (state != Q_CM_STATE_IDLE) {
    vx::printf("___cm state is not IDLE(cur:%d). so skip clog_saveFile()\n\n", (int)state);
    wait_for_idle();
    return 0;
  }
  // This write takes the whole list and so covers a waiting save too. A timer that is still set
  // will find nothing pending and clear itself.
  g_pending = false;
  return write_file();
}

int q_app_clog_save_pending() { return g_pending ? 1 : 0; }

// ---- operations ----

int q_app_clog_get_count(int dir, int missed) {
  int want;
  // missed chooses between the two incoming classes and is ignored for dialled calls. A direction
  // other than 0 or 1 counts as 0 records.
  if (dir == 0) want = missed ? 3 : 0;
  else if (dir == 1) want = 1;
  else return 0;
  int n = 0;
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next)
    if (class_of(&x->rec) == want) ++n;
  return n;
}

// Searches from the head and so removes the oldest record of the class. An excluded call ID is
// passed over; 0 excludes none. The file is not written here, so the caller has to save.
void q_app_new_clog_delete_one(int missed, int dir, uint32_t excluded) {
  int want = dir == 0 ? (missed ? 3 : 0) : 1;
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next) {
    if (class_of(&x->rec) == want && (excluded == 0 || x->rec.call_id != excluded)) {
      clog_mem_free(&x->rec);
      return;
    }
  }
}

// Updates a call that is already logged or adds a new record. dir must agree with record->dir,
// because counting and eviction use the argument while the stored class comes from the record. An
// answer of -1 can come after the list has already changed, for example when the file write fails.
int q_app_new_clog_doc_save(tagQPbookClogBase* record, int dir) {
  if (!q_assert(record)) return -1;
  vx::printf("___[rcv clog info] id:%d, num:%s, whe:%d, miss:%d, tot_cnt:%d\n", (int)record->call_id, record->num,
             dir, (int)record->missed, q_clog_total_count());
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next) {
    if (x->rec.call_id != record->call_id) continue;
    if (x->rec.dir == record->dir && x->rec.missed == record->missed) {
      // The same call with the same outcome is replaced where it stands, so a later report can
      // fill in the duration without a second entry or a new place in the age order.
      x->rec = *record;
      int c = q_app_clog_get_count(dir, (int)record->missed);
      vx::printf("[clog_dur_save] tot list cnt:%d, whe_cnt:%d (whe:%d, %d)\n\n", q_clog_total_count(), c, dir,
                 (int)record->missed);
      if (c >= Q_CLOG_CLASS_MAX + 1) {
        vx::printf("[%s] Call Log Save Err....Call Count=[%d] Line:[%d] \n", class_word(class_of(record)), c, __LINE__);
        return -1;
      }
      return pbClogDb_saveFile();
    }
    vx::printf("[clog_dur_save] saved tel(%s)/whe(%d)/miss(%d), new tel(%s)whe(%d)/miss(%d)\n", x->rec.num,
               (int)x->rec.dir, (int)x->rec.missed, record->num, (int)record->dir, (int)record->missed);
    if (get_protocol_type() == 1) {
      // One flag serves all call IDs. The first repeat with different details is logged as a new
      // record, the next is dropped, and the one after that is logged again.
      if (!g_kp_dup) {
        g_kp_dup = true;
        vx::printf("[clog_dur_save:kp] Same id, difference other info. so jump to new_log\n");
      } else {
        g_kp_dup = false;
        vx::printf("[clog_dur_save:kp] Case of kp_dup_call_log so skip !!\n");
        return 0;
      }
    } else {
      vx::printf("[clog_dur_save:iap] Same id, difference other info. so jump to new_log\n");
    }
    break;
  }
  int c = q_app_clog_get_count(dir, (int)record->missed);
  vx::printf("[clog_new_save] tot list cnt:%d, whe_cnt:%d (whe:%d, %d)\n", q_clog_total_count(), c, dir,
             (int)record->missed);
  // Makes room for one record. With 30 the loop runs once and leaves 29; with 32 it runs for 32,
  // 31 and 30 and also leaves 29. Three classes of at most 30 share 90 nodes, so a node is then
  // free.
  for (int k = c; k >= Q_CLOG_CLASS_MAX; --k) q_app_new_clog_delete_one((int)record->missed, dir, 0);
  tagQPbookClogBase* slot = clog_mem_alloc();
  if (!slot) return -1;
  *slot = *record;
  c = q_app_clog_get_count(dir, (int)record->missed);
  vx::printf("Calllog_count before saved:%d (where:%d, miss:%d)\n", c, dir, (int)record->missed);
  if (c >= Q_CLOG_CLASS_MAX + 1) {
    vx::printf("[%s] Call Log Save Err....Call Count=[%d] Line:[%d] \n", class_word(class_of(record)), c, __LINE__);
    return -1;
  }
  int r = pbClogDb_saveFile();
  if (r == -1) vx::printf("[clog] save err pbook-clog.dat \n");
  return r;
}

// Prepending while walking from the oldest record turns the order round. The copies belong to the
// caller and do not follow later changes of the log. If memory runs out, the shorter list built so
// far is returned and count matches it.
tagQDlist* q_app_clog_doc_get_data(int dir, int, int* count) {
  tagQDlist* out = nullptr;
  int n = 0;
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next) {
    if (!in_selector(&x->rec, dir)) continue;
    auto* c = static_cast<tagQPbookClogBase*>(q_malloc(sizeof(tagQPbookClogBase)));
    if (!c) break;
    *c = x->rec;
    out = q_dlist_prepend(out, c);   // newest first
    ++n;
  }
  if (count) *count = n;
  return out;
}

int q_app_clog_doc_query(int dir, int) {
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next)
    if (in_selector(&x->rec, dir)) return 1;
  return 0;
}

int q_app_clog_doc_delete(const tagQPbookClogBase* record) {
  if (!q_assert(record)) return -1;
  // the call id and the class: a call logged twice (missed, then received)
  // loses only the record the user chose
  int cls = class_of(record);
  for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next) {
    if (x->rec.call_id == record->call_id && class_of(&x->rec) == cls) {
      clog_mem_free(&x->rec);
      break;
    }
  }
  // The save runs even when no record matched, so the answer tells about the file and not about
  // whether something was deleted.
  int r = pbClogDb_saveFile();
  if (r == -1) vx::printf("[clog] remove pbook-clog.dat \n");
  return r;
}

int q_app_clog_doc_delete_all(int dir) {
  tagQClogNode* x = clog_alloc_ptr.head;
  while (x) {
    // clog_mem_free moves the node to the tail of the free queue and clears its link. Without
    // reading the successor first, the walk would end after one deletion.
    tagQClogNode* next = x->next;
    if (in_selector(&x->rec, dir)) clog_mem_free(&x->rec);
    x = next;
  }
  return pbClogDb_saveFile();
}

void q_app_clog_doc_end() {}

// ---- debug views ----

void clog_file_view() {
  if (!g_pool) return;
  int got = 0;
  // Counts what is in the file and leaves the list alone, so the figures can differ from memory
  // while a save is waiting.
  if (q_app_store_load(Q_CLOG_FILE, kMagic, g_pool, kLoaded, nullptr, &got) != 0) return;
  int recv = 0, send = 0, missed = 0;
  for (int i = 0; i < Q_CLOG_MAX && (i + 1) * Q_CLOG_RECORD_SIZE <= got; ++i) {
    tagQPbookClogBase r;
    q_app_clog_decode(g_pool + i * Q_CLOG_RECORD_SIZE, &r);
    if (r.num[0] == 0) break;
    if (r.dir == 0) (r.missed ? missed : recv)++;
    else if (r.dir == 1) ++send;
    else vx::printf("unknow log_where : %d\n", (int)r.dir);
  }
  vx::printf("___[CLog File] recv:%d, send:%d, missed:%d\n", recv, send, missed);
}

void clog_fmem_view() {
  int i = 0;
  for (tagQClogNode* x = clog_free_ptr.head; x && i < Q_CLOG_MAX; x = x->next, ++i)
    vx::printf("[Fmem] buf_addr[%d] : %lx\n", i, (unsigned long)(uintptr_t)&x->rec);
}

void clog_amem_view() {
  int i = 0;
  for (tagQClogNode* x = clog_alloc_ptr.head; x && i < Q_CLOG_MAX; x = x->next, ++i)
    vx::printf("[Amem] buf_addr[%d] : %lx, num:%s, whe:%d(miss:%d)\n", i, (unsigned long)(uintptr_t)&x->rec, x->rec.num,
               (int)x->rec.dir, (int)x->rec.missed);
  vx::printf("=== rx_cnt:%d, tx_cnt:%d, miss_cnt:%d\n", q_app_clog_get_count(0, 0), q_app_clog_get_count(1, 0),
             q_app_clog_get_count(0, 1));
}

void q_app_clog_power_on_reset() {
  // The timer and the pending flag go before the buffer, so retry cannot reach write_file once the
  // buffer is freed.
  if (g_retry) q_sel_timer_clear(g_retry);
  g_retry = nullptr;
  g_pending = false;
  g_kp_dup = false;
  if (g_nodes) q_free(g_nodes);
  g_nodes = nullptr;
  g_node_count = 0;
  clog_free_ptr.head = clog_alloc_ptr.head = nullptr;
  if (g_pool) q_free(g_pool);
  g_pool = nullptr;
}
