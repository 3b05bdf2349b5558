// The telephone as a person starts it: the console answers `help`, and end of
// input or `exit` stops it with exit status 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {
struct PhoneRun {
  std::string out;
  int status = -1;
};

// Starts the telephone with `input` on its standard input and collects what
// it prints until it stops.
PhoneRun run_phone(const std::string& input) {
  std::string dir = make_temp_dir("phone-e2e");
  EXPECT_FALSE(dir.empty());
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    execl(PHONE_EXE, PHONE_EXE, "--state", dir.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ssize_t w = write(in[1], input.data(), input.size());
  EXPECT_EQ(w, (ssize_t)input.size());
  close(in[1]);
  PhoneRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
  close(out[0]);
  waitpid(pid, &r.status, 0);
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
