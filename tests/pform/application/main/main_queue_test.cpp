// MAIN's queue and its producers: the 40-record limit and its error lines,
// the duplicate hook-off, producers in several contexts at once, the network
// events and their messages to the call manager, and the direct requests.
#include <atomic>
#include <map>
#include <set>

#include "bsp/board_startup.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/ip_conflict.h"
#include "support/key_road_fixture.h"

namespace {

// Lets a test stop MAIN from reading, so that posted records pile up and can be counted with
// XqInquiry. A test that holds MAIN has to release it again.
class MainQueueTest : public MainTaskTest {
 protected:
  void hold_main() { taskSuspend(appmain_task_id()); }
  // Settles after the resume, so on return MAIN has worked through what was queued and the caller
  // can check the results at once.
  void release_main() { taskResume(appmain_task_id()); settle(); }
  std::vector<std::string> remote_errors() { return platform_double::calls_starting("send_syslog_error"); }
};

// One producer as a plain function without arguments. post gives 1 when the record went into the
// queue and 0 when it was refused, and error_line is the exact text expected on a refusal.
struct ProducerCase {
  const char* name;
  int (*post)();
  const char* error_line;
};

// The posts must be repeatable forty times, so the key case uses key-up: a repeated hook-off would
// be dropped as a duplicate before the limit is reached. The wheel case expects the key function's
// name in its error line. The lambdas capture nothing, which lets them convert to function
// pointers.
const ProducerCase kProducers[] = {
    {"key", [] { return send_keyhook_message_to_main(UIU_EVENT_KEY_UP, 5, 200); },
     "[send_keyhook_message_to_main()]Queue error(rc=0, count=40)\n"},
    {"wheel", [] { return send_scroll_message_to_main(UIU_EVENT_SCROLL, 112, 0); },
     "[send_keyhook_message_to_main()]Queue error(rc=0, count=40)\n"},
    {"network", [] { return cm_send_to_network_message(NETWORK_EVENT_DHCP_IP_CHANGED, 0, 0, nullptr); },
     "[cm_send_to_network_message()]Queue error(rc=0, count=40)\n"},
    {"tick", [] { return send_timer_msg_to_main(0); }, "[send_timer_msg_to_main()]Queue error(rc=0, count=40)\n"},
    {"rtcp", [] { return cm_send_to_rtcp_message(1, 2, 3, 4); }, "[cm_send_to_rtcp_message()]Queue error(rc=0, count=40)\n"},
};

class ProducerTest : public MainQueueTest, public ::testing::WithParamInterface<ProducerCase> {};

TEST_P(ProducerTest, PostsBelowFortyPendingAndRefusesAtForty) {
  const ProducerCase& c = GetParam();
  hold_main();
  // With MAIN held nothing leaves the queue, so the count is exact: 39 posts here, the 40th below
  // still fits, and the 41st finds 40 pending and is refused.
  for (int i = 0; i < 39; ++i) ASSERT_EQ(c.post(), 1) << i;
  EXPECT_EQ(XqInquiry(appmain_queue()), 39);
  EXPECT_EQ(c.post(), 1) << "with 39 pending one more is posted";
  // Opened after the accepted posts, so the text found can only come from the refused one.
  sim::ConsoleCapture cap;
  EXPECT_EQ(c.post(), 0) << "with 40 pending the post is refused";
  settle();
  EXPECT_NE(cap.text().find(c.error_line), std::string::npos) << cap.text();
  // Compares the complete list, which also proves that none of the forty accepted posts reported
  // an error.
  EXPECT_EQ(remote_errors(), std::vector<std::string>{std::string("send_syslog_error(\"") + c.error_line + "\")"});
  release_main();
  EXPECT_EQ(XqInquiry(appmain_queue()), 0);
  EXPECT_EQ(c.post(), 1) << "room again once MAIN has taken them";
}

// The name of the case becomes part of the test's name. gtest wants these unique and made of
// letters and digits, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Producers, ProducerTest, ::testing::ValuesIn(kProducers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainQueueTest, ASecondHookOffWithoutHookOnIsDropped) {
  EXPECT_EQ(send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0), 1);
  // No hook-on came between, so the post returns 0 and is reported to the log server. The hook-on
  // that follows makes the next hook-off valid again.
  EXPECT_EQ(send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0), 0);
  EXPECT_EQ(send_keyhook_message_to_main(UIU_EVENT_HOOK_ON, 0, 0), 1);
  EXPECT_EQ(send_keyhook_message_to_main(UIU_EVENT_HOOK_OFF, 0, 0), 1);
  settle();
  std::vector<int> codes;
  for (auto& m : keys()) codes.push_back(m.code());
  // Three records for four posts: off, on, off. The dropped one must not appear here.
  EXPECT_EQ(codes, (std::vector<int>{0xF821, 0xF820, 0xF821}));
  EXPECT_EQ(remote_errors(), std::vector<std::string>{
                                 "send_syslog_error(\"[send_keyhook_message_to_main] HookOff is dup. !! Skipping !!\")"});
}

// Producers in two tasks and in interrupt context post at once; every record
// that a producer was told is posted reaches MAIN once and intact.
class ConcurrentProducerTest : public RealClockTest {
 protected:
  // Needs the real clock, because the producers and MAIN have to run against each other. The
  // control block is cleared and the services are registered before the task is created, so that
  // MAIN starts on a known state.
  void SetUp() override {
    RealClockTest::SetUp();
    cm_double::reset();
    platform_double::reset();
    sysClkRateSet(500);
    std::memset(&main_mcb, 0, sizeof main_mcb);
    uiu_register_platform();
    ASSERT_EQ(appmain_task_create(), 1);
    sim::console_set_echo(false);
  }
  void TearDown() override {
    // The echo setting belongs to the shared console, so it is switched on again for later tests.
    sim::console_set_echo(true);
    RealClockTest::TearDown();
  }
};

TEST_F(ConcurrentProducerTest, EachPostTakesItsOwnSlot) {
  constexpr int kPerProducer = 400;
  std::atomic<int> posted[3] = {};
  std::atomic<int> done{0};
  auto producer = [&](int id) {
    char text[32];
    for (int i = 0; i < kPerProducer; ++i) {
      // Producer and number make every text unique, for example "P1-0007-task". A record lost,
      // read twice or mixed from two posts can therefore be told from a good one.
      std::snprintf(text, sizeof text, "P%d-%04d-%s", id, i, id ? "task" : "interrupt");
      while (!cm_send_to_network_message(NETWORK_EVENT_MAC_CONFLICT, 0, 0, text)) taskDelay(0);
      // Reached only after a successful post, since the loop above tries the same text again until
      // the queue has room.
      ++posted[id];
    }
    ++done;
  };
  int p1 = spawn_fn("tProducer1", [&] { producer(1); });
  int p2 = spawn_fn("tProducer2", [&] { producer(2); });
  // the third producer runs in interrupt context, a few posts per tick; a
  // task waits for its last post
  SEM_ID irq_finished = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  // A timer callback cannot be joined. This task ends when the callback gives the semaphore, so
  // the third producer can be waited for with a time limit like the other two.
  int p0 = spawn_fn("tIrqDone", [&] { semTake(irq_finished, WAIT_FOREVER); });
  std::atomic<int> irq_next{0};
  std::atomic<bool> irq_done{false};
  sim::timer_id t = sim::timer_start(sim::kMs, sim::kMs, [&] {
    char text[32];
    // At most 8 posts per call, so the 400 records need at least 50 timer calls and are spread
    // among the posts of the two tasks.
    for (int n = 0; n < 8 && irq_next < kPerProducer; ++n) {
      std::snprintf(text, sizeof text, "P0-%04d-interrupt", irq_next.load());
      // Interrupt context must not wait for room. On a refusal irq_next stays as it is, so the
      // next timer call tries the same number again.
      if (!cm_send_to_network_message(NETWORK_EVENT_MAC_CONFLICT, 0, 0, text)) break;
      ++irq_next;
      ++posted[0];
    }
    // The timer goes on firing after the last post. The exchange lets just one call count the
    // producer as done and give the semaphore.
    if (irq_next == kPerProducer && !irq_done.exchange(true)) {
      ++done;
      semGive(irq_finished);
    }
  });
  ASSERT_TRUE(sim::task_join(p1, 30000));
  ASSERT_TRUE(sim::task_join(p2, 30000));
  ASSERT_TRUE(sim::task_join(p0, 30000));
  // The callback holds references to local variables of this test, so the timer has to be stopped
  // before they go out of scope.
  sim::timer_cancel(t);
  ASSERT_EQ(done.load(), 3);
  // MAIN blocks only on an empty queue: once the tasks settle it is drained
  ASSERT_TRUE(sim::settle());
  EXPECT_EQ(XqInquiry(appmain_queue()), 0);
  ASSERT_TRUE(sim::settle());

  // Each MAC-conflict record that MAIN handles becomes one LCD notice with its text, so the
  // recorded LCD calls show what MAIN read from the queue.
  std::map<std::string, int> seen;
  for (auto& c : platform_double::calls_starting("lcd_report_message(0, 19, 0, ")) ++seen[c];
  int total = 0;
  for (int id = 0; id < 3; ++id) {
    EXPECT_EQ(posted[id].load(), kPerProducer);
    for (int i = 0; i < kPerProducer; ++i) {
      char text[96];
      std::snprintf(text, sizeof text, "lcd_report_message(0, 19, 0, \"P%d-%04d-%s\")", id, i,
                    id ? "task" : "interrupt");
      auto it = seen.find(text);
      EXPECT_TRUE(it != seen.end() && it->second == 1) << text << " seen " << (it == seen.end() ? 0 : it->second);
      ++total;
    }
  }
  // All 1200 expected texts were looked up above. An equal number of different texts means that
  // nothing else was shown, such as a mixture of two records.
  EXPECT_EQ((int)seen.size(), total) << "no record MAIN read was torn";
}

// ---- network events ----

struct NetCase {
  const char* name;
  // Given to DRN48XX_set_network_type before the event. The rows named Switch use 0 and the one
  // named Nat uses 1.
  uint32_t net_type;
  // For a link event arg1 is the port, 0 for the network side and 1 for the PC side, and arg2 is
  // the state, 0 for up and 1 for down.
  uint32_t event, arg1, arg2;
  const char* text;
  int status;                        // code of the call-manager message, -1 none
  std::vector<std::string> calls;    // to the neighbours, in order
};

// A lost link gives an LCD notice, a log line and a status message, while a returning link writes
// no log line. The PC port, the first PPPoE event and the unknown event leave no trace at the
// neighbours, but their posts are still accepted.
const NetCase kNetCases[] = {
    {"LanUpSwitch", 0, NETWORK_EVENT_LINK, 0, 0, nullptr, 0x01, {"lcd_report_message(0, 17, 0, null)"}},
    {"LanDownSwitch", 0, NETWORK_EVENT_LINK, 0, 1, nullptr, 0x02,
     {"lcd_report_message(0, 16, 0, null)", "save_log_msg(\"[Err] LINK WAN_DISCONNECT\")"}},
    {"LanDownNat", 1, NETWORK_EVENT_LINK, 0, 1, nullptr, 0x02,
     {"lcd_report_message(0, 16, 0, null)", "save_log_msg(\"[Err] LINK WAN_DISCONNECT\")"}},
    {"PcUp", 0, NETWORK_EVENT_LINK, 1, 0, nullptr, -1, {}},
    {"MacConflict", 0, NETWORK_EVENT_MAC_CONFLICT, 0, 0, "00:0a:0b:0c:0d:0e", -1,
     {"save_log_msg(\"[Err] NETWORK MAC_CONFLICT\")", "lcd_report_message(0, 19, 0, \"00:0a:0b:0c:0d:0e\")"}},
    {"ConflictClear", 0, NETWORK_EVENT_IP_CONFLICT_CLEAR, 0, 0, nullptr, 0x04, {}},
    {"DhcpChanged", 0, NETWORK_EVENT_DHCP_IP_CHANGED, 0, 0, nullptr, 0x0A, {}},
    {"PppoeLinkFail", 0, NETWORK_EVENT_PPPOE, 0, 0, nullptr, -1, {}},
    {"Unknown", 0, 1, 0, 0, nullptr, -1, {}},
};

class NetworkEventTest : public MainQueueTest, public ::testing::WithParamInterface<NetCase> {};

TEST_P(NetworkEventTest, BecomesItsStatusMessageAndNotices) {
  const NetCase& c = GetParam();
  DRN48XX_set_network_type(c.net_type);
  // Cleared after the network type is set, so that the list compared below holds nothing but the
  // calls caused by the event.
  platform_double::clear_calls();
  ASSERT_EQ(cm_send_to_network_message(c.event, c.arg1, c.arg2, c.text), 1);
  settle();
  EXPECT_EQ(platform_double::calls(), c.calls);
  auto net = cm_double::messages_of_type(8);
  if (c.status < 0) {
    EXPECT_TRUE(net.empty());
    return;
  }
  ASSERT_EQ(net.size(), 1u);
  // All 32 bytes are compared, so the ones not set here must be zero. The status sits at index 6:
  // LanUpSwitch expects 0x01 there and DhcpChanged 0x0A.
  std::vector<uint8_t> want(32, 0);
  want[0] = 0x7E; want[1] = 0x80; want[2] = 0x08; want[5] = 0x20; want[6] = (uint8_t)c.status;
  EXPECT_EQ(net[0].bytes, want);
}

INSTANTIATE_TEST_SUITE_P(Events, NetworkEventTest, ::testing::ValuesIn(kNetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainQueueTest, LinkEventsSetTheLinkWordOfTheNetworkType) {
  // The pointer to member names the word a row must change, so one loop can check three different
  // fields. Port 0 sets lan_link for type 0 and wan_link for type 1, while port 1 sets pc_link;
  // state 0 means 1 in the word.
  struct Case { uint32_t type; uint32_t port, state; uint32_t main_mcb_t::*field; uint32_t want; };
  static const Case kCases[] = {
      {0, 0, 0, &main_mcb_t::lan_link, 1}, {0, 0, 1, &main_mcb_t::lan_link, 0},
      {1, 0, 0, &main_mcb_t::wan_link, 1}, {1, 0, 1, &main_mcb_t::wan_link, 0},
      {0, 1, 0, &main_mcb_t::pc_link, 1},  {0, 1, 1, &main_mcb_t::pc_link, 0},
  };
  for (auto& c : kCases) {
    DRN48XX_set_network_type(c.type);
    // Starts from the opposite value, so the check passes only if the handler really wrote the
    // word.
    main_mcb.*c.field = 1 - c.want;
    cm_send_to_network_message(NETWORK_EVENT_LINK, c.port, c.state, nullptr);
    settle();
    EXPECT_EQ(main_mcb.*c.field, c.want) << "type " << c.type << " port " << c.port << " state " << c.state;
  }
}

TEST_F(MainQueueTest, AnAddressConflictIsShownInGroupsOfFour) {
  sim::ConsoleCapture cap;
  // The LCD text drops the colons and groups the digits by four, so 00:11:22 and so on is shown as
  // 0011:2233:4455. The console line keeps the form that was posted.
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, "00:11:22:33:44:55");
  settle();
  EXPECT_EQ(platform_double::calls_starting("lcd_report_message"),
            std::vector<std::string>{"lcd_report_message(0, 18, 0, \"0011:2233:4455\")"});
  EXPECT_EQ(is_ip_conflict, 1u);
  auto net = cm_double::messages_of_type(8);
  ASSERT_EQ(net.size(), 1u);
  EXPECT_EQ(net[0].bytes[6], 0x03);
  EXPECT_NE(cap.text().find("IP Conflict : 00:11:22:33:44:55\n"), std::string::npos);
  EXPECT_NE(taskNameToId("IpCflt"), ERROR) << "the announcer runs";
}

TEST_F(MainQueueTest, AnAddressConflictWithoutAnAddressIsIgnored) {
  // The flag is global and may still be set by an earlier test, so it is cleared for the last
  // check to mean something.
  is_ip_conflict = 0;
  // With address 0 the telephone has nothing that could be in conflict, so there is no notice, no
  // message and no flag.
  platform_double::set_ip_address(0);
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, "00:11:22:33:44:55");
  settle();
  EXPECT_TRUE(platform_double::calls().empty());
  EXPECT_TRUE(cm_double::messages().empty());
  EXPECT_EQ(is_ip_conflict, 0u);
}

TEST_F(MainQueueTest, AnOverlongConflictTextIsCutAndShownSafely) {
  std::string text(6000, 'a');
  cm_send_to_network_message(NETWORK_EVENT_MAC_CONFLICT, 0, 0, text.c_str());
  settle();
  auto lcd = platform_double::calls_starting("lcd_report_message");
  ASSERT_EQ(lcd.size(), 1u);
  // The text is cut to one less than the payload size, which leaves room for the terminating zero.
  EXPECT_EQ(lcd[0], "lcd_report_message(0, 19, 0, \"" + std::string(APPMAIN_PAYLOAD_SIZE - 1, 'a') + "\")");
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, text.c_str());
  settle();
  lcd = platform_double::calls_starting("lcd_report_message(0, 18");
  ASSERT_EQ(lcd.size(), 1u);
  // The address notice is far shorter than the payload. The limit covers the whole recorded call,
  // so the regrouped text must have been cut as well.
  EXPECT_LT(lcd[0].size(), 100u);
}

TEST_F(MainQueueTest, PppoeAuthenticationFailureRaisesItsFlag) {
  pppoe_auth_fail = 0;
  // The first argument is 1 here; the PppoeLinkFail row above posts 0. The flag is read right
  // after the call, without a settle.
  cm_send_to_network_message(NETWORK_EVENT_PPPOE, 1, 0, nullptr);
  EXPECT_EQ(pppoe_auth_fail, 1u);
}

TEST_F(MainQueueTest, AChangedAddressRebootsAfterFiveSeconds) {
  cm_send_to_network_message(NETWORK_EVENT_IP_CHANGED, 0, 0, nullptr);
  settle();
  EXPECT_EQ(platform_double::calls(), (std::vector<std::string>{"save_log_msg(\"[B00T] REBOOT IP_CHANGED\")",
                                                                "lcd_report_message(6, 0, 0, null)"}));
  // The log line and the notice come at once, but the restart waits. There is none at 4990 ms and
  // exactly one at 5010 ms, which brackets the five seconds.
  advance_ms(4990);
  EXPECT_TRUE(platform_double::calls_starting("app_hw_reset").empty());
  advance_ms(20);
  EXPECT_EQ(platform_double::calls_starting("app_hw_reset"),
            std::vector<std::string>{"app_hw_reset(\"[appmain_event_handler]IP Changed\")"});
}

TEST_F(MainQueueTest, TheShellTickReachesTheCallManagerInNormalModeOnly) {
  EXPECT_EQ(send_timer_msg_to_main(0), 1);
  settle();
  EXPECT_EQ(cm_double::messages_of_type(3).size(), 1u);
  // Outside normal mode the tick is refused by its producer, whereas the RTCP record is still
  // queued and dropped by MAIN. The total therefore stays at the one message from the first tick.
  main_mcb.boot_mode = 2;
  EXPECT_EQ(send_timer_msg_to_main(0), 0);
  EXPECT_EQ(cm_send_to_rtcp_message(1, 2, 3, 4), 1) << "posted, and MAIN ignores it";
  settle();
  EXPECT_EQ(cm_double::messages().size(), 1u);
}

TEST_F(MainQueueTest, TimersPostTheirRecordsIntoTheQueue) {
  main_mcb.timer[APPMAIN_TIMER_MIN_KEY].record.u.a.arg1 = 9;
  // MAIN is held so that the record of an expired timer stays in the queue and can be counted.
  hold_main();
  appmain_timer_start(APPMAIN_TIMER_MIN_KEY, 100, 0x12345);
  advance_ms(99);
  EXPECT_EQ(XqInquiry(appmain_queue()), 0);
  advance_ms(1);
  EXPECT_EQ(XqInquiry(appmain_queue()), 1);
  // Started again and aborted before it expires. After 200 ms the count is still 1, the record of
  // the first run.
  appmain_timer_start(APPMAIN_TIMER_MIN_KEY, 100, 0);
  appmain_timer_abort(APPMAIN_TIMER_MIN_KEY);
  advance_ms(200);
  EXPECT_EQ(XqInquiry(appmain_queue()), 1) << "an aborted timer posts nothing";
  release_main();
}

// ---- direct requests ----

// The DSP and RTP requests run the real handlers: tests/pform/application/main/audio.

TEST_F(MainQueueTest, LcdAndLedRequestsPassTheirBytes) {
  // The arguments are cut to their low byte: 0x112 arrives as 0x12, which is 18, and 0x1FF as 255.
  // The call runs in the caller, so no settle is needed before the check.
  cm_send_to_lcd_message(0x112, 0x1FF, 3, "x");
  cm_send_to_led_message(0x101, 122, 0x102, 7);
  EXPECT_EQ(platform_double::calls(), (std::vector<std::string>{"lcd_report_message(18, 255, 3, \"x\")",
                                                                "led_report_message(1, 122, 2, 7)"}));
}

TEST_F(MainQueueTest, TheAddOnModuleSetUpResultIsKept) {
  struct Case { uint32_t event, result, want; const char* text; };
  // The rows build on each other: the last one expects the 3 left by the row before it, so the
  // order matters. Results other than 0 and 1 count as a failure, shown here with 9.
  static const Case kCases[] = {
      {0, 0, 1, "cm_send_to_menusetup_message: setup_ip_aom_complete...\n"},
      {0, 1, 2, "cm_send_to_menusetup_message: setup_ip_aom_noanswer...\n"},
      {0, 9, 3, "cm_send_to_menusetup_message: setup_ip_aom_fail...\n"},
      {1, 0, 3, ""},  // another event changes nothing
  };
  for (auto& c : kCases) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(cm_send_to_menusetup_message(c.event, c.result), 1);
    EXPECT_EQ(aom_set_result, c.want);
    EXPECT_EQ(cap.text(), c.text);
  }
}

}  // namespace
