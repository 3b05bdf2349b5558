// The administrator's settings commands on the telephone's own console: a
// value set in one run of the telephone is shown by the next run on the same
// flash, a refused value is answered and changes nothing, and no password is
// printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "phone_run.h"
#include "support/temp_dir.h"

namespace {

std::string run_on(const std::string& dir, const std::string& input) {
  PhoneRun r = run_phone_on(dir, input);
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;
  return r.out;
}

bool has(const std::string& t, const char* w) { return t.find(w) != std::string::npos; }

TEST(SettingsConsole, ASetSurvivesARestartAndPasswordsStayHidden) {
  std::string dir = make_temp_dir("phone-settings");
  ASSERT_FALSE(dir.empty());
  std::string first = run_on(dir,
                             "set kp systemip 127.0.0.1\n"
                             "set kp phone_pass pw9\n"
                             "set coding ptime 25\n"
                             "set net adsl_pass isp-secret\n");
  EXPECT_TRUE(has(first, "OK\nOK\n")) << first;
  EXPECT_TRUE(has(first, " set coding ptime          [10|20|30|40]\n")) << first;
  std::string second = run_on(dir, "show kp\nshow coding\nshow net\n");
  EXPECT_TRUE(has(second, "show kp     systemip       :  127.0.0.1\n")) << second;
  EXPECT_TRUE(has(second, "show kp     phone_pass     :  ********\n")) << second;
  EXPECT_TRUE(has(second, "show coding ptime          :  20[ms]\n")) << second;
  EXPECT_TRUE(has(second, "show net    adsl_pass      :  ********\n")) << second;
  EXPECT_FALSE(has(first + second, "pw9") || has(first + second, "isp-secret"));
  std::string rm = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(rm.c_str()), 0);
}

}  // namespace
