// The calculator window on the whole telephone: key scripts on the board's
// matrix and what the window shows after each (the step-by-step rule, the
// forms that are no number yet, a division by zero in any form, an
// operator after a result, the thousands commas).
#include <gtest/gtest.h>

#include <string>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28;
// the calculator's operators are the arrows
constexpr uint32_t kPlus = 31, kMinus = 32, kTimes = 29, kDivide = 30, kStar = 14, kPound = 15;

class CalculatorPhone : public PhoneWorld {
 protected:
  void open_calculator() {
    press(kMenu);
    run_ms(300);
    press(2);
    run_ms(300);
    press(get_protocol_type() == 1 ? 5 : 3);
    run_ms(300);
  }
  // A script: digits as characters, the operators + - * / =, '.' the star
  // key and '#' the sign key.
  void run_script(const std::string& keys) {
    for (char c : keys) {
      uint32_t k = 0;
      switch (c) {
        case '+': k = kPlus; break;
        case '-': k = kMinus; break;
        case '*': k = kTimes; break;
        case '/': k = kDivide; break;
        case '=': k = kEnter; break;
        case '.': k = kStar; break;
        case '#': k = kPound; break;
        default: k = (uint32_t)(c - '0'); break;
      }
      press(k);
    }
    run_ms(200);
  }
};

TEST_F(CalculatorPhone, KeyScriptsGiveTheirResultsAndErrors) {
  ASSERT_TRUE(start());
  open_calculator();
  ASSERT_STREQ(q_app_calculator_line(2), "") << console();
  struct Case {
    const char* keys;
    const char* result;  // the result line afterwards
    int error;           // the error shown, 0 none
  };
  static const Case kCases[] = {
      {"2+3*4=", "20", 0},           // step by step, not by precedence
      {"1/3=", "0.33", 0},
      {"2/3=", "0.67", 0},
      {"7654321=", "7,654,321", 0},  // thousands commas
      {"#5*3=", "-15", 0},           // the sign key
      {".5+1=", "1.5", 0},           // the star key starts "0."
      {"0.01*0.5=", "0", 0},          // below 0.01 shows as 0 (the entry keeps two decimals)
      {"5/0=", "", -3},
      {"5/0.00=", "", -5},           // a zero typed with decimals is no number yet
      {"5/0.0+", "", -5},            // "0.0" is no number yet
      {"999999999*2=", "", -1},      // out of range
      {"=", "", -5},                 // nothing entered
      {"5-5+", "", 0},               // a zero total ends the calculation
      {"+", "", -4},                 // and an operator after it is refused
  };
  for (const Case& c : kCases) {
    run_script(c.keys);
    EXPECT_STREQ(q_app_calculator_line(2), c.result) << c.keys;
    EXPECT_EQ(q_app_calculator_last_error(), c.error) << c.keys;
    if (c.error) run_ms(2500);  // the error pop-up goes
    // ESCAPE takes an incomplete entry back, so that the next script starts afresh
    for (int i = 0; i < 16 && q_app_calculator_line(1)[0]; ++i) press(kEscape);
    EXPECT_STREQ(q_app_calculator_line(1), "") << c.keys;
    // a refused key leaves the expression held: a number and '=' close it
    if (c.error == -5) run_script("1=");
  }
  run_script("12*3");
  expect_lcd_snapshot("ediary_calculator");
}

}  // namespace
