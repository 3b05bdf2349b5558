// The conference group store: the 549-byte file made at the first start,
// its golden bytes after adds, updates and deletions, a wrong version that
// still loads, a count of six that fails the load and leaves the file, a
// file cut short, the bounds of Add and GetAt, and power cuts on the flash
// volume at the operations of Add, Delete of the last group and Delete of
// another (the whole rewrite): the old or the new groups, never a mix; and
// random changes with failing writes and restarts against a plain model;
// and the "conference" mailbox's reports and the PBX's group list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app_lib/xol-app-conference/q_app_confer_doc.h"
#include "app_lib/xol-app-conference/q_app_confer_ind.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "pform/application/ffs/ffs_volume_fixture.h"
#include "support/param_names.h"
#include "support/power_cut.h"

namespace {

_QConfGroup group(const char* name, std::vector<const char*> numbers) {
  _QConfGroup g;
  std::memset(&g, 0, sizeof g);
  std::strncpy(g.name, name, 16);
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::strncpy(g.member[i].number, numbers[i], 22);
    g.member[i].status = 3;   // a state of a call in progress: never stored
  }
  return g;
}

std::vector<std::string> groups() {
  std::vector<std::string> out;
  QConfGroupDb* db = QConfGroupDb::GetInstance();
  for (int i = 0; i < db->GetCount(); ++i) {
    std::string s = db->GetAt(i)->GetName();
    for (int m = 0; m < 4; ++m) s += std::string("/") + db->GetAt(i)->GetNumber(m);
    out.push_back(s);
  }
  return out;
}

void conf_boot() {
  QConfGroupDb::GetInstance()->Reset();
  q_app_confer_fs_open();
}

using ConfStore = FreshConfigsTest;

// The file as the format says: header, then five slots.
std::string image(int count, std::vector<_QConfGroup> slots, uint8_t ver = 1) {
  std::string f = {char(ver), 0, char(count >> 8), char(count)};
  for (int i = 0; i < 5; ++i) {
    std::string slot(109, '\0');
    if (i < (int)slots.size()) {
      slot.replace(0, strlen(slots[i].name), slots[i].name);
      for (int m = 0; m < 4; ++m) slot.replace(17 + 23 * m, strlen(slots[i].member[m].number), slots[i].member[m].number);
    }
    f += slot;
  }
  return f;
}

TEST_F(ConfStore, TheFileHasItsGoldenBytesThroughAddsUpdatesAndDeletions) {
  conf_boot();
  EXPECT_EQ(get("kv-conf-group.dat"), image(0, {})) << "the first start makes 549 bytes";
  _QConfGroup a = group("Sales", {"2001", "2002"}), b = group("Board", {"3001", "3002", "3003", "*12#"}),
              c = group("Night", {"4001"});
  QConfGroupDb* db = QConfGroupDb::GetInstance();
  EXPECT_EQ(db->Add(&a), 1);
  EXPECT_EQ(db->Add(&b), 1);
  EXPECT_EQ(db->Add(&c), 1);
  EXPECT_EQ(get("kv-conf-group.dat"), image(3, {a, b, c}));
  _QConfGroup b2 = group("Board2", {"3001"});
  EXPECT_EQ(db->Update(1, &b2), 1);
  EXPECT_EQ(get("kv-conf-group.dat"), image(3, {a, b2, c}));
  EXPECT_EQ(db->Delete(0), 1);
  EXPECT_EQ(get("kv-conf-group.dat"), image(2, {b2, c})) << "the whole rewrite: the vacated slot is empty";
  EXPECT_FALSE(pbook_test::exists("/configs/kv-conf-group.dat.new"));
  EXPECT_EQ(db->Delete(1), 1);
  EXPECT_EQ(get("kv-conf-group.dat"), image(1, {b2}));
  conf_boot();
  EXPECT_EQ(groups(), (std::vector<std::string>{"Board2/3001///"}));
  // a group of a call in progress keeps only its name and numbers
  EXPECT_EQ(db->GetAt(0)->m_conf_group_data_packed_data.member[0][22], 0);
  // the bounds
  for (int i = 0; i < 4; ++i) EXPECT_EQ(db->Add(&a), 1);
  EXPECT_EQ(db->Add(&a), 0) << "five groups are held";
  EXPECT_EQ(db->GetAt(5), nullptr);
  EXPECT_EQ(db->GetAt(-1), nullptr);
  EXPECT_EQ(db->Update(7, &a), 0);
  EXPECT_EQ(db->Delete(5), 0);
  EXPECT_EQ(get("kv-conf-group.dat").substr(0, 4), std::string("\1\0\0\5", 4));
  EXPECT_EQ(get("kv-conf-group.dat").size(), 549u);
}

TEST_F(ConfStore, TheLoadsOwnRules) {
  _QConfGroup a = group("A", {"1"}), b = group("B", {"2"}), c = group("C", {"3"});
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> loaded;
    bool kept;   // the file is left as it was
  };
  const Case cases[] = {
      {"version 2: reported and loaded", image(3, {a, b, c}, 2), {"A/1///", "B/2///", "C/3///"}, true},
      {"count 6: the load fails", image(6, {a, b, c}), {}, true},
      {"cut short after two records of three", image(3, {a, b, c}).substr(0, 4 + 2 * 109), {"A/1///", "B/2///", "////"}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put("kv-conf-group.dat", k.file);
    conf_boot();
    EXPECT_EQ(groups(), k.loaded);
    if (k.kept) {
      EXPECT_EQ(get("kv-conf-group.dat"), k.file);
    }
  }
  // a whole rewrite cut after the old file went: the new one is the store
  put("kv-conf-group.dat.new", image(1, {c}));
  ::unlink(host_path("kv-conf-group.dat").c_str());
  conf_boot();
  EXPECT_EQ(groups(), (std::vector<std::string>{"C/3///"}));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-conf-group.dat.new"));
  // and one cut before: the old file stays, the torn new one goes
  put("kv-conf-group.dat.new", "\1\0");
  conf_boot();
  EXPECT_EQ(groups(), (std::vector<std::string>{"C/3///"}));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-conf-group.dat.new"));
}

// Random adds, updates and deletions with writes that fail (the volume
// takes a few more changes, then none) and restarts, against a plain model:
// after a restart the groups are those of the last operation that wrote
// whole, or of the one that was cut.
TEST_F(ConfStore, RandomOperationsAgainstAModel) {
  std::mt19937 rng(4613);
  conf_boot();
  QConfGroupDb* db = QConfGroupDb::GetInstance();
  std::vector<std::string> mem;
  std::vector<std::vector<std::string>> disk = {{}};
  for (int i = 0; i < 1500; ++i) {
    int k = rng() % 4 == 0 ? int(rng() % 5) : -1;
    bool cut = k >= 0 && rng() % 2;
    std::vector<std::string> after = mem;
    std::string name = "G" + std::to_string(rng() % 1000), num = std::to_string(rng() % 100000);
    _QConfGroup g = group(name.c_str(), {num.c_str()});
    std::string text = name + "/" + num + "///";
    int what = int(rng() % 3);
    if (what == 0 && mem.size() >= 5) what = 2;
    if (what != 0 && mem.empty()) what = 0;
    if (k >= 0) vol_->cut_power_after(k);
    int r = 1;
    if (what == 0) {
      after.push_back(text);
      r = db->Add(&g);
    } else if (what == 1) {
      size_t at = rng() % mem.size();
      after[at] = text;
      r = db->Update((int)at, &g);
    } else {
      size_t at = rng() % mem.size();
      after.erase(after.begin() + (long)at);
      r = db->Delete((int)at);
    }
    vol_->cut_power_after(-1);
    vol_->restore_power();
    // a refused change leaves memory as it was; the file may hold either
    const std::vector<std::string> tried = after;
    if (r == 0 && (what == 0 || what == 1) && groups() == mem) after = mem;
    if (cut) {
      conf_boot();
      std::vector<std::string> now = groups();
      auto show = [](const std::vector<std::string>& v) {
        std::string t;
        for (auto& x : v) t += x + " ";
        return t;
      };
      ASSERT_TRUE(std::find(disk.begin(), disk.end(), now) != disk.end() || now == after || now == tried)
          << "operation " << i << " kind " << what << " k " << k << " result " << r << "\n now " << show(now)
          << "\n after " << show(after) << "\n disk[0] " << show(disk[0]) << " of " << disk.size();
      mem = now;
      disk = {now};
    } else {
      ASSERT_EQ(groups(), after) << "operation " << i;
      if (r == 1 && after != mem) {
        disk = {after};
      } else {
        disk.push_back(after);
        disk.push_back(tried);
      }
      mem = after;
    }
  }
}

class ConfPower : public FlashVolumeTest, public ::testing::WithParamInterface<int> {
 protected:
  void start() {
    sim::ConsoleCapture quiet;
    restart(false);
    init_ffs0();
    conf_boot();
  }
};

TEST_P(ConfPower, AddAndDeleteLeaveTheOldOrTheNewGroupsAfterACut) {
  struct Step {
    const char* name;
    void (*run)();
  };
  static const Step kSteps[] = {
      {"add", [] {
         _QConfGroup d = group("D", {"4", "44"});
         QConfGroupDb::GetInstance()->Add(&d);
       }},
      {"delete of the last group", [] { QConfGroupDb::GetInstance()->Delete(2); }},
      {"delete of the first group (the whole rewrite)", [] { QConfGroupDb::GetInstance()->Delete(0); }},
  };
  const Step& step = kSteps[GetParam()];
  mount();
  start();
  ASSERT_TRUE(pbook_test::exists(Q_CONF_GROUP_FILE)) << "made at the first start";
  for (const char* n : {"A", "B", "C"}) {
    _QConfGroup g = group(n, {"100", "200"});
    ASSERT_EQ(QConfGroupDb::GetInstance()->Add(&g), 1);
  }
  std::vector<std::vector<std::string>> states(2);
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = groups(); });
  o.select = [](const power_cut::Cut& c) { return power_cut::thinned(40, 4, std::max<uint64_t>(1, c.ops / 40))(c); };
  int cuts = power_cut::for_each_cut(
      {[&] { step.run(); }},
      [&](const power_cut::Cut& c) {
        std::vector<std::string> now = groups();
        EXPECT_TRUE(now == states[0] || now == states[1]) << step.name << ", " << c.where();
        // the store goes on working
        _QConfGroup e = group("E", {"5"});
        if (QConfGroupDb::GetInstance()->GetCount() < 5) {
          EXPECT_EQ(QConfGroupDb::GetInstance()->Add(&e), 1);
        }
      },
      o);
  EXPECT_NE(states[0], states[1]);
  EXPECT_GE(cuts, 3);
  std::printf("[ sweep ] %s: %d cuts\n", step.name, cuts);
}
INSTANTIATE_TEST_SUITE_P(Steps, ConfPower, ::testing::Range(0, 3), value_names());

// The "conference" mailbox: a start and a status report reach the window's
// functions as a group of four members with their states; the PBX's group
// list fills a table of its own and never the store's file; a short
// payload is refused.
TEST_F(ConfStore, TheMailboxHandsReportsToTheWindowAndKeepsThePbxGroupsApart) {
  conf_boot();
  q_simplemsg_init();
  q_app_confer_ind_power_on_reset();
  ASSERT_EQ(q_app_confer_ind_init(), 0);
  static std::vector<std::string> seen;
  seen.clear();
  QAppConfWindow w{[](int flag, _QConfGroup* g) {
                     seen.push_back("start " + std::to_string(flag) + " " + g->member[0].number + "/" +
                                    std::to_string(g->member[0].status) + " " + g->member[3].number + "/" +
                                    std::to_string(g->member[3].status));
                   },
                   [](int flag, _QConfGroup* g) {
                     seen.push_back("status " + std::to_string(flag) + " " + g->member[1].number + "/" +
                                    std::to_string(g->member[1].status));
                   }};
  q_app_confer_set_window(&w);
  uint8_t report[Q_CONF_REPORT_SIZE] = {};
  report[4] = 1;
  std::memcpy(report + 5, "2001", 4);
  std::memcpy(report + 28, "2002", 4);
  std::memset(report + 74, '7', 23);   // a number that fills its field: cut within it
  report[97] = 1;
  report[98] = 2;
  report[100] = 4;
  auto cmd = [](char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); };
  q_simplemsg_send_with_name(0, "conference", cmd('s', 't', 'r', 't'), report, sizeof report);
  report[4] = 0;
  q_simplemsg_send_with_name(0, "conference", cmd('s', 't', 'a', 't'), report, sizeof report);
  EXPECT_EQ(_q_app_conf_simple_cb(0, 0, cmd('s', 't', 'a', 't'), report, 50), -1);
  for (uint32_t c : {cmd('i', 'n', 'i', 't'), cmd('e', 'n', 'd', 0), cmd('t', 'r', 'a', 'n')})
    q_simplemsg_send_with_name(0, "conference", c, report, 28);
  EXPECT_EQ(seen, (std::vector<std::string>{"start 1 2001/1 " + std::string(22, '7') + "/4", "status 0 2002/2"}));
  std::string before = get("kv-conf-group.dat");
  uint8_t list[Q_CONF_GROUP_LIST_SIZE] = {};
  std::memcpy(list + 4, "3001", 4);
  std::memcpy(list + 4 + 23, "3002", 4);
  std::memcpy(list + 4 + 92, "Sales", 5);
  std::memcpy(list + 4 + 109 * 4 + 92, "Last", 4);
  q_simplemsg_send_with_name(0, "conference", cmd('g', 'r', 'p', 0), list, sizeof list);
  const _QConfGroup* pbx = q_app_confer_pbx_groups();
  EXPECT_STREQ(pbx[0].name, "Sales");
  EXPECT_STREQ(pbx[0].member[0].number, "3001");
  EXPECT_STREQ(pbx[0].member[1].number, "3002");
  EXPECT_STREQ(pbx[4].name, "Last");
  EXPECT_EQ(get("kv-conf-group.dat"), before) << "the store's file is the telephone's own groups";
  EXPECT_EQ(QConfGroupDb::GetInstance()->GetCount(), 0);
  q_app_confer_ind_power_on_reset();
}

}  // namespace
