// The start-up message screen: until the graphical applications take the
// display, the platform shows its progress and its failures on a screen of
// its own: a radial blue gradient over the whole display, the maker's logo
// in the middle, and one or two centred lines of text below it. In a
// boot-menu mode it is never drawn, so the menu keeps the display.
#pragma once
#include <cstdint>

constexpr int KORVANE_LOGO_BMP_BYTES = 20214;
constexpr int KORVANE_LOGO_WIDTH = 140;
constexpr int KORVANE_LOGO_HEIGHT = 48;
constexpr int KORVANE_LOGO_PIXELS_OFFSET = 54;

// The maker's logo as a complete Windows bitmap file: 140 x 48 pixels, 24
// bits a pixel, rows from the bottom up, each pixel blue, green, red; white
// pixels are transparent on the screen. Built in from data/lcd/startup_logo.bmp
// (its lettering is the public-domain X11 "misc-fixed" 9x18 bold face at
// twice its size).
extern const unsigned char korvane_logo_bmp[KORVANE_LOGO_BMP_BYTES];

// Layout 1 draws the first line only, 2 both, any other the background and
// logo only; then the frame is shown. Nothing is drawn when a text is
// missing or the boot mode is not 0.
void display_msg_to_lcd(const char* first, const char* second, int layout);
// Has the display driver draw this screen at its start (dispdrv_init).
void startup_screen_register();
void draw_background_to_bluedegradation();
void draw_korvane_logo();
uint32_t get_blue_degradation_color(int x, int y);
// Distance of a pixel from the screen centre in percent (100 from the
// corners' distance on).
int abs_distance_to_percent(int x, int y);
// Where a text of `length` characters starts so that it is centred.
int calc_center_of_xaxis(int length);
