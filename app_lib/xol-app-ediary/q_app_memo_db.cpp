// The memo store: a list of heap copies of the memos in file order, saved
// whole through the personal store scheme at every change.
#include "app_lib/xol-app-ediary/q_app_memo_db.h"

#include <cstdlib>
#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "vx_io.h"
#include "target/boot.h"

namespace {

tagQDlist* g_memos = nullptr;
uint8_t* g_pool = nullptr;
QAppIdMgr g_ids{};
bool g_open = false;

constexpr int kTextOffset = 4;
constexpr int kTimeOffset = 168;

}  // namespace

void q_app_memo_encode(const tagQAppMemo& m, uint8_t* out) {
  std::memset(out, 0, Q_MEMO_RECORD_SIZE);
  q_put_be32(out, m.id);
  std::memcpy(out + kTextOffset, m.text, Q_MEMO_TEXT_MAX);
  out[kTextOffset + Q_MEMO_TEXT_MAX] = 0;
  q_put_be32(out + kTimeOffset, m.time);
}

tagQAppMemo q_app_memo_decode(const uint8_t* in) {
  tagQAppMemo m{};
  m.id = q_be32(in);
  std::memcpy(m.text, in + kTextOffset, Q_MEMO_TEXT_MAX);
  m.text[Q_MEMO_TEXT_MAX] = 0;  // a text from the file always ends
  m.time = q_be32(in + kTimeOffset);
  return m;
}

int initializeMemoMemoryPool() {
  if (!g_pool) g_pool = static_cast<uint8_t*>(std::calloc(1, Q_MEMO_BODY_SIZE));
  return g_pool ? 0 : -1;
}

void initializeEdiaryMemoID() {
  g_ids.size = Q_MEMO_MAX;
  q_app_id_nullify(&g_ids);
}
void nullifyEdiaryMemoID() { q_app_id_nullify(&g_ids); }
int getEdiaryMemoID() { return q_app_id_get(&g_ids); }
int getEdiaryMemoID(int id) { return q_app_id_mark(&g_ids, id); }
int restoreEdiaryMemoID(int id) { return q_app_id_restore(&g_ids, id); }

int loadEdiaryMemoFile() {
  if (!g_pool) return -1;
  // no file yet: an empty store, nothing to report
  if (!q_app_store_recover(Q_MEMO_FILE, Q_MEMO_MAGIC, Q_MEMO_BODY_SIZE)) return -1;
  int got = 0;
  if (q_app_store_load(Q_MEMO_FILE, Q_MEMO_MAGIC, g_pool, Q_MEMO_BODY_SIZE, nullptr, &got) != 0) return -1;
  for (int i = 0; i < Q_MEMO_MAX; ++i) {
    const uint8_t* rec = g_pool + i * Q_MEMO_RECORD_SIZE;
    if (rec[kTextOffset] == 0) continue;  // a free record
    auto* m = static_cast<tagQAppMemo*>(std::malloc(sizeof(tagQAppMemo)));
    if (!m) break;
    *m = q_app_memo_decode(rec);
    g_memos = q_dlist_append(g_memos, m);
  }
  return 0;
}

int saveEdiaryMemoFile() {
  if (initializeMemoMemoryPool() != 0) return -1;
  std::memset(g_pool, 0, Q_MEMO_BODY_SIZE);
  int i = 0;
  for (tagQDlist* n = g_memos; n && i < Q_MEMO_MAX; n = n->next, ++i)
    q_app_memo_encode(*static_cast<tagQAppMemo*>(n->data), g_pool + i * Q_MEMO_RECORD_SIZE);
  return q_app_store_save(Q_MEMO_FILE, Q_MEMO_MAGIC, g_pool, Q_MEMO_BODY_SIZE);
}

int q_app_memo_fs_open() {
  if (g_open) return 0;
  g_open = true;
  initializeMemoMemoryPool();
  initializeEdiaryMemoID();
  if (loadEdiaryMemoFile() != 0) return 0;
  // the loaded IDs are taken; one out of range or given twice (a damaged
  // file) gets a free one, so that no two memos share an ID
  for (tagQDlist* n = g_memos; n; n = n->next) {
    auto* m = static_cast<tagQAppMemo*>(n->data);
    bool taken = m->id < uint32_t(Q_MEMO_MAX) && g_ids.used[m->id];
    if (m->id < uint32_t(Q_MEMO_MAX) && !taken) {
      getEdiaryMemoID(int(m->id));
    } else {
      int id = getEdiaryMemoID();
      m->id = id < 0 ? 0 : uint32_t(id);
    }
  }
  return 0;
}

int q_app_memo_get_len(int* n) {
  uint32_t count = q_dlist_get_length(g_memos);
  if (count == 0) {
    q_assert_text("nLen > 0");
    return -1;
  }
  if (n) *n = int(count);
  return 0;
}

tagQDlist* q_app_memo_read(int* n) {
  if (n) *n = int(q_dlist_get_length(g_memos));
  return g_memos;
}

int q_app_memo_write(tagQAppMemo* memo) {
  if (!memo) {
    q_assert_text("pMemo");
    return -1;
  }
  if (memo->id == Q_MEMO_NEW_ID) {
    int id = getEdiaryMemoID();
    auto* m = id < 0 ? nullptr : static_cast<tagQAppMemo*>(std::malloc(sizeof(tagQAppMemo)));
    if (!m) {
      if (id >= 0) restoreEdiaryMemoID(id);
      q_assert_text("pNew");
      return -1;
    }
    *m = *memo;
    m->id = uint32_t(id);
    m->text[Q_MEMO_TEXT_MAX] = 0;
    g_memos = q_dlist_append(g_memos, m);
    return saveEdiaryMemoFile();
  }
  for (tagQDlist* n = g_memos; n; n = n->next) {
    auto* m = static_cast<tagQAppMemo*>(n->data);
    if (m->id != memo->id) continue;
    std::memcpy(m->text, memo->text, Q_MEMO_TEXT_MAX);
    m->text[Q_MEMO_TEXT_MAX] = 0;
    memo->time = m->time;  // the time of the first saving stays
    break;
  }
  return saveEdiaryMemoFile();
}

int q_app_memo_delete(const tagQAppMemo* memo) {
  if (!memo) {
    q_assert_text("pMemo");
    return -1;
  }
  for (tagQDlist* n = g_memos; n; n = n->next) {
    auto* m = static_cast<tagQAppMemo*>(n->data);
    if (m->id != memo->id) continue;
    restoreEdiaryMemoID(int(m->id));
    g_memos = q_dlist_rm_link(g_memos, n);
    std::free(m);
    break;
  }
  return saveEdiaryMemoFile();
}

int q_app_memo_delete_all() {
  if (!g_memos) return 0;
  // the ".bak" goes too, or the next start would bring the memos back
  int r = q_app_store_remove(Q_MEMO_FILE);
  if (r != 0) vx::printf("[Ediary] remove all ediary-memo.dat\n");
  q_app_memo_free_data(g_memos);
  g_memos = nullptr;
  nullifyEdiaryMemoID();
  return r;
}

void q_app_memo_free_data(tagQDlist* list) {
  for (tagQDlist* n = list; n; n = n->next) std::free(n->data);
  q_dlist_free_all(list);
}

void q_app_memo_reset() {
  q_app_memo_free_data(g_memos);
  g_memos = nullptr;
  std::free(g_pool);
  g_pool = nullptr;
  g_ids = QAppIdMgr{};
  g_open = false;
}

namespace {
// a power cut forgets the store in memory: the next start loads it again
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_memo_reset(); }), true);
}  // namespace
