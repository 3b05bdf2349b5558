// The process's private X server (target/xdisplay.h) from outside the
// firmware: a test that shows the telephone's window on it needs a screen
// larger than the LCD, and a test of the server's end a server of its own.
#pragma once

namespace sim {
// The screen the server is started with ("WIDTHxHEIGHTxDEPTH"; default
// "320x240x24"); takes effect at the next start of the server.
void xdisplay_set_screen(const char* geometry);
// The program started as the server (null: Xvfb); it is started as Xvfb is,
// writes its display number to descriptor 3 and ends on SIGTERM. Takes
// effect at the next start of the server.
void xdisplay_set_server(const char* program);
}  // namespace sim
