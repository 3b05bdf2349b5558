// The test network the telephone's Ethernet is wired into, alike for the
// network tests and the bring-up tests: the "board" namespace holds the
// board-side ends of the veth pairs "blan" into "lan" (10.0.0.1/24 on
// "lan0") and "bpc" into "pc" ("pc0").
#pragma once
#include <string>

#include "support/net_world.h"

struct WiredNetwork {
  net_world::Ns board, lan, pc;
  bool wired = false;  // the board's Ethernet is wired to it

  // "" when this host lets the test program make it, else the reason to skip with.
  static std::string unusable();
  // Makes the namespaces and the veth pairs and gives "lan0" its address;
  // "" or what failed.
  std::string make();
  // Wires the board's Ethernet to it in the network type (0 the switch
  // type, 1 the NAT type); "" or what failed.
  std::string wire(int network_type);
  // Unwires the board's Ethernet when it is wired and removes the namespaces.
  void remove();
};
