// The DHCP client's trace key "DHCPC", made at the first use with the level
// dhcpc_init was given (a start without it traces at the fatal level only).
#pragma once

int dhcpc_spy_key();
void dhcpc_set_spy_level(int level);
