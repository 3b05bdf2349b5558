// The whole telephone of the bring-up tests wired to a test network: the
// "board" namespace holds the board-side ends of the veth pairs into "lan"
// (10.0.0.1/24 on "lan0") and "pc"; the board's Ethernet is wired to them
// in the switch type or the NAT type, and the start-up runs on the manual
// clock with a moment of real time after each step for the peers' answers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bringup_world.h"
#include "sim/board.h"
#include "sim/eth.h"
#include "support/net_namespace.h"
#include "support/net_world.h"

class WiredBringUpWorld : public BringUpWorld {
 protected:
  void SetUp() override {
    BringUpWorld::SetUp();
    if (HasFatalFailure()) return;
    std::string why, err;
    if (!test_in_own_network_namespace()) GTEST_SKIP() << "network namespaces: the program has none of its own";
    if (!net_world::usable(&why)) GTEST_SKIP() << "network namespaces: " << why;
    board_ = net_world::make_ns("board", &err);
    ASSERT_GE(board_.holder, 0) << err;
    lan_ = net_world::make_ns("lan", &err);
    ASSERT_GE(lan_.holder, 0) << err;
    pc_ = net_world::make_ns("pc", &err);
    ASSERT_GE(pc_.holder, 0) << err;
    ASSERT_TRUE(net_world::veth(board_, "blan", lan_, "lan0", &err)) << err;
    ASSERT_TRUE(net_world::veth(board_, "bpc", pc_, "pc0", &err)) << err;
    ASSERT_EQ(net_world::run_in(lan_, {"ip", "addr", "add", "10.0.0.1/24", "dev", "lan0"}), 0);
    sim::EthWiring w;
    w.network_type = network_type();
    w.board_netns = board_.path();
    w.lan_if = "blan";
    w.pc_if = "bpc";
    ASSERT_EQ(sim::eth_wire(w), "");
    wired_ = true;
  }
  void TearDown() override {
    BringUpWorld::TearDown();  // the firmware's tasks go before the wires
    if (wired_) sim::eth_unwire();
    net_world::remove_ns(pc_);
    net_world::remove_ns(lan_);
    net_world::remove_ns(board_);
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

  net_world::Ns board_, lan_, pc_;
  net_world::TempDir tmp_;
  bool wired_ = false;
};
