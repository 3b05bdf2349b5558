// Power cuts during the saves of the personal stores (phonebook entries,
// groups, short keys, call log, received messages, saved texts,
// executive/secretary texts), on the /configs
// volume of the flash (FAT on the translation layer): each store's save is
// cut at its flash operations (the first and last few and every k-th; all
// with PHONE_SWEEP_FULL=1), the telephone starts again and opens its
// stores, and each store holds exactly its old or its new contents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pbook_fixture.h"
#include "pform/application/ffs/ffs_volume_fixture.h"
#include "support/param_names.h"
#include "support/power_cut.h"

namespace {

// The files of /configs with their sizes (for the failure messages).
std::string files() {
  std::string s;
  QIoDir* d = q_io_fs_open_dir("/configs");
  while (QIoDirent* e = d ? q_io_fs_read_dir(d) : nullptr) {
    QIoStat st{};
    q_io_fs_stat(("/configs/" + std::string(e->d_name)).c_str(), &st);
    s += std::string(e->d_name) + "(" + std::to_string(st.st_size) + ") ";
  }
  if (d) q_io_fs_close_dir(d);
  return s;
}

// What the telephone's stores hold, one text per store.
std::vector<std::string> per_store() {
  std::vector<std::string> out;
  std::string s = "entries:";
  for (tagQDlist* n = gList_pbook_address; n; n = n->next) {
    auto* e = static_cast<tagQPbookDbBase*>(n->data);
    s += std::string(e->name) + "/" + e->num[0] + "/" + std::to_string(e->short_key[0]) + ",";
  }
  out.push_back(s);
  s = "groups:";
  for (tagQDlist* n = gList_pbook_group; n; n = n->next) s += std::string(static_cast<tagQPbookDbGrp*>(n->data)->name) + ",";
  out.push_back(s);
  s = "keys:";
  int i = 0;
  for (tagQDlist* n = gList_pbook_index; n; n = n->next, ++i) {
    auto* x = static_cast<tagQPbookDbInd*>(n->data);
    if (x->slot != Q_PBOOK_FREE_SLOT) s += std::to_string(i) + "=" + std::to_string(x->addr_id) + ",";
  }
  s += " index records:" + std::to_string(q_dlist_get_length(gList_pbook_index));
  out.push_back(s);
  s = "calls:";
  int n = 0;
  tagQDlist* all = q_app_clog_doc_get_data(Q_APP_CLOG_ALL, 90, &n);
  for (tagQDlist* x = all; x; x = x->next) {
    auto* r = static_cast<tagQPbookClogBase*>(x->data);
    s += std::string(r->num) + "/" + std::to_string(r->duration) + ",";
  }
  q_app_pbook_doc_free_data(all);
  out.push_back(s);
  s = "received messages:";
  for (tagQDlist* x = gList_sms_rx; x; x = x->next) s += std::string(static_cast<_QSmsRx*>(x->data)->msg.message) + ",";
  out.push_back(s);
  s = "saved texts:";
  for (tagQDlist* x = gList_sms_keep; x; x = x->next) s += std::string(static_cast<_QSmsKeep*>(x->data)->message) + ",";
  out.push_back(s);
  s = "executive/secretary texts:";
  for (tagQDlist* x = gList_boss_data; x; x = x->next) s += std::string(static_cast<_QBoss*>(x->data)->message) + ",";
  out.push_back(s);
  return out;
}

struct Store {
  const char* name;
  std::function<void()> change;   // one change of that store, with its save
};

class StorePower : public FlashVolumeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FlashVolumeTest::SetUp();
    pbook_test::world_up();
  }
  void TearDown() override {
    pbook_test::world_down();
    FlashVolumeTest::TearDown();
  }
  // A start of the telephone up to its open stores.
  void start() {
    sim::ConsoleCapture quiet;
    restart(false);
    init_ffs0();
    pbook_test::forget_all();
    q_cm_get_handle()->state = Q_CM_STATE_IDLE;
    q_app_pbook_stores_init();
    pbClogDb_initialize();
    q_app_pbook_clog_fs_open();
    q_app_sms_fs_open();
    q_app_boss_fs_open();
  }
};

_QSmsRx message(uint32_t no, const char* text) {
  _QSmsRx r;
  std::memset(&r, 0, sizeof r);
  r.header.sms_no = no;
  std::strcpy(r.msg.message, text);
  return r;
}

tagQPbookClogBase call(uint32_t id, const char* num, uint32_t duration) {
  tagQPbookClogBase r;
  std::memset(&r, 0, sizeof r);
  r.call_id = id;
  r.dir = 1;
  r.duration = duration;
  std::strcpy(r.num, num);
  return r;
}

const Store kStores[] = {
    {"entries",
     [] {
       tagQPbookDbBase e = pbook_test::entry("NEW", "777");
       q_app_pbook_doc_write(0, &e);
     }},
    {"an entry's update with its short keys",
     [] {
       tagQPbookDbBase e = *static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
       std::strcpy(e.name, "CHANGED");
       e.short_key[0] = 8;
       q_app_pbook_doc_write(0, &e);
     }},
    {"groups",
     [] {
       tagQPbookDbGrp g{};
       std::strcpy(g.name, "Golf");
       g.state = Q_PBOOK_STATE_NEW;
       _q_app_pbook_group_write(&g, 0);
     }},
    {"short keys",
     [] {
       tagQPbookDbInd x{1, 9, 0};
       q_app_pbook_doc_write(1, &x);
     }},
    {"call log",
     [] {
       tagQPbookClogBase r = call(5, "5555", 42);
       q_app_new_clog_doc_save(&r, 1);
     }},
    {"received messages",
     [] {
       _QSmsRx r = message(2, "second");
       q_app_sms_write(Q_SMS_DB_RX, &r);
     }},
    {"saved texts",
     [] {
       _QSmsKeep k{Q_SMS_NEW_ID, "a saved text"};
       q_app_sms_write(Q_SMS_DB_KEEP, &k);
     }},
    {"executive/secretary texts",
     [] {
       _QBoss b{};
       b.id = Q_BOSS_NEW_ID;
       std::strcpy(b.message, "come in");
       q_app_boss_write(&b);
     }},
};

TEST_P(StorePower, EachStoreLoadsItsOldOrItsNewContentsAfterACut) {
  const Store& store = kStores[GetParam()];
  mount();
  start();
  // the old contents
  tagQPbookDbBase e = pbook_test::entry("OLD", "100");
  e.short_key[0] = 3;
  ASSERT_EQ(q_app_pbook_doc_write(0, &e), 0);
  tagQPbookDbInd k3{0, 3, 0};
  ASSERT_EQ(q_app_pbook_doc_write(1, &k3), 0);
  tagQPbookClogBase r = call(1, "1111", 10);
  ASSERT_EQ(q_app_new_clog_doc_save(&r, 1), 0);
  _QSmsRx m = message(1, "first");
  ASSERT_EQ(q_app_sms_write(Q_SMS_DB_RX, &m), 0);

  std::vector<std::vector<std::string>> states(2);
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = per_store(); });
  // every operation of a short save; of a long one the first and last four
  // and about forty between, so that each store's sweep stays within a minute
  o.select = [](const power_cut::Cut& c) {
    return power_cut::thinned(24, 4, std::max<uint64_t>(1, c.ops / 40))(c);
  };
  int cuts = power_cut::for_each_cut(
      {store.change},
      [&](const power_cut::Cut& c) {
        // each store by itself: an edit that saves two stores may be cut between them
        std::vector<std::string> now = per_store();
        for (size_t k = 0; k < now.size(); ++k) {
          EXPECT_TRUE(now[k] == states[0][k] || now[k] == states[1][k])
              << store.name << ", " << c.where() << "\n now: " << now[k] << "\n old: " << states[0][k]
              << "\n new: " << states[1][k] << "\n files: " << files();
        }
      },
      o);
  EXPECT_NE(states[0], states[1]) << "the step changes the store";
  EXPECT_GE(cuts, 4);
  std::printf("[ sweep ] %s: %d cuts\n", store.name, cuts);
}
INSTANTIATE_TEST_SUITE_P(Stores, StorePower, ::testing::Range(0, 8), value_names());

}  // namespace
