// A first look: the registered telephone's idle screen in its window, the
// main menu opened by a click, and an application chosen from the host's
// keyboard (the arrows and Enter of the window).
#include "journey.h"

TEST_F(Journey, TheRegisteredTelephoneShowsItsIdleScreen) {
  ASSERT_TRUE(begin());
  step("idle");
  pbx().date("2026-03-02 09:00:00");
  advance(2000);
  expect_window("idle");
  step("menu");
  click("Menu", 500);
  expect_window("menu");
  step("the keyboard's Right and Enter on the menu");
  keyboard("Right");
  keyboard("Return", 500);
  expect_window("menu_keyboard_ediary");
}
