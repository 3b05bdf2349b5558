// The background reclaim: "DoReclaim" reclaims only after two quiet looks,
// once a second, ends by itself when no unit holds a deleted block and sends
// the layer's status line; the busy flags and a busy call manager hold it
// off; "flshclr" serves requests also during a call, and drops a request
// when 30 are pending.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "bsp/watchdog/ext_watchdog.h"
#include "ffs_volume_fixture.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "support/sim_fixture.h"

namespace {

std::vector<std::string> g_lines;
int sink(const char* text) {
  g_lines.push_back(text);
  return 0;
}
int g_cm_busy = 0;
int cm_busy() { return g_cm_busy; }

class ReclaimTasks : public FlashVolumeTest {
 public:
  void SetUp() override {
    FlashVolumeTest::SetUp();
    enable_refresh_watchdog();   // as the board start-up does: the clock moves here
    g_lines.clear();
    g_cm_busy = 0;
    doreclaim_register_status_sink(sink);
    doreclaim_register_cm_busy(cm_busy);
  }
  // Leaves deleted blocks behind: every rewrite of a sector retires its old block.
  void dirty() {
    for (int v = 0; v < 3; ++v)
      for (int s = 100; s < 140; ++s) {
        std::vector<char> b(512, char('a' + v + s));
        ASSERT_EQ(ffsBlkWrt(&ffsBlkDev, s, 1, b.data()), OK);
      }
  }
  static void quiet() {
    clear_busy_by_user_flag();
    clear_busy_by_svr_flag();
  }
};

TEST_F(ReclaimTasks, WithoutDeletedBlocksTheTaskEndsAtItsSecondLookAndSendsTheStatus) {
  {
    sim::ConsoleCapture cap;
    ASSERT_EQ(ftl_format(0), 0);
    ASSERT_EQ(ftl_open(0), 0);
  }
  quiet();
  ASSERT_EQ(start_doreclaim_task(), 0);
  sim::settle();
  EXPECT_EQ(is_doreclaim_task_exist(), 1);
  EXPECT_EQ(phone_idle_repeat_cnt, 1);
  EXPECT_EQ(start_doreclaim_task(), -1);   // a second start is refused
  sim::advance_ms(1000);
  EXPECT_EQ(is_doreclaim_task_exist(), 0);
  EXPECT_EQ(finish_doreclaim_task, 1);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].rfind("total = 18469, vbm = 145", 0), 0u) << g_lines[0];
  EXPECT_EQ(ftl_statistic.reclaims, 0u);
}

TEST_F(ReclaimTasks, OneReclaimASecondAfterTwoQuietLooksWhileNoOneWrites) {
  mount();
  dirty();
  quiet();
  uint64_t before = ftl_statistic.reclaims;
  ASSERT_EQ(start_doreclaim_task(), 0);
  sim::settle();
  // a sector write in every second keeps the count at 0
  for (int i = 0; i < 5; ++i) {
    std::vector<char> b(512, char('x' + i));
    ASSERT_EQ(ffsBlkWrt(&ffsBlkDev, 200, 1, b.data()), OK);
    sim::advance_ms(1000);
    EXPECT_EQ(phone_idle_repeat_cnt, 0) << i;
  }
  EXPECT_EQ(ftl_statistic.reclaims, before);
  sim::advance_ms(1000);   // the first quiet look
  EXPECT_EQ(phone_idle_repeat_cnt, 1);
  EXPECT_EQ(ftl_statistic.reclaims, before);
  sim::advance_ms(1000);   // the second: a reclaim
  EXPECT_EQ(ftl_statistic.reclaims, before + 1);
  sim::advance_ms(1000);
  EXPECT_EQ(ftl_statistic.reclaims, before + 2);
  for (int i = 0; i < 200 && is_doreclaim_task_exist(); ++i) sim::advance_ms(1000);
  EXPECT_EQ(is_doreclaim_task_exist(), 0);   // every unit is clean: it ended
  EXPECT_EQ(ftl_status.deleted, 0);
  EXPECT_EQ(g_lines.size(), 1u);
  restart_and_mount();
  vx::FileStat st;
  EXPECT_EQ(vx::stat("/configs/test", &st), 0);
}

TEST_F(ReclaimTasks, DuringACallOnlyRequestsToFlshclrReclaim) {
  mount();
  dirty();
  quiet();
  g_cm_busy = 1;
  ASSERT_EQ(flashclean_task_create(), 0);
  ASSERT_EQ(start_doreclaim_task(), 0);
  uint64_t before = ftl_statistic.reclaims;
  for (int i = 0; i < 4; ++i) sim::advance_ms(1000);
  EXPECT_EQ(ftl_statistic.reclaims, before);
  EXPECT_EQ(phone_idle_repeat_cnt, 0);
  flashclean_event_report(0);
  sim::settle();
  EXPECT_EQ(ftl_statistic.reclaims, before + 1);
  // a stop while the task sleeps returns within about a second
  std::atomic<bool> stopped{false};
  spawn_fn("stopper", [&] {
    stop_doreclaim_task();
    stopped = true;
  });
  sim::settle();
  EXPECT_FALSE(stopped);
  sim::advance_ms(1000 + 20);   // its look period and one poll of the stop
  EXPECT_TRUE(stopped);
  EXPECT_EQ(is_doreclaim_task_exist(), 0);
}

TEST_F(ReclaimTasks, AFullRequestQueueDropsTheRequest) {
  ASSERT_EQ(flashclean_task_create(), 0);
  sim::settle();
  ASSERT_EQ(taskSuspend(flashclean_tid), OK);
  for (int i = 0; i < 30; ++i) flashclean_event_report(0);
  EXPECT_EQ(XqInquiry(flashclean_qid), 30);
  sim::ConsoleCapture cap;
  flashclean_event_report(0);
  sim::settle();
  EXPECT_EQ(XqInquiry(flashclean_qid), 30);
  EXPECT_NE(cap.text().find("[flashclean_event_report]Queue error(rc=0, count=30)\n"), std::string::npos)
      << cap.text();
  flashclean_event_report(7);
}

}  // namespace
