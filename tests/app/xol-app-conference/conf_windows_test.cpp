// The conference windows on the shell without the call manager: the group
// list with its menu and deletion, the registration and new group windows'
// checks and their 'set\0' payload byte for byte, the group call window's
// ticks, and the conference call window driven by the call manager's start
// and status reports with its mute, add, drop and transfer requests.
#include <FL/Fl.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-main/shell_world.h"
#include "app_lib/xol-app-conference/q_app_confer_ind.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/dialog_texts.h"

namespace {
// Three-letter commands pass 0 as the last character, so C('s', 'e', 't', 0) is the command
// written 'set\0' elsewhere.
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }

struct Posted {
  uint32_t command;
  std::vector<uint8_t> bytes;
};
// Global because conf_call is a plain function without access to the fixture. SetUp empties it,
// and tests that check several steps either clear it themselves or count on from the entries
// already there.
std::vector<Posted> g_posted;

// Stands in for the receiver of the "conf-call" mailbox. The payload is copied into the record, so
// a test can compare the bytes after the sender's buffer is gone; a null payload or a length of 0
// or less is recorded as a command with no bytes.
int32_t conf_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  Posted p{command, {}};
  if (payload && length > 0) p.bytes.assign(static_cast<uint8_t*>(payload), static_cast<uint8_t*>(payload) + length);
  g_posted.push_back(p);
  return 0;
}

// The 'set\0' payload of four numbers.
std::vector<uint8_t> set_payload(std::vector<std::string> numbers) {
  // Four zero bytes, then four slots of 23 bytes: 4 + 4 * 23 = 96. The numbers start at bytes 4,
  // 27, 50 and 73, and an empty string leaves its slot zero, so later numbers keep their place.
  // More than four numbers would write past the end.
  std::vector<uint8_t> m(96, 0);
  for (size_t i = 0; i < numbers.size(); ++i) std::memcpy(m.data() + 4 + 23 * i, numbers[i].data(), numbers[i].size());
  return m;
}

// Builds a record for the store. It starts zeroed, so absent numbers stay empty; entries after the
// fourth are ignored and a number is cut to 22 characters.
_QConfGroup group(const char* name, std::vector<std::string> numbers) {
  _QConfGroup g{};
  std::strncpy(g.name, name, 16);
  for (size_t i = 0; i < numbers.size() && i < 4; ++i) std::strncpy(g.member[i].number, numbers[i].c_str(), 22);
  return g;
}

// The plain window that open() puts beneath the one under test, so that leaving it has somewhere
// to go. FLTK adds a new widget to the current group, so the group is cleared first and end()
// closes this window again; otherwise the windows would nest.
Fl_Window* before_window(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Fl_Window(0, 0, 320, 240);
  w->end();
  return w;
}

// Each test starts with an empty group store, the own number "2000" and a recording "conf-call"
// mailbox. Tests open a window, work it with key events, and then look at the dialogs, the store,
// g_posted and the requests to the call manager.
class ConfWindows : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    pbook_test::world_up();
    // The group file is removed before the store is opened, so groups saved by an earlier test
    // cannot be read back in.
    q_io_fs_unlink(Q_CONF_GROUP_FILE);
    db()->Reset();
    q_app_confer_fs_open();
    q_app_confer_ind_power_on_reset();
    q_app_confer_ind_init();
    q_app_conference_init();
    q_simplemsg_register("conf-call", conf_call, 0);
    g_posted.clear();
    std::strcpy(own_, "2000");
    // app->alias points into the fixture and does not own the text, which is why TearDown sets it
    // to null before the fixture is destroyed.
    app->alias = own_;
    pump();
    // Takes away the requests sent during start-up, so a test sees just those it causes itself.
    requests();
  }
  void TearDown() override {
    // Gives dialogs left open by a test time to run out. The limit of six rounds keeps a dialog
    // that never closes from hanging the run.
    for (int i = 0; i < 6 && !Zn_Wmanager::get_dialog_list().empty(); ++i) {
      advance_ms(6000);
      pump();
    }
    app->alias = nullptr;
    q_simplemsg_unreigster(q_simplemsg_get_id("conf-call"), conf_call, 0);
    q_app_confer_ind_power_on_reset();
    db()->Reset();
    pbook_test::world_down();
    ShellWorld::TearDown();
  }
  static QConfGroupDb* db() { return QConfGroupDb::GetInstance(); }
  // Sends the key press without a release, then pumps so the window has handled it before the test
  // goes on.
  static void key(int code) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, 0, 0);
    pump(3);
  }
  static void type(const char* digits) {
    for (const char* p = digits; *p; ++p) key(*p);
  }
  // Confirmation dialogs open with "no" focused, so Left has to move to "yes" before Enter.
  static void yes() {
    key(Q_KEY_LEFT);
    key(Q_KEY_ENTER);
  }
  // Notices close by themselves after 2 s; 2100 ms is just past that.
  static void notice_gone() {
    advance_ms(2100);
    pump(4);
  }
  // Lays before_window underneath, then adds the window under test with its argument and gives it
  // the focus. The pump lets it finish opening before the caller sends keys.
  static Fl_Window* open(QAppFactory f, void* arg = nullptr) {
    wm_set_focus(wm_add_app(before_window));
    Fl_Window* w = wm_add_app_force(f, arg);
    wm_add_app_attr(w, 0, 1, before_window);
    wm_set_focus(w);
    pump();
    return w;
  }
  static Fl_Window* open_list() { return open(app_confer_group_window); }
  static std::vector<std::string> list_labels() {
    std::vector<std::string> out;
    // Gives an empty list when another window is in front, so a comparison fails instead of
    // passing on a list that is no longer shown.
    if (!dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window())) return out;
    for (int i = 0; q_app_conf_grp_item(i); ++i) out.push_back(q_app_conf_grp_item(i));
    return out;
  }
  static std::vector<std::string> stored_names() {
    std::vector<std::string> out;
    for (int i = 0; i < db()->GetCount(); ++i) out.push_back(db()->GetAt(i)->GetName());
    return out;
  }
  static void add(const char* name, std::vector<std::string> numbers) {
    _QConfGroup g = group(name, numbers);
    // A failed ASSERT leaves this helper, not the test that called it. The same holds for fill().
    ASSERT_EQ(db()->Add(&g), 1);
  }
  // Sets the open entry window's field i (0 the name, 1..4 the numbers).
  static void fill(int i, const char* text) {
    Zn_Text* t = q_app_conf_entry_field(i);
    ASSERT_NE(t, nullptr);
    t->clear_text();
    if (text[0]) t->set_text(text);
  }
  static void enter_in(Zn_Text* t) {
    t->take_focus();
    pump();
    key(Q_KEY_ENTER);
  }
  // A start or status report of the call manager (104 bytes).
  static void report(uint32_t command, int flag, std::vector<std::pair<std::string, int>> members) {
    // Layout: byte 3 depends on the command, byte 4 is the flag, four numbers of 23 bytes start at
    // 5, 28, 51 and 74, and their states follow at 97 to 100 (5 + 4 * 23 = 97). At most four
    // members fit.
    uint8_t m[104] = {};
    m[3] = command == C('s', 't', 'r', 't') ? 19 : 22;
    m[4] = (uint8_t)flag;
    for (size_t i = 0; i < members.size(); ++i) {
      std::memcpy(m + 5 + 23 * i, members[i].first.data(), members[i].first.size());
      m[97 + i] = (uint8_t)members[i].second;
    }
    q_simplemsg_send_with_name(0, "conference", command, m, sizeof m);
    pump();
  }
  std::vector<uint32_t> commands() const {
    std::vector<uint32_t> out;
    for (auto& p : g_posted) out.push_back(p.command);
    return out;
  }
  // Reads the value of each mute request since requests() was last called; reading takes them
  // away, so a second call returns just the newer ones. Combining bytes 4 to 7 with OR gives 0 or
  // 1 wherever in the word the 1 is stored.
  std::vector<int> mute_requests() {
    std::vector<int> out;
    for (auto& r : requests())
      if (r.id == Q_KV_CM_REQ_CONF_MUTE && r.bytes.size() >= 8)
        out.push_back(r.bytes[4] | r.bytes[5] | r.bytes[6] | r.bytes[7]);
    return out;
  }
  char own_[16];
};

TEST_F(ConfWindows, AnEmptyStoreListsOnlyNewGroupAndItsMenuOffersOnlyNew) {
  open_list();
  EXPECT_EQ(list_labels(), (std::vector<std::string>{"New group"}));
  key(Q_KEY_MENU);
  key('1');
  ASSERT_NE(q_app_conf_entry_field(0), nullptr) << "the registration window for a new group";
}

TEST_F(ConfWindows, DeletingTheSecondOfThreeGroupsRebuildsTheListInTheNewOrder) {
  add("Sales", {"201"});
  add("Team", {"202"});
  add("Board", {"203"});
  set_confer_restore_entry(1);
  open_list();
  EXPECT_EQ(list_labels(), (std::vector<std::string>{"New group", "Sales", "Team", "Board"}));
  // The list starts on "New group", so two steps down reach "Team", list item 2 but group 1 in the
  // store.
  key(Q_KEY_DOWN);
  key(Q_KEY_DOWN);
  key(Q_KEY_MENU);
  key('4');   // delete
  ASSERT_TRUE(dialog_shows(33));
  yes();
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"Sales", "Board"}));
  EXPECT_TRUE(dialog_shows(27));
  notice_gone();
  EXPECT_EQ(list_labels(), (std::vector<std::string>{"New group", "Sales", "Board"}));
}

TEST_F(ConfWindows, EscapeLeadsBackToTheMainMenuOrForTheCallManagerToTheIdleScreen) {
  // The restore entry decides where Escape leads: 1 returns to the window beneath, 0 goes to the
  // idle screen and puts the default idle window back.
  for (int entry : {1, 0}) {
    SCOPED_TRACE(entry);
    app->current_window = Q_APP_STATE_CONFERENCE;
    set_confer_restore_entry(entry);
    Fl_Window* list = open_list();
    key(Q_KEY_ESCAPE);
    if (entry == 1) {
      EXPECT_NE(wm_get_current_window(), list) << "back to the window before";
    } else {
      EXPECT_EQ(app->current_window, Q_APP_STATE_IDLE);
      EXPECT_EQ(app->idle_win, app->default_idle_win);
    }
  }
}

TEST_F(ConfWindows, FiveGroupsRefuseNewFromTheMenuButItemZeroOpensTheNewGroupWindow) {
  for (int i = 0; i < 5; ++i) add(("G" + std::to_string(i)).c_str(), {std::to_string(300 + i)});
  open_list();
  key(Q_KEY_MENU);
  key('1');
  EXPECT_TRUE(dialog_shows(37));
  notice_gone();
  // The cursor is still on item 0, "New group", which opens the window even though the store is
  // full.
  key(Q_KEY_ENTER);
  ASSERT_NE(q_app_conf_entry_field(1), nullptr);
  EXPECT_EQ(q_app_conf_entry_field(0), nullptr) << "the new group window has no name field";
  enter_in(q_app_conf_entry_field(1));
  EXPECT_TRUE(dialog_shows(37)) << "enter in a number field";
  notice_gone();
  fill(2, "305");
  key(Q_KEY_SEND);
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('s', 'e', 't', 0)}));
  // The number was typed into the second field and stays in the second slot; the empty first one
  // is not closed up.
  EXPECT_EQ(g_posted[0].bytes, set_payload({"", "305"})) << "the send key still calls";
}

TEST_F(ConfWindows, TheRegistrationWindowChecksNameNumbersAndTheOwnNumber) {
  add("Sales", {"201", "202"});
  add("Team", {"301"});
  struct Case {
    int index;
    const char* name;
    std::vector<std::string> numbers;
    int refused;   // string id, 0 accepted
  };
  // Index -1 registers a new group, and 1 edits "Team", the second one stored. The fourth case
  // repeats 401 across an empty field, so the check has to look beyond neighbouring fields. The
  // last one renames "Team" to a name another group already holds.
  const Case cases[] = {
      {-1, "", {"401"}, 150},
      {-1, "Sales", {"401"}, 114},
      {-1, "New", {"", "", "", ""}, 42},
      {-1, "New", {"401", "", "401"}, 44},
      {-1, "New", {"401", "2000"}, 137},
      {1, "Team", {"301", "302"}, 0},   // editing keeps its own name
      {1, "Sales", {"301"}, 114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.refused));
    open(q_app_conf_register_window, (void*)(intptr_t)c.index);
    fill(0, c.name);
    // Fields without a number in the case are cleared too, so numbers of the group being edited
    // cannot remain and change the outcome.
    for (int i = 0; i < 4; ++i) fill(1 + i, i < (int)c.numbers.size() ? c.numbers[i].c_str() : "");
    const auto before = stored_names();
    enter_in(q_app_conf_entry_field(1));
    if (c.refused) {
      EXPECT_TRUE(dialog_shows(c.refused));
      EXPECT_EQ(stored_names(), before);
    } else {
      EXPECT_TRUE(dialog_shows(30));
      // Index 1 is fixed here because the one accepted case edits "Team", adding 302 as its second
      // number.
      EXPECT_STREQ(db()->GetAt(1)->GetNumber(1), "302");
    }
    notice_gone();
    // Leaves the registration window, so the next case opens its own.
    wm_restore_window();
    pump();
  }
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"Sales", "Team"}));
}

TEST_F(ConfWindows, AGroupOfTheFourthNumberAloneIsStoredAndCalledWithThreeEmptyNumbersBeforeIt) {
  open(q_app_conf_register_window, (void*)(intptr_t)-1);
  fill(0, "Night");
  fill(4, "0212345678");
  // The send key both stores the group and calls it, so the store and the posted command are
  // checked after one key press.
  key(Q_KEY_SEND);
  ASSERT_EQ(stored_names(), (std::vector<std::string>{"Night"}));
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(db()->GetAt(0)->GetNumber(i), "");
  EXPECT_STREQ(db()->GetAt(0)->GetNumber(3), "0212345678");
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('s', 'e', 't', 0)}));
  EXPECT_EQ(g_posted[0].bytes, set_payload({"", "", "", "0212345678"}));
  ASSERT_NE(q_app_conf_entry_field(0), nullptr) << "the window stays";
  // The name is now in the store. This send must count as an edit of that group, or it would be
  // refused as a duplicate or stored twice.
  key(Q_KEY_SEND);
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"Night"})) << "the second send changes the same group";
}

TEST_F(ConfWindows, TheNewGroupWindowAsksTheNameAndStoresTheGroupWhenTheCallIsDeclined) {
  set_confer_restore_entry(1);
  open_list();
  key(Q_KEY_ENTER);   // new group
  fill(1, "501");
  fill(2, "502");
  enter_in(q_app_conf_entry_field(2));
  ASSERT_TRUE(dialog_shows(128)) << "the name dialog";
  // Key 2 enters a letter here, as the stored name "A" shows. The pause comes before Enter closes
  // the dialog.
  type("2");
  advance_ms(2100);
  pump();
  key(Q_KEY_ENTER);
  ASSERT_TRUE(dialog_shows(138));
  // Declining the call must not lose the group: it is stored, yet no command is posted.
  key(Q_KEY_ENTER);   // no (focused)
  EXPECT_EQ(stored_names(), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(commands().empty());
  notice_gone();
  EXPECT_EQ(list_labels(), (std::vector<std::string>{"New group", "A"}));
}

TEST_F(ConfWindows, TheGroupCallWindowCallsTheTickedNumbers) {
  add("Three", {"601", "602", "603"});
  // The null argument is index 0, the group "Three". Rows with a number start ticked and the empty
  // fourth row does not.
  open(q_app_conf_each_window, nullptr);
  ASSERT_NE(q_app_conf_each_tick(3), nullptr);
  EXPECT_EQ(q_app_conf_each_tick(3)->value(), 0) << "the fourth row is empty";
  EXPECT_EQ(q_app_conf_each_tick(0)->value(), 1);
  key(Q_KEY_SEND);
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('s', 'e', 't', 0)}));
  EXPECT_EQ(g_posted[0].bytes, set_payload({"601", "602", "603"}));
  // the own number typed into the unticked fourth row is no obstacle until ticked
  q_app_conf_each_field(3)->set_text("2000");
  key(Q_KEY_SEND);
  // The second send is posted like the first. The count then stays at 2 when the ticked own number
  // is refused.
  EXPECT_EQ(g_posted.size(), 2u);
  enter_in(q_app_conf_each_field(3));
  EXPECT_EQ(q_app_conf_each_tick(3)->value(), 1) << "enter ticks";
  key(Q_KEY_SEND);
  EXPECT_TRUE(dialog_shows(137));
  EXPECT_EQ(g_posted.size(), 2u);
  notice_gone();
  enter_in(q_app_conf_each_field(3));
  EXPECT_EQ(q_app_conf_each_tick(3)->value(), 0) << "enter again unticks";
  // Rows 0 to 2 are still ticked, so Enter unticks them; with the fourth already unticked, nothing
  // is left to call.
  for (int i = 0; i < 3; ++i) enter_in(q_app_conf_each_field(i));
  key(Q_KEY_SEND);
  EXPECT_TRUE(dialog_shows(43)) << "nothing ticked";
  EXPECT_STREQ(db()->GetAt(0)->GetNumber(3), "") << "the store is unchanged";
}

TEST_F(ConfWindows, StartAndStatusReportsFillTheCallWindowsRows) {
  set_protocol_type(0);
  // The third member is empty, so the test also shows that 704 stays in the fourth row instead of
  // moving up.
  report(C('s', 't', 'r', 't'), 1, {{"701", 1}, {"702", 2}, {"", 0}, {"704", 3}});
  ASSERT_NE(q_app_conf_call_win(), nullptr);
  EXPECT_EQ(wm_get_current_window(), q_app_conf_call_win());
  EXPECT_EQ(app->current_window, Q_APP_STATE_CONFERENCE);
  EXPECT_STREQ(q_app_conf_call_field(0)->get_text(), "701");
  EXPECT_STREQ(q_app_conf_call_field(3)->get_text(), "704");
  report(C('s', 't', 'a', 't'), 0, {{"701", 1}, {"702", 1}, {"", 0}, {"704", 3}});
  // Flag 0 in a status report makes this telephone the controlling one; the KP test sends 1 and
  // gets a member.
  EXPECT_EQ(q_app_conf_is_master(), 1);
  EXPECT_STREQ(q_app_conf_call_field(1)->get_text(), "702");
  expect_snapshot("conf_call_window");
  q_simplemsg_send_with_name(0, "conference", C('e', 'n', 'd', 0), nullptr, 0);
  pump();
  EXPECT_STREQ(q_app_conf_call_field(0)->get_text(), "701") << "the end changes nothing";
}

TEST_F(ConfWindows, MuteFlipsAndTheMemberRowDropsOrAddsByTheFocusedRowsState) {
  set_protocol_type(0);
  report(C('s', 't', 'a', 't'), 0, {{"801", 1}, {"", 2}, {"803", 4}, {"804", 0}});
  key(Q_KEY_MENU);
  key('1');
  key(Q_KEY_MENU);
  key('1');
  // Two presses of the same menu entry: the first asks for mute, the second takes it back.
  EXPECT_EQ(mute_requests(), (std::vector<int>{1, 0}));
  EXPECT_EQ(q_app_conf_is_mute(), 0);
  q_app_conf_call_field(0)->take_focus();
  pump();
  key(Q_KEY_MENU);
  key('2');   // drop
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('d', 'e', 'l', 0)}));
  // The row goes out counted from one as a four-byte integer, so row 0 is sent as 1.
  EXPECT_EQ(g_posted[0].bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
  struct Case {
    const char* number;
    int refused;
  };
  // Row 1 has state 2, so the same menu key now adds. Refused are an empty number, 801 because row
  // 0 holds it in state 1, and the own number 2000. 803 is accepted although row 2 shows it, since
  // that row is in state 4.
  for (const Case& c : {Case{"", 43}, Case{"801", 44}, Case{"2000", 137}, Case{"803", 0}}) {
    SCOPED_TRACE(c.number);
    g_posted.clear();
    Zn_Text* row1 = q_app_conf_call_field(1);
    row1->clear_text();
    if (c.number[0]) row1->set_text(c.number);
    row1->take_focus();
    pump();
    key(Q_KEY_MENU);
    key('2');   // add
    if (c.refused) {
      EXPECT_TRUE(dialog_shows(c.refused));
      EXPECT_TRUE(g_posted.empty());
      notice_gone();
    } else {
      ASSERT_EQ(commands(), (std::vector<uint32_t>{C('a', 'd', 'd', 0)}));
      // Four zero bytes, the row counted from one (row 1 gives 2), then the number in 23 bytes: 4
      // + 1 + 23 = 28.
      std::vector<uint8_t> m(28, 0);
      m[4] = 2;
      std::memcpy(m.data() + 5, "803", 3);
      EXPECT_EQ(g_posted[0].bytes, m) << "a number shown in a row of state 4 may be added";
    }
  }
}

TEST_F(ConfWindows, OnKpTheControllingTelephoneTransfersAndAMemberOnlyMutes) {
  set_protocol_type(1);
  report(C('s', 't', 'a', 't'), 1, {{"901", 1}, {"902", 1}});
  EXPECT_EQ(q_app_conf_is_master(), 0);
  EXPECT_FALSE(q_app_conf_call_field(0)->visible_focus()) << "a member's rows take no focus";
  key(Q_KEY_MENU);
  ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the window takes the menu key without a focused row";
  // A member's menu has no second entry, so this key does nothing and the menu stays open for the
  // '1' that follows.
  key('2');
  EXPECT_TRUE(commands().empty()) << "one row only: mute";
  key('1');
  EXPECT_EQ(mute_requests(), (std::vector<int>{1}));
  key(Q_KEY_MENU);
  key('1');
  EXPECT_EQ(mute_requests(), (std::vector<int>{0}));
  // The flag changes to 0, so the telephone now controls the conference and its menu gains the
  // transfer entry. States 2 and 3 do not count as connected, so there is nobody to transfer to.
  report(C('s', 't', 'a', 't'), 0, {{"901", 2}, {"902", 3}});
  key(Q_KEY_MENU);
  key('2');   // transfer
  EXPECT_TRUE(dialog_shows(48)) << "no connected member";
  notice_gone();
  report(C('s', 't', 'a', 't'), 0, {{"901", 1}, {"902", 1}});
  key(Q_KEY_MENU);
  key('2');
  // With two connected members a choice is offered. It starts on 901, and Right moves to 902.
  key(Q_KEY_RIGHT);
  key(Q_KEY_ENTER);
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('t', 'r', 'a', 'n')}));
  // The payload is read as text up to its first NUL, so just the number is compared and not the
  // bytes after it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_posted[0].bytes.data())), "902");
  // Puts the protocol back to 0, so the KP setting does not carry over into later tests.
  set_protocol_type(0);
}

}  // namespace
