// One model-based test per store: a few thousand random operations (adds,
// updates, deletions, saves that fail, power cuts and restarts) on a
// host-folder /configs, against a plain in-memory model with a fixed seed.
// After every restart the store holds what the model says was last saved
// whole, what a failed save since then was writing, or, for a cut inside a
// save, what that save was writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pbook_fixture.h"

namespace {

// Shared base of the three tests. Each round works out in `after` what the model expects, runs the
// real operation through run(), then compares. `mem` models the list in memory and `disk` holds
// every content a restart may find.
class StoreModel : public PbookStoreTest {
 protected:
  void SetUp() override {
    PbookStoreTest::SetUp();
    reopen();
  }
  void reopen() {
    pbook_test::forget_all();
    q_cm_get_handle()->state = Q_CM_STATE_IDLE;
    q_app_pbook_stores_init();
    pbClogDb_initialize();
    q_app_pbook_clog_fs_open();
  }
  // Runs op with the volume failing after k changes (k < 0: no failure);
  // with `cut`, the telephone then restarts.
  void run(int k, bool cut, const std::function<void()>& op) {
    if (k >= 0) vol_->cut_power_after(k);
    op();
    // Has to come before the reopen, or a countdown that is still armed would hit the writes of
    // the next start or a later round.
    vol_->cut_power_after(-1);   // a cut the operation did not reach is disarmed
    vol_->restore_power();
    // The restart happens even if the operation finished in fewer than k changes, so the checks
    // after a cut must also accept the completed result.
    if (cut) reopen();
  }
};

template <typename T>
bool one_of(const T& x, const std::vector<T>& v) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// The entries: name -> number, by address ID.
using Book = std::map<int, std::string>;
// Keyed by address ID, so the order of the list does not matter to the comparison. Of the numbers,
// only the first is compared.
Book entries_now() {
  Book b;
  for (tagQDlist* n = gList_pbook_address; n; n = n->next) {
    auto* e = static_cast<tagQPbookDbBase*>(n->data);
    b[e->addr_id] = std::string(e->name) + "=" + e->num[0];
  }
  return b;
}

TEST_F(StoreModel, Entries) {
  std::mt19937 rng(1045);
  // Grows with each failed save and shrinks to one content after a good save or a restart. With
  // {A} on disk and a failed save of B it is {A, B}; a cut while saving C may then leave A, B or
  // C.
  std::vector<Book> disk = {Book{}};   // what the file may hold
  Book mem;                            // what the list holds
  for (int i = 0; i < 2500; ++i) {
    int what = rng() % 10;
    // k is 0 to 5 in the failing rounds and -1 otherwise. About half of the failing rounds also
    // restart.
    int k = rng() % 4 == 0 ? int(rng() % 6) : -1;   // a quarter of the saves fail
    bool cut = k >= 0 && rng() % 2;
    Book after = mem;
    int result = 0;
    if (what < 5 || mem.empty()) {
      std::string name = "N" + std::to_string(rng() % 1000), num = std::to_string(rng() % 100000);
      if (mem.size() >= (size_t)Q_PBOOK_ENTRY_MAX) continue;
      // The store is expected to hand out the lowest free ID: with 0, 1 and 3 taken, the new entry
      // gets 2.
      int id = 0;
      while (after.count(id)) ++id;
      after[id] = name + "=" + num;
      run(k, cut, [&] {
        tagQPbookDbBase e = pbook_test::entry(name.c_str(), num.c_str());
        result = q_app_pbook_doc_write(0, &e);
        if (result >= 0) {
          EXPECT_EQ(result, id);
        }
      });
    } else {
      auto it = mem.begin();
      std::advance(it, rng() % mem.size());
      int id = it->first;
      if (what < 8) {
        std::string name = "U" + std::to_string(rng() % 1000);
        // Only the name changes: "N12=345" becomes "U7=345". The generated names contain no '=',
        // so the first one is the separator.
        after[id] = name + "=" + after[id].substr(after[id].find('=') + 1);
        run(k, cut, [&] {
          // A copy of the listed entry keeps its address ID and its other fields, so the write
          // updates that entry instead of adding one. The find is not checked for null because the
          // last round proved that list and model agree.
          tagQPbookDbBase e = *static_cast<tagQPbookDbBase*>(q_dlist_find_compfunc(
              gList_pbook_address, &id, [](const void* d, const void* key) {
                return static_cast<const tagQPbookDbBase*>(d)->addr_id == *static_cast<const int*>(key) ? 0 : 1;
              })->data);
          std::strcpy(e.name, name.c_str());
          result = q_app_pbook_doc_write(0, &e);
        });
      } else {
        after.erase(id);
        run(k, cut, [&] {
          tagQPbookDbBase e{};
          e.addr_id = (uint16_t)id;
          result = q_app_pbook_delete_address(&e);
        });
      }
    }
    if (cut) {
      // The return value is not consulted after a cut. Whichever permitted content was loaded
      // becomes the new starting point for both models.
      Book now = entries_now();
      ASSERT_TRUE(one_of(now, disk) || now == after) << "operation " << i;
      disk = {now};
      mem = now;
    } else {
      // The list takes the change even when its save fails, so `mem` moves on regardless of the
      // result, and only `disk` depends on it.
      mem = after;
      if (result >= 0) disk = {mem};
      else disk.push_back(mem);
      ASSERT_EQ(entries_now(), mem) << "operation " << i;
    }
  }
}

// Two stores share one run, each with its own set of permitted disk contents. A round changes one
// of them, and both are checked, so a save that disturbs the other store is noticed.
TEST_F(StoreModel, GroupsAndShortKeys) {
  std::mt19937 rng(2045);
  using Groups = std::vector<std::string>;
  using Keys = std::map<int, int>;   // short key -> address ID
  auto groups_now = [] {
    Groups g;
    // Group 0 is left out of the model and is never deleted here. The list must not be empty, as
    // its head is dereferenced.
    for (tagQDlist* n = gList_pbook_group->next; n; n = n->next) g.push_back(static_cast<tagQPbookDbGrp*>(n->data)->name);
    return g;
  };
  auto keys_now = [] {
    Keys k;
    int i = 0;
    for (tagQDlist* n = gList_pbook_index; n; n = n->next, ++i) {
      auto* x = static_cast<tagQPbookDbInd*>(n->data);
      // The short key is the record's position in the list, so free records are skipped but still
      // counted.
      if (x->slot != Q_PBOOK_FREE_SLOT) k[i] = x->addr_id;
    }
    return k;
  };
  Groups gmem = groups_now();
  Keys kmem;
  std::vector<Groups> gdisk = {gmem};
  std::vector<Keys> kdisk = {Keys{}};
  for (int i = 0; i < 2000; ++i) {
    int k = rng() % 4 == 0 ? int(rng() % 6) : -1;
    bool cut = k >= 0 && rng() % 2;
    int result = 0;
    int what = rng() % 4;
    Groups gafter = gmem;
    Keys kafter = kmem;
    // Repeats the conditions of the two group branches below and must change with them, or a
    // result would be booked to the wrong store.
    bool on_groups = (what == 0 && gmem.size() < 9) || (what == 1 && !gmem.empty());
    if (what == 0 && gmem.size() < 9) {
      std::string name = "G" + std::to_string(rng() % 100);
      gafter.push_back(name);
      run(k, cut, [&] {
        tagQPbookDbGrp g{};
        std::strcpy(g.name, name.c_str());
        g.state = Q_PBOOK_STATE_NEW;
        result = _q_app_pbook_group_write(&g, 0);
      });
    } else if (what == 1 && !gmem.empty()) {
      // Positions start at 1 because group 0 is not modelled: pos 3 removes gafter[2].
      int pos = 1 + int(rng() % gmem.size());
      gafter.erase(gafter.begin() + (pos - 1));
      run(k, cut, [&] { result = q_app_pbook_delete_group(pos); });
    } else if (what == 2) {
      int key = int(rng() % 1000), id = int(rng() % 250);
      // Assigning a key already in use replaces its ID. This test adds no entries, so the IDs are
      // plain numbers here.
      kafter[key] = id;
      run(k, cut, [&] {
        tagQPbookDbInd x{uint32_t(rng() % 4), uint16_t(key), uint16_t(id)};
        result = q_app_pbook_doc_write(1, &x);
      });
    } else if (!kmem.empty()) {
      // Also reached when an add finds nine groups or a group deletion finds none, so those rounds
      // delete a short key instead.
      auto it = kmem.begin();
      std::advance(it, rng() % kmem.size());
      int key = it->first;
      kafter.erase(key);
      run(k, cut, [&] { result = q_app_pbook_delete_index(key); });
    } else {
      continue;
    }
    if (cut) {
      Groups g = groups_now();
      Keys ks = keys_now();
      ASSERT_TRUE(one_of(g, gdisk) || g == gafter) << "operation " << i;
      auto show = [](const Keys& m) {
        std::string t;
        for (auto& [a, b] : m) t += std::to_string(a) + ":" + std::to_string(b) + " ";
        return t;
      };
      ASSERT_TRUE(one_of(ks, kdisk) || ks == kafter) << "operation " << i << "\n now " << show(ks) << "\n after "
                                                     << show(kafter);
      gmem = g;
      kmem = ks;
      gdisk = {g};
      kdisk = {ks};
    } else {
      gmem = gafter;
      kmem = kafter;
      ASSERT_EQ(groups_now(), gmem) << "operation " << i;
      ASSERT_EQ(keys_now(), kmem) << "operation " << i;
      // a good save writes its store's whole list; a failed one may have
      if (on_groups) {
        if (result == 0) gdisk = {gmem};
        else gdisk.push_back(gmem);
      } else {
        if (result == 0) kdisk = {kmem};
        else kdisk.push_back(kmem);
      }
    }
  }
}

TEST_F(StoreModel, CallLog) {
  std::mt19937 rng(3045);
  struct Call {
    uint32_t id;
    int cls;   // 0 received, 1 dialled, 3 missed
    bool operator==(const Call& o) const { return id == o.id && cls == o.cls; }
  };
  using Log = std::vector<Call>;   // oldest first
  auto log_now = [] {
    Log l;
    for (tagQClogNode* x = clog_alloc_ptr.head; x; x = x->next)
      l.push_back({x->rec.call_id, x->rec.dir == 1 ? 1 : x->rec.missed ? 3 : 0});
    return l;
  };
  Log mem;
  std::vector<Log> disk = {Log{}};
  // IDs are never reused, even after a failed save, so a call can be found again without
  // ambiguity.
  uint32_t next_id = 1;
  for (int i = 0; i < 3000; ++i) {
    int k = rng() % 4 == 0 ? int(rng() % 6) : -1;
    bool cut = k >= 0 && rng() % 2;
    int result = 0;
    Log after = mem;
    int what = rng() % 8;
    if (what < 6) {
      int cls = int(rng() % 3);
      // The draw 0, 1, 2 becomes class 0, 1, 3.
      cls = cls == 2 ? 3 : cls;
      Call c{next_id++, cls};
      int same = 0;
      for (auto& x : after) same += x.cls == cls;
      // A full class drops its own oldest call, which is the first match because the log runs
      // oldest first. Calls of the other classes stay.
      if (same >= Q_CLOG_CLASS_MAX) {
        after.erase(std::find_if(after.begin(), after.end(), [&](const Call& x) { return x.cls == cls; }));
      }
      after.push_back(c);
      run(k, cut, [&] {
        tagQPbookClogBase r;
        std::memset(&r, 0, sizeof r);
        r.call_id = c.id;
        r.dir = cls == 1 ? 1 : 0;
        r.missed = cls == 3;
        std::strcpy(r.num, "123");
        result = q_app_new_clog_doc_save(&r, (int)r.dir);
      });
    } else if (what == 6 && !mem.empty()) {
      Call c = mem[rng() % mem.size()];
      after.erase(std::find(after.begin(), after.end(), c));
      run(k, cut, [&] {
        tagQPbookClogBase r;
        std::memset(&r, 0, sizeof r);
        r.call_id = c.id;
        r.dir = c.cls == 1 ? 1 : 0;
        r.missed = c.cls == 3;
        result = q_app_clog_doc_delete(&r);
      });
    } else {
      int sel = int(rng() % 5);
      after.erase(std::remove_if(after.begin(), after.end(),
                                 [&](const Call& x) {
                                   // Selector 0 clears received calls, 1 dialled, 2 all of them,
                                   // and 3 and 4 both clear the missed ones.
                                   return sel == 2 || (sel >= 3 && x.cls == 3) || (sel == 1 && x.cls == 1) ||
                                          (sel == 0 && x.cls == 0);
                                 }),
                  after.end());
      run(k, cut, [&] { result = q_app_clog_doc_delete_all(sel); });
    }
    if (cut) {
      Log now = log_now();
      ASSERT_TRUE(one_of(now, disk) || now == after) << "operation " << i;
      disk = {now};
      mem = now;
    } else {
      mem = after;
      if (result == 0) disk = {mem};
      else disk.push_back(mem);
      ASSERT_TRUE(log_now() == mem) << "operation " << i;
    }
  }
}

}  // namespace
