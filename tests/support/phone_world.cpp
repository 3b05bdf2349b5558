// The in-process telephone with its PBX simulator.
#include "support/phone_world.h"

#include "bringup/app_create.h"
#include "sim/board.h"

void PhoneWorld::SetUp() {
  BringUpWorld::SetUp();
  if (HasFatalFailure()) return;
  provision_loopback();
  std::string prefix = own_ip_.substr(0, own_ip_.rfind('.'));
  pbx_ip_ = prefix + ".1";
  provision({{"SYSTEM_IP", pbx_ip_}, {"IPA_GATEWAY", pbx_ip_}});
  provision_more();
  pbx_ = std::make_unique<PbxPeer>(pbx_ip_, own_ip_, pbx_extra());
  ASSERT_TRUE(pbx_->started()) << pbx_->error();
}

void PhoneWorld::TearDown() {
  BringUpWorld::TearDown();
  pbx_.reset();
}

void PhoneWorld::pbx_at(const std::string& ip, const std::string& extra) {
  // The old simulator has to end first: the assignment below builds the new one before it would
  // destroy the old, and both may want the same address.
  pbx_.reset();
  pbx_ip_ = ip;
  pbx_ = std::make_unique<PbxPeer>(pbx_ip_, own_ip_, extra);
  ASSERT_TRUE(pbx_->started()) << pbx_->error();
}

bool PhoneWorld::wait_registered(uint64_t within_ms) {
  // Each of the two waits has the full `within_ms`, so a slow start can take nearly twice that in
  // simulated time.
  for (uint64_t t = 0; t < within_ms && !app_root_created(); t += 100) advance_ms(100);
  if (!app_root_created()) {
    ADD_FAILURE() << "the bring-up did not start the applications\n" << console();
    return false;
  }
  bool done = pbx_->expect(
      [](const PbxPeer::Got& g) { return g.bytes.size() >= 12 && g.bytes[10] == 0x27 && g.bytes[11] == 0x27; },
      within_ms, nullptr, 100);
  if (!done) {
    std::string seen;
    for (const auto& g : pbx_->received())
      if (g.bytes.size() >= 12) seen += " " + g.name;
    ADD_FAILURE() << "the telephone did not register with the simulator; it received:" << seen << "\n" << console();
    return false;
  }
  run_ms(1000);
  return true;
}

bool PhoneWorld::start(uint64_t within_ms) {
  power_on(100);
  return wait_registered(within_ms);
}

bool PhoneWorld::restart(uint64_t within_ms) {
  int resets = sim::board_reset_count();
  // Forgets the earlier registration's datagrams, which could otherwise satisfy the new wait at
  // once.
  pbx_->clear();
  sim::board_reset(sim::kResetConsole, "power cut");
  if (sim::board_reset_count() == resets) {
    ADD_FAILURE() << "the board did not restart";
    return false;
  }
  return wait_registered(within_ms);
}

void PhoneWorld::run_ms(uint64_t ms) {
  // The last step is shortened to fit: 25 ms runs as 10, 10 and 5.
  for (uint64_t t = 0; t < ms; t += 10) advance_ms(ms - t < 10 ? ms - t : 10);
}
