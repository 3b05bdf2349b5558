// The phonebook's windows on the shell without the call manager: the main
// menu with its counts, the entry lists of the queries with their row
// icons, the selected number and the dial request, the entry view, the
// group window, the deletion of the whole phonebook behind the password,
// and row texts that never split a two-byte character.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/shell_world.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "support/dialog_texts.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"

namespace {

// One request as pb_call received it: the message's command, the number up to its first zero byte,
// and byte 32 of the payload as the type.
struct Dial {
  uint32_t command;
  std::string number;
  int type;
};
std::vector<Dial> g_dials;

// Stands in for the receiver of dial requests. A payload of 33 bytes is read as a zero-terminated
// number with the type in its last byte; a payload of another length is not recorded but is still
// answered with 0. Send on KIM's office number, for example, leaves {0, "0233", 2} in g_dials, so
// a test can check that nothing was dialled by finding the vector empty.
int32_t pb_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(payload);
  if (length == 33) g_dials.push_back({command, std::string(reinterpret_cast<const char*>(p)), p[32]});
  return 0;
}

// The fixture of the phonebook tests, built on the shell's own world. It owns the phone setup that
// app points to while a test runs, catches dial requests through pb_call, and offers helpers that
// press keys, store entries and open windows over a plain one. The call-log fixture further down
// extends it.
class PbookWindows : public ShellWorld {
 protected:
  // The shell comes up first, then the phonebook's test world, then its stores, since each step
  // builds on the one before. g_dials is a global and outlives a test, so it is emptied here.
  void SetUp() override {
    ShellWorld::SetUp();
    pbook_test::world_up();
    q_app_pbook_stores_init();
    q_simplemsg_register("pb-call", pb_call, 0);
    g_dials.clear();
    std::memset(&setup_, 0, sizeof setup_);
    // Five bytes are copied so that the terminator of "1234" goes along. This is the password the
    // whole-phonebook deletion accepts.
    std::memcpy(setup_.passwd, "1234", 5);
    app->phone_setup = &setup_;
    q_app_passwd_reset();
  }
  void TearDown() override {
    // Pop-ups still open are run out by their timers before the world is taken down. The longest
    // timeout checked here is 3 s, so 6000 ms covers one per round, and the limit of six rounds
    // ends the loop if a dialog has no timer at all.
    for (int i = 0; i < 6 && !Zn_Wmanager::get_dialog_list().empty(); ++i) {
      advance_ms(6000);
      pump();
    }
    // setup_ belongs to the fixture object and dies with it, so the pointer must not stay in app.
    app->phone_setup = nullptr;
    // Removal is given the same function and argument as the registration, and the id is looked up
    // again by name. Without it the handler would stay registered into the next test.
    q_simplemsg_unreigster(q_simplemsg_get_id("pb-call"), pb_call, 0);
    pbook_test::world_down();
    ShellWorld::TearDown();
  }
  // Sends a key-down with no key-up, then pumps so that the windows have reacted before the caller
  // checks anything. A long press is expressed through the state argument, not by holding the key.
  static void key(int code, int state = 0) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
    pump(3);
  }
  // Presses one key per character, using the character itself as the key code, as the tests also
  // do with key('2') for a menu item.
  static void type(const char* digits) {
    for (const char* p = digits; *p; ++p) key(*p);
  }
  // Takes the entry by value and writes from that copy, so the caller's struct is not changed by
  // the store. A test that needs the stored form reads it back from gList_pbook_address.
  static int add(tagQPbookDbBase e) { return q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &e); }
  // The window the phonebook's windows return to here.
  static Fl_Window* before_window(void*) {
    // FLTK puts a new widget into the current group. Clearing it keeps this window top-level, and
    // end() below closes the group the constructor opened, so widgets created later do not become
    // its children.
    Fl_Group::current(nullptr);
    auto* w = new Fl_Window(0, 0, 320, 240);
    w->end();
    return w;
  }
  // Opens a window of a factory in front, as the menus do, returning to
  // a plain window.
  static Fl_Window* open(QAppFactory f, void* arg = nullptr) {
    // The plain window must be in front before the tested one is added, and the return attribute
    // is set before the new window takes the focus. The final pump lets it build its rows, so
    // callers can query them straight away.
    wm_set_focus(wm_add_app(before_window));
    Fl_Window* w = wm_add_app_force(f, arg);
    wm_add_app_attr(w, 0, 1, before_window);
    wm_set_focus(w);
    pump();
    return w;
  }
  // The focused row button of the window in front.
  static Zn_Pbook_Button* focused_row() { return dynamic_cast<Zn_Pbook_Button*>(Fl::focus()); }
  QCmPhoneSetup setup_;
};

// Two entries are added and no group, so item 4 ends in "(002)" with three digits and item 5 in
// "(05)" with two, the five groups being there from the start. Protocol type 1 brings the eighth
// item.
TEST_F(PbookWindows, TheMainMenuCountsEntriesAndGroupsAndShowsTheAliasItemOnlyOnKp) {
  add(pbook_test::entry("KIM", "100"));
  add(pbook_test::entry("LEE", "200"));
  set_protocol_type(0);
  Fl_Window* w = open(app_addressbook_window);
  EXPECT_EQ(q_app_pbook_main_entries(), 7);
  EXPECT_EQ(dynamic_cast<Zn_App_Sub_Menu*>(w)->item_count(), 7);
  EXPECT_EQ(std::string(q_app_pbook_main_text(4)), std::string(_q_strs_get(72)) + " (002)");
  EXPECT_EQ(std::string(q_app_pbook_main_text(5)), std::string(_q_strs_get(126)) + " (05)");
  expect_snapshot("pbook_main_menu");
  set_protocol_type(1);
  w = open(app_addressbook_window);
  EXPECT_EQ(dynamic_cast<Zn_App_Sub_Menu*>(w)->item_count(), 8);
  // The protocol type is set through a global function and the fixture's TearDown does not restore
  // it, so the test puts it back itself.
  set_protocol_type(0);
}

TEST_F(PbookWindows, TheMainMenuKeysAndALanguageChangeThatRenamesGroupZero) {
  add(pbook_test::entry("KIM", "100"));
  ASSERT_EQ(q_app_pbook_init(), 0);
  // a long Right lists every entry by name
  open(app_addressbook_window);
  // The long state is what sets this apart from a plain Right, which other tests use to move
  // between icons or buttons.
  key(Q_KEY_RIGHT, Q_KEY_STATE_LONG);
  EXPECT_EQ(q_app_pbook_show_rows(), 1);
  EXPECT_TRUE(dialog_shows("1 entries found.")) << "the count";
  // The count pop-up holds the focus while it is up. 2100 ms outlasts it, and the pump then lets
  // the focus return to the list.
  advance_ms(2100);
  pump();
  ASSERT_NE(focused_row(), nullptr) << "the focus is back on the list";
  EXPECT_STREQ(focused_row()->label(), "KIM");
  // opened by the idle shortcut, Escape goes straight to the idle screen
  open(app_addressbook_window);
  // The state is set after opening, to imitate an arrival by the shortcut. Escape reads it and
  // goes to the idle window, not back to before_window.
  q_app_set_current_window(app, Q_APP_STATE_SHORT);
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(app->current_window, Q_APP_STATE_IDLE);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
  // the screen language changes: group 0 and its entries take the new name
  const std::string english = _q_strs_get(80);
  ZnFl::language(1);   // as the shell's own language callback, which runs first
  ASSERT_EQ(q_strs_change_language(1), 0);
  const std::string korean = _q_strs_get(80);
  ASSERT_NE(korean, english);
  auto* g0 = static_cast<tagQPbookDbGrp*>(gList_pbook_group->data);
  // The group name may fill its array without a terminator, hence the bounded length.
  EXPECT_EQ(std::string(g0->name, strnlen(g0->name, sizeof g0->name)), korean);
  EXPECT_STREQ(static_cast<tagQPbookDbBase*>(gList_pbook_address->data)->group_name, korean.c_str());
  EXPECT_TRUE(pbook_test::exists(q_app_pbook_group_path(1))) << "saved into the new language's file";
  // Both the widget language and the string table are global state and are set back separately.
  ZnFl::language(0);
  q_strs_change_language(0);
}

TEST_F(PbookWindows, TheNameListShowsEveryNumberKindAndDialsTheChosenOne) {
  // KIM has numbers in slots 0 and 2 and none in slot 1. Right must therefore step from icon 0 to
  // 2, skipping the gap, and wrap from 2 to 0; Left from 0 wraps the other way to 2.
  tagQPbookDbBase kim = pbook_test::entry("KIM", "0211", "");
  std::strcpy(kim.num[2], "0233");   // office
  add(kim);
  tagQPbookDbBase fax = pbook_test::entry("PARK");
  std::strcpy(fax.num[4], "0299");
  add(fax);
  QAppPbShowArg arg{Q_APP_PB_FIND_NAME, "", "Search"};
  open(q_app_pbook_show, &arg);
  ASSERT_EQ(q_app_pbook_show_rows(), 2);
  Zn_Pbook_Button* row = focused_row();
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->label(), "KIM");
  EXPECT_EQ(row->icon_type(), Q_PBOOK_ICON_ROW);
  EXPECT_TRUE(row->has_icon(0) && row->has_icon(2) && !row->has_icon(1));
  EXPECT_STREQ(q_app_pbook_show_selected(), "0211");
  key(Q_KEY_RIGHT);
  EXPECT_EQ(row->cur_icon(), 2);
  EXPECT_STREQ(q_app_pbook_show_selected(), "0233") << "the title's second line follows the icon";
  key(Q_KEY_RIGHT);
  EXPECT_EQ(row->cur_icon(), 0) << "wraps to the home number";
  key(Q_KEY_LEFT);
  EXPECT_EQ(row->cur_icon(), 2);
  expect_snapshot("pbook_entry_list");
  key(Q_KEY_SEND);
  ASSERT_EQ(g_dials.size(), 1u);
  EXPECT_EQ(g_dials[0].number, "0233");
  // The dialled type equals the icon index chosen, here slot 2, after Left has wrapped back to it.
  EXPECT_EQ(g_dials[0].type, 2);
  EXPECT_EQ(g_dials[0].command, 0u);
  key(Q_KEY_DOWN);
  EXPECT_STREQ(q_app_pbook_show_selected(), "0299");
  key(Q_KEY_RIGHT);
  EXPECT_STREQ(q_app_pbook_show_selected(), "0299") << "a single number stays";
}

TEST_F(PbookWindows, ShortKeyAndNumberListsHaveTheirOwnRows) {
  // LEE's first number has short key 5 and its second has 40, while PARK's number has 17. The rows
  // run by key as 5, 17, 40, so LEE appears twice with PARK in between.
  tagQPbookDbBase a = pbook_test::entry("LEE", "11", "12");
  a.short_key[0] = 5;
  a.short_key[1] = 40;
  tagQPbookDbBase b = pbook_test::entry("PARK", "21");
  b.short_key[0] = 17;
  add(a);
  add(b);
  // The values are the number's slot, the short key and the entry, counted in the order written:
  // {1, 40, 0} ties key 40 to num[1] of LEE. LEE must be written before PARK for these to match,
  // and each must agree with short_key in the entry.
  tagQPbookDbInd k5{0, 5, 0}, k40{1, 40, 0}, k17{0, 17, 1};
  for (tagQPbookDbInd* k : {&k5, &k40, &k17}) q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, k);
  // In this list the query text does not filter: "17" still gives three rows and merely decides
  // which one starts with the focus.
  QAppPbShowArg keys{Q_APP_PB_FIND_SHORTKEY, "17", "Short keys"};
  open(q_app_pbook_show, &keys);
  ASSERT_EQ(q_app_pbook_show_rows(), 3);
  ASSERT_NE(focused_row(), nullptr);
  EXPECT_STREQ(focused_row()->label(), "[017]PARK") << "the row of the key typed has the focus";
  EXPECT_STREQ(q_app_pbook_show_selected(), "21");
  key(Q_KEY_DOWN);
  EXPECT_STREQ(focused_row()->label(), "[040]LEE");
  EXPECT_EQ(focused_row()->icon_type(), Q_PBOOK_ICON_SINGLE);
  EXPECT_TRUE(focused_row()->has_icon(1)) << "the icon of the short key's number";
  EXPECT_STREQ(q_app_pbook_show_selected(), "12");
  // An empty text matches every number, giving rows for 11, 12 and 21. One Down thus stays on LEE
  // and moves to its second number.
  QAppPbShowArg numbers{Q_APP_PB_FIND_NUMBER, "", "Numbers"};
  open(q_app_pbook_show, &numbers);
  EXPECT_EQ(q_app_pbook_show_rows(), 3) << "one row per number of every entry";
  key(Q_KEY_DOWN);
  EXPECT_STREQ(q_app_pbook_show_selected(), "12");
  EXPECT_STREQ(focused_row()->label(), "LEE");
}

// SOLO has a single number, so removing it leaves nothing to keep and the entry goes too. DUO is
// there to show that the other entry survives, which is the length of 1 checked at the end.
TEST_F(PbookWindows, DeletingTheLastNumberInTheNumberListRemovesTheEntry) {
  add(pbook_test::entry("SOLO", "555"));
  add(pbook_test::entry("DUO", "666", "667"));
  QAppPbShowArg numbers{Q_APP_PB_FIND_NUMBER, "555", "Numbers"};
  open(q_app_pbook_show, &numbers);
  ASSERT_EQ(q_app_pbook_show_rows(), 1);
  key(Q_KEY_MENU);
  key('2');   // delete
  ASSERT_TRUE(dialog_shows(33));
  // Left moves to the confirming button first; Enter alone would press the one that has the focus
  // when the question opens.
  key(Q_KEY_LEFT);
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(27));
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 1);
  // A writable array is used because the query does not take a pointer to const, which a string
  // literal would need. The same holds for the other small char arrays in these tests.
  char key_text[] = "SOLO";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_NAME, key_text), 0);
}

TEST_F(PbookWindows, TheEntryViewShowsEveryFieldAndDialsItsRows) {
  // The time 1236300000 is 40 minutes past midnight UTC on 6 March 2009, which row 8 must show as
  // "2009-03-06 00:40". The one number sits in slot 4, so rows 0 to 3 stay empty.
  tagQPbookDbBase e = pbook_test::entry("CHOI", "", "", 1236300000);
  std::strcpy(e.num[4], "0277");
  std::strcpy(e.email, "choi@example.org");
  std::strcpy(e.memo, "desk 4");
  std::strcpy(e.group_name, _q_strs_get(80));
  add(e);
  QAppPbShowArg arg{Q_APP_PB_FIND_NAME, "", "Search"};
  open(q_app_pbook_show, &arg);
  key(Q_KEY_ENTER);
  // A null row means that no view is open, while an open view answers an empty field with "". The
  // two must be kept apart, and the end of this test relies on null.
  ASSERT_NE(q_app_pbook_view_row(0), nullptr) << "Enter opens the view";
  EXPECT_STREQ(q_app_pbook_view_row(0), "");
  EXPECT_STREQ(q_app_pbook_view_row(4), "0277");
  EXPECT_STREQ(q_app_pbook_view_row(5), "choi@example.org");
  EXPECT_STREQ(q_app_pbook_view_row(6), _q_strs_get(80)) << "group 0";
  EXPECT_STREQ(q_app_pbook_view_row(7), "desk 4");
  EXPECT_STREQ(q_app_pbook_view_row(8), "2009-03-06 00:40");
  expect_snapshot("pbook_entry_view");
  key(Q_KEY_SEND);
  EXPECT_TRUE(g_dials.empty()) << "row 0 holds no number";
  // View rows 0 to 4 follow the number slots, so four Downs from row 0 reach "0277".
  for (int i = 0; i < 4; ++i) key(Q_KEY_DOWN);
  key(Q_KEY_SEND);
  ASSERT_EQ(g_dials.size(), 1u);
  EXPECT_EQ(g_dials[0].number, "0277");
  // deleting the last entry of the phonebook leads to the search menu
  key(Q_KEY_MENU);
  key('2');
  key(Q_KEY_LEFT);
  key(Q_KEY_ENTER);
  // The entry is gone from the store as soon as the question is answered. The window changes only
  // after the pop-up has timed out, hence the wait before the view and the menu are checked.
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 0);
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_view_row(0), nullptr) << "the view is gone";
  auto* menu = dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window());
  ASSERT_NE(menu, nullptr);
  // Five items tell the search menu from the main menu, which has seven or eight.
  EXPECT_EQ(menu->item_count(), 5) << "the search menu";
}

// The second entry is used on purpose: a form that opened on the first row would show AHN and "1"
// and fail both comparisons.
TEST_F(PbookWindows, EditFromTheViewOpensTheFormOnTheEntryShown) {
  add(pbook_test::entry("AHN", "1"));
  add(pbook_test::entry("BAE", "2"));
  QAppPbShowArg arg{Q_APP_PB_FIND_NAME, "", "Search"};
  open(q_app_pbook_show, &arg);
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  ASSERT_NE(q_app_pbook_view_row(1), nullptr);
  key(Q_KEY_MENU);
  key('1');   // edit
  pump();
  ASSERT_NE(q_app_pbook_reg_field(0), nullptr) << "the form opens";
  EXPECT_STREQ(q_app_pbook_reg_field(0)->get_text(), "BAE");
  EXPECT_STREQ(q_app_pbook_reg_field(1)->get_text(), "2");
}

TEST_F(PbookWindows, DeletingThePhonebookAsksThePasswordAndKeepsTheGroups) {
  add(pbook_test::entry("KIM", "100"));
  open(app_addressbook_window);
  // Six Downs from item 0 reach item 6, the last of the seven.
  for (int i = 0; i < 6; ++i) key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  ASSERT_TRUE(dialog_shows(93));
  // A wrong password brings a notice and then the question again. The second prompt must start
  // empty, since "1234" is typed straight into it and has to match as a whole.
  type("9999");
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(94));
  advance_ms(2100);
  pump();
  ASSERT_TRUE(dialog_shows(93)) << "asked again";
  type("1234");
  key(Q_KEY_ENTER);
  ASSERT_TRUE(dialog_shows(50));
  key(Q_KEY_LEFT);
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(27));
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 0);
  // The five groups remain although the entries are deleted, and the menu text must follow the
  // store down to "(000)".
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5);
  EXPECT_EQ(std::string(q_app_pbook_main_text(4)), std::string(_q_strs_get(72)) + " (000)");
}

TEST_F(PbookWindows, GroupsAreAddedTrimmedRenamedAndDeleted) {
  tagQPbookDbBase e = pbook_test::entry("KIM", "100");
  // Name and id are set to the same group, the third one with string 82 and id 2, so that its
  // deletion has an entry to move.
  std::strcpy(e.group_name, _q_strs_get(82));
  e.group_id = 2;
  add(e);
  open(q_app_pbook_sub_grp_window);
  // the first row offers only the new group
  key(Q_KEY_MENU);
  key('1');
  ASSERT_EQ(Zn_Wmanager::get_dialog_list().size(), 1u);
  Fl_Widget* f = Fl::focus();
  ASSERT_NE(f, nullptr);
  dynamic_cast<Zn_Text*>(f)->set_text("  Club  ");
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(26));
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 6);
  char club[] = "Club";
  // With this query kind the text is looked up among the groups. The stored name has lost its
  // blanks on both sides, "  Club  " becoming "Club".
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, club), 1) << "stored without the blanks";
  // renaming the second group to the name of the third is refused
  open(q_app_pbook_sub_grp_window);
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  f = Fl::focus();
  ASSERT_NE(dynamic_cast<Zn_Text*>(f), nullptr);
  dynamic_cast<Zn_Text*>(f)->set_text(_q_strs_get(82));
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(114));
  advance_ms(2100);
  pump();
  // The refusal leaves the rename form open with its field focused again, so the text can be
  // replaced without reopening. String 81 is the name the group already has.
  dynamic_cast<Zn_Text*>(Fl::focus())->set_text(_q_strs_get(81));
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(29)) << "its own name is no duplicate";
  advance_ms(2100);
  pump();
  // deleting the third group moves its entries to group 0
  open(q_app_pbook_sub_grp_window);
  key(Q_KEY_DOWN);
  key(Q_KEY_DOWN);
  key(Q_KEY_MENU);
  key('3');
  key(Q_KEY_LEFT);
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(27));
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5);
  // The phonebook holds a single entry, so the head of the list is KIM. Both its group name and
  // its id must have moved, or the entry would name one group and point to another.
  auto* stored = static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
  EXPECT_STREQ(stored->group_name, _q_strs_get(80));
  EXPECT_EQ(stored->group_id, 0);
}

TEST_F(PbookWindows, RowTextsNeverSplitATwoByteCharacter) {
  // a name of all 17 bytes without its terminator (as a PC-link file may
  // hold it) and an e-mail whose 32nd byte starts a hangul syllable
  std::string name = "A";
  for (int i = 0; i < 8; ++i) name += "\xB0\xA1";
  ASSERT_EQ(name.size(), 17u);
  tagQPbookDbBase e = pbook_test::entry("", "1");
  // The 17 bytes fill the name completely, which leaves no room for a terminator; strcpy would
  // write past the field.
  std::memcpy(e.name, name.data(), 17);
  // With 31 single bytes in front, the syllable takes bytes 32 and 33. A row cut at 32 bytes would
  // keep half of it, so the text must end after 31.
  std::string mail(31, 'm');
  mail += "\xB0\xA1@x";
  std::strcpy(e.email, mail.c_str());
  add(e);
  QAppPbShowArg arg{Q_APP_PB_FIND_ALL_TIME, "", "All"};
  open(q_app_pbook_show, &arg);
  ASSERT_NE(focused_row(), nullptr);
  EXPECT_EQ(std::string(focused_row()->label()), name.substr(0, 15)) << "16 bytes would cut the last syllable";
  key(Q_KEY_ENTER);
  ASSERT_NE(q_app_pbook_view_row(5), nullptr);
  EXPECT_EQ(std::string(q_app_pbook_view_row(5)), std::string(31, 'm'));
}

std::vector<int> g_answers;
// The pop-ups hand over the chosen index as the pointer argument itself, so it is cast back to a
// number and not dereferenced.
void answer(Fl_Widget*, void* a) { g_answers.push_back((int)(intptr_t)a); }

// The answers collect in order: Enter on the focused first button gives 0, Right and Enter give 1,
// and Down and Enter in the three-row selection give row 1. That makes {0, 1, 1}. Each pop-up is
// closed by its answer before the next one opens.
TEST_F(PbookWindows, TheSharedPopUpsAnswerWithTheChoiceAndTheWarningCloses) {
  g_answers.clear();
  wm_set_focus(wm_add_app(before_window));
  pump();
  char title[] = "Title", text[] = "Text?";
  q_app_pbook_popup_question(title, text, answer, nullptr);
  pump();
  key(Q_KEY_ENTER);   // OK has the focus
  q_app_pbook_popup_question(title, text, answer, nullptr);
  pump();
  key(Q_KEY_RIGHT);
  key(Q_KEY_ENTER);
  char a[] = "First", b[] = "Second", c[] = "Third";
  char* rows[] = {a, b, c};
  q_app_pbook_popup_sel(rows, 3, answer, nullptr);
  pump();
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  EXPECT_EQ(g_answers, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(Zn_Wmanager::get_dialog_list().empty());
  EXPECT_EQ(q_app_pbook_popup_sel(rows, 10, answer, nullptr), nullptr) << "at most nine rows";
  char warn[] = "Careful";
  q_app_pbook_popup_warn(nullptr, warn);
  pump();
  EXPECT_TRUE(dialog_shows("Careful"));
  // 2900 ms is just short of the 3 s limit and the further 200 ms pass it, at 3100 ms, so both
  // sides of the limit are checked.
  advance_ms(2900);
  pump();
  EXPECT_TRUE(dialog_shows("Careful"));
  advance_ms(200);
  pump();
  EXPECT_FALSE(dialog_shows("Careful")) << "gone after 3 s";
}

// The form: the field of a row or a short key, and its text.
std::string text_of(Zn_Text* t) { return t ? std::string(t->get_text()) : "<none>"; }

TEST_F(PbookWindows, ANewEntryTypedInHangulIsSavedWithItsShortKeyAndFoundAgain) {
  tagQPbookDbBase other = pbook_test::entry("LEE", "0200");
  // Key 0 is taken by LEE, both in the entry and in the index record below, so 1 is the lowest key
  // left to offer.
  other.short_key[0] = 0;
  add(other);
  tagQPbookDbInd k0{0, 0, 0};
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &k0);
  ZnFl::language(1);
  open(app_addressbook_window);
  for (int i = 0; i < 4; ++i) key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  Zn_Text* name = q_app_pbook_reg_field(0);
  ASSERT_NE(name, nullptr) << "item 4 opens the form";
  EXPECT_EQ(Fl::focus(), name) << "on the name field";
  name->set_mode(ZN_MODE_HANGUL);
  type("41241");
  // The wait lets the automaton finish the syllable still being composed; the text is complete
  // only afterwards.
  advance_ms(2100);
  pump();
  EXPECT_EQ(text_of(name), "\xB0\xA1\xB1\xE2") << "typed with the hangul automaton";
  expect_snapshot("pbook_registration_form");
  q_app_pbook_reg_field(1)->set_text("0468123");
  q_app_pbook_reg_field(3)->set_text("0468999");
  EXPECT_EQ(text_of(q_app_pbook_reg_key(0)), " - ");
  // Taking the focus is what fills in the offer. Until then the field shows " - ", the text for no
  // short key.
  q_app_pbook_reg_key(0)->take_focus();
  pump();
  EXPECT_EQ(text_of(q_app_pbook_reg_key(0)), "1") << "the lowest free short key is offered";
  q_app_pbook_reg_key(1)->set_text("7");   // its number is empty: not stored
  q_app_pbook_reg_field(3)->take_focus();
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(30));
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_reg_field(0), nullptr) << "the form is left";
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 2);
  // The first syllable alone finds the name, so the name query matches from the beginning and
  // needs no full text.
  char by_name[] = "\xB0\xA1";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_NAME, by_name), 1);
  // The stars allow other digits on both sides. Both new numbers, 0468123 and 0468999, match, yet
  // the entry is listed once, and LEE's 0200 does not match.
  char by_number[] = "*468*";
  int count = 0;
  auto found = pbook_test::names(q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, 0, by_number, &count));
  EXPECT_EQ(found, std::vector<std::string>{"\xB0\xA1\xB1\xE2"});
  char by_key[] = "1";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_CALL_KEY, by_key), 1);
  char unused[] = "7";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_CALL_KEY, unused), 0);
  char group[64];
  std::snprintf(group, sizeof group, "%s", _q_strs_get(80));
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_GROUP, group), 1) << "in the first group";
  ZnFl::language(0);
}

// LEE holds number 0200 and short key 3, against which the cases clash. Every case but the last is
// refused with its own string, so the store grows from one entry to two.
TEST_F(PbookWindows, TheFormRefusesWhatCannotBeStored) {
  tagQPbookDbBase lee = pbook_test::entry("LEE", "0200");
  lee.short_key[0] = 3;
  add(lee);
  tagQPbookDbInd k3{0, 3, 0};
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &k3);
  struct Case {
    const char* name;
    const char* number1;
    const char* key1;
    const char* key2;
    const char* number2;
    const char* mail;
    int expect;   // the string of the refusal, or 30 saved
  };
  const Case kCases[] = {
      {"A", "", " - ", " - ", "", "", 86},              // no number at all
      {"A", "11", " - ", " - ", "", "@x", 123},         // "@" first
      {"A", "11", "5", "5", "12", "", 115},             // a short key twice
      {"A", "11", "3", " - ", "", "", 113},             // a short key in use
      {"A", "0200", "9", " - ", "", "", 116},           // another entry's number with a new key
      {"   ", "11", " - ", " - ", "", "a@", 30},        // blanks: the name of string 103; "@" last is fine
  };
  // Each case opens a new form in front, and the field accessors then refer to that one. The wait
  // at the end clears the pop-up before the next form opens.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expect);
    open(q_app_pbook_sub_register);
    q_app_pbook_reg_field(0)->set_text(c.name);
    q_app_pbook_reg_field(1)->set_text(c.number1);
    q_app_pbook_reg_field(2)->set_text(c.number2);
    q_app_pbook_reg_key(0)->set_text(c.key1);
    q_app_pbook_reg_key(1)->set_text(c.key2);
    q_app_pbook_reg_field(6)->set_text(c.mail);
    q_app_pbook_reg_field(0)->take_focus();
    key(Q_KEY_ENTER);
    EXPECT_TRUE(dialog_shows(c.expect));
    advance_ms(2100);
    pump();
  }
  char blank_name[64];
  std::snprintf(blank_name, sizeof blank_name, "%s", _q_strs_get(103));
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_NAME, blank_name), 1);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 2) << "only the last case stored";
}

TEST_F(PbookWindows, EditingAnEntryKeepsItsKeysAndLetsItsOwnNumberTakeANewOne) {
  tagQPbookDbBase lee = pbook_test::entry("LEE", "0200", "0201");
  lee.short_key[0] = 3;
  add(lee);
  tagQPbookDbInd k3{0, 3, 0};
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &k3);
  // A copy of the stored entry is taken, because it carries what the store filled in when writing.
  // Passing it to the form is what makes the save a change and not an addition.
  tagQPbookDbBase stored = *static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
  open(q_app_pbook_sub_register, &stored);
  EXPECT_EQ(text_of(q_app_pbook_reg_field(0)), "LEE");
  EXPECT_EQ(text_of(q_app_pbook_reg_key(0)), "3");
  q_app_pbook_reg_key(1)->set_text("8");   // the entry's own second number takes a key
  q_app_pbook_reg_field(0)->take_focus();
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(30)) << "the entry's own number is no duplicate";
  advance_ms(2100);
  pump();
  ASSERT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 1) << "changed, not added";
  // Read from the list again after the save; the local copy still holds the old keys.
  auto* e = static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
  EXPECT_EQ(e->short_key[0], 3);
  EXPECT_EQ(e->short_key[1], 8);
  char by_key[] = "8";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_CALL_KEY, by_key), 1);
}

// A call-log record: call id, direction (0 in, 1 out), missed, number,
// start, duration.
tagQPbookClogBase logged(uint32_t id, uint32_t dir, uint32_t missed, const char* number, uint32_t start,
                         uint32_t duration = 0, const char* name = "") {
  tagQPbookClogBase r;
  std::memset(&r, 0, sizeof r);
  r.call_id = id;
  r.dir = dir;
  r.missed = missed;
  std::strncpy(r.num, number, sizeof r.num - 1);
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.start = start;
  r.duration = duration;
  r.call_type = (uint8_t)(dir == 1 ? 3 : 1);
  return r;
}

class CallLogWindows : public PbookWindows {
 protected:
  void SetUp() override {
    // The phonebook world has to be up before the log's store is initialized and its files are
    // opened.
    PbookWindows::SetUp();
    pbClogDb_initialize();
    q_app_pbook_clog_fs_open();
  }
  // An ASSERT needs a function returning void, which this is. A failure leaves this helper and
  // marks the test failed, but the calling test runs on.
  static void log(tagQPbookClogBase r) { ASSERT_EQ(q_app_new_clog_doc_save(&r, (int)r.dir), 0); }
  // The list of a class opened over a plain window, as the idle key opens it.
  static int show(int cls) {
    wm_set_focus(wm_add_app(before_window));
    int r = q_app_pbook_clog_show_class(cls);
    pump();
    return r;
  }
  // Gives the number of items of the open menu, or 0 if no dialog of type 1 is up. The number
  // comes from MAX_SUB_MENU and not from the dialog, so it is meaningful only while such a menu is
  // open.
  static int menu_items() {
    for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
      if (auto* d = dynamic_cast<Zn_App_Dialog_Base*>(w))
        if (d->get_dialog_type() == 1) return MAX_SUB_MENU;
    return 0;
  }
};

TEST_F(CallLogWindows, TheListShowsItsClassWithDateAndNumberAndTheViewItsDetails) {
  const uint32_t t = 1236300000;   // 6 March 2009, 00:40 UTC
  log(logged(1, 0, 0, "0311", t, 3725, "KIM"));   // 1 h 2 min 5 s
  // 25 hours is longer than a clock can show: the hours start again after 24, so the view reads
  // 01:00:00.
  log(logged(2, 0, 0, "0322", t + 60, 25 * 3600));
  log(logged(3, 0, 1, "0333", t + 120));
  struct Case {
    int language;
    const char* first_row;
  };
  const Case kCases[] = {{0, "03.06 00:41  0322"}, {2, "06/03 00:41  0322"}};
  for (const Case& c : kCases) {
    ZnFl::language(c.language);
    // The list is opened again for each language. The newer call, 60 s after t, comes first at
    // 00:41, with month before day in language 0 and day before month in language 2.
    ASSERT_EQ(show(Q_APP_CLOG_RECV), 0);
    ASSERT_EQ(q_app_pbook_clog_rows(), 2) << "received, not missed";
    EXPECT_STREQ(q_app_pbook_clog_row(0), c.first_row) << "newest first";
  }
  ZnFl::language(0);
  // the view of the second row: 1 h 2 min 5 s; the first: 25 h shows 01:00:00
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  ASSERT_NE(q_app_pbook_clog_view_text(0), nullptr);
  EXPECT_EQ(std::string(q_app_pbook_clog_view_text(0)), "KIM\n0311");
  EXPECT_NE(std::string(q_app_pbook_clog_view_text(1)).find("01:02:05"), std::string::npos);
  key(Q_KEY_RIGHT);   // from the last row to the first
  ASSERT_NE(q_app_pbook_clog_view_text(1), nullptr);
  EXPECT_NE(std::string(q_app_pbook_clog_view_text(1)).find("01:00:00"), std::string::npos);
  EXPECT_EQ(std::string(q_app_pbook_clog_view_text(0)), std::string(_q_strs_get(91)) + "\n0322") << "no name";
  key(Q_KEY_SEND);
  ASSERT_EQ(g_dials.size(), 1u);
  EXPECT_EQ(g_dials[0].number, "0322");
  EXPECT_EQ(g_dials[0].type, 1) << "the logged call's type";
  // a missed call's view: string 108 and the time, no duration
  ASSERT_EQ(show(Q_APP_CLOG_MISSED), 0);
  key(Q_KEY_ENTER);
  const std::string missed = q_app_pbook_clog_view_text(1);
  // rfind with position 0 tests whether the text begins with string 108.
  EXPECT_EQ(missed.rfind(_q_strs_get(108), 0), 0u) << missed;
  EXPECT_EQ(missed.find(_q_strs_get(107)), std::string::npos);
}

TEST_F(CallLogWindows, AnUnknownNumberIsSavedIntoThePhonebookFromTheList) {
  log(logged(1, 1, 0, "0468777", 1236300000, 30));
  ASSERT_EQ(show(Q_APP_CLOG_SEND), 0);
  key(Q_KEY_MENU);
  EXPECT_EQ(menu_items(), 3);
  key('1');   // save to phonebook
  ASSERT_TRUE(dialog_shows(101));
  // The question asks which kind of number to save. Right and Enter choose the second, so the
  // number lands in field 2 of the form and field 1 stays free.
  key(Q_KEY_RIGHT);
  key(Q_KEY_ENTER);   // the second kind: phone
  ASSERT_NE(q_app_pbook_reg_field(2), nullptr) << "the form opens";
  EXPECT_EQ(text_of(q_app_pbook_reg_field(2)), "0468777");
  q_app_pbook_reg_field(0)->set_text("NEW");
  q_app_pbook_reg_field(0)->take_focus();
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(30));
  advance_ms(2100);
  pump();
  char number[] = "0468777";
  EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_NUMBER, number), 1);
  // saving it again offers the entry that holds it
  ASSERT_EQ(show(Q_APP_CLOG_SEND), 0);
  key(Q_KEY_MENU);
  key('1');
  ASSERT_TRUE(dialog_shows(116));
  // The second button opens the entry that already holds the number, which the name "NEW" in field
  // 0 confirms.
  key(Q_KEY_RIGHT);
  key(Q_KEY_ENTER);
  EXPECT_EQ(text_of(q_app_pbook_reg_field(0)), "NEW");
}

TEST_F(CallLogWindows, DeletingFromTheViewClosesItAndALeftViewClosesNothingLater) {
  log(logged(1, 1, 0, "0411", 1236300000, 30));
  log(logged(2, 1, 0, "0422", 1236300100, 30));
  ASSERT_EQ(show(Q_APP_CLOG_SEND), 0);
  key(Q_KEY_ENTER);
  key(Q_KEY_MENU);
  key('2');   // delete, from the view's menu
  // The depth is 1 while the view is open and 0 once it is left. A deletion started from the list
  // relies on the 0, or it would close a window too many.
  EXPECT_EQ(q_app_pbook_clog_depth(), 1);
  key(Q_KEY_ENTER);   // no: the second button has the focus
  EXPECT_EQ(q_app_pbook_clog_depth(), 1) << "the view is still up";
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(q_app_pbook_clog_view_text(0), nullptr) << "left";
  EXPECT_EQ(q_app_pbook_clog_depth(), 0) << "a later save from the list closes nothing";
  ASSERT_EQ(q_app_pbook_clog_rows(), 2);
  key(Q_KEY_MENU);
  key('2');
  key(Q_KEY_LEFT);
  key(Q_KEY_ENTER);   // yes
  EXPECT_TRUE(dialog_shows(27));
  advance_ms(2100);
  pump();
  EXPECT_EQ(q_app_pbook_clog_rows(), 1) << "the list is built again";
  int count = 0;
  // The list returned is freed at once, since just the count written through the pointer is
  // wanted.
  q_app_pbook_doc_free_data(q_app_clog_doc_get_data(Q_APP_CLOG_SEND, 30, &count));
  EXPECT_EQ(count, 1);
  // the list of every call has no item to delete all
  ASSERT_EQ(show(Q_APP_CLOG_ALL), 0);
  key(Q_KEY_MENU);
  EXPECT_EQ(menu_items(), 2);
}

TEST_F(CallLogWindows, TheTimeFormatterBlanksLeadingZeros) {
  struct Case {
    const char* format;
    uint32_t time;
    const char* expect;
  };
  // A format beginning with a number loses its first character if that is "0", while one beginning
  // with a letter keeps the day's zero and has the hour's blanked. In "Mar 06, 00:40" the
  // character at index 8, counted from 0, is the first digit of the hour.
  const Case kCases[] = {
      {"%m/%d %H:%M", 1236300000, "3/ 6 00:40"},     // "03/06": both zeros blank, the first dropped
      {"%d %b %H:%M", 1236300000, "6 Mar 00:40"},
      {"%b %d, %H:%M", 1236300000, "Mar 06,  0:40"},  // a letter first: the "0" at 8
  };
  for (const Case& c : kCases) EXPECT_STREQ(_q_app_get_time_log(c.format, c.time), c.expect) << c.format;
}

}  // namespace
