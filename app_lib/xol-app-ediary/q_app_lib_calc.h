// The e-diary calculator's evaluation engine: an expression text of up to
// eleven numbers joined by '+', '-', '*' and '/' (multiplication and
// division first), evaluated to a result text of two decimals at most. The
// calculator window (its keys and display) lives with the e-diary windows.
#pragma once

// One number of an expression: its magnitude, the operator written after it
// (0 none, 1 '+', 2 '-', 3 '*', 4 '/') and its sign (0 positive, 1 negative).
struct tagPARAM {
  double magnitude;
  int operator_;  // `operator` is a keyword of the language
  int sign;
};

constexpr int Q_APP_CAL_MAX_NUMBERS = 11;
constexpr int Q_APP_CAL_MAX_DIGITS = 15;         // characters of one number
constexpr double Q_APP_CAL_MAX_RESULT = 999999999.99;
constexpr int Q_APP_CAL_RESULT_SIZE = 16;         // "-999999999.99" and its NUL fit

// Evaluates the expression and writes the result text (at least
// Q_APP_CAL_RESULT_SIZE bytes): magnitudes below 0.01 as "0", else "%.2f"
// with the trailing zeros and a bare '.' cut. 0; -1 a bad expression (null
// arguments, an unexpected character, a number of more than 15 characters);
// -2 a result above 999999999.99 in magnitude, or not a number at all
// (nothing is written then).
int q_app_lib_calculator(const char* expression, char* result);

// The engine's start function: nothing to do.
int q_app_lib_Cal_init();
