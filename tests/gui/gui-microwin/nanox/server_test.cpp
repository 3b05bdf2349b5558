// The graphics server: start-up, the event wait over the select loop,
// descriptors and timers, key injection, the error report and the console
// key driver.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/common-qlib/core/q_sel.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-microwin/drivers/kbd_veld.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "sim/sim.h"
#include "support/gui_world.h"

namespace {

class GraphicsServer : public GuiScreenTest {
 protected:
  void SetUp() override {
    GuiScreenTest::SetUp();
    ASSERT_EQ(GrOpen(), 1);
  }
  // The server is closed before the base fixture takes down what it runs on, and the loop goes by
  // the connection count, not by how often a test called GrOpen.
  void TearDown() override {
    // the test thread is no kernel task: the server's end returns to it
    while (GsConnectionCount() > 0) GrClose();
    GuiScreenTest::TearDown();
  }
};

TEST_F(GraphicsServer, SecondOpenSharesTheServer) {
  EXPECT_EQ(GsConnectionCount(), 1);
  EXPECT_EQ(GrOpen(), 1);
  // The count is of connections, not of GrOpen calls, so a repeated open leaves it at 1.
  EXPECT_EQ(GsConnectionCount(), 1);
}

TEST_F(GraphicsServer, KeyIsQueuedWithItsStateAndReturnedByTheWait) {
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, 0x1F806, 3, 0);
  GR_EVENT ev;
  GrGetNextEventTimeout(&ev, 0);
  EXPECT_EQ(ev.type, GR_EVENT_TYPE_KEY_DOWN);
  // The event keeps the low 16 bits of the key: 0x1F806 comes back as 0xF806.
  EXPECT_EQ(ev.ch, 0xF806u);
  EXPECT_EQ(ev.modifiers, 3u);
  EXPECT_EQ(ev.wid, GR_ROOT_WINDOW_ID);
  CheckNextEvent(&ev, 0);
  EXPECT_EQ(ev.type, GR_EVENT_TYPE_NONE);
}

TEST_F(GraphicsServer, WaitEndsWithoutEventWhenTheDescriptorsCallbackQueuedNothing) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // A lambda without captures is needed for the callback, so the counter is static, and it is
  // reset because a static keeps its value when the test is repeated in one process.
  static int served = 0;
  served = 0;
  q_sel_register(p[0], Q_IO_READ, [](int fd, int, int, void*) {
    // The byte must be read, or the pipe stays readable and the callback would be due again.
    char b;
    ::read(fd, &b, 1);
    ++served;
    return 0;
  }, nullptr);
  ASSERT_EQ(::write(p[1], "x", 1), 1);
  GR_EVENT ev;
  // A timeout of 0 sets no time limit, as the timer test shows; here the wait ends because a
  // descriptor was served, even though no event came of it.
  GrGetNextEventTimeout(&ev, 0);
  EXPECT_EQ(ev.type, GR_EVENT_TYPE_NONE);
  EXPECT_EQ(served, 1);
  // a descriptor through the server becomes an input event
  q_sel_register(p[0], 0, nullptr, nullptr);
  // The callback was cleared just before, so nothing reads the byte and the descriptor's readiness
  // itself is reported.
  GrRegisterInput(p[0]);
  ASSERT_EQ(::write(p[1], "y", 1), 1);
  GrGetNextEventTimeout(&ev, 10);
  EXPECT_EQ(ev.type, GR_EVENT_TYPE_FDINPUT);
  EXPECT_EQ(ev.fd, p[0]);
  // Unregistering comes before the close, so that the select loop is not left watching a closed
  // descriptor.
  GrUnregisterInput(p[0]);
  ::close(p[0]);
  ::close(p[1]);
}

TEST_F(GraphicsServer, TimerEventsComeOnTheSimulatedClock) {
  tagQTimer* t = GrCreateTimer(7, 100);
  ASSERT_NE(t, nullptr);
  GR_EVENT ev{};
  uint64_t before = sim::now_ms();
  // the wait blocks in the select loop until the timer is due
  std::atomic<bool> got{false};
  // Simulated time moves only when something advances it, and this thread is about to block in the
  // wait, so a second thread drives the clock.
  std::thread clock([&] {
    while (!got) sim::advance_ms(10);
  });
  GrGetNextEventTimeout(&ev, 0);
  // This must come before the join, because the clock thread loops until it sees the flag.
  got = true;
  clock.join();
  EXPECT_EQ(ev.type, GR_EVENT_TYPE_TIMER);
  EXPECT_EQ(ev.wid, 7u);
  // The clock moves in steps of 10 and may run on before the flag is seen, so only the lower bound
  // is exact.
  EXPECT_GE(sim::now_ms() - before, 100u);
  GrDestroyTimer(t);
}

TEST_F(GraphicsServer, EventRecordsRunOutWithoutHarm) {
  for (int i = 0; i < 3 * GR_EVENT_POOL; ++i) GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, '1', 0, 0);
  // Two thirds of the keys find no free record and are dropped.
  EXPECT_EQ(GrQueueLength(), GR_EVENT_POOL);
  GR_EVENT ev;
  for (int i = 0; i < GR_EVENT_POOL; ++i) CheckNextEvent(&ev, 0);
  EXPECT_EQ(GrQueueLength(), 0);
  // This key can be queued only if taking the events gave their records back to the pool.
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, '2', 0, 0);
  GrCheckNextEvent(&ev);
  EXPECT_EQ(ev.ch, (uint32_t)'2');
}

TEST_F(GraphicsServer, ErrorReportTracesAndReportsTheCheck) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(GdError("Cannot %s\n", "open"), -1);
  EXPECT_NE(cap.text().find("gui/gui-microwin/engine/error"), std::string::npos) << cap.text();
  EXPECT_EQ(GdErrorNull("x"), -1);
}

TEST_F(GraphicsServer, OpeningClearsTheScreenBlack) {
  // The fixture's SetUp has already opened the server, so the body only looks at the result.
  EXPECT_EQ(drawn(0, 0, 320, 240), std::vector<uint32_t>(320 * 240, 0));
}

struct WordCase {
  const char* word;
  uint32_t code;
};
// A code of 0 means no key. Soft keys add their digit to a base, so "l3" is 0xF910 + 3, but "l0"
// is refused; "enterr" shows that a word must match as a whole.
const WordCase kWords[] = {
    {"en", 0xF806}, {"enter", 0xF806}, {"l3", 0xF913}, {"r9", 0xFF39}, {"l1", 0xF911},
    {"0", 0x30}, {"9", 0x39}, {"#", 0x23}, {"*", 0x2A}, {"vd", 0xF805}, {"callend", 0xF80A},
    {"hookoff", 0xF821}, {"redraw", 0xF83A}, {"trans", 0xF816}, {"calling", 0}, {"x", 0},
    {"l0", 0}, {"enterr", 0}, {"", 0},
};

TEST(ConsoleKeyDriver, WordsBecomeKeyCodes) {
  for (const WordCase& c : kWords) EXPECT_EQ(kbd_word_to_key(c.word), c.code) << c.word;
  // Starting from 1 proves that both values are written, not left alone.
  uint32_t mods = 1, cur = 1;
  VELD_GetModifierInfo(&mods, &cur);
  EXPECT_EQ(mods, 0u);
  EXPECT_EQ(cur, 0u);
}

TEST(ConsoleKeyDriver, CallingPostsTheTestCallToTheSpotNewsTicker) {
  q_simplemsg_init();
  static std::string got;
  static uint32_t code = 0;
  got.clear();
  ASSERT_GE(q_simplemsg_register("cm-spot", [](intptr_t, intptr_t, uint32_t c, void* p, int32_t n) -> int32_t {
    code = c;
    // The length comes with the message, so the text is copied by count and no terminating zero is
    // relied on.
    got.assign(static_cast<const char*>(p), (size_t)n);
    return 0;
  }, 0), 0);
  uint32_t key = 1;
  kbd_line_to_key("calling", &key);
  // The word gives no key of its own; its effect is the message, which the handler has already
  // received when the call returns.
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(code, Q_SIMPLEMSG_CMD('c', 'a', 'l', 'l'));
  EXPECT_EQ(got.size(), 10u);
  EXPECT_EQ(got.find_first_not_of("0123456789"), std::string::npos);
  kbd_line_to_key("l3", &key);
  EXPECT_EQ(key, 0xF913u);
}

}  // namespace
