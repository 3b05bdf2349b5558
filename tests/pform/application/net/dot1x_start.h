// Starts the 802.1X supplicant from a test on the manual clock: the start
// waits a few ticks, which the test lets pass.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "pform/application/net/dot1x.h"
#include "sim/sim.h"

inline int dot1x_init_on_clock(const std::string& identity, const std::string& password) {
  std::atomic<int> result{2};
  std::thread t([&] { result = usrDot1xSuppInit(identity.c_str(), password.c_str()); });
  for (int i = 0; i < 500 && result == 2; ++i) sim::advance_ms(2);
  t.join();
  return result;
}
