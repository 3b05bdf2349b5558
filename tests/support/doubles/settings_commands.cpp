// Stand-ins for the settings commands and the upgrade's start-up that MAIN's
// start-up defaults register, which are not built yet (a folder that wants
// them names "settings_commands" in its doubles.txt).
#include "pform/application/main/platform_services.h"
#include "support/platform_doubles.h"

int show_cmd_proc(int, char**) { return 0; }
int set_cmd_proc(int, char**) { return 0; }
void sw_upgrade_init() { platform_double::record("sw_upgrade_init()"); }
