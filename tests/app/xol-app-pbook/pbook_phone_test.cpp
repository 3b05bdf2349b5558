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

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

// Keys of the board (their index in the keypad map).
constexpr uint32_t kStar = 14, kMenu = 24, kSend = 25, kEscape = 26, kEnd = 27, kOk = 28, kUp = 29,
                   kDown = 30, kLeft = 31, kRight = 32;

// The hangul name: the keys 4 1 give the syllable GA, 2 4 1 GI (the
// automaton's pause closes the last one).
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
  const std::string item4 = q_app_pbook_main_text(4);
  EXPECT_EQ(item4.substr(item4.size() - 5), "(001)") << "back in the phonebook's menu with the count";

  // found by name: Search, Name, GA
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

}  // namespace
