// The synthesizer chip's board port against the chip's register model: the
// register sequences of each operation, the bounded polls (a chip that never
// becomes ready), the retrying register read and its soft reset at the next
// interrupt, and the sleep in ticks.
#include <gtest/gtest.h>

#include <algorithm>

#include "synth_world.h"

namespace {

using sim::synth::Fault;

class SynthPort : public SynthWorld {};

size_t status_reads() {
  auto log = sim::synth::bus_log();
  return (size_t)std::count_if(log.begin(), log.end(), [](const sim::synth::BusAccess& a) { return !a.write && !a.data; });
}

struct Sequence {
  const char* what;
  std::function<int()> run;
  const char* writes;  // what reaches the chip's registers, in order
  int answer;
};

TEST_F(SynthPort, EachOperationWritesItsRegisterSequence) {
  sim::synth::set_chip_register(0x100, 0x5A);
  sim::synth::set_chip_register(0x05, 0x11);
  sim::synth::set_chip_register(0x146, 0x00);
  const Sequence cases[] = {
      {"soft reset", [] { midi_soft_reset(); return 0; }, "S=04 D=80 D=00", 0},
      {"read 0x100 on port 1", [] { return MaDevDrv_ReceiveData(0x100, 1); }, "S=03 D=00 D=82 D=81 S=22 S=80", 0x5A},
      {"read 0x05 on port 0", [] { return MaDevDrv_ReceiveData(0x05, 0); }, "S=03 D=85 D=80 S=11 S=80", 0x11},
      {"read 0x4000 on port 2", [] { return MaDevDrv_ReceiveData(0x4000, 2); }, "S=03 D=00 D=00 D=81 D=82 S=43 S=80", 0},
      {"LED on", [] { return LED_on(); }, "S=01 D=46 D=82 D=81 S=80", 0},
      {"LED off", [] { return LED_off(); }, "S=01 D=46 D=82 D=80 S=80", 0},
      {"probe writes", [] { test_test(); return 0; }, "S=00 S=00 S=00 S=00 S=00", 0},
  };
  for (const Sequence& c : cases) {
    sim::synth::clear_bus_log();
    EXPECT_EQ(c.run(), c.answer) << c.what;
    EXPECT_EQ(sim::synth::bus_text(false), c.writes) << c.what;
  }
  // the LED packet reached the chip's register
  LED_on();
  EXPECT_EQ(sim::synth::chip_register(0x146), 1);
}

TEST_F(SynthPort, ARegisterReadWaitsForItsPortsValidDataBit) {
  sim::synth::set_chip_register(0x100, 0x33);
  ASSERT_EQ(MaDevDrv_ReceiveData(0x100, 1), 0x33);
  // after the request: status polled until bit 5 (port 1) rose, then the answer read
  std::string t = sim::synth::bus_text(true);
  EXPECT_NE(t.find("D=81 s:23 S=22 d:33 S=80"), std::string::npos) << t;
}

TEST_F(SynthPort, PollsGiveUpAfterTheirBound) {
  sim::synth::set_fault(Fault::ImmediateNeverEmpty);
  EXPECT_EQ(machdep_WaitImmediateFifoEmpty(), -1);
  EXPECT_EQ(status_reads(), 599u);
  sim::synth::clear_bus_log();
  EXPECT_EQ(machdep_WaitValidData(0x10), -1);  // nothing asked: no valid data
  EXPECT_EQ(status_reads(), 599u);
  sim::synth::clear_bus_log();
  EXPECT_EQ(machdep_CheckStatus(0x01), 0);  // bit 0 is clear at once
  EXPECT_EQ(status_reads(), 1u);

  sim::synth::set_fault(Fault::DelayedNeverEmpty);
  EXPECT_EQ(machdep_CheckDelayedFifoEmpty(), 0);
  EXPECT_EQ(machdep_WaitDelayedFifoEmpty(), -1);
  sim::synth::set_fault(Fault::None);
  EXPECT_EQ(machdep_CheckDelayedFifoEmpty(), 1);
  EXPECT_EQ(machdep_WaitDelayedFifoEmpty(), 0);
  EXPECT_EQ(machdep_WaitImmediateFifoEmpty(), 0);
}

TEST_F(SynthPort, AChipThatNeverEmptiesItsFifoFailsTheReadWithOneLine) {
  sim::synth::set_fault(Fault::ImmediateNeverEmpty);
  EXPECT_EQ(MaDevDrv_ReceiveData(0x100, 1), -1);
  EXPECT_EQ(status_reads(), 2u * 599u);  // built and waited once more
  EXPECT_EQ(remote_log(), std::vector<std::string>{
                              "send_syslog_error(\"[MaDevDrv_ReceiveData]Error : machdep_WaitImmediateFifoEmpty\")"});
  EXPECT_EQ(sim::synth::bus_text(false), "S=03 S=80");  // nothing sent, the resting value back
  EXPECT_EQ(valid_error, 0u);
}

TEST_F(SynthPort, AChipThatNeverAnswersIsSoftResetAtTheNextInterrupt) {
  sim::synth::set_fault(Fault::NoValidData);
  EXPECT_EQ(MaDevDrv_ReceiveData(0x100, 1), -1);
  // two complete attempts, each polled to the bound
  EXPECT_EQ(sim::synth::bus_text(false), "S=03 D=00 D=82 D=81 S=03 D=00 D=82 D=81 S=80");
  EXPECT_GE(status_reads(), 2u * 599u);
  EXPECT_EQ(remote_log(),
            std::vector<std::string>{"send_syslog_error(\"[MaDevDrv_ReceiveData]Error : machdep_WaitValidData\")"});
  EXPECT_EQ(valid_error, 1u);

  sim::synth::clear_bus_log();
  MaDevDrv_IntHandler();
  EXPECT_EQ(sim::synth::bus_text(false), "S=00 S=80 S=04 D=80 D=00");
  EXPECT_EQ(valid_error, 0u);
  sim::synth::clear_bus_log();
  MaDevDrv_IntHandler();  // once only
  EXPECT_EQ(sim::synth::bus_text(false), "S=00 S=80");
}

TEST_F(SynthPort, SleepCountsTwoMillisecondTicks) {
  struct Case { uint32_t ms; uint32_t ticks; };
  const Case cases[] = {{5, 2}, {1, 0}, {0, 0}, {2, 1}, {40, 20}};
  for (const Case& c : cases) {
    uint32_t before = tickGet(), after = 0;
    bool done = false;
    spawn_fn("tSleep", [&] {
      machdep_Sleep(c.ms);
      after = tickGet();
      done = true;
    });
    advance_ms(100);
    ASSERT_TRUE(done) << c.ms;
    EXPECT_EQ(after - before, c.ticks) << c.ms;
  }
}

TEST_F(SynthPort, MemcpyCopiesByteByByte) {
  uint8_t src[5] = {1, 2, 3, 4, 5}, dst[5] = {};
  machdep_memcpy(dst, src, 5);
  EXPECT_EQ(0, memcmp(src, dst, 5));
  machdep_memcpy(nullptr, src, 5);  // refused, no fault
}

}  // namespace
