// The short-message boxes: codecs, files, lists, IDs, reads and writes.
#include "app_lib/xol-app-message/q_app_sms_db.h"

#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "target/boot.h"

// Each box is a list of heap records in memory, backed by a file and a pool that serves as the
// buffer for its image. A write or a single delete changes the list, then encodes the whole list
// into the pool and saves it, while emptying a box removes its file. Received and sent records are
// matched by message number, kept ones by an ID from the ID manager. The pools must exist before a
// load or save, so q_app_sms_fs_open has to run before the boxes are used.
int _sended_flag = 0;
// Like _sended_flag, this applies to one write of the sent box, which clears it as it acts on it.
int _canceled_flag = 0;
// The text stored in place of the record's own when a sent-box write finds neither flag set.
char _tx_message[Q_SMS_MSG_MAX_LEN] = {};
tagQDlist* gList_sms_rx = nullptr;
tagQDlist* gList_sms_tx = nullptr;
tagQDlist* gList_sms_keep = nullptr;

namespace {
struct Box {
  const char* dat;
  const char* magic;
  int record;
  const char* mismatch;   // only the received box prints one
  tagQDlist** list;
};
// Rows are picked by the box number, so their order must follow the Q_SMS_DB constants.
const Box kBoxes[3] = {
    {"/configs/kv-sms-rx.dat", "SRv", Q_SMS_RX_SIZE, "***Sms Rx Fs Db Version Mismatch***\n", &gList_sms_rx},
    {"/configs/kv-sms-tx.dat", "STv", Q_SMS_RX_SIZE, nullptr, &gList_sms_tx},
    {"/configs/kv-sms-kp.dat", "SKv", Q_SMS_KEEP_SIZE, nullptr, &gList_sms_keep},
};
// A null pool makes load and save return -1. The pools outlive a power-on reset, and pool_init
// then reuses them.
uint8_t* g_pool[3] = {};
QAppIdMgr g_ids[3] = {{Q_SMS_BOX_MAX, {}}, {Q_SMS_BOX_MAX, {}}, {Q_SMS_BOX_MAX, {}}};
int _sms_init = 0;
int (*g_ind_register)() = nullptr;

bool valid(int where) { return where >= Q_SMS_DB_RX && where <= Q_SMS_DB_KEEP; }
int body_of(int where) { return kBoxes[where].record * Q_SMS_BOX_MAX; }

// The records are freed while the nodes still lead to them. Setting the caller's pointer to null
// leaves nothing to free twice.
void free_list(tagQDlist** list) {
  for (tagQDlist* n = *list; n; n = n->next) q_free(n->data);
  q_dlist_free_all(*list);
  *list = nullptr;
}

int pool_init(int where) {
  if (g_pool[where]) return 0;
  g_pool[where] = static_cast<uint8_t*>(q_malloc_bzero((size_t)body_of(where)));
  if (!g_pool[where]) {
    q_assert_text("pool");
    return Q_SMS_NO_MEMORY;
  }
  return 0;
}

_QSmsRx* rx_of(tagQDlist* n) { return static_cast<_QSmsRx*>(n->data); }
_QSmsKeep* keep_of(tagQDlist* n) { return static_cast<_QSmsKeep*>(n->data); }

// A text copied within its field, always terminated.
void copy_text(char* to, const char* from) {
  // Clearing the whole field keeps the tail of a longer old text out of the file. The source must
  // not be the same field, or it would be wiped before the copy.
  std::memset(to, 0, Q_SMS_MSG_MAX_LEN);
  std::memcpy(to, from, strnlen(from, Q_SMS_MSG_MAX_LEN - 1));
}

tagQDlist* find_rx(tagQDlist* list, uint32_t sms_no) {
  for (tagQDlist* n = list; n; n = n->next)
    if (rx_of(n)->header.sms_no == sms_no) return n;
  return nullptr;
}

// Replaces the record with the same message number, or appends a copy
// unless the box is full; then saves.
int store_rx(int where, const _QSmsRx* r) {
  tagQDlist** list = kBoxes[where].list;
  if (tagQDlist* n = find_rx(*list, r->header.sms_no)) {
    *rx_of(n) = *r;
  } else {
    // Only a new message number meets this limit; a known one is replaced even in a full box. The
    // 0 returned here equals that of a good save, so it does not prove that the record was stored.
    if (q_dlist_get_length(*list) >= (uint32_t)Q_SMS_BOX_MAX) return 0;
    auto* c = static_cast<_QSmsRx*>(q_malloc(sizeof(_QSmsRx)));
    if (!c) return -1;
    *c = *r;
    *list = q_dlist_append(*list, c);
  }
  return saveSmsMessageFile(where, *list);
}

int store_keep(const _QSmsKeep* r) {
  tagQDlist** list = &gList_sms_keep;
  // A known ID gets its text replaced. An ID that is not in the list falls through and is stored
  // as a new record under a free ID, not under the one asked for.
  if (r->id != Q_SMS_NEW_ID) {
    for (tagQDlist* n = *list; n; n = n->next) {
      if (keep_of(n)->id == r->id) {
        keep_of(n)->id = r->id;
        copy_text(keep_of(n)->message, r->message);
        return saveSmsMessageFile(Q_SMS_DB_KEEP, *list);
      }
    }
  }
  if (q_dlist_get_length(*list) >= (uint32_t)Q_SMS_BOX_MAX) return 0;
  int id = getSmsMessageID(Q_SMS_DB_KEEP);
  if (id < 0) return 0;
  auto* c = static_cast<_QSmsKeep*>(q_malloc(sizeof(_QSmsKeep)));
  if (!c) {
    // The ID was taken before the allocation, so it must go back, or it would stay in use with no
    // record holding it.
    restoreSmsMessageID(Q_SMS_DB_KEEP, id);
    return -1;
  }
  c->id = (uint8_t)id;
  copy_text(c->message, r->message);
  *list = q_dlist_append(*list, c);
  return saveSmsMessageFile(Q_SMS_DB_KEEP, *list);
}
}  // namespace

// ---- codecs ----

void q_app_sms_keep_encode(const _QSmsKeep* r, uint8_t out[Q_SMS_KEEP_SIZE]) {
  // The text starts at byte 1, the byte that loadSmsMessageFile tests to tell a used slot from a
  // free one.
  out[0] = r->id;
  std::memcpy(out + 1, r->message, Q_SMS_MSG_MAX_LEN);
}

void q_app_sms_keep_decode(const uint8_t in[Q_SMS_KEEP_SIZE], _QSmsKeep* r) {
  r->id = in[0];
  std::memcpy(r->message, in + 1, Q_SMS_MSG_MAX_LEN);
}

// Fields go to fixed offsets, so the file does not depend on the padding or byte order of the
// struct. The kept-form message sits at byte 24, ID first, which puts its text at 24 + 1 = 25, the
// used marker of these boxes. Reserved bytes are carried along so that a load and save returns
// them unchanged.
void q_app_sms_rx_encode(const _QSmsRx* r, uint8_t out[Q_SMS_RX_SIZE]) {
  out[0] = r->header.state;
  std::memcpy(out + 1, r->header.reserved1, 3);
  q_put_be32(out + 4, r->header.sms_no);
  std::memcpy(out + 8, r->header.tel_number, Q_SMS_NUM_MAX_LEN);
  std::memcpy(out + 17, r->header.reserved17, 3);
  q_put_be32(out + 20, r->header.time);
  q_app_sms_keep_encode(&r->msg, out + 24);
  std::memcpy(out + 106, r->reserved106, 2);
}

// The mirror of the encoder: an offset changed in one must change in the other.
void q_app_sms_rx_decode(const uint8_t in[Q_SMS_RX_SIZE], _QSmsRx* r) {
  r->header.state = in[0];
  std::memcpy(r->header.reserved1, in + 1, 3);
  r->header.sms_no = q_be32(in + 4);
  std::memcpy(r->header.tel_number, in + 8, Q_SMS_NUM_MAX_LEN);
  std::memcpy(r->header.reserved17, in + 17, 3);
  r->header.time = q_be32(in + 20);
  q_app_sms_keep_decode(in + 24, &r->msg);
  std::memcpy(r->reserved106, in + 106, 2);
}

// ---- open, load, save ----

void q_app_sms_set_ind_register(int (*ind_register)()) { g_ind_register = ind_register; }

int initializeSmsRxMemoryPool() { return pool_init(Q_SMS_DB_RX); }
int initializeSmsTxMemoryPool() { return pool_init(Q_SMS_DB_TX); }
int initializeSmsKeepMemoryPool() { return pool_init(Q_SMS_DB_KEEP); }

int q_app_sms_fs_open() {
  // A second load would append the same records to the lists again, so the flag lets the boxes
  // load once until a power-on reset. A box that fails to load does not fail the start, and the
  // result is still 0.
  if (_sms_init) return 0;
  if (g_ind_register) g_ind_register();
  if (initializeSmsRxMemoryPool() == 0) loadSmsMessageFile(Q_SMS_DB_RX, &gList_sms_rx);
  if (initializeSmsTxMemoryPool() == 0) loadSmsMessageFile(Q_SMS_DB_TX, &gList_sms_tx);
  // The IDs in the file must be marked in use before the first new kept record, or it could be
  // given an ID that a loaded one already has.
  if (initializeSmsKeepMemoryPool() == 0 && loadSmsMessageFile(Q_SMS_DB_KEEP, &gList_sms_keep) == 0)
    initializeSmsMessageID(Q_SMS_DB_KEEP, gList_sms_keep);
  _sms_init = 1;
  return 0;
}

int loadSmsMessageFile(int where, tagQDlist** list) {
  if (!valid(where) || !list || !g_pool[where]) return -1;
  const Box& b = kBoxes[where];
  int body = body_of(where);
  if (!q_app_store_recover(b.dat, b.magic, body)) return -1;
  int got = 0;
  if (q_app_store_load(b.dat, b.magic, g_pool[where], body, b.mismatch, &got) != 0) return -1;
  // Only records that arrived whole are taken. With two and a half records read, i = 1 passes as 2
  // fit, and i = 2 stops as 3 do not.
  for (int i = 0; i < Q_SMS_BOX_MAX && (i + 1) * b.record <= got; ++i) {
    const uint8_t* p = g_pool[where] + i * b.record;
    // the text is the used marker; nothing after an unused slot is read
    if (p[where == Q_SMS_DB_KEEP ? 1 : 25] == 0) break;
    void* c = q_malloc(where == Q_SMS_DB_KEEP ? sizeof(_QSmsKeep) : sizeof(_QSmsRx));
    // Out of memory ends the load with the records read so far, and still returns 0.
    if (!c) break;
    if (where == Q_SMS_DB_KEEP) q_app_sms_keep_decode(p, static_cast<_QSmsKeep*>(c));
    else q_app_sms_rx_decode(p, static_cast<_QSmsRx*>(c));
    *list = q_dlist_append(*list, c);
  }
  return 0;
}

int saveSmsMessageFile(int where, tagQDlist* list) {
  if (!valid(where) || !g_pool[where]) return -1;
  const Box& b = kBoxes[where];
  int body = body_of(where);
  // Slots past the end of the list must read as unused. Without the clearing, bytes of deleted
  // records would be loaded again at the next start.
  std::memset(g_pool[where], 0, (size_t)body);
  int i = 0;
  // Records fill the slots from 0 without gaps, in list order, and the load relies on this when it
  // stops at the first unused slot.
  for (tagQDlist* n = list; n && i < Q_SMS_BOX_MAX; n = n->next, ++i) {
    uint8_t* p = g_pool[where] + i * b.record;
    if (where == Q_SMS_DB_KEEP) q_app_sms_keep_encode(keep_of(n), p);
    else q_app_sms_rx_encode(rx_of(n), p);
  }
  return q_app_store_save(b.dat, b.magic, g_pool[where], body);
}

// ---- reads and writes ----

tagQDlist* q_app_sms_read(int cmd, int where, const void*) {
  // The list returned holds copies that belong to the caller, who frees it with
  // _q_app_mesg_doc_free_data. Null can mean an empty box as well as a wrong command or box.
  if (cmd != 0 || !valid(where)) return nullptr;
  tagQDlist* out = nullptr;
  size_t size = where == Q_SMS_DB_KEEP ? sizeof(_QSmsKeep) : sizeof(_QSmsRx);
  for (tagQDlist* n = *kBoxes[where].list; n; n = n->next) {
    void* c = q_malloc(size);
    // Copying starts at the oldest record, so when memory runs out the newest ones are missing
    // from the result.
    if (!c) break;
    std::memcpy(c, n->data, size);
    out = q_dlist_prepend(out, c);   // newest first
  }
  return out;
}

int q_app_sms_get_len(int cmd, int where, const void*, int* count) {
  if (cmd != 0 || !valid(where)) return -1;
  if (count) *count = (int)q_dlist_get_length(*kBoxes[where].list);
  return 0;
}

int q_app_sms_write(int where, const void* record) {
  if (!record) {
    q_assert_text("record");
    return -1;
  }
  switch (where) {
    case Q_SMS_DB_RX: return store_rx(Q_SMS_DB_RX, static_cast<const _QSmsRx*>(record));
    case Q_SMS_DB_TX: {
      const auto* r = static_cast<const _QSmsRx*>(record);
      // This flag wins when both are set, and the cancelled one then waits for the next write. The
      // length check comes before store_rx, so in a full box even a known message number is not
      // replaced on this path.
      if (_sended_flag) {
        _sended_flag = 0;
        if (q_dlist_get_length(gList_sms_tx) >= (uint32_t)Q_SMS_BOX_MAX) return 0;
        return store_rx(Q_SMS_DB_TX, r);
      }
      if (_canceled_flag) {
        _canceled_flag = 0;
        return store_rx(Q_SMS_DB_TX, r);
      }
      // The caller's record is const, so the text is swapped in a copy.
      _QSmsRx kept = *r;
      copy_text(kept.msg.message, _tx_message);
      return store_rx(Q_SMS_DB_TX, &kept);
    }
    case Q_SMS_DB_KEEP: return store_keep(static_cast<const _QSmsKeep*>(record));
    default:
      q_assert_text("where");
      return 0;
  }
}

// A record that is not found gives 0 without a save. A failed save gives -1, but the record is
// already gone from the list and is not put back.
int removeRxRecord(const _QSmsRx* r) {
  if (tagQDlist* n = find_rx(gList_sms_rx, r->header.sms_no)) {
    q_free(n->data);
    gList_sms_rx = q_dlist_rm_link(gList_sms_rx, n);
    return saveSmsMessageFile(Q_SMS_DB_RX, gList_sms_rx) == 0 ? 0 : -1;
  }
  return 0;
}

int removeTxRecord(const _QSmsRx* r) {
  if (tagQDlist* n = find_rx(gList_sms_tx, r->header.sms_no)) {
    q_free(n->data);
    gList_sms_tx = q_dlist_rm_link(gList_sms_tx, n);
    return saveSmsMessageFile(Q_SMS_DB_TX, gList_sms_tx) == 0 ? 0 : -1;
  }
  return 0;
}

int removeKeepRecord(const _QSmsKeep* r) {
  for (tagQDlist* n = gList_sms_keep; n; n = n->next) {
    if (keep_of(n)->id != r->id) continue;
    // The ID is read and returned before the record is freed, so r may point to the stored record
    // itself.
    restoreSmsMessageID(Q_SMS_DB_KEEP, r->id);
    q_free(n->data);
    gList_sms_keep = q_dlist_rm_link(gList_sms_keep, n);
    return saveSmsMessageFile(Q_SMS_DB_KEEP, gList_sms_keep) == 0 ? 0 : -1;
  }
  return 0;
}

int q_app_sms_delete(int where, const void* record) {
  if (!record || !valid(where)) {
    q_assert_text("record");
    return -1;
  }
  if (where == Q_SMS_DB_RX) return removeRxRecord(static_cast<const _QSmsRx*>(record));
  if (where == Q_SMS_DB_TX) return removeTxRecord(static_cast<const _QSmsRx*>(record));
  return removeKeepRecord(static_cast<const _QSmsKeep*>(record));
}

int q_app_sms_delete_all(int where) {
  if (!valid(where)) return 0;
  free_list(kBoxes[where].list);
  // With the marks cleared, numbering of new records starts again from the lowest ID.
  nullifySmsMessageID(where);
  // the ".bak" too: an emptied box never comes back
  q_app_store_remove(kBoxes[where].dat);
  return 0;
}

int _q_app_mesg_doc_free_data(tagQDlist* list) {
  // Only the local copy of the pointer becomes null, so the caller must drop its own. A box's own
  // list must not be passed, as its global would keep pointing to freed nodes.
  free_list(&list);
  return 0;
}

// ---- IDs ----

int initializeSmsMessageID(int where, tagQDlist* list) {
  if (!valid(where)) {
    q_assert_text("where");
    return -1;
  }
  // This adds marks and clears none, so marks from an earlier list stay unless nullifySmsMessageID
  // ran first.
  for (tagQDlist* n = list; n; n = n->next)
    q_app_id_mark(&g_ids[where], where == Q_SMS_DB_KEEP ? keep_of(n)->id : rx_of(n)->msg.id);
  return 0;
}

int nullifySmsMessageID(int where) {
  if (!valid(where)) {
    q_assert_text("where");
    return -1;
  }
  q_app_id_nullify(&g_ids[where]);
  return 0;
}

int getSmsMessageID(int where) {
  if (!valid(where)) {
    q_assert_text("where");
    return -1;
  }
  return q_app_id_get(&g_ids[where]);
}

int getSmsMessageID(int where, int id) {
  if (!valid(where)) {
    q_assert_text("where");
    return -1;
  }
  // Marks the given ID as in use, where the overload without an ID picks a free one.
  return q_app_id_mark(&g_ids[where], id);
}

int restoreSmsMessageID(int where, int id) {
  if (!valid(where)) {
    q_assert_text("where");
    return -1;
  }
  return q_app_id_restore(&g_ids[where], id);
}

// Clearing _sms_init lets the next open load the files again. The register function is forgotten
// too, so it must be set again before that open for it to be called.
void q_app_sms_power_on_reset() {
  for (int w = 0; w < 3; ++w) {
    free_list(kBoxes[w].list);
    q_app_id_nullify(&g_ids[w]);
  }
  _sended_flag = _canceled_flag = 0;
  std::memset(_tx_message, 0, sizeof _tx_message);
  _sms_init = 0;
  g_ind_register = nullptr;
}

namespace {
// a power cut forgets the boxes in memory: the next start loads them again
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_sms_power_on_reset(); }), true);
}  // namespace
