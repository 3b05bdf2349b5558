// Supervision of the running telephone: an exception in a task the
// task-error handler knows brings the task back, one in a task it does not
// know restarts the telephone, which reports the exception record after the
// restart; the task monitor reboots for a supervised task that stays
// suspended, and not for one that runs again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/bringup_world.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/main/appmain.h"
#include "bringup/app_create.h"
#include "pform/application/main/exc_regs.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/task_monitor.h"
#include "sim/board.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

namespace {
TASK_ID tid_of(const char* name) {
  TASK_ID t = taskNameToId(name);
  return t == ERROR ? 0 : t;
}
}  // namespace

class Supervision : public BringUpWorld {
 protected:
  void SetUp() override {
    BringUpWorld::SetUp();
    if (HasFatalFailure()) return;
    provision_loopback();
    power_on(20000);
    ASSERT_TRUE(app_root_created());
    ASSERT_NE(tid_of("TaskErr"), 0) << console();
  }
  // Runs fn in a task of its own (the firmware's file calls run in tasks).
  void in_task(std::function<void()> fn) {
    spawn_fn("tTestStep", std::move(fn), 100);
    advance_ms(500);
  }
  std::string error_log() {
    clear_console();
    in_task([] { view_log_msg(); });
    return console();
  }
};

TEST_F(Supervision, AnExceptionInMainCreatesItAgainAndTheTelephoneRunsOn) {
  // Unregistered, the call manager restarts the telephone after its fifth
  // idle period; where that falls depends on when it started. Counted from
  // here, it falls well after this test.
  q_cm_task_vars().restart_count = 0;
  TASK_ID before = tid_of("tMVX_MAIN");
  ASSERT_NE(before, 0);
  sim::raise_exception(before);
  for (int i = 0; i < 20; ++i) advance_ms(100);
  TASK_ID after = tid_of("tMVX_MAIN");
  EXPECT_NE(after, 0);
  EXPECT_NE(after, before);
  EXPECT_FALSE(taskIsSuspended(after));
  EXPECT_NE(appmain_queue(), nullptr);
  EXPECT_EQ(sim::board_reset_count(), 1) << console();
  // the new MAIN takes the key road's records
  for (int i = 0; i < 5; ++i) advance_ms(1000);
  EXPECT_EQ(sim::board_reset_count(), 1) << console();
}

TEST_F(Supervision, AnExceptionInAnUnknownTaskRestartsTheTelephoneWhichReportsTheRecord) {
  spawn_fn("tStray", [] { for (;;) taskDelay(10); }, 120);
  advance_ms(100);
  sim::raise_exception(tid_of("tStray"));
  for (int i = 0; i < 30; ++i) advance_ms(100);
  ASSERT_EQ(sim::board_reset_count(), 2) << console();
  for (int i = 0; i < 200; ++i) advance_ms(100);
  ASSERT_TRUE(app_root_created());
  std::string log = error_log();
  EXPECT_NE(log.find("[process_exception_error]Not exist task name"), std::string::npos) << log;
  EXPECT_NE(log.find("out of monitor(task name=tStray"), std::string::npos) << log;
  // after registration the call manager has the record reported once
  clear_console();
  in_task([] { load_exception_regs(); });
  std::string first = console();
  EXPECT_NE(first.find("[load_exception_regs]Valid exception register data"), std::string::npos) << first;
  EXPECT_NE(first.find("CAUSE    = 0x0000001c  Data Bus Error"), std::string::npos) << first;
  EXPECT_NE(first.find("$ 0(zr):0x00000000  $ 8(t0):"), std::string::npos) << first;
  clear_console();
  in_task([] { load_exception_regs(); });
  EXPECT_NE(console().find("[load_exception_regs]Invalid exception register data"), std::string::npos);
}

TEST_F(Supervision, ASupervisedTaskThatStaysSuspendedRebootsAfterTheChecks) {
  // the call manager's message task (which, without a registration, would
  // restart the telephone itself after half a minute)
  TASK_ID cm = tid_of("CM_DRN4870W");
  ASSERT_NE(cm, 0);
  taskSuspend(cm);
  // the first check comes 60 s after the monitor started; then 11 more, a second apart
  int seconds = 0;
  while (sim::board_reset_count() == 1 && seconds < 120) {
    advance_ms(1000);
    ++seconds;
  }
  ASSERT_EQ(sim::board_reset_count(), 2) << console();
  EXPECT_GE(seconds, 11);
  EXPECT_NE(console().find("################ SUSPEND TASK : CM_DRN4870W"), std::string::npos) << console();
  for (int i = 0; i < 200; ++i) advance_ms(100);
  std::string log = error_log();
  EXPECT_NE(log.find("[TM_reset_task]Task Monitoring"), std::string::npos) << log;
  EXPECT_NE(log.find("[TSK] Suspend : CM_DRN4870W(reboot by this task)"), std::string::npos) << log;
}

// ---- the record and the trace capture without a running telephone ----

class RecordTest : public ManualClockTest {};

TEST_F(RecordTest, OnlyBothMarkersMakeARecordValid) {
  uint8_t* r = exc_record();
  ASSERT_NE(r, nullptr);
  std::memset(r, 0, EXC_RECORD_BYTES);
  r[0] = 0x12, r[1] = 0x34, r[2] = 0x87, r[3] = 0x65;  // the first marker only
  r[100] = 0xAB;
  sim::ConsoleCapture cap;
  load_exception_regs();
  EXPECT_NE(cap.text().find("[load_exception_regs]Invalid exception register data"), std::string::npos);
  EXPECT_EQ(r[100], 0xAB) << "left unchanged";
}

TEST_F(RecordTest, ABranchDelayCauseIsNamedAndTheRegistersAreLaidOutByColumn) {
  exc_cpu_state st{};
  st.cause = 0x80000010;  // code 4 in a branch delay slot
  for (int n = 0; n < 32; ++n) st.gpr[n] = 0x1000u + (uint32_t)n;
  exc_set_fault_state(st);
  save_exception_regs();
  uint8_t* r = exc_record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[16], 0x95) << "r2 holds its own address";
  std::memcpy(sys_gdb_regs, r, EXC_RECORD_BYTES);
  sim::ConsoleCapture cap;
  dump_exception_regs();
  std::string t = cap.text();
  EXPECT_NE(t.find("CAUSE    = 0x80000010  Address Alignment Load during Branch Delay\n"), std::string::npos) << t;
  EXPECT_NE(t.find("$ 0(zr):0x00000000  $ 8(t0):0x00001008  $16(s0):0x00001010  $24(t8):0x00001018\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("$ 3(v1):0x95fff000"), std::string::npos) << t;
}

TEST_F(RecordTest, TheCaptureKeepsTheFirst4095Bytes) {
  init_task_trace();
  set_tt_write_control(1);
  for (int i = 0; i < 5000; ++i) write_task_trace('x');
  set_tt_write_control(0);
  write_task_trace('y');
  EXPECT_EQ(iTaskTraceStrIndex, 4095u);
  EXPECT_EQ(std::strlen(sTaskTraceResult), 4095u);
}

TEST_F(RecordTest, ASupervisedTaskSuspendedForFiveSecondsAndResumedCausesNoReboot) {
  sysClkRateSet(500);
  spawn_fn("CM", [] { for (;;) taskDelay(50); }, 120);
  ASSERT_EQ(taskMonitor_init(6), 1);
  advance_ms(69500);  // the second check comes at 70 s
  TASK_ID cm = taskNameToId("CM");
  taskSuspend(cm);
  for (int i = 0; i < 5; ++i) advance_ms(1000);
  EXPECT_GT(suspend_count, 0u) << "seen suspended";
  taskResume(cm);
  for (int i = 0; i < 30; ++i) advance_ms(1000);
  EXPECT_EQ(suspend_count, 0u);
  EXPECT_EQ(sim::board_reset_count(), 0);
}

TEST_F(RecordTest, ATaskNotCreatedYetIsNotMissing) {
  sysClkRateSet(500);
  ASSERT_EQ(taskMonitor_init(6), 1);
  for (int i = 0; i < 120; ++i) advance_ms(1000);
  EXPECT_EQ(get_task_status(), 0u) << "CM, APP and the voice tasks were never created";
  EXPECT_EQ(sim::board_reset_count(), 0);
}
