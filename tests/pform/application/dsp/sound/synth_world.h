// The world of the synthesizer tests: a powered-on kernel on the manual
// clock at the 500 Hz system tick, the chip without faults, an empty play log
// and bus log, the remote log recorded, and the player's calls run in a task
// of their own (the first start of a player waits ten ticks).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "pform/application/dsp/sound/ma3_port.h"
#include "pform/application/dsp/sound/smaf_player.h"
#include "bsp/board_startup.h"
#include "sim/synth.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"

class SynthWorld : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sysClkRateSet(500);
    BOOT_KEY = 0;
    platform_double::clear_calls();
    sim::synth::set_fault(sim::synth::Fault::None);
    smaf_register_sound_state(nullptr);
    valid_error = 0;
    sim::synth::clear_play_log();
    sim::synth::clear_bus_log();
  }
  void TearDown() override {
    smaf_register_sound_state(nullptr);
    sim::synth::set_fault(sim::synth::Fault::None);
    ManualClockTest::TearDown();
  }
  // Runs fn in a task and lets it finish (40 ms of the clock).
  static void in_task(std::function<void()> fn, uint64_t ms = 40) {
    spawn_fn("tSynthTest", std::move(fn));
    advance_ms(ms);
  }
  static std::vector<std::string> remote_log() { return platform_double::calls_starting("send_syslog_error"); }
};
