// The whole telephone in this process: it powers on, registers with the PBX
// simulator by itself, draws on the LCD and registers again after a power cut.
#include <gtest/gtest.h>

#include "sim/lcd.h"
#include "support/phone_world.h"

namespace {

class Phone : public PhoneWorld {};

TEST_F(Phone, ItRegistersByItselfDrawsAndComesBackAfterAPowerCut) {
  ASSERT_TRUE(start());
  std::string out = console();
  EXPECT_NE(out.find("make_window::cm_fd="), std::string::npos) << "the graphical task runs\n" << out;
  ASSERT_TRUE(restart());
}

}  // namespace
