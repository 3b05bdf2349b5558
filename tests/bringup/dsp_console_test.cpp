// The "dsp" command typed at the console of a started telephone reaches the
// voice DSP: the platform registered it and the voice side filled its slot.
#include <gtest/gtest.h>

#include "support/bringup_world.h"
#include "sim/dsp_model.h"
#include "sim/shell.h"

namespace {

TEST_F(BringUpWorld, TheDspCommandAnswersAtTheConsole) {
  provision_loopback();
  power_on(20000);
  sim::dsp_clear_frames();
  clear_console();
  EXPECT_EQ(sim::shell_execute("dsp SHOW RXTX"), 0);
  sim::settle();
  auto f = sim::dsp_frames_to_dsp(2067);
  ASSERT_EQ(f.size(), 1u) << console();
  EXPECT_EQ(f[0].tcid, 0);
  EXPECT_EQ(f[0].payload.at(1), 2);
  EXPECT_EQ(console().find("not started"), std::string::npos) << console();
  clear_console();
  EXPECT_EQ(sim::shell_execute("dsp"), 0);
  EXPECT_NE(console().find(" dsp show dsp\t\t\t\n dsp show error\t\t\n"), std::string::npos) << console();
  EXPECT_NE(console().find(" dsp sidetone [on|off]\n"), std::string::npos);
}

}  // namespace
