// A first look: the registered telephone's idle screen in its window.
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
}
