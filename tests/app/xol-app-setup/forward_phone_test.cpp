// The call-forward window on the whole telephone in both protocol families:
// the buttons and on marks built from the forward record, a number set
// (every other forward off, one pop-up, one return, one station record),
// busy and no answer in one step, cancel all, and a number cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-forward.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "support/lcd_snapshot.h"
#include "support/settings_phone_world.h"

namespace {

// Runs every case once per family, 0 for IAP and 1 for KP, by writing a forward record into the
// application and working the window with keys. A test that changes something copies the station
// record, calls mark(), presses the keys, checks the forward record and then the single request
// sent. The expected request is the earlier copy patched from the forward record as it stands
// after the keys, so that record has to be checked on its own as well. Kinds 1, 2, 3 and 5 use
// slot kind - 1 of the numbers and flags, kind 4 uses slots 1 and 2, and type 0 means no forward.
class ForwardPhone : public SettingsPhoneWorld, public ::testing::WithParamInterface<int> {
 protected:
  int family() const override { return GetParam(); }
  // The forward record as a test sets it: numbers and on flags.
  void set_forward(int32_t type, const std::vector<std::string>& numbers, const std::vector<int>& on) {
    QCmForward* f = app()->forward;
    // The lock covers the clearing and the refilling together, so another task that takes the same
    // mutex cannot read a half-written record.
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    // Clearing first lets a test pass short lists: {"1001"} with no flags leaves slots 1 to 5
    // empty and all forwards off.
    std::memset(f, 0, sizeof *f);
    f->type = type;
    for (size_t j = 0; j < numbers.size(); ++j) std::strncpy(f->dest[j], numbers[j].c_str(), 22);
    for (size_t j = 0; j < on.size(); ++j) f->on[j] = (uint8_t)on[j];
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  std::vector<int> on_flags() {
    std::vector<int> v;
    for (uint8_t b : app()->forward->on) v.push_back(b);
    return v;
  }
  void open_forward() {
    open_menu_entry(6);
    ASSERT_NE(q_app_forward_button(0), nullptr) << "the call-forward window";
  }
  // Empty when the front window is of another class or has no title, so "not Call forward" also
  // holds for such a window.
  static std::string title() {
    auto* w = dynamic_cast<Zn_App_Window*>(wm_get_current_window());
    return w && w->title() && w->title()->value() ? w->title()->value() : "";
  }
  // The station record with forward j on and its number (IAP), or with the
  // forward type and the numbers of the record (KP).
  std::vector<uint8_t> expected(std::vector<uint8_t> r) {
    const QCmForward& f = *app()->forward;
    if (!kp()) {
      const int set[3] = {DB0_FWD_ALL_SET, DB0_FWD_BUSY_SET, DB0_FWD_NOA_SET};
      const int num[3] = {DB0_FWD_ALL_NUM, DB0_FWD_BUSY_NUM, DB0_FWD_NOA_NUM};
      for (int i = 0; i < 3; ++i) {
        r[(size_t)set[i]] = f.on[i];
        q_cm_pack_number(&r[(size_t)num[i]], 11, f.dest[i]);
      }
    } else {
      r[DB0KP_FWD_TYPE] = (uint8_t)f.type;
      // Slot 3 has no place in the KP record, so the slots after it move up: dest[4] goes to
      // DB0KP_FWD_DGT + 33 and dest[5] to + 44.
      const int kinds[5] = {0, 1, 2, 4, 5};
      for (int i = 0; i < 5; ++i) q_cm_pack_number(&r[(size_t)(DB0KP_FWD_DGT + 11 * i)], 11, f.dest[kinds[i]]);
    }
    return r;
  }
  void expect_one_record(const std::vector<uint8_t>& before, uint64_t popup_ms) {
    EXPECT_TRUE(got("WIDE_PHONE_DB0", 200).empty()) << "nothing before the pop-up goes";
    EXPECT_EQ(title(), "Call forward") << "the window stays while the pop-up is up";
    // The request is due only when the pop-up ends, so the wait is the pop-up's time with 500 ms
    // to spare.
    auto sent = got("WIDE_PHONE_DB0", popup_ms + 500);
    ASSERT_EQ(sent.size(), 1u) << "one change, one request";
    std::vector<uint8_t> want = expected(before);
    // The 12 bytes ahead of the station record in the message are left out of the comparison.
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.end()), want) << "byte for byte";
    EXPECT_EQ(dialogs(), 0);
    EXPECT_NE(title(), "Call forward") << "the window was left";
  }
};

TEST_P(ForwardPhone, TheButtonsShowTheRecordOfTheFamily) {
  ASSERT_TRUE(start());
  // The type is 0 although two flags are on, so the marks checked below must follow the flags and
  // not the type.
  set_forward(0, {"1001", "1002", "1003", "1004", "1005", "1006"}, {0, 1, 1, 0, 0, 0});
  open_forward();
  // Button 0 stands for no forward and button i shows dest[i - 1], which is why button 5 carries
  // "1005".
  const int count = kp() ? 6 : 5;
  ASSERT_NE(q_app_forward_button(count - 1), nullptr);
  EXPECT_EQ(q_app_forward_button(count), nullptr);
  EXPECT_EQ(q_app_forward_button(0)->value(), 0) << "a forward is on";
  EXPECT_STREQ(q_app_forward_button(1)->label(), "1001");
  EXPECT_STREQ(q_app_forward_button(3)->label(), "1003");
  if (kp()) {
    EXPECT_STREQ(app()->forward->dest[3], "") << "number 3 is emptied at every opening";
    EXPECT_EQ(q_app_forward_button(2)->value(), 1);
    EXPECT_EQ(q_app_forward_button(3)->value(), 1);
    EXPECT_STREQ(q_app_forward_button(5)->label(), "1005");
  } else {
    EXPECT_EQ(q_app_forward_button(4)->label(), nullptr) << "busy and no answer has no number of its own";
    // This family shows the pair as one choice: with both flags on, buttons 2 and 3 stay off and
    // only button 4 is marked. KP marks the two separately.
    EXPECT_EQ(q_app_forward_button(2)->value(), 0);
    EXPECT_EQ(q_app_forward_button(3)->value(), 0);
    EXPECT_EQ(q_app_forward_button(4)->value(), 1) << "both on: busy and no answer";
  }
  run_ms(200);
  expect_lcd_snapshot(kp() ? "forward_kp" : "forward_iap");
  press(kEscape);
  run_ms(300);
  // with nothing on, the first button is on
  set_forward(0, {"1001"}, {});
  open_forward();
  EXPECT_EQ(q_app_forward_button(0)->value(), 1);
}

TEST_P(ForwardPhone, SettingANumberTurnsTheOthersOffWithOnePopUpAndOneRequest) {
  ASSERT_TRUE(start());
  std::vector<int> kinds = {1, 2, 3};
  // Button 4 is left out because its dialog takes two numbers; it has its own test. Button 5
  // exists in the KP family only.
  if (kp()) kinds.push_back(5);
  for (int b : kinds) {
    SCOPED_TRACE("button " + std::to_string(b));
    // another kind is on before
    const int other = b == 2 ? 3 : 2;
    // The other kind is 3 for button 2 and 2 for the rest, so it never equals the button under
    // test and its flag must be seen to go off.
    std::vector<int> on(6, 0);
    on[(size_t)other - 1] = 1;
    std::vector<std::string> numbers(6);
    numbers[(size_t)other - 1] = "1009";   // the dialog starts with the button's own number: none here
    set_forward(other, numbers, on);
    open_forward();
    std::vector<uint8_t> before = station_record();
    // Set anew in each round, so that the request of the round before does not count towards the
    // one expected here.
    mark();
    choose(b);
    ASSERT_EQ(dialogs(), 1) << "the number dialog";
    type("2001");
    press(kOk);
    run_ms(100);
    EXPECT_EQ(dialogs(), 1) << "one confirmation, not two";
    EXPECT_EQ(app()->forward->type, b);
    EXPECT_STREQ(app()->forward->dest[b - 1], "2001");
    std::vector<int> want(6, 0);
    want[(size_t)b - 1] = 1;
    EXPECT_EQ(on_flags(), want) << "only one kind is on";
    EXPECT_STREQ(app()->forward->dest[other - 1], "1009") << "the numbers stay";
    expect_one_record(before, 5000);
  }
}

TEST_P(ForwardPhone, BusyAndNoAnswerAreSetInOneStep) {
  ASSERT_TRUE(start());
  set_forward(1, {"1001"}, {1});
  open_forward();
  std::vector<uint8_t> before = station_record();
  mark();
  choose(4);
  ASSERT_EQ(dialogs(), 1);
  type("3001");
  press(kOk);
  run_ms(100);
  EXPECT_EQ(dialogs(), 2) << "an empty field: the notice, the dialog stays";
  // The notice goes by itself within this time and leaves the dialog with "3001" still in its
  // first field. The down arrow then reaches the second field, the no-answer number.
  run_ms(2200);
  ASSERT_EQ(dialogs(), 1);
  press(kDown);
  type("3002");
  press(kOk);
  run_ms(100);
  EXPECT_EQ(app()->forward->type, 4);
  EXPECT_STREQ(app()->forward->dest[1], "3001");
  EXPECT_STREQ(app()->forward->dest[2], "3002");
  // Kind 4 has no flag of its own: slot 3 stays 0 and the flags of busy and no answer are both
  // set.
  EXPECT_EQ(on_flags(), (std::vector<int>{0, 1, 1, 0, 0, 0}));
  expect_one_record(before, 2000);
}

TEST_P(ForwardPhone, CancelAllTurnsEveryForwardOffAndKeepsTheNumbers) {
  ASSERT_TRUE(start());
  set_forward(3, {"1001", "1002", "1003"}, {0, 0, 1});
  open_forward();
  std::vector<uint8_t> before = station_record();
  mark();
  choose(0);
  // Button 0 acts at once, with no number dialog. Only the type and the flags change, so the
  // request still carries "1003".
  EXPECT_EQ(app()->forward->type, 0);
  EXPECT_EQ(on_flags(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_STREQ(app()->forward->dest[2], "1003");
  expect_one_record(before, 2000);
}

TEST_P(ForwardPhone, ClearingANumberEmptiesItAndCancelsAllOnlyWhenItWasOn) {
  struct Case {
    const char* name;
    std::vector<int> on;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"not on", {0, 1}, {0, 1, 0, 0, 0, 0}},
      {"on", {1}, {0, 0, 0, 0, 0, 0}},
  };
  ASSERT_TRUE(start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The type is 1 in both cases, so the different outcome comes from the flags alone: {0, 1}
    // keeps forward 2 on, {1} ends with everything off.
    set_forward(1, {"1001", "1002"}, c.on);
    open_forward();
    std::vector<uint8_t> before = station_record();
    mark();
    choose(1);
    // "1001" has four characters, so four presses just empty the field. OK on the emptied field
    // then brings the question instead of storing a number.
    for (int i = 0; i < 4; ++i) press(kEscape);   // the digits go one by one
    ASSERT_EQ(dialogs(), 1) << "the number dialog stays while it has text";
    press(kOk);
    run_ms(100);
    ASSERT_EQ(dialogs(), 1) << "the question";
    press(kLeft);   // the focus starts on No
    press(kOk);
    run_ms(100);
    EXPECT_STREQ(app()->forward->dest[0], "");
    EXPECT_EQ(on_flags(), c.after);
    expect_one_record(before, 2000);
    run_ms(300);
  }
}

// The suffix is "KP" for any value but 0, and GoogleTest needs unique names, so a third family
// would need a name of its own here.
INSTANTIATE_TEST_SUITE_P(Families, ForwardPhone, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "KP" : "IAP"; });

}  // namespace
