// The process's private X server (target/xdisplay.h) from outside the
// firmware: a test that shows the telephone's window on it needs a screen
// larger than the LCD.
#pragma once

namespace sim {
// The screen the server is started with ("WIDTHxHEIGHTxDEPTH"; default
// "320x240x24"); takes effect at the next start of the server.
void xdisplay_set_screen(const char* geometry);
}  // namespace sim
