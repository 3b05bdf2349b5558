// The firmware's module lock as the kernel sees it: a task waiting for it is
// blocked in the kernel (the tasks settle, and it can be deleted), a task
// deleted while it holds the lock gives it back, and the owner may take it
// again. The random draws do not follow the C library's shared seed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_random.h"
#include "support/sim_fixture.h"

namespace {
// at namespace scope, as the firmware keeps its locks
QKernelMutex g_lock;

using ModuleLock = ManualClockTest;

TEST_F(ModuleLock, AWaiterIsBlockedInTheKernelAndAHolderDeletedGivesItBack) {
  std::atomic<bool> holding{false}, waited{false};
  int holder = spawn_fn("tHolder", [&] {
    std::lock_guard<QKernelMutex> held(g_lock);
    holding = true;
    taskDelay(1000000);  // until deleted
  });
  ASSERT_TRUE(sim::settle(5000));
  ASSERT_TRUE(holding.load());
  int waiter = spawn_fn("tWaiter", [&] {
    std::lock_guard<QKernelMutex> held(g_lock);
    waited = true;
  });
  // the waiter waits in the kernel, so the tasks settle and it can be deleted
  ASSERT_TRUE(sim::settle(5000));
  EXPECT_FALSE(waited.load());
  EXPECT_EQ(taskDelete(waiter), OK);
  ASSERT_TRUE(sim::settle(5000));
  EXPECT_EQ(taskIdVerify(waiter), ERROR);  // gone
  EXPECT_FALSE(g_lock.try_lock());
  // the holder's stack unwinds through its guard: the lock is free again
  EXPECT_EQ(taskDelete(holder), OK);
  ASSERT_TRUE(sim::settle(5000));
  ASSERT_TRUE(g_lock.try_lock());
  g_lock.unlock();
  EXPECT_FALSE(waited.load());
}

TEST_F(ModuleLock, TheOwnerTakesItAgainAndOthersWaitUntilTheLastGive) {
  std::atomic<int> order{0}, second_at{0};
  spawn_fn("tTwice", [&] {
    std::lock_guard<QKernelMutex> outer(g_lock);
    {
      std::lock_guard<QKernelMutex> inner(g_lock);
      order = 1;
    }
    taskDelay(10);  // still held once
    order = 2;
  });
  ASSERT_TRUE(sim::settle(5000));
  spawn_fn("tSecond", [&] {
    std::lock_guard<QKernelMutex> held(g_lock);
    second_at = order.load();
  });
  ASSERT_TRUE(sim::settle(5000));
  EXPECT_EQ(second_at.load(), 0);
  advance_ms(1000);
  EXPECT_EQ(order.load(), 2);
  EXPECT_EQ(second_at.load(), 2);
}

TEST(Random, DrawsDoNotFollowTheCLibrarySeed) {
  std::vector<int> draws[2];
  for (auto& d : draws) {
    std::srand(1);  // another module seeding the C library's generator
    for (int i = 0; i < 8; ++i) d.push_back(q_vxworks_rand());
  }
  EXPECT_NE(draws[0], draws[1]);
  for (auto& d : draws)
    for (int v : d) EXPECT_GE(v, 0);
}
}  // namespace
