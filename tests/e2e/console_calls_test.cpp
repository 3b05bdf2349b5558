// Every function the console can call, called with extreme arguments: the
// telephone, started as a person starts it, survives each call. The test
// finds each function's parameters from the shell's own answers (the
// number of arguments it takes, which of them are texts), then calls it with
// zeros and null texts, the largest and smallest numbers, -1, and long,
// empty and format-like texts. A call that ends the telephone fails the
// test; one that holds the console is named and the telephone started again.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "phone_run.h"
#include "support/temp_dir.h"

namespace {

// Functions left out, with the reason: they run for a minute or more by
// design, hold the console until a key or an event comes, or end the run.
const std::set<std::string> kLeftOut = {
    "dsp_slr_test",       // the loudness tests: about a minute each
    "dsp_rlr_test",
    "dsp_harmonic_test",  // about two minutes
    "drn_memory_test",    // rewrites the flash sections the given number of passes
    "time_mean1",         // toggles the panel's clock line the given number of times, interrupts locked
    "ffsFormat",          // formats /configs under the running telephone: over a minute and a restart
};

// Calls that once ended the telephone, in their order.
const std::vector<std::vector<std::string>> kSequences = {
    {"sys_unsetenv \"DSP_SIZE\"", "dsp_ready"},   // the image buffer freed by the failed fetch
    {"lcd_progress_rect 0x7fffffff, -1", "lcd_progress_rect -2147483648, 2"},
    {"memchk_begin 0x7fffffff", "memchk_end"},
    {"next_server_check 0x7fffffff", "next_server_check -2147483648"},
};

struct Answer {
  bool done = false;     // the marker came back: the console took the next line
  std::string text;      // what the call printed
};

class ConsoleCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::string ft = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool ";
    std::string flash = dir_.path() + "/flash.bin";
    ASSERT_EQ(std::system((ft + "create " + flash + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((ft + "provision " + flash + " --loopback --phone 127.0.0.31 --pbx 127.0.0.32 >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((ft + "dspimage " + flash + " >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("cp " + flash + " " + flash + ".first").c_str()), 0);
    start();
  }
  // Starts the telephone on the flash as provisioned (a call may have
  // erased or formatted parts of it: that is its job).
  void start() {
    phone_.reset();
    std::string flash = dir_.path() + "/flash.bin";
    ASSERT_EQ(std::system(("cp " + flash + ".first " + flash).c_str()), 0);
    phone_ = std::make_unique<Phone>(dir_.path());
    ASSERT_TRUE(phone_->wait_for("[BOOTMSG] RTP: Task created.", 60000)) << phone_->out();
  }
  // Types a line and waits for the console to take the next one.
  Answer call(const std::string& line, int ms = 10000) {
    size_t from = phone_->out().size();
    phone_->type(line);
    std::string mark = "console_calls_mark_" + std::to_string(++marks_);
    phone_->type(mark);
    Answer a;
    a.done = phone_->wait_for("undefined symbol: " + mark, ms, from);
    a.text = phone_->out().substr(from);
    return a;
  }
  TempDir dir_{"console-calls"};
  std::unique_ptr<Phone> phone_;
  int marks_ = 0;
};

// The names the help lists under its functions (lines of two blanks and a
// name; the telephone's own lines may come between them).
std::vector<std::string> symbols_of(const std::string& help) {
  std::vector<std::string> v;
  size_t at = help.find("Functions (call as name arg, arg, \"text\"):\n");
  if (at == std::string::npos) return v;
  at = help.find('\n', at) + 1;
  while (at < help.size()) {
    size_t end = help.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = help.substr(at, end - at);
    at = end + 1;
    if (line.find("console_calls_mark_") != std::string::npos) break;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0) continue;
    std::string name = line.substr(2);
    bool plain = std::isalpha((unsigned char)name[0]) || name[0] == '_';
    for (char c : name) plain = plain && (std::isalnum((unsigned char)c) || c == '_');
    if (plain) v.push_back(name);
  }
  return v;
}

// A call's argument list from the parameters' kinds: N a number, T a text,
// P another pointer (only 0).
std::string args(const std::string& kinds, const std::string& number, const std::string& text) {
  std::string a;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i) a += ", ";
    a += kinds[i] == 'N' ? number : kinds[i] == 'T' ? text : "0";
  }
  return a;
}

TEST_F(ConsoleCalls, CallsThatOnceEndedTheTelephoneAreAnsweredNow) {
  for (const auto& seq : kSequences) {
    std::string where;
    for (const std::string& line : seq) {
      where += line + "; ";
      Answer a = call(line);
      ASSERT_TRUE(phone_->running()) << where << "ended the telephone:\n" << a.text;
      EXPECT_TRUE(a.done) << where;
    }
  }
}

// The word commands with words they do not expect: each answers (its usage
// or an error) and the telephone goes on. Left out: board (resets), exception
// (raises one by design), dl (an upgrade), lcdshot (writes the host file it is
// given), exit.
TEST_F(ConsoleCalls, NoCommandWithWildWordsEndsTheTelephone) {
  const std::string big = std::string(300, 'A');
  const std::vector<std::string> lines = {
      "dsp show " + big, "dsp gain 99999999999 -99999999999 0x7fffffff -2147483648", "dsp agc -1 -1 -1",
      "dsp aer 1 2 3 4 5 6 7 8 9 10 11 12 13 14", "dsp aerc " + big + " 99999999999",
      "dsp tone tele 99999999999 -99999999999", "dsp tone off", "dsp sidetone " + big, "set net ip " + big,
      "set sys tos_id -99999999999", "set sys x y", "show " + big, "vlan cfg 99 pvid 99999999",
      "vlan route add " + big, "vlan route del -1", "spy " + big + " 99999999999", "key 99 99 down",
      "key -1 -1 99999999999", "hook " + big, "wheel up 99999999999", "voicesim mic " + big,
      "voicesim mic sine -99999999999", "voicesim mic dtmf 0 99999999999", "voicesim speaker -1",
      "voicesim wav /nonexistent/" + big, "dspsim frames -1", "dspsim error 99999999999 -1",
      "dspsim alarm 99999999999 1 2", "sendkey " + big, "s 99999999999", "leds " + big, "set", "show", "vlan",
      "dsp", "spy"};
  for (const std::string& line : lines) {
    Answer a = call(line);
    ASSERT_TRUE(phone_->running()) << line.substr(0, 80) << " ended the telephone:\n" << a.text;
    EXPECT_TRUE(a.done) << line.substr(0, 80);
  }
}

TEST_F(ConsoleCalls, NoFunctionWithAnyArgumentsEndsTheTelephone) {
  Answer h = call("help");
  ASSERT_TRUE(h.done);
  std::vector<std::string> syms = symbols_of(h.text);
  ASSERT_GT(syms.size(), 100u) << h.text;
  const std::string long_text = "\"" + std::string(300, 'A') + "\"";
  const std::vector<std::pair<std::string, std::string>> sets = {
      {"0", "0"},
      {"0x7fffffff", long_text},
      {"-2147483648", "\"\""},
      {"-1", "\"%s%s%s%n%x\""},
      {"0x7fffffffffffffff", "\"../../../../etc/passwd\""},
      {"2147483648", "\"255.255.255.255\""},
      {"1", "\"1\""},
  };
  std::vector<std::string> held, ended;
  for (const std::string& name : syms) {
    if (kLeftOut.count(name)) continue;
    SCOPED_TRACE(name);
    // the number of parameters: ten zeros suit every kind
    const int wait = 10000;
    Answer a = call(name + " 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", wait);
    size_t arity = 10;
    size_t most = a.text.find(name + ": at most ");
    if (most != std::string::npos) arity = (size_t)std::atoi(a.text.c_str() + most + name.size() + 10);
    // the kinds: a parameter that refuses a number takes a text, or only 0
    std::string kinds(arity, 'N');
    for (int round = 0; a.done && phone_->running() && round <= (int)arity * 2; ++round) {
      a = call(name + " " + args(kinds, "1", "\"1\""), wait);
      size_t bad = a.text.find(name + ": argument ");
      if (bad == std::string::npos) break;
      size_t i = (size_t)std::atoi(a.text.c_str() + bad + name.size() + 11) - 1;
      if (i >= kinds.size()) break;
      kinds[i] = kinds[i] == 'N' ? 'T' : 'P';
    }
    for (const auto& [number, text] : sets) {
      if (!a.done || !phone_->running()) break;
      a = call(name + " " + args(kinds, number, text), wait);
    }
    if (!phone_->running()) {
      ended.push_back(name + " (" + kinds + "): " + a.text.substr(a.text.size() > 2000 ? a.text.size() - 2000 : 0));
      start();
    } else if (!a.done) {
      // a function that holds the console: the telephone starts again
      held.push_back(name);
      start();
    }
  }
  EXPECT_TRUE(ended.empty()) << "ended the telephone:\n" << ::testing::PrintToString(ended);
  // holding the console (a long wait on a stopped DSP, a big count) is no
  // crash: said, not failed
  if (!held.empty()) std::printf("held the console for 10 s: %s\n", ::testing::PrintToString(held).c_str());
}

}  // namespace
