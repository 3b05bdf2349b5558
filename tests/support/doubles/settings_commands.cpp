// Stand-in for the upgrade's start-up that MAIN's start-up defaults call
// (the settings commands themselves are built; a folder that wants
// it names "settings_commands" in its doubles.txt).
#include "pform/application/main/platform_services.h"
#include "support/platform_doubles.h"

void sw_upgrade_init() { platform_double::record("sw_upgrade_init()"); }
