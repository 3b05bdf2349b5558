// The message windows on the shell without the call manager: the menu's
// counts, the received list with the senders' phonebook names, reading a
// message (marked read once, 'open' posted once), reply and forward into
// the compose window, the compose window's checks and its 8-digit number,
// the sent list's cancel, and the saved texts' add, edit, send and delete.
#include <FL/Fl.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/shell_world.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/dialog_texts.h"

namespace {
// Packs four characters into one command word; a command of three letters takes 0 as its last, as
// in C('c', 'l', 'r', 0).
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }

// The record stays all zero when the message came without a payload of Q_SMS_RX_SIZE bytes.
struct Posted {
  uint32_t command;
  _QSmsRx record;
};
std::vector<Posted> g_posted;
std::vector<std::string> g_dials;

// Takes the place of the "sms-call" receiver and keeps what the windows post, in order. The
// payload is decoded during the call, so the tests read g_posted without holding the sender's
// buffer.
int32_t sms_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  Posted p{command, {}};
  if (payload && length == Q_SMS_RX_SIZE) q_app_sms_rx_decode(static_cast<const uint8_t*>(payload), &p.record);
  g_posted.push_back(p);
  return 0;
}

// Records a dial only for a payload of 33 bytes whose last byte is 0xFF, and reads the number as
// text from its start. The length is tested first, so p[32] is not read in a shorter payload;
// anything else is ignored.
int32_t pb_call(intptr_t, intptr_t, uint32_t, void* payload, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(payload);
  if (length == 33 && p[32] == 0xFF) g_dials.push_back(reinterpret_cast<const char*>(p));
  return 0;
}

// Builds a received message whose time grows by a minute with its number, so a higher number is a
// newer message: rx(1, ...) carries 1236300060. State 1 is unread and 0 is read; the sent list's
// test also uses 2 for cancelled.
_QSmsRx rx(uint32_t no, const char* tel, const char* text, uint8_t state) {
  _QSmsRx r{};
  r.header.state = state;
  r.header.sms_no = no;
  std::strncpy(r.header.tel_number, tel, 8);
  r.header.time = 1236300000 + no * 60;
  r.msg.id = (uint8_t)(20 + no);
  std::strncpy(r.msg.message, text, 80);
  return r;
}

// A plain window to lie below the one under test, so that closing the latter uncovers something.
// The current group is cleared first, or FLTK would make the window a child of it.
Fl_Window* before_window(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Fl_Window(0, 0, 320, 240);
  w->end();
  return w;
}

// Each test runs on its own shell, phonebook and message stores, with the two receivers above in
// place of the call manager. What the windows post lands in g_posted and g_dials, which SetUp
// empties.
class MesgWindows : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    pbook_test::world_up();
    q_app_pbook_stores_init();
    q_app_sms_ind_power_on_reset();
    q_app_sms_set_ind_register(_q_app_sms_ind_register);
    q_app_sms_fs_open();
    q_app_message_windows_init();
    q_simplemsg_register("sms-call", sms_call, 0);
    q_simplemsg_register("pb-call", pb_call, 0);
    g_posted.clear();
    g_dials.clear();
    std::memset(&setup_, 0, sizeof setup_);
    // The handle points into this fixture from here on, so TearDown must clear both pointers
    // before the object goes.
    app->phone_setup = &setup_;
    std::strcpy(own_, "2000");
    app->alias = own_;
  }
  void TearDown() override {
    // Gives notices with a time-out the chance to close by themselves, 6 s a round. The bound of
    // six rounds keeps a question that waits for a key from hanging the test.
    for (int i = 0; i < 6 && !Zn_Wmanager::get_dialog_list().empty(); ++i) {
      advance_ms(6000);
      pump();
    }
    app->phone_setup = nullptr;
    app->alias = nullptr;
    q_simplemsg_unreigster(q_simplemsg_get_id("sms-call"), sms_call, 0);
    q_simplemsg_unreigster(q_simplemsg_get_id("pb-call"), pb_call, 0);
    q_app_sms_register_screens(nullptr);
    q_app_sms_ind_power_on_reset();
    pbook_test::world_down();
    ShellWorld::TearDown();
  }
  static void key(int code) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, 0, 0);
    pump(3);
  }
  // There is no wait between the characters, only after the last one. In a multi-tap text field
  // two letters from the same key therefore need two calls.
  static void type(const char* digits) {
    for (const char* p = digits; *p; ++p) key(*p);
    advance_ms(2100);   // the multi-tap time-out ends the last character
    pump();
  }
  // The yes button of the question in front.
  static void yes() {
    key(Q_KEY_LEFT);
    key(Q_KEY_ENTER);
  }
  // Lets the 2 s notice in front close.
  static void notice_gone() {
    advance_ms(2100);
    pump(4);
  }
  // Puts before_window in front first, so that the message window has something to return to. The
  // argument and its free function are handed on to q_app_mesg_open.
  static Fl_Window* open(QAppFactory f, void* arg = nullptr, void (*free_fn)(void*) = nullptr) {
    wm_set_focus(wm_add_app(before_window));
    Fl_Window* w = q_app_mesg_open(f, arg, free_fn);
    pump();
    return w;
  }
  static void receive(const _QSmsRx& r) { q_app_sms_write(Q_SMS_DB_RX, &r); }
  std::vector<uint32_t> commands() const {
    std::vector<uint32_t> out;
    for (auto& p : g_posted) out.push_back(p.command);
    return out;
  }
  // Returns the number of records in one box; n starts at 0 for the case that the call leaves it
  // alone.
  static int len(int where) {
    int n = 0;
    q_app_sms_get_len(0, where, nullptr, &n);
    return n;
  }
  // The title of the window in front ("" for a window without one).
  static std::string front_title() {
    auto* w = dynamic_cast<Zn_App_Window*>(wm_get_current_window());
    return w && w->title() && w->title()->value() ? w->title()->value() : "";
  }
  // The caller frees the returned list with _q_app_mesg_doc_free_data.
  static tagQDlist* keep_copy() { return q_app_sms_read(0, Q_SMS_DB_KEEP, nullptr); }
  // Copies the texts in list order into strings before the list is freed, so the result does not
  // point into it.
  static std::vector<std::string> keep_texts() {
    std::vector<std::string> out;
    tagQDlist* l = keep_copy();
    for (tagQDlist* n = l; n; n = n->next) out.push_back(static_cast<_QSmsKeep*>(n->data)->message);
    _q_app_mesg_doc_free_data(l);
    return out;
  }
  // Stores a text under Q_SMS_NEW_ID, which adds a record instead of changing one: ten calls leave
  // ten texts in the box.
  static void keep(const char* text) {
    _QSmsKeep k{};
    k.id = Q_SMS_NEW_ID;
    std::strncpy(k.message, text, 80);
    q_app_sms_write(Q_SMS_DB_KEEP, &k);
  }
  QCmPhoneSetup setup_;
  char own_[16];
};

// Three messages lie in the box in both rounds. With one unread the entry shows the unread count,
// "> 01"; with none it shows the size of the box, "(03)". The box is emptied at the start of a
// round, or the second would count six.
TEST_F(MesgWindows, TheMenuCountsUnreadMessagesOrTheReceivedBoxAndTheOtherBoxes) {
  struct Case {
    uint8_t second_state;
    uint32_t unread;
    const char* item1;
  };
  const Case cases[] = {{1, 1, "Received messages > 01"}, {0, 0, "Received messages (03)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item1);
    q_app_sms_delete_all(Q_SMS_DB_RX);
    receive(rx(1, "2001", "first", 0));
    receive(rx(2, "2002", "second", c.second_state));
    receive(rx(3, "2003", "third", 0));
    setup_.sms_count = c.unread;
    Fl_Window* w = open(app_message_window);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(q_app_mesg_main_text(0), "Write message");
    EXPECT_STREQ(q_app_mesg_main_text(1), c.item1);
    EXPECT_STREQ(q_app_mesg_main_text(2), "Sent messages (00)");
    EXPECT_STREQ(q_app_mesg_main_text(3), "Saved messages (00)");
    // Only the first round takes the picture, since the second shows another text under the same
    // name.
    if (c.unread) expect_snapshot("mesg_menu_counts");
    wm_restore_window();
    pump();
  }
}

TEST_F(MesgWindows, AnEmptyBoxOpensNoListAndTheMenuSaysSo) {
  open(app_message_window);
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(38));
  EXPECT_EQ(q_app_mesg_rx_row(0), nullptr);
}

// The three messages cover a number found in the phonebook, one not found, and an empty one, which
// leaves empty brackets. Message 1 is the oldest and so ends up in row 2.
TEST_F(MesgWindows, TheReceivedListNamesTheSenderFromThePhonebookAndShowsNumbersOtherwise) {
  tagQPbookDbBase kim = pbook_test::entry("KIM", "2001");
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &kim);
  receive(rx(1, "2001", "see you at ten", 0));
  receive(rx(2, "7777", "unknown sender", 1));
  receive(rx(3, "", "no number", 1));
  setup_.sms_count = 2;
  ASSERT_NE(open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle), nullptr);
  EXPECT_STREQ(q_app_mesg_rx_row(0), "[] no number") << "newest first";
  EXPECT_STREQ(q_app_mesg_rx_row(1), "[7777] unknown sender");
  EXPECT_STREQ(q_app_mesg_rx_row(2), "[KIM] see you at ten");
  EXPECT_EQ(q_app_mesg_rx_row(3), nullptr);
  expect_snapshot("mesg_rx_list");
  // One step down from row 0 reaches the message from 7777; the send key then dials its sender,
  // which pb_call records.
  key(Q_KEY_DOWN);
  key(Q_KEY_SEND);
  ASSERT_EQ(g_dials.size(), 1u);
  EXPECT_EQ(g_dials[0], "7777");
}

// The first opening changes three places: the stored state becomes 0, the unread count falls from
// 1 to 0, and 'open' is posted. Leaving the view and entering the row again must change none of
// them.
TEST_F(MesgWindows, OpeningAnUnreadMessageMarksItReadAndPostsOpenOnlyOnce) {
  receive(rx(5, "2005", "read me", 1));
  setup_.sms_count = 1;
  open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle);
  key(Q_KEY_ENTER);
  EXPECT_EQ(commands(), (std::vector<uint32_t>{C('o', 'p', 'e', 'n')}));
  EXPECT_EQ(g_posted[0].record.header.sms_no, 5u);
  EXPECT_EQ(setup_.sms_count, 0u);
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_RX, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(static_cast<_QSmsRx*>(l->data)->header.state, 0) << "stored as read";
  _q_app_mesg_doc_free_data(l);
  EXPECT_NE(std::string(q_app_mesg_view_text()).find("read me\n\n"), std::string::npos);
  key(Q_KEY_ESCAPE);
  key(Q_KEY_ENTER);
  EXPECT_EQ(g_posted.size(), 1u) << "the second opening posts nothing";
  EXPECT_EQ(setup_.sms_count, 0u);
}

// The texts are 15, 25 and 40 bytes long. The shortest gets a blank line both after the text and
// after the time, the middle one only after the text, and the longest none.
TEST_F(MesgWindows, TheViewBreaksLinesByTheLengthOfTheText) {
  struct Case {
    const char* text;
    const char* after_text;
    const char* after_time;
  };
  const Case cases[] = {{"fifteen bytes!!", "\n\n", "\n\n"},
                        {"twenty-five bytes of text", "\n\n", "\n"},
                        {"forty bytes of text, give or take a few.", "\n", "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    q_app_sms_delete_all(Q_SMS_DB_RX);
    receive(rx(1, "2001", c.text, 0));
    open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle);
    key(Q_KEY_ENTER);
    std::string body = q_app_mesg_view_text();
    // The time is that of rx(1, ...), 1236300000 + 60, formatted with the same string the view is
    // expected to use.
    const std::string when = _q_app_get_time_log(_q_strs_get(54), 1236300060);
    EXPECT_EQ(body, std::string(c.text) + c.after_text + when + c.after_time + "From 2001");
    wm_restore_window();
    wm_restore_window();
    pump();
  }
}

TEST_F(MesgWindows, ReplyAndForwardOpenTheComposeWindowFilledWithTheCursorWhereTheUserGoesOn) {
  receive(rx(1, "2001", "lunch?", 0));
  struct Case {
    int item;
    const char* text;
    int focused;
  };
  // Item 1 is reply: the text is empty and has the cursor. Item 2 is forward: the text is copied
  // and the cursor stands in the number. The sender's number is filled in for both.
  const Case cases[] = {{1, "", 1}, {2, "lunch?", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle);
    key(Q_KEY_MENU);
    key('0' + c.item);
    ASSERT_NE(q_app_mesg_compose_field(0), nullptr);
    EXPECT_STREQ(q_app_mesg_compose_field(0)->get_text(), "2001");
    EXPECT_STREQ(q_app_mesg_compose_field(1)->get_text(), c.text);
    EXPECT_EQ(Fl::focus(), q_app_mesg_compose_field(c.focused));
    wm_restore_window();
    wm_restore_window();
    pump();
  }
}

// Goes through one window from refusal to success. Ten digits are typed and eight stay; enter
// without a text shows string 499 and posts nothing; after the notice the same window is still
// there with its number, and with a text added enter posts 'send'.
TEST_F(MesgWindows, TheComposeWindowChecksItsFieldsAndSendsTheMessageAsTyped) {
  open(q_app_mesg_send);
  key(Q_KEY_ENTER);   // a new message
  ASSERT_NE(q_app_mesg_compose_field(0), nullptr);
  EXPECT_EQ(Fl::focus(), q_app_mesg_compose_field(0));
  type("2001234599");
  EXPECT_STREQ(q_app_mesg_compose_field(0)->get_text(), "20012345") << "the number takes 8 digits, no more";
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(499)) << "no text";
  EXPECT_TRUE(commands().empty());
  notice_gone();
  ASSERT_NE(q_app_mesg_compose_field(0), nullptr) << "the window stays";
  EXPECT_EQ(Fl::focus(), q_app_mesg_compose_field(0)) << "the cursor is back where it was";
  // Set directly, because typing letters would need a wait for the multi-tap time-out.
  q_app_mesg_compose_field(1)->set_text("hello there");
  q_app_mesg_compose_field(1)->take_focus();
  pump();
  expect_snapshot("mesg_compose");
  key(Q_KEY_ENTER);
  ASSERT_EQ(commands(), (std::vector<uint32_t>{C('s', 'e', 'n', 'd')}));
  EXPECT_STREQ(g_posted[0].record.header.tel_number, "20012345");
  EXPECT_STREQ(g_posted[0].record.msg.message, "hello there");
  EXPECT_EQ(g_posted[0].record.header.state, 0);
  EXPECT_EQ(q_app_sms_tx_pending(), 0) << "waits for the PBX";
}

// SetUp makes "2000" the telephone's alias, so a message to that number is refused before anything
// is posted.
TEST_F(MesgWindows, TheComposeWindowRefusesTheTelephonesOwnNumber) {
  q_app_mesg_compose("2000", "to me");
  pump();
  key(Q_KEY_ENTER);
  EXPECT_TRUE(dialog_shows(500));
  EXPECT_TRUE(commands().empty());
}

TEST_F(MesgWindows, DeletingTheLastMessageOfAListFromTheIdlePopupReturnsToIdle) {
  receive(rx(1, "2001", "only one", 1));
  setup_.sms_count = 1;
  // A state other than idle is set first, so that the idle state at the end can only come from the
  // deletion.
  app->current_window = Q_APP_STATE_MAINMENU;
  // The argument 2 opens the list as the idle pop-up does; the other tests of the received list
  // pass 1.
  open(_q_app_mesg_sub_store, (void*)2, q_app_mesg_sub_store_free_handle);
  key(Q_KEY_MENU);
  key('3');
  ASSERT_TRUE(dialog_shows(33));
  yes();
  EXPECT_EQ(len(Q_SMS_DB_RX), 0);
  EXPECT_EQ(setup_.sms_count, 0u);
  // The message was unread, so deleting it also takes the unread count to 0, and the PBX is told
  // by 'clr'.
  EXPECT_EQ(commands(), (std::vector<uint32_t>{C('c', 'l', 'r', 0)}));
  EXPECT_TRUE(dialog_shows(27));
  notice_gone();
  EXPECT_EQ(app->current_window, Q_APP_STATE_IDLE);
}

TEST_F(MesgWindows, TheStatusWindowsMessageRowOpensTheReceivedListWhoseEscapeGoesBack) {
  receive(rx(1, "2001", "from the status row", 1));
  setup_.sms_count = 1;
  open(app_myphone_status_window);
  // The callback is called directly with row 4, the message row, in place of a key on the status
  // window.
  q_app_myphone_status_callback(nullptr, (void*)4);
  pump();
  ASSERT_STREQ(q_app_mesg_rx_row(0), "[2001] from the status row");
  // A state that is neither idle nor the menu; if escape went to idle, the check below would see
  // it change.
  app->current_window = Q_APP_STATE_SHORT;
  key(Q_KEY_ESCAPE);
  EXPECT_EQ(q_app_mesg_rx_row(0), nullptr) << "back to the status window, not to idle";
  EXPECT_EQ(app->current_window, Q_APP_STATE_SHORT);
}

// State 0 is a message not cancelled yet and posts 'cncl' once; state 2 is already cancelled and
// posts nothing. Both rounds show the same question and the same notice, so only g_posted tells
// them apart.
TEST_F(MesgWindows, CancellingASentMessagePostsCancelOnlyWhenItIsNotCancelledYet) {
  struct Case {
    uint8_t state;
    size_t posted;
  };
  for (const Case& c : {Case{0, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.state);
    g_posted.clear();
    q_app_sms_delete_all(Q_SMS_DB_TX);
    _QSmsRx s = rx(9, "2009", "sent text", c.state);
    _sended_flag = 1;
    q_app_sms_write(Q_SMS_DB_TX, &s);
    open(q_app_mesg_sub_tx, nullptr, q_app_mesg_sub_tx_free_handle);
    EXPECT_STREQ(q_app_mesg_tx_row(0), "sent text");
    key(Q_KEY_MENU);
    key('2');
    ASSERT_TRUE(dialog_shows(49));
    // The question holds the keys while it stands, and the answer must release them.
    EXPECT_EQ(q_cm_protect_window(), 1);
    yes();
    EXPECT_EQ(q_cm_protect_window(), 0);
    EXPECT_EQ(g_posted.size(), c.posted);
    if (c.posted) EXPECT_EQ(g_posted[0].command, C('c', 'n', 'c', 'l'));
    EXPECT_TRUE(dialog_shows(28));
    notice_gone();
    EXPECT_STREQ(q_app_mesg_tx_row(0), "sent text") << "the list is built anew; the PBX's answer marks it";
    wm_restore_window();
    pump();
  }
}

// Follows one text through its life: key 2 makes "A", a second text is stored behind the window's
// back, and key 3 appends D to it. The result {"secondD", "A"} shows that an edit keeps both the
// count and the order.
TEST_F(MesgWindows, SavedTextsAreAddedEditedInPlaceAndSentFromTheList) {
  ASSERT_NE(open(q_app_mesg_charge), nullptr);
  key(Q_KEY_ENTER);   // new
  type("2");          // A, B, C on key 2: "A"
  key(Q_KEY_ENTER);
  EXPECT_EQ(keep_texts(), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(dialog_shows(30));
  notice_gone();
  EXPECT_EQ(front_title(), "Saved messages") << "back on the saved-text menu";
  keep("second");
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);   // the list, newest first
  key(Q_KEY_MENU);
  key('2');           // edit the focused ("second")
  ASSERT_TRUE(Fl::focus() != nullptr);
  type("3");
  key(Q_KEY_ENTER);
  EXPECT_EQ(keep_texts(), (std::vector<std::string>{"secondD", "A"})) << "changed in its place";
  notice_gone();
  key(Q_KEY_MENU);
  key('3');           // send
  ASSERT_NE(q_app_mesg_compose_field(1), nullptr);
  EXPECT_STREQ(q_app_mesg_compose_field(1)->get_text(), "secondD");
  EXPECT_STREQ(q_app_mesg_compose_field(0)->get_text(), "");
  // A saved text has no recipient, so the number is empty and the cursor waits there.
  EXPECT_EQ(Fl::focus(), q_app_mesg_compose_field(0));
}

// Ten is the limit. An eleventh text is refused with string 37, while a change needs no new
// record: the newest, "text 9", is focused and becomes "text 9A", and the box still holds ten.
TEST_F(MesgWindows, TenSavedTextsRefuseANewOneButStillTakeAChange) {
  for (int i = 0; i < 10; ++i) keep(("text " + std::to_string(i)).c_str());
  open(_q_mesg_show_list, nullptr, _q_mesg_charge_free_handle);
  key(Q_KEY_MENU);
  key('1');
  EXPECT_TRUE(dialog_shows(37));
  notice_gone();
  key(Q_KEY_MENU);
  key('2');
  type("2");
  key(Q_KEY_ENTER);
  EXPECT_EQ(len(Q_SMS_DB_KEEP), 10);
  EXPECT_EQ(keep_texts()[0], "text 9A");
}

// Asks the same question twice from the view. No leaves the message, the view and its keys as they
// were; yes then deletes the message and posts 'clr' with its number.
TEST_F(MesgWindows, ANoAnswerKeepsTheMessageAndGivesTheKeysBack) {
  receive(rx(1, "2001", "keep me", 0));
  open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle);
  key(Q_KEY_ENTER);   // the view
  key(Q_KEY_MENU);
  key('3');           // delete
  ASSERT_TRUE(dialog_shows(33));
  EXPECT_EQ(q_cm_protect_window(), 1);
  key(Q_KEY_ENTER);   // no (focused)
  EXPECT_EQ(q_cm_protect_window(), 0);
  EXPECT_EQ(len(Q_SMS_DB_RX), 1);
  EXPECT_NE(std::string(q_app_mesg_view_text()).find("keep me"), std::string::npos) << "the view stays";
  key(Q_KEY_MENU);   // the view still takes its keys
  key('3');
  ASSERT_TRUE(dialog_shows(33));
  yes();
  EXPECT_EQ(len(Q_SMS_DB_RX), 0) << "deleted from the view, after the list behind it was gone";
  EXPECT_EQ(commands(), (std::vector<uint32_t>{C('c', 'l', 'r', 0)}));
  EXPECT_EQ(g_posted[0].record.header.sms_no, 1u);
}

// With its last text gone the list has nothing to show, so the saved-text menu must be in front
// after the notice, not an empty list.
TEST_F(MesgWindows, DeletingTheOnlySavedTextReturnsBelowTheList) {
  keep("only");
  open(q_app_mesg_charge);
  key(Q_KEY_DOWN);
  key(Q_KEY_ENTER);
  key(Q_KEY_MENU);
  key('4');
  ASSERT_TRUE(dialog_shows(33));
  EXPECT_EQ(q_cm_protect_window(), 1) << "the question holds the keys from the call manager";
  yes();
  EXPECT_EQ(q_cm_protect_window(), 0) << "and gives them back when it goes";
  EXPECT_EQ(len(Q_SMS_DB_KEEP), 0);
  notice_gone();
  EXPECT_EQ(front_title(), "Saved messages");
  EXPECT_TRUE(commands().empty()) << "saved texts stay on the telephone";
}

}  // namespace
