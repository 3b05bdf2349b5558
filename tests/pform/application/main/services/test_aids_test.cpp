// The test aids typed on the target shell: the call counters, the flash
// rewrite test of ENV and FFS, the automatic calling and answering tests
// through the key reports, and the dial-address conversions.
#include "pform/application/main/test_aids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/platform_shell.h"
#include "pform/application/uiu/uiu_start.h"
#include "sim/shell.h"
#include "support/cm_double.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

// The zero initialisation matters because digits behind the length are compared too.
tsg_dial_addr addr(const char* text) {
  tsg_dial_addr a{};
  tsg_ascii_to_dial_addr(text, &a);
  return a;
}
std::string text(const tsg_dial_addr& a) {
  // 64 bytes leave ample room for the 30 digits an address can take from text, plus the
  // terminator.
  char buf[64];
  tsg_dial_addr_to_ascii(&a, buf);
  return buf;
}

TEST(DialAddress, ConvertsBothWays) {
  tsg_dial_addr a = addr("12a*,x");
  // The x has no digit code and adds nothing, so six characters give five digits.
  ASSERT_EQ(a.length, 5);
  const uint8_t want[] = {1, 2, 10, 14, 128};
  EXPECT_EQ(0, std::memcmp(a.digit, want, 5));
  EXPECT_EQ(a.digit[5], 0);
  EXPECT_EQ(text(a), "12a*,");
  a.digit[1] = 127;
  a.digit[2] = 129;
  EXPECT_EQ(text(a), "1*,") << "% and ! do not convert back";
  EXPECT_EQ(tsg_dial_addr_to_ascii(nullptr, nullptr), 1);
  // Several characters share a code: * and e are both 14, # and F both 15. The way back yields *,
  // so a text containing e does not return unchanged. 255 marks a character that is not a dial
  // digit.
  struct { char c; uint8_t d; } table[] = {{'0', 0}, {'9', 9}, {'D', 13}, {'e', 14}, {'F', 15}, {'#', 15},
                                          {'!', 129}, {'%', 127}, {'g', 255}, {' ', 255}};
  for (auto& t : table) EXPECT_EQ(tsg_ascii_to_dial_digit(t.c), t.d) << t.c;
  EXPECT_EQ(tsg_dial_digit_to_ascii(200), 0);
  EXPECT_EQ(addr("1234567890123456789012345678901234").length, 30) << "at most 30 digits";
}

TEST(DialAddress, MatchAppendExtractCopy) {
  tsg_dial_addr a = addr("12345"), b = addr("123"), c = addr("129");
  int n = -1;
  // An address that is a prefix of the other counts as a match: the result is 0 and n receives the
  // 3 digits compared.
  EXPECT_EQ(tsg_dial_addr_match(&a, &b, &n), 0u);
  EXPECT_EQ(n, 3);
  // The result is the difference at the first unequal digit, 3 - 9 = -6, which wraps in the
  // unsigned return type; test it against zero, not for its sign.
  EXPECT_EQ(tsg_dial_addr_compare(&a, &c), (uint32_t)(3 - 9));
  tsg_dial_addr twenty = addr("12345678901234567890"), ten = addr("1234567890");
  tsg_dial_addr keep = twenty;
  // 20 + 10 digits are refused as a whole: the return is 0 and the target keeps every byte. A
  // successful append returns the number of digits added.
  EXPECT_EQ(tsg_dial_addr_append(&twenty, &ten), 0);
  EXPECT_EQ(0, std::memcmp(&twenty, &keep, sizeof keep));
  EXPECT_EQ(tsg_dial_addr_append(&b, &c), 3);
  EXPECT_EQ(text(b), "123129");
  tsg_dial_addr part{};
  // The start index counts from 0 and the count is cut to what is there: from index 3 of five
  // digits, a request for 9 gives 2. A start behind the end gives an empty address.
  EXPECT_EQ(tsg_dial_addr_extract(&a, &part, 3, 9), 2);
  EXPECT_EQ(text(part), "45");
  EXPECT_EQ(tsg_dial_addr_extract(&a, &part, 6, 1), 0);
  EXPECT_EQ(part.length, 0);
  tsg_dial_addr full{};
  full.length = 30;
  // A source with length 30 is not copied, so the target keeps its length of 0.
  tsg_copy_dial_addr(&part, &full);
  EXPECT_EQ(part.length, 0);
  tsg_copy_dial_addr(&part, &a);
  EXPECT_EQ(text(part), "12345");
}

class AidsTest : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    sysClkRateSet(500);
    boot(true);
    EnvInit();
    cm_double::reset();
    std::memset(&main_mcb, 0, sizeof main_mcb);
    uiu_register_platform();  // the key reports of the aids go through the unit
    platform_shell_init();
    // Automatic answering and test_start are global switches, so both are turned off in case an
    // earlier test left them on.
    lcs_ready(0, 0, 0);
    test_start = 0;
  }
  // Runs one line as if typed on the shell and returns its output; settle lets tasks started by
  // the command print first.
  static std::string run(const std::string& line) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(sim::shell_execute(line.c_str()), 0) << line;
    sim::settle();
    return cap.text();
  }
};

bool has(const std::string& t, const char* w) { return t.find(w) != std::string::npos; }

TEST_F(AidsTest, CountersFromTheConsole) {
  run("set_total_call 5");
  std::string out = run("show_total_call");
  EXPECT_TRUE(has(out, "###################################\n# RTP count = 0005            \n")) << out;
  run("clear_tx_call");
  out = run("increse_tx_call 1");
  // Both counters are printed but only the signal count moves, from the cleared 0 to 1; the RTP
  // count keeps the 5 set above.
  EXPECT_TRUE(has(out, "# Signal count = 0001  \n# RTP    count = 0005  \n")) << out;
  out = run("autocall_ready");
  EXPECT_TRUE(has(out, "# RTP count = 0000")) << out;
  out = run("increse_total_call");
  EXPECT_TRUE(has(out, "# RTP count = 0001")) << "rtp_call_show prints each change: " << out;
  // autocall_ready left the printing of changes switched on, and the flag is global.
  rtp_call_show = 0;
}

TEST_F(AidsTest, FlashRewriteTestFromTheConsoleKeepsBothSections) {
  sys_setenv("PHONE_ID", "4321");
  uint32_t env_base = flash_test::section_base("ENV"), ffs_base = flash_test::section_base("FFS");
  // The sections are copied out because flash_ptr points into the live flash; comparing through it
  // later would compare the flash with itself.
  std::vector<uint8_t> env(flash_ptr(env_base), flash_ptr(env_base) + flash_test::section_size("ENV"));
  std::vector<uint8_t> ffs(flash_ptr(ffs_base), flash_ptr(ffs_base) + flash_test::section_size("FFS"));
  uint64_t erases = sim::flash_total_stats().erases;
  std::string out = run("drn_memory_test 2");
  EXPECT_TRUE(has(out, "\n\n  <<<Memory Test>>>\n - ENV Section : 0x")) << out;
  EXPECT_TRUE(has(out, "\n1. ENV Section\n\nErase OK... Write OK... Verify OK... \nErase OK... ")) << out;
  EXPECT_TRUE(has(out, "\n2. FFS Section\n")) << out;
  EXPECT_FALSE(has(out, "Error"));
  // The erase count proves that the sections were really erased and written back, since unchanged
  // contents alone would also fit a test that did nothing.
  EXPECT_GT(sim::flash_total_stats().erases, erases);
  EXPECT_EQ(0, std::memcmp(flash_ptr(env_base), env.data(), env.size()));
  EXPECT_EQ(0, std::memcmp(flash_ptr(ffs_base), ffs.data(), ffs.size()));
  // Reading the setting after a restart shows that the rewritten section is still accepted as a
  // valid environment.
  restart(true);
  EnvInit();
  EXPECT_STREQ(sys_getenv("PHONE_ID"), "4321");
}

TEST_F(AidsTest, AutoCallNeedsLongEnoughTimes) {
  std::string out = run("drn_autotest 2, 1, \"2001\", 0, 1000, 1000, 0");
  EXPECT_TRUE(has(out, "setting time is short. must longer than 1 secs\n")) << out;
  EXPECT_EQ(test_start, 0u);
  EXPECT_EQ(taskNameToId("CALLTS"), (TASK_ID)ERROR) << "no task started";
}

TEST_F(AidsTest, AutoCallDialsThroughTheKeyReports) {
  std::string out = run("drn_autotest 2, 1, \"12\", 1, 1000, 2000, 1000");
  EXPECT_TRUE(has(out, "Auto Call Start => 12\n")) << out;
  advance_ms(5000);
  auto keys = cm_double::messages_of_type(2);
  ASSERT_GE(keys.size(), 3u);
  // Digit keys are reported as their ASCII codes, so 1 and 2 arrive as 0x31 and 0x32.
  EXPECT_EQ(keys[0].code(), 0x31);
  EXPECT_EQ(keys[1].code(), 0x32);
  EXPECT_EQ(keys[2].code(), 0xF818) << "the speaker key ends the call";
  EXPECT_EQ(get_tx_call(), 1u);
  // Switching the test off does not cut short a call in progress. The first 10 seconds let it
  // finish, and the second 10 must add no key report.
  run("drn_autotest 2, 0");
  advance_ms(10000);
  size_t n = cm_double::messages_of_type(2).size();
  advance_ms(10000);
  EXPECT_EQ(cm_double::messages_of_type(2).size(), n) << "the test ends after its current call";
}

TEST_F(AidsTest, AutoAnswerPressesTheSpeakerKeyOnARing) {
  // The return value is 1 whether answering is on or off, so the key messages have to be checked
  // to see what happened.
  EXPECT_EQ(lcs_send_message(1), 1) << "off: nothing posted";
  run("lcs_ready 1, 0, 2");
  cm_double::clear_messages();
  EXPECT_EQ(lcs_send_message(1), 1);
  // The key is due 2 seconds after the ring: nothing at 1900 ms, exactly one report by 2100 ms.
  advance_ms(1900);
  EXPECT_TRUE(cm_double::messages_of_type(2).empty());
  advance_ms(200);
  auto keys = cm_double::messages_of_type(2);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code(), 0xF818);
  lcs_send_message(2);
  advance_ms(5000);
  EXPECT_EQ(cm_double::messages_of_type(2).size(), 1u) << "only rings are answered";
}

TEST_F(AidsTest, MessageStressReachesItsHandlers) {
  voice_double::install();
  // The second argument is a repeat count, so 6, 2 appears in the list as two identical tone
  // calls.
  run("drn_msg_test 6, 2");
  run("drn_msg_test 7, 1");
  run("drn_msg_test 3, 1");
  EXPECT_EQ(platform_double::calls(),
            (std::vector<std::string>{"kp_tone_on(0, 0, 0)", "kp_tone_on(0, 0, 0)", "kp_ring_on(0, 2, 0)",
                                      "dsp_tone_off(0)", "app_speaker_reconfig(0)"}));
  sys_setenv("IMAGE_INDEX", "2");
  run("drn_msg_test 4, 3");
  EXPECT_STREQ(sys_getenv("IMAGE_INDEX"), "1");
  // This fixture has no TearDown of its own, so the test removes the double itself.
  voice_double::remove();
}

TEST_F(AidsTest, MemoryReportEveryPeriodUntilEnded) {
  EXPECT_EQ(memchk_begin(0), -1);
  sim::ConsoleCapture cap;
  ASSERT_EQ(memchk_begin(2), 0);
  EXPECT_EQ(memchk_begin(2), 0) << "one report task at a time";
  // With a period of 2 seconds the reports fall at 2 and 4 seconds; the extra 100 ms keeps the
  // second one inside the window.
  advance_ms(4100);
  std::string out = cap.text();
  size_t first = out.find(" status      bytes");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(" status      bytes", first + 1), std::string::npos) << "two reports in four seconds";
  ASSERT_EQ(memchk_end(), 0);
  cap.clear();
  // Five seconds span two full periods, so a task still running would have printed again.
  advance_ms(5000);
  EXPECT_EQ(cap.text().find(" status"), std::string::npos);
  // Ending when no report task is running gives -1.
  EXPECT_EQ(memchk_end(), -1);
}

}  // namespace
