// The whole telephone as its user meets it, in this process on the manual
// clock: the bring-up on a provisioned flash, the PBX simulator at the
// telephone's own PBX address (each test program on addresses of its own),
// the graphical task drawing on the LCD and keys pressed on the board's
// matrix. A screen's test starts the telephone, presses its keys, moves the
// clock and looks at the LCD (support/lcd_snapshot.h) and at what the
// simulator received.
#pragma once
#include <memory>
#include <string>

#include "support/bringup_world.h"
#include "support/pbx_peer.h"

class PhoneWorld : public BringUpWorld {
 protected:
  void SetUp() override;
  void TearDown() override;
  // More arguments of the simulator (e.g. "--id 2001 --pass 4321").
  virtual std::string pbx_extra() const { return ""; }
  // More boot-environment keys of the provisioned telephone.
  virtual void provision_more() {}
  // Powers the telephone on and waits, at most `within_ms` of simulated
  // time, until the simulator has seen its registration through to the
  // end of the initial data and the graphical task has had a second to
  // draw; false (with the console in the failure) otherwise.
  bool start(uint64_t within_ms = 60000);
  // A restart as a power cut gives it (the board reset from outside, the
  // firmware started afresh), then the same wait as start().
  bool restart(uint64_t within_ms = 60000);
  // Lets the telephone run for `ms` of simulated time.
  void run_ms(uint64_t ms);
  PbxPeer& pbx() { return *pbx_; }
  // Stops the simulator and starts one at `ip` in its place (the telephone
  // set to another PBX).
  void pbx_at(const std::string& ip, const std::string& extra = "");
  // The wait of start() after a power-on of the test's own making.
  bool wait_registered(uint64_t within_ms);
  std::string pbx_ip_;
 private:
  std::unique_ptr<PbxPeer> pbx_;
};
