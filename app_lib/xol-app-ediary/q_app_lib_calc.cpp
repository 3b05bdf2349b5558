// The calculator engine: the text is split into numbers with their
// operators, a first pass does the multiplications and divisions, a second
// the additions and subtractions, left to right, on magnitudes and signs.
#include "app_lib/xol-app-ediary/q_app_lib_calc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/common-debug/q_assert.h"

namespace {

int oper_is(char c) {
  switch (c) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    default: return -1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits text into at most eleven numbers; the count, or -1 for a bad text.
// A number starts with a digit or '.', or with '-' for a negative one; any
// other first character is refused (a '+' or a letter is no minus sign).
int split(const char* text, tagPARAM* out) {
  int count = 0;
  const char* p = text;
  while (count < Q_APP_CAL_MAX_NUMBERS && *p) {
    tagPARAM& n = out[count];
    n.sign = 0;
    if (*p == '-') {
      n.sign = 1;
      ++p;
    } else if (!is_digit(*p) && *p != '.') {
      q_assert_text("0");
      return -1;
    }
    char digits[Q_APP_CAL_MAX_DIGITS + 1];
    int len = 0;
    while (is_digit(*p) || *p == '.') {
      if (len == Q_APP_CAL_MAX_DIGITS) {
        q_assert_text("0");
        return -1;
      }
      digits[len++] = *p++;
    }
    digits[len] = 0;
    n.magnitude = std::atof(digits);
    n.operator_ = 0;
    ++count;
    if (!*p) break;
    int op = oper_is(*p);
    if (op < 0) {
      q_assert_text("0");
      return -1;
    }
    ++p;
    // an operator after the eleventh number is ignored with what follows
    if (count < Q_APP_CAL_MAX_NUMBERS) n.operator_ = op;
  }
  return count;
}

tagPARAM add(tagPARAM a, tagPARAM b) {
  tagPARAM r{};
  if (a.sign == b.sign) {
    r.magnitude = a.magnitude + b.magnitude;
    r.sign = a.sign;
  } else if (a.magnitude > b.magnitude) {
    r.magnitude = a.magnitude - b.magnitude;
    r.sign = a.sign;
  } else {
    r.magnitude = b.magnitude - a.magnitude;
    r.sign = b.sign;
  }
  return r;
}

tagPARAM sub(tagPARAM a, tagPARAM b) {
  if (a.magnitude == 0) a.sign = 0;
  b.sign = !b.sign;
  return add(a, b);
}

tagPARAM mul_div(tagPARAM a, tagPARAM b, bool divide) {
  tagPARAM r{};
  r.magnitude = divide ? a.magnitude / b.magnitude : a.magnitude * b.magnitude;
  r.sign = a.sign == b.sign ? 0 : 1;
  return r;
}

// Applies a's operator to a and b; the result carries b's operator.
tagPARAM calculation(tagPARAM a, tagPARAM b) {
  tagPARAM r{};
  switch (a.operator_) {
    case 1: r = add(a, b); break;
    case 2: r = sub(a, b); break;
    case 3: r = mul_div(a, b, false); break;
    case 4: r = mul_div(a, b, true); break;
    default: r = a; break;
  }
  r.operator_ = b.operator_;
  return r;
}

// "%.2f" without its trailing zeros, and without the '.' they leave.
void trim_zeros(char* text) {
  size_t len = std::strlen(text);
  while (len > 1 && text[len - 1] == '0') text[--len] = 0;
  if (len > 1 && text[len - 1] == '.') text[--len] = 0;
}

}  // namespace

int q_app_lib_calculator(const char* expression, char* result) {
  if (!q_assert(expression) || !q_assert(result)) return -1;
  tagPARAM r_stack[Q_APP_CAL_MAX_NUMBERS] = {};
  tagPARAM v_stack[Q_APP_CAL_MAX_NUMBERS] = {};
  if (split(expression, r_stack) < 0) return -1;

  // first pass: runs of '*' and '/' become one number; the cleared entries
  // after the last number count as 0 without operator
  int v_count = 0;
  for (int i = 0; i < Q_APP_CAL_MAX_NUMBERS;) {
    tagPARAM acc = r_stack[i++];
    while ((acc.operator_ == 3 || acc.operator_ == 4) && i < Q_APP_CAL_MAX_NUMBERS)
      acc = calculation(acc, r_stack[i++]);
    v_stack[v_count++] = acc;
  }
  for (int i = 0; i < v_count; ++i) {
    if (v_stack[i].operator_ == 3 || v_stack[i].operator_ == 4) {
      q_assert_text("0");
      return -1;
    }
  }
  // second pass: '+' and '-' in order until no operator is pending
  tagPARAM total = v_stack[0];
  for (int k = 1; total.operator_ != 0 && k < v_count; ++k) total = calculation(total, v_stack[k]);

  // a division by zero, or an overflow, is out of range as well
  if (!std::isfinite(total.magnitude) || total.magnitude > Q_APP_CAL_MAX_RESULT) return -2;
  if (total.magnitude < 0.01) {
    std::strcpy(result, "0");
    return 0;
  }
  std::snprintf(result, Q_APP_CAL_RESULT_SIZE, total.sign ? "-%.2f" : "%.2f", total.magnitude);
  trim_zeros(result);
  return 0;
}

int q_app_lib_Cal_init() { return 0; }
