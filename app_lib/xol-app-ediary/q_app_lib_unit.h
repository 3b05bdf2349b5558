// The e-diary's unit conversion engine: a value typed as text converted
// between units of length, mass, area, volume and temperature by fixed
// factor tables (rows the unit converted from, columns the unit converted
// to). The category menu and the conversion dialogs live with the e-diary
// windows.
#pragma once

enum QAppUnitCategory : int {
  Q_APP_UNIT_LENGTH = 0,
  Q_APP_UNIT_MASS = 1,
  Q_APP_UNIT_AREA = 2,
  Q_APP_UNIT_VOLUME = 3,
  Q_APP_UNIT_TEMPERATURE = 4,
};

constexpr int Q_APP_UNIT_CATEGORIES = 5;
constexpr int Q_APP_UNIT_OUTPUT_SIZE = 50;  // the result text and its NUL fit
constexpr int Q_APP_UNIT_INPUT_MAX = 9;     // characters of a value

// Columns of the factor tables, which hold further units beyond the
// offered ones that no window reaches.
constexpr int Q_APP_UNIT_LENGTH_COLUMNS = 10;
constexpr int Q_APP_UNIT_MASS_COLUMNS = 9;
constexpr int Q_APP_UNIT_AREA_COLUMNS = 9;
constexpr int Q_APP_UNIT_VOLUME_COLUMNS = 10;

// Length: centimetre, metre, inch, foot, yard, mile.
extern const double pChLength[6][Q_APP_UNIT_LENGTH_COLUMNS];
// Mass: gram, kilogram, tonne, grain, ounce, pound.
extern const double pChMess[6][Q_APP_UNIT_MASS_COLUMNS];
// Area: square metre, are, square foot, square yard, acre.
extern const double pChArea[5][Q_APP_UNIT_AREA_COLUMNS];
// Volume: cubic centimetre, cubic metre, litre, cubic inch, cubic foot,
// cubic yard, gallon.
extern const double pChVolume[7][Q_APP_UNIT_VOLUME_COLUMNS];

// The number of units a category offers (6, 6, 5, 7, 2); 0 for another.
int q_app_lib_unit_count(int category);

// Converts the value text from one unit to another of the category and
// writes the result ("%.7f" without trailing zeros or a bare '.') into
// output (Q_APP_UNIT_OUTPUT_SIZE bytes). 0 converted; -1 the text is empty
// (or null); -2 the value or the result is zero (not for temperature), or
// is not a finite number; -3 the result is out of range; -4 the text has 10
// characters or more; -5 the category is not 0..4, a unit is not one it
// offers, or output is null.
int q_app_lib_unit_main(int category, int from, int to, const char* input, char* output);

// The engine's start function: nothing to do.
int q_app_lib_unit_init();
