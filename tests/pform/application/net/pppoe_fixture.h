// The telephone wired into the test network and set to PPPoE with the user
// "phone" and its password, MAIN taking the network events, against the
// tests' access concentrator in "lan" that each test starts with its own
// options; the clock is moved on until the firmware or the concentrator is
// where the test waits for it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "pform/application/main/appmain.h"
#include "pform/application/main/net_services.h"
#include "pform/application/net/pppoe_setup.h"
#include "support/pppoe_peer.h"
#include "wired_fixture.h"

class PppoeWiredTest : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sys_setenv("ADSL_ID", "phone");
    sys_setenv("ADSL_PASS", "secret");
    main_mcb.network.network_mode = 3;
    pppoe_success = 0;
    pppoe_auth_fail = 0;
    ASSERT_EQ(appmain_task_create(), 1);  // MAIN takes the network events
  }
  void TearDown() override {
    ac_.reset();
    WiredPhoneTest::TearDown();
  }
  // (Re)starts the concentrator; false, with the reason as a failure, when it did not start.
  bool start_ac(const PppoePeer::Options& o) {
    ac_.reset();
    ac_.reset(new PppoePeer(lan_, dir_.path, o));
    EXPECT_TRUE(ac_->started()) << ac_->error();
    return ac_->started();
  }
  // Moves the clock 100 ms at a time, with a moment of real time for the
  // concentrator, until the condition holds.
  bool run_until(const std::function<bool()>& cond, int seconds = 20) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (eventually(cond, 50)) return true;
      sim::advance_ms(100);
    }
    return cond();
  }
  // Moves the clock in steps of `step_ms`, with a moment of real time for
  // the concentrator after each, until its log holds `text`.
  bool until_peer(const std::string& text, int seconds, int step_ms = 100) {
    return ac_->step_until(text, [step_ms] { eventually([] { return false; }, 5); sim::advance_ms(step_ms); },
                           seconds * 1000 / step_ms);
  }
  std::unique_ptr<PppoePeer> ac_;
};
