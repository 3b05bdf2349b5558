// The owner gives the telephone back: a phonebook entry of their own is
// stored through its screens, then the factory reset of the My-phone menu
// asks for the phone password (a wrong one is refused first), confirms and
// restarts the telephone, which comes back registered with its defaults:
// the entry is gone, and stays gone after the next start.
#include "journey.h"

namespace {

class FactoryResetJourney : public Journey {
 protected:
  // From the idle screen: MENU, then the main menu's item by its digit.
  void open_menu_item(const std::string& digit) {
    click("Menu", 500);
    click(digit, 500);
  }
  // CANCEL until the idle screen (a few are enough from any menu).
  void to_idle() {
    for (int i = 0; i < 4; ++i) click("Cancel", 300);
  }
  // The telephone asks the PBX for its set-up (the registration and the
  // station data to their end); then the PBX gives the date.
  void until_set_up(const std::string& what) {
    check(until_pbx(named("WIDE_INITIAL_END"), 60000), "the telephone did not fetch its station data " + what);
    pbx().date("2026-03-02 09:00:00");
    advance(2000);
  }
};

TEST_F(FactoryResetJourney, BehindThePhonePasswordTheTelephoneComesBackWithItsDefaults) {
  JourneyOptions o;
  o.limit_s = 240;
  ASSERT_TRUE(begin(o));
  until_set_up("at the first start");

  step("a phonebook entry of the owner's");
  open_menu_item("1");
  click("5", 500);  // new entry, on its name
  dial("8444");     // multi-tap: T, I
  dial("6");        // M
  advance(2100);
  click("Down");
  click("Down");
  dial("2002");
  click("OK", 2500);
  expect_window("factory_reset_entry_stored");
  to_idle();

  step("the factory reset asks for the phone password");
  open_menu_item("7");
  click("7", 500);  // the last item: initialise
  expect_window("factory_reset_password");

  step("a wrong password is refused");
  dial("1111");
  click("OK", 300);
  expect_window("factory_reset_refused");
  advance(2300);

  step("the phone password and the confirmation");
  dial("0000");
  click("OK", 300);
  expect_window("factory_reset_confirm");
  click("Left");
  pbx().clear();
  click("OK", 300);
  // the ring type goes back to the first, and the PBX is told
  check(until_pbx(named("WIDE_PHONE_DB0"), 2500), "the PBX had no station data with the ring type");

  step("the restart");
  check(until_restart(20000), "the telephone did not restart after the reset");
  check(until_registered(60000), "the telephone did not register after the reset");
  until_set_up("after the reset");
  expect_window("factory_reset_after");

  step("the entry is gone");
  open_menu_item("1");
  expect_window("factory_reset_phonebook_empty");
  to_idle();

  step("and stays gone after the next start");
  console("board reset");
  check(until_restart(10000), "the telephone did not restart: " + console_tail());
  check(until_registered(60000), "the telephone did not register");
  until_set_up("at the next start");
  open_menu_item("1");
  expect_window("factory_reset_phonebook_empty");
}

}  // namespace
