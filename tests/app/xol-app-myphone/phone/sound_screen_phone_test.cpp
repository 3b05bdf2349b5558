// The Sound & Screen menu on the whole telephone: the ring type chosen with
// its preview and then ringing an incoming call, the key-tone sets, the
// volume menu's trial, the idle backgrounds with the user pictures and the
// PC link's deletion, the menu type, the colour scheme, the brightness trial
// and the screen saver's time-outs.
#include <FL/Fl.H>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-myphone/xol_app_myphone_display.h"
#include "app/xol-app-myphone/xol_app_myphone_sound.h"
#include "app/xol-app-myphone/xol_app_myphone_sscreen.h"
#include "app/xol-app-volume/xol_app_volset.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "pform/application/main/main_mcb.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/lcd.h"
#include "sim/synth.h"
#include "support/cm_world.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

// Drives the Sound & Screen menu by key presses on a running telephone and checks where each
// choice ends up. A test calls start() first and reaches its item through open_item(). It then
// reads the result from the stored settings, the shared phone_setup record, the simulated
// synthesizer and LCD, or the messages that reached the PBX peer. Key presses are handled by the
// telephone's own tasks, so run_ms() usually stands between a press and its check. The play log,
// the PBX messages and the console text pile up, so a test clears them before the step it wants to
// observe.
constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28, kUp = 29, kDown = 30, kLeft = 31, kRight = 32;

class SoundScreen : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  // The main menu, then Sound & Screen by its digit, then an item's digit.
  void open_item(int item) {
    press(kMenu);
    run_ms(300);
    press(4);
    run_ms(300);
    // Item 0 stops at the Sound & Screen menu itself, for tests that look at the menu or press the
    // digit themselves.
    if (item) {
      press((uint32_t)item);
      run_ms(300);
    }
  }
  // Copies the play log in order: front() is the first sound since the last clear_play_log(),
  // back() the latest. The list is empty when nothing was played.
  std::vector<std::string> titles() {
    std::vector<std::string> t;
    for (const auto& r : sim::synth::play_log()) t.push_back(r.title);
    return t;
  }
  // Waits up to within_ms for a message of this name. Call pbx().clear() before the action under
  // test, or an earlier message of the same name may answer for it.
  bool got(const char* name, uint64_t within_ms) {
    return pbx().expect([name](const PbxPeer::Got& g) { return g.name == name; }, within_ms);
  }
  // The PC link's companion on an address beside the telephone's: it logs
  // in with the telephone's own number and registration password and asks
  // for user picture k to be deleted.
  void companion_deletes_picture(int k) {
    // The address is turned to host order so that adding 1 gives the next address rather than
    // changing its first byte.
    const uint32_t phone = ntohl(inet_addr(own_ip_.c_str()));
    TestUdp pc(phone + 1, 6000);
    // ASSERT_* needs a void function and leaves only this helper, so a failure here is recorded
    // but the calling test carries on.
    ASSERT_TRUE(pc.ok());
    // Builds a 12-byte header and then the data: the length sits in bytes 4-5, the session in 6-9,
    // the two command ids in 10 and 11. The length covers the whole frame, high byte first, and so
    // is filled in after the data is appended. The login has 24 data bytes, which makes 36, stored
    // as 0x00 0x24.
    auto frame = [](uint8_t main_id, uint8_t sub_id, std::vector<uint8_t> data, const uint8_t* session) {
      std::vector<uint8_t> f = {0x7E, 0x80, 'P', 'Z', 0, 0, 0, 0, 0, 0, main_id, sub_id};
      // The session goes back byte for byte as the telephone sent it, with no change of byte
      // order. The login has none yet, passes null and leaves zeros.
      if (session) std::memcpy(f.data() + 6, session, 4);
      f.insert(f.end(), data.begin(), data.end());
      f[4] = (uint8_t)(f.size() >> 8);
      f[5] = (uint8_t)f.size();
      return f;
    };
    // Polls 100 times at 20 ms, about 2 s in all, and returns the first datagram found; others
    // drained with it are dropped. A time-out gives an empty vector, which the size assertions
    // after each call catch before any byte is read.
    auto reply = [&]() {
      for (int t = 0; t < 100; ++t) {
        run_ms(20);
        auto got = pc.drain();
        if (!got.empty()) return got.front().bytes;
      }
      return std::vector<uint8_t>{};
    };
    std::vector<uint8_t> login(24, 0);
    // At most 8 bytes of the number are copied, so a longer one is cut and a shorter one is padded
    // by the zeros already there. The password follows at offset 16 and fills the block to its end
    // at 24.
    std::memcpy(login.data(), app()->alias, std::min<size_t>(8, std::strlen(app()->alias)));
    std::memcpy(login.data() + 16, app()->phone_start + q_cm_phone_start_at(36), 8);
    pc.send_to(phone, 6000, frame(0, 0, login, nullptr));
    std::vector<uint8_t> r = reply();
    // Twelve header bytes, one result byte and four session bytes make 17. The result is at 12 and
    // the session at 13 to 16.
    ASSERT_GE(r.size(), 17u) << console();
    ASSERT_EQ(r[12], 0) << "logged in";
    uint8_t session[4];
    std::memcpy(session, r.data() + 13, 4);
    // The request has a fixed size of 61 bytes, with the command at 58 and the picture at 59.
    // Pictures count from 0 here, so k = 1 means user_defined2.jpg.
    std::vector<uint8_t> del(61, 0);
    del[58] = 0x0B;   // delete
    del[59] = (uint8_t)k;
    pc.send_to(phone, 6000, frame(2, 0x21, del, session));
    r = reply();
    ASSERT_GE(r.size(), 13u);
    EXPECT_EQ(r[12], 0) << "deleted";
    // the end of the session
    pc.send_to(phone, 6000, frame(2, 0x20, {}, session));
    // No answer is awaited for the closing frame. The wait lets the telephone act on it before pc
    // goes out of scope.
    run_ms(300);
  }
};

TEST_F(SoundScreen, TheMenuOffersItsEightItems) {
  ASSERT_TRUE(start());
  open_item(0);
  // The cast gives null for any other kind of window, so it also checks that a sub menu is in
  // front.
  auto* m = dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window());
  ASSERT_NE(m, nullptr) << console();
  EXPECT_EQ(m->item_count(), Q_APP_SOUND_SCREEN_ITEMS);
  expect_lcd_snapshot("myphone_sound_screen");
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), app()->mainmenu_win) << "opened from the menu, back to it";
}

TEST_F(SoundScreen, TheRingTypeChosenWithItsPreviewRingsTheNextCall) {
  ASSERT_TRUE(start());
  open_item(1);
  press(2);   // melodies
  run_ms(300);
  ASSERT_NE(q_app_sound_choice(), nullptr) << console();
  // Drops whatever sounded on the way in, so the log holds only what the two steps to the right
  // play.
  sim::synth::clear_play_log();
  press(kRight);
  press(kRight);
  run_ms(300);
  std::vector<std::string> t = titles();
  ASSERT_FALSE(t.empty());
  // Each step may start a preview of its own, so only the last entry tells which melody the focus
  // ended on.
  EXPECT_EQ(t.back(), "ring 53") << "the third melody previewed";
  pbx().clear();
  press(kEnter);
  run_ms(300);
  // One choice has to reach three places: the shared record as a number, BELL_INDEX as text, and
  // the PBX as a message. Melody 3 is ring type 7, not 3.
  EXPECT_EQ((int)app()->phone_setup->ring_color, 7);
  EXPECT_STREQ(sys_getenv("BELL_INDEX"), "7");
  EXPECT_TRUE(got("WIDE_PHONE_DB0", 2000));
  run_ms(2500);
  // the menu names the melody now
  EXPECT_NE(std::string(q_app_sound_entry(1)).find("[Melody 3]"), std::string::npos) << q_app_sound_entry(1);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  // The preview played the same "ring 53", so without this clear the check below could pass before
  // the telephone had rung at all.
  sim::synth::clear_play_log();
  pbx().incoming("2001", "Bob");
  run_ms(3000);
  t = titles();
  ASSERT_FALSE(t.empty()) << console();
  EXPECT_EQ(t.front(), "ring 53");
  pbx().clear_call();
}

TEST_F(SoundScreen, AnEmptyUserBellCannotBeChosen) {
  ASSERT_TRUE(start());
  open_item(1);
  press(3);   // user bells
  run_ms(300);
  ASSERT_NE(q_app_sound_choice(), nullptr);
  // ENTER on an empty slot must raise one notice and leave the ring type at the 0 it started with.
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "string 356";
  EXPECT_EQ((int)app()->phone_setup->ring_color, 0);
}

TEST_F(SoundScreen, EachKeyToneSetPlaysItsSamplesAndTheChoiceIsKept) {
  ASSERT_TRUE(start());
  open_item(2);
  ASSERT_NE(q_app_sound_choice(), nullptr) << console();
  std::vector<std::string> seen;
  for (int i = 0; i < Q_APP_KEYTONE_SETS; ++i) {
    sim::synth::clear_play_log();
    press(kRight);
    run_ms(300);
    std::vector<std::string> t = titles();
    // An empty string stands for a step that played nothing. Two silent steps in a row are then
    // equal and fail the comparison of neighbours below.
    seen.push_back(t.empty() ? "" : t.back());
  }
  // from set 1 (the default) on: sets 2..6, 0, 1; each set's own sample
  for (size_t i = 0; i + 1 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 1]) << "set " << (i + 2) % 7;
  // The full round of steps came back to set 1, so three more give 1 + 3 = 4.
  for (int i = 0; i < 3; ++i) press(kRight);   // set 4
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_KEY_SOUND), 4);
}

TEST_F(SoundScreen, TheVolumeMenuTriesTheLevelAndKeepsItOnlyWithEnter) {
  ASSERT_TRUE(start());
  open_item(3);
  // Written before the pop-up opens, so that the trial starts from a known level: two steps right
  // give 5 + 2 = 7.
  app()->phone_setup->speaker_vol = 5;
  press(3);   // speaker
  run_ms(300);
  ASSERT_EQ(q_app_volume_popup_type(), Q_APP_VOL_SPEAKER);
  press(kRight);
  press(kRight);
  run_ms(300);
  EXPECT_EQ((int)app()->phone_setup->speaker_vol, 7);
  // The DSP's level is one below the menu's: 7 gives 6, 5 gives 4 and 6 gives 5.
  EXPECT_EQ(main_mcb.ccb[0].volume[2], 6) << "the DSP's speaker level, tried";
  // ESCAPE has to undo both halves of the trial, the level in the shared record and the one
  // already given to the DSP.
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(q_app_volume_popup_type(), -1);
  EXPECT_EQ((int)app()->phone_setup->speaker_vol, 5) << "put back";
  EXPECT_EQ(main_mcb.ccb[0].volume[2], 4);
  // The request is looked for in the console text, which must therefore come from this second try
  // alone. Its close=1 goes with the level kept by ENTER, 5 + 1 = 6.
  clear_console();
  press(3);
  run_ms(300);
  press(kRight);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)app()->phone_setup->speaker_vol, 6);
  EXPECT_EQ(main_mcb.ccb[0].volume[2], 5);
  EXPECT_NE(console().find("Q_KV_CM_REQ_VOL_SET)....level_type=3, level=6, close=1"), std::string::npos) << console();
  // the ring volume stops at 1, the key tone goes down to 0
  run_ms(2500);
  // Starting at the lowest ring level makes a single LEFT enough to show that it does not reach 0.
  app()->phone_setup->ring_vol = 1;
  press(1);
  run_ms(300);
  press(kLeft);
  EXPECT_EQ(q_app_volume_popup_level(), 1);
  press(kEscape);
  run_ms(300);
  press(4);   // key tone
  run_ms(300);
  ASSERT_EQ(q_app_volume_popup_type(), Q_APP_VOL_KEYTONE);
  // Ten steps reach the floor from any level up to 10, and those left over must not take it below
  // 0.
  for (int i = 0; i < 10; ++i) press(kLeft);
  EXPECT_EQ(q_app_volume_popup_level(), 0) << "the key tone goes down to mute";
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(q_app_volume_popup_type(), -1);
}

TEST_F(SoundScreen, AUserBellNamedUndefinedIsAnEmptySlot) {
  ASSERT_TRUE(start());
  // Zeroed, so the third entry has an empty name. It must show as "Empty 3", just as "Undefined"
  // in the second shows as "Empty 2": the number is the slot plus one.
  uint8_t list[MIREL_LIST_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(list), "My tune");
  std::strcpy(reinterpret_cast<char*>(list + MIREL_LIST_ENTRY), "Undefined");
  ASSERT_EQ(mirel_set_ring_file_list(list), 1);
  EXPECT_STREQ(get_my_bell_data(0), "My tune");
  EXPECT_STREQ(get_my_bell_data(1), "Empty 2");
  EXPECT_STREQ(get_my_bell_data(2), "Empty 3");
}

TEST_F(SoundScreen, TheBackgroundsBrowseTheUserPicturesAndLoseTheOneThePcLinkDeletes) {
  ASSERT_TRUE(start());
  open_item(4);
  ASSERT_EQ(q_app_myphone_bg_index(), 0) << console();
  // The browser is a ring of eight, 0 to 7, with the user pictures at 5, 6 and 7. LEFT from 0
  // wraps to 7 and RIGHT wraps back.
  press(kLeft);
  EXPECT_EQ(q_app_myphone_bg_index(), 7) << "from the first to the last";
  press(kRight);
  EXPECT_EQ(q_app_myphone_bg_index(), 0);
  for (int slot = 5; slot < 8; ++slot) EXPECT_EQ(q_app_myphone_bg_has_picture(slot), 1) << slot;
  EXPECT_STREQ(q_app_myphone_bg_name(5), "Picture 1") << "the list file made at the first registration";
  // Six steps from 0 land on 6, the second user picture.
  for (int i = 0; i < 6; ++i) press(kRight);
  ASSERT_EQ(q_app_myphone_bg_index(), 6);
  expect_lcd_snapshot("myphone_background_user2");
  // chosen: the idle face is the picture
  press(kEnter);
  run_ms(1500);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 6);
  // the companion deletes the picture: gone from the face and from the browser
  companion_deletes_picture(1);
  run_ms(300);
  EXPECT_FALSE(q_io_com_is_file("/configs/images/user/user_defined2.jpg"));
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 0) << "the idle face back to the clock";
  EXPECT_EQ(q_app_myphone_bg_has_picture(6), 0) << "gone from the browser's list";
  // the end of the companion's session brought the idle screen back
  open_item(4);
  ASSERT_EQ(q_app_myphone_bg_index(), 0);
  EXPECT_EQ(q_app_myphone_bg_has_picture(6), 0);
  // The emptied slot keeps its place in the browsing order. Six steps still land on 6, where ENTER
  // raises a notice and leaves the setting at 0.
  for (int i = 0; i < 6; ++i) press(kRight);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "string 613: no picture";
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 0);
}

TEST_F(SoundScreen, DeletingTheUserPictureInUseBringsTheClockBackAndEmptiesItsName) {
  ASSERT_TRUE(start());
  // Stored before the item is opened, because the browser takes its starting position from this
  // setting.
  q_confs_set(Q_CONFS_BACKGROUND, 5);
  xol_app_confs_flush(1);
  open_item(4);
  ASSERT_EQ(q_app_myphone_bg_index(), 5) << "opens at the background in use";
  press(kMenu);
  run_ms(300);
  press(2);   // delete
  run_ms(300);
  press(kLeft);   // the first answer
  press(kEnter);
  run_ms(300);
  EXPECT_FALSE(q_io_com_is_file("/configs/images/user/user_defined1.jpg"));
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 0);
  EXPECT_EQ(q_app_myphone_bg_has_picture(5), 0);
  uint8_t list[MIREL_LIST_SIZE];
  ASSERT_EQ(mirel_get_image_file_list(list), 1);
  // The entry is blanked where it stands and the later ones do not move up. "Picture 2" stays in
  // entry 1 with index 1, so the remaining pictures keep their slots and file names.
  EXPECT_EQ(list[0], 0) << "entry 0's name emptied";
  EXPECT_EQ(list[MIREL_LIST_NAME + 3], 0) << "its index still 0";
  EXPECT_STREQ(reinterpret_cast<char*>(list + MIREL_LIST_ENTRY), "Picture 2");
  EXPECT_EQ(list[MIREL_LIST_ENTRY + MIREL_LIST_NAME + 3], 1);
  // no picture: ENTER refuses, MENU offers nothing
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "string 27";
  // The notice goes away by itself in this time. The count of 0 after MENU then shows that MENU
  // opened nothing, and the 1 after ENTER belongs to a new notice.
  run_ms(2500);
  press(kMenu);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "string 613";
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BACKGROUND), 0);
}

TEST_F(SoundScreen, TheUserListFilesAreMadeWithTheirNamesWhenMissing) {
  ASSERT_TRUE(start());
  q_io_fs_unlink("/configs/sound_ring/kv-userbell.dat");
  q_io_fs_unlink("/configs/images/user/kv-userimage.dat");
  // An empty file is enough to make the second bell exist. The slots go with files 101 to 103, so
  // only the middle one is named "User bell 2" and its neighbours become "Empty 1" and "Empty 3".
  int fd = q_io_fs_open("/configs/sound_ring/102.mmf", Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  q_io_fs_close(fd);
  // an empty image list is kept as it is
  fd = q_io_fs_open("/configs/images/user/kv-userimage.dat", Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  q_io_fs_close(fd);
  // The routine is handed to the APP task, so the files are looked at only after run_ms() has
  // given that task time to finish.
  ASSERT_EQ(q_app_call_in_app_task(q_app_sound_image_file_init), 0);
  run_ms(300);
  uint8_t list[MIREL_LIST_SIZE] = {};
  fd = q_io_fs_open("/configs/sound_ring/kv-userbell.dat", Q_IO_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(q_io_fs_read(fd, list, MIREL_LIST_SIZE), MIREL_LIST_SIZE);
  q_io_fs_close(fd);
  const char* kNames[3] = {"Empty 1", "User bell 2", "Empty 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(reinterpret_cast<char*>(list + i * MIREL_LIST_ENTRY), kNames[i]) << i;
    const uint8_t* x = list + i * MIREL_LIST_ENTRY + MIREL_LIST_NAME;
    // The four bytes after the name hold the bell's number, high byte first: 101, 102 and 103 for
    // the three entries.
    EXPECT_EQ(std::vector<uint8_t>(x, x + 4), (std::vector<uint8_t>{0, 0, 0, (uint8_t)(101 + i)})) << i;
  }
  QIoStat st{};
  ASSERT_EQ(q_io_fs_stat("/configs/images/user/kv-userimage.dat", &st), 0);
  EXPECT_EQ(st.st_size, 0) << "not made again";
  open_item(4);
  // The image list was left with no entries, so the names shown fall back to those of the picture
  // files without their extension.
  EXPECT_STREQ(q_app_myphone_bg_name(5), "user_defined1") << "the default names";
  EXPECT_STREQ(q_app_myphone_bg_name(7), "user_defined3");
  // the ring-type chooser lists the bells by the list
  EXPECT_STREQ(get_my_bell_data(1), "User bell 2");
  EXPECT_STREQ(get_my_bell_data(0), "Empty 1");
}

TEST_F(SoundScreen, TheMenuTypeSwitchesTheMainMenu) {
  ASSERT_TRUE(start());
  open_item(5);
  press(kRight);
  press(kEnter);
  // Both the stored setting and the main menu window are checked, since the window must take up
  // the new type while the telephone is running.
  run_ms(3500);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MENU_TYPE), 1);
  EXPECT_EQ(q_app_mainmenu_window()->menu_type(), 1);
}

TEST_F(SoundScreen, TheColourSchemeRepaintsTheScreens) {
  ASSERT_TRUE(start());
  // Both pictures are taken of this same menu, so the colour scheme is the difference under test.
  // The digit 6 is therefore pressed from here instead of calling open_item(6).
  open_item(0);
  expect_lcd_snapshot("myphone_scheme0");
  press(6);
  run_ms(300);
  press(kRight);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_COLOR_SCHEME), 1);
  EXPECT_EQ(ZnFl::GuiColorScheme(), FL_GUI_COLOR_SCHEME_ORANGE);
  run_ms(2500);
  ASSERT_NE(dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window()), nullptr) << "back in the menu";
  expect_lcd_snapshot("myphone_scheme1");
}

TEST_F(SoundScreen, TheBrightnessIsTriedLiveAndKeptOrPutBack) {
  ASSERT_TRUE(start());
  q_confs_set(Q_CONFS_BRIGHTNESS, 4);
  open_item(7);
  // Read once the item is open at level 4, as the reference for both checks: the value must differ
  // during the trial and be exactly this one again after ESCAPE.
  const uint32_t at4 = sim::lcd_dac_value(0);
  press(kRight);
  press(kRight);
  // Checked with no run_ms() after the keys: 4 + 2 = 6 must be on the panel by the time press()
  // returns.
  EXPECT_EQ(q_app_brightness_applied(), 6) << "the panel at the trial level";
  EXPECT_NE(sim::lcd_dac_value(0), at4) << "the panel's DAC moved";
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(q_app_brightness_applied(), 4) << "put back";
  EXPECT_EQ(sim::lcd_dac_value(0), at4);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BRIGHTNESS), 4);
  press(7);
  run_ms(300);
  // Five steps down from 4 would pass 0, but the slider holds at 1.
  for (int i = 0; i < 5; ++i) press(kLeft);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_BRIGHTNESS), 1) << "the slider stops at 1";
  EXPECT_EQ(q_app_brightness_applied(), 1);
}

TEST_F(SoundScreen, TheScreenSaverRefusesABadHourAndTurnsTheBacklightOffAtNightOnly) {
  ASSERT_TRUE(start());
  open_item(8);
  Zn_Choice* c = q_app_screensaver_choice();
  ASSERT_NE(c, nullptr) << console();
  for (int i = 0; i < 3; ++i) press(kRight);   // mode 3, the night window
  ASSERT_EQ(c->get_item_focus(), 3);
  // Field 0 is the hour the night begins and field 1 the hour it ends, both on a 12-hour clock.
  // That is why 13 is refused, and the stored mode stays 0 although mode 3 has the focus.
  q_app_screensaver_field(0)->set_text("13");
  q_app_screensaver_field(1)->set_text("7");
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT), 0) << "refused";
  run_ms(2500);
  q_app_screensaver_field(0)->set_text("8");
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(q_confs_get(Q_CONFS_BACKLIGHT_TIME_START)), "8");
  EXPECT_EQ(app()->backlight_timeout, 60);
  // The window runs from 8 in the evening to 7 in the morning. 21:00 lies inside it and noon
  // outside; taken as 08:00, the start would put noon inside as well.
  EXPECT_EQ(app()->backlight_from, 8);
  EXPECT_EQ(app()->backlight_until, 7);
  // back at the idle screen: at 21:00 the backlight goes off after a minute
  // without a key, at noon it stays on
  run_ms(2500);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  pbx().date("2026-12-28 21:00:00");
  // Keys restart the count of idle time. The checks then fall 30 s and 30 + 35 = 65 s later, one
  // on each side of the 60 s time-out.
  press(kUp);
  press(kDown);
  run_ms(30000);
  EXPECT_EQ(q_app_backlight_state().on, 1) << "half a minute";
  run_ms(35000);
  EXPECT_EQ(q_app_backlight_state().on, 0) << "night: off after a minute";
  pbx().date("2026-12-28 12:00:00");
  // The keys come after the clock change, so the whole 65 s runs by day. The same wait that turned
  // the light off at night must now leave it on.
  press(kUp);
  press(kDown);
  run_ms(65000);
  EXPECT_EQ(q_app_backlight_state().on, 1) << "by day it stays on";
}

TEST_F(SoundScreen, AnotherScreenSaverModeLeavesTheNightHoursAsTheyWere) {
  ASSERT_TRUE(start());
  open_item(8);
  ASSERT_NE(q_app_screensaver_choice(), nullptr);
  press(kRight);   // mode 1
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT), 1);
  // Mode 1 is a plain time-out of 1800 s, half an hour. Saving it must not write the night hours,
  // which belong to mode 3.
  EXPECT_EQ(app()->backlight_timeout, 1800);
  EXPECT_STREQ(reinterpret_cast<const char*>(q_confs_get(Q_CONFS_BACKLIGHT_TIME_START)), "8") << "the default, kept";
}

}  // namespace
