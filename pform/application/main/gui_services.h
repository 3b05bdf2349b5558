// What the platform takes from the GUI toolkit, which sits above it: the
// LCD task's flush of the display driver's drawing buffer (the reboot shows
// its last screen through it). The toolkit registers it when its LCD task
// starts; until then a flush is dropped and counted.
#pragma once

struct platform_gui_services {
  // flush_lcd: has the LCD task show the drawing buffer.
  int (*flush_lcd)();
};

// Copies the table (a null entry stays "not started"); null unregisters.
void platform_register_gui(const platform_gui_services* services);
// The table in use: never null, every entry callable.
const platform_gui_services& platform_gui();
