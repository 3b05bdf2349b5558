// The executive/secretary text store.
#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"

#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "target/boot.h"

// Keeps the received texts in a linked list, oldest at the head, and rewrites the whole file from
// it after each stored text. Opening reads the file into a byte pool, unpacks the used slots into
// heap records and then marks their IDs as taken, so that new texts get free ones. Saving packs
// the list back through the same pool, which must therefore exist before a load or a save. Readers
// get copies, never the list's own records.
tagQDlist* gList_boss_data = nullptr;

namespace {
const char* const kDat = "/configs/kv-boss.dat";
const char* const kMagic = "BMv";
const char* const kMismatch = "*** Boss Fs Db Version Mismatch***\n";
constexpr int kBody = Q_BOSS_MAX * Q_BOSS_SIZE;   // 520
uint8_t* g_pool = nullptr;
QAppIdMgr g_ids = {Q_BOSS_MAX, {}};
int g_init = 0;

_QBoss* boss_of(tagQDlist* n) { return static_cast<_QBoss*>(n->data); }

// Frees the records first, since the nodes only point at them, and leaves the caller's list
// pointer null.
void free_list(tagQDlist** list) {
  for (tagQDlist* n = *list; n; n = n->next) q_free(n->data);
  q_dlist_free_all(*list);
  *list = nullptr;
}
}  // namespace

// Packs field by field at fixed offsets (12 + 9 = 21, 21 + 12 = 33, 33 + 17 = 50), so the file
// depends neither on the compiler's padding nor on the CPU's byte order.
void q_app_boss_encode(const _QBoss* r, uint8_t out[Q_BOSS_SIZE]) {
  q_put_be32(out + 0, r->id);
  q_put_be32(out + 4, r->new_flag);
  q_put_be32(out + 8, r->time);
  std::memcpy(out + 12, r->tel_number, sizeof r->tel_number);
  std::memcpy(out + 21, r->name, sizeof r->name);
  std::memcpy(out + 33, r->message, sizeof r->message);
  std::memcpy(out + 50, r->pad50, 2);
}

void q_app_boss_decode(const uint8_t in[Q_BOSS_SIZE], _QBoss* r) {
  r->id = q_be32(in + 0);
  r->new_flag = q_be32(in + 4);
  r->time = q_be32(in + 8);
  std::memcpy(r->tel_number, in + 12, sizeof r->tel_number);
  std::memcpy(r->name, in + 21, sizeof r->name);
  std::memcpy(r->message, in + 33, sizeof r->message);
  std::memcpy(r->pad50, in + 50, 2);
}

int initializeBossMemoryPool() {
  if (!g_pool) g_pool = static_cast<uint8_t*>(q_malloc_bzero(kBody));
  return g_pool ? 0 : -1;
}

int q_app_boss_fs_open() {
  if (g_init) return 0;
  initializeBossMemoryPool();
  // A failed load returns before it appends a record, so there are then no IDs to mark.
  if (loadBossDataFile() == 0) initializeBossDataID();
  g_init = 1;
  return 0;
}

int loadBossDataFile() {
  if (!g_pool) return -1;
  if (!q_app_store_recover(kDat, kMagic, kBody)) return -1;
  int got = 0;
  if (q_app_store_load(kDat, kMagic, g_pool, kBody, kMismatch, &got) != 0) return -1;
  // Only whole slots count: with 130 bytes read, slots 0 and 1 (104 bytes) are taken and slot 2,
  // which would end at 156, is not.
  for (int i = 0; i < Q_BOSS_MAX && (i + 1) * Q_BOSS_SIZE <= got; ++i) {
    const uint8_t* p = g_pool + i * Q_BOSS_SIZE;
    if (p[33] == 0) break;   // the text is the used marker
    auto* c = static_cast<_QBoss*>(q_malloc(sizeof(_QBoss)));
    if (!c) break;
    q_app_boss_decode(p, c);
    gList_boss_data = q_dlist_append(gList_boss_data, c);
  }
  return 0;
}

int saveBossDataFile() {
  if (!g_pool) return -1;
  // Zeroed slots end the next load: with three records held, byte 189 (3 * 52 + 33) is 0 and the
  // load stops there.
  std::memset(g_pool, 0, kBody);
  int i = 0;
  for (tagQDlist* n = gList_boss_data; n && i < Q_BOSS_MAX; n = n->next, ++i)
    q_app_boss_encode(boss_of(n), g_pool + i * Q_BOSS_SIZE);
  return q_app_store_save(kDat, kMagic, g_pool, kBody);
}

int q_app_boss_get_len(int* count) {
  // An empty store leaves *count untouched.
  uint32_t n = q_dlist_get_length(gList_boss_data);
  if (n == 0) {
    q_assert_text("0");
    return -1;
  }
  if (count) *count = (int)n;
  return 0;
}

tagQDlist* q_app_boss_read(int* count) {
  tagQDlist* out = nullptr;
  int n = 0;
  for (tagQDlist* x = gList_boss_data; x; x = x->next) {
    auto* c = static_cast<_QBoss*>(q_malloc(sizeof(_QBoss)));
    if (!c) break;
    *c = *boss_of(x);
    // Prepending turns the oldest-first store into a newest-first result.
    out = q_dlist_prepend(out, c);
    ++n;
  }
  if (!out) q_assert_text("0");
  if (count) *count = n;
  return out;
}

// The list is freed through a local copy of the pointer, so the caller's own pointer must not be
// used afterwards.
int q_app_boss_free_data(tagQDlist* list) {
  free_list(&list);
  return 0;
}

int q_app_boss_write(void* record) {
  if (!record) {
    q_assert_text("0");
    return -1;
  }
  const _QBoss* r = static_cast<const _QBoss*>(record);
  // A match is overwritten in place and keeps its position by age; an ID that is not found falls
  // through and is stored as a new text.
  if (r->id != Q_BOSS_NEW_ID) {
    for (tagQDlist* n = gList_boss_data; n; n = n->next) {
      if (boss_of(n)->id == r->id) {
        *boss_of(n) = *r;
        return saveBossDataFile();
      }
    }
  }
  // no text ever empties this store: the oldest gives way to the new one
  if (q_dlist_get_length(gList_boss_data) >= (uint32_t)Q_BOSS_MAX) {
    tagQDlist* oldest = gList_boss_data;
    // Released before the record is freed, as the ID is read from it. With IDs 0 to 9 all taken,
    // this one becomes the new text's ID, so age follows list order, not ID order.
    restoreBossDataID((int)boss_of(oldest)->id);
    q_free(oldest->data);
    gList_boss_data = q_dlist_rm_link(gList_boss_data, oldest);
  }
  int id = getBossDataID();
  auto* c = static_cast<_QBoss*>(q_malloc(sizeof(_QBoss)));
  if (id < 0 || !c) {
    if (c) q_free(c);
    // The ID goes back, or it would stay taken with no record holding it.
    if (id >= 0) restoreBossDataID(id);
    q_assert_text("0");
    return -1;
  }
  *c = *r;
  c->id = (uint32_t)id;
  c->message[Q_APP_TEXT_MSG_DATA_MAX] = 0;
  c->tel_number[Q_APP_EXEC_SECR_TEL_MAX] = 0;
  c->name[sizeof c->name - 1] = 0;
  gList_boss_data = q_dlist_append(gList_boss_data, c);
  return saveBossDataFile();
}

int q_app_boss_unread_count() {
  int n = 0;
  for (tagQDlist* x = gList_boss_data; x; x = x->next) n += boss_of(x)->new_flag ? 1 : 0;
  return n;
}

int q_app_boss_delete_all() {
  free_list(&gList_boss_data);
  // With no records left, all IDs become free together.
  nullifyBossDataID();
  q_app_store_remove(kDat);
  return 0;
}

int initializeBossDataID() {
  for (tagQDlist* n = gList_boss_data; n; n = n->next) q_app_id_mark(&g_ids, (int)boss_of(n)->id);
  return 0;
}
int nullifyBossDataID() {
  q_app_id_nullify(&g_ids);
  return 0;
}
// Without an argument a free ID is picked and taken; the overload below takes the given one.
int getBossDataID() { return q_app_id_get(&g_ids); }
int getBossDataID(int id) { return q_app_id_mark(&g_ids, id); }
int restoreBossDataID(int id) { return q_app_id_restore(&g_ids, id); }

void q_app_boss_power_on_reset() {
  free_list(&gList_boss_data);
  q_app_id_nullify(&g_ids);
  // Lets the next open load the file again; the pool is kept and reused.
  g_init = 0;
}

namespace {
// a power cut forgets the store in memory: the next start loads it again
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_boss_power_on_reset(); }), true);
}  // namespace
