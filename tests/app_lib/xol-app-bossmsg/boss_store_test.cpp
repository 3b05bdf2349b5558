// The executive/secretary text store: the golden bytes of a record, the
// first text under ID 0, the eleventh text taking the place of the oldest,
// reads newest first, the unread count, a wrong header and a left-over
// backup at the start, and random writes with failed saves and restarts
// against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"

namespace {

// Checks a store of ten executive/secretary texts, in memory and in kv-boss.dat. Records built
// here go through q_app_boss_write into gList_boss_data, which runs from oldest to newest, while
// q_app_boss_read hands out a list in the opposite order. A restart drops the memory and loads the
// file again, which shows what was really saved. The last test compares both with a plain queue
// while writes fail.
_QBoss text(const char* message, const char* tel = "2001", uint32_t unread = 1) {
  _QBoss b;
  // Zeroing first keeps the strings terminated: strncpy adds no zero when the text fills its
  // count.
  std::memset(&b, 0, sizeof b);
  b.id = Q_BOSS_NEW_ID;
  b.new_flag = unread;
  b.time = 0x5F000000;
  std::strncpy(b.tel_number, tel, 8);
  std::strncpy(b.message, message, 16);
  return b;
}
std::vector<std::string> stored() {
  std::vector<std::string> out;
  int n = 0;
  tagQDlist* l = q_app_boss_read(&n);
  for (tagQDlist* x = l; x; x = x->next) out.push_back(static_cast<_QBoss*>(x->data)->message);
  // The list from q_app_boss_read is given back here; the messages were already copied into
  // strings.
  q_app_boss_free_data(l);
  return out;
}

class BossStore : public PbookStoreTest {
 protected:
  void SetUp() override {
    PbookStoreTest::SetUp();
    restart();
  }
  void TearDown() override {
    q_app_boss_power_on_reset();
    PbookStoreTest::TearDown();
  }
  void restart() {
    q_app_boss_power_on_reset();
    q_app_boss_fs_open();
  }
};

TEST(BossLayout, TheRecordHasItsGoldenBytes) {
  _QBoss b = text("Come in", "2001");
  b.id = 3;
  std::strcpy(b.name, "Kim");
  uint8_t out[Q_BOSS_SIZE];
  q_app_boss_encode(&b, out);
  std::string want(52, '\0');
  want[3] = 3;
  want[7] = 1;
  // The length 4 is given explicitly, because the zero bytes would otherwise end the string after
  // its first byte.
  want.replace(8, 4, std::string("\x5F\0\0\0", 4));
  want.replace(12, 4, "2001");
  want.replace(21, 3, "Kim");
  want.replace(33, 7, "Come in");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 52), want);
}

TEST_F(BossStore, TheEleventhTextTakesThePlaceOfTheOldest) {
  int n = -1;
  EXPECT_EQ(q_app_boss_get_len(&n), -1) << "an empty store";
  EXPECT_EQ(q_app_boss_read(&n), nullptr);
  for (int i = 0; i < 10; ++i) {
    // Odd numbers are unread, so t1, t3, t5, t7 and t9 make the five counted below.
    _QBoss b = text(("t" + std::to_string(i)).c_str(), "2001", i % 2);
    ASSERT_EQ(q_app_boss_write(&b), 0);
  }
  EXPECT_EQ(static_cast<_QBoss*>(gList_boss_data->data)->id, 0u) << "the first text gets ID 0";
  EXPECT_EQ(q_app_boss_unread_count(), 5);
  _QBoss eleventh = text("t10");
  EXPECT_EQ(q_app_boss_write(&eleventh), 0);
  std::vector<std::string> want;
  for (int i = 10; i >= 1; --i) want.push_back("t" + std::to_string(i));
  EXPECT_EQ(stored(), want);
  EXPECT_EQ(static_cast<_QBoss*>(q_dlist_get_last(gList_boss_data)->data)->id, 0u) << "the oldest's ID";
  std::string f = get("kv-boss.dat");
  // Ten records of 52 bytes make 520, and 8 bytes remain besides them.
  ASSERT_EQ(f.size(), 528u);
  EXPECT_EQ(f.substr(0, 4), "BMv\1");
  restart();
  EXPECT_EQ(stored(), want);
  EXPECT_EQ(q_app_boss_get_len(&n), 0);
  EXPECT_EQ(n, 10);
  // a stored text written back (read) replaces itself
  _QBoss read = *static_cast<_QBoss*>(gList_boss_data->data);
  read.new_flag = 0;
  EXPECT_EQ(q_app_boss_write(&read), 0);
  EXPECT_EQ(stored().size(), 10u);
  EXPECT_EQ(q_app_boss_write(nullptr), -1);
}

TEST_F(BossStore, AWrongHeaderOrABackupAtTheStart) {
  _QBoss a = text("A");
  q_app_boss_write(&a);
  std::string f = get("kv-boss.dat");
  // Only the fourth byte changes, from 1 to 2; the records behind it are intact and still must not
  // be loaded.
  put("kv-boss.dat", "BMv\2" + f.substr(4));
  sim::ConsoleCapture cap;
  restart();
  EXPECT_NE(cap.text().find("*** Boss Fs Db Version Mismatch***\n"), std::string::npos);
  EXPECT_TRUE(stored().empty());
  put("kv-boss.bak", f);
  // Two bytes are too short for a header, so the text A can only come from the backup.
  put("kv-boss.dat", "BM");
  restart();
  EXPECT_EQ(stored(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(q_app_boss_delete_all(), 0);
  // The restart also shows that no backup brings A back after the deletion.
  restart();
  EXPECT_TRUE(stored().empty());
}

TEST_F(BossStore, RandomWritesAgainstAModel) {
  std::mt19937 rng(4612);
  std::deque<std::string> mem;
  // Holds each state the file may be in; it starts with the empty store.
  std::vector<std::deque<std::string>> disk = {{}};
  auto now = [] {
    std::deque<std::string> d;
    for (tagQDlist* x = gList_boss_data; x; x = x->next) d.push_back(static_cast<_QBoss*>(x->data)->message);
    return d;
  };
  for (int i = 0; i < 2000; ++i) {
    // About one write in four gets a limit of 0 to 5 volume changes; -1 sets no limit. Half of the
    // limited ones are followed by a restart.
    int k = rng() % 4 == 0 ? int(rng() % 6) : -1;
    bool cut = k >= 0 && rng() % 2;
    std::string t = "m" + std::to_string(rng() % 10000);
    std::deque<std::string> after = mem;
    if (after.size() == 10) after.pop_front();
    after.push_back(t);
    if (k >= 0) vol_->cut_power_after(k);
    _QBoss b = text(t.c_str());
    int r = q_app_boss_write(&b);
    vol_->cut_power_after(-1);
    vol_->restore_power();
    if (cut) {
      restart();
      std::deque<std::string> n = now();
      // After a restart the store must equal a state the file could have held, or the one just
      // being written.
      ASSERT_TRUE(std::find(disk.begin(), disk.end(), n) != disk.end() || n == after) << "operation " << i;
      mem = n;
      disk = {n};
    } else {
      // Without a restart, memory must hold the new text even if its save failed.
      ASSERT_EQ(now(), after) << "operation " << i;
      mem = after;
      // A successful save leaves one possible file state. A failed one adds a candidate, since the
      // file may hold the older or the newer texts.
      if (r == 0) disk = {after};
      else disk.push_back(after);
    }
  }
}

}  // namespace
