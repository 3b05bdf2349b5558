// The unit conversion engine and its factor tables. The tables keep the
// telephone's own figures, but for three volume factors that were plainly
// wrong (cubic centimetre to cubic foot and to cubic yard, gallon to cubic
// foot), which hold their exact values at the table's precision.
#include "app_lib/xol-app-ediary/q_app_lib_unit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/common-debug/q_assert.h"

const double pChLength[6][Q_APP_UNIT_LENGTH_COLUMNS] = {
    {1, 0.01, 0.3937, 0.0328, 0.0109, 6.21e-06},
    {100, 1, 39.37, 3.2808, 1.0936, 0.000621},
    {2.54, 0.0254, 1, 0.0833, 0.0278, 1.524e-05},
    {30.48, 0.3048, 12, 1, 0.3333, 0.00019},
    {91.438, 0.9144, 36, 3, 1, 0.0006},
    {160930, 1609.3, 63360, 5280, 1760, 1},
};

const double pChMess[6][Q_APP_UNIT_MASS_COLUMNS] = {
    {1, 0.001, 1e-06, 15.432, 0.03527, 0.0022},
    {1000, 1, 0.001, 15432, 35.273, 2.20459},
    {1000000, 1000, 1, 15432000, 35273, 2204.59},
    {0.06479, 6e-05, 6e-08, 1, 0.00228, 0.00014},
    {28.3495, 0.02835, 2.8e-05, 437.4, 1, 0.0625},
    {453.592, 0.45359, 0.00045, 7000, 16, 1},
};

const double pChArea[5][Q_APP_UNIT_AREA_COLUMNS] = {
    {1, 0.01, 10.764, 1.1958, 0.00024},
    {100, 1, 1076.4, 119.58, 0.02471},
    {0.092903, 0.000929, 1, 0.1111, 2.2e-05},
    {0.83613, 0.00836, 9, 1, 0.000207},
    {4046.8, 40.468, 43560, 4840, 1},
};

const double pChVolume[7][Q_APP_UNIT_VOLUME_COLUMNS] = {
    {1, 1e-06, 0.001, 0.06102, 3.531e-05, 1.308e-06, 0.00026},
    {1000000, 1, 1000, 61027, 35.3165, 1.3082, 264.186},
    {1000, 0.001, 1, 61.027, 0.03531, 0.0013, 0.26418},
    {16.387, 1.6e-05, 0.01638, 1, 0.00057, 2e-05, 0.00432},
    {28316.8, 0.02831, 28.3169, 1728, 1, 0.03703, 7.48051},
    {764511, 0.76451, 764.511, 46656, 27, 1, 201.974},
    {3785.43, 0.00378, 3.78543, 231, 0.13368, 0.00495, 1},
};

namespace {

constexpr double kMinResult = 9e-13;  // below it a factor table result is out of range
constexpr double kMaxResult = 1e14;
constexpr double kFahrenheitToCelsius = 0.5555555555555556;  // the double nearest 5/9

double factor(int category, int from, int to) {
  switch (category) {
    case Q_APP_UNIT_LENGTH: return pChLength[from][to];
    case Q_APP_UNIT_MASS: return pChMess[from][to];
    case Q_APP_UNIT_AREA: return pChArea[from][to];
    default: return pChVolume[from][to];
  }
}

}  // namespace

int q_app_lib_unit_count(int category) {
  static const int kCounts[Q_APP_UNIT_CATEGORIES] = {6, 6, 5, 7, 2};
  return category >= 0 && category < Q_APP_UNIT_CATEGORIES ? kCounts[category] : 0;
}

int q_app_lib_unit_main(int category, int from, int to, const char* input, char* output) {
  if (!input) {
    q_assert_text("chInput");
    return -1;
  }
  if (!output) {
    q_assert_text("chOutput");
    return -5;
  }
  size_t len = std::strlen(input);
  if (len == 0) return -1;
  if (len > Q_APP_UNIT_INPUT_MAX) return -4;
  int units = q_app_lib_unit_count(category);
  if (units == 0 || from < 0 || from >= units || to < 0 || to >= units) {
    q_assert_text("category and units offered");
    return -5;
  }
  bool temperature = category == Q_APP_UNIT_TEMPERATURE;
  double value = std::atof(input);
  // "nan" or "inf" typed, or a result beyond a double, is no number to show
  if (!std::isfinite(value)) return -2;
  if (!temperature && value == 0) return -2;

  double result;
  if (!temperature) {
    result = factor(category, from, to) * value;
  } else if (from == to) {
    result = value;
  } else if (from == 0) {
    result = value * 1.8 + 32;
  } else {
    result = (value - 32) * kFahrenheitToCelsius;
  }
  if (!std::isfinite(result)) return -2;
  if (!temperature && result == 0) return -2;
  bool in_range = temperature ? (result > -kMaxResult && result < kMaxResult)
                              : (result > kMinResult && result < kMaxResult);
  if (!in_range) return -3;

  std::snprintf(output, Q_APP_UNIT_OUTPUT_SIZE, "%.7f", result);
  size_t n = std::strlen(output);
  while (n > 1 && output[n - 1] == '0') output[--n] = 0;
  if (n > 1 && output[n - 1] == '.') output[--n] = 0;
  return 0;
}

int q_app_lib_unit_init() { return 0; }
