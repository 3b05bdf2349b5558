// The display form of a dialled number with the out-code of
// "/configs/kv-outcode.dat": the cases of the Setup menu's out-codes, the
// file's own rules (at most 6 bytes read, no NUL needed, missing or empty),
// and the lengths at the edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "app_lib/xol-app-pbook/q_app_dialnum.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "support/configs_fixture.h"

namespace {

using Dialnum = FreshConfigsTest;

std::string shown(const char* number) {
  char out[Q_DIALNUM_OUT_SIZE];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(divide_dialnum(out, number), 1);
  return out;
}

TEST_F(Dialnum, TheOutCodeIsSetApartByAHyphen) {
  struct Case {
    std::string file;   // "<none>": no file
    std::string number;
    std::string shown;
  };
  const std::string n33(33, '9'), n34(34, '9');
  const Case cases[] = {
      {std::string("9\0\0\0", 4), "90212345678", "9-0212345678"},
      {std::string("9\0\0\0", 4), "9021", "9021"},              // shorter than 5
      {std::string("9\0\0\0", 4), "90212", "9-0212"},
      {std::string("0\0\0\0", 4), "90212345", "90212345"},      // no match
      {"1234", "12345", "1234-5"},                               // 4 digits, no NUL in the file
      {std::string("\0\0\0\0", 4), "90212345", "90212345"},     // empty out-code
      {"<none>", "90212345", "90212345"},
      {std::string("9\0\0\0", 4), n33, "9-" + n33.substr(1)},
      {std::string("9\0\0\0", 4), n34, ""},             // too long: nothing shown
      {"", "90212345", "90212345"},                             // an empty file
      {"123456789", "123456789", "123456-789"},                 // the first 6 bytes only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + " with " + c.file);
    ::unlink(host_path("kv-outcode.dat").c_str());
    if (c.file != "<none>") put("kv-outcode.dat", c.file);
    EXPECT_EQ(shown(c.number.c_str()), c.shown);
  }
  EXPECT_EQ(shown(nullptr), "");
  char prefix[Q_OUTCODE_PREFIX_SIZE];
  put("kv-outcode.dat", std::string("77\0\0", 4));
  EXPECT_EQ(divide_dialnum_outcode("7701", prefix), 2);
  EXPECT_STREQ(prefix, "77");
  EXPECT_EQ(divide_dialnum_outcode("7", prefix), 0);
}

// The call manager's dial display reaches it through its table of the
// applications' services.
TEST_F(Dialnum, TheCallManagerSplitsThroughItsServiceTable) {
  put("kv-outcode.dat", std::string("9\0\0\0", 4));
  QCmAppServices s{};
  s.divide_dialnum = q_app_cm_divide_dialnum;
  q_cm_app_register(&s);
  char out[Q_CM_DIAL_DISPLAY_SIZE];
  q_cm_app().divide_dialnum(out, "90212345678");
  EXPECT_STREQ(out, "9-0212345678");
  q_cm_app_register(nullptr);
}

}  // namespace
