// The shell's fixture of the window-switch tests, linked into this program too.
#include "app/xol-app-main/shell_world.cpp"
