// The window system of the simulated target: a private X server (Xvfb) of
// this telephone process, owned by the target and stopped with it, for the
// GUI toolkit's windows and events. It shows no pixel of the telephone: the
// toolkit draws everything into the LCD's frame buffer. While the window
// system is in use, the C library's clock FLTK reads for its own waits and
// timeouts (gettimeofday) follows the target's clock (sim/src/xdisplay.cpp);
// the firmware's own code reads the target's clock from vx_time.h.
#pragma once

// The name of the process's X display (":N"), starting its server on first
// use; null, with a console line, when the server cannot start.
const char* xdisplay_name();
// The process id of the process's X server, 0 while none runs.
int xdisplay_server_pid();
// Stops the server (closing the process does as much).
void xdisplay_stop();
