// The alarm and memo stores on /configs: their file bytes exactly, what a
// short or foreign file loads as, the memo store's rules against a plain
// model over random operations and restarts, the alarm store's against one
// over random changes, cut saves and restarts, and the deletion of all memos
// that leaves no file to bring them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alarm_world.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "support/configs_fixture.h"

namespace {

using alarm_world::slot_record;

// Puts the most significant byte first, so be32(2009) is 00 00 07 D9. The braces build the string
// from exactly four chars, so zero bytes stay in it instead of ending it.
std::string be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Each test begins and ends with both stores reset, so no alarm or memo in memory passes from one
// test to the next. The console echo is off only while a test runs.
class EdiaryStores : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    sim::console_set_echo(false);
  }
  void TearDown() override {
    znAlarmReset();
    q_app_memo_reset();
    sim::console_set_echo(true);
    FreshConfigsTest::TearDown();
  }
  // A start of the telephone as far as its e-diary stores.
  void start() {
    // Both resets come before the opens, so what a test sees after start() has to come from the
    // files and not from memory left by the run before.
    znAlarmReset();
    q_app_memo_reset();
    q_app_alarm_fs_open();
    q_app_memo_fs_open();
  }
};

TEST_F(EdiaryStores, TheAlarmFileHoldsItsHeaderAndEveryRecordBigEndian) {
  start();
  std::string file = get("kv-alarm.dat");
  // 8 header bytes, then 133 records of 60 bytes each: 133 * 60 = 7980.
  ASSERT_EQ(file.size(), 8u + 7980u);  // the default list is saved at once
  EXPECT_EQ(file.substr(0, 4), std::string("EAv\x01", 4));
  EXPECT_EQ(file.substr(8 + 60 * 5, 4), be32(5));  // a free slot names itself

  tagALARMINFO r = slot_record(3, "Anniversary", {2009, 12, 24, 18, 30}, 1);
  r.ring = 1;
  r.repeat = 0;
  ASSERT_EQ(znAlarmRegister(&r), 1);
  file = get("kv-alarm.dat");
  // The record in file order: slot, a 24-byte label field (11 letters and 13 zeros), year, month,
  // day, hour, minute, date_mode, ring, repeat. That is 4 + 24 + 8 * 4 = 60 bytes.
  std::string expect = be32(3) + std::string("Anniversary") + std::string(13, '\0') + be32(2009) +
                       be32(12) + be32(24) + be32(18) + be32(30) + be32(1) + be32(1) + be32(0);
  ASSERT_EQ(expect.size(), 60u);
  EXPECT_EQ(file.substr(8 + 3 * 60, 60), expect);
  tagALARMINFO off = slot_record(132, "alarm", {2009, 1, 1, 7, 0}, -1);
  off.ring = 14;
  off.repeat = 2;
  ASSERT_EQ(znAlarmRegister(&off), 1);
  // Offset 48 in a record is date_mode, after the slot (4), the label (24) and five time fields
  // (20). Its -1 is stored as FF FF FF FF, and line by line the restart below must turn that back
  // into -1.
  EXPECT_EQ(get("kv-alarm.dat").substr(8 + 132 * 60 + 48, 12), be32(0xFFFFFFFFu) + be32(14) + be32(2));

  start();  // read back
  tagALARMINFO out{};
  ASSERT_EQ(znAlarmGet_Entry(3, ZN_ALARM_CLASS_DDAY, &out), 0);
  // Compares the whole struct, so the label bytes after the terminator must come back unchanged
  // too.
  EXPECT_EQ(std::memcmp(&out, &r, sizeof r), 0);
  ASSERT_EQ(znAlarmGet_Entry(132, ZN_ALARM_CLASS_MORNING, &out), 0);
  EXPECT_EQ(out.date_mode, -1);
  EXPECT_EQ(out.repeat, 2);
}

TEST_F(EdiaryStores, AShortAlarmFileLoadsWithTheRestFreeAndAForeignOneIsReplaced) {
  // two records, the second with a label that fills its field unterminated
  std::string body = be32(0) + std::string("alarm") + std::string(19, '\0') + be32(2009) + be32(3) +
                     be32(5) + be32(7) + be32(30) + be32(0) + be32(3) + be32(0);
  // 24 letters leave no room for a terminator in the label field; the load must end the text
  // itself, which costs the last letter and leaves 23.
  body += be32(1) + std::string(24, 'L') + std::string(32, '\0');
  put("kv-alarm.dat", std::string("EAv\x01\0\0\0\0", 8) + body);
  start();
  tagALARMINFO out{};
  ASSERT_EQ(znAlarmGet_Entry(0, ZN_ALARM_CLASS_ALARM, &out), 0);
  EXPECT_EQ(out.time.hour, 7);
  EXPECT_EQ(out.ring, 3);
  ASSERT_EQ(znAlarmGet_Entry(1, ZN_ALARM_CLASS_ALARM, &out), 0);
  EXPECT_EQ(std::string(out.label), std::string(23, 'L'));
  EXPECT_EQ(znAlarmGetHowMany(2, 131), 0);

  // One header differs in its last byte, the other in its first letter. Both precede the same
  // well-formed body, so a count of 0 shows that none of its records were taken.
  for (const char* header : {"EAv\x02", "XAv\x01"}) {
    put("kv-alarm.dat", std::string(header, 4) + std::string(4, '\0') + body);
    start();
    EXPECT_EQ(znAlarmGetHowMany(0, ZN_ALARM_MAX_NUM), 0) << header;
    EXPECT_EQ(get("kv-alarm.dat").size(), 8u + 7980u) << header;
  }
}

// The struct starts zeroed and the copy stops at Q_MEMO_TEXT_MAX characters, so even a text of
// full length keeps a terminator in its 161-byte field.
tagQAppMemo memo_of(uint32_t id, const std::string& text, uint32_t time) {
  tagQAppMemo m{};
  m.id = id;
  std::strncpy(m.text, text.c_str(), Q_MEMO_TEXT_MAX);
  m.time = time;
  return m;
}

TEST_F(EdiaryStores, TheMemoFileHoldsFiveRecordsBigEndian) {
  start();
  EXPECT_EQ(get("kv-memo.dat"), "");  // no memo, no file
  tagQAppMemo a = memo_of(Q_MEMO_NEW_ID, "buy milk", 1236243600);
  ASSERT_EQ(q_app_memo_write(&a), 0);
  tagQAppMemo b = memo_of(Q_MEMO_NEW_ID, std::string(Q_MEMO_TEXT_MAX, 'x'), 1236243700);
  ASSERT_EQ(q_app_memo_write(&b), 0);
  std::string file = get("kv-memo.dat");
  // Five records of 172 bytes, though only two memos exist; the slots without a memo are written
  // as zeros.
  ASSERT_EQ(file.size(), 8u + 860u);
  EXPECT_EQ(file.substr(0, 4), std::string("EMv\x01", 4));
  // The text field is 161 bytes and three zero bytes follow it, which puts the time at offset 168
  // of the record: 4 + 161 + 3 = 168, and 172 with the time.
  std::string rec0 = be32(0) + "buy milk" + std::string(161 - 8 + 3, '\0') + be32(1236243600);
  std::string rec1 = be32(1) + std::string(160, 'x') + std::string(4, '\0') + be32(1236243700);
  ASSERT_EQ(rec0.size(), 172u);
  EXPECT_EQ(file.substr(8, 172), rec0);
  EXPECT_EQ(file.substr(8 + 172, 172), rec1);
  EXPECT_EQ(file.substr(8 + 344), std::string(3 * 172, '\0'));

  // a change keeps the time of the first saving and hands it back
  tagQAppMemo change = memo_of(0, "buy bread", 99);
  ASSERT_EQ(q_app_memo_write(&change), 0);
  EXPECT_EQ(change.time, 1236243600u);
  start();
  int n = 0;
  tagQDlist* list = q_app_memo_read(&n);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(static_cast<tagQAppMemo*>(list->data)->text, "buy bread");
  EXPECT_EQ(static_cast<tagQAppMemo*>(list->data)->time, 1236243600u);
}

TEST_F(EdiaryStores, DeletingAllMemosLeavesNothingToComeBack) {
  start();
  for (int i = 0; i < 3; ++i) {
    tagQAppMemo m = memo_of(Q_MEMO_NEW_ID, "memo " + std::to_string(i), 100u + i);
    ASSERT_EQ(q_app_memo_write(&m), 0);
  }
  // a backup as a save cut short leaves it
  put("kv-memo.bak", get("kv-memo.dat"));
  // The deletion has to remove the backup as well as the file; otherwise the next open could bring
  // the three memos back from it.
  ASSERT_EQ(q_app_memo_delete_all(), 0);
  EXPECT_EQ(get("kv-memo.dat"), "");
  EXPECT_EQ(get("kv-memo.bak"), "");
  start();
  int n = -1;
  EXPECT_EQ(q_app_memo_read(&n), nullptr);
  EXPECT_EQ(n, 0);
  // With no memo the length call returns -1, whereas deleting all from an empty store still
  // succeeds with 0.
  EXPECT_EQ(q_app_memo_get_len(&n), -1);
  EXPECT_EQ(q_app_memo_delete_all(), 0);
  tagQAppMemo m = memo_of(Q_MEMO_NEW_ID, "again", 7);
  ASSERT_EQ(q_app_memo_write(&m), 0);
  EXPECT_EQ(get("kv-memo.dat").size(), 868u);
}

// Random writes, changes, deletions and restarts against a plain list.
TEST_F(EdiaryStores, TheMemoStoreFollowsAPlainModel) {
  struct Memo {
    uint32_t id;
    std::string text;
    uint32_t time;
  };
  // Kept in the order of saving, because the check below compares the store's list with it
  // position by position. A change keeps a memo's place.
  std::vector<Memo> model;
  std::mt19937 rng(13108);
  start();
  for (int step = 0; step < 1500; ++step) {
    // 0-3 add, 4-5 change, 6-7 delete, one 8 in eight deletes all, and the rest restart. A step
    // that cannot run falls through: an add to a full store becomes a change, and a change or
    // deletion on an empty one a restart.
    int op = int(rng() % 10);
    if (op < 4 && model.size() < Q_MEMO_MAX) {
      std::string text(1 + rng() % Q_MEMO_TEXT_MAX, char('a' + rng() % 26));
      tagQAppMemo m = memo_of(Q_MEMO_NEW_ID, text, uint32_t(step));
      ASSERT_EQ(q_app_memo_write(&m), 0);
      // The store must give the lowest free ID: with 0 and 2 in use the new memo gets 1, yet it
      // still goes to the end of the list.
      uint32_t id = 0;
      while (std::any_of(model.begin(), model.end(), [&](const Memo& x) { return x.id == id; })) ++id;
      model.push_back(Memo{id, text, uint32_t(step)});
    } else if (op < 6 && !model.empty()) {
      Memo& target = model[rng() % model.size()];
      std::string text(1 + rng() % 20, char('A' + rng() % 26));
      // The time passed is 0, so the check below fails unless the store hands back the time of the
      // first saving.
      tagQAppMemo m = memo_of(target.id, text, 0);
      ASSERT_EQ(q_app_memo_write(&m), 0);
      EXPECT_EQ(m.time, target.time);
      target.text = text;
    } else if (op < 8 && !model.empty()) {
      size_t k = rng() % model.size();
      // Only the ID identifies the memo to delete; the text and time passed are blank.
      tagQAppMemo m = memo_of(model[k].id, "", 0);
      ASSERT_EQ(q_app_memo_delete(&m), 0);
      model.erase(model.begin() + long(k));
    } else if (op == 8 && rng() % 8 == 0) {
      ASSERT_EQ(q_app_memo_delete_all(), 0);
      model.clear();
    } else {
      start();
    }
    // Starts at -1 so that a call that leaves the count unset cannot match any model size.
    int n = -1;
    tagQDlist* list = q_app_memo_read(&n);
    ASSERT_EQ(size_t(n), model.size()) << "step " << step;
    size_t i = 0;
    for (tagQDlist* x = list; x; x = x->next, ++i) {
      auto* m = static_cast<tagQAppMemo*>(x->data);
      // Stops a list longer than its reported count before model[i] is read past the end.
      ASSERT_LT(i, model.size());
      EXPECT_EQ(m->id, model[i].id) << "step " << step;
      EXPECT_EQ(m->text, model[i].text) << "step " << step;
      EXPECT_EQ(m->time, model[i].time) << "step " << step;
    }
  }
}

// Registrations, single and block deletions, saves cut by the volume and
// restarts against a plain model of the 133 slots: after a cut the store
// holds the slots before or after the cut operation, never a mix.
TEST_F(EdiaryStores, TheAlarmStoreFollowsAPlainModel) {
  // The part of a record that the model follows. Year, month, ring and repeat are not compared.
  struct Slot {
    bool used = false;
    std::string label;
    int hour = 0, minute = 0, day = 0, date_mode = 0;
  };
  using Model = std::vector<Slot>;
  // Reads the store slot by slot into a Model; a nonzero result means the slot is free and leaves
  // the default Slot there.
  auto loaded = [] {
    Model m(ZN_ALARM_MAX_NUM);
    for (int i = 0; i < ZN_ALARM_MAX_NUM; ++i) {
      tagALARMINFO r{};
      if (znAlarmGetEnt_conf(i, &r) != 0) continue;
      m[i] = Slot{true, r.label, r.time.hour, r.time.minute, r.time.day, r.date_mode};
    }
    return m;
  };
  // Two free slots are equal whatever their other fields hold.
  auto same = [](const Model& a, const Model& b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].used != b[i].used) return false;
      if (a[i].used && (a[i].label != b[i].label || a[i].hour != b[i].hour || a[i].minute != b[i].minute ||
                        a[i].day != b[i].day || a[i].date_mode != b[i].date_mode))
        return false;
    }
    return true;
  };
  auto class_of = [](int slot) { return znAlarmIsValidIdx(slot); };
  std::mt19937 rng(13101);
  start();
  Model model(ZN_ALARM_MAX_NUM);
  int cuts = 0;
  for (int step = 0; step < 2000; ++step) {
    // The state to which a cut save may fall back; it must be copied before the operation changes
    // the model.
    const Model before = model;
    int op = int(rng() % 10);
    bool cut = rng() % 8 == 0;
    // Lets 0 to 3 operations of the volume through before the power fails. The cut is armed before
    // the operation is chosen, so it can also fall on a step that saves nothing.
    if (cut) vol_->cut_power_after(int(rng() % 4));
    if (op < 5) {
      int slot = int(rng() % ZN_ALARM_MAX_NUM);
      if (!model[slot].used) {
        // labels that begin with "0" are labels like any other
        std::string label = (rng() % 3 == 0 ? "0" : "L") + std::to_string(step);
        // Days stop at 28 so that the date exists in every month.
        tagALARMTIME t{2030, 1 + int(rng() % 12), 1 + int(rng() % 28), int(rng() % 24), int(rng() % 60)};
        tagALARMINFO r = slot_record(slot, label.c_str(), t, int(rng() % 2));
        // 1 is expected even when the save is cut: the result does not tell whether the change
        // reached the file.
        ASSERT_EQ(znAlarmRegister(&r), 1) << "step " << step;
        model[slot] = Slot{true, label, t.hour, t.minute, t.day, r.date_mode};
      }
    } else if (op < 7) {
      int slot = int(rng() % ZN_ALARM_MAX_NUM);
      // The slot is chosen whether used or not, so deleting a free one must return 1 as well.
      int r = znAlarm_Delete(slot, class_of(slot));
      ASSERT_EQ(r, 1) << "step " << step;
      model[slot] = Slot{};
    } else if (op < 9) {
      // a block of the schedule slots; one of another class refuses it whole
      int first = ZN_ALARM_SCHEDULE_FIRST + int(rng() % 120), end = first + 1 + int(rng() % 30);
      if (end > ZN_ALARM_MAX_NUM) end = ZN_ALARM_MAX_NUM;
      int r = znAlarm_Block_Delete(first, end, ZN_ALARM_CLASS_SCHEDULE);
      // The end is exclusive, so a block that ends at ZN_ALARM_MORNING_SLOT does not touch that
      // slot and is deleted. One slot further and the block is refused; the model then stays as it
      // was, so the comparison below also shows that nothing was deleted.
      if (end <= ZN_ALARM_MORNING_SLOT) {
        ASSERT_EQ(r, 1) << "step " << step;
        for (int i = first; i < end; ++i) model[i] = Slot{};
      } else {
        ASSERT_EQ(r, -1) << "step " << step << ": the morning call is of another class";
      }
    }
    // The cut is disarmed and the power restored before any restart, so that start() itself runs
    // on a working volume.
    vol_->cut_power_after(-1);
    vol_->restore_power();
    if (cut || op == 9) {
      start();
      Model now = loaded();
      // Without a cut only the new state will do; after one, the state before the operation is
      // accepted too, but it must match in all slots.
      ASSERT_TRUE(same(now, model) || (cut && same(now, before))) << "step " << step;
      cuts += cut && !same(now, model);
      // Goes on from what survived, since after a cut that may be the old state.
      model = now;
    } else {
      ASSERT_TRUE(same(loaded(), model)) << "step " << step;
    }
  }
  // Guards the test itself: if no cut ever undid an operation, the branch for the old state would
  // have gone untested.
  EXPECT_GT(cuts, 0) << "some cuts brought the old slots back";
}

}  // namespace
