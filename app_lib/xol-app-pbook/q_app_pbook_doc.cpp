// The phonebook's reads, writes, deletions, search rules and orders.
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app_lib/xol-app-pbook/q_app_store.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/util/q_strings.h"
#include "common/common-txtdb/q_strs.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// Upper bound for scanning a search key. The number rule's buffer is sized from it, so the two
// must grow together.
constexpr size_t kTextMax = 1024;

// The list nodes carry untyped data, so these three casts are only right for a node of the
// matching list; nothing checks it at run time.
tagQPbookDbBase* entry_of(tagQDlist* n) { return static_cast<tagQPbookDbBase*>(n->data); }
tagQPbookDbGrp* group_of(tagQDlist* n) { return static_cast<tagQPbookDbGrp*>(n->data); }
tagQPbookDbInd* index_of(tagQDlist* n) { return static_cast<tagQPbookDbInd*>(n->data); }

// Separates the two kinds of write: a record in one of these states overwrites a stored one, any
// other state appends a new record with a fresh ID.
bool stored_state(uint16_t s) {
  return s == Q_PBOOK_STATE_ADDED || s == Q_PBOOK_STATE_CHANGED || s == Q_PBOOK_STATE_STORED;
}

// A byte copy, which suits records that hold their text in arrays of their own. Null when memory
// runs out; otherwise the caller owns the copy and releases it with q_free.
template <typename T>
T* copy_of(const T* r) {
  T* c = static_cast<T*>(q_malloc(sizeof(T)));
  if (c) std::memcpy(c, r, sizeof(T));
  return c;
}

tagQDlist* find_entry(int addr_id) {
  for (tagQDlist* n = gList_pbook_address; n; n = n->next)
    if (entry_of(n)->addr_id == addr_id) return n;
  return nullptr;
}

// Takes the address of the head so that it can null it afterwards. The records go first, because
// the walk to them still needs the nodes.
void free_list(tagQDlist** list) {
  for (tagQDlist* n = *list; n; n = n->next) q_free(n->data);
  q_dlist_free_all(*list);
  *list = nullptr;
}

size_t bounded_len(const char* s, size_t cap) { return strnlen(s, cap); }

// The short key's value as the key text gives it.
long key_value(const char* key) { return key ? std::strtol(key, nullptr, 10) : -1; }

// Index record `key` back to free, in memory only.
void free_index_record(int key) {
  // A short-key record sits at the list position equal to its key, so key 12 is found as the 12th
  // node counting from 0. Whatever changes the index list must keep that.
  tagQDlist* n = q_dlist_get_nth(gList_pbook_index, (uint32_t)key);
  if (!n) return;
  tagQPbookDbInd* r = index_of(n);
  r->slot = Q_PBOOK_FREE_SLOT;
  r->key = (uint16_t)key;
  r->addr_id = Q_PBOOK_NO_KEY;
}

// Strips blanks at both ends in the caller's buffer: "  Bob " becomes "Bob". A text of blanks only
// is already empty after the first loop, so the second finds nothing to skip.
void trim(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
  size_t i = 0;
  while (s[i] == ' ') ++i;
  // The extra byte moves the terminator along with the text; memmove is needed because the two
  // ranges overlap.
  if (i) std::memmove(s, s + i, n - i + 1);
}

// Removes the entry node: its ID freed, the node and the record freed.
void drop_entry(tagQDlist* n) {
  // Leaves saving to the caller and does not touch the short-key index. The ID is read from the
  // record, so the record must be freed last.
  tagQPbookDbBase* e = entry_of(n);
  pbAddrIDMgr_restoreAddrID(e->addr_id);
  gList_pbook_address = q_dlist_rm_link(gList_pbook_address, n);
  q_free(e);
}
}  // namespace

// ---- rules and orders ----

int _q_app_pbook_comp_name_func(const char* key, const tagQPbookDbBase* entry) {
  // A name may fill its whole field without a terminator, so its length is bounded by the field
  // size.
  size_t k = bounded_len(key, kTextMax), n = bounded_len(entry->name, sizeof entry->name);
  // Written as a sum because the lengths are unsigned: with a 5-byte key and a 3-byte name, n - k
  // would wrap to a huge value, while 3 >= 0 + 5 ends the loop at once. An empty key matches at
  // the first position. The comparison is case-sensitive.
  for (size_t i = 0; n >= i + k; ++i)
    if (std::memcmp(entry->name + i, key, k) == 0) return 0;
  return 1;
}

// The place of the star picks the mode: "12*" matches numbers that begin with 12, "*12" those that
// end with it, "12" and "*12*" those that contain it. The entry is modified, since each number's
// result goes into its match flag.
int _q_app_pbook_comp_num_func(const char* key, tagQPbookDbBase* entry) {
  char k[kTextMax + 3];
  size_t len = bounded_len(key, kTextMax);
  bool head = len > 0 && key[0] == '*', tail = len > 0 && key[len - 1] == '*';
  enum { kPrefix, kSuffix, kContains } mode = kContains;
  const char* body = key;
  size_t blen = len;
  if (!head && !tail) {
    mode = kContains;   // a plain key is taken as "*key*"
  } else if (tail && !head) {
    mode = kPrefix;
    blen = len - 1;
  } else if (head && !tail) {
    mode = kSuffix;
    body = key + 1;
    blen = len - 1;
  } else {
    mode = kContains;
    body = key + 1;
    // A lone "*" is both head and tail with length 1, so the body is empty and then every number
    // slot hits, unused ones included.
    blen = len >= 2 ? len - 2 : 0;
  }
  std::memcpy(k, body, blen);
  k[blen] = 0;
  // The entry is usually the stored record and may still carry the flags of an earlier search.
  for (uint32_t& f : entry->match) f = 0;
  bool any = false;
  // Does not stop at the first hit, because the caller needs the flags of all the numbers and not
  // just the verdict.
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) {
    const char* num = entry->num[i];
    size_t m = bounded_len(num, sizeof entry->num[i]);
    bool hit = false;
    if (mode == kPrefix) hit = m >= blen && std::memcmp(num, k, blen) == 0;
    else if (mode == kSuffix) hit = m >= blen && std::memcmp(num + m - blen, k, blen) == 0;
    else {
      for (size_t j = 0; !hit && m >= j + blen; ++j) hit = std::memcmp(num + j, k, blen) == 0;
    }
    if (hit) {
      entry->match[i] = 1;
      any = true;
    }
  }
  return any ? 0 : 1;
}

int _q_app_pbook_comp_grp_func(const char* key, const tagQPbookDbBase* entry) {
  // One byte longer than the field and zeroed, so the copy is terminated even when the group name
  // fills the field.
  char name[sizeof entry->group_name + 1] = {};
  std::memcpy(name, entry->group_name, sizeof entry->group_name);
  return q_strncmp(key, name, (int)kTextMax) == 0 ? 0 : 1;
}

// Bytes are compared unsigned, so those above 0x7F come after ASCII. It never returns 0: "Bo" and
// "Bob" agree over two bytes and give 1 whichever comes first. That fits ordered insertion, but
// not a sort that needs a consistent ordering, such as std::sort.
int _q_app_pbook_doc_name_sort_func(const void* a, const void* b) {
  const auto* x = static_cast<const tagQPbookDbBase*>(a);
  const auto* y = static_cast<const tagQPbookDbBase*>(b);
  size_t n = std::min(bounded_len(x->name, sizeof x->name), bounded_len(y->name, sizeof y->name));
  for (size_t i = 0; i < n; ++i) {
    uint8_t p = (uint8_t)x->name[i], q = (uint8_t)y->name[i];
    if (p != q) return p < q ? -1 : 1;
  }
  return 1;   // equal over the shorter name: the later one goes after
}

// A larger time yields -1 and so goes ahead: a new entry saved at 200 is placed before a stored
// one saved at 100.
int _q_app_pbook_doc_time_sort_func(const void* a, const void* b) {
  int32_t x = (int32_t)static_cast<const tagQPbookDbBase*>(a)->save_time;
  int32_t y = (int32_t)static_cast<const tagQPbookDbBase*>(b)->save_time;
  if (x == y) return 0;   // the later inserted goes first
  return x > y ? -1 : 1;
}

tagQDlist* duplicateSortedAddrList(int order) {
  tagQDlist* out = nullptr;
  for (tagQDlist* n = gList_pbook_address; n; n = n->next) {
    tagQPbookDbBase* c = copy_of(entry_of(n));
    // When memory runs out, the copies made so far are still returned as a valid list.
    if (!c) break;
    out = q_dlist_insert_sort(out, c, order == 0 ? _q_app_pbook_doc_name_sort_func : _q_app_pbook_doc_time_sort_func);
  }
  return out;
}

tagQDlist* duplicateGroupList() {
  tagQDlist* out = nullptr;
  for (tagQDlist* n = gList_pbook_group; n; n = n->next) {
    tagQPbookDbGrp* c = copy_of(group_of(n));
    if (!c) break;
    out = q_dlist_append(out, c);
  }
  return out;
}

// ---- reading ----

tagQDlist* q_app_pbook_doc_read(int cmd, int where, const char* key, int* count) {
  // Must run before the switch. An empty key thereby brings `where` into play, which the name,
  // number and group searches otherwise ignore.
  if (key && key[0] == 0 && cmd != Q_APP_PB_FIND_SHORTKEY && cmd != Q_APP_PB_FIND_ALL_TIME) cmd = Q_APP_PB_FIND_ALL_NAME;
  tagQDlist* out = nullptr;
  int found = 0;
  // An entry that cannot be copied is left out and not counted; the search goes on.
  auto add_sorted = [&](tagQPbookDbBase* e) {
    tagQPbookDbBase* c = copy_of(e);
    if (!c) return;
    out = q_dlist_insert_sort(out, c, _q_app_pbook_doc_name_sort_func);
    ++found;
  };
  // Returns the copy, so that the short-key listing can still write into it after it is appended.
  auto add = [&](tagQPbookDbBase* e) {
    tagQPbookDbBase* c = copy_of(e);
    if (!c) return c;
    out = q_dlist_append(out, c);
    ++found;
    return c;
  };
  switch (cmd) {
    case Q_APP_PB_FIND_SHORTKEY:
      // Walking the index instead of the entries gives the short-key order. An entry with keys 3
      // and 8 is listed twice, as separate copies.
      for (tagQDlist* n = gList_pbook_index; n; n = n->next) {
        tagQPbookDbInd* x = index_of(n);
        if (x->slot == Q_PBOOK_FREE_SLOT) continue;
        tagQDlist* e = find_entry(x->addr_id);
        if (!e) continue;
        tagQPbookDbBase* c = add(entry_of(e));
        // Only the copy learns which of the entry's key slots this row stands for; the stored
        // entry stays as it is.
        if (c) c->key_slot = x->slot;
      }
      // Leaves before the count is stored, as the group and call-key searches also do, so the
      // caller's *count keeps its old value.
      return out;
    case Q_APP_PB_FIND_NAME:
      if (!q_assert(key)) return nullptr;
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_name_func(key, entry_of(n)) == 0) add_sorted(entry_of(n));
      break;
    case Q_APP_PB_FIND_NUMBER:
      if (!q_assert(key)) return nullptr;
      // The rule sets the match flags in the stored entry before add copies it, so each result
      // shows which of its numbers matched.
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_num_func(key, entry_of(n)) == 0) add(entry_of(n));
      break;
    case Q_APP_PB_FIND_GROUP:
      if (!q_assert(key)) return nullptr;
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_grp_func(key, entry_of(n)) == 0) add_sorted(entry_of(n));
      return out;
    case Q_APP_PB_FIND_ALL_TIME:
    case Q_APP_PB_FIND_ALL_NAME:
      if (where == Q_APP_PBOOK_DB_BASE) {
        out = duplicateSortedAddrList(cmd == Q_APP_PB_FIND_ALL_NAME ? 0 : 1);
        found = (int)q_dlist_get_length(gList_pbook_address);
      } else if (where == Q_APP_PBOOK_DB_GROUP) {
        out = duplicateGroupList();
        found = (int)q_dlist_get_length(gList_pbook_group);
      } else {
        q_assert_text("where");
        return nullptr;
      }
      break;
    case Q_APP_PB_FIND_CALL_KEY: {
      long v = key_value(key);
      for (tagQDlist* n = gList_pbook_address; n; n = n->next) {
        tagQPbookDbBase* e = entry_of(n);
        for (uint16_t k : e->short_key) {
          // Read as signed, a slot holding 0xFFFF counts as -1, which is also the value a null key
          // yields.
          if ((int16_t)k == v) {
            add(e);
            // One copy per entry is enough, even if two of its slots hold the same key.
            break;
          }
        }
      }
      return out;
    }
    default:
      q_assert_text("cmd");
      return nullptr;
  }
  if (count) *count = found;
  return out;
}

// Serves entry and group lists alike. The head is passed by value, so the caller's own pointer is
// not cleared and must not be used afterwards.
int q_app_pbook_doc_free_data(tagQDlist* list) {
  free_list(&list);
  return 0;
}

int q_app_pbook_doc_query(int cmd, char* key) {
  switch (cmd) {
    case Q_APP_PB_FIND_SHORTKEY:
    case Q_APP_PB_FIND_CALL_KEY: {
      long v = key_value(key);
      // The range test comes before the cast: -1 as an unsigned position would be a huge number.
      // Only the index is consulted here, not the entries.
      if (v < 0 || v >= Q_PBOOK_INDEX_MAX) return 0;
      tagQDlist* n = q_dlist_get_nth(gList_pbook_index, (uint32_t)v);
      return n && index_of(n)->slot != Q_PBOOK_FREE_SLOT ? 1 : 0;
    }
    case Q_APP_PB_FIND_NAME:
      if (!q_assert(key)) return 0;
      // The key must be a writable buffer. If it held only blanks it is now empty and matches the
      // first entry there is.
      trim(key);
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_name_func(key, entry_of(n)) == 0) return 1;
      return 0;
    case Q_APP_PB_FIND_NUMBER: {
      if (!q_assert(key)) return 0;
      // No early return: running the rule over the whole list leaves the match flags of every
      // entry set for this key.
      int hit = 0;
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_num_func(key, entry_of(n)) == 0) hit = 1;
      return hit;
    }
    case Q_APP_PB_FIND_GROUP:
      if (!q_assert(key)) return 0;
      for (tagQDlist* n = gList_pbook_address; n; n = n->next)
        if (_q_app_pbook_comp_grp_func(key, entry_of(n)) == 0) return 1;
      return 0;
    // Looks in the group list itself, so a group without entries is found too, unlike
    // Q_APP_PB_FIND_GROUP, which tests the names held in entries.
    case Q_APP_PB_FIND_INVALID:
      if (!q_assert(key)) return 0;
      for (tagQDlist* n = gList_pbook_group; n; n = n->next) {
        char name[sizeof group_of(n)->name + 1] = {};
        std::memcpy(name, group_of(n)->name, sizeof group_of(n)->name);
        if (q_strncmp(key, name, (int)kTextMax) == 0) return 1;
      }
      return 0;
    default:
      q_assert_text("cmd");
      return -1;
  }
}

int q_app_pbook_doc_get_len(int where) {
  switch (where) {
    case Q_APP_PBOOK_DB_BASE: return (int)q_dlist_get_length(gList_pbook_address);
    case Q_APP_PBOOK_DB_INDEX: {
      // The index list holds free records as well, so its length would not tell how many keys are
      // in use.
      int used = 0;
      for (tagQDlist* n = gList_pbook_index; n; n = n->next)
        if (index_of(n)->slot != Q_PBOOK_FREE_SLOT) ++used;
      return used;
    }
    case Q_APP_PBOOK_DB_GROUP: return (int)q_dlist_get_length(gList_pbook_group);
    // These two values are answered without an assertion, unlike other unknown ones.
    case 3:
    case 4: return -1;
    default:
      q_assert_text("where");
      return -1;
  }
}

int q_app_pbook_doc_get_index(uint16_t* out, int) {
  if (!q_assert(out)) return -1;
  // At most four values are written, whatever the second argument is, so out needs room for four.
  // Places beyond the free keys found keep the caller's contents.
  int i = 0;
  for (tagQDlist* n = gList_pbook_index; n && i < 4; n = n->next)
    if (index_of(n)->slot == Q_PBOOK_FREE_SLOT) out[i++] = index_of(n)->key;
  // Relies on the caller's filling: with no free key, out[0] is still 0xFFFF, which is no short
  // key, and the result is -1.
  return out[0] < Q_PBOOK_INDEX_MAX ? 0 : -1;
}

// ---- writing ----

int q_app_pbook_doc_write(int where, void* record) {
  if (!record) {
    q_assert_text("data");
    return -1;
  }
  switch (where) {
    case Q_APP_PBOOK_DB_BASE: return _q_app_pbook_base_write(static_cast<tagQPbookDbBase*>(record));
    case Q_APP_PBOOK_DB_INDEX: return _q_app_pbook_index_write(static_cast<tagQPbookDbInd*>(record));
    case Q_APP_PBOOK_DB_GROUP: {
      // The group's ID doubles as its position in the list, so an update reaches the group at
      // position g->id.
      auto* g = static_cast<tagQPbookDbGrp*>(record);
      return _q_app_pbook_group_write(g, g->id);
    }
    default:
      q_assert_text("where");
      return -1;
  }
}

// Updates the entry with the same address ID or appends a new one, depending on the record's
// state. After an update the caller must write the index records of the new short keys itself, and
// only after this call, because the entry's old keys are freed here. If an entry keeps key 12,
// record 12 is freed now and has to be written again.
int _q_app_pbook_base_write(tagQPbookDbBase* entry) {
  if (!q_assert(entry)) return -1;
  if (stored_state(entry->state)) {
    tagQDlist* n = find_entry(entry->addr_id);
    if (!n) {
      q_assert_text("no entry of that address ID");
      return -1;
    }
    tagQPbookDbBase* s = entry_of(n);
    // Copied field by field, so that the stored address ID, match flags and key slot survive.
    std::memcpy(s->name, entry->name, sizeof s->name);
    std::memcpy(s->email, entry->email, sizeof s->email);
    std::memcpy(s->memo, entry->memo, sizeof s->memo);
    std::memcpy(s->num, entry->num, sizeof s->num);
    s->save_time = entry->save_time;
    std::memcpy(s->group_name, entry->group_name, sizeof s->group_name);
    s->group_id = entry->group_id;
    s->state = Q_PBOOK_STATE_CHANGED;
    bool had_key = false;
    // Must precede the copy of the new keys further down, which overwrites the only note of which
    // index records belonged to this entry.
    for (uint16_t& k : s->short_key) {
      if (k < Q_PBOOK_INDEX_MAX) {
        free_index_record(k);
        had_key = true;
      }
    }
    int keys_ok = had_key ? pbIndexDb_saveFile() : 0;
    std::memcpy(s->short_key, entry->short_key, sizeof s->short_key);
    int saved = pbAddressDb_saveFile();
    // Both saves have been tried by now. On -1 the change is nevertheless in memory.
    return saved == 0 && keys_ok == 0 ? s->addr_id : -1;
  }
  if (q_dlist_get_length(gList_pbook_address) >= (uint32_t)Q_PBOOK_ENTRY_MAX) return -1;
  int id = pbAddrIDMgr_getAddrID();
  if (id < 0) return -1;
  tagQPbookDbBase* c = copy_of(entry);
  if (!c) {
    // Hands the ID back, or it would stay taken with no entry using it.
    pbAddrIDMgr_restoreAddrID(id);
    return -1;
  }
  c->addr_id = (uint16_t)id;
  c->state = Q_PBOOK_STATE_ADDED;
  // The caller's record learns its new ID too; the list keeps its own copy, so the caller still
  // owns the one passed in.
  entry->addr_id = (uint16_t)id;
  gList_pbook_address = q_dlist_append(gList_pbook_address, c);
  return pbAddressDb_saveFile() == 0 ? id : -1;
}

int _q_app_pbook_group_write(tagQPbookDbGrp* group, int position) {
  if (!q_assert(group)) return -1;
  if (stored_state(group->state)) {
    // A negative position is caught before the cast to unsigned.
    tagQDlist* n = position >= 0 ? q_dlist_get_nth(gList_pbook_group, (uint32_t)position) : nullptr;
    if (!n) return -1;
    tagQPbookDbGrp* s = group_of(n);
    // Kept before the overwrite, since the entries are still tied to the group by the old ID.
    int old_id = s->id;
    std::memcpy(s->name, group->name, sizeof s->name);
    s->time = group->time;
    s->id = group->id;
    s->state = Q_PBOOK_STATE_CHANGED;
    char name[sizeof s->name + 1] = {};
    std::memcpy(name, s->name, sizeof s->name);
    // Entries hold their own copy of the group's name and ID, so a changed group has to be carried
    // into them. This also saves the entry store.
    int entries = _q_app_pbook_group_rename_by_id(old_id, s->id, name);
    int groups = pbGroupDb_saveFile();
    return entries == 0 && groups == 0 ? 0 : -1;
  }
  if (q_dlist_get_length(gList_pbook_group) >= (uint32_t)Q_PBOOK_GROUP_MAX) return -1;
  int id = pbGrpIDMgr_getGroupID();
  if (id < 0) return -1;
  tagQPbookDbGrp* c = copy_of(group);
  if (!c) {
    pbGrpIDMgr_restoreGroupID(id);
    return -1;
  }
  c->id = (uint16_t)id;
  c->state = Q_PBOOK_STATE_ADDED;
  // A new group gets the current time here; the time in the caller's record is not used, and its
  // ID is not written back.
  c->time = q_os_time();
  gList_pbook_group = q_dlist_append(gList_pbook_group, c);
  return pbGroupDb_saveFile() == 0 ? 0 : -1;
}

int _q_app_pbook_index_write(const tagQPbookDbInd* record) {
  if (!q_assert(record)) return -1;
  // The bound is checked first, so a key outside the range never reaches the lookup.
  tagQDlist* n = record->key < Q_PBOOK_INDEX_MAX ? q_dlist_get_nth(gList_pbook_index, record->key) : nullptr;
  if (!n) {
    q_assert_text("key < 1000");
    return -1;
  }
  *index_of(n) = *record;
  return pbIndexDb_saveFile();
}

// Moves the entries of one group to another ID and name. Besides group updates it serves group
// deletion, which sends entries to group 0. The store is saved even if no entry was concerned.
int _q_app_pbook_group_rename_by_id(int old_id, int new_id, const char* name) {
  for (tagQDlist* n = gList_pbook_address; n; n = n->next) {
    tagQPbookDbBase* e = entry_of(n);
    if (e->group_id != old_id) continue;
    // Clears the field first, so that nothing of a longer old name stays behind the new one.
    std::memset(e->group_name, 0, sizeof e->group_name);
    q_sized_strcpy(e->group_name, name ? name : "", (int)sizeof e->group_name);
    e->group_id = (uint16_t)new_id;
  }
  return pbAddressDb_saveFile();
}

// Replaces the stored record as a whole, including state, match flags and short keys, and leaves
// the index alone. An unknown address ID changes nothing, yet the store is still saved and that
// result returned.
int saveAddr_fromSpnum(const tagQPbookDbBase* entry) {
  if (!q_assert(entry)) return -1;
  tagQDlist* n = find_entry(entry->addr_id);
  if (n) std::memcpy(entry_of(n), entry, sizeof *entry);
  return pbAddressDb_saveFile();
}

int q_app_pbook_save_record_from_index(const tagQPbookDbBase* entry) { return saveAddr_fromSpnum(entry); }

// ---- deleting ----

int q_app_pbook_doc_delete(int where, void* item) {
  switch (where) {
    case Q_APP_PBOOK_DB_BASE:
      if (!q_assert(item)) return -1;
      q_app_pbook_delete_address(static_cast<tagQPbookDbBase*>(item));
      return 0;
    case Q_APP_PBOOK_DB_INDEX: {
      // The key travels in the pointer value itself and must not be dereferenced. Key 0 arrives as
      // a null pointer and is valid, hence the missing null assertion.
      intptr_t key = reinterpret_cast<intptr_t>(item);
      if (key < 0 || key >= Q_PBOOK_INDEX_MAX) {
        q_assert_text("key < 1000");
        return -1;
      }
      q_app_pbook_delete_index((int)key);
      return 0;
    }
    case Q_APP_PBOOK_DB_GROUP:
      if (!q_assert(item)) return -1;
      q_app_pbook_delete_group(static_cast<tagQPbookDbGrp*>(item)->id);
      return 0;
    default:
      q_assert_text("where");
      return -1;
  }
}

// Only the address ID of the argument counts, so a copy from a read will do. A missing entry is no
// error. If the argument is the stored record itself, it is gone after the call.
int q_app_pbook_delete_address(const tagQPbookDbBase* entry) {
  if (!q_assert(entry)) return -1;
  tagQDlist* n = find_entry(entry->addr_id);
  if (n) drop_entry(n);
  return pbAddressDb_saveFile();
}

// Frees the index record only; an entry that names this key still holds it in short_key, which the
// caller has to clear.
int q_app_pbook_delete_index(int key) {
  if (key < 0 || key >= Q_PBOOK_INDEX_MAX) return -1;
  free_index_record(key);
  return pbIndexDb_saveFile();
}

// Accepts position 0 as well; it is q_app_pbook_doc_del_group_by_index that refuses it.
int q_app_pbook_delete_group(int position) {
  tagQDlist* n = position >= 0 ? q_dlist_get_nth(gList_pbook_group, (uint32_t)position) : nullptr;
  if (!n) return -1;
  tagQPbookDbGrp* g = group_of(n);
  pbGrpIDMgr_restoreGroupID(g->id);
  gList_pbook_group = q_dlist_rm_link(gList_pbook_group, n);
  // Unlinking removed only the node, so g can still supply the ID here. It must be freed after
  // this call and not before.
  int entries = _q_app_pbook_group_rename_by_id(g->id, 0, _q_strs_get(Q_PBOOK_GROUP0_STRING));
  q_free(g);
  vx::printf("q_app_pbook_delete_group..pbGroupDb_saveFile\n");
  int groups = pbGroupDb_saveFile();
  return entries == 0 && groups == 0 ? 0 : -1;
}

int q_app_pbook_delete_phone_number(const tagQPbookDbBase* entry, const ADDR_RECORD_INFO* info) {
  if (!q_assert(info)) return -1;
  (void)entry;
  tagQDlist* n = find_entry(info->addr_id);
  // The slot comes from outside and indexes num below, so it is checked along with the entry.
  if (!n || info->slot >= (uint32_t)Q_PBOOK_NUMS) return -1;
  tagQPbookDbBase* e = entry_of(n);
  e->num[info->slot][0] = 0;
  int keys = 0;
  // There are fewer key slots than numbers: slots 0 to 3 have a short key, and the fifth number
  // has none.
  if (info->slot < (uint32_t)Q_PBOOK_KEYS && e->short_key[info->slot] < Q_PBOOK_INDEX_MAX) {
    if (q_app_pbook_delete_index(e->short_key[info->slot]) != 0) keys = -1;
    e->short_key[info->slot] = Q_PBOOK_NO_KEY;
  }
  bool left = false;
  // An entry left without any number is removed altogether. After drop_entry, e must not be used.
  for (auto& num : e->num) left = left || num[0] != 0;
  if (!left) drop_entry(n);
  int saved = pbAddressDb_saveFile();
  if (saved != 0) q_assert_text("pbAddressDb_saveFile() == 0");
  return saved == 0 && keys == 0 ? 0 : -1;
}

// Leaves the index without records, so short-key lookups find nothing until the default records
// are created; q_app_pbook_doc_delete_all does that right afterwards.
int q_app_pbook_doc_delete_index() {
  free_list(&gList_pbook_index);
  if (q_app_store_remove(Q_PBOOK_IND_FILE) != 0) {
    q_assert_text("remove kv-pbook-ind.dat");
    return -1;
  }
  return 0;
}

int q_app_pbook_doc_delete_all(int where) {
  switch (where) {
    case Q_APP_PBOOK_DB_BASE:
      // the list goes whether or not a file was there: nothing deleted may
      // come back with the next save
      free_list(&gList_pbook_address);
      // With the list empty no address ID is in use, so the marks are cleared together with it.
      pbAddrIDMgr_nullifyAddrID();
      if (q_app_store_remove(Q_PBOOK_BASE_FILE) != 0) {
        q_assert_text("remove kv-pbook-dat.dat");
        return -1;
      }
      return 0;
    case Q_APP_PBOOK_DB_INDEX:
      if (q_app_pbook_doc_delete_index() != 0) return -1;
      pbIndexDb_createDefault();
      if (pbIndexDb_saveFile() != 0) {
        q_assert_text("pbIndexDb_saveFile() == 0");
        return -1;
      }
      return 0;
    case Q_APP_PBOOK_DB_GROUP: {
      free_list(&gList_pbook_group);
      pbGrpIDMgr_nullifyGroupID();
      // every language's file: none of them may bring the groups back
      int r = 0;
      // Goes on after a failure, so one file that cannot be removed does not keep the others.
      for (int l = 0; l < Q_PBOOK_LANGUAGES; ++l)
        if (q_app_store_remove(q_app_pbook_group_path(l)) != 0) r = -1;
      if (r != 0) q_assert_text("remove the group file");
      return r;
    }
    default:
      return -1;
  }
}

// ---- import ----

namespace {
// Whether the file is a store of that kind: its magic, version and length.
bool whole_store(const char* path, const char* magic, int body) {
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0600);
  if (fd < 0) return false;
  uint8_t h[Q_APP_STORE_HEADER] = {};
  // A file shorter than the header fails on the byte count, before its contents are compared.
  bool ok = q_io_fs_read_up_to(fd, h, sizeof h) == (int)sizeof h && std::memcmp(h, magic, 3) == 0 &&
            h[3] == Q_APP_STORE_VERSION;
  // Seeking to the end (whence 2) gives the file length; -1 stands for a bad header and fails the
  // test below.
  long end = ok ? q_io_fs_lseek(fd, 0, 2) : -1;
  q_io_fs_close(fd);
  // The length is a minimum: a longer file passes, a truncated one does not.
  return ok && end >= Q_APP_STORE_HEADER + body;
}
}  // namespace

// Checks the file, puts the current list aside, loads the new one through the store's global list,
// and then either drops the old list or puts it back. The loaded store is finally saved under its
// own file.
int q_app_pbook_import(int where, const char* path) {
  struct Kind {
    const char* magic;
    int body;
    tagQDlist** list;
  };
  // The order must follow the values of `where`, which index this table.
  const Kind kinds[] = {{"PBv", Q_PBOOK_ENTRY_MAX * Q_PBOOK_BASE_SIZE, &gList_pbook_address},
                        {"PSv", Q_PBOOK_INDEX_MAX * Q_PBOOK_IND_SIZE, &gList_pbook_index},
                        {"PGv", Q_PBOOK_GROUP_MAX * Q_PBOOK_GRP_SIZE, &gList_pbook_group}};
  if (where < 0 || where > 2 || !path || !q_io_com_is_file(path)) return -1;
  const Kind& k = kinds[where];
  if (!whole_store(path, k.magic, k.body)) {
    // set aside, as the loaders do with a wrong file; the store stays whole
    std::string bad = q_app_store_bad_path(path);
    // An earlier set-aside file is removed first to make room for the rename. If the rename fails,
    // the bad file is deleted instead.
    q_io_fs_unlink(bad.c_str());
    if (q_io_fs_rename(path, bad.c_str()) != 0) q_io_fs_unlink(path);
    return -1;
  }
  // the store in use waits aside until the new one has loaded
  tagQDlist* kept = *k.list;
  *k.list = nullptr;
  int r = where == 0 ? pbAddressDb_loadFile(path) : where == 1 ? pbIndexDb_loadFile(path) : pbGroupDb_loadFile(path);
  if (r != 0) {
    // A failed load may have left some records in the list; they are freed before the old list
    // returns.
    free_list(k.list);
    *k.list = kept;
    // The address IDs are set up anew once the old entries are back in the list.
    if (where == 0) _q_app_mirel_init_addrID();
    return -1;
  }
  free_list(&kept);
  int saved;
  if (where == 0) {
    _q_app_mirel_init_addrID();
    saved = pbAddressDb_saveFile();
  } else if (where == 1) {
    saved = pbIndexDb_saveFile();
  } else {
    _q_app_mirel_init_grpID();
    saved = pbGroupDb_saveFile();
    // Entries carry group names of their own, so after the groups are replaced the entries are
    // brought in line and their store is saved as well.
    _q_app_pbook_set_address_group();
    if (pbAddressDb_saveFile() != 0) saved = -1;
  }
  return saved;
}

// ---- the flat interface by record index ----

namespace {
// Offsets of the numbers and their short keys in the 312-byte record. A 33-byte number at 25 ends
// at 58, its key is aligned to 60, and the next number follows at 64. The fifth number has no key.
constexpr int kXNum[Q_PBOOK_NUMS] = {25, 64, 104, 144, 184};
constexpr int kXKey[Q_PBOOK_KEYS] = {60, 100, 140, 180};

// Writes a fixed field of n bytes: at most n - 1 bytes of text and zeros after it, so a 17-byte
// field holds 16 bytes and is always terminated. n must be at least 1.
void xtext(uint8_t* out, const char* s, size_t n) {
  std::memset(out, 0, n);
  std::memcpy(out, s, strnlen(s, n - 1));
}
// The reverse of xtext. An incoming field without a terminator is cut at n - 1 bytes; s must have
// room for n.
void rtext(const uint8_t* in, char* s, size_t n) {
  std::memset(s, 0, n);
  std::memcpy(s, in, strnlen(reinterpret_cast<const char*>(in), n - 1));
}
}  // namespace

int q_app_pbook_doc_get_base_by_index(uint8_t* x, int index) {
  if (!x || index < 0 || index > Q_PBOOK_ENTRY_MAX) {
    q_assert_text("record && index <= 250");
    return -1;
  }
  // The index is a position in the list, not an address ID, so deleting an entry shifts the ones
  // behind it.
  tagQDlist* n = q_dlist_get_nth(gList_pbook_address, (uint32_t)index);
  if (!n) return -1;
  const tagQPbookDbBase* e = entry_of(n);
  // Clears the padding between the fields too, so no leftover bytes of the caller's buffer go out.
  std::memset(x, 0, Q_PBOOK_XBASE_SIZE);
  q_put_be32(x + 0, e->addr_id);
  q_put_be32(x + 4, e->group_id);
  xtext(x + 8, e->name, 17);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) xtext(x + kXNum[i], e->num[i], 33);
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) q_put_be32(x + kXKey[i], e->short_key[i]);
  xtext(x + 217, e->email, 65);
  xtext(x + 282, e->memo, 25);
  q_put_be32(x + 308, e->save_time);
  return 0;
}

int q_app_pbook_doc_set_base_by_index(const uint8_t* x, int index) {
  if (!x || index < 0 || index >= Q_PBOOK_ENTRY_MAX) {
    q_assert_text("record && index < 250");
    return -1;
  }
  tagQPbookDbBase e;
  std::memset(&e, 0, sizeof e);
  e.addr_id = (uint16_t)q_be32(x + 0);
  e.group_id = (uint16_t)q_be32(x + 4);
  rtext(x + 8, e.name, 17);
  for (int i = 0; i < Q_PBOOK_NUMS; ++i) rtext(x + kXNum[i], e.num[i], 33);
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) {
    // Tested at full width before narrowing: 65541 cut to 16 bits would pass as key 5.
    uint32_t k = q_be32(x + kXKey[i]);
    e.short_key[i] = k < Q_PBOOK_INDEX_MAX ? (uint16_t)k : Q_PBOOK_NO_KEY;
  }
  rtext(x + 217, e.email, 65);
  rtext(x + 282, e.memo, 25);
  e.save_time = q_be32(x + 308);
  // The exchange record carries only the group ID; the name is taken from the group list and stays
  // empty if no group has that ID.
  for (tagQDlist* g = gList_pbook_group; g; g = g->next)
    if (group_of(g)->id == e.group_id) std::memcpy(e.group_name, group_of(g)->name, sizeof e.group_name);
  tagQDlist* at = q_dlist_get_nth(gList_pbook_address, (uint32_t)index);
  // At an occupied position the stored entry's ID wins over the one in the record, so the write
  // updates exactly that entry. Past the end the entry is new and is appended: with 10 entries,
  // index 40 lands at position 10.
  if (at) e.addr_id = entry_of(at)->addr_id;
  e.state = at ? Q_PBOOK_STATE_ADDED : Q_PBOOK_STATE_NEW;
  int id = q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &e);
  if (id < 0) return -1;
  int r = 0;
  // Has to follow the entry write, which supplies the ID for new entries and frees the old keys.
  // Each record ties a key to its slot and entry.
  for (int i = 0; i < Q_PBOOK_KEYS; ++i) {
    if (e.short_key[i] == Q_PBOOK_NO_KEY) continue;
    tagQPbookDbInd k{(uint32_t)i, e.short_key[i], (uint16_t)id};
    if (_q_app_pbook_index_write(&k) != 0) r = -1;
  }
  return r;
}

int q_app_pbook_doc_del_base_by_index(int index) {
  tagQDlist* n = index >= 0 && index <= Q_PBOOK_ENTRY_MAX ? q_dlist_get_nth(gList_pbook_address, (uint32_t)index) : nullptr;
  if (!n) {
    q_assert_text("index");
    return -1;
  }
  // A copy, because the deletion below frees the stored record.
  tagQPbookDbBase e = *entry_of(n);
  bool had_key = false;
  // The deletion by address does not touch the index, so the entry's keys are freed here first;
  // otherwise they would keep pointing at a removed entry.
  for (uint16_t k : e.short_key) {
    if (k < Q_PBOOK_INDEX_MAX) {
      free_index_record(k);
      had_key = true;
    }
  }
  int keys = had_key ? pbIndexDb_saveFile() : 0;
  int r = q_app_pbook_delete_address(&e);
  if (r != 0 || keys != 0) {
    q_assert_text("delete");
    return -1;
  }
  return 0;
}

int q_app_pbook_doc_del_base_all() {
  q_app_pbook_doc_delete_all(Q_APP_PBOOK_DB_BASE);
  // The index records refer to entries by ID, so they are reset along with the entries.
  q_app_pbook_doc_delete_all(Q_APP_PBOOK_DB_INDEX);
  return 0;
}

int q_app_pbook_doc_get_group_by_index(uint8_t* x, int position) {
  if (!x || position < 0 || position > Q_PBOOK_GROUP_MAX) return -1;
  tagQDlist* n = q_dlist_get_nth(gList_pbook_group, (uint32_t)position);
  if (!n) return -1;
  std::memset(x, 0, Q_PBOOK_XGROUP_SIZE);
  q_put_be32(x + 4, (uint32_t)position);
  xtext(x + 8, group_of(n)->name, 17);
  // Group 0 is reported with creation time 0, whatever its record holds.
  q_put_be32(x + 36, position == 0 ? 0 : group_of(n)->time);
  return 0;
}

int q_app_pbook_doc_set_group_by_index(const uint8_t* x) {
  if (!x) return -1;
  uint32_t position = q_be32(x + 4);
  // Position 0 is refused: it is the group that entries fall back to when theirs is deleted.
  if (position < 1 || position > (uint32_t)Q_PBOOK_GROUP_MAX) return -1;
  tagQPbookDbGrp g;
  std::memset(&g, 0, sizeof g);
  rtext(x + 8, g.name, 17);
  g.time = q_be32(x + 36);
  g.id = (uint16_t)position;
  // Decides between update and append. For an existing group the position set above becomes its
  // ID; for a new one the write assigns its own ID.
  g.state = q_dlist_get_nth(gList_pbook_group, position) ? Q_PBOOK_STATE_ADDED : Q_PBOOK_STATE_NEW;
  return _q_app_pbook_group_write(&g, (int)position);
}

int q_app_pbook_doc_del_group_by_index(int position) {
  if (position <= 0 || position > Q_PBOOK_GROUP_MAX) {
    q_assert_text("position > 0");
    return -1;
  }
  return q_app_pbook_delete_group(position);
}

int q_app_pbook_doc_del_group_all() {
  q_app_pbook_doc_delete_all(Q_APP_PBOOK_DB_GROUP);
  return 0;
}

int q_app_pbook_doc_get_base_info(uint32_t* info) {
  if (!info) return -1;
  // The caller must provide ten words here, and four in the group variant below.
  std::memset(info, 0, 10 * sizeof *info);
  // Reported as one less than the store's maximum, so 250 entries give 249.
  info[1] = Q_PBOOK_ENTRY_MAX - 1;
  info[4] = Q_PBOOK_GROUP_MAX - 1;
  // This and the next two values are one below the 17, 33 and 65 bytes of the exchange fields for
  // name, number and e-mail, which keep a byte for the terminator.
  info[6] = 16;
  info[7] = 32;
  info[8] = 64;
  info[9] = 1;
  return 0;
}

int q_app_pbook_doc_get_group_info(uint32_t* info) {
  if (!info) return -1;
  std::memset(info, 0, 4 * sizeof *info);
  info[1] = Q_PBOOK_GROUP_MAX - 1;
  info[3] = 16;
  return 0;
}

int q_app_pbook_pclink_get_base_len() { return q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE); }
int q_app_pbook_pclink_get_group_len() { return q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP); }
int q_app_pbook_pclink_get_shortkey_len() { return q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_INDEX); }
