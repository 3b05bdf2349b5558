// The dispatcher of the call manager's indications, on the shell without the
// call manager: each indication record as the pipe carries it, and the hub
// message, window switch or display text that follows; the emulated large
// and small displays; the call-log records sent to "call-pb" byte for byte;
// the ring-volume table; the ids this pipe never carries.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "shell_world.h"

namespace {

// One message as a mailbox handler saw it. The bytes are copied during the call, so a test can
// compare them after the dispatcher has returned and its buffer is gone.
struct Post {
  std::string box;
  uint32_t code;
  int length;
  std::vector<uint8_t> data;   // the first bytes (at most the length, when data came)
  // The payload argument itself, kept because some messages carry a number in it.
  intptr_t pointer;
};
// Global because the handler is a plain function without access to the fixture. Tests empty it
// between steps to look at one indication's messages alone.
std::vector<Post> g_posts;

// The position in this list is the data word each mailbox is registered with, which is how the
// shared handler knows the mailbox's name. Moving an entry also affects the test that unregisters
// "cm-aom" by its index 3.
const char* const kBoxes[] = {"cm-regist", "cm-call", "cm-soft", "cm-aom", "call-sms", "conference", "call-pb",
                              "cm-spot",   "duration", "cm-net", "cm-volume", "idle-pb", "idle-win", "cm-hotel"};

// One handler serves all the mailboxes; the data word picks the name.
int32_t record(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  Post p{kBoxes[data], code, length, {}, reinterpret_cast<intptr_t>(payload)};
  // 'rty' and 'ipdu' carry the address as the data word, not a pointer
  bool address = code == Q_SIMPLEMSG_CMD('r', 't', 'y', 0) || code == Q_SIMPLEMSG_CMD('i', 'p', 'd', 'u');
  // The length cannot tell an address from a pointer: a retry posts its count there, such as 3,
  // which is above zero. Without the code check the handler would read memory at the peer's
  // address.
  if (payload && length > 0 && !address) {
    auto* b = static_cast<uint8_t*>(payload);
    p.data.assign(b, b + length);
  }
  g_posts.push_back(p);
  return 0;
}

// A record of a word or a byte id (q_cm_ind_kind tells which).
std::vector<uint8_t> word(uint32_t id, uint32_t v) {
  // The buffer starts at the largest message size and is then cut to the length the encoder
  // returns. For a byte id only the low eight bits of the value are sent.
  std::vector<uint8_t> m(Q_CM_IF_MSG_MAX);
  if (q_cm_ind_kind(id) == QCmIfKind::byte) m.resize(q_cm_encode_ind_byte({id, (uint8_t)v}, m.data(), m.size()));
  else m.resize(q_cm_encode_ind_word({id, v}, m.data(), m.size()));
  return m;
}
// For indications that consist of their id alone.
std::vector<uint8_t> bare(uint32_t id) {
  std::vector<uint8_t> m(Q_CM_IF_MSG_MAX);
  m.resize(q_cm_encode_ind_bare(id, m.data(), m.size()));
  return m;
}
// Takes an encoder and the structure it encodes, and trims the buffer to what was written. An
// encoder that returns 0 gives an empty vector, which the mailbox table checks for.
template <class R, class F>
std::vector<uint8_t> rec(F enc, const R& r) {
  std::vector<uint8_t> m(Q_CM_IF_MSG_MAX);
  m.resize(enc(r, m.data(), m.size()));
  return m;
}
std::vector<uint8_t> sized(uint32_t id) {
  // a record of its id's length, its payload counting up
  std::vector<uint8_t> m((size_t)q_cm_ind_length(id));
  // Each payload byte equals its own offset, so a copy that starts at the wrong place is visible.
  // The values wrap to 0 at offset 256 in the longer records.
  for (size_t i = 4; i < m.size(); ++i) m[i] = (uint8_t)i;
  m[0] = m[1] = m[2] = 0;
  // The id is stored with its highest byte first; one byte is enough for ids below 256.
  m[3] = (uint8_t)id;
  return m;
}

// Feeds encoded records straight to the dispatcher and collects what comes out at the mailboxes.
// Its tests need neither the pipe nor a call manager.
class Dispatcher : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    for (size_t i = 0; i < sizeof kBoxes / sizeof *kBoxes; ++i) q_simplemsg_register(kBoxes[i], record, (intptr_t)i);
    // Drops anything posted while the shell was coming up. The two resets after it clear state
    // kept outside the fixture, such as the missed-call count, which would otherwise carry over
    // between tests.
    g_posts.clear();
    q_app_cm_ind_power_on_reset();
    q_app_idle_popup_power_on_reset();
  }
  // The result is 1 for a record the dispatcher handled and 0 for one it refused.
  int ind(const std::vector<uint8_t>& m) { return q_app_cm_ind_command(app, m.data(), (int)m.size()); }
  // Turns each message into one readable line. The code's four bytes become letters, highest
  // first, and a zero last byte ends the text early: 0x72747900 reads "rty". A code of 0 would
  // give an empty string, so it is written as "0".
  std::vector<std::string> posted() {
    std::vector<std::string> out;
    for (const Post& p : g_posts) {
      char c[5] = {(char)(p.code >> 24), (char)(p.code >> 16), (char)(p.code >> 8), (char)p.code, 0};
      out.push_back(p.box + " " + (p.code ? std::string(c) : std::string("0")) + " " + std::to_string(p.length));
    }
    return out;
  }
};

// ---------------------------------------------------------------- the table

struct MailCase {
  const char* name;
  std::vector<uint8_t> record;
  // An empty list means the record is handled but posts nothing.
  std::vector<std::string> posts;   // "mailbox code length" in order
};

// The whole list is compared, so an extra message or a changed order fails as well. The third word
// is the message's length argument, which is not always a size: a retry with count 3 and an
// address posts "rty 3", while the count 5678 selects "ipdu".
TEST_F(Dispatcher, EachIndicationReachesItsMailboxWithItsCodeAndLength) {
  QCmIndRegist on;
  on.registered = 1;
  // Left at its defaults, which stand for not registered.
  QCmIndRegist off;
  QCmIndSpotNews spot_on;
  spot_on.mode = 1;
  std::strcpy(spot_on.text, "hello");
  QCmIndSpotNews spot_news;
  spot_news.mode = 2;
  std::strcpy(spot_news.text, "breaking news");
  QCmIndSpeedDial seven;
  std::strcpy(seven.digits, "7");
  // Four digits, where the row before has one: the short number is posted to "idle-pb", this one
  // is accepted without a message.
  QCmIndSpeedDial thousand;
  std::strcpy(thousand.digits, "1000");
  // The peer word chooses the form: 0xFFFFFFFF marks a plain count, any other value here is an
  // address.
  auto count = [](int32_t code, uint32_t peer) { return rec(q_cm_encode_ind_regist_count, QCmIndRegistCount{code, peer}); };
  const MailCase cases[] = {
      {"registered", rec(q_cm_encode_ind_regist, on), {"cm-regist on_ 120"}},
      {"unregistered", rec(q_cm_encode_ind_regist, off), {"cm-regist off 120"}},
      {"soft list", word(Q_KV_CM_IND_SOFT_LIST, 3), {"cm-call list 4", "cm-soft list 4"}},
      {"soft list none", word(Q_KV_CM_IND_SOFT_LIST, 0xFFFFFFFF), {"cm-call init 0"}},
      {"program menu", bare(Q_KV_CM_IND_PROGRAM_MENU), {"cm-aom list 0"}},
      {"sms received", sized(Q_KV_CM_IND_SMS_RECV), {"call-sms recv 108"}},
      {"sms all", sized(Q_KV_CM_IND_SMS_ALLREQ), {"call-sms all 1"}},
      {"sms opened", sized(Q_KV_CM_IND_SMS_OPEN), {"call-sms open 108"}},
      {"sms sent", sized(Q_KV_CM_IND_SMS_SENDED), {"call-sms sded 108"}},
      {"sms cancelled", sized(Q_KV_CM_IND_SMS_CANCELED), {"call-sms cned 108"}},
      {"conference start", sized(Q_KV_CM_IND_CONF_START), {"conference strt 104"}},
      {"conference end", sized(Q_KV_CM_IND_CONF_END), {"conference end 28"}},
      {"conference groups", sized(Q_KV_CM_IND_CONF_GROUP), {"conference grp 552"}},
      {"conference transfer", sized(Q_KV_CM_IND_CONF_TRANS), {"conference tran 8"}},
      {"led data", sized(Q_KV_CM_IND_LED_DATA), {"cm-aom led 508"}},
      {"duration", sized(Q_KV_CM_IND_DURATION), {"duration 0 24"}},
      {"address conflict", sized(Q_KV_CM_IND_IP_DUP), {"cm-net ipdp 44"}},
      {"alias", bare(Q_KV_CM_IND_CHANGE_ALIAS), {"cm-spot alia 0", "cm-aom alia 0", "cm-hotel alia 0", "cm-call alia 0"}},
      {"volume key", sized(Q_KV_CM_IND_VOL_SET), {"cm-volume 0 12"}},
      {"network bind", word(Q_KV_CM_IND_NET_BIND, 1), {"cm-net nebn 8"}},
      {"key mode", sized(Q_KV_CM_IND_KEY_MODE), {"cm-call keym 8"}},
      {"link back", word(Q_KV_CM_IND_ANIMATION, 15), {"cm-net dsry 0"}},
      {"link lost", word(Q_KV_CM_IND_ANIMATION, 16), {"cm-net ncfl 0"}},
      {"conflict animation", word(Q_KV_CM_IND_ANIMATION, 17), {"cm-net ipdp 0"}},
      {"dhcp address", word(Q_KV_CM_IND_ANIMATION, 18), {"cm-net dhip 0"}},
      {"speed dial 7", rec(q_cm_encode_ind_speed_dial, seven), {"idle-pb book 1"}},
      {"speed dial 1000", rec(q_cm_encode_ind_speed_dial, thousand), {}},
      {"redial", bare(Q_KV_CM_IND_REDIAL), {"idle-pb long 0"}},
      {"background update", bare(Q_KV_CM_IND_MIREL_BG_UPDATE), {"idle-win chid 0"}},
      {"spot on", rec(q_cm_encode_ind_spot_news, spot_on), {"cm-spot on_ 0"}},
      {"spot news", rec(q_cm_encode_ind_spot_news, spot_news), {"cm-spot news 13"}},
      {"retry count", count(20, 0xFFFFFFFF), {"cm-regist cnt 4"}},
      {"retry", count(3, 0), {"cm-regist rty 3"}},
      {"gave up", count(1234, 0), {"cm-regist rty 1234"}},
      {"conflict", count(5678, 0), {"cm-regist ipdu 5678"}},
  };
  for (const MailCase& c : cases) {
    g_posts.clear();
    // Stops at an encoder that produced nothing, before the dispatcher is given an empty record.
    ASSERT_FALSE(c.record.empty()) << c.name;
    EXPECT_EQ(ind(c.record), 1) << c.name;
    EXPECT_EQ(posted(), c.posts) << c.name;
  }
}

// The mailbox table looks at codes and lengths; here the contents are compared. Each size check is
// fatal because the next lines index the first message.
TEST_F(Dispatcher, TheDataOfAMessageIsTheRecordOrTheValueItNames) {
  ind(word(Q_KV_CM_IND_SOFT_LIST, 3));
  ASSERT_EQ(g_posts.size(), 2u);
  int v = 0;
  // Copied out of the byte vector, which gives no promise of alignment for an int.
  std::memcpy(&v, g_posts[0].data.data(), 4);
  EXPECT_EQ(v, 3);
  g_posts.clear();
  ind(rec(q_cm_encode_ind_regist_count, QCmIndRegistCount{20, 0xFFFFFFFF}));
  ASSERT_EQ(g_posts.size(), 1u);
  std::memcpy(&v, g_posts[0].data.data(), 4);
  EXPECT_EQ(v, 12) << "a count above 12 is posted as 12";
  g_posts.clear();
  ind(rec(q_cm_encode_ind_regist_count, QCmIndRegistCount{3, 0x0A000001}));
  ASSERT_EQ(g_posts.size(), 1u);
  EXPECT_EQ(g_posts[0].pointer, 0x0A000001) << "the address travels as the data word";
  g_posts.clear();
  auto sms = sized(Q_KV_CM_IND_SMS_RECV);
  ind(sms);
  ASSERT_EQ(g_posts.size(), 1u);
  // The payload is the record without its four id bytes, at its full 108 bytes.
  EXPECT_EQ(g_posts[0].data, std::vector<uint8_t>(sms.begin() + 4, sms.begin() + 4 + 108));
  g_posts.clear();
  QCmIndSpeedDial sd;
  std::strcpy(sd.digits, "42");
  ind(rec(q_cm_encode_ind_speed_dial, sd));
  ASSERT_EQ(g_posts.size(), 1u);
  // The digits are posted without a terminating NUL, so the length, 2 here, is what bounds them.
  EXPECT_EQ(std::string(g_posts[0].data.begin(), g_posts[0].data.end()), "42");
}

TEST_F(Dispatcher, AMailboxNobodyRegisteredDropsTheMessageWithOneTraceLine) {
  // Names the same handler and data word that SetUp registered; 3 is the place of "cm-aom" in the
  // list.
  q_simplemsg_unreigster(q_simplemsg_get_id("cm-aom"), record, 3);
  // The result is still 1: a missing receiver does not make the indication unhandled.
  EXPECT_EQ(ind(bare(Q_KV_CM_IND_PROGRAM_MENU)), 1);
  EXPECT_TRUE(g_posts.empty());
}

struct WindowCase {
  const char* name;
  // Set just before the record is sent, after the starting window is in place.
  int registered;
  int from;
  std::vector<uint8_t> record;
  int to;           // current_window after
  int animation;    // current_anim after (-2: not looked at)
};

// Each row starts from a known window, sends one record and looks at where the shell ends up. The
// first two rows show that call states and responses change nothing while the phone is
// unregistered.
TEST_F(Dispatcher, CallStatesAndResponsesSwitchWindowsAndAnimations) {
  const WindowCase cases[] = {
      {"status before registration", 0, Q_APP_STATE_IDLE, word(Q_KV_CM_IND_STATUS, 3), Q_APP_STATE_IDLE, -2},
      {"response before registration", 0, Q_APP_STATE_CALL, word(Q_KV_CM_IND_RESPONSE, 3), Q_APP_STATE_CALL, -2},
      {"ringing status", 1, Q_APP_STATE_IDLE, word(Q_KV_CM_IND_STATUS, 3), Q_APP_STATE_CALL, 2},
      {"status 11 has no animation", 1, Q_APP_STATE_IDLE, word(Q_KV_CM_IND_STATUS, 11), Q_APP_STATE_CALL, -2},
      {"response on the call screen", 1, Q_APP_STATE_CALL, word(Q_KV_CM_IND_RESPONSE, 0), Q_APP_STATE_CALL, 8},
      {"idle status", 1, Q_APP_STATE_CALL, word(Q_KV_CM_IND_STATUS, 1), Q_APP_STATE_IDLE, -1},
      {"en-bloc start", 1, Q_APP_STATE_IDLE, word(Q_KV_CM_IND_ENBLOC_START, 1), Q_APP_STATE_ENBLOC, -2},
      {"en-bloc end", 1, Q_APP_STATE_ENBLOC, word(Q_KV_CM_IND_ENBLOC_START, 0), Q_APP_STATE_IDLE, -1},
      {"call window", 1, Q_APP_STATE_IDLE, bare(Q_KV_CM_IND_CALL_WINDOW), Q_APP_STATE_CALL, -2},
      {"idle screen", 1, Q_APP_STATE_CALL, bare(Q_KV_CM_IND_IDLE_SCREEN), Q_APP_STATE_IDLE, -2},
      {"animation from the status table", 1, Q_APP_STATE_CALL, word(Q_KV_CM_IND_ANIMATION, 4), Q_APP_STATE_CALL, 4},
      {"video window refused", 1, Q_APP_STATE_IDLE, word(Q_KV_CM_IND_VIDEO_WINDOW, 1), Q_APP_STATE_IDLE, -2},
  };
  app->idle_win = app->default_idle_win;
  // the call window's animations (plain boxes here)
  app->call_win->begin();
  // Created between begin and end, so the toolkit makes them children of the call window, which
  // then deletes them. The switching code needs widgets to work on, not real pictures.
  for (auto*& a : app->animation) a = new Fl_Box(0, 0, 10, 10);
  app->call_win->end();
  for (const WindowCase& c : cases) {
    // Every row reaches its starting window as a registered phone; the row's own value is applied
    // only after that switch has been processed.
    app->registered = 1;
    q_app_change_window(app, c.from);
    pump();
    app->registered = c.registered;
    // Filled beforehand so that the emptying checked below can be seen.
    std::strcpy(app->call_number, "2001");
    EXPECT_EQ(ind(c.record), 1) << c.name;
    pump();
    EXPECT_EQ(app->current_window, c.to) << c.name;
    if (c.animation != -2) EXPECT_EQ(app->current_anim, c.animation) << c.name;
    // The number is checked for a STATUS record that ends in the idle window on a registered
    // phone. Byte 3 is the id's lowest byte, enough to recognise STATUS here.
    if (c.to == Q_APP_STATE_IDLE && c.record[3] == Q_KV_CM_IND_STATUS && c.registered)
      EXPECT_STREQ(app->call_number, "") << c.name << ": the number is emptied";
  }
  // The animation is stopped while the pointers are still valid, then the handle lets go of them.
  q_app_change_animation(app, -1);
  for (auto*& a : app->animation) a = nullptr;   // the call window owns them
}

TEST_F(Dispatcher, IdsThePipeNeverCarriesAndUnknownIdsOnlyReport) {
  for (uint32_t id : {41u, 48u, 63u, 1000u}) {
    g_posts.clear();
    // A record that would otherwise post "ncfl", with only its id replaced, so the id alone
    // decides the outcome. The id is written highest byte first: 1000 becomes 00 00 03 E8.
    std::vector<uint8_t> m = word(Q_KV_CM_IND_ANIMATION, 16);
    m[0] = (uint8_t)(id >> 24), m[1] = (uint8_t)(id >> 16), m[2] = (uint8_t)(id >> 8), m[3] = (uint8_t)id;
    EXPECT_EQ(ind(m), 0) << id;
    EXPECT_TRUE(g_posts.empty()) << id;
  }
  // a record shorter than its id's is not read past its end
  std::vector<uint8_t> lcd = sized(Q_KV_CM_IND_LCD);
  // The id remains intact and the payload is cut, so the refusal comes from the length.
  lcd.resize(20);
  EXPECT_EQ(ind(lcd), 0);
}

// ---------------------------------------------------------------- call log

TEST_F(Dispatcher, TheCallLogGetsTheNewAndTheEndRecordByteForByte) {
  // Follows one call through both of its records: the first announces it and stores its number in
  // the handle, the second ends it and empties the handle's texts.
  QCmIndCallLog log;
  log.direction = 0;
  log.call_id = 7;
  std::strcpy(log.name, "Alice Example");
  std::strcpy(log.number, "0212345678");
  log.time = 0x01020304;
  log.last = 1;
  ind(rec(q_cm_encode_ind_call_log, log));
  ASSERT_EQ(g_posts.size(), 1u);
  EXPECT_EQ(posted()[0], "call-pb 0 88");
  std::vector<uint8_t> want(88, 0);
  // the message's words are in the host's order (q_app_clog_msg_encode)
  auto put = [&](int at, uint32_t v) { std::memcpy(&want[at], &v, 4); };
  put(0, 0);
  // The word at 4 is 1 for a new call and 0 for the end record further down; the call id at 64 is
  // the same in both and ties them together.
  put(4, 1);
  put(8, 0x01020304);
  std::memcpy(&want[12], "Alice Example", 13);
  std::memcpy(&want[32], "0212345678", 10);
  put(64, 7);
  // The last flag sits alone at offset 84; the bytes after it stay zero.
  want[84] = 1;
  EXPECT_EQ(g_posts[0].data, want);
  EXPECT_STREQ(app->call_number, "0212345678");
  // 0 after an ordinary call is logged, 1 after a conference has started.
  EXPECT_EQ(q_app_cm_ind_log_where(), 0);

  g_posts.clear();
  // Given a text first, so that the end record's clearing of it is visible.
  std::strcpy(app->lcd_text, "talking");
  // Call 7 again, with reason 1 and the end time. The reason appears at offset 68 and is the one
  // counted as missed.
  ind(rec(q_cm_encode_ind_call_disconnect, QCmIndCallDisconnect{7, 1, 0x0A0B0C0D}));
  ASSERT_EQ(g_posts.size(), 1u);
  std::vector<uint8_t> end(88, 0);
  // The buffer is cleared by assignment because the helper writes into this one; leftovers of the
  // name and number would otherwise spoil the comparison.
  want = end;
  put(0, 0);
  put(4, 0);
  put(8, 0x0A0B0C0D);
  put(64, 7);
  put(68, 1);
  EXPECT_EQ(g_posts[0].data, want);
  EXPECT_STREQ(app->call_number, "");
  EXPECT_STREQ(app->lcd_text, "");
  EXPECT_EQ(q_app_idle_popup_view().call_cnt, 1) << "a missed call counts for the idle pop-up";
  EXPECT_EQ(get_abs_call_status(), 1);
}

// The same kind of disconnect that raises the count after an ordinary call leaves it at 0 here,
// because the conference start has moved the log's place to 1.
TEST_F(Dispatcher, AMissedCallWhileAConferenceIsLoggedIsNotCounted) {
  ind(sized(Q_KV_CM_IND_CONF_START));
  EXPECT_EQ(q_app_cm_ind_log_where(), 1);
  ind(rec(q_cm_encode_ind_call_disconnect, QCmIndCallDisconnect{7, 1, 5}));
  EXPECT_EQ(q_app_idle_popup_view().call_cnt, 0);
  EXPECT_EQ(get_abs_call_status(), 0);
}

TEST_F(Dispatcher, CallLogTextsAreCutWithinTheirFields) {
  std::vector<uint8_t> m = sized(Q_KV_CM_IND_CALL_LOG);
  // name and number fields without any NUL
  for (int i = 12; i < 52; ++i) m[i] = 'x';
  ind(m);
  ASSERT_EQ(g_posts.size(), 1u);
  // The message's name field covers offsets 12 to 31 and its number field 32 to 63, so these two
  // are the last bytes of each and must be NUL even when the source has none.
  EXPECT_EQ(g_posts[0].data[31], 0) << "the name ends within its 20 bytes";
  EXPECT_EQ(g_posts[0].data[63], 0) << "the number ends within its 32 bytes";
  // Also shows that the stored number is terminated, since an unterminated copy could run on past
  // the array.
  EXPECT_LT(std::strlen(app->call_number), sizeof app->call_number);
}

// ---------------------------------------------------------------- the displays

class Display : public Dispatcher {
 protected:
  // Adds the display's text boxes to the call window, one below the other at steps of 30 pixels.
  // The tests read the labels back from them.
  void SetUp() override {
    Dispatcher::SetUp();
    app->call_win->begin();
    for (int i = 0; i < Q_APP_LCD_LINES; ++i) app->lcd_box[i] = new Zn_Box(0, 30 * i, 320, 30);
    app->call_win->end();
  }
  void TearDown() override {
    // The handle gives up its pointers before the base class takes the shell down, so it does not
    // refer to boxes deleted with their window.
    for (auto*& b : app->lcd_box) b = nullptr;   // the call window owns them
    Dispatcher::TearDown();
  }
  // A box without text can have a null label, which must not be passed to a string's constructor.
  std::string line(int i) { return app->lcd_box[i]->label() ? app->lcd_box[i]->label() : ""; }
};

struct BigCase {
  const char* text;
  // Sent in the record's done field; 1 selects the hidden form.
  int hide;
  int per_line;
  const char* lines[4];   // boxes 2..5
  int y2, h;               // box 2's y and the boxes' height
};

TEST_F(Display, TheLargeDisplaySplitsItsTextByItsLength) {
  const BigCase cases[] = {
      {"123456", 0, 6, {"123456", "", "", ""}, 12, 84},
      {"12345678901234567890", 0, 8, {"12345678", "90123456", "7890", ""}, 5, 61},
      {"123456789012345678901234567890", 0, 10, {"1234567890", "1234567890", "1234567890", ""}, 4, 45},
      {"hello world", 1, 11, {"", "", "2001", "hello world"}, 4, 45},
  };
  for (const BigCase& c : cases) {
    // Set again for each row, because the hidden form shows the number together with the text.
    std::strcpy(app->call_number, "2001");
    QCmIndBigLcd r;
    std::strcpy(r.digits, c.text);
    r.done = (uint32_t)c.hide;
    ind(rec(q_cm_encode_ind_big_lcd, r));
    EXPECT_EQ(q_app_cm_ind_max_char_in_line(), c.per_line) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line(i + 2), c.lines[i]) << c.text << " line " << i + 2;
    EXPECT_EQ(app->lcd_box[2]->y(), c.y2) << c.text;
    EXPECT_EQ(app->lcd_box[2]->h(), c.h) << c.text;
  }
  // the hidden form: the end of the text on line 5, right-aligned
  EXPECT_EQ(app->lcd_box[5]->align(), (Fl_Align)24);
}

// The two lines are stored in the handle while the call window is not yet chosen; switching to it
// has to copy them into the boxes and show them.
TEST_F(Display, TheCallWindowShowsThePbxsTwoLinesWhenItComesUp) {
  q_app_cm_ind_init();
  std::strcpy(app->lcd_line[0], "2001");
  std::strcpy(app->lcd_line[1], "Bob");
  app->registered = 1;
  q_app_change_window(app, Q_APP_STATE_CALL);
  pump();
  EXPECT_EQ(line(0), "2001");
  EXPECT_EQ(line(1), "Bob");
  EXPECT_TRUE(app->lcd_box[1]->visible());
}

TEST_F(Display, TheHiddenFormKeepsTheEndOfALongNumberAndText) {
  std::strcpy(app->call_number, "0212345678");
  QCmIndBigLcd r;
  std::strcpy(r.digits, "ABCDEFGHIJKLMNOP");
  r.done = 1;
  ind(rec(q_cm_encode_ind_big_lcd, r));
  // "0212345678ABCDEFGHIJKLMNOP": 26 characters, the last 22 shown
  EXPECT_EQ(line(5), "FGHIJKLMNOP");
  EXPECT_EQ(line(4), "345678ABCDE");
}

TEST_F(Display, TheSmallDisplayShowsBothLinesCutWithinTheirFields) {
  QCmIndLcd r;
  std::strcpy(r.line1, "Line one");
  // Fills the field except for its last byte, making the second line as long as the record
  // permits; the display keeps one byte of its own field for the NUL.
  std::memset(r.line2, 'y', sizeof r.line2 - 1);
  ind(rec(q_cm_encode_ind_lcd, r));
  EXPECT_EQ(line(0), "Line one");
  EXPECT_EQ(line(1).size(), (size_t)Q_APP_LCD_TEXT - 1);
  EXPECT_TRUE(app->lcd_box[0]->visible());
  // 24 characters a line take the small font
  ind(word(Q_KV_CM_IND_CHAR_PER_LINE, 24));
  EXPECT_EQ(app->lcd_box[0]->labelfont(), 21);
  // Returns to the wider characters and looks at the second box, so both lines are shown to follow
  // the setting.
  ind(word(Q_KV_CM_IND_CHAR_PER_LINE, 16));
  EXPECT_EQ(app->lcd_box[1]->labelfont(), 13);
}

// ---------------------------------------------------------------- ring volume

TEST_F(Dispatcher, TheRingVolumeRewritesTheSynthesizerTableAndSkipsLevelsOutOfRange) {
  QCmIndRingVolume rv;
  // Level i goes to table entry i + 1, and an accepted level n takes the original table's entry n
  // + 1: the level 5 at index 2 sets entry 3 to original entry 6. Levels 0 to 11 are accepted, and
  // both ends of that range are in the list.
  const uint8_t levels[8] = {0, 1, 5, 11, 12, 255, 3, 10};
  std::memcpy(rv.level, levels, 8);
  uint8_t before[9];
  std::memcpy(before, cnv_vol8_table, 9);
  ind(rec(q_cm_encode_ind_ring_volume, rv));
  // Entry 0 has no level of its own and keeps its value.
  EXPECT_EQ(cnv_vol8_table[0], before[0]);
  EXPECT_EQ(cnv_vol8_table[1], org_vol12_table[1]);
  EXPECT_EQ(cnv_vol8_table[2], org_vol12_table[2]);
  EXPECT_EQ(cnv_vol8_table[3], org_vol12_table[6]);
  EXPECT_EQ(cnv_vol8_table[4], org_vol12_table[12]);
  EXPECT_EQ(cnv_vol8_table[5], before[5]) << "12 is out of range";
  EXPECT_EQ(cnv_vol8_table[6], before[6]) << "255 is out of range";
  EXPECT_EQ(cnv_vol8_table[7], org_vol12_table[4]);
  EXPECT_EQ(cnv_vol8_table[8], org_vol12_table[11]);
  // The table is shared by the process, so the eight entries that can change are put back.
  for (int i = 1; i <= 8; ++i) pm_set_vol8_entry(i, before[i]);
}

}  // namespace

namespace {

// Walks the toolkit's list of shown windows and counts the visible application dialogs, passing
// over the shell's own windows by their type.
int dialogs_up() {
  int n = 0;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (dynamic_cast<Zn_App_Dialog_Base*>(w) && w->visible()) ++n;
  return n;
}

// The count must stay at 1 through three notices in a row, which shows that each new one takes
// away the one before.
TEST_F(Dispatcher, UpgradeNoticesReplaceEachOtherAndTheFinishedOneClosesAfterTwoSeconds) {
  auto upgrade = [](uint32_t kind, const char* text) {
    QCmIndUpgrade u;
    u.kind = kind;
    std::strcpy(u.text, text);
    return rec(q_cm_encode_ind_upgrade, u);
  };
  ind(upgrade(1, "Downloading..."));
  pump();
  EXPECT_EQ(dialogs_up(), 1);
  ind(upgrade(3, "Upgrade failed"));
  pump();
  EXPECT_EQ(dialogs_up(), 1) << "the open notice is replaced";
  ind(upgrade(2, "Upgrade done"));
  pump();
  EXPECT_EQ(dialogs_up(), 1);
  // Three seconds in steps of 100 ms, beyond the two-second delay. Pumping after each step lets
  // the toolkit act on the closing as the clock moves.
  for (int i = 0; i < 30; ++i) {
    advance_ms(100);
    pump();
  }
  EXPECT_EQ(dialogs_up(), 0) << "the finished upgrade's notice closes by itself";
  // A kind without a notice opens nothing.
  ind(upgrade(7, "no such kind"));
  pump();
  EXPECT_EQ(dialogs_up(), 0);
}

TEST_F(Dispatcher, ExtensionLoginReasonsAskToContinueOnlyForTheirFiveReasons) {
  // Values that must not ask: 16, which lies between the asking reasons 15 and 18 used in these
  // tests, and both ends of a byte.
  for (int reason : {16, 0, 255}) {
    ind(word(Q_KV_CM_IND_HOTDESK_IND, (uint32_t)reason));
    pump();
    EXPECT_EQ(dialogs_up(), 0) << reason;
  }
  ind(word(Q_KV_CM_IND_HOTDESK_IND, 15));
  pump();
  EXPECT_EQ(dialogs_up(), 1);
  // the question stays until answered: closed here
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (auto* d = dynamic_cast<Zn_App_Dialog_Base*>(w)) {
      d->destroy();
      // The walk stops here because the window it would continue from has just been destroyed.
      break;
    }
  pump();
}

TEST_F(Dispatcher, YesToTheExtensionLoginQuestionRegistersAgainByForce) {
  requests();
  ind(word(Q_KV_CM_IND_HOTDESK_IND, 18));
  pump();
  Zn_App_Dialog* d = nullptr;
  // Stops at the first dialog of the type that has the button callback; the base type used for
  // counting is not enough here.
  for (Fl_Window* w = Fl::first_window(); w && !d; w = Fl::next_window(w)) d = dynamic_cast<Zn_App_Dialog*>(w);
  ASSERT_NE(d, nullptr);
  d->btn_callback(0);   // "Yes"
  pump();
  bool forced = false;
  // Other requests may be sent along with it, so one match anywhere in the list is enough.
  for (const Req& r : requests()) forced |= r.id == Q_KV_CM_REQ_REGIST_FORCED;
  EXPECT_TRUE(forced);
  EXPECT_EQ(q_app_regist_view().address_shown, 1) << "the registering window is up";
  Fl_Window* w = wm_get_current_window();
  ASSERT_NE(w, nullptr);
  // Leaves the registering window before the fixture is taken down.
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
}

}  // namespace
