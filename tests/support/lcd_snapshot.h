// Pictures of the LCD for tests: the shown picture compared with an expected
// image under tests/data/lcd/, and a started display for tests outside the
// display folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The picture equals tests/data/lcd/<name>.png. A mismatch (or a missing
// image) leaves the picture as <build>/lcd-actual/<name>.png to be looked
// at; with PHONE_UPDATE_IMAGES=1 it becomes the expected image.
void expect_lcd_picture(const std::string& name, const std::vector<uint8_t>& rgb);
// The same against tests/data/<folder>/<name>.png, leaving a mismatch in
// <build>/<folder>-actual/.
void expect_picture(const std::string& folder, const std::string& name, const std::vector<uint8_t>& rgb);
// The same for the picture shown now.
void expect_lcd_snapshot(const std::string& name);
// Starts the display driver (both frame buffers white, the panel on) in a
// task of its own, advancing the manual clock; false when it did not end.
bool start_display_for_test();
