// The Setup menu on the whole telephone in both protocol families: its
// items by family, the three value dialogs whose choice reaches the PBX as
// one station record after the pop-up, a stored value out of range, the
// out-code file and the dial display's splitting, the add-on module's page
// and the network information behind the phone password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-setup.h"
#include "app_lib/xol-app-pbook/q_app_dialnum.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "support/lcd_snapshot.h"
#include "support/settings_phone_world.h"

namespace {

// Runs Setup items by key presses and checks the result in three places: the setup in memory, the
// file and configuration the telephone keeps, and the messages that reach the PBX. The family
// parameter runs the same tests for IAP and KP, and kp() picks the expected values. The usual path
// is open_setup(), choose() by item id, the item's dialog, then its confirmation pop-up. mark()
// has to come before the choice so that got() counts what the choice sent.
class SetupPhone : public SettingsPhoneWorld, public ::testing::WithParamInterface<int> {
 protected:
  int family() const override { return GetParam(); }
  Zn_App_Sub_Menu* menu() { return dynamic_cast<Zn_App_Sub_Menu*>(q_app_setup_menu_window()); }
  // The Setup menu opened afresh (its focus on the first item).
  void open_setup() {
    // Two Escapes lead from the menu back to the idle window, so that the main menu entry is
    // opened from a known place.
    if (menu()) {
      press(kEscape);
      run_ms(300);
      press(kEscape);
      run_ms(300);
    }
    open_menu_entry(8);
    ASSERT_NE(menu(), nullptr);
    ASSERT_EQ(wm_get_current_window(), q_app_setup_menu_window());
  }
  // The item ids are assigned when the menu is built.
  void open_item(const int* id) {
    // Passing a pointer delays the read until open_setup() has built the menu; an id passed by
    // value would be the one from before. choose() counts down from the focused item, so the id
    // works as a count only from the first item.
    open_setup();
    choose(*id);
  }
  // The member pointer lets one helper set different fields. The value goes straight into memory,
  // past the dialogs and their range of choices.
  void set_field(uint32_t QCmPhoneSetup::*f, uint32_t v) {
    q_vxworks_mutex_lock(app()->app_cm_mutex);
    app()->phone_setup->*f = v;
    q_vxworks_mutex_unlock(app()->app_cm_mutex);
  }
  // The 16-byte buffer is larger than the four bytes expected, so a longer file shows in the
  // result's size. A file that can't be opened and an empty one both give an empty vector, which
  // differs from four NUL bytes.
  static std::vector<uint8_t> outcode_file() {
    std::vector<uint8_t> b(16);
    int fd = q_io_fs_open(Q_OUTCODE_FILE, Q_IO_O_RDONLY, 0);
    if (fd < 0) return {};
    int n = q_io_fs_read_up_to(fd, b.data(), (int)b.size());
    q_io_fs_close(fd);
    b.resize(n > 0 ? (size_t)n : 0);
    return b;
  }
  // The title of the application window in front.
  static std::string current_title() {
    // A window of another type, or one without a title, gives an empty string, since a std::string
    // can't be built from null.
    auto* w = dynamic_cast<Zn_App_Window*>(wm_get_current_window());
    return w && w->title() && w->title()->value() ? w->title()->value() : "";
  }
  Zn_Text* outcode_box() {
    auto* d = dynamic_cast<Zn_App_Dialog_Input*>(q_app_setup_held_dialog());
    return d ? d->textbox1() : nullptr;
  }
};

TEST_P(SetupPhone, TheMenuHoldsTheItemsOfItsFamily) {
  ASSERT_TRUE(start());
  open_setup();
  struct Item {
    int id;
    const char* label;
  };
  std::vector<Item> want = {{Q_APP_ABSENT_MESG, "Absence message"}, {Q_APP_EXT_BUTTON, "Extension buttons"},
                            {Q_APP_AOM_SCREEN, "Add-on module"},     {Q_APP_DIAL_MODE, "Dial mode"},
                            {Q_APP_OUTCODE_SETUP, "Out-code"},       {Q_APP_SET_NETWORK, "Network information"}};
  if (kp()) {
    want.push_back({Q_APP_PM_REPLY_MODE, "Reply mode"});
    want.push_back({Q_APP_ONOFF_DISP, "On/off display"});
    EXPECT_EQ(Q_APP_PM_REPLY_MODE, 0) << "reply mode first";
  } else {
    // In IAP the two KP items have the id -1, so eight items become six and the absence message
    // moves up to 0.
    EXPECT_EQ(Q_APP_PM_REPLY_MODE, -1);
    EXPECT_EQ(Q_APP_ONOFF_DISP, -1);
    EXPECT_EQ(Q_APP_ABSENT_MESG, 0) << "the absence message first";
  }
  EXPECT_EQ(Q_APP_SETUP_MAX_ELEMENT, kp() ? 8 : 6);
  EXPECT_EQ(Q_APP_SET_NETWORK, Q_APP_SETUP_MAX_ELEMENT - 1) << "the network last";
  ASSERT_EQ(menu()->item_count(), Q_APP_SETUP_MAX_ELEMENT);
  for (const Item& i : want) {
    auto* row = dynamic_cast<Zn_Double_Button*>(menu()->nth_item(i.id));
    ASSERT_NE(row, nullptr) << i.label;
    EXPECT_STREQ(row->second_string(), i.label);
  }
  run_ms(200);
  expect_lcd_snapshot(kp() ? "setup_menu_kp" : "setup_menu_iap");
  // a digit chooses its item directly: the dial mode's chooser
  press((uint32_t)Q_APP_DIAL_MODE + 1);
  run_ms(100);
  EXPECT_NE(dynamic_cast<Zn_App_Dialog_RadioChoice*>(q_app_setup_held_dialog()), nullptr);
}

// One row of the value dialog test. The item is a pointer because its id is known only once the
// menu is built, and the rows are made before that.
struct ValueCase {
  const char* name;
  int* item;
  bool kp_only;
  uint32_t QCmPhoneSetup::*field;
  int kp_at, iap_at;   // the field's byte in the station record (-1: not in it)
  int iap_choices, kp_choices;
};

TEST_P(SetupPhone, EachValueDialogStoresTheChoiceAndSendsOneStationRecordAfterItsPopUp) {
  ASSERT_TRUE(start());
  const ValueCase cases[] = {
      {"dial mode", &Q_APP_DIAL_MODE, false, &QCmPhoneSetup::dial_mode, DB0KP_DIAL_MODE, DB0_DIAL_MODE, 3, 2},
      {"extension buttons", &Q_APP_EXT_BUTTON, false, &QCmPhoneSetup::dsskey_disp, DB0KP_DSSKEY_DISP, DB0_DSSKEY_DISP,
       2, 2},
      {"reply mode", &Q_APP_PM_REPLY_MODE, true, &QCmPhoneSetup::answer_mode, DB0KP_ANSWER_MODE, -1, 0, 3},
  };
  for (const ValueCase& c : cases) {
    if (c.kp_only && !kp()) continue;
    SCOPED_TRACE(c.name);
    // Starting from 0 makes the choice of 1 a real change, with one byte of the record to go from
    // 0 to 1.
    set_field(c.field, 0);
    open_setup();
    std::vector<uint8_t> before = station_record();
    mark();
    choose(*c.item);
    auto* d = dynamic_cast<Zn_App_Dialog_RadioChoice*>(q_app_setup_held_dialog());
    ASSERT_NE(d, nullptr) << "the chooser is up";
    EXPECT_EQ(d->get_radio_count(), kp() ? c.kp_choices : c.iap_choices);
    choose(1);
    EXPECT_EQ(app()->phone_setup->*c.field, 1u);
    EXPECT_EQ(q_app_setup_held_dialog(), nullptr) << "the chooser went";
    EXPECT_EQ(dialogs(), 1) << "the confirmation";
    EXPECT_TRUE(got("WIDE_PHONE_DB0", 200).empty()) << "nothing before the pop-up goes";
    auto sent = got("WIDE_PHONE_DB0", 1500);
    ASSERT_EQ(sent.size(), 1u);
    std::vector<uint8_t> want = before;
    const int at = kp() ? c.kp_at : c.iap_at;
    // A field outside the record leaves the expectation unchanged; without the check, -1 would
    // turn into a huge index.
    if (at >= 0) want[(size_t)at] = 1;
    // The size is asserted first, since stepping 12 bytes into a shorter message would run past
    // its end.
    ASSERT_EQ(sent[0].bytes.size(), 12 + want.size());
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.end()), want) << "byte for byte";
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(current_title(), "Setup") << "back on the menu";
  }
}

TEST_P(SetupPhone, AStoredDialModeOutOfRangeIsResetAndSentWithoutAChooser) {
  ASSERT_TRUE(start());
  // The first value beyond the choices: IAP offers three (0 to 2), so 3 is out of range; KP offers
  // two, so 2 is.
  set_field(&QCmPhoneSetup::dial_mode, kp() ? 2 : 3);
  open_setup();
  mark();
  choose(Q_APP_DIAL_MODE);
  EXPECT_EQ(q_app_setup_held_dialog(), nullptr);
  EXPECT_EQ(app()->phone_setup->dial_mode, 0u);
  auto sent = got("WIDE_PHONE_DB0");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes[12 + (kp() ? DB0KP_DIAL_MODE : DB0_DIAL_MODE)], 0);
}

TEST_P(SetupPhone, TheOutCodeFileChangesTheDialDisplayAtOnce) {
  ASSERT_TRUE(start());
  char shown[Q_DIALNUM_OUT_SIZE];
  divide_dialnum(shown, "91234");
  EXPECT_STREQ(shown, "91234") << "no out-code yet";
  open_item(&Q_APP_OUTCODE_SETUP);
  ASSERT_NE(outcode_box(), nullptr);
  EXPECT_STREQ(outcode_box()->get_text(), "");
  mark();
  type("9");
  press(kOk);
  run_ms(100);
  EXPECT_EQ(q_app_setup_held_dialog(), nullptr);
  // The file holds four bytes, the code padded with NULs. The display puts a dash after a matching
  // code, so 91234 becomes 9-1234.
  EXPECT_EQ(outcode_file(), (std::vector<uint8_t>{'9', 0, 0, 0}));
  divide_dialnum(shown, "91234");
  EXPECT_STREQ(shown, "9-1234");
  EXPECT_EQ(dialogs(), 1) << "the confirmation";
  run_ms(1500);
  EXPECT_TRUE(got("WIDE_PHONE_DB0").empty()) << "the out-code is the telephone's own";
  // opened again it starts with the out-code; ESCAPE with text left only edits it
  choose(0);
  ASSERT_NE(outcode_box(), nullptr);
  EXPECT_STREQ(outcode_box()->get_text(), "9");
  press(kEscape);
  run_ms(100);
  ASSERT_NE(outcode_box(), nullptr) << "still open";
  EXPECT_STREQ(outcode_box()->get_text(), "");
  // confirmed empty, the file holds four NUL bytes
  press(kOk);
  run_ms(100);
  EXPECT_EQ(q_app_setup_held_dialog(), nullptr);
  EXPECT_EQ(outcode_file(), (std::vector<uint8_t>{0, 0, 0, 0}));
  divide_dialnum(shown, "91234");
  EXPECT_STREQ(shown, "91234");
  // Lets the confirmation go first, so that the next OK reaches the menu and not the pop-up.
  run_ms(1500);
  // ESCAPE in the empty field closes the dialog without writing
  choose(0);
  ASSERT_NE(outcode_box(), nullptr);
  press(kEscape);
  run_ms(100);
  EXPECT_EQ(q_app_setup_held_dialog(), nullptr);
  EXPECT_EQ(dialogs(), 0);
  // an out-code set survives a power cut
  choose(0);
  type("80");
  press(kOk);
  run_ms(1500);
  // Back to idle before the power cut; afterwards the split of 80123 into 80-123 shows that the
  // code was read back.
  for (int i = 0; i < 2; ++i) {
    press(kEscape);
    run_ms(300);
  }
  ASSERT_EQ(q_app_current_state(), (uint32_t)Q_APP_STATE_IDLE);
  ASSERT_TRUE(restart());
  EXPECT_EQ(outcode_file(), (std::vector<uint8_t>{'8', '0', 0, 0}));
  divide_dialnum(shown, "80123");
  EXPECT_STREQ(shown, "80-123");
}

TEST_P(SetupPhone, TheAddOnModulePageIsStoredAtOnce) {
  ASSERT_TRUE(start());
  EXPECT_EQ(q_confs_get(Q_CONFS_SETUP_AOM_PAGE), 2) << "the default";
  open_item(&Q_APP_AOM_SCREEN);
  EXPECT_EQ(current_title(), "Add-on module") << console();
  press(kRight);
  press(kOk);
  // Right moves from page 2 to 3, and the new value is checked before the pop-up has had time to
  // go.
  EXPECT_EQ(q_confs_get(Q_CONFS_SETUP_AOM_PAGE), 3);
  run_ms(2500);
  EXPECT_EQ(current_title(), "Setup") << "the pop-up's end returns";
}

TEST_P(SetupPhone, TheNetworkInformationOpensOnlyAfterThePhonePassword) {
  ASSERT_TRUE(start());
  ASSERT_EQ(set_password("2468"), 0);
  open_item(&Q_APP_SET_NETWORK);
  ASSERT_EQ(dialogs(), 1) << "the password dialog";
  type("1111");
  press(kOk);
  run_ms(100);
  // The title belongs to the window behind the dialogs, so it still reads Setup while the pop-up
  // stands.
  EXPECT_EQ(current_title(), "Setup") << "a wrong password opens nothing";
  ASSERT_EQ(dialogs(), 1) << "the error pop-up";
  // The error pop-up has to go before the second try, or the digits wouldn't reach the password
  // dialog.
  run_ms(2500);
  ASSERT_EQ(dialogs(), 1) << "the password dialog again";
  type("2468");
  press(kOk);
  run_ms(300);
  EXPECT_EQ(current_title(), "Network information");
  EXPECT_EQ(console().find("2468"), std::string::npos) << "the password is never printed";
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(current_title(), "Setup");
}

// The parameter is what family() returns: 0 for IAP and 1 for KP.
INSTANTIATE_TEST_SUITE_P(Families, SetupPhone, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "KP" : "IAP"; });

}  // namespace
