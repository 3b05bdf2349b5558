// The line keys' lamps: steady and blinking LEDs, every blinking key in
// step on one shared timer that stops with the last one, the cadence of
// several pairs, the number text (none for 0, at most three digits) and a
// key that is switched off.
#include <FL/Fl.H>

#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "widget_world.h"

namespace {

class AomButton : public WidgetWorld {
 protected:
  void TearDown() override {
    static const int kOne[2] = {1, 1};
    Zn_AOM_Button::set_copy_led_cad(kOne, 1);
    WidgetWorld::TearDown();
  }
  static Zn_AOM_Button* key(int y, int number) {
    auto* b = new Zn_AOM_Button(6, y, 151, 33, nullptr, number);
    b->set_led(1);
    return b;
  }
};

TEST_F(AomButton, BlinkingKeysShareOneTimerAndBlinkInStep) {
  Zn_AOM_Button* a = key(10, 1);
  Zn_AOM_Button* b = key(50, 2);
  Zn_AOM_Button* steady = key(90, 3);
  steady->led_state(1);
  a->blink_led_enable(1);
  b->blink_led_enable(1);
  show();
  EXPECT_EQ(Zn_AOM_Button::blink_count(), 2);
  int changes = 0;
  int last = a->lit();
  for (int i = 0; i < 8; ++i) {
    advance_ms(500);
    pump(1);
    EXPECT_EQ(a->lit(), b->lit()) << i;
    EXPECT_EQ(steady->lit(), 1);
    if (a->lit() != last) ++changes;
    last = a->lit();
  }
  EXPECT_EQ(changes, 4);  // one second a phase over four seconds
  // hiding one keeps the other blinking; hiding both stops the timer
  a->hide();
  pump(1);
  EXPECT_EQ(Zn_AOM_Button::blink_count(), 1);
  int before = b->lit();
  advance_ms(1000);
  pump(1);
  EXPECT_NE(b->lit(), before);
  b->hide();
  pump(1);
  EXPECT_EQ(Zn_AOM_Button::blink_count(), 0);
  // shown again, it blinks again
  b->show();
  pump(1);
  EXPECT_EQ(Zn_AOM_Button::blink_count(), 1);
}

TEST_F(AomButton, SwitchingBlinkingOffLeavesTheLampLit) {
  Zn_AOM_Button* a = key(10, 1);
  show();
  a->led_state(0);
  a->blink_led_enable(1);
  EXPECT_EQ(a->blink_registered(), 1);
  a->blink_led_enable(0);
  EXPECT_EQ(a->blink_registered(), 0);
  EXPECT_EQ(a->led_state(), 1);
  EXPECT_EQ(a->lit(), 1);
  EXPECT_EQ(Zn_AOM_Button::blink_count(), 0);
}

TEST_F(AomButton, ACadenceOfSeveralPairsStepsThroughThem) {
  const int pairs[] = {1, 2, 3, 4};  // {off, on} pairs
  Zn_AOM_Button* a = key(10, 1);
  Zn_AOM_Button::set_copy_led_cad(pairs, 2);
  a->blink_led_enable(1);
  show();
  // the phases that follow, each with its length
  std::vector<double> lengths;
  for (int i = 0; i < 4; ++i) {
    Zn_AOM_Button::grp_blink_state(i % 2);
    lengths.push_back(Zn_AOM_Button::led_next_interval());
  }
  EXPECT_EQ(lengths, (std::vector<double>{1, 2, 3, 4}));
  // more than ten pairs are cut to ten
  int many[24];
  for (int i = 0; i < 24; ++i) many[i] = 1;
  Zn_AOM_Button::set_copy_led_cad(many, 12);
  EXPECT_LE(Zn_AOM_Button::led_cad_index(), 9);
}

TEST_F(AomButton, NumberTextsAndASwitchedOffKey) {
  struct { int number; const char* text; } cases[] = {{0, "0"}, {7, "7"}, {100, "100"}, {12345, "123"}, {-5, "-5"}};
  for (auto& c : cases) {
    Zn_AOM_Button b(0, 0, 151, 33, nullptr, c.number);
    EXPECT_STREQ(b.number_text(), c.text) << c.number;
  }
  Zn_AOM_Button* a = key(10, 1);
  a->set_aom_enble(0);
  EXPECT_EQ(a->visible_focus(), 0u);
  show();
  a->set_aom_enble(1);
  EXPECT_NE(a->visible_focus(), 0u);
}

}  // namespace
