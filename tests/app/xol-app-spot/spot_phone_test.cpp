// The spot-news choice on the whole telephone: the PBX's list of twenty
// items in four messages opens the choice window with twenty buttons; the
// chosen item's eight key bytes reach the PBX unchanged; Menu, Escape and
// Call end leave the window as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/xol-app-spot/xol_app_spot.h"
#include "support/cm_world.h"
#include "support/settings_phone_world.h"

namespace {

const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};

class SpotPhone : public SettingsPhoneWorld, public ::testing::WithParamInterface<int> {
 protected:
  int family() const override { return GetParam(); }
  static std::vector<uint8_t> key(int i) { return {(uint8_t)i, 0xFF, 0xFD, 0x00, 0x41, 0xFF, 0xFD, (uint8_t)(0x80 + i)}; }
  // Five items from `first`, then the mark that more follow or the end.
  void send_items(int first, bool last) {
    std::vector<uint8_t> d(242, 0);
    for (int k = 0; k < 6; ++k) {
      uint8_t* slot = &d[(size_t)(2 + 40 * k)];
      if (k == 5) {
        slot[0] = slot[1] = last ? 0xFE : 0xFC;
        break;
      }
      std::vector<uint8_t> kk = key(first + k);
      std::copy(kk.begin(), kk.end(), slot);
      std::string label = "Item " + std::to_string(first + k + 1);
      std::copy(label.begin(), label.end(), slot + 8);
    }
    pbx().send(iap_datagram(kLargeHeader, 0x11, 0x37, d));
    run_ms(300);
  }
};

TEST_P(SpotPhone, TheChosenItemsKeyReachesThePbxAndTheWindowCannotBeLeft) {
  ASSERT_TRUE(start());
  for (int m = 0; m < 4; ++m) send_items(5 * m, m == 3);
  ASSERT_EQ(q_app_spot_choice_count(), 20) << console();
  ASSERT_NE(q_app_spot_choice_button(19), nullptr);
  EXPECT_STREQ(q_app_spot_choice_button(19)->label(), "Item 20");
  Fl_Window* choice = wm_get_current_window();
  mark();
  for (uint32_t k : {kMenu, kEscape, kCallEnd}) {
    press(k);
    run_ms(200);
    EXPECT_EQ(wm_get_current_window(), choice) << "key " << k;
  }
  EXPECT_TRUE(got("WIDE_SPOT_CHOICE").empty());
  choose(3);
  auto sent = got("WIDE_SPOT_CHOICE");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_GE(sent[0].bytes.size(), 22u);
  EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 14, sent[0].bytes.begin() + 22), key(3)) << "unchanged";
  EXPECT_EQ(wm_get_current_window(), choice) << "choosing does not close it";
  // the twentieth item, reached by scrolling the list
  mark();
  choose(16);
  sent = got("WIDE_SPOT_CHOICE");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 14, sent[0].bytes.begin() + 22), key(19));
}

INSTANTIATE_TEST_SUITE_P(Families, SpotPhone, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "KP" : "IAP"; });

}  // namespace
