// The wired telephone for the DHCP client's tests: the network set-up's
// completion, which the client reports on its first lease, is counted.
#pragma once
#include "wired_fixture.h"

class DhcpWiredTest : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    configured_ = 0;
    net_upper_services up{};
    up.app_completed_network_config = [] { ++configured_; };
    net_register_upper(&up);
  }
  // Reports of a completed network set-up since the test began.
  static inline int configured_ = 0;
};
