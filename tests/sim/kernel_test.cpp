// The simulated kernel: waits on the manual clock, task control of blocked
// tasks, timers keeping phase, and the network guard.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mxp.h"
#include "sim/shell.h"
#include "support/sim_fixture.h"
#include "vx_io.h"
#include "vx_net.h"

using namespace std::chrono;

class Kernel : public ManualClockTest {};

TEST_F(Kernel, MsgQSendTimesOutAfterTicksOfManualTime) {
  sysClkRateSet(500);
  MSG_Q_ID q = msgQCreate(1, 8, 0);
  ASSERT_EQ(msgQSend(q, "a", 1, NO_WAIT, MSG_PRI_NORMAL), OK);
  std::atomic<int> result{99};
  spawn_fn("tSender", [&] { result = msgQSend(q, "b", 1, 2, MSG_PRI_NORMAL); });
  settle();
  EXPECT_EQ(result.load(), 99);  // blocked: the queue is full
  advance_ms(2);                 // one tick of 2 ms: not yet
  EXPECT_EQ(result.load(), 99);
  advance_ms(2);
  EXPECT_EQ(result.load(), ERROR);
}

// A join ends when the task's entry returns or the task is deleted; a task
// that waits on something the test has not given yet keeps it waiting until
// its bound.
TEST_F(Kernel, AJoinWaitsForTheTaskToEnd) {
  SEM_ID go = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  std::atomic<int> work{0};
  int t = spawn_fn("tWorker", [&] {
    semTake(go, WAIT_FOREVER);
    work = 42;
  });
  settle();
  EXPECT_FALSE(sim::task_join(t, 20)) << "the task still waits";
  semGive(go);
  EXPECT_TRUE(sim::task_join(t));
  EXPECT_EQ(work.load(), 42);
  EXPECT_EQ(taskNameToId("tWorker"), ERROR);
  int parked = spawn_fn("tParked", [] { for (;;) taskDelay(1000); });
  settle();
  ASSERT_EQ(taskDelete(parked), OK);
  EXPECT_TRUE(sim::task_join(parked));
  EXPECT_TRUE(sim::task_join(0x7fff0000)) << "no such task";
}

TEST_F(Kernel, DelayRunsOnTheSimulatedClock) {
  sysClkRateSet(500);
  std::atomic<int> step{0};
  spawn_fn("tDelay", [&] {
    taskDelay(500);  // one second
    step = 1;
  });
  advance_ms(998);
  EXPECT_EQ(step.load(), 0);
  advance_ms(2);
  EXPECT_EQ(step.load(), 1);
}

TEST_F(Kernel, DeleteAndRestartATaskBlockedInAReceive) {
  MSG_Q_ID q = msgQCreate(4, 16, 0);
  std::atomic<int> starts{0};
  int tid = spawn_fn("tRecv", [&] {
    ++starts;
    char buf[16];
    msgQReceive(q, buf, sizeof buf, WAIT_FOREVER);
  });
  settle();
  EXPECT_EQ(starts.load(), 1);
  ASSERT_EQ(taskRestart(tid), OK);
  settle();
  EXPECT_EQ(starts.load(), 2);
  EXPECT_EQ(taskNameToId("tRecv"), tid);  // same id and name after a restart
  ASSERT_EQ(taskDelete(tid), OK);
  settle();
  EXPECT_EQ(taskNameToId("tRecv"), ERROR);
  EXPECT_EQ(msgQSend(q, "x", 1, NO_WAIT, 0), OK);  // nobody takes it any more
  EXPECT_EQ(msgQNumMsgs(q), 1);
}

TEST_F(Kernel, SuspendedTaskParksAndResumes) {
  SEM_ID s = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  std::atomic<int> passes{0};
  int tid = spawn_fn("tLoop", [&] {
    for (;;) { semTake(s, WAIT_FOREVER); ++passes; }
  });
  settle();
  taskSuspend(tid);
  EXPECT_TRUE(taskIsSuspended(tid));
  semGive(s);
  settle();
  EXPECT_EQ(passes.load(), 0);
  taskResume(tid);
  settle();
  EXPECT_EQ(passes.load(), 1);
}

TEST_F(Kernel, MutexIsRecursiveForItsOwnerOnly) {
  SEM_ID m = semMCreate(SEM_Q_PRIORITY);
  EXPECT_EQ(semTake(m, NO_WAIT), OK);
  EXPECT_EQ(semTake(m, NO_WAIT), OK);
  std::atomic<int> other{99};
  spawn_fn("tOther", [&] { other = semTake(m, NO_WAIT); });
  settle();
  EXPECT_EQ(other.load(), ERROR);
  EXPECT_EQ(semGive(m), OK);
  EXPECT_EQ(semGive(m), OK);
  EXPECT_EQ(semGive(m), ERROR);  // not the owner any more
}

TEST_F(Kernel, PeriodicTimerKeepsPhase) {
  std::vector<uint64_t> at;
  auto id = sim::timer_start(10 * sim::kMs, 10 * sim::kMs, [&] { at.push_back(sim::now_ms()); });
  advance_ms(35);
  sim::timer_cancel(id);
  EXPECT_EQ(at, (std::vector<uint64_t>{10, 20, 30}));
}

TEST_F(Kernel, UrgentMessageGoesFirst) {
  MSG_Q_ID q = msgQCreate(4, 4, 0);
  msgQSend(q, "n", 1, NO_WAIT, MSG_PRI_NORMAL);
  msgQSend(q, "u", 1, NO_WAIT, MSG_PRI_URGENT);
  char c;
  msgQReceive(q, &c, 1, NO_WAIT);
  EXPECT_EQ(c, 'u');
  EXPECT_EQ(msgQSend(q, "12345", 5, NO_WAIT, 0), ERROR);  // longer than the queue's maximum
}

// A UDP socket on a loopback port, nothing sent to it; -1 when it cannot be made.
static int bound_udp_socket() {
  int fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd > 0 && vx::bind(fd, (sockaddr*)&a, sizeof a) == 0) return fd;
  if (fd > 0) vx::close(fd);
  return -1;
}

TEST_F(Kernel, SelectTimesOutOnTheSimulatedClock) {
  int fd = bound_udp_socket();
  ASSERT_GT(fd, 0);
  std::atomic<int> r{99};
  spawn_fn("tSel", [&] {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(fd, &rd);
    timeval tv{0, 50000};
    r = vx::select(fd + 1, &rd, nullptr, nullptr, &tv);
  });
  advance_ms(49);
  EXPECT_EQ(r.load(), 99);
  advance_ms(1);
  EXPECT_EQ(r.load(), 0);
  vx::close(fd);
}

// On the real clock a blocked task times its own wait; when the clock turns
// manual meanwhile, the wait ends when the simulated time reaches its
// deadline, not after that much real time.
TEST_F(Kernel, AWaitBegunOnTheRealClockEndsOnTheManualClockThatFollows) {
  sysClkRateSet(500);
  SEM_ID never = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  int fd = bound_udp_socket();
  ASSERT_GT(fd, 0);
  struct Case {
    const char* name;
    std::function<int()> wait;  // 5 s of waiting; its result on the time-out
    int timed_out;
  } cases[] = {
      {"taskDelay", [] { return taskDelay(2500); }, OK},
      {"semTake", [&] { return semTake(never, 2500); }, ERROR},
      {"select", [&] {
         fd_set rd;
         FD_ZERO(&rd);
         FD_SET(fd, &rd);
         timeval tv{5, 0};
         return vx::select(fd + 1, &rd, nullptr, nullptr, &tv);
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::clock_set_manual(false);
    std::atomic<int> r{99};
    spawn_fn("tWaiter", [&] { r = c.wait(); });
    settle();  // blocked, timed by itself
    sim::clock_set_manual(true);
    advance_ms(2500);
    EXPECT_EQ(r.load(), 99) << "half of the wait has passed";
    advance_ms(2500);
    EXPECT_EQ(r.load(), c.timed_out);
  }
  vx::close(fd);
  semDelete(never);
}


// On the real clock every wake-up reaches its task at once, however closely
// it follows the task's decision to wait: two tasks hand a semaphore back and
// forth (one without a bound, one with a bound it never reaches), and a timer
// routine every millisecond gives one that a task takes with a bound. A lost
// wake-up shows as a task still waiting at the join, or as a bound reached.
TEST_F(Kernel, WakeUpsOnTheRealClockAreNeverLost) {
  sim::clock_set_manual(false);
  sysClkRateSet(100);
  constexpr int kRounds = 3000, kTicks = 100;
  // shared with the tasks, which may outlive a failed join
  struct Shared {
    SEM_ID ping = semBCreate(SEM_Q_FIFO, SEM_EMPTY), pong = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    SEM_ID tick = semCCreate(SEM_Q_FIFO, 0);
    std::atomic<int> pinged{0}, ponged{0}, ticked{0}, bound_reached{0};
  };
  auto s = std::make_shared<Shared>();
  int a = spawn_fn("tPing", [s] {
    for (int i = 0; i < kRounds; ++i) {
      semGive(s->ping);
      if (semTake(s->pong, WAIT_FOREVER) == OK) ++s->pinged;
    }
  });
  int b = spawn_fn("tPong", [s] {
    for (int i = 0; i < kRounds; ++i) {
      if (semTake(s->ping, 1000) != OK) ++s->bound_reached;  // ten seconds
      else ++s->ponged;
      semGive(s->pong);
    }
  });
  auto timer = sim::timer_start(sim::kMs, sim::kMs, [s] { semGive(s->tick); });
  int c = spawn_fn("tTicked", [s] {
    for (int i = 0; i < kTicks; ++i) {
      if (semTake(s->tick, 100) == OK) ++s->ticked;  // one second
      else ++s->bound_reached;
    }
  });
  EXPECT_TRUE(sim::task_join(a, 20000));
  EXPECT_TRUE(sim::task_join(b, 20000));
  EXPECT_TRUE(sim::task_join(c, 20000));
  sim::timer_cancel(timer);
  EXPECT_EQ(s->pinged.load(), kRounds);
  EXPECT_EQ(s->ponged.load(), kRounds);
  EXPECT_EQ(s->ticked.load(), kTicks);
  EXPECT_EQ(s->bound_reached.load(), 0);
  sim::clock_set_manual(true);
}

TEST_F(Kernel, GuardRefusesAddressesOutsideLoopback) {
  sim::ConsoleCapture cap;
  int fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = inet_addr("10.0.0.1");
  EXPECT_EQ(vx::sendto(fd, "x", 1, 0, (sockaddr*)&to, sizeof to), -1);
  EXPECT_EQ(vx::sendto(fd, "x", 1, 0, (sockaddr*)&to, sizeof to), -1);
  // reported once
  std::string t = cap.text();
  EXPECT_NE(t.find("10.0.0.1"), std::string::npos);
  EXPECT_EQ(t.find("10.0.0.1"), t.rfind("10.0.0.1"));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(vx::sendto(fd, "x", 1, 0, (sockaddr*)&to, sizeof to), 1);
  vx::close(fd);
}

TEST_F(Kernel, MxpQueueRaisesTheOwnersEvent) {
  std::atomic<uint32_t> got{0};
  std::atomic<void*> rec{nullptr};
  XQID q = nullptr;
  std::atomic<bool> ready{false};
  std::tuple<XQID*, std::atomic<uint32_t>*, std::atomic<void*>*, std::atomic<bool>*> targs(&q, &got, &rec, &ready);
  XtCreate("EVT", 50, 8192, [](intptr_t p) {
    auto* args = reinterpret_cast<std::tuple<XQID*, std::atomic<uint32_t>*, std::atomic<void*>*, std::atomic<bool>*>*>(p);
    *std::get<0>(*args) = XqCreate("EVTQ", 4, 0, 0x4);
    *std::get<3>(*args) = true;
    uint32_t ev = XevWait(0x4, -1);
    *std::get<1>(*args) = ev;
    *std::get<2>(*args) = XqWait(*std::get<0>(*args));
  }, reinterpret_cast<intptr_t>(&targs));
  settle();
  ASSERT_TRUE(ready.load());
  EXPECT_NE(taskNameToId("tMVX_EVT"), ERROR);
  static int record = 7;
  EXPECT_EQ(XqPost(q, &record), 0);
  settle();
  EXPECT_EQ(got.load(), 0x4u);
  EXPECT_EQ(rec.load(), &record);
}

TEST_F(Kernel, TniPanicSuspendsTheMxpTasksAndUnpanicResumesThem) {
  static std::atomic<int> ticks{0};
  ticks = 0;
  XtCreate("PANIC1", 60, 8192, [](intptr_t) {
    for (;;) {
      ++ticks;
      taskDelay(1);
    }
  }, 0);
  settle();
  advance_ms(100);
  ASSERT_GT(ticks.load(), 0);
  int before_os = taskNameToId("tMVX_PANIC1");
  ASSERT_NE(before_os, ERROR);
  mvxCreate();  // registers the shell's names
  sim::ConsoleCapture cap;
  EXPECT_EQ(sim::shell_execute("tni_panic"), 0);
  EXPECT_TRUE(taskIsSuspended(before_os));
  int held = ticks.load();
  advance_ms(200);
  EXPECT_EQ(ticks.load(), held) << "a suspended task runs no more";
  EXPECT_EQ(sim::shell_execute("tni_unpanic"), 0);
  EXPECT_FALSE(taskIsSuspended(before_os));
  advance_ms(200);
  EXPECT_GT(ticks.load(), held);
  EXPECT_NE(cap.text().find("MXP tasks suspended"), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("MXP tasks resumed"), std::string::npos);
  EXPECT_EQ(tni_unpanic(), 0) << "nothing left to resume";
  taskDelete(before_os);
}

TEST_F(Kernel, TheIdleMeasurementReportsOnTheSimulatedClockAndItsTasksWait) {
  mvxCreate();
  sim::ConsoleCapture cap;
  EXPECT_EQ(sim::shell_execute("gg_idle_create 2"), 0);
  EXPECT_NE(taskNameToId(const_cast<char*>("IDLE")), ERROR);
  EXPECT_NE(taskNameToId(const_cast<char*>("MEAS")), ERROR);
  EXPECT_EQ(gg_idle_create(1), 0) << "one pair only";
  // each step settles: a counting IDLE would keep the tasks from settling
  for (int i = 0; i < 30; ++i) advance_ms(100);
  std::string out = cap.text();
  size_t at = out.find("MEAS: idle ");
  ASSERT_NE(at, std::string::npos) << out;
  unsigned idle = 0, max = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "MEAS: idle %u KIPS of %u KIPS", &idle, &max), 2) << out;
  EXPECT_GT(max, 0u);
  EXPECT_LE(idle, max);
  EXPECT_NE(out.find("every 1 s now"), std::string::npos) << out;
  // a period beyond a day is cut to a day (its ticks would overflow MEAS's wait)
  EXPECT_EQ(sim::shell_execute("gg_idle_create 0x7fffffff"), 0);
  for (int i = 0; i < 20; ++i) advance_ms(100);
  EXPECT_NE(cap.text().find("longer than a day: 86400 s"), std::string::npos) << cap.text();
  EXPECT_NE(taskNameToId(const_cast<char*>("MEAS")), ERROR);
}

static int g_sum_called = 0;
static int shell_sum(int a, int b, const char* s) {
  g_sum_called = 1;
  return a + b + (int)std::string(s).size();
}

TEST_F(Kernel, ShellCallsRegisteredFunctionsWithArguments) {
  sim::shell_add_symbol("shell_sum", &shell_sum);
  sim::ConsoleCapture cap;
  EXPECT_EQ(sim::shell_execute("shell_sum 1, 0x10, \"abc\""), 0);
  EXPECT_EQ(g_sum_called, 1);
  EXPECT_NE(cap.text().find("value = 20 = 0x14"), std::string::npos);
  EXPECT_EQ(sim::shell_execute("no_such_function 1"), -1);
  EXPECT_NE(cap.text().find("undefined symbol: no_such_function"), std::string::npos);
}

static const char* shell_text(int which) { return which ? "second" : "first"; }

TEST_F(Kernel, ShellPrintsATextResultAndRefusesUnsuitableArguments) {
  sim::shell_add_symbol("shell_text", &shell_text);
  sim::shell_add_symbol("shell_sum", &shell_sum);
  sim::ConsoleCapture cap;
  EXPECT_EQ(sim::shell_execute("shell_text 1"), 0);
  EXPECT_NE(cap.text().find("= \"second\""), std::string::npos) << cap.text();
  // a number where a text belongs would be taken as an address: refused
  g_sum_called = 0;
  EXPECT_EQ(sim::shell_execute("shell_sum 1, 2, 3"), -1);
  EXPECT_EQ(sim::shell_execute("shell_sum \"a\", 2, \"b\""), -1);
  EXPECT_EQ(sim::shell_execute("shell_sum 1, 2, \"b\", 4"), -1);
  EXPECT_EQ(g_sum_called, 0);
  EXPECT_NE(cap.text().find("does not suit"), std::string::npos);
}

// The numbers of the lines "<tag> <n>\n" in the order the console shows them.
static std::vector<int> logged_numbers(const std::string& text, const std::string& tag) {
  std::vector<int> v;
  size_t pos = 0;
  while ((pos = text.find(tag + " ", pos)) != std::string::npos) {
    pos += tag.size() + 1;
    v.push_back(std::atoi(text.c_str() + pos));
  }
  return v;
}

TEST_F(Kernel, LogLinesOfATaskKeepTheirOrderWhenTheQueueFills) {
  sim::ConsoleCapture cap;
  spawn_fn("tTalker", [] {
    for (int i = 0; i < 300; ++i) logMsg("talker %d\n", i);
  });
  settle();
  std::vector<int> want(300);
  for (int i = 0; i < 300; ++i) want[(size_t)i] = i;
  EXPECT_EQ(logged_numbers(cap.text(), "talker"), want);
  EXPECT_EQ(cap.text().find("dropped"), std::string::npos);
}

TEST_F(Kernel, LogLinesOfAnInterruptRoutineAreDroppedAndCountedNotReordered) {
  sim::ConsoleCapture cap;
  sim::timer_start(sim::kMs, 0, [] {
    for (int i = 0; i < 120; ++i) logMsg("isr %d\n", i);
  });
  advance_ms(2);
  settle();
  std::string text = cap.text();
  std::vector<int> got = logged_numbers(text, "isr");
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1], got[i]) << text;
  ASSERT_GE(got.size(), 50u);   // the queue holds 50
  // every dropped line is counted: the log task, which may run while the
  // routine still logs, says so each time it has emptied the queue
  size_t lost = 120 - got.size(), counted = 0;
  const std::string notice = "logMsg: ", tail = " lines dropped (log queue full)\n";
  for (size_t at = text.find(notice); at != std::string::npos; at = text.find(notice, at + 1)) {
    size_t end = text.find(tail, at);
    if (end != std::string::npos) counted += std::stoul(text.substr(at + notice.size(), end - at - notice.size()));
  }
  EXPECT_EQ(counted, lost) << text;
}

TEST_F(Kernel, ATaskDoesNotWaitForASuspendedLogTask) {
  sim::ConsoleCapture cap;
  TASK_ID log_task = taskNameToId("tLogTask");
  ASSERT_NE(log_task, ERROR);
  ASSERT_EQ(taskSuspend(log_task), OK);
  bool finished = false;
  spawn_fn("tTalker", [&] {
    for (int i = 0; i < 80; ++i) logMsg("held %d\n", i);
    finished = true;
  });
  settle();
  EXPECT_TRUE(finished) << "the task waits for a log task that cannot run";
  ASSERT_EQ(taskResume(log_task), OK);
  settle();
  std::vector<int> got = logged_numbers(cap.text(), "held");
  ASSERT_EQ(got.size(), 50u);   // what the queue held
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], (int)i);
  EXPECT_NE(cap.text().find("logMsg: 30 lines dropped (log queue full)\n"), std::string::npos) << cap.text();
}

// The host threads' names as the host shows them (top -H, perf, gdb).
static std::vector<std::string> host_thread_names() {
  std::vector<std::string> names;
  DIR* d = opendir("/proc/self/task");
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string n;
    if (std::getline(f, n)) names.push_back(n);
  }
  closedir(d);
  return names;
}

// Each task's host thread carries the task's name, cut to the host's 15
// characters; an MXP task carries the name the OS knows it by. A restarted
// task keeps its name.
TEST_F(Kernel, HostThreadsCarryTheirTaskNames) {
  SEM_ID never = semBCreate(0, SEM_EMPTY);
  int plain = spawn_fn("tNamedTask", [&] { semTake(never, WAIT_FOREVER); });
  spawn_fn("tAVeryLongTaskNameIndeed", [&] { semTake(never, WAIT_FOREVER); });
  static SEM_ID s_never;
  s_never = never;
  XtCreate("NAMED", 50, 8192, [](intptr_t) { semTake(s_never, WAIT_FOREVER); }, 0);
  settle();
  const struct { const char* shown; } expected[] = {
      {"tNamedTask"}, {"tAVeryLongTaskN"}, {"tMVX_NAMED"}};
  std::vector<std::string> names = host_thread_names();
  std::string all;
  for (auto& n : names) all += n + " ";
  for (auto& e : expected)
    EXPECT_NE(std::find(names.begin(), names.end(), e.shown), names.end()) << e.shown << " in " << all;
  ASSERT_EQ(taskRestart(plain), OK);
  settle();
  names = host_thread_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "tNamedTask"), names.end()) << all;
  taskDelete(plain);
  taskDelete(taskNameToId("tAVeryLongTaskNameIndeed"));
  taskDelete(taskNameToId("tMVX_NAMED"));
}
