// The select loop on the manual clock: one descriptor and one timer per pass,
// one-shot write interest, periodic timers that keep their phase and catch up
// once per pass, the wait worked out from wait_ms and the earliest timer,
// the highest descriptor, and the key-event flag of the indication pipe.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "common/common-qlib/core/q_sel.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sel_harness.h"
#include "vxworks.h"

namespace {
// The callbacks are plain functions without access to the fixture, so they log through this
// pointer. Each fixture's SetUp aims it at its own log before a loop is started.
LoopLog* g_log = nullptr;

// A datagram socket connected to itself, read like a loopback pipe and
// filled by the test from outside the loop. It sits on a port of its own
// choosing, so test programs running side by side never share one.
struct Pipe {
  int fd = -1;
  std::string name;
  // Binding to port 0 lets the system choose the port, and getsockname reads it back for the
  // connect. Once connected, the socket needs no address to send and takes datagrams only from
  // itself. New descriptors get the lowest free number, so pipes made one after another usually
  // rise in number; tests that depend on this assert it.
  Pipe(const char* n) : name(n) {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Pipe() {
    if (fd >= 0) ::close(fd);
  }
  void put(const char* text = "x") {
    ASSERT_EQ(::send(fd, text, strlen(text), 0), (ssize_t)strlen(text));
  }
};

// reads one message on a read event and logs "<name> read"
int read_cb(int fd, int event, int flag, void* arg) {
  Pipe* p = static_cast<Pipe*>(arg);
  char buf[64];
  // The message is taken out only on a read event. Left in the queue it would keep the descriptor
  // ready and be served again on the next pass, and on a write event there may be nothing to
  // receive.
  if (event == 1) q_vxworks_pipe_receive(fd, buf, sizeof buf);
  // In these logs event 1 is a read and 2 a write; any other value, or an event the callback does
  // not expect, appears as a number.
  g_log->add(p->name + (event == 1 ? " read" : " event " + std::to_string(event)) +
             (flag ? " flag" : ""));
  return 0;
}

int write_cb(int, int event, int, void* arg) {
  g_log->add(static_cast<Pipe*>(arg)->name + (event == 2 ? " write" : " event " + std::to_string(event)));
  return 0;
}

// The registration argument is the label to log, so one callback can serve several timers in a
// test.
int timer_cb(void* arg, tagQTimer*) {
  g_log->add(static_cast<const char*>(arg));
  return 0;
}

class SelLoop : public SelLoopTest {
 protected:
  void SetUp() override {
    SelLoopTest::SetUp();
    g_log = &log;
  }
};

// The higher descriptor is both filled and registered first, so neither arrival nor registration
// order can explain the result. Both passes return at 0 ms, since the second finds the other
// message waiting.
TEST_F(SelLoop, ServesOnlyTheLowestReadyDescriptorPerPass) {
  Pipe low("low"), high("high");
  ASSERT_LT(low.fd, high.fd);
  high.put();
  low.put();
  run_loop(
      [&] {
        q_sel_register(high.fd, Q_IO_READ, read_cb, &high);
        q_sel_register(low.fd, Q_IO_READ, read_cb, &low);
      },
      -1, 2);
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 0, "low read"}, {2, 0, "high read"}}));
  EXPECT_EQ(log.pass_count(), 2u);
}

TEST_F(SelLoop, WriteInterestIsOneShot) {
  Pipe w("w"), rw("rw");
  std::vector<uint32_t> events_after;
  run_loop(
      [&] {
        q_sel_register(w.fd, Q_IO_WRITE, write_cb, &w);
        q_sel_register(rw.fd, Q_IO_READ | Q_IO_WRITE, write_cb, &rw);
      },
      100, 3);
  // pass 1 serves the lower descriptor's write, pass 2 the other's; pass 3
  // has nothing left to write and waits its 100 ms
  auto ev = log.events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].pass, 1);
  EXPECT_EQ(ev[1].pass, 2);
  // Which of the two sockets got the lower number is left open, so the expected order is worked
  // out from the descriptors.
  EXPECT_EQ(ev[0].what, w.fd < rw.fd ? "w write" : "rw write");
  EXPECT_EQ(ev[1].what, w.fd < rw.fd ? "rw write" : "w write");
  EXPECT_EQ(log.pass_count(), 2u);   // the third pass is still waiting
  advance_ms(100);
  // A pass that times out returns 0.
  EXPECT_EQ(log.passes().back(), std::make_pair(uint64_t(100), 0));
}

TEST_F(SelLoop, ReadInterestStaysAfterTheWriteCallback) {
  Pipe rw("rw");
  tagQSelContext* ctx = nullptr;
  run_loop(
      [&] {
        q_sel_register(rw.fd, Q_IO_READ | Q_IO_WRITE, read_cb, &rw);
        // The context belongs to the task that created the loop, so it must be fetched inside that
        // task. The test looks at it later, while the loop is blocked in its second pass.
        ctx = q_sel_get_context();
      },
      -1, 2);
  ASSERT_NE(ctx, nullptr);
  // Serving the write took away that interest alone: the entry stays in use with read left, and
  // the loop now blocks until the message below arrives.
  EXPECT_EQ(ctx->fds[rw.fd].events, Q_IO_READ);
  EXPECT_EQ(ctx->fds[rw.fd].in_use, 1);
  EXPECT_EQ(log.pass_count(), 1u);
  rw.put();
  settle();
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 0, "rw event 2"}, {2, 0, "rw read"}}));
}

// A periodic timer of 1000 ms, and a descriptor whose callback holds the
// loop from 500 ms to 4200 ms: the timer fires on four passes in a row for
// its expiries 1 s to 4 s (the first in the held pass itself, after the
// callback), then waits for 5 s.
SEM_ID g_hold = nullptr;
int hold_cb(int fd, int, int, void*) {
  char buf[8];
  q_vxworks_pipe_receive(fd, buf, sizeof buf);
  g_log->add("held");
  // Blocks the whole loop task, not just this descriptor, because callbacks run inside the pass.
  // The semaphore starts empty, so only the test's semGive lets it go on.
  semTake(g_hold, WAIT_FOREVER);
  return 0;
}

TEST_F(SelLoop, BlockedLoopCatchesUpOncePerPassAndKeepsPhase) {
  Pipe p("p");
  g_hold = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  run_loop(
      [&] {
        q_sel_timer_set(timer_cb, (void*)"tick", 1000);
        q_sel_register(p.fd, Q_IO_READ, hold_cb, nullptr);
      },
      -1, 8);
  advance_ms(500);
  p.put();
  settle();
  // 500 + 3700 = 4200 ms, by which time the expiries at 1000, 2000, 3000 and 4000 have gone by.
  advance_ms(3700);
  semGive(g_hold);
  settle();
  // The next expiry is counted from the previous one and not from the time it was served, so the
  // fifth tick comes at 5000 ms; counting from 4200 would give 5200.
  advance_ms(800);   // to 5000
  advance_ms(1000);  // to 6000
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 500, "held"},
                                                 {1, 4200, "tick"},
                                                 {2, 4200, "tick"},
                                                 {3, 4200, "tick"},
                                                 {4, 4200, "tick"},
                                                 {5, 5000, "tick"},
                                                 {6, 6000, "tick"}}));
  semDelete(g_hold);
}

TEST_F(SelLoop, PeriodZeroFiresEveryPassUntilCleared) {
  // The callback must be a lambda without captures to convert to a function pointer, so its
  // counter is static. It is reset here because it would otherwise carry over into a repeated run.
  static int calls;
  calls = 0;
  run_loop(
      [&] {
        q_sel_timer_set(
            [](void*, tagQTimer* t) {
              g_log->add("zero");
              // A timer may clear itself from its own callback, and the pass must not arm it again
              // afterwards.
              if (++calls == 4) q_sel_timer_clear(t);
              return 0;
            },
            nullptr, 0);
      },
      100, 6);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(log.pass_count(), 4u);
  for (const auto& e : log.events()) EXPECT_EQ(e.ms, 0u);
  // A due timer leaves no time to wait, so the first four passes end at 0 ms. With the timer gone,
  // the fifth waits its full 100 ms and the sixth ends at 200.
  advance_ms(200);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(log.passes().back(), std::make_pair(uint64_t(200), 0));
}

// Both timers expire at the same moment, and the one set first wins. One timer is served per pass,
// so the second needs a pass of its own, still at 1000 ms. The order holds for the next period
// too.
TEST_F(SelLoop, TwoDueTimersFireOnConsecutivePassesOlderFirst) {
  run_loop(
      [&] {
        q_sel_timer_set(timer_cb, (void*)"older", 1000);
        q_sel_timer_set(timer_cb, (void*)"newer", 1000);
      },
      -1, 4);
  advance_ms(1000);
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 1000, "older"}, {2, 1000, "newer"}}));
  advance_ms(1000);
  EXPECT_EQ(log.events().size(), 4u);
  EXPECT_EQ(log.events()[2], (LoopEvent{3, 2000, "older"}));
}

// The wait of one pass, from wait_ms and a timer set just before it.
struct WaitCase {
  const char* name;
  int timer_ms;        // -1: no timer
  int wait_ms;
  // When the pass must end, in ms since the test began.
  uint64_t returns_at;
  bool fired;
};
// The base already derives from the gtest fixture class, so the parameter is mixed in through
// WithParamInterface rather than TestWithParam.
class SelWait : public SelLoopTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  void SetUp() override {
    SelLoopTest::SetUp();
    g_log = &log;
  }
};

TEST_P(SelWait, EarliestTimerShortensTheWait) {
  const WaitCase& c = GetParam();
  run_loop(
      [&] {
        if (c.timer_ms >= 0) q_sel_timer_set(timer_cb, (void*)"timer", c.timer_ms);
      },
      c.wait_ms, 1);
  // Moves the clock in steps of 100 ms, which all times in the table are multiples of, and stops
  // as soon as the pass has returned. The limit of 20 steps, 2000 ms, ends the test if the pass
  // stays blocked.
  for (int i = 0; i < 20 && log.pass_count() == 0; ++i) advance_ms(100);
  ASSERT_EQ(log.pass_count(), 1u);
  EXPECT_EQ(log.passes()[0], std::make_pair(c.returns_at, 0));
  EXPECT_EQ(log.events().size(), c.fired ? 1u : 0u);
}

// The wait is the smaller of wait_ms and the time to the timer, with -1 as no limit: 200 against
// 500 returns at 200 with the timer fired, 800 against 500 returns at 500 without it. When both
// are 500 the timer still fires, and a wait of 0 returns at once.
const WaitCase kWaits[] = {
    {"timer_200_wait_500", 200, 500, 200, true},
    {"timer_800_wait_500", 800, 500, 500, false},
    {"timer_500_wait_500", 500, 500, 500, true},
    {"timer_300_wait_forever", 300, -1, 300, true},
    {"no_timer_wait_700", -1, 700, 700, false},
    {"poll_with_timer_pending", 400, 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Table, SelWait, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelLoop, WaitWithoutLimitBlocksUntilADescriptorIsReady) {
  Pipe p("p");
  run_loop([&] { q_sel_register(p.fd, Q_IO_READ, read_cb, &p); }, -1, 1);
  advance_ms(10000);
  EXPECT_EQ(log.pass_count(), 0u);
  p.put();
  settle();
  // A pass that served a descriptor returns 0 just like one that timed out, so the result does not
  // tell them apart.
  EXPECT_EQ(log.passes(), (std::vector<std::pair<uint64_t, int>>{{10000, 0}}));
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 10000, "p read"}}));
}

// With nothing to watch, -1 must still mean blocking; a pass that returned at once would make an
// idle loop spin.
TEST_F(SelLoop, NoDescriptorsAndNoTimerSleepsWithoutLimit) {
  run_loop([] {}, -1, 1);
  advance_ms(60000);
  EXPECT_EQ(log.pass_count(), 0u);
}

TEST_F(SelLoop, ClearedNodeIsReusedWithANewId) {
  tagQTimer* first = nullptr;
  tagQTimer* again = nullptr;
  uint32_t id1 = 0, id2 = 0;
  int cleared = -1;
  run_loop(
      [&] {
        first = q_sel_timer_set(timer_cb, (void*)"a", 100);
        // The id is copied straight away because the node is reused below and its id overwritten.
        // Both pointers end up equal, so the id is what tells the old timer from the new one.
        id1 = first->id;
        cleared = q_sel_timer_clear(first);
        again = q_sel_timer_set(timer_cb, (void*)"b", 300);
        id2 = again->id;
      },
      -1, 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(first, again);
  EXPECT_NE(id1, 0u);
  EXPECT_NE(id2, id1);
  advance_ms(300);
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 300, "b"}}));   // the cleared one never fires
}

// The wait has to be worked out again after the clear: nothing may happen at 100 ms, and the pass
// ends at 400.
TEST_F(SelLoop, ClearingTheEarliestTimerLengthensTheWait) {
  run_loop(
      [&] {
        tagQTimer* soon = q_sel_timer_set(timer_cb, (void*)"soon", 100);
        q_sel_timer_set(timer_cb, (void*)"later", 400);
        q_sel_timer_clear(soon);
      },
      -1, 1);
  advance_ms(100);
  EXPECT_EQ(log.pass_count(), 0u);
  advance_ms(300);
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 400, "later"}}));
}

TEST_F(SelLoop, UnregisteringTheHighestLowersIt) {
  Pipe a("a"), b("b"), c("c");
  ASSERT_LT(a.fd, b.fd);
  ASSERT_LT(b.fd, c.fd);
  std::vector<int> highest;
  run_loop(
      [&] {
        tagQSelContext* ctx = q_sel_get_context();
        highest.push_back(ctx->highest);
        q_sel_register(a.fd, Q_IO_READ, read_cb, &a);
        q_sel_register(c.fd, Q_IO_READ, read_cb, &c);
        // Registered after c although its number is lower, to show that a later, lower descriptor
        // does not pull the highest down.
        q_sel_register(b.fd, Q_IO_READ, read_cb, &b);
        highest.push_back(ctx->highest);
        q_sel_register(c.fd, 0, nullptr, nullptr);
        highest.push_back(ctx->highest);
        q_sel_register(a.fd, 0, nullptr, nullptr);   // not the highest: no change
        highest.push_back(ctx->highest);
        // Here a is already gone, so no descriptor is left and the highest falls back to -1, its
        // value in a new context.
        q_sel_register(b.fd, 0, nullptr, nullptr);
        highest.push_back(ctx->highest);
        // an fd above the highest: nothing to do
        EXPECT_EQ(q_sel_register(c.fd, 0, nullptr, nullptr), 0);
        highest.push_back(ctx->highest);
      },
      0, 0);
  // run_loop was given 0 passes, so these values come from the registration calls alone.
  EXPECT_EQ(highest, (std::vector<int>{-1, c.fd, b.fd, b.fd, -1, -1}));
}

TEST_F(SelLoop, ReplacingARegistrationReplacesEventsCallbackAndArgument) {
  Pipe p("p"), other("other");
  p.put();
  run_loop(
      [&] {
        // The socket can be written at once, so a leftover write interest would show up as a write
        // event in the log. The expected label "other" comes from the new argument, while the data
        // is still read from p.
        q_sel_register(p.fd, Q_IO_WRITE, write_cb, &p);
        q_sel_register(p.fd, Q_IO_READ, read_cb, &other);
      },
      -1, 1);
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 0, "other read"}}));
}

int flag_cb(int fd, int, int, void* arg) {
  char buf[8];
  q_vxworks_pipe_receive(fd, buf, sizeof buf);
  // The flag is logged before it is cleared, so the entry shows what the loop had set on the way
  // in. Clearing it makes the next callback see 1 only if the loop raised it again.
  g_log->add(std::string(static_cast<const char*>(arg)) + " flag=" + std::to_string(clear_keyevent_flag));
  clear_keyevent_flag = 0;
  return 0;
}

TEST_F(SelLoop, ReadOnTheIndicationPipeRaisesTheKeyEventFlagFirst) {
  Pipe ind("ind"), key("key");
  // Tells the loop which descriptor is the indication pipe, and must be in place before the loop
  // runs.
  cm_fd = ind.fd;
  key.put();
  ind.put();
  run_loop(
      [&] {
        q_sel_register(ind.fd, Q_IO_READ, flag_cb, (void*)"ind");
        q_sel_register(key.fd, Q_IO_READ, flag_cb, (void*)"key");
      },
      -1, 2);
  std::vector<LoopEvent> ev = log.events();
  ASSERT_EQ(ev.size(), 2u);
  std::vector<std::string> what = {ev[0].what, ev[1].what};
  // Either descriptor may have the lower number and be served first. The flag values are the same
  // both ways, so sorting removes the order from the comparison.
  std::sort(what.begin(), what.end());
  EXPECT_EQ(what, (std::vector<std::string>{"ind flag=1", "key flag=0"}));
}

// a replacement pass function, used at depth 1 only
int g_custom_runs = 0;
// Counts the pass and hands it to the default function, so the loop behaves as before and the
// count alone shows who was called.
int custom_run(int wait_ms, tagQSelContext* ctx) {
  ++g_custom_runs;
  return q_sel_def_run(wait_ms, ctx);
}
int nesting_cb(int fd, int, int, void*) {
  char buf[8];
  // The message must be taken before the nested pass. Otherwise that pass would find the same
  // descriptor ready and call this function again, going deeper each time.
  q_vxworks_pipe_receive(fd, buf, sizeof buf);
  g_log->add("outer");
  q_sel_run(0);   // a modal dialog's own pass
  return 0;
}

TEST_F(SelLoop, ChangedRunFunctionServesTopLevelPassesOnly) {
  Pipe p("p");
  p.put();
  g_custom_runs = 0;
  QSelRunFunc previous = nullptr;
  run_loop(
      [&] {
        previous = q_sel_change_run(custom_run);
        q_sel_register(p.fd, Q_IO_READ, nesting_cb, nullptr);
      },
      -1, 1);
  // q_sel_change_run returns the function it replaces, which a caller can keep to restore it
  // later.
  EXPECT_EQ(previous, q_sel_def_run);
  EXPECT_EQ(g_custom_runs, 1);   // the nested pass ran the default pass
  EXPECT_EQ(log.events().size(), 1u);
}

TEST_F(SelLoop, CreateTwiceCountsAndKeepsTheContext) {
  tagQSelContext* a = nullptr;
  tagQSelContext* b = nullptr;
  run_loop(
      [&] {
        a = q_sel_get_context();
        // The harness has already created a loop in this task, so this is the second call: the
        // count goes to 2 and the same context comes back.
        EXPECT_EQ(q_sel_create(), 0);
        b = q_sel_get_context();
      },
      0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->create_count, 2);
}
}  // namespace

namespace {
// What a task without a loop, and bad arguments, get.
TEST_F(SelLoop, TaskWithoutAContextIsRefused) {
  // The start values differ from the expected results, so a call that did not run or left its
  // result alone cannot pass as a refusal.
  int run = 0, reg = 0, clear = -1;
  tagQTimer* timer = reinterpret_cast<tagQTimer*>(1);
  QSelRunFunc changed = q_sel_def_run;
  tagQTimer dummy{};
  sim::ConsoleCapture cap;
  // Spawned directly because run_loop would first create a loop for the task.
  spawn_fn("tNoLoop", [&] {
    run = q_sel_run(0);
    reg = q_sel_register(3, Q_IO_READ, read_cb, nullptr);
    timer = q_sel_timer_set(timer_cb, nullptr, 10);
    clear = q_sel_timer_clear(&dummy);
    changed = q_sel_change_run(q_sel_def_run);
  });
  settle();
  EXPECT_EQ(run, -1);
  EXPECT_EQ(reg, -1);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(clear, 0);
  EXPECT_EQ(changed, nullptr);
  EXPECT_EQ(count_assertions(cap.text()), 3u);   // run, register, change_run
  size_t warnings = 0;
  std::string t = cap.text();
  for (size_t at = t.find("[Warning]************** tnode NULL\n"); at != std::string::npos;
       at = t.find("[Warning]************** tnode NULL\n", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 2u);   // timer set and clear
}

TEST_F(SelLoop, BadArgumentsAreRefused) {
  struct Outcome {
    int reg_negative, reg_too_big, clear_null, clear_empty_list;
    tagQTimer* null_callback;
    tagQTimer* negative_period;
  } out{};
  tagQTimer dummy{};
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        out.reg_negative = q_sel_register(-1, Q_IO_READ, read_cb, nullptr);
        // QSEL_MAXFD itself is already out of range, so the highest descriptor accepted is one
        // below it.
        out.reg_too_big = q_sel_register(QSEL_MAXFD, Q_IO_READ, read_cb, nullptr);
        out.null_callback = q_sel_timer_set(nullptr, nullptr, 10);
        out.negative_period = q_sel_timer_set(timer_cb, nullptr, -1);
        out.clear_null = q_sel_timer_clear(nullptr);
        // The node was not set through q_sel_timer_set, and the loop has no timers at all; the
        // call returns 0, where clearing a running timer gives 1.
        out.clear_empty_list = q_sel_timer_clear(&dummy);
      },
      0, 0);
  EXPECT_EQ(out.reg_negative, -1);
  EXPECT_EQ(out.reg_too_big, -1);
  EXPECT_EQ(out.null_callback, nullptr);
  EXPECT_EQ(out.negative_period, nullptr);
  EXPECT_EQ(out.clear_null, 0);
  EXPECT_EQ(out.clear_empty_list, 0);
  EXPECT_EQ(count_assertions(cap.text()), 6u);
}

TEST_F(SelLoop, EventsWithoutACallbackUnregister) {
  Pipe p("p");
  tagQSelContext* ctx = nullptr;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        ctx = q_sel_get_context();
        q_sel_register(p.fd, Q_IO_READ, read_cb, &p);
        // Naming an event without a callback raises one assertion and is then treated as a request
        // with no events, which removes the registration made just before.
        q_sel_register(p.fd, Q_IO_READ, nullptr, nullptr);
      },
      0, 0);
  EXPECT_EQ(count_assertions(cap.text()), 1u);   // "events == 0"
  EXPECT_EQ(ctx->fds[p.fd].in_use, 0);
  EXPECT_EQ(ctx->highest, -1);
  // The read set is kept in 32-bit words: descriptor 37, for example, is bit 5 of word 1.
  EXPECT_EQ(ctx->rset[p.fd / 32] & (1u << (p.fd % 32)), 0u);
}
}  // namespace

namespace {
TEST_F(SelLoop, DestroyOnlyMarksTheModuleUninitialised) {
  tagQSelContext* before = nullptr;
  tagQSelContext* after = nullptr;
  int destroyed = -1, created = -1, init = -1;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        before = q_sel_get_context();
        destroyed = q_sel_destroy();
        after = q_sel_get_context();   // nothing was released
        created = q_sel_create();      // initialises the module again
        init = q_sel_init();
      },
      0, 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(init, 0);
  EXPECT_EQ(before, after);
  // One count comes from the harness and one from the create after the destroy, so destroying did
  // not reset the count.
  EXPECT_EQ(after->create_count, 2);
  EXPECT_EQ(count_assertions(cap.text()), 3u);
}
}  // namespace

namespace {
// Several tasks make their loops at once, the first use of the module
// included, and set timers side by side: every task gets its own loop and
// every timer an id of its own.
int quiet_timer_cb(void*, tagQTimer*) { return 0; }

TEST_F(SelLoop, TasksThatStartTogetherGetTheirOwnLoopsAndDistinctTimerIds) {
  constexpr int kTasks = 6, kTimers = 150;
  std::vector<std::vector<uint32_t>> ids(kTasks);
  std::vector<int> created(kTasks, -1);
  std::vector<tagQSelContext*> loops(kTasks, nullptr);
  SEM_ID gate = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  for (int i = 0; i < kTasks; ++i) {
    spawn_fn(("tStart" + std::to_string(i)).c_str(), [&, i] {
      semTake(gate, WAIT_FOREVER);
      // Each task passes the gate on to the next, so the single semGive by the test lets all six
      // through.
      semGive(gate);
      // The vectors are sized before the tasks start and each task writes only to its own element,
      // so the results need no lock.
      created[(size_t)i] = q_sel_create();
      loops[(size_t)i] = q_sel_get_context();
      for (int k = 0; k < kTimers; ++k) {
        // No timer is due before 1000 ms and the clock is not moved, so none can fire during the
        // test.
        tagQTimer* t = q_sel_timer_set(quiet_timer_cb, nullptr, 1000 + k);
        // A refused timer is stored as id 0, which the check below rejects.
        ids[(size_t)i].push_back(t ? t->id : 0);
      }
    });
  }
  semGive(gate);
  settle();
  // Deleted after settling, because the tasks still take and give the gate until then.
  semDelete(gate);
  std::set<uint32_t> all;
  std::set<tagQSelContext*> distinct_loops;
  for (int i = 0; i < kTasks; ++i) {
    EXPECT_EQ(created[(size_t)i], 0) << i;
    EXPECT_NE(loops[(size_t)i], nullptr) << i;
    distinct_loops.insert(loops[(size_t)i]);
    for (uint32_t id : ids[(size_t)i]) {
      EXPECT_NE(id, 0u);
      all.insert(id);
    }
  }
  EXPECT_EQ(distinct_loops.size(), (size_t)kTasks);
  // A set drops duplicates, so 6 * 150 = 900 entries are reached only if no id was repeated,
  // within a task or between tasks.
  EXPECT_EQ(all.size(), (size_t)(kTasks * kTimers)) << "timer ids were handed out twice";
}
}  // namespace
