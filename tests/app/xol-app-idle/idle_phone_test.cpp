// The whole telephone: after it registers, the idle window shows the
// digital face at the time the PBX's date message set, and shows it again
// after a power cut.
#include <gtest/gtest.h>

#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

class IdlePhone : public PhoneWorld {
 protected:
  // The PBX's date message: Thursday 5 March 2009, 09:41:00.
  void send_date() {
    clear_console();
    pbx().date("2009-03-05 09:41:00");
    run_ms(1200);
    EXPECT_NE(console().find("Need time refresh"), std::string::npos) << "the clock follows the PBX\n" << console();
  }
};

TEST_F(IdlePhone, AfterRegisteringTheDigitalFaceShowsThePbxTime) {
  ASSERT_TRUE(start());
  send_date();
  expect_lcd_snapshot("idle_phone_after_registering");
  ASSERT_TRUE(restart());
  send_date();
  expect_lcd_snapshot("idle_phone_after_registering");
}

}  // namespace
