// The whole telephone of the bring-up tests wired to the test network of
// support/wired_network.h in the switch type or the NAT type; the start-up
// runs on the manual clock with a moment of real time after each step for
// the peers' answers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/bringup_world.h"
#include "sim/board.h"
#include "sim/eth.h"
#include "support/net_namespace.h"
#include "support/net_world.h"
#include "support/wired_network.h"

class WiredBringUpWorld : public BringUpWorld {
 protected:
  void SetUp() override {
    BringUpWorld::SetUp();
    if (HasFatalFailure()) return;
    if (std::string why = WiredNetwork::unusable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(net_.make(), "");
    ASSERT_EQ(net_.wire(network_type()), "");
  }
  void TearDown() override {
    BringUpWorld::TearDown();  // the firmware's tasks go before the wires
    net_.remove();
  }
  // 0 the switch type, 1 the NAT type.
  virtual int network_type() const { return 0; }

  // Powers on and runs the start-up for `ms` of simulated time in 100 ms
  // steps, each followed by a moment of real time for the peers' answers.
  // Without a peer to wait for, the clock just moves.
  void power_on_wired(uint64_t ms, bool peers = true) {
    clear_console();
    sim::board_reset(sim::kResetConsole, "power on");
    run(ms, peers);
  }
  void run(uint64_t ms, bool peers = true) {
    for (uint64_t t = 0; t < ms; t += 100) step(peers);
  }
  void step(bool peers = true) {
    advance_ms(100);
    if (peers) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }

  WiredNetwork net_;
  net_world::Ns &board_ = net_.board, &lan_ = net_.lan, &pc_ = net_.pc;
  net_world::TempDir tmp_;
};
