// The speed-dial store: the 484-byte file made at the first start, an
// update that changes only its own record, the load of damaged files (a
// wrong version or count, a file cut short, texts that fill their fields),
// the bounds, and power cuts on the flash volume at every operation of a
// save: the old or the new entries, never a mix or an empty store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "pform/application/ffs/ffs_volume_fixture.h"
#include "support/power_cut.h"

namespace {

using Entries = std::vector<std::string>;

// "name/number" of the twelve entries.
Entries entries() {
  Entries out;
  QSpeedDialDb* db = QSpeedDialDb::GetInstance();
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i)
    out.push_back(std::string(db->m_group[i].GetName()) + "/" + db->m_group[i].GetNumber());
  return out;
}

Entries empty_entries() { return Entries(APP_MAX_SPEEDDIAL_ENTRY, "/"); }

// The file as its layout says: header, then twelve records.
std::string image(std::vector<std::pair<std::string, std::string>> e, uint8_t ver = 1, int count = 12) {
  std::string f = {char(ver), 0, char(count >> 8), char(count)};
  for (int i = 0; i < 12; ++i) {
    std::string rec(40, '\0');
    if (i < (int)e.size()) {
      rec.replace(0, e[i].first.size(), e[i].first);
      rec.replace(20, e[i].second.size(), e[i].second);
    }
    f += rec;
  }
  return f;
}

std::string boot() {
  sim::ConsoleCapture cap;
  q_app_speeddial_fs_open();
  return cap.text();
}

using SpeedDialStore = FreshConfigsTest;

TEST_F(SpeedDialStore, TheFirstStartMakesTheFileAndAnUpdateChangesOnlyItsRecord) {
  QSpeedDialDb* db = QSpeedDialDb::GetInstance();
  db->Reset();
  EXPECT_EQ(db->GetCount(), -1) << "before the first load";
  EXPECT_EQ(boot(), "");
  std::string first = get("kv-speeddial.dat");
  ASSERT_EQ(first.size(), 484u);
  EXPECT_EQ(first, image({})) << "01 00 00 0C and 480 zero bytes";
  EXPECT_EQ(db->GetCount(), 12);
  EXPECT_EQ(entries(), empty_entries());

  // a name of exactly 19 bytes keeps its terminator in the 20-byte field
  QSpeedDialData e("Nineteen-byte-name!", "0123456789012345678");
  ASSERT_EQ(std::strlen(e.GetName()), 19u);
  ASSERT_EQ(db->Update(3, &e), 1);
  std::string after = get("kv-speeddial.dat");
  ASSERT_EQ(after.size(), 484u);
  for (size_t b = 0; b < after.size(); ++b)
    if (b < 124 || b > 163) {
      EXPECT_EQ(after[b], first[b]) << "byte " << b;
    }
  EXPECT_EQ(after.substr(124, 40), std::string("Nineteen-byte-name!\0" "0123456789012345678\0", 40));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-speeddial.dat.new"));

  // a longer text is cut to 19 bytes; the entry survives a restart
  QSpeedDialData longer("A name far longer than twenty bytes", "5551234");
  ASSERT_EQ(db->Update(11, &longer), 1);
  boot();
  EXPECT_STREQ(db->GetAt(3)->GetName(), "Nineteen-byte-name!");
  EXPECT_STREQ(db->GetAt(11)->GetName(), "A name far longer t");
  EXPECT_STREQ(db->GetAt(11)->GetNumber(), "5551234");

  // the bounds: nothing written, memory as it was
  std::string before = get("kv-speeddial.dat");
  EXPECT_EQ(db->Update(12, &e), 0);
  EXPECT_EQ(db->Update(-1, &e), 0);
  EXPECT_EQ(db->Update(0, nullptr), 0);
  EXPECT_EQ(db->GetAt(12), nullptr);
  EXPECT_EQ(db->GetAt(-1), nullptr);
  EXPECT_EQ(get("kv-speeddial.dat"), before);
  // the file gone: the update fails and memory keeps the old entry
  ::unlink(host_path("kv-speeddial.dat").c_str());
  EXPECT_EQ(db->Update(3, &longer), 0);
  EXPECT_STREQ(db->GetAt(3)->GetName(), "Nineteen-byte-name!");
}

TEST_F(SpeedDialStore, DamagedFilesLoadWhatTheyHoldWithReports) {
  Entries two = empty_entries();
  two[0] = "Ann/100";
  two[1] = "Bob/200";
  std::string full = image({{"Ann", "100"}, {"Bob", "200"}, {"Cy", "300"}});
  // 20 bytes of text with no terminator in both fields of record 2
  std::string unterminated = image({{"Ann", "100"}, {"Bob", "200"}});
  unterminated.replace(4 + 80, 40, std::string(20, 'N') + std::string(20, '9'));
  struct Case {
    const char* what;
    std::string file;
    int count;
    Entries loaded;
    bool reported;
  };
  Entries three = two;
  three[2] = "Cy/300";
  Entries forced = two;
  forced[2] = std::string(19, 'N') + "/" + std::string(19, '9');
  const Case cases[] = {
      {"a good file", full, 12, three, false},
      {"version 2 loads all the same", image({{"Ann", "100"}, {"Bob", "200"}, {"Cy", "300"}}, 2), 12, three, true},
      {"count 10 still loads all twelve", image({{"Ann", "100"}, {"Bob", "200"}, {"Cy", "300"}}, 1, 10), 10, three, true},
      {"100 bytes: two records whole and the third in part", full.substr(0, 100), 12, Entries(), true},
      {"texts that fill their fields end within them", unterminated, 12, forced, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put("kv-speeddial.dat", k.file);
    std::string console = boot();
    QSpeedDialDb* db = QSpeedDialDb::GetInstance();
    EXPECT_EQ(db->GetCount(), k.count);
    if (!k.loaded.empty()) {
      EXPECT_EQ(entries(), k.loaded);
    }
    EXPECT_EQ(!console.empty(), k.reported) << console;
    EXPECT_EQ(get("kv-speeddial.dat"), k.file) << "the load leaves the file as it was";
  }
  // the file of 100 bytes: bytes 84..99 are the first 16 bytes of entry 2's
  // name; 106 bytes add the first two of its number
  put("kv-speeddial.dat", full.substr(0, 100));
  boot();
  Entries partial = two;
  partial[2] = "Cy/";
  EXPECT_EQ(entries(), partial);
  put("kv-speeddial.dat", full.substr(0, 4 + 80 + 20 + 2));
  boot();
  partial[2] = "Cy/30";
  EXPECT_EQ(entries(), partial);
  // a count of 10 still gives entries 10 and 11 (with a report)
  put("kv-speeddial.dat", image({}, 1, 10));
  boot();
  sim::ConsoleCapture cap;
  EXPECT_NE(QSpeedDialDb::GetInstance()->GetAt(11), nullptr);
  EXPECT_NE(cap.text(), "");
  // an update keeps the header as read and rewrites the file whole
  QSpeedDialData e("Eve", "500");
  ASSERT_EQ(QSpeedDialDb::GetInstance()->Update(0, &e), 1);
  EXPECT_EQ(get("kv-speeddial.dat"), image({{"Eve", "500"}}, 1, 10));
  // a rewrite cut after the old file went: the new one is the store
  put("kv-speeddial.dat.new", image({{"New", "1"}}));
  ::unlink(host_path("kv-speeddial.dat").c_str());
  boot();
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(0)->GetName(), "New");
  EXPECT_FALSE(pbook_test::exists("/configs/kv-speeddial.dat.new"));
  // and one cut before the rename: the old file stays, the torn new one goes
  put("kv-speeddial.dat.new", "\1\0");
  boot();
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(0)->GetName(), "New");
  EXPECT_FALSE(pbook_test::exists("/configs/kv-speeddial.dat.new"));
}

// Every cut of a short save; of a longer one the edges and forty between.
bool thin(const power_cut::Cut& c) { return power_cut::thinned(40, 4, std::max<uint64_t>(1, c.ops / 40))(c); }

class SpeedDialPower : public FlashVolumeTest {
 protected:
  void start() {
    sim::ConsoleCapture quiet;
    restart(false);
    init_ffs0();
    q_app_speeddial_fs_open();
  }
};

TEST_F(SpeedDialPower, ACutAtAnyOperationOfASaveLeavesTheOldOrTheNewEntries) {
  mount();
  start();
  ASSERT_TRUE(pbook_test::exists(Q_SPEEDDIAL_FILE)) << "made at the first start";
  QSpeedDialData a("Front desk", "100");
  ASSERT_EQ(QSpeedDialDb::GetInstance()->Update(0, &a), 1);
  std::vector<Entries> states(3);
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = entries(); });
  o.select = thin;
  int cuts = power_cut::for_each_cut(
      {[] {
         QSpeedDialData b("Night porter", "0123456789");
         QSpeedDialDb::GetInstance()->Update(5, &b);
       },
       [] {
         QSpeedDialData c("Front desk 2", "101");
         QSpeedDialDb::GetInstance()->Update(0, &c);
       }},
      [&](const power_cut::Cut& c) {
        Entries now = entries();
        EXPECT_TRUE(now == states[c.step] || now == states[c.step + 1]) << c.where();
        EXPECT_EQ(QSpeedDialDb::GetInstance()->GetCount(), 12) << c.where();
        // the store goes on working
        QSpeedDialData d("After", "9");
        EXPECT_EQ(QSpeedDialDb::GetInstance()->Update(11, &d), 1) << c.where();
      },
      o);
  EXPECT_NE(states[0], states[1]);
  EXPECT_NE(states[1], states[2]);
  EXPECT_GE(cuts, 6);
  std::printf("[ sweep ] speed-dial update: %d cuts\n", cuts);
}

TEST_F(SpeedDialPower, ACutWhileTheFirstStartMakesTheFileLeavesNoneOrAWholeOne) {
  mount();
  std::vector<Entries> states(2);
  power_cut::Options o = power_cut::configs_bank([&] {
    sim::ConsoleCapture quiet;
    restart(false);
    init_ffs0();
  }, [&](size_t i) { states[i] = entries(); });
  o.select = thin;
  int cuts = power_cut::for_each_cut({[] { q_app_speeddial_fs_open(); }},
                                     [&](const power_cut::Cut& c) {
                                       std::string f = pbook_test::read_file(Q_SPEEDDIAL_FILE);
                                       EXPECT_TRUE(f.empty() || f == image({})) << c.where() << " size " << f.size();
                                       q_app_speeddial_fs_open();
                                       EXPECT_EQ(pbook_test::read_file(Q_SPEEDDIAL_FILE), image({})) << c.where();
                                     },
                                     o);
  EXPECT_GE(cuts, 3);
}

}  // namespace

namespace {

// A few thousand random updates (a quarter of them with the volume failing
// after a few changes, half of those followed by a power cut and a restart)
// against a plain model: after a restart the store holds what the last
// whole save left, what a failed save since then was writing (its new file
// may have been whole when the rename failed), or what the cut save was
// writing; without a restart, memory is the model, and a failed update
// leaves the entry as it was in memory.
TEST_F(SpeedDialStore, RandomUpdatesFailuresAndCutsFollowAPlainModel) {
  std::mt19937 rng(4306);
  sim::ConsoleCapture quiet;
  QSpeedDialDb* db = QSpeedDialDb::GetInstance();
  q_app_speeddial_fs_open();
  Entries mem = empty_entries();
  std::vector<Entries> disk = {mem};   // what the file may hold
  for (int n = 0; n < 2000; ++n) {
    int i = (int)(rng() % APP_MAX_SPEEDDIAL_ENTRY);
    std::string name = "N" + std::to_string(rng() % 100000), number = std::to_string(rng() % 10000000);
    int k = rng() % 4 == 0 ? int(rng() % 4) : -1;
    bool cut = k >= 0 && rng() % 2;
    Entries after = mem;
    after[i] = name + "/" + number;
    if (k >= 0) vol_->cut_power_after(k);
    QSpeedDialData e(name.c_str(), number.c_str());
    int result = db->Update(i, &e);
    vol_->cut_power_after(-1);
    vol_->restore_power();
    if (cut) {
      q_app_speeddial_fs_open();
      Entries now = entries();
      auto show = [](const Entries& x) {
        std::string t;
        for (const std::string& e : x) t += e + " ";
        return t;
      };
      bool known = now == after || std::find(disk.begin(), disk.end(), now) != disk.end();
      ASSERT_TRUE(known) << "update " << n << " k " << k << "\nnow   " << show(now) << "\nafter " << show(after);
      ASSERT_EQ(db->GetCount(), 12) << "update " << n;
      mem = now;
      disk = {now};
    } else {
      if (result == 1) {
        mem = after;
        disk = {after};
      } else {
        disk.push_back(after);
      }
      ASSERT_EQ(entries(), mem) << "update " << n << " result " << result;
    }
  }
}

}  // namespace
