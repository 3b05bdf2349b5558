// The calculator engine: the named cases of its limits and rounding as a
// table, and random expressions against exact rational arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "app_lib/xol-app-ediary/q_app_lib_calc.h"

namespace {

struct CalcCase {
  const char* expression;
  int result;
  const char* text;  // when result is 0
};

const CalcCase kCases[] = {
    {"2+3*4", 0, "14"},            // multiplication before addition
    {"2*3+4*5-6/4", 0, "24.5"},
    {"10-4-3", 0, "3"},            // left to right
    {"8/4/2", 0, "1"},
    {"1/3", 0, "0.33"},
    {"2/3", 0, "0.67"},
    {"0.004", 0, "0"},             // below 0.01
    {"0.01", 0, "0.01"},
    {"-0.009", 0, "0"},
    {"12.50", 0, "12.5"},
    {"12.00", 0, "12"},
    {"-0.5", 0, "-0.5"},
    {"0.125", 0, "0.12"},          // the double is exactly the tie: to even
    {"2.675", 0, "2.67"},          // the double lies below the tie
    {"-5*3", 0, "-15"},            // a negative first number
    {"-5*-3", 0, "15"},
    {"3-5", 0, "-2"},
    {"5+-5", 0, "0"},
    {"999999999.99", 0, "999999999.99"},
    {"999999999*2", -2, nullptr},  // beyond 999999999.99
    {"-999999999-1", -2, nullptr},
    {"5/0", -2, nullptr},          // infinite
    {"0/0", -2, nullptr},          // not a number
    {"1+1+1+1+1+1+1+1+1+1+1+1+1", 0, "11"},  // the twelfth number on is ignored
    {"1+1+1+1+1+1+1+1+1+1+2*5", 0, "12"},    // and so is an operator after the eleventh
    {"7+", 0, "7"},                // a trailing operator meets a zero
    {"2+a", -1, nullptr},
    {"2$3", -1, nullptr},
    {"+5", -1, nullptr},
    {"123456789012345", -2, nullptr},   // fifteen characters are one number
    {"1234567890123456", -1, nullptr},  // sixteen are none
};

TEST(CalculatorEngine, TableOfLimitsAndRounding) {
  for (const CalcCase& c : kCases) {
    char out[Q_APP_CAL_RESULT_SIZE] = "untouched";
    EXPECT_EQ(q_app_lib_calculator(c.expression, out), c.result) << c.expression;
    if (c.result == 0) {
      EXPECT_STREQ(out, c.text) << c.expression;
    } else {
      EXPECT_STREQ(out, "untouched") << c.expression;
    }
  }
  char out[Q_APP_CAL_RESULT_SIZE];
  EXPECT_EQ(q_app_lib_calculator(nullptr, out), -1);
  EXPECT_EQ(q_app_lib_calculator("1", nullptr), -1);
}

// A fraction of 128-bit integers, always reduced, denominator positive.
struct Rational {
  __int128 n = 0, d = 1;
};
__int128 gcd(__int128 a, __int128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b) {
    __int128 t = a % b;
    a = b;
    b = t;
  }
  return a ? a : 1;
}
Rational make(__int128 n, __int128 d) {
  if (d < 0) n = -n, d = -d;
  __int128 g = gcd(n, d);
  return Rational{n / g, d / g};
}
Rational operator+(Rational a, Rational b) { return make(a.n * b.d + b.n * a.d, a.d * b.d); }
Rational operator-(Rational a, Rational b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
Rational operator*(Rational a, Rational b) { return make(a.n * b.n, a.d * b.d); }
Rational operator/(Rational a, Rational b) { return make(a.n * b.d, a.d * b.n); }

TEST(CalculatorEngine, RandomExpressionsAgreeWithExactArithmetic) {
  std::mt19937 rng(47);
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    int count = 1 + int(rng() % 5);
    std::string text;
    std::vector<Rational> nums;
    std::vector<char> ops;
    for (int i = 0; i < count; ++i) {
      int64_t hundredths = int64_t(rng() % 2000001);  // 0 .. 20000.00
      bool negative = rng() % 4 == 0;
      if (i > 0) {
        char op = "+-*/"[rng() % 4];
        if (op == '/' && hundredths == 0) hundredths = 1;
        ops.push_back(op);
        text += op;
      }
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative ? "-" : "",
                    (long long)(hundredths / 100), (long long)(hundredths % 100));
      text += buf;
      nums.push_back(make(negative ? -hundredths : hundredths, 100));
    }
    // multiplication and division first, then the rest left to right
    std::vector<Rational> terms{nums[0]};
    std::vector<char> adds;
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i] == '*') terms.back() = terms.back() * nums[i + 1];
      else if (ops[i] == '/') terms.back() = terms.back() / nums[i + 1];
      else {
        adds.push_back(ops[i]);
        terms.push_back(nums[i + 1]);
      }
    }
    Rational r = terms[0];
    for (size_t i = 0; i < adds.size(); ++i) r = adds[i] == '+' ? r + terms[i + 1] : r - terms[i + 1];

    bool negative = r.n < 0;
    Rational mag = make(negative ? -r.n : r.n, r.d);
    double approx = double(mag.n) / double(mag.d);
    // the boundaries and the ties are a double's to decide, not the oracle's
    if (std::abs(approx - 0.01) < 1e-6 || std::abs(approx - 999999999.99) < 1e-3) continue;
    Rational hundred = mag * make(100, 1);
    __int128 whole = hundred.n / hundred.d;
    Rational frac = hundred - make(whole, 1);
    double f = double(frac.n) / double(frac.d);
    if (std::abs(f - 0.5) < 1e-4) continue;

    char out[Q_APP_CAL_RESULT_SIZE] = "";
    int got = q_app_lib_calculator(text.c_str(), out);
    if (approx > 999999999.99) {
      EXPECT_EQ(got, -2) << text;
      continue;
    }
    ASSERT_EQ(got, 0) << text;
    std::string expect;
    if (approx < 0.01) {
      expect = "0";
    } else {
      int64_t cents = int64_t(whole) + (f > 0.5 ? 1 : 0);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s%lld.%02lld", negative ? "-" : "", (long long)(cents / 100),
                    (long long)(cents % 100));
      expect = buf;
      while (expect.back() == '0') expect.pop_back();
      if (expect.back() == '.') expect.pop_back();
    }
    EXPECT_EQ(out, expect) << text;
    ++checked;
  }
  EXPECT_GT(checked, 3000);
}

}  // namespace
