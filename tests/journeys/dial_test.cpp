// Placing calls: the digits on the window's keypad with the handset lifted,
// the same number again by redial, and a speed-dial entry stored through its
// registration window and shown in the speed-dial window.
#include <string>

#include "journey.h"

namespace {

class DialJourney : public Journey {
 protected:
  // A WIDE message of the telephone (body byte 10 0x27 or 0x29) with this
  // sub-id and, when given, these first two data bytes.
  static std::function<bool(const PbxPeer::Got&)> wide(uint8_t sid, int first = -1, int second = -1) {
    return [sid, first, second](const PbxPeer::Got& g) {
      return g.bytes.size() >= 14 && (g.bytes[10] == 0x27 || g.bytes[10] == 0x29) && g.bytes[11] == sid &&
             (first < 0 || g.bytes[12] == first) && (second < 0 || g.bytes[13] == second);
    };
  }
  // The number of a DIGIT_STR: two digits a byte from byte 12, up to 0xF.
  static std::string digit_str(const PbxPeer::Got& g) {
    std::string n;
    for (size_t i = 12; i < g.bytes.size(); ++i)
      for (int nib : {g.bytes[i] >> 4, g.bytes[i] & 0xF}) {
        if (nib > 9) return n;
        n += (char)('0' + nib);
      }
    return n;
  }
  // Runs the clock until the PBX had the number dialled en bloc; what came.
  std::string until_dialled(uint64_t within_ms = 3000) {
    PbxPeer::Got got;
    if (!until_pbx(wide(0x05), within_ms, &got)) return "no DIGIT_STR";
    return digit_str(got);
  }
};

TEST_F(DialJourney, DigitsWithTheHandsetLiftedThenRedialThenTheSpeedDialWindow) {
  JourneyOptions o;
  o.limit_s = 150;
  ASSERT_TRUE(begin(o));
  pbx().date("2026-03-02 09:00:00");
  advance(2000);

  // the station dials en bloc: the lifted handset opens the pre-dial
  // window, the telephone keeps the digits and sends them with Call
  step("the handset lifted");
  pbx().clear();
  click("Hook", 500);
  check(until_pbx(wide(0x65, 1, 0), 2000), "no handset mode 1 (off hook) at the PBX");
  step("2002 typed on the window's keypad");
  dial("2002");
  advance(500);
  expect_window("dial_predial");
  step("Call sends the number");
  pbx().clear();
  click("Call", 500);
  std::string dialled = until_dialled();
  check(dialled == "2002", "the PBX had " + dialled);
  step("the far end answers");
  pbx().connect();
  advance(2000);
  expect_window("dial_connected");
  step("the far end hangs up and the handset goes down");
  pbx().hangup();
  advance(1000);
  pbx().clear();
  click("Hook", 1000);
  check(until_pbx(wide(0x00, 2, 0), 2000), "no hook-on (EVENT_DATA 2/0) at the PBX");

  // a long Call on the idle screen dials the last number of the call log
  step("redial");
  pbx().clear();
  long_press("Call", 500, 300);
  dialled = until_dialled();
  check(dialled == "2002", "the redial gave the PBX " + dialled);
  step("the redialled call ends with the End key");
  pbx().connect();
  advance(1000);
  pbx().hangup();
  advance(1000);
  pbx().clear();
  click("End", 1000);
  check(until_pbx(wide(0x00, 0, 0x81), 2000), "no End key event (EVENT_DATA 0/129) at the PBX");

  // speed dial, behind the phone password: the Redial key on the
  // phonebook's menu opens the registration window, a long Left its window
  step("the speed-dial registration from the phonebook");
  click("Menu", 500);
  click("1", 500);
  click("Redial", 500);
  dial("0000");
  click("OK", 500);
  step("entry 1 named JOE with the number 2003");
  click("OK", 500);
  dial("566633");
  advance(2100);
  click("Down");
  dial("2003");
  expect_window("dial_speeddial_entry");
  click("OK", 500);
  click("Cancel", 500);
  step("the speed-dial window");
  long_press("Left", 500, 300);
  dial("0000");
  click("OK", 500);
  expect_window("dial_speeddial");
  step("the end key leaves it for the clock");
  click("End", 500);
  pbx().date("2026-03-02 09:00:00");
  advance(2000);
  expect_window_blinking("dial_idle_again");
}

}  // namespace
