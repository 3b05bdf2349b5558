// The shell fixture of the window-switch tests, shared by this program.
#include "../xol-app-main/shell_world.cpp"
