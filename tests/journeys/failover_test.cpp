// The PBX goes silent: the telephone's link tests go unanswered, it moves to
// its backup server and registers there, and comes back to the primary once
// that answers again; the screen shows each of these moments.
#include "journey.h"

namespace {

class FailoverJourney : public Journey {
 protected:
  // The idle clock at a fixed minute for its picture.
  void clock_picture(const std::string& name) {
    pbx_on_duty().date("2026-03-02 09:00:00");
    advance(2000);
    expect_window_blinking(name);
  }
  PbxPeer& pbx_on_duty() { return on_backup_ ? backup_pbx() : pbx(); }
  bool on_backup_ = false;
};

TEST_F(FailoverJourney, TheSilentPbxIsLeftForTheBackupAndTakenBackWhenItAnswers) {
  JourneyOptions o;
  o.backup_pbx = true;
  o.limit_s = 200;
  ASSERT_TRUE(begin(o));
  step("registered at the primary");
  check(pbx_saw_registration(pbx(), phone_ip_), "the first registration was not at the primary");
  clock_picture("failover_primary");

  // four link tests unanswered, the fifth period gives up on the primary;
  // the backup is slow to answer at first, so the screen tells of the loss
  step("the primary goes silent");
  size_t from = console_text().size();
  pbx().silent(true);
  backup_pbx().registration(false);
  backup_pbx().clear();
  check(until_console("LINK TEST Fail", 40000, from, 500), "no link-test failure within 40 s");
  check(until_pbx(named("WIDE_PHONE_START"), 20000, nullptr, 500, &backup_pbx()), "no PHONE_START at the backup");
  // the registering window counts the tries at the backup
  check(until_console("q_app_regist_retry:1\n", 20000, from), "no retry count on the screen");
  advance(500);
  expect_window("failover_lost");

  step("registered at the backup");
  backup_pbx().registration(true);
  check(advance_until([&] { return pbx_saw_registration(backup_pbx(), phone_ip_); }, 30000, 500),
        "no registration at the backup");
  on_backup_ = true;
  clock_picture("failover_backup");
  // on the backup, each link-test period asks the primary whether it is back
  pbx().clear();
  check(until_pbx(named("WIDE_PHONE_START"), 15000, nullptr, 500), "the silent primary was not asked again");

  step("the primary answers again");
  pbx().clear();
  backup_pbx().clear();
  pbx().silent(false);
  check(advance_until([&] { return pbx_saw_registration(pbx(), phone_ip_); }, 60000, 500),
        "no registration back at the primary");
  on_backup_ = false;
  clock_picture("failover_back");
}

}  // namespace
