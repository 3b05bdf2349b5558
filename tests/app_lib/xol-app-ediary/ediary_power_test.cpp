// Power cuts during the saves of the alarm and memo stores on the /configs
// volume of the flash: each save is cut at its flash operations (the first
// and last few and every k-th), the telephone starts again and opens the
// stores, and each holds exactly its old or its new contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "bsp/flash/flash_hw.h"
#include "pform/application/ffs/ffs_volume_fixture.h"
#include "pform/application/ffs/ftl_flash.h"
#include "support/power_cut.h"

namespace {

// What the two stores hold, one text each.
std::vector<std::string> contents() {
  // The stores stay separate texts so that the test can judge each one alone. Only slot, label,
  // hour and minute of an alarm and id and text of a memo show here; a change to any other field
  // would go unseen.
  std::string alarms = "alarms:";
  for (int s = 0; s < ZN_ALARM_MAX_NUM; ++s) {
    tagALARMINFO r{};
    if (znAlarmGetEnt_conf(s, &r) == 0)
      alarms += std::to_string(s) + "=" + r.label + "@" + std::to_string(r.time.hour) + ":" +
                std::to_string(r.time.minute) + ",";
  }
  std::string memos = "memos:";
  int n = 0;
  for (tagQDlist* x = q_app_memo_read(&n); x; x = x->next) {
    auto* m = static_cast<tagQAppMemo*>(x->data);
    memos += std::to_string(m->id) + "=" + m->text + ",";
  }
  return {alarms, memos};
}

tagALARMINFO record(int slot, const char* label, int hour) {
  tagALARMINFO r{};
  r.index = uint32_t(slot);
  std::strcpy(r.label, label);
  r.time = tagALARMTIME{2009, 3, 5, hour, 0};
  r.ring = 1;
  return r;
}

struct Change {
  const char* name;
  std::function<void()> run;
};

// Each entry starts from the contents the test sets up: a D-day in slot 2, schedules in 12 to 19,
// one memo, and slot 0 free. Each touches just one of the two stores. Results are not checked
// here, as a cut may stop the save; the reloaded contents decide.
const Change kChanges[] = {
    {"an alarm registered", [] {
       tagALARMINFO r = record(0, "alarm", 7);
       znAlarmRegister(&r);
     }},
    {"a D-day deleted", [] { znAlarm_Delete(2, ZN_ALARM_CLASS_DDAY); }},
    {"the schedules deleted as a block", [] { znAlarm_Block_Delete(12, 132, ZN_ALARM_CLASS_SCHEDULE); }},
    {"a memo written", [] {
       tagQAppMemo m{};
       m.id = Q_MEMO_NEW_ID;
       std::strcpy(m.text, "call the plumber");
       q_app_memo_write(&m);
     }},
    {"a memo changed", [] {
       tagQAppMemo m{};
       m.id = 0;
       std::strcpy(m.text, "changed");
       q_app_memo_write(&m);
     }},
    {"a memo deleted", [] {
       tagQAppMemo m{};
       m.id = 0;
       q_app_memo_delete(&m);
     }},
    {"every memo deleted", [] { q_app_memo_delete_all(); }},
};

class EdiaryPower : public FlashVolumeTest, public ::testing::WithParamInterface<int> {
 protected:
  // The stores are reset first, while the volume they were opened on is still there.
  void TearDown() override {
    znAlarmReset();
    q_app_memo_reset();
    FlashVolumeTest::TearDown();
  }
  // Brings the telephone up as after a power loss. The file system must be up before the stores
  // open, and the resets come before the opens so that contents() tells what was loaded from flash
  // and not what memory still held.
  void start() {
    sim::ConsoleCapture quiet;
    restart(false);
    init_ffs0();
    znAlarmReset();
    q_app_memo_reset();
    q_app_alarm_fs_open();
    q_app_memo_fs_open();
  }
};

// The parameter is an index into kChanges. A first set of records is saved uncut, then the change
// is run under the sweep and the contents after each restart are compared with those before and
// after an uncut change.
TEST_P(EdiaryPower, EachStoreLoadsItsOldOrItsNewContentsAfterACut) {
  const Change& change = kChanges[GetParam()];
  mount();
  start();
  {
    sim::ConsoleCapture quiet;
    tagALARMINFO d = record(2, "birthday", 9);
    ASSERT_EQ(znAlarmRegister(&d), 1);
    for (int s = 12; s < 20; ++s) {
      tagALARMINFO r = record(s, "meeting", 10);
      ASSERT_EQ(znAlarmRegister(&r), 1);
    }
    tagQAppMemo m{};
    m.id = Q_MEMO_NEW_ID;
    std::strcpy(m.text, "first");
    ASSERT_EQ(q_app_memo_write(&m), 0);
  }
  std::vector<std::vector<std::string>> states(2);
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = contents(); });
  // The step grows with the length of the save: 400 operations give every 10th. Below 40 the
  // division yields 0, which max raises to 1.
  o.select = [](const power_cut::Cut& c) {
    return power_cut::thinned(24, 4, std::max<uint64_t>(1, c.ops / 40))(c);
  };
  int cuts = power_cut::for_each_cut(
      {[&] {
        sim::ConsoleCapture quiet;
        change.run();
      }},
      [&](const power_cut::Cut& c) {
        std::vector<std::string> now = contents();
        // The store that the change does not touch has the same text in both states, so this also
        // requires it to come through the cut unaltered.
        for (size_t k = 0; k < now.size(); ++k)
          EXPECT_TRUE(now[k] == states[0][k] || now[k] == states[1][k])
              << change.name << ", " << c.where() << "\n now: " << now[k] << "\n old: " << states[0][k]
              << "\n new: " << states[1][k];
      },
      o);
  // With equal states a change that did nothing would pass at every cut; likewise the count below
  // catches a sweep that hardly cut at all.
  EXPECT_NE(states[0], states[1]) << "the change changes a store";
  EXPECT_GE(cuts, 4);
  std::printf("[ sweep ] %s: %d cuts\n", change.name, cuts);
}
// The range covers indexes 0 to 6, one for each entry of kChanges; its end has to grow with the
// table or a new entry is not run.
INSTANTIATE_TEST_SUITE_P(Changes, EdiaryPower, ::testing::Range(0, 7));

}  // namespace
