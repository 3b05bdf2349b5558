// The phonebook on the whole telephone, keys pressed on the board's matrix:
// a new entry with a hangul name, two numbers and a short key is saved,
// found by name, number, group and short key, dialled from the list and the
// view (the number reaches the PBX simulator), and is still there after a
// power cut; an incoming call from a phonebook number is logged with the
// entry's name and dialled back from the call log; an unknown number is
// saved from the call log; the whole phonebook is deleted behind the phone
// password; groups are created, renamed and deleted.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/cm_world.h"
#include "support/dialog_texts.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

// Keys of the board (their index in the keypad map).
constexpr uint32_t kStar = 14, kAom = 18, kMenu = 24, kSend = 25, kEscape = 26, kEnd = 27, kOk = 28, kUp = 29,
                   kDown = 30, kLeft = 31, kRight = 32;

// The hangul name: the keys 4 1 give the syllable GI, a 2 more turns it
// into GA; then 4 1 GI again (the automaton's pause closes the last one).
const std::string kName = "\xB0\xA1\xB1\xE2";

class PbookPhone : public PhoneWorld {
 protected:
  // A KP PBX that gives the station the Korean screen language (and the
  // phone password 0000).
  std::string pbx_extra() const override { return "--lang 1"; }
  _QApp* app() { return q_app_get_handle(); }
  int state() { return app()->current_window; }
  // Which field of the form has the focus: "name", "num N", "key N" or "?".
  static std::string form_focus() {
    Fl_Widget* f = Fl::focus();
    if (!f) return "none";
    if (f == q_app_pbook_reg_field(0)) return "name";
    for (int i = 1; i <= 6; ++i)
      if (f == q_app_pbook_reg_field(i)) return "num " + std::to_string(i);
    for (int i = 0; i < 5; ++i)
      if (f == q_app_pbook_reg_key(i)) return "key " + std::to_string(i);
    return "?";
  }
  static std::string focused_label() {
    auto* row = dynamic_cast<Zn_Pbook_Button*>(Fl::focus());
    return row && row->label() ? row->label() : "<no row>";
  }
  static std::string text_of(Zn_Text* t) { return t ? std::string(t->get_text()) : "<no field>"; }
  // The number of the next DIGIT_STR (the en-bloc dial of a call placed)
  // the simulator receives within 5 s, or "none".
  std::string dialled() {
    PbxPeer::Got got;
    if (!pbx().expect([](const PbxPeer::Got& g) { return g.name == "WIDE_DIGIT_STR"; }, 5000, &got)) return "none";
    std::string t;
    for (size_t i = 12; i < 28 && i < got.bytes.size(); ++i)
      for (int n : {got.bytes[i] >> 4, got.bytes[i] & 0xF}) {
        if (n == 0xF) return t;
        t += n < 10 ? (char)('0' + n) : n == 10 ? '*' : '#';
      }
    return t;
  }
  // Ends the call the telephone placed: END, and the PBX's clear.
  void end_call() {
    press(kEnd);
    pbx().clear_call();
    run_ms(1500);
  }
  // From the idle screen: MENU, then the phonebook by its digit.
  void open_phonebook() {
    press(kMenu);
    run_ms(300);
    press(1);
    run_ms(500);
  }
  // In a numbered menu (the phonebook's: 1 search, 2-4 the call logs,
  // 5 new entry, 6 groups, 7 delete all; the search menu's: 1 short key,
  // 2 name, 3 number, 4 group, 5 all) the item of a digit.
  void open_item(int digit) {
    press((uint32_t)digit);
    run_ms(500);
  }
  // From the idle screen, by keys: a new entry of a hangul name (its keys)
  // and a home number, in the group that many Right presses from group 0
  // choose; back to the idle screen.
  void new_entry(const std::string& name_keys, const std::string& number, int group = 0) {
    open_phonebook();
    open_item(5);
    ASSERT_EQ(form_focus(), "name") << console();
    type(name_keys);
    run_ms(2100);
    press(kDown);
    press(kDown);
    ASSERT_EQ(form_focus(), "num 1");
    type(number);
    if (group > 0) {
      for (int i = 0; i < 9; ++i) press(kDown);   // past the other numbers and the e-mail
      ASSERT_NE(dynamic_cast<Zn_Choice*>(Fl::focus()), nullptr) << "the group choice: " << form_focus();
      for (int i = 0; i < group; ++i) press(kRight);
      press(kDown);   // the memo
    }
    press(kOk);
    run_ms(2500);
    ASSERT_EQ(q_app_pbook_reg_field(0), nullptr) << "saved\n" << console();
    to_idle();
  }
  // ESCAPE until the idle screen is in front (at most five).
  void to_idle() {
    for (int i = 0; i < 5 && (state() != Q_APP_STATE_IDLE || front() != app()->idle_win); ++i) {
      press(kEscape);
      run_ms(300);
    }
    ASSERT_EQ(state(), Q_APP_STATE_IDLE) << console();
  }
  // A call from the PBX that rings, is reported missed (LARGE MISSED_CALL
  // with the simulator's call id: 0x1001 for its first call, and on) and
  // is cleared.
  void missed_call(const std::string& number, const std::string& name) {
    static const uint8_t kLargeHeader[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
    pbx().incoming(number, name);
    run_ms(1500);
    const uint8_t id = (uint8_t)++calls_;
    pbx().send(iap_datagram(kLargeHeader, 0x11, 0x35, {0x00, 0x00, 0x10, id}));
    run_ms(500);
    pbx().clear_call();
    run_ms(1500);
    ASSERT_EQ(state(), Q_APP_STATE_IDLE) << console();
  }
  Fl_Window* front() { return wm_get_current_window(); }
  int calls_ = 0;   // the calls the simulator has placed or taken
  // The name of the i-th group as the group window lists them.
  static std::string group_name(int i) {
    int count = 0;
    tagQDlist* list = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, Q_APP_PBOOK_DB_GROUP, nullptr, &count);
    std::string name;
    int k = 0;
    for (tagQDlist* n = list; n; n = n->next, ++k)
      if (k == i) {
        auto* g = static_cast<tagQPbookDbGrp*>(n->data);
        name.assign(g->name, strnlen(g->name, sizeof g->name));
      }
    q_app_pbook_doc_free_data(list);
    return name;
  }
  static std::string entries_item() {
    const std::string t = q_app_pbook_main_text(4);
    return t.size() >= 5 ? t.substr(t.size() - 5) : t;
  }
};

TEST_F(PbookPhone, ANewHangulEntryIsFoundFourWaysDialledAndKeptOverAPowerCut) {
  ASSERT_TRUE(start());
  ASSERT_EQ(ZnFl::language(), 1) << "the PBX gave the Korean screen\n" << console();
  open_phonebook();
  open_item(5);
  ASSERT_EQ(form_focus(), "name") << "the registration form opens on the name\n" << console();
  type("41241");
  run_ms(2100);
  EXPECT_EQ(text_of(q_app_pbook_reg_field(0)), kName) << "typed with the hangul automaton";
  press(kDown);
  ASSERT_EQ(form_focus(), "key 0");
  const std::string short_key = text_of(q_app_pbook_reg_key(0));
  EXPECT_EQ(short_key, "0") << "the lowest free short key is offered";
  press(kDown);
  ASSERT_EQ(form_focus(), "num 1");
  type("0468123");
  press(kDown);
  press(kDown);
  ASSERT_EQ(form_focus(), "num 2");
  type("0299777");
  press(kOk);
  run_ms(2500);
  EXPECT_EQ(q_app_pbook_reg_field(0), nullptr) << "saved and left\n" << console();
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 1);
  EXPECT_EQ(entries_item(), "(001)") << "back in the phonebook's menu with the count";

  // found by name: Search, Name, GI
  open_item(1);
  open_item(2);
  type("41");
  run_ms(2100);
  press(kOk);
  run_ms(300);
  ASSERT_EQ(q_app_pbook_show_rows(), 1) << console();
  run_ms(2100);   // the count pop-up
  EXPECT_EQ(focused_label(), kName);
  EXPECT_STREQ(q_app_pbook_show_selected(), "0468123");
  press(kRight);
  EXPECT_STREQ(q_app_pbook_show_selected(), "0299777") << "Right moves to the mobile number";
  pbx().clear();
  press(kSend);
  EXPECT_EQ(dialled(), "0299777") << console();
  EXPECT_EQ(state(), Q_APP_STATE_CALL);
  end_call();
  ASSERT_EQ(state(), Q_APP_STATE_IDLE) << console();

  // found by number, "*468*", and dialled from the entry view
  open_phonebook();
  open_item(1);
  open_item(3);
  press(kStar);
  type("468");
  press(kStar);
  press(kOk);
  run_ms(300);
  ASSERT_EQ(q_app_pbook_show_rows(), 1) << "one row per number that matches\n" << console();
  EXPECT_STREQ(q_app_pbook_show_selected(), "0468123");
  run_ms(2100);
  press(kOk);
  run_ms(300);
  ASSERT_NE(q_app_pbook_view_row(0), nullptr) << "OK opens the view";
  EXPECT_STREQ(q_app_pbook_view_row(0), "0468123");
  EXPECT_STREQ(q_app_pbook_view_row(1), "0299777");
  pbx().clear();
  press(kSend);
  EXPECT_EQ(dialled(), "0468123") << console();
  end_call();

  // after a power cut: found by group and by short key
  ASSERT_TRUE(restart());
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 1) << "kept over the power cut";
  open_phonebook();
  open_item(1);
  open_item(4);   // the groups; the first holds the entry
  press(kOk);
  run_ms(300);
  ASSERT_EQ(q_app_pbook_show_rows(), 1) << console();
  run_ms(2100);
  EXPECT_EQ(focused_label(), kName);
  press(kEscape);
  run_ms(300);
  press(kEscape);
  run_ms(300);
  open_item(1);   // short key
  type(short_key);
  press(kOk);
  run_ms(300);
  ASSERT_GE(q_app_pbook_show_rows(), 1) << console();
  run_ms(2100);
  EXPECT_EQ(focused_label(), "[00" + short_key + "]" + kName);
  pbx().clear();
  press(kSend);
  EXPECT_EQ(dialled(), "0468123") << "the short key's number\n" << console();
  end_call();
}

TEST_F(PbookPhone, TheCallLogNamesAPhonebookCallerDialsBackSavesAnUnknownNumberAndAllGoesBehindThePassword) {
  ASSERT_TRUE(start());
  new_entry("41241", "0468123");
  missed_call("0468123", "PBX NAME");
  missed_call("0411222", "");

  ASSERT_EQ(q_app_clog_get_count(0, 1), 2) << "two missed calls";

  // the idle pop-up's missed-call button opens the missed calls, newest first
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the idle pop-up\n" << console();
  press(kOk);
  run_ms(500);
  ASSERT_EQ(q_app_pbook_clog_rows(), 2) << console();
  EXPECT_NE(std::string(q_app_pbook_clog_row(0)).find("0411222"), std::string::npos) << q_app_pbook_clog_row(0);
  press(kDown);
  press(kOk);
  run_ms(300);
  ASSERT_NE(q_app_pbook_clog_view_text(0), nullptr) << "the view";
  EXPECT_EQ(std::string(q_app_pbook_clog_view_text(0)), kName + "\n0468123") << "the phonebook's name";
  pbx().clear();
  press(kSend);
  EXPECT_EQ(dialled(), "0468123") << "dialled back\n" << console();
  end_call();
  ASSERT_EQ(state(), Q_APP_STATE_IDLE);

  // by class: the outgoing calls hold the call back
  open_phonebook();
  open_item(2);
  ASSERT_EQ(q_app_pbook_clog_rows(), 1) << console();
  EXPECT_NE(std::string(q_app_pbook_clog_row(0)).find("0468123"), std::string::npos) << q_app_pbook_clog_row(0);
  to_idle();

  // the unknown number saved into the phonebook from the list's menu
  open_phonebook();
  open_item(4);
  ASSERT_EQ(q_app_pbook_clog_rows(), 2);
  press(kMenu);
  run_ms(200);
  press(1);   // save to the phonebook
  run_ms(300);
  ASSERT_TRUE(dialog_shows(101)) << "which kind of number";
  press(kOk);   // the first: home
  run_ms(500);
  ASSERT_NE(q_app_pbook_reg_field(1), nullptr) << "the form opens\n" << console();
  EXPECT_EQ(text_of(q_app_pbook_reg_field(1)), "0411222");
  ASSERT_EQ(form_focus(), "name");
  type("41");
  run_ms(2100);
  press(kOk);
  run_ms(2500);
  EXPECT_EQ(q_app_pbook_reg_field(0), nullptr) << "saved\n" << console();
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 2);
  to_idle();

  // everything deleted behind the phone password; a wrong one is asked again
  open_phonebook();
  EXPECT_EQ(entries_item(), "(002)");
  open_item(7);
  ASSERT_TRUE(dialog_shows(93)) << "the password" << console();
  type("9999");
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(dialog_shows(94)) << "wrong";
  run_ms(2100);
  ASSERT_TRUE(dialog_shows(93)) << "asked again";
  type("0000");
  press(kOk);
  run_ms(300);
  ASSERT_TRUE(dialog_shows(50)) << "delete everything?";
  press(kLeft);
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(dialog_shows(27));
  run_ms(2100);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 0);
  EXPECT_EQ(entries_item(), "(000)") << "the menu is built again with its counts";
  // a power cut with the phonebook in front
  ASSERT_TRUE(restart());
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 0) << "gone over a power cut too";
}

TEST_F(PbookPhone, GroupsAreCreatedRenamedAndDeletedAndTheirEntriesMoveToTheFirst) {
  ASSERT_TRUE(start());
  new_entry("41241", "0468123", 1);
  char second[64], first[64];
  std::snprintf(second, sizeof second, "%s", group_name(1).c_str());
  std::snprintf(first, sizeof first, "%s", group_name(0).c_str());
  ASSERT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_GROUP, second), 1) << "the entry is in the second group";

  open_phonebook();
  open_item(6);
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5);
  // on the first group the menu offers only a new group
  press(kMenu);
  run_ms(200);
  press(1);
  run_ms(300);
  type("41");   // GI
  run_ms(2100);
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(dialog_shows(26)) << console();
  run_ms(2100);
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 6);
  char gi[] = "\xB1\xE2";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, gi), 1) << "the new group: " << group_name(5);

  // its row (the sixth) renamed: the old name's syllable rubbed out, the new one typed
  press(6);
  run_ms(300);
  press(kEscape);
  type("41241");
  run_ms(2100);
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(dialog_shows(29)) << console();
  run_ms(2100);
  std::string renamed = kName;
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, &renamed[0]), 1);
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, gi), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 6);

  // the second group deleted: its entry moves to the first
  press(kDown);
  press(kMenu);
  run_ms(200);
  press(3);
  run_ms(300);
  press(kLeft);
  press(kOk);
  run_ms(300);
  EXPECT_TRUE(dialog_shows(27)) << console();
  run_ms(2100);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5);
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, second), 0) << "gone";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_GROUP, first), 1) << "the entry is in the first group now";
  to_idle();
  ASSERT_TRUE(restart());
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5) << "kept over a power cut";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, &renamed[0]), 1);
}

// The add-on module's first entry key, as the call manager hands it on
// (the board has no add-on module of its own).
void add_on_key_1() { GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, Q_KEY_AOM1, 0, 0); }

TEST_F(PbookPhone, SpeedDialIsEditedAndDialledFromThePhonebookBehindThePassword) {
  ASSERT_TRUE(start());
  // the add-on key on the phonebook's menu: the registration, behind the phone password
  open_phonebook();
  press(kAom);
  run_ms(300);
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the password\n" << console();
  type("0000");
  press(kOk);
  run_ms(500);
  ASSERT_NE(q_app_speeddial_reg_button(0), nullptr) << "the registration window\n" << console();
  ASSERT_EQ(Fl::focus(), (Fl_Widget*)q_app_speeddial_reg_button(0));
  press(kOk);
  run_ms(300);
  ASSERT_NE(q_app_speeddial_reg_popup(), nullptr) << "the edit pop-up of entry 1";
  type("41");
  run_ms(2100);
  press(kDown);
  type("2002");
  press(kOk);
  run_ms(300);
  EXPECT_EQ(q_app_speeddial_reg_popup(), nullptr);
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(0)->GetName(), "\xB1\xE2");
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(0)->GetNumber(), "2002");
  press(kEscape);
  run_ms(300);

  // a long Left: the speed-dial window, whose entry keys dial
  press(kLeft, 500);
  run_ms(300);
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the password\n" << console();
  type("0000");
  press(kOk);
  run_ms(500);
  ASSERT_NE(app()->speeddial_win, nullptr);
  EXPECT_EQ(app()->idle_win, app()->speeddial_win) << console();
  EXPECT_EQ(front(), app()->speeddial_win);
  EXPECT_EQ(state(), Q_APP_STATE_IDLE);
  expect_lcd_snapshot("pbook_speeddial_window");
  pbx().clear();
  ASSERT_EQ(q_app_call_in_app_task(add_on_key_1), 0);
  EXPECT_EQ(dialled(), "2002") << console();
  end_call();
  EXPECT_EQ(front(), app()->speeddial_win) << "the speed-dial window is the idle window again";
  press(kEnd);   // back to the clock face
  run_ms(300);
  EXPECT_EQ(front(), app()->default_idle_win);

  // kept over a power cut
  ASSERT_TRUE(restart());
  EXPECT_STREQ(QSpeedDialDb::GetInstance()->GetAt(0)->GetNumber(), "2002");
}

}  // namespace
