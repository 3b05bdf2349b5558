// The network set-up's start, and the door through which the layers above
// it (the bring-up) reach it back: the link monitor starts the network
// configuration, and the DHCP client reports the first lease. Until the
// bring-up registers, each is printed and counted.
#pragma once
#include <cstdint>

struct net_upper_services {
  // app_start_network_config: the link monitor's action at the first LAN link-up.
  void (*app_start_network_config)();
  // app_completed_network_config: the DHCP client's at the first binding.
  void (*app_completed_network_config)();
};

// Copies the table (null entries stay "not registered"); null unregisters all.
void net_register_upper(const net_upper_services* services);
// Never null, every entry callable.
const net_upper_services& net_upper();
// Calls that reached an entry nobody registered.
uint32_t net_upper_dropped();

// Starts the network set-up: programs the MACs' station addresses, installs
// the drivers' receive hook and the stack's conflict report, and fills the
// platform's network door. 0, or -1.
int net_start();
