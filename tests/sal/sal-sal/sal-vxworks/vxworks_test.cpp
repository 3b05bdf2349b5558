// Tasks, delays, locks and message queues of the core library's OS layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "support/sim_fixture.h"

namespace {
// Lives across tests, so the fixture sets it back to 0 before each one.
std::atomic<int> g_runs{0};
// Counts its start once and then sleeps in a loop, so the task stays alive and keeps its entry in
// the task table.
void count_entry(intptr_t) {
  ++g_runs;
  for (;;) taskDelay(1000);
}

class OsLayer : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // At 500 Hz a tick lasts 2 ms; the tick counts and time-outs in these tests rest on that.
    sysClkRateSet(500);
    g_runs = 0;
  }
};
}  // namespace

TEST_F(OsLayer, TaskTableRecordsNamesAndFallsBackToHexIds) {
  std::string long_name(120, 'n');
  QTaskId first = q_vxworks_task_create(long_name.c_str(), 100, 4096, count_entry, 0);
  ASSERT_NE(first, 0u);
  // A recorded name is cut to 99 characters, here from 120.
  EXPECT_EQ(std::string(q_vxworks_task_get_name(first)), std::string(99, 'n'));
  QTaskId last = 0;
  // Together with the first task this makes 201, one more than the table holds, so the last one
  // has no recorded name.
  for (int i = 1; i < 201; ++i) {
    last = q_vxworks_task_create("tMany", 100, 4096, count_entry, 0);
    ASSERT_NE(last, 0u);
  }
  settle();
  EXPECT_EQ(g_runs.load(), 201);  // the 201st runs although the table is full
  char hex[16];
  // Without an entry, the name is the task id in lower-case hex with no prefix.
  std::snprintf(hex, sizeof hex, "%x", (unsigned)last);
  EXPECT_STREQ(q_vxworks_task_get_name(last), hex);
  // destroying frees the entry: the next task gets a name again
  EXPECT_EQ(q_vxworks_task_destroy(first), 0);
  QTaskId again = q_vxworks_task_create("tAgain", 100, 4096, count_entry, 0);
  EXPECT_STREQ(q_vxworks_task_get_name(again), "tAgain");
}

TEST_F(OsLayer, DestroyOfTaskZeroIsRefusedWithTheAssertion) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_vxworks_task_destroy(0), -1);
  EXPECT_NE(cap.text().find("q_assert_failed(), FILE ="), std::string::npos);
}

TEST_F(OsLayer, DelayConvertsMillisecondsToTicksRoundingDown) {
  struct Case { uint32_t ms; uint32_t ticks; };
  // Ticks are ms * 500 / 1000 rounded down: 3 ms is 1.5 ticks and waits 1, while 1 ms is half a
  // tick and waits 0.
  static const Case kCases[] = {{1, 0}, {3, 1}, {10, 5}, {1000, 500}};
  for (const auto& c : kCases) {
    // All bits set marks a task that has not woken yet. This and args belong to one pass of the
    // loop, so the task must be done with them before the pass ends.
    std::atomic<uint32_t> woke{~0u};
    std::pair<uint32_t, std::atomic<uint32_t>*> args(c.ms, &woke);
    uint32_t start = q_vxworks_tick_get();
    q_vxworks_task_create("tSleep", 100, 4096, [](intptr_t p) {
      auto* args = reinterpret_cast<std::pair<uint32_t, std::atomic<uint32_t>*>*>(p);
      q_vxworks_task_delay(args->first);
      *args->second = q_vxworks_tick_get();
    }, reinterpret_cast<intptr_t>(&args));
    // Runs two ticks past the delay. The extra time does not distort the result, because the task
    // itself records the tick at which it woke.
    advance_ms(c.ms + 4);
    ASSERT_NE(woke.load(), ~0u) << c.ms;
    EXPECT_EQ(woke.load() - start, c.ticks) << c.ms << " ms";
    advance_ms(10);
  }
}

TEST_F(OsLayer, TickMillisecondsAtFiveHundredHertz) {
  advance_ms(1234);
  EXPECT_EQ(q_vxworks_tick_get(), 617u);
  EXPECT_EQ(q_vxworks_tick_get_ms(), 1234u);
}

TEST_F(OsLayer, MsgqSendTimeOutTwoGivesUpAfterTwoTicksWithoutRealSleep) {
  QMsgq q = q_vxworks_msgq_create(1, 16);
  ASSERT_NE(q, 0);
  ASSERT_EQ(q_vxworks_msgq_send(q, "full", 4, 0), 4);
  EXPECT_EQ(q_vxworks_msgq_send(q, "no", 2, 0), -1);  // 0: do not wait
  // 99 is neither a sent length nor an error, so it means that the send has not returned.
  std::atomic<int> r{99};
  std::pair<QMsgq, std::atomic<int>*> args(q, &r);
  q_vxworks_task_create("tSend", 100, 4096, [](intptr_t p) {
    auto* args = reinterpret_cast<std::pair<QMsgq, std::atomic<int>*>*>(p);
    *args->second = q_vxworks_msgq_send(args->first, "late", 4, 2);
  }, reinterpret_cast<intptr_t>(&args));
  // After one tick the send still waits; the second tick makes it give up with -1. The count of 1
  // then shows that "late" was not queued.
  advance_ms(2);
  EXPECT_EQ(r.load(), 99);
  advance_ms(2);
  EXPECT_EQ(r.load(), -1);
  EXPECT_EQ(q_vxworks_msgq_get_count(q), 1);
}

TEST_F(OsLayer, MsgqSendTimeOutOneWaitsForRoom) {
  QMsgq q = q_vxworks_msgq_create(1, 16);
  q_vxworks_msgq_send(q, "a", 1, 0);
  std::atomic<int> r{99};
  std::pair<QMsgq, std::atomic<int>*> args(q, &r);
  q_vxworks_task_create("tSend", 100, 4096, [](intptr_t p) {
    auto* args = reinterpret_cast<std::pair<QMsgq, std::atomic<int>*>*>(p);
    *args->second = q_vxworks_msgq_send(args->first, "b", 1, 1);
  }, reinterpret_cast<intptr_t>(&args));
  // A time-out of 1 is not one tick: the send is still waiting after 30000 of them, and only the
  // receive below makes room for it.
  advance_ms(60000);
  EXPECT_EQ(r.load(), 99);  // still waiting after a minute
  char buf[16];
  EXPECT_EQ(q_vxworks_msgq_receive(q, buf, sizeof buf), 1);
  settle();
  EXPECT_EQ(r.load(), 1);
  EXPECT_EQ(q_vxworks_msgq_receive(q, buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], 'b');
  // The queue is empty by now, so the refusal comes from the length, 17 against a maximum of 16,
  // and not from lack of room.
  EXPECT_EQ(q_vxworks_msgq_send(q, std::string(17, 'x').c_str(), 17, 0), -1);  // too long
}

TEST_F(OsLayer, LockKinds) {
  // Kinds outside 0 to 2 give a null handle.
  EXPECT_EQ(q_vxworks_mutex_create(3), 0);
  EXPECT_EQ(q_vxworks_mutex_create(-1), 0);
  QMutex empty = q_vxworks_mutex_create(2);
  EXPECT_NE(q_vxworks_mutex_try_lock(empty), 0);  // created taken
  QMutex rec = q_vxworks_mutex_create(1);
  EXPECT_EQ(q_vxworks_mutex_lock(rec), 0);
  EXPECT_EQ(q_vxworks_mutex_lock(rec), 0);  // recursive for its owner
  EXPECT_EQ(q_vxworks_mutex_unlock(rec), 0);
  EXPECT_EQ(q_vxworks_mutex_unlock(rec), 0);
}

TEST_F(OsLayer, KindZeroLockTakenTwiceBlocksItsTask) {
  QMutex m = q_vxworks_mutex_create(0);
  std::atomic<int> step{0};
  std::pair<QMutex, std::atomic<int>*> args(m, &step);
  QTaskId t = q_vxworks_task_create("tTwice", 100, 4096, [](intptr_t p) {
    auto* args = reinterpret_cast<std::pair<QMutex, std::atomic<int>*>*>(p);
    q_vxworks_mutex_lock(args->first);
    *args->second = 1;
    // A kind 0 lock does not recognise its holder, so this second take blocks and step stays at 1.
    q_vxworks_mutex_lock(args->first);
    *args->second = 2;
  }, reinterpret_cast<intptr_t>(&args));
  advance_ms(10000);
  EXPECT_EQ(step.load(), 1);
  // no owner: any task may give it back, which lets the first one go on
  EXPECT_EQ(q_vxworks_mutex_unlock(m), 0);
  settle();
  EXPECT_EQ(step.load(), 2);
  (void)t;
}

TEST_F(OsLayer, CountingSemaphore) {
  // The second argument is the starting count: two tries succeed and the third finds nothing.
  QSem s = q_vxworks_sem_create(0, 2);
  EXPECT_EQ(q_vxworks_sem_try_wait(s), 0);
  EXPECT_EQ(q_vxworks_sem_try_wait(s), 0);
  EXPECT_NE(q_vxworks_sem_try_wait(s), 0);
  EXPECT_EQ(q_vxworks_sem_post(s), 0);
  // Must follow the post; with the count at 0 this wait would block the test itself.
  EXPECT_EQ(q_vxworks_sem_wait(s), 0);
}
