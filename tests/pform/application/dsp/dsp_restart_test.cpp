// The DSP restart: a DSP that stops taking frames makes the sender give up
// after its attempts and restart the DSP in DSP_RESET, while every other task
// waits at the DSP gate; channel 0 is reopened as it was; a DSP that no
// longer boots is tried a bounded number of times, then the telephone reboots.
#include <gtest/gtest.h>

#include <atomic>

#include "dsp_world.h"
#include "pform/application/main/rtp_action.h"

namespace {

class DspRestart : public BootedDsp {
 protected:
  void SetUp() override {
    BootedDsp::SetUp();
    ASSERT_EQ(sim::dsp_boot_count(), 1);
    platform_double::clear_calls();
  }
  // Lets the restart run its course (its waits are in ticks).
  void let_restart_run() {
    for (int i = 0; i < 200 && taskNameToId("DSP_RESET") != ERROR; ++i) advance_ms(100);
    advance_ms(100);
  }
};

TEST_F(DspRestart, AStuckDspIsRestartedAndChannelZeroReopened) {
  sim::dsp_set_stop_consuming(true);
  // the first frame stays in the FIFO; the next finds it busy 102 times,
  // then the DSP error action restarts the DSP
  run([] {
    dsp_idle_mode(0);
    dsp_idle_mode(0);
  });
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(platform_double::calls_starting("send_syslog_error"),
            std::vector<std::string>{"send_syslog_error(\"[dsp_restart] Oops !!!!!!!!!!!!!!!!!!!!!\")"});
  EXPECT_NE(taskNameToId("DSP_RESET"), ERROR);
  let_restart_run();
  EXPECT_EQ(taskNameToId("DSP_RESET"), ERROR);
  EXPECT_EQ(sim::dsp_boot_count(), 2);
  EXPECT_EQ(sim::dsp_reset_pulses(), 2);
  EXPECT_EQ(restart_cnt, 1u);
  EXPECT_FALSE(dsp_gate_is_closed());
  EXPECT_EQ(dspr_stop, 0u);
  // the restart indication was answered again, and both channels reopened
  EXPECT_EQ(sim::dsp_frames_to_dsp(80).size(), 1u);
  EXPECT_EQ(main_mcb.ccb[0].dsp_status, DSP_STATUS_IDLE);
  EXPECT_EQ(main_mcb.ccb[1].dsp_status, DSP_STATUS_IDLE);
  EXPECT_EQ(sim::dsp_channel_state(0), 1);
  EXPECT_EQ(sim::dsp_channel_state(1), 1);
  auto opens = sim::dsp_frames_to_dsp(2051);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].tcid, 0);
  EXPECT_EQ(opens[1].tcid, 1);
  // and the DSP answers as before
  sim::dsp_clear_frames();
  run([] { dsp_status_request(0); });
  EXPECT_EQ(sim::dsp_frames_to_dsp(8).size(), 1u);
}

TEST_F(DspRestart, DuringACallBothChannelsGoBackToVoiceWithRecording) {
  run([] { app_voice_mode(0, 0); });   // the call runs on the handset
  ASSERT_EQ(main_mcb.ccb[0].dsp_status, DSP_STATUS_VOICE);
  g_tx_coding_type = 3;
  sim::dsp_clear_frames();
  run([] { dsp_restart(1); });
  let_restart_run();
  EXPECT_EQ(main_mcb.ccb[0].dsp_status, DSP_STATUS_VOICE);
  EXPECT_EQ(main_mcb.ccb[1].dsp_status, DSP_STATUS_VOICE);
  EXPECT_EQ(sim::dsp_channel_state(0), 3);
  EXPECT_EQ(sim::dsp_channel_state(1), 3);
  auto conf = sim::dsp_frames_to_dsp(48);   // the two recording connects on channel 1
  ASSERT_EQ(conf.size(), 2u);
  EXPECT_EQ(conf[0].tcid, 1);
  EXPECT_EQ(conf[1].payload, (std::vector<uint16_t>{0, 1, 1, 0}));
  EXPECT_EQ(g_tx_coding_type, 3u);   // kept for the call that runs on
}

TEST_F(DspRestart, WithoutACallChannelZeroEndsIdleWithItsPathAgain) {
  g_tx_coding_type = 3;
  g_ptime = 20;
  run([] { dsp_restart(0); });
  let_restart_run();
  EXPECT_EQ(main_mcb.ccb[0].dsp_status, DSP_STATUS_IDLE);
  EXPECT_EQ(g_tx_coding_type, 0u);
  EXPECT_EQ(g_ptime, 0u);
  // the speaker path the ready indication left is applied once more at the end
  auto conn = sim::dsp_frames_to_dsp(1048);
  ASSERT_FALSE(conn.empty());
  EXPECT_EQ(conn.back().payload[1], 0x2404);
}

TEST_F(DspRestart, OtherTasksWaitAtTheGateUntilTheRestartIsOver) {
  run([] { dsp_restart(0); });
  advance_ms(50);   // DSP_RESET is waiting for the DSP's indications
  ASSERT_TRUE(dsp_gate_is_closed());
  std::atomic<bool> done{false};
  spawn_fn("tCaller", [&] {
    dsp_get_gains(0);
    done = true;
  });
  advance_ms(100);
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(sim::dsp_frames_to_dsp(87).empty());
  let_restart_run();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(sim::dsp_frames_to_dsp(87).size(), 1u);
}

TEST_F(DspRestart, OnlyOneRestartRunsAtATime) {
  int first = 0, second = 0;
  run([&] {
    first = dsp_reset_task_init(0);
    second = dsp_reset_task_init(0);
  });
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, -1);
  let_restart_run();
  EXPECT_EQ(sim::dsp_boot_count(), 2);
}

TEST_F(DspRestart, ADspThatNoLongerBootsRebootsTheTelephone) {
  sim::dsp_set_boot_record(0, 0x0101, 0);   // every later boot record is refused
  run([] { dsp_restart(0); });
  for (int i = 0; i < 50 && platform_double::calls_starting("app_hw_reset").empty(); ++i) advance_ms(100);
  EXPECT_EQ(platform_double::calls_starting("app_hw_reset"),
            std::vector<std::string>{"app_hw_reset(\"[reset_dsp]dsp_retry_cnt(default:10) = 11\")"});
  EXPECT_EQ(sim::dsp_reset_pulses(), 1 + DSP_RESET_TRIES);
}

TEST_F(DspRestart, AWrongBootRecordFailsTheBootWithoutRetrying) {
  sim::dsp_set_boot_record(2, 0x0100, 0);
  int ok = -1;
  sim::ConsoleCapture con;
  run([&] {
    hwu_dsp_init();
    ok = dsp_download(0, 0);
  });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(sim::dsp_boot_count(), 2);   // one handshake, no second attempt
  EXPECT_NE(con.text().find("DSP: boot record refused (options 0x0002, version 0x0100)"), std::string::npos);
}

}  // namespace
