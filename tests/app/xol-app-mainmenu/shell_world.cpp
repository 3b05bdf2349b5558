// The shell's world of the window-switch tests (tests/app/xol-app-main),
// compiled into this program too: the screens here stand on the same shell.
#include "../xol-app-main/shell_world.cpp"
