// The phonebook's entry, group and short-key stores: codecs, files, lists,
// ID managers and the start-up open.
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"

#include <cstdio>
#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/util/q_strings.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

// Keeps the phonebook as three linked lists of heap records and moves them to and from their files
// through one fixed pool per store. A load reads the file into the pool and decodes it record by
// record onto the list; a save zeroes the pool, encodes the list into it and writes it in one
// piece. The loaders append, so a list and its ID marks must be emptied before a load. The
// start-up takes the index, the entries and then the groups, because group names can be copied
// into the entries only when both lists stand.
const char* const Q_PBOOK_BASE_FILE = "/configs/kv-pbook-dat.dat";
const char* const Q_PBOOK_IND_FILE = "/configs/kv-pbook-ind.dat";

tagQDlist* gList_pbook_address = nullptr;
tagQDlist* gList_pbook_group = nullptr;
tagQDlist* gList_pbook_index = nullptr;

namespace {
const char* const kGroupFiles[Q_PBOOK_LANGUAGES] = {
    "/configs/kv-pbook-eng-grp.dat", "/configs/kv-pbook-kor-grp.dat", "/configs/kv-pbook-ita-grp.dat",
    "/configs/kv-pbook-spa-grp.dat", "/configs/kv-pbook-ger-grp.dat", "/configs/kv-pbook-dan-grp.dat",
    "/configs/kv-pbook-dut-grp.dat", "/configs/kv-pbook-fin-grp.dat", "/configs/kv-pbook-fre-grp.dat",
    "/configs/kv-pbook-por-grp.dat", "/configs/kv-pbook-swe-grp.dat",
};
const char* const kBaseMagic = "PBv";
const char* const kGrpMagic = "PGv";
const char* const kIndMagic = "PSv";
const char* const kBaseMismatch = "***Phone Book Base Fs Db Version Mismatch***\n";
const char* const kGrpMismatch = "*** Phone Book Group Fs Db Version Mismatch***\n";
const char* const kIndMismatch = "*** Phone Book Index Fs Db Version Mismatch***\n";
constexpr int kBaseBody = Q_PBOOK_ENTRY_MAX * Q_PBOOK_BASE_SIZE;   // 86,000
constexpr int kGrpBody = Q_PBOOK_GROUP_MAX * Q_PBOOK_GRP_SIZE;     // 280
constexpr int kIndBody = Q_PBOOK_INDEX_MAX * Q_PBOOK_IND_SIZE;     // 8,000

uint8_t* g_base_pool = nullptr;
uint8_t* g_grp_pool = nullptr;
uint8_t* g_ind_pool = nullptr;
QAppIdMgr g_addr_ids = {Q_PBOOK_ENTRY_MAX, {}};
QAppIdMgr g_grp_ids = {Q_PBOOK_GROUP_MAX, {}};
int g_group_language = -1;   // fixed at the first group load

void put_text(uint8_t* p, const char* s, size_t n) { std::memcpy(p, s, n); }
void get_text(const uint8_t* p, char* s, size_t n) { std::memcpy(s, p, n); }

// The records go before the nodes, since the nodes hold the pointers to them. The head is then
// nulled, so the next append starts a new list.
void free_list(tagQDlist** list) {
  for (tagQDlist* n = *list; n; n = n->next) q_free(n->data);
  q_dlist_free_all(*list);
  *list = nullptr;
}

bool all_zero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// Allocates at the first use and hands back the same block from then on. Only a new block is
// zeroed here; a failed allocation gives null and is tried again at the next call.
uint8_t* pool(uint8_t** p, int size) {
  if (!*p) *p = static_cast<uint8_t*>(q_malloc_bzero((size_t)size));
  return *p;
}

// An index outside 0..10 becomes 0, so the result can always index kGroupFiles.
int current_language() {
  int l = ZnFl::language();
  return l >= 0 && l < Q_PBOOK_LANGUAGES ? l : 0;
}
}  // namespace

// ---- codecs ----

void q_app_pbook_base_encode(const tagQPbookDbBase* r, uint8_t out[Q_PBOOK_BASE_SIZE]) {
  // Fields are written one by one at fixed offsets, so the file depends neither on struct padding
  // nor on the host's byte order. Texts are copied at full width, including the bytes behind their
  // NUL.
  put_text(out + 0, r->name, 17);
  put_text(out + 17, r->email, 65);
  put_text(out + 82, r->memo, 25);
  out[107] = r->pad107;
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) q_put_be16(out + 108 + 2 * i, r->short_key[i]);
  q_put_be32(out + 116, r->key_slot);
  // Number i starts at 120 + 33 * i: the fifth begins at 252 and ends at 284, and the three bytes
  // kept at 285 bring the match flags to 288.
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) put_text(out + 120 + 33 * i, r->num[i], 33);
  std::memcpy(out + 285, r->pad285, 3);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) q_put_be32(out + 288 + 4 * i, r->match[i]);
  put_text(out + 308, r->group_name, 18);
  q_put_be16(out + 326, r->group_id);
  std::memcpy(out + 328, r->unused328, 8);
  q_put_be32(out + 336, r->save_time);
  q_put_be16(out + 340, r->addr_id);
  q_put_be16(out + 342, r->state);
}

void q_app_pbook_base_decode(const uint8_t in[Q_PBOOK_BASE_SIZE], tagQPbookDbBase* r) {
  get_text(in + 0, r->name, 17);
  get_text(in + 17, r->email, 65);
  get_text(in + 82, r->memo, 25);
  r->pad107 = in[107];
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) r->short_key[i] = q_be16(in + 108 + 2 * i);
  r->key_slot = q_be32(in + 116);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) get_text(in + 120 + 33 * i, r->num[i], 33);
  std::memcpy(r->pad285, in + 285, 3);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) r->match[i] = q_be32(in + 288 + 4 * i);
  get_text(in + 308, r->group_name, 18);
  r->group_id = q_be16(in + 326);
  std::memcpy(r->unused328, in + 328, 8);
  r->save_time = q_be32(in + 336);
  r->addr_id = q_be16(in + 340);
  r->state = q_be16(in + 342);
}

void q_app_pbook_grp_encode(const tagQPbookDbGrp* r, uint8_t out[Q_PBOOK_GRP_SIZE]) {
  put_text(out + 0, r->name, 18);
  q_put_be16(out + 18, r->id);
  q_put_be16(out + 20, r->state);
  std::memcpy(out + 22, r->pad22, 2);
  q_put_be32(out + 24, r->time);
}

void q_app_pbook_grp_decode(const uint8_t in[Q_PBOOK_GRP_SIZE], tagQPbookDbGrp* r) {
  get_text(in + 0, r->name, 18);
  r->id = q_be16(in + 18);
  r->state = q_be16(in + 20);
  std::memcpy(r->pad22, in + 22, 2);
  r->time = q_be32(in + 24);
}

void q_app_pbook_ind_encode(const tagQPbookDbInd* r, uint8_t out[Q_PBOOK_IND_SIZE]) {
  q_put_be32(out + 0, r->slot);
  q_put_be16(out + 4, r->key);
  q_put_be16(out + 6, r->addr_id);
}

void q_app_pbook_ind_decode(const uint8_t in[Q_PBOOK_IND_SIZE], tagQPbookDbInd* r) {
  r->slot = q_be32(in + 0);
  r->key = q_be16(in + 4);
  r->addr_id = q_be16(in + 6);
}

const char* q_app_pbook_group_path(int language) {
  return language >= 0 && language < Q_PBOOK_LANGUAGES ? kGroupFiles[language] : nullptr;
}

// Until a group load has fixed the language, this answers the current one.
int q_app_pbook_group_language() { return g_group_language >= 0 ? g_group_language : current_language(); }

// ---- pools ----

int pbAddressDb_initialize() {
  // pool() leaves an existing block as it is, so it is cleared here; either way the pool ends up
  // all zero.
  if (g_base_pool) std::memset(g_base_pool, 0, kBaseBody);
  return pool(&g_base_pool, kBaseBody) ? 0 : -1;
}
int pbGroupDb_initialize() {
  if (g_grp_pool) std::memset(g_grp_pool, 0, kGrpBody);
  return pool(&g_grp_pool, kGrpBody) ? 0 : -1;
}
int pbIndexDb_initialize() {
  if (g_ind_pool) std::memset(g_ind_pool, 0, kIndBody);
  return pool(&g_ind_pool, kIndBody) ? 0 : -1;
}

// ---- ID managers ----

int pbAddrIDMgr_initializeAddrID(tagQDlist* list) {
  // Marks are added to those already set. IDs of records no longer in the list stay in use unless
  // the manager is nullified first.
  for (tagQDlist* n = list; n; n = n->next) q_app_id_mark(&g_addr_ids, static_cast<tagQPbookDbBase*>(n->data)->addr_id);
  return 0;
}
int pbAddrIDMgr_nullifyAddrID() {
  q_app_id_nullify(&g_addr_ids);
  return 0;
}
int pbAddrIDMgr_getAddrID() { return q_app_id_get(&g_addr_ids); }
int pbAddrIDMgr_getAddrID(int id) { return q_app_id_mark(&g_addr_ids, id); }
int pbAddrIDMgr_restoreAddrID(int id) { return q_app_id_restore(&g_addr_ids, id); }

int pbGrpIDMgr_initializeGroupID(tagQDlist* list) {
  for (tagQDlist* n = list; n; n = n->next) q_app_id_mark(&g_grp_ids, static_cast<tagQPbookDbGrp*>(n->data)->id);
  return 0;
}
int pbGrpIDMgr_nullifyGroupID() {
  q_app_id_nullify(&g_grp_ids);
  return 0;
}
int pbGrpIDMgr_getGroupID() { return q_app_id_get(&g_grp_ids); }
int pbGrpIDMgr_getGroupID(int id) { return q_app_id_mark(&g_grp_ids, id); }
int pbGrpIDMgr_restoreGroupID(int id) { return q_app_id_restore(&g_grp_ids, id); }

// ---- defaults ----

int pbGroupDb_createDefault() {
  uint32_t now = q_os_time();
  for (int i = 0; i < Q_PBOOK_DEFAULT_GROUPS; ++i) {
    auto* g = static_cast<tagQPbookDbGrp*>(q_malloc_bzero(sizeof(tagQPbookDbGrp)));
    if (!g) return -1;
    q_sized_strcpy(g->name, _q_strs_get(Q_PBOOK_GROUP0_STRING + i), 17);
    // Taking the lowest free IDs gives the defaults the bottom of the range only if the manager
    // was cleared before. When none is free (-1) the group gets ID 0.
    int id = pbGrpIDMgr_getGroupID();
    g->id = (uint16_t)(id < 0 ? 0 : id);
    g->state = Q_PBOOK_STATE_ADDED;
    g->time = now;
    gList_pbook_group = q_dlist_append(gList_pbook_group, g);
  }
  return 0;
}

int pbIndexDb_createDefault() {
  for (int i = 0; i < Q_PBOOK_INDEX_MAX; ++i) {
    auto* r = static_cast<tagQPbookDbInd*>(q_malloc(sizeof(tagQPbookDbInd)));
    if (!r) return -1;
    // Record i carries key i, which puts the list in short-key order. All three fields are set, so
    // the memory need not be zeroed.
    r->slot = Q_PBOOK_FREE_SLOT;
    r->key = (uint16_t)i;
    r->addr_id = Q_PBOOK_NO_KEY;
    gList_pbook_index = q_dlist_append(gList_pbook_index, r);
  }
  return 0;
}

// ---- loads ----

int pbAddressDb_loadFile(const char* path) {
  if (!pool(&g_base_pool, kBaseBody)) return -1;
  int got = 0;
  if (q_app_store_load(path, kBaseMagic, g_base_pool, kBaseBody, kBaseMismatch, &got) != 0) return -1;
  // Only records lying wholly inside the bytes read are taken. With got = 1,000, records 0 and 1
  // end at 344 and 688 and pass; record 2 would end at 1,032 and stops the loop.
  for (int i = 0; i < Q_PBOOK_ENTRY_MAX && (i + 1) * Q_PBOOK_BASE_SIZE <= got; ++i) {
    const uint8_t* rec = g_base_pool + i * Q_PBOOK_BASE_SIZE;
    // an unused record is all zero; an entry whose name is empty is still
    // an entry, and the entries behind it are loaded too
    if (all_zero(rec, Q_PBOOK_BASE_SIZE)) continue;
    auto* r = static_cast<tagQPbookDbBase*>(q_malloc(sizeof(tagQPbookDbBase)));
    if (!r) break;   // keep what was loaded
    q_app_pbook_base_decode(rec, r);
    gList_pbook_address = q_dlist_append(gList_pbook_address, r);
    // Marked as each entry comes in; the group loader instead leaves the marking of loaded groups
    // to its caller.
    pbAddrIDMgr_getAddrID(r->addr_id);
  }
  return 0;
}

int pbGroupDb_loadFile(const char* path) {
  if (!pool(&g_grp_pool, kGrpBody)) return -1;
  int got = 0;
  // A missing file gets -3 without asking the store loader. The codes only choose the message, as
  // every nonzero result leads to the same defaults below.
  int r = q_io_com_is_file(path) ? q_app_store_load(path, kGrpMagic, g_grp_pool, kGrpBody, kGrpMismatch, &got) : -3;
  if (r == -3) vx::printf("*** Phone Book Group Fs Db does not exist***\n");
  else if (r == -1) vx::printf("*** Phone Book Group Fs Db File seek Error***\n");
  if (r != 0) {
    // The list and the IDs are cleared first, or the defaults would be appended behind earlier
    // groups and take higher IDs. The save writes the current language's file, which need not be
    // path. The answer is 0 even if that save fails.
    free_list(&gList_pbook_group);
    pbGrpIDMgr_nullifyGroupID();
    pbGroupDb_createDefault();
    if (pbGroupDb_saveFile() != 0) q_assert_text("pbGroupDb_saveFile() == 0");
    return 0;
  }
  for (int i = 0; i < Q_PBOOK_GROUP_MAX && (i + 1) * Q_PBOOK_GRP_SIZE <= got; ++i) {
    const uint8_t* rec = g_grp_pool + i * Q_PBOOK_GRP_SIZE;
    // A save packs the groups from the front of a zeroed pool, so the first empty name marks the
    // end of the used records.
    if (rec[0] == 0) break;
    auto* g = static_cast<tagQPbookDbGrp*>(q_malloc(sizeof(tagQPbookDbGrp)));
    if (!g) break;
    q_app_pbook_grp_decode(rec, g);
    gList_pbook_group = q_dlist_append(gList_pbook_group, g);
  }
  return 0;
}

int pbIndexDb_loadFile(const char* path) {
  if (!pool(&g_ind_pool, kIndBody)) return -1;
  int got = 0;
  int r = q_app_store_load(path, kIndMagic, g_ind_pool, kIndBody, kIndMismatch, &got);
  // Only -2 rebuilds the index and its file; other failures leave the list untouched. Both answer
  // -1, so a caller tells them apart by whether the list holds records.
  if (r == -2) {
    free_list(&gList_pbook_index);
    pbIndexDb_createDefault();
    if (pbIndexDb_saveFile() != 0) q_assert_text("pbIndexDb_saveFile() == 0");
    return -1;
  }
  if (r != 0) return -1;
  for (int i = 0; i < Q_PBOOK_INDEX_MAX; ++i) {
    auto* x = static_cast<tagQPbookDbInd*>(q_malloc(sizeof(tagQPbookDbInd)));
    if (!x) return -1;
    // With got = 804, records 0 to 99 are decoded (the last ends at 800) and keys 100 to 999 are
    // made free.
    if ((i + 1) * Q_PBOOK_IND_SIZE <= got) {
      q_app_pbook_ind_decode(g_ind_pool + i * Q_PBOOK_IND_SIZE, x);
    } else {
      // a file cut short: the short keys it lacks are free
      *x = tagQPbookDbInd{Q_PBOOK_FREE_SLOT, (uint16_t)i, Q_PBOOK_NO_KEY};
    }
    gList_pbook_index = q_dlist_append(gList_pbook_index, x);
  }
  return 0;
}

// ---- saves ----

int pbAddressDb_saveFile() {
  if (!pool(&g_base_pool, kBaseBody)) return -1;
  // Records behind the end of the list must be all zero, which the loader takes as unused. Without
  // this, after a deletion that leaves three entries, the old fourth record at offset 1,032 could
  // be saved again and come back at the next load.
  std::memset(g_base_pool, 0, kBaseBody);
  int i = 0;
  for (tagQDlist* n = gList_pbook_address; n && i < Q_PBOOK_ENTRY_MAX; n = n->next, ++i)
    q_app_pbook_base_encode(static_cast<tagQPbookDbBase*>(n->data), g_base_pool + i * Q_PBOOK_BASE_SIZE);
  return q_app_store_save(Q_PBOOK_BASE_FILE, kBaseMagic, g_base_pool, kBaseBody);
}

int pbGroupDb_saveFile() {
  if (!pool(&g_grp_pool, kGrpBody)) return -1;
  std::memset(g_grp_pool, 0, kGrpBody);
  if (gList_pbook_group) {
    // first points into the list, so the new name changes the group in memory as well as in the
    // file. The copies in the entries stay as they are until _q_app_pbook_set_address_group runs.
    auto* first = static_cast<tagQPbookDbGrp*>(gList_pbook_group->data);
    q_sized_strcpy(first->name, _q_strs_get(Q_PBOOK_GROUP0_STRING), 17);
  }
  int i = 0;
  for (tagQDlist* n = gList_pbook_group; n && i < Q_PBOOK_GROUP_MAX; n = n->next, ++i)
    q_app_pbook_grp_encode(static_cast<tagQPbookDbGrp*>(n->data), g_grp_pool + i * Q_PBOOK_GRP_SIZE);
  // the header's free bytes count the group saves over all languages, so
  // that the start-up finds the groups last saved whatever the language
  uint32_t stamp = 0;
  // The highest stamp of all eleven files plus one goes into the new file: with stamps 3, 7 and 0,
  // the save gets 8.
  for (const char* f : kGroupFiles) {
    uint32_t s = q_app_store_stamp(f);
    if (s > stamp) stamp = s;
  }
  return q_app_store_save(kGroupFiles[current_language()], kGrpMagic, g_grp_pool, kGrpBody, stamp + 1);
}

int pbIndexDb_saveFile() {
  if (!pool(&g_ind_pool, kIndBody)) return -1;
  std::memset(g_ind_pool, 0, kIndBody);
  int i = 0;
  for (tagQDlist* n = gList_pbook_index; n && i < Q_PBOOK_INDEX_MAX; n = n->next, ++i)
    q_app_pbook_ind_encode(static_cast<tagQPbookDbInd*>(n->data), g_ind_pool + i * Q_PBOOK_IND_SIZE);
  return q_app_store_save(Q_PBOOK_IND_FILE, kIndMagic, g_ind_pool, kIndBody);
}

// ---- start-up ----

int _q_app_pbook_load_group() {
  // The language is read once and kept until q_app_pbook_fs_open or the power-on reset puts -1
  // back. The value is not brought into range as in current_language(), so it is checked before it
  // indexes kGroupFiles.
  if (g_group_language < 0) g_group_language = ZnFl::language();
  if (g_group_language < 0 || g_group_language >= Q_PBOOK_LANGUAGES) {
    q_assert_text("language >= 0");
    return -1;
  }
  int lang = g_group_language;
  // a language changed without a group save since: the groups saved last
  // are the user's, whichever language's file holds them
  int from = lang;
  // Recovery comes before the stamp is read, so the stamp is that of the file to be loaded. The
  // start-up language's file is the one to beat, and an equal stamp does not replace it. With
  // stamp 4 for language 1 at start-up and stamp 6 for languages 0 and 3, language 0 is taken.
  uint32_t best = q_app_store_recover(kGroupFiles[lang], kGrpMagic, kGrpBody) ? q_app_store_stamp(kGroupFiles[lang]) : 0;
  for (int l = 0; l < Q_PBOOK_LANGUAGES; ++l) {
    if (l == lang || !q_app_store_recover(kGroupFiles[l], kGrpMagic, kGrpBody)) continue;
    uint32_t s = q_app_store_stamp(kGroupFiles[l]);
    if (s > best) {
      best = s;
      from = l;
    }
  }
  q_trace("\n##Line %d : pbook_file[1][%d] = %s\n", __LINE__, lang, kGroupFiles[from]);
  free_list(&gList_pbook_group);
  pbGrpIDMgr_nullifyGroupID();
  int ret = pbGroupDb_loadFile(kGroupFiles[from]);
  q_trace("\n##Line %d : ret = %d", __LINE__, ret);
  if (ret != 0) {
    q_assert_text("ret == 0");
    return -1;
  }
  // Groups read from a file have no marks yet, and without them a new group could be given an ID
  // in use. Defaults took theirs when they were made, and marking them again changes nothing.
  pbGrpIDMgr_initializeGroupID(gList_pbook_group);
  // The copy saved for the current language gets a higher stamp than the file it came from, so the
  // next start-up in that language prefers it.
  if (from != lang) pbGroupDb_saveFile();
  return 0;
}

int _q_app_pbook_set_address_group() {
  for (tagQDlist* a = gList_pbook_address; a; a = a->next) {
    auto* e = static_cast<tagQPbookDbBase*>(a->data);
    for (tagQDlist* g = gList_pbook_group; g; g = g->next) {
      auto* grp = static_cast<tagQPbookDbGrp*>(g->data);
      // An entry whose ID matches no group keeps the name it had. The search does not stop at a
      // match, so of two groups with the same ID the later one gives the name.
      if (grp->id == e->group_id) std::memcpy(e->group_name, grp->name, sizeof e->group_name);
    }
  }
  return 0;
}

int _q_app_mirel_init_addrID() {
  // Clearing first frees the IDs of entries that the replaced store no longer holds.
  pbAddrIDMgr_nullifyAddrID();
  return pbAddrIDMgr_initializeAddrID(gList_pbook_address);
}

int _q_app_mirel_init_grpID() {
  pbGrpIDMgr_nullifyGroupID();
  return pbGrpIDMgr_initializeGroupID(gList_pbook_group);
}

int q_app_pbook_fs_open() {
  // Lets the group load below take the screen language anew.
  g_group_language = -1;
  pbAddressDb_initialize();
  pbGroupDb_initialize();
  pbIndexDb_initialize();
  // The group list is not emptied here, as _q_app_pbook_load_group does that itself just before
  // loading.
  free_list(&gList_pbook_index);
  free_list(&gList_pbook_address);
  pbAddrIDMgr_nullifyAddrID();
  // short-key index
  if (!q_app_store_recover(Q_PBOOK_IND_FILE, kIndMagic, kIndBody)) {
    pbIndexDb_createDefault();
    if (pbIndexDb_saveFile() != 0) q_assert_text("pbIndexDb_saveFile() == 0");
  } else if (pbIndexDb_loadFile(Q_PBOOK_IND_FILE) != 0 && !gList_pbook_index) {
    // Reached only when the load failed and left no records. A load that rebuilt the default index
    // also answers -1, but its list is filled and serves as it is.
    q_assert_text("pbIndexDb_loadFile() == 0");
  }
  // entries
  if (q_app_store_recover(Q_PBOOK_BASE_FILE, kBaseMagic, kBaseBody) && pbAddressDb_loadFile(Q_PBOOK_BASE_FILE) != 0) {
    // A failed load drops any entries and marks, so the phonebook starts empty; the file is not
    // rewritten here. A store that cannot be recovered skips the load and also leaves the list
    // empty, without the assert.
    q_assert_text("pbAddressDb_loadFile() == 0");
    free_list(&gList_pbook_address);
    pbAddrIDMgr_nullifyAddrID();
  }
  pbAddrIDMgr_initializeAddrID(gList_pbook_address);
  // groups
  _q_app_pbook_load_group();
  _q_app_pbook_set_address_group();
  return 0;
}

void q_app_pbook_db_power_on_reset() {
  // The pools stay allocated; the next q_app_pbook_fs_open zeroes them before use.
  free_list(&gList_pbook_address);
  free_list(&gList_pbook_group);
  free_list(&gList_pbook_index);
  q_app_id_nullify(&g_addr_ids);
  q_app_id_nullify(&g_grp_ids);
  g_group_language = -1;
}
