// The call manager's table of what it asks of the applications: each
// application registers its own entries and the others' stay; a null table
// drops them all.
#include <gtest/gtest.h>

#include "cm/xol-cm-base/xol_cm_app.h"

namespace {

int g_fails = 0;
void net_fail() { ++g_fails; }
uint32_t state() { return 3; }

TEST(AppServices, ARegistrationKeepsTheEntriesOthersRegistered) {
  q_cm_app_register(nullptr);
  QCmAppServices shell{};
  shell.net_fail = net_fail;
  shell.current_state = state;
  q_cm_app_register(&shell);
  QCmAppServices call{};
  call.call_change_aom_soft = [](int) {};
  q_cm_app_register(&call);
  g_fails = 0;
  q_cm_app().net_fail();
  EXPECT_EQ(g_fails, 1) << "the call screen's registration keeps the shell's";
  EXPECT_EQ(q_cm_app().current_state(), 3u);
  q_cm_app_register(nullptr);
  uint32_t dropped = q_cm_app_dropped();
  q_cm_app().net_fail();
  EXPECT_EQ(g_fails, 1);
  EXPECT_EQ(q_cm_app_dropped(), dropped + 1) << "dropped after a null table";
}

}  // namespace
