// The platform's services for the firmware upgrade below it: the upgrade's
// result and failure lines go to the remote event log and the local error
// log, and its restarts go through the software reboot. The bring-up
// registers them once (with the set-up menu's drawing for its screens,
// setup_register_upgrade_display).
#pragma once

// `dhcp_release` gives the DHCP lease back before an upgrade's restart (the
// network's, registered by the bring-up above it; null: none).
void upgrade_register_platform_services(void (*dhcp_release)() = nullptr);
