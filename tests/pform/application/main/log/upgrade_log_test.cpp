// The upgrade's lines through the platform's services: a failure screen's
// reason reaches the error log and, with remote event logging on, the log
// server; a restart goes through the software reboot's reason.
#include <gtest/gtest.h>

#include "log_world.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/upgrade_services.h"
#include "pform/application/prov/upgrade_display.h"

namespace {

class UpgradeLog : public LogWorld {
 protected:
  void SetUp() override {
    LogWorld::SetUp();
    start_logging();
    upgrade_register_platform_services();
  }
  void TearDown() override {
    upgrade_set_services(nullptr);
    LogWorld::TearDown();
  }
};

TEST_F(UpgradeLog, AFailureReasonReachesTheErrorLogAndTheLogServer) {
  send_log_flag = 1;
  std::atomic<bool> done{false};
  spawn_fn("tUpgFail", [&] {
    display_fail_reason(3);
    done = true;
  });
  for (int t = 0; t < 6000 && !done; t += 10) advance_ms(10);
  ASSERT_TRUE(done.load());
  settle();
  EXPECT_EQ(file_slots().at(0), "000 250101-120000 [UPG] VENDOR IS WRONG");
  auto got = log_server_->datagrams(1);
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0], "[250101-120000][127.0.0.9][1000] [UPG] VENDOR IS WRONG");
}

}  // namespace
