// The shell's world and the main menu's (tests/app/xol-app-main and
// xol-app-mainmenu), compiled into this program too: the video window
// stands on the same shell.
#include "../xol-app-main/shell_world.cpp"
#include "../xol-app-mainmenu/menu_world.cpp"
