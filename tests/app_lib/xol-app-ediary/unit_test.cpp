// The unit conversion engine: the named cases of its results and refusals,
// and every factor of the tables against the exact definitions of the units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app_lib/xol-app-ediary/q_app_lib_unit.h"

namespace {

struct UnitCase {
  int category, from, to;
  const char* input;
  int result;
  const char* text;  // when result is 0
};

const UnitCase kCases[] = {
    {Q_APP_UNIT_LENGTH, 0, 1, "100", 0, "1"},
    {Q_APP_UNIT_LENGTH, 5, 1, "1", 0, "1609.3"},
    {Q_APP_UNIT_LENGTH, 0, 0, "12.5", 0, "12.5"},
    {Q_APP_UNIT_LENGTH, 3, 2, "0.25", 0, "3"},
    {Q_APP_UNIT_TEMPERATURE, 0, 1, "0", 0, "32"},
    {Q_APP_UNIT_TEMPERATURE, 1, 0, "-40", 0, "-40"},
    {Q_APP_UNIT_TEMPERATURE, 1, 0, "212", 0, "100"},
    {Q_APP_UNIT_TEMPERATURE, 0, 0, "21.5", 0, "21.5"},
    {Q_APP_UNIT_MASS, 0, 2, "1", 0, "0.000001"},
    {Q_APP_UNIT_MASS, 0, 2, "0.01", 0, "0"},      // in range, shown as 0
    {Q_APP_UNIT_VOLUME, 6, 3, "2", 0, "462"},
    {Q_APP_UNIT_AREA, 4, 2, "1", 0, "43560"},
    {Q_APP_UNIT_LENGTH, 0, 1, "0", -2, nullptr},  // a zero value
    {Q_APP_UNIT_LENGTH, 0, 1, "abc", -2, nullptr},
    {Q_APP_UNIT_LENGTH, 1, 0, "-5", -3, nullptr},  // negative results are out of range
    {Q_APP_UNIT_LENGTH, 0, 5, "0.0000001", -3, nullptr},  // below 9e-13
    {Q_APP_UNIT_VOLUME, 1, 0, "999999999", -3, nullptr},  // 1e15
    {Q_APP_UNIT_LENGTH, 0, 1, "", -1, nullptr},
    {Q_APP_UNIT_LENGTH, 0, 1, "123456789", 0, "1234567.89"},
    {Q_APP_UNIT_LENGTH, 0, 1, "1234567890", -4, nullptr},
    {5, 0, 1, "1", -5, nullptr},
    {-1, 0, 1, "1", -5, nullptr},
    {Q_APP_UNIT_AREA, 0, 5, "1", -5, nullptr},        // a unit the category does not offer
    {Q_APP_UNIT_TEMPERATURE, 2, 0, "1", -5, nullptr},
    {Q_APP_UNIT_LENGTH, 0, 1, "nan", -2, nullptr},    // no number, whatever the category
    {Q_APP_UNIT_TEMPERATURE, 0, 1, "nan", -2, nullptr},
    {Q_APP_UNIT_TEMPERATURE, 1, 0, "-inf", -2, nullptr},
    {Q_APP_UNIT_VOLUME, 1, 0, "1e308", -2, nullptr},  // the product is infinite
    {Q_APP_UNIT_TEMPERATURE, 0, 1, "1e308", -2, nullptr},
};

TEST(UnitConversion, TableOfResultsAndRefusals) {
  for (const UnitCase& c : kCases) {
    char out[Q_APP_UNIT_OUTPUT_SIZE] = "untouched";
    EXPECT_EQ(q_app_lib_unit_main(c.category, c.from, c.to, c.input, out), c.result)
        << c.category << " " << c.from << "->" << c.to << " " << c.input;
    if (c.result == 0) {
      EXPECT_STREQ(out, c.text) << c.input;
    }
  }
  char out[Q_APP_UNIT_OUTPUT_SIZE];
  EXPECT_EQ(q_app_lib_unit_main(0, 0, 1, nullptr, out), -1);
  EXPECT_EQ(q_app_lib_unit_main(0, 0, 1, "1", nullptr), -5);
}

TEST(UnitConversion, TheTablesHoldTheirGivenFigures) {
  EXPECT_EQ(pChLength[4][0], 91.438);
  EXPECT_EQ(pChLength[5][0], 160930);
  EXPECT_EQ(pChMess[3][1], 6e-05);
  EXPECT_EQ(pChArea[2][4], 2.2e-05);
  EXPECT_EQ(pChVolume[3][5], 2e-05);
  EXPECT_EQ(pChVolume[6][5], 0.00495);
  // the three corrected factors
  EXPECT_EQ(pChVolume[0][4], 3.531e-05);
  EXPECT_EQ(pChVolume[0][5], 1.308e-06);
  EXPECT_EQ(pChVolume[6][4], 0.13368);
}

// Every offered factor lies within 8 % of the exact ratio of the units'
// definitions, and a conversion there and back comes to 1 within 8 %.
TEST(UnitConversion, EveryFactorAgreesWithTheUnitsDefinitions) {
  const std::vector<double> length = {0.01, 1, 0.0254, 0.3048, 0.9144, 1609.344};
  const std::vector<double> mass = {1e-3, 1, 1000, 64.79891e-6, 28.349523125e-3, 0.45359237};
  const std::vector<double> area = {1, 100, 0.09290304, 0.83612736, 4046.8564224};
  const std::vector<double> volume = {1e-6, 1, 1e-3, 16.387064e-6, 0.028316846592,
                                      0.764554857984, 3.785411784e-3};
  struct Table {
    const char* name;
    const std::vector<double>* si;
    double (*f)(int, int);
  };
  const Table tables[] = {
      {"length", &length, [](int a, int b) { return pChLength[a][b]; }},
      {"mass", &mass, [](int a, int b) { return pChMess[a][b]; }},
      {"area", &area, [](int a, int b) { return pChArea[a][b]; }},
      {"volume", &volume, [](int a, int b) { return pChVolume[a][b]; }},
  };
  for (const Table& t : tables) {
    int n = int(t.si->size());
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        double exact = (*t.si)[a] / (*t.si)[b];
        EXPECT_NEAR(t.f(a, b) / exact, 1.0, 0.08) << t.name << " " << a << "->" << b;
        EXPECT_NEAR(t.f(a, b) * t.f(b, a), 1.0, 0.08) << t.name << " " << a << "<->" << b;
      }
    }
  }
}

}  // namespace
