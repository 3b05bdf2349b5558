// The My-phone menu on the whole telephone: reached from the main menu by
// its digit, the phone name sent to the PBX, the language chooser whose
// change restarts the telephone in the new language, the version dialog's
// engineer sequence, and the factory reset behind the phone password.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone.h"
#include "app/xol-app-setup-engineer.h"
#include "app/xol-app-setup-lang.h"
#include "bsp/flash/sys_env.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/board.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kStar = 14, kPound = 15, kMenu = 24, kEscape = 26, kEnter = 28, kDown = 30, kLeft = 31;

class MyPhone : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  // The main menu, then the My-phone entry by its digit.
  void open_menu() {
    press(kMenu);
    run_ms(300);
    press(7);
    run_ms(300);
  }
  Zn_App_Sub_Menu* menu() { return dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window()); }
  bool got(const char* name, uint64_t within_ms, PbxPeer::Got* out = nullptr) {
    return pbx().expect([name](const PbxPeer::Got& g) { return g.name == name; }, within_ms, out);
  }
  // The PBX's time: the clock face's second and its colon start afresh.
  void clock_from_pbx() {
    pbx().date("2009-03-05 09:41:00");
    run_ms(1200);
  }
  static bool file(const char* path) { return q_io_com_is_file(path) != 0; }
  static void put(const char* path) {
    int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    q_io_fs_write(fd, "data", 4);
    q_io_fs_close(fd);
  }
};

TEST_F(MyPhone, TheMenuOffersItsSevenItemsAndTheTrimmedNameGoesToThePbx) {
  ASSERT_TRUE(start());
  open_menu();
  ASSERT_NE(menu(), nullptr) << console();
  EXPECT_EQ(menu()->item_count(), 7) << "a KP telephone";
  expect_lcd_snapshot("myphone_menu");
  press(1);
  run_ms(300);
  auto* field = dynamic_cast<Zn_Text*>(Fl::focus());
  ASSERT_NE(field, nullptr) << "the name field has the focus: " << (Fl::focus() ? typeid(*Fl::focus()).name() : "none")
                            << " dialogs " << Zn_Wmanager::get_dialog_num() << console();
  field->set_text("  Desk 12  ");
  pbx().clear();
  press(kEnter);
  run_ms(200);
  {
    char name[24] = {};
    std::memcpy(name, app()->phone_setup->my_name, sizeof app()->phone_setup->my_name);
    EXPECT_STREQ(name, "Desk 12");
    for (int i = 7; i < Q_APP_MY_NAME_LEN; ++i) EXPECT_EQ(name[i], 0) << i;
  }
  PbxPeer::Got db0;
  ASSERT_TRUE(got("WIDE_PHONE_DB0", 3000, &db0)) << "sent when the notice closes";
  const std::string bytes(db0.bytes.begin(), db0.bytes.end());
  EXPECT_NE(bytes.find("Desk 12"), std::string::npos);
  EXPECT_EQ(wm_get_current_window(), (Fl_Window*)menu()) << "back in the menu";
}

TEST_F(MyPhone, TheNameIsCutOnACharacterBoundary) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // 18 ASCII bytes then a two-byte character: the pair does not fit in 19
  static const Case kCases[] = {
      {"     ", ""},
      {"  ab  ", "ab"},
      {"abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrs"},
      {"abcdefghijklmnopqr\xb0\xa1", "abcdefghijklmnopqr"},
      {"abcdefghijklmnopq\xb0\xa1", "abcdefghijklmnopq\xb0\xa1"},
  };
  for (const Case& c : kCases) {
    char out[Q_APP_MY_NAME_LEN];
    std::memset(out, 'x', sizeof out);
    q_app_myphone_name_clean(c.typed, out);
    EXPECT_STREQ(out, c.stored) << c.typed;
    for (size_t i = std::strlen(c.stored); i < sizeof out; ++i) EXPECT_EQ(out[i], 0) << c.typed << " byte " << i;
  }
}

// The restart that the firmware asks for ends each test: a new start in this
// process after a reset from the APP task itself is not what these check
// (the start after it is the power cut's, below).
TEST_F(MyPhone, ALanguageChosenGoesToThePbxAndRestartsTheTelephone) {
  ASSERT_TRUE(start());
  ASSERT_EQ((int)app()->phone_setup->language, 0);
  open_menu();
  press(2);
  run_ms(300);
  auto* chooser = dynamic_cast<Zn_App_Dialog_RadioChoice*>(Fl::focus() ? Fl::focus()->window() : nullptr);
  ASSERT_NE(chooser, nullptr) << console();
  EXPECT_EQ(chooser->get_radio_count(), 2) << "one item per language of the database";
  expect_lcd_snapshot("myphone_language");
  press(kDown);
  pbx().clear();
  const int resets = sim::board_reset_count();
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)app()->phone_setup->language, 1);
  // the notice (2 s), the restart notice (2 s), the record to the PBX
  run_ms(3000);
  EXPECT_EQ(sim::board_reset_count(), resets) << "not before the record went";
  EXPECT_EQ((int)q_confs_get(Q_CONFS_SOFT_MENU_VERSION), 0);
  PbxPeer::Got db0;
  ASSERT_TRUE(got("WIDE_PHONE_DB0", 3000, &db0)) << console();
  ASSERT_GT(db0.bytes.size(), 16u);
  EXPECT_EQ(db0.bytes[12 + 4], 1) << "the language in the station record";
  ASSERT_TRUE(sim::board_wait_reset(resets, 3000)) << "a second after the record";
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware);
}

TEST_F(MyPhone, TheLanguageThePbxKeepsIsTheOneTheTelephoneComesUpIn) {
  ASSERT_TRUE(start());
  clock_from_pbx();
  expect_lcd_snapshot("myphone_idle_lang0");
  press(kMenu);
  run_ms(300);
  expect_lcd_snapshot("myphone_mainmenu_lang0");
  press(kEscape);
  run_ms(300);
  // the record the chooser sends, with Korean
  if (app()->app_cm_mutex) q_vxworks_mutex_lock(app()->app_cm_mutex);
  app()->phone_setup->language = 1;
  if (app()->app_cm_mutex) q_vxworks_mutex_unlock(app()->app_cm_mutex);
  q_app_cm_req_phone_setup(app());
  ASSERT_TRUE(got("WIDE_PHONE_DB0", 3000));
  ASSERT_TRUE(restart());
  EXPECT_EQ((int)app()->phone_setup->language, 1);
  EXPECT_EQ(ZnFl::language(), 1);
  clock_from_pbx();
  expect_lcd_snapshot("myphone_idle_lang1");
  press(kMenu);
  run_ms(300);
  expect_lcd_snapshot("myphone_mainmenu_lang1");
  press(7);
  run_ms(300);
  expect_lcd_snapshot("myphone_menu_lang1");
}

TEST_F(MyPhone, TheVersionDialogOpensTheEngineerMenuOnlyAfterTheWholeSequence) {
  ASSERT_TRUE(start());
  open_menu();
  press(6);
  run_ms(300);
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  EXPECT_NE(std::string(q_app_version_text()).find(" KP V"), std::string::npos) << q_app_version_text();
  // a wrong key in between starts over
  for (uint32_t k : {kStar, 2u, 7u, 5u, kStar, 2u, 7u, 4u}) press(k);
  run_ms(100);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "still the version dialog";
  press(kPound);
  run_ms(300);
  EXPECT_EQ(q_app_engineer_menu(), nullptr) << "the phone password first" << console();
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "its prompt";
  press(kEscape);
  run_ms(500);
  EXPECT_EQ(q_app_engineer_menu(), nullptr) << "ESCAPE at the prompt opens nothing";
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  // untouched, the dialog closes by itself after 5 s
  if (!menu()) open_menu();
  press(6);
  run_ms(300);
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  run_ms(5200);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
}

TEST_F(MyPhone, EscapeInAnEmptyNameFieldClosesWithoutSending) {
  ASSERT_TRUE(start());
  open_menu();
  press(1);
  run_ms(300);
  auto* field = dynamic_cast<Zn_Text*>(Fl::focus());
  ASSERT_NE(field, nullptr);
  field->set_text("ab");
  pbx().clear();
  press(kEscape);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "two characters deleted, the dialog still open";
  press(kEscape);
  run_ms(500);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  EXPECT_FALSE(got("WIDE_PHONE_DB0", 1500)) << "nothing sent";
}

TEST_F(MyPhone, FactoryResetBehindThePasswordLeavesNoPersonalFileAndRestarts) {
  ASSERT_TRUE(start());
  q_io_fs_mkdir("/configs/images/user");
  put("/configs/kv-test.dat");
  put("/configs/kv-test.bak");
  put("/configs/images/user/user_defined1.jpg");
  put("/configs/sound_ring/101.mmf");
  ASSERT_TRUE(file("/configs/sound_ring/1.mmf")) << "a built-in ring tone";
  sys_setenv("BELL_INDEX", "7");
  open_menu();
  // protect mode on (it would ask for the password at the idle screen's keys)
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, 0);
  q_confs_set(Q_CONFS_BACKGROUND, 3);
  xol_app_confs_flush(1);
  // a wrong password: the error, then the pop-up again
  press(7);
  run_ms(300);
  type("1111");
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  run_ms(2300);
  ASSERT_NE(dynamic_cast<Zn_Text*>(Fl::focus()), nullptr) << "the password pop-up again";
  // the right one; the second answer cancels
  type("0000");
  press(kEnter);
  run_ms(300);
  press(kEnter);
  run_ms(300);
  EXPECT_TRUE(file("/configs/kv-test.dat")) << "cancelled: nothing deleted";
  run_ms(2500);
  // the first answer resets
  press(7);
  run_ms(300);
  type("0000");
  press(kEnter);
  run_ms(300);
  press(kLeft);
  const int resets = sim::board_reset_count();
  pbx().clear();
  press(kEnter);
  press(kEscape);   // no key stops it
  // deleted 1 s after the choice, the restart 2 s later
  run_ms(1500);
  EXPECT_EQ(sim::board_reset_count(), resets);
  for (const char* gone : {"/configs/kv-test.dat", "/configs/kv-test.bak", "/configs/images/user/user_defined1.jpg",
                           "/configs/sound_ring/101.mmf", "/configs/internal.ini"})
    EXPECT_FALSE(file(gone)) << gone;
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "0");
  EXPECT_EQ((int)app()->phone_setup->ring_color, 0);
  EXPECT_TRUE(got("WIDE_PHONE_DB0", 300)) << "ring type 0 to the PBX";
  EXPECT_TRUE(file("/configs/sound_ring/1.mmf")) << "the built-in ring tones stay";
  ASSERT_TRUE(sim::board_wait_reset(resets, 3000));
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware);
}

TEST_F(MyPhone, WithoutItsIniFilesTheTelephoneComesUpWithTheDefaultSettings) {
  ASSERT_TRUE(start());
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, 0);
  q_confs_set(Q_CONFS_BACKGROUND, 3);
  xol_app_confs_flush(1);
  ASSERT_TRUE(restart());
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 3) << "kept in the INI file";
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_PROTECT), 0);
  // what the factory reset leaves
  q_io_fs_unlink("/configs/internal.ini");
  ASSERT_TRUE(restart());
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_PROTECT), 1) << "protect mode off by default";
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 0);
}

}  // namespace
