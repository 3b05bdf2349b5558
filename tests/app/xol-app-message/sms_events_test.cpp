// The short-message events on "call-sms": receptions into the received box
// up to and past full with the fill-level warning, the unread count and the
// new-message icon; clear and cancel by slot, each echoed once as a clear
// request; the sent and cancelled results; the box upload; the send
// sequence with the PBX's answer or refusal. The boxes' files are compared
// byte for byte with the records expected.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "support/app_screen_world.h"
#include "support/lcd_snapshot.h"

namespace {
// Feeds encoded short-message records to the message handler and checks what it leaves behind.
// Records are posted under the name "call-sms", and two receivers registered as "sms-call" and
// "idle-win" note the handler's requests in g_posted and g_icon. The tests compare those globals
// with the stored boxes, the unread count in setup_ and the warning text. Many checks directly
// follow a post, so they need the handler to have run by the time the post returns. The fixture
// resets the message modules around each test, because state would otherwise carry over.
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }

// One request as the "sms-call" receiver got it. The bytes are a copy, so a test can decode them
// after the sender's buffer is gone; for 'all\0' they stay empty and only the list counts are
// filled.
struct Posted {
  uint32_t command;
  std::vector<uint8_t> bytes;
  int lists[3];   // 'all\0': records in the received, sent and saved lists (-1: none)
};
std::vector<Posted> g_posted;
// -1 means that no icon command has come since SetUp, which keeps it apart from 0, the icon
// switched off.
int g_icon = -1;

// Frees the records during the walk but the nodes only afterwards, because the loop still reads
// x->next from them. A null list gives -1, so it cannot be confused with a count.
int count_and_free(tagQDlist* l) {
  if (!l) return -1;
  int n = 0;
  for (tagQDlist* x = l; x; x = x->next, ++n) q_free(x->data);
  q_dlist_free_all(l);
  return n;
}

// The call window's receiver, as the call manager sees it.
int32_t sms_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  Posted p{command, {}, {-1, -1, -1}};
  if (command == C('a', 'l', 'l', 0)) {
    auto* b = static_cast<QAppSmsBoxRequest*>(payload);
    // Counting uses the lists up: the receiver has to free them, and the pointers in the request
    // must not be followed afterwards.
    p.lists[0] = count_and_free(b->received);
    p.lists[1] = count_and_free(b->sent);
    p.lists[2] = count_and_free(b->saved);
  } else if (payload && length > 0) {
    p.bytes.assign(static_cast<uint8_t*>(payload), static_cast<uint8_t*>(payload) + length);
  }
  g_posted.push_back(p);
  return 0;
}
int32_t idle_win(intptr_t, intptr_t, uint32_t command, void* payload, int32_t) {
  // The payload pointer is itself the number, not an address. With 0x901 the upper part is 9, the
  // icon watched here, and the low byte sets g_icon to 1.
  int v = (int)(intptr_t)payload;
  if (command == C('s', 'w', 'i', 'c') && (v >> 8) == 9) g_icon = v & 0xFF;
  return 0;
}

// The record starts zeroed, so copying at most 8 and 80 characters leaves a terminator even when
// the text fills its limit. The time follows the number, 1007 for message 7, so records also
// differ there in the byte comparison.
_QSmsRx rx(uint32_t no, const char* tel, const char* text, uint8_t state = 1, uint8_t slot = 0) {
  _QSmsRx r{};
  r.header.state = state;
  r.header.sms_no = no;
  std::strncpy(r.header.tel_number, tel, 8);
  r.header.time = 1000 + no;
  r.msg.id = slot;
  std::strncpy(r.msg.message, text, 80);
  return r;
}

// Builds the ten record places of a box file, oldest first, with unused places left zero. It takes
// at most ten records; an eleventh would make the body longer.
std::string image(const std::vector<_QSmsRx>& records) {
  std::string body(10 * Q_SMS_RX_SIZE, '\0');
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t m[Q_SMS_RX_SIZE];
    q_app_sms_rx_encode(&records[i], m);
    body.replace(i * Q_SMS_RX_SIZE, Q_SMS_RX_SIZE, reinterpret_cast<char*>(m), Q_SMS_RX_SIZE);
  }
  return body;
}

class SmsEvents : public AppScreenTest {
 protected:
  void SetUp() override {
    AppScreenTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it is tested here before
    // anything uses a half-built world.
    if (HasFatalFailure()) return;
    wm_icon_reset();
    sms_id_ = q_simplemsg_register("sms-call", sms_call, 0);
    idle_id_ = q_simplemsg_register("idle-win", idle_win, 0);
    g_posted.clear();
    g_icon = -1;
    // Comes last, so that both receivers are registered and their globals cleared before the
    // handler can post anything.
    boot();
  }
  void TearDown() override {
    q_simplemsg_unreigster(sms_id_, sms_call, 0);
    q_simplemsg_unreigster(idle_id_, idle_win, 0);
    q_app_sms_ind_power_on_reset();
    q_app_sms_power_on_reset();
    q_app_bossmsg_power_on_reset();
    q_app_boss_power_on_reset();
    AppScreenTest::TearDown();
  }
  // The start of the message side: the handler registered, the boxes loaded.
  void boot() {
    // Calling boot() again within a test acts as a restart: the modules lose their state in memory
    // while the box files stay and are loaded again.
    q_app_sms_ind_power_on_reset();
    q_app_sms_power_on_reset();
    q_app_sms_set_ind_register(_q_app_sms_ind_register);
    q_app_sms_fs_open();
  }
  static void post(uint32_t command, const _QSmsRx& r) {
    uint8_t m[Q_SMS_RX_SIZE];
    q_app_sms_rx_encode(&r, m);
    q_simplemsg_send_with_name(0, "call-sms", command, m, Q_SMS_RX_SIZE);
  }
  static void post_byte(uint32_t command, uint8_t b) { q_simplemsg_send_with_name(0, "call-sms", command, &b, 1); }
  std::string box_body(const char* name) const {
    std::string f = get(name);
    // The first 8 bytes precede the records and are dropped. A missing or shorter file gives an
    // empty string, which fails the comparison instead of making substr throw.
    return f.size() >= 8 ? f.substr(8) : "";
  }
  std::string get(const std::string& name) const {
    std::ifstream f(configs_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  static int len(int where) {
    int n = 0;
    q_app_sms_get_len(0, where, nullptr, &n);
    return n;
  }
  std::vector<uint32_t> commands() const {
    std::vector<uint32_t> out;
    for (auto& p : g_posted) out.push_back(p.command);
    return out;
  }
  QSimpleMsgId sms_id_ = Q_SIMPLEMSG_NO_ID, idle_id_ = Q_SIMPLEMSG_NO_ID;
};

TEST_F(SmsEvents, ReceptionsFillTheBoxWarnAtTheFillLevelAndTheEleventhIsShownNotStored) {
  struct Step {
    bool stored;
    const char* warning;   // "" none
  };
  // The free share is counted over ten places: after the sixth message 4 of 10 are left, hence
  // 40%. The first five give no warning, and the wording changes from 20% down.
  const Step steps[] = {
      {true, ""}, {true, ""}, {true, ""}, {true, ""}, {true, ""},
      {true, "Message stored (40% free)."},
      {true, "Message stored (30% free)."},
      {true, "The message box is almost full (20% free)."},
      {true, "The message box is almost full (10% free)."},
      {true, "The message box is almost full (0% free)."},
      {false, "The message box is full.\n\nFrom : 2011\nhello 11"},
  };
  std::vector<_QSmsRx> kept;
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i + 1);
    std::string text = "hello " + std::to_string(i + 1);
    // The sender is "20", a tens digit and a units digit: message 3 comes from 2003 and message 11
    // from 2011, the number quoted in the last warning.
    _QSmsRx r = rx((uint32_t)(i + 1), ("20" + std::to_string(i + 1 < 10 ? 0 : 1) + std::to_string((i + 1) % 10)).c_str(),
                   text.c_str());
    post(C('r', 'e', 'c', 'v'), r);
    pump();
    // Only stored messages are added, so the box length and the unread count are both expected to
    // stay at 10 when the eleventh arrives.
    if (steps[i].stored) kept.push_back(r);
    EXPECT_EQ(len(Q_SMS_DB_RX), (int)kept.size());
    EXPECT_EQ(std::string(q_app_sms_warning_text()), steps[i].warning);
    EXPECT_EQ(setup_.sms_count, kept.size());
    EXPECT_EQ(g_icon, 1);
    // what the user sees: the fill level, then the full box with the sender and the text
    if (i == 5 || i == 10) {
      pump(4);
      let_lcd_run();
      expect_lcd_snapshot(i == 5 ? "sms_warning_stored" : "sms_warning_full");
    }
  }
  EXPECT_EQ(box_body("kv-sms-rx.dat"), image(kept)) << "the box file holds the ten, oldest first";
  EXPECT_EQ(get("kv-sms-rx.dat").substr(0, 3), "SRv");
  // any key closes a warning; a restart recounts from the stored messages
  key(ZN_KEY_ESCAPE);
  EXPECT_EQ(std::string(q_app_sms_warning_text()), "");
  // Set to 0 by hand, so that the 10 expected below can only come from counting the stored
  // messages again.
  setup_.sms_count = 0;
  boot();
  _q_app_msg_set_top_icon();
  EXPECT_EQ(setup_.sms_count, 10u);
}

TEST_F(SmsEvents, InACallANewMessageRaisesTheCountButOpensNoDialogUntilTheBoxIsFull) {
  app->current_window = Q_APP_STATE_CALL;
  // Seven messages pass the 40% and 30% levels, which open a warning outside a call; here the
  // warning text must stay empty.
  for (int i = 1; i <= 7; ++i) post(C('r', 'e', 'c', 'v'), rx((uint32_t)i, "300", "in a call"));
  pump();
  EXPECT_EQ(setup_.sms_count, 7u);
  EXPECT_EQ(g_icon, 1);
  EXPECT_EQ(std::string(q_app_sms_warning_text()), "");
  // Messages 8 to 10 fill the box and the eleventh finds it full. That warning must appear even in
  // a call.
  for (int i = 8; i <= 11; ++i) post(C('r', 'e', 'c', 'v'), rx((uint32_t)i, "300", "in a call"));
  pump();
  EXPECT_EQ(len(Q_SMS_DB_RX), 10);
  EXPECT_NE(std::string(q_app_sms_warning_text()).find("The message box is full."), std::string::npos);
}

TEST_F(SmsEvents, ClearAndCancelDeleteByTheirSlotAndAreEchoedOnceAsAClear) {
  _QSmsRx unread = rx(1, "201", "unread"), read = rx(2, "202", "read", 0), sent = rx(5, "205", "sent", 0);
  _QSmsKeep saved{};
  saved.id = Q_SMS_NEW_ID;
  std::strcpy(saved.message, "saved text");
  struct Case {
    const char* what;
    uint32_t command;
    _QSmsRx payload;
    int rx, tx, keep;   // records left in each box
    uint32_t count;
  };
  _QSmsRx keep_slot = rx(0, "", "");   // the saved text's ID is the slot
  // Each case starts with two received, one sent and one saved record, one of them unread.
  // Deleting message 1 leaves 1, 1, 1 and a count of 0; deleting message 2, already read, leaves
  // the same boxes but a count of 1.
  const Case cases[] = {
      {"clear of an unread received message by slot 25", C('c', 'l', 'r', 0), rx(1, "201", "", 1, 25), 1, 1, 1, 0},
      {"clear of a read received message", C('c', 'l', 'r', 0), rx(2, "202", "", 1, 20), 1, 1, 1, 1},
      {"clear of a sent message by slot 12", C('c', 'l', 'r', 0), rx(5, "205", "", 1, 12), 2, 0, 1, 1},
      {"clear of the saved text by its ID", C('c', 'l', 'r', 0), keep_slot, 2, 1, 0, 1},
      {"a cancel withdraws a received message, never a saved text", C('c', 'n', 'c', 'l'), rx(1, "201", ""), 1, 1, 1, 0},
      {"a clear of a message not stored deletes nothing", C('c', 'l', 'r', 0), rx(99, "299", "", 1, 21), 2, 1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The boxes are rebuilt for every case, so no deletion carries over into the next.
    q_app_sms_delete_all(Q_SMS_DB_RX);
    q_app_sms_delete_all(Q_SMS_DB_TX);
    q_app_sms_delete_all(Q_SMS_DB_KEEP);
    q_app_sms_write(Q_SMS_DB_RX, &unread);
    q_app_sms_write(Q_SMS_DB_RX, &read);
    _sended_flag = 1;
    q_app_sms_write(Q_SMS_DB_TX, &sent);
    q_app_sms_write(Q_SMS_DB_KEEP, &saved);
    tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_KEEP, nullptr);
    _QSmsRx payload = k.payload;
    // Number 0 marks the saved-text case. Its slot cannot stand in the table, because the ID is
    // assigned only when the text is written.
    if (k.payload.header.sms_no == 0) payload.msg.id = static_cast<_QSmsKeep*>(l->data)->id;
    _q_app_mesg_doc_free_data(l);
    _q_app_get_new_msg_cnt(nullptr);
    // Cleared after the preparation, so that only requests caused by the event under test are
    // compared.
    g_posted.clear();
    post(k.command, payload);
    EXPECT_EQ(len(Q_SMS_DB_RX), k.rx);
    EXPECT_EQ(len(Q_SMS_DB_TX), k.tx);
    EXPECT_EQ(len(Q_SMS_DB_KEEP), k.keep);
    EXPECT_EQ(setup_.sms_count, k.count);
    EXPECT_EQ(g_icon, k.count ? 1 : 0);
    ASSERT_EQ(commands(), std::vector<uint32_t>{C('c', 'l', 'r', 0)}) << "one clear request, nothing more";
  }
}

TEST_F(SmsEvents, SentResultsFillTheSentBoxAndACancelledResultMarksItOnce) {
  // The slots run from 11 to 19, then 10, and the eleventh message comes back to 11; it must not
  // raise the count.
  for (uint32_t i = 1; i <= 11; ++i) post(C('s', 'd', 'e', 'd'), rx(i, "401", "sent text", 0, (uint8_t)(10 + i % 10)));
  EXPECT_EQ(len(Q_SMS_DB_TX), 10) << "the eleventh is dropped";
  // The result names message 3 by its number alone. Its state byte is 1 while the stored record is
  // marked 2, so the mark is not a copy of the payload.
  _QSmsRx c = rx(3, "", "");
  c.header.state = 1;   // the PBX's result byte
  post(C('c', 'n', 'e', 'd'), c);
  std::string after_once = get("kv-sms-tx.dat");
  post(C('c', 'n', 'e', 'd'), c);
  EXPECT_EQ(get("kv-sms-tx.dat"), after_once) << "a record already cancelled is skipped";
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  int cancelled = 0;
  for (tagQDlist* n = l; n; n = n->next) {
    const _QSmsRx* r = static_cast<const _QSmsRx*>(n->data);
    if (r->header.state == 2) {
      ++cancelled;
      EXPECT_EQ(r->header.sms_no, 3u);
      EXPECT_STREQ(r->msg.message, "sent text") << "the text stays";
    }
  }
  _q_app_mesg_doc_free_data(l);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(SmsEvents, TheBoxUploadPostsTheListsItsBoxCodeNames) {
  _QSmsRx a = rx(1, "1", "a"), b = rx(2, "2", "b");
  q_app_sms_write(Q_SMS_DB_RX, &a);
  q_app_sms_write(Q_SMS_DB_RX, &b);
  _QSmsKeep k{};
  k.id = Q_SMS_NEW_ID;
  std::strcpy(k.message, "k");
  q_app_sms_write(Q_SMS_DB_KEEP, &k);
  struct Case {
    uint8_t box;
    int rx, tx, keep;
  };
  // Each row is a box code and the expected list lengths, -1 for a null list. The sent box is
  // empty throughout, so its column is always -1, even for code 10.
  const Case cases[] = {{5, 2, -1, 1}, {20, 2, -1, -1}, {10, -1, -1, -1}, {0, -1, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.box));
    g_posted.clear();
    post_byte(C('a', 'l', 'l', 0), c.box);
    ASSERT_EQ(g_posted.size(), 1u);
    EXPECT_EQ(g_posted[0].lists[0], c.rx);
    EXPECT_EQ(g_posted[0].lists[1], c.tx);
    EXPECT_EQ(g_posted[0].lists[2], c.keep);
  }
  // an empty received box: three null lists
  q_app_sms_delete_all(Q_SMS_DB_RX);
  g_posted.clear();
  post_byte(C('a', 'l', 'l', 0), 20);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].lists[0], -1);
}

TEST_F(SmsEvents, AnOpenedMessageIsMarkedReadAndThePbxIsTold) {
  post(C('r', 'e', 'c', 'v'), rx(7, "501", "open me"));
  post(C('r', 'e', 'c', 'v'), rx(8, "502", "and me"));
  EXPECT_EQ(setup_.sms_count, 2u);
  g_posted.clear();
  // Number 7 alone identifies the message; the telephone number and text are empty. Message 8
  // stays unread, so the count falls from 2 to 1.
  post(C('o', 'p', 'e', 'n'), rx(7, "", ""));
  EXPECT_EQ(setup_.sms_count, 1u);
  ASSERT_EQ(commands(), std::vector<uint32_t>{C('o', 'p', 'e', 'n')});
  _QSmsRx told{};
  q_app_sms_rx_decode(g_posted[0].bytes.data(), &told);
  EXPECT_EQ(told.header.sms_no, 7u);
  post(C('o', 'p', 'e', 'n'), rx(7, "", ""));
  EXPECT_EQ(setup_.sms_count, 1u) << "a message read already changes nothing";
}

TEST_F(SmsEvents, ASendIsPostedAndItsAnswerDecidesWhatTheUserIsAsked) {
  _QSmsRx out = rx(0, "601", "to the PBX", 0);
  // refused by the PBX: nothing is kept
  q_app_sms_send_ind(&out);
  ASSERT_EQ(commands(), std::vector<uint32_t>{C('s', 'e', 'n', 'd')});
  _QSmsRx sent{};
  q_app_sms_rx_decode(g_posted[0].bytes.data(), &sent);
  EXPECT_STREQ(sent.header.tel_number, "601");
  EXPECT_STREQ(sent.msg.message, "to the PBX");
  // 0xFFFFFFFF in the number field is the refusal; an accepted message gets its real number there,
  // such as 42 below.
  post(C('s', 'e', 'n', 'd'), rx(0xFFFFFFFFu, "601", "", 0));
  advance_ms(2100);
  pump(4);
  EXPECT_EQ(q_app_sms_tx_pending(), 0);
  EXPECT_EQ(len(Q_SMS_DB_TX), 0);
  // no answer within the 2 s: the same
  q_app_sms_send_ind(&out);
  advance_ms(2100);
  pump(4);
  EXPECT_EQ(len(Q_SMS_DB_TX), 0);
  // answered: the user is asked whether to keep it; yes stores it with its text
  q_app_sms_send_ind(&out);
  // The answer carries no text, so the text found in the sent box later must come from the record
  // handed to the send.
  post(C('s', 'e', 'n', 'd'), rx(42, "601", "", 0));
  EXPECT_EQ(q_app_sms_tx_pending(), 1);
  advance_ms(2100);
  pump(4);
  // The 2 s limit has passed again, but once answered the send stays pending until the user
  // decides.
  EXPECT_EQ(q_app_sms_tx_pending(), 1) << "the question is up";
  key(ZN_KEY_LEFT);
  key(ZN_KEY_ENTER);
  advance_ms(2100);
  pump(4);
  EXPECT_EQ(q_app_sms_tx_pending(), 0);
  ASSERT_EQ(len(Q_SMS_DB_TX), 1);
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  const _QSmsRx* r = static_cast<const _QSmsRx*>(l->data);
  EXPECT_EQ(r->header.sms_no, 42u);
  EXPECT_STREQ(r->msg.message, "to the PBX");
  _q_app_mesg_doc_free_data(l);
}

TEST_F(SmsEvents, BadPayloadsAreRefusedWithoutTouchingTheBoxes) {
  // The callback is called directly to see its result: -1 for a null payload, 0 for one that is
  // too short or has an unknown command.
  EXPECT_EQ(_q_app_sms_cb(0, 0, C('r', 'e', 'c', 'v'), nullptr, 108), -1);
  uint8_t shorty[20] = {1};
  EXPECT_EQ(_q_app_sms_cb(0, 0, C('r', 'e', 'c', 'v'), shorty, sizeof shorty), 0);
  uint8_t m[Q_SMS_RX_SIZE];
  _QSmsRx r = rx(9, "7", "x");
  q_app_sms_rx_encode(&r, m);
  EXPECT_EQ(_q_app_sms_cb(0, 0, C('z', 'z', 'z', 'z'), m, sizeof m), 0);
  // texts that fill their fields are cut within them
  std::memset(m + 8, '9', 9);
  std::memset(m + 25, 'a', 81);
  EXPECT_EQ(_q_app_sms_cb(0, 0, C('r', 'e', 'c', 'v'), m, sizeof m), 0);
  tagQDlist* l = q_app_sms_read(0, Q_SMS_DB_RX, nullptr);
  ASSERT_NE(l, nullptr);
  const _QSmsRx* s = static_cast<const _QSmsRx*>(l->data);
  EXPECT_EQ(std::strlen(s->header.tel_number), 8u);
  EXPECT_EQ(std::strlen(s->msg.message), 80u);
  _q_app_mesg_doc_free_data(l);
  // The single record is the last one sent, which shows that the three calls before it stored
  // nothing.
  EXPECT_EQ(len(Q_SMS_DB_RX), 1);
}

}  // namespace
