// The telephone as a person starts it: the console answers `help`, and end of
// input or `exit` stops it with exit status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "phone_run.h"
#include "support/temp_dir.h"

namespace {
// Starts the telephone on a fresh state folder with `input` on its standard
// input and collects what it prints until it stops.
PhoneRun run_phone(const std::string& input) {
  std::string dir = make_temp_dir("phone-e2e");
  EXPECT_FALSE(dir.empty());
  PhoneRun r = run_phone_on(dir, input);
  std::string rm = std::string("rm -rf ") + dir;
  EXPECT_EQ(std::system(rm.c_str()), 0);
  return r;
}
}  // namespace

TEST(PhoneConsole, HelpThenEndOfInputStopsCleanly) {
  PhoneRun r = run_phone("help\n");
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
  EXPECT_NE(r.out.find("Commands:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("exit"), std::string::npos);
}

TEST(PhoneConsole, ExitStopsCleanlyAndUnknownNamesAreReported) {
  PhoneRun r = run_phone("no_such_thing 1, 2\nexit\nhelp\n");
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(r.out.find("undefined symbol: no_such_thing"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Commands:"), std::string::npos);  // nothing ran after exit
}
