// Text messages and short messages both ways, in both protocol families:
// the PBX's messages reach the application double as indications with their
// payloads (texts cut within their fields, nothing read past a short
// message); the requests give their WIDE messages, including the upload of
// the message boxes and the freeing of their lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "support/app_double.h"
#include "support/cm_world.h"
#include "request_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a fixed-width field without a terminator: a longer text is cut at size, a shorter one is
// filled on the right. text("HELLO", 16) gives the five letters and 11 blanks.
Bytes text(const std::string& t, size_t size, uint8_t pad = ' ') {
  Bytes v(size, pad);
  std::memcpy(v.data(), t.data(), std::min(t.size(), size));
  return v;
}
// Joins the fields in the order given, with no gaps, so a message's offsets follow from the sizes
// of its parts.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
Bytes be32(uint32_t v) { return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v}; }
// Telephone numbers travel as two digits to a byte, high half first, with F in the unused halves.
const Bytes kTel = {0x40, 0x21, 0xFF, 0xFF};  // 4021
QCmSmsRx sms(const Bytes& i) { return AppDouble::ind(i, q_cm_decode_ind_sms).rx; }

class Sms : public RequestWorld {
 public:
  void SetUp() override {
    RequestWorld::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // registration below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    phone_start_first_send = 1;
    registered(Q_CM_PROTOCOL_KP);
  }
};

// Each block sends one message by its sid and expects exactly one indication, whose id and decoded
// payload are then checked. The blocks share one registered telephone, so a leftover indication
// from one block would upset the count in the next.
TEST_F(Sms, ThePbxsMessagesReachTheApplications) {
  auto i = from(0x23, cat({kTel, text("HELLO", 16)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_TEXT_RECV);
  QCmIndTextRecv t = AppDouble::ind(i[0], q_cm_decode_ind_text_recv);
  EXPECT_STREQ(t.number, "4021");
  EXPECT_STREQ(t.text, "HELLO           ") << "the 16 bytes as received";

  i = from(0x24, {1});
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::value(i[0]), 1u);
  // A value other than 1 can be refused: 2 gives no indication, and the handler's result is the
  // only sign that the message was read.
  EXPECT_TRUE(from(0x24, {2}).empty());
  EXPECT_EQ(q_cm_recv_stats().last_handler_result, 224);

  // The fields are 2 + 4 + 4 + 80 + 6 = 96 bytes, which puts the text at offset 10. The state is
  // expected to be 1 although the first two bytes are 0, so it is not copied from them. Unlike the
  // 0x23 text above, this one loses its trailing blanks.
  i = from(0x25, cat({Bytes{0, 0}, be32(77), kTel, text("SEE YOU AT NOON", 80), Bytes(6, 0)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_RECV);
  EXPECT_EQ(sms(i[0]).state, 1);
  EXPECT_EQ(sms(i[0]).number, 77u);
  EXPECT_STREQ(sms(i[0]).tel, "4021");
  EXPECT_STREQ(sms(i[0]).text, "SEE YOU AT NOON");

  i = from(0x25, cat({Bytes{0, 0}, be32(78), kTel, text("", 80), Bytes(6, 0)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_STREQ(sms(i[0]).text, "") << "80 blanks are an empty text";

  i = from(0x26, cat({be32(79), kTel}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_SEND);
  EXPECT_EQ(sms(i[0]).number, 79u);

  i = from(0x27, be32(80));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_OPEN);
  EXPECT_EQ(sms(i[0]).number, 80u);

  i = from(0x28, cat({be32(81), Bytes{9}}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(sms(i[0]).number, 81u);
  EXPECT_EQ(sms(i[0]).id, 9);
  i = from(0x28, {0});  // a clear that carries almost nothing: its fields read as zero
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(sms(i[0]).number, 0u);

  // One index byte and nine zeros put the text at offset 10, the same place as in message 0x25.
  i = from(0x29, cat({Bytes{3}, Bytes(9, 0), text("KEPT TEXT", 80), Bytes(6, 0)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_TEXT);
  QCmSmsKeep k = AppDouble::ind(i[0], q_cm_decode_ind_sms_text);
  EXPECT_EQ(k.index, 3);
  EXPECT_STREQ(k.text, "KEPT TEXT");

  i = from(0x2A, {20});
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::value(i[0]), 20u);

  // With the class and sid bytes these 12 bytes make 14, the length named in the refusal table
  // below.
  i = from(0x32, cat({be32(82), kTel, Bytes(4, 0)}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_CANCEL);
  EXPECT_STREQ(sms(i[0]).tel, "4021");

  // The last six bytes are a plain binary date: year from 2000, month from 1, day, hour, minute,
  // and a zero. So 26, 12, 24, 9, 30 is 24 December 2026, 09:30.
  i = from(0x40, cat({Bytes{5, 0}, be32(83), kTel, text("SENT ONE", 80), Bytes{26, 12, 24, 9, 30, 0}}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_SENDED);
  EXPECT_EQ(sms(i[0]).id, 5);
  QTm tm{};
  uint32_t when = sms(i[0]).time;
  // The time is turned back into local fields before it is compared, so the expectation does not
  // depend on the time zone of the machine. Year 126 counts from 1900 and month 11 counts from 0.
  q_os_localtime(&when, &tm);
  EXPECT_EQ(tm.tm_year, 126);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 24);
  EXPECT_EQ(tm.tm_hour, 9);
  EXPECT_EQ(tm.tm_min, 30);
  EXPECT_STREQ(sms(i[0]).text, "SENT ONE");

  i = from(0x42, cat({be32(84), kTel, Bytes{1, 0}}));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(AppDouble::id_of(i[0]), Q_KV_CM_IND_SMS_CANCELED);
  EXPECT_EQ(sms(i[0]).state, 1);
  EXPECT_EQ(sms(i[0]).number, 84u);
}

// A refused message must leave no indication, so the reason is read from the handler's last
// result: 1000 in the rows without registration, the length error in the rows whose data is too
// short.
TEST_F(Sms, RefusalsSendNoIndication) {
  struct Case { const char* what; uint8_t sid; Bytes data; bool registered; int result; };
  const Case kCases[] = {
      {"a text while unregistered", 0x23, cat({kTel, text("X", 16)}), false, 1000},
      {"a short text", 0x23, cat({kTel, text("X", 10)}), true, Q_CM_ERR_LENGTH},
      {"a short message shorter than 98", 0x25, Bytes(60, 0), true, Q_CM_ERR_LENGTH},
      {"a cancel shorter than 14", 0x32, be32(1), true, Q_CM_ERR_LENGTH},
      {"a box request while unregistered", 0x2A, {0}, false, 1000},
  };
  for (const Case& c : kCases) {
    // Set for each row, because the row before may have left the telephone unregistered.
    q_cm_set_state(cm, c.registered ? Q_CM_STATE_IDLE : Q_CM_STATE_UNREGISTER);
    EXPECT_TRUE(from(c.sid, c.data).empty()) << c.what;
    EXPECT_EQ(q_cm_recv_stats().last_handler_result, c.result) << c.what;
  }
}

// A _QSmsRx record as the applications fill it.
QCmSmsRx rx(uint8_t state, uint32_t number, const char* tel, const std::string& msg, uint32_t time) {
  QCmSmsRx r;
  r.state = state;
  r.number = number;
  // snprintf cuts at the field's size and still writes the terminator, so an overlong number or
  // text cannot run into the next field.
  std::snprintf(r.tel, sizeof r.tel, "%s", tel);
  std::snprintf(r.text, sizeof r.text, "%s", msg.c_str());
  r.time = time;
  return r;
}
// Gives the record in its encoded form, always Q_CM_SMS_RX_SIZE bytes, as the lists of the box
// upload hold it.
Bytes rx_bytes(const QCmSmsRx& r) {
  Bytes b(Q_CM_SMS_RX_SIZE);
  q_cm_encode_sms_rx(r, b.data(), b.size());
  return b;
}
// A short-message request carrying the record.
Bytes sms_req(uint32_t id, const QCmSmsRx& r) { return AppDouble::req(QCmReqSms{id, r}, q_cm_encode_req_sms); }

// Every request is made in both families. An empty answer from ask means that the request led to
// no WIDE message, which is the expected result for a bad text number, for no chosen partner and
// for a clear.
TEST_F(Sms, TheRequestsGiveTheirWideMessages) {
  for (int family : {Q_CM_PROTOCOL_KP, Q_CM_PROTOCOL_IAP}) {
    SCOPED_TRACE(family == Q_CM_PROTOCOL_KP ? "KP" : "IAP");
    registered(family);
    // The class byte of the short-message requests checked against it depends on the family,
    // whereas the text messages use 0x27 in both.
    uint8_t cls = family == Q_CM_PROTOCOL_KP ? 0x29 : 0x27;
    // Each stored text takes 17 bytes, 16 characters and the terminator. The WIDE message packs
    // the ten texts without terminators, so it is 12 + 10 * 16 = 172 bytes long.
    for (int k = 0; k < 10; ++k) std::snprintf((char*)cm->text_msg + 17 * k, 17, "TEXT %d", k);
    auto got = ask(Q_KV_CM_REQ_TEXT_MSG, {});
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 172u);
    EXPECT_EQ(hex({got[0].begin() + 10, got[0].begin() + 12}), "27 16");
    // Text 9 starts at 12 + 16 * 9 = 156 and ends with the message at 172, filled up with blanks.
    EXPECT_EQ(std::string(got[0].begin() + 12 + 16 * 9, got[0].begin() + 28 + 16 * 9), "TEXT 9          ");

    // the text goes to each partner the applications chose
    std::strcpy(cm->exec_secr.partner_tel[1], "302");
    std::strcpy(cm->exec_secr.partner_tel[3], "304");
    uint32_t on = 1;
    std::memset(cm->exec_secr.reserved, 0, sizeof cm->exec_secr.reserved);
    // The reserved bytes are used as 4-byte flags, one for each partner: offset 4 belongs to
    // partner 1 and offset 12 to partner 3. With both set, one request gives two messages, to 302
    // and then to 304.
    std::memcpy(cm->exec_secr.reserved + 4, &on, 4);
    std::memcpy(cm->exec_secr.reserved + 12, &on, 4);
    auto text_send = [](uint32_t n) { return AppDouble::req(QCmReqWord{Q_KV_CM_REQ_TEXT_SEND, n}, q_cm_encode_req_word); };
    got = ask(text_send(2));
    ASSERT_EQ(got.size(), 2u);
    // After class and sid come the partner's packed number, the text number 2 and a zero.
    EXPECT_EQ(hex({got[0].begin() + 10, got[0].end()}), "27 17 30 2F FF FF 02 00");
    EXPECT_EQ(hex({got[1].begin() + 12, got[1].begin() + 16}), "30 4F FF FF");
    EXPECT_TRUE(ask(text_send(10)).empty()) << "text number 10 does not exist";
    // With the flags cleared the same request has no addressee, although the partner numbers are
    // still stored.
    std::memset(cm->exec_secr.reserved, 0, sizeof cm->exec_secr.reserved);
    EXPECT_TRUE(ask(text_send(2)).empty()) << "no partner chosen";

    got = ask(Q_KV_CM_REQ_TEXT_STOP, {});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hex({got[0].begin() + 10, got[0].end()}), "27 20 00 00");

    // Exactly 80 characters fill bytes 22 to 101, which shows that the last character is not lost
    // to a terminator.
    std::string eighty(80, 'x');
    got = ask(sms_req(Q_KV_CM_REQ_SMS_SEND, rx(0, 0, "4021", eighty, 0)));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 108u);
    EXPECT_EQ(hex({got[0].begin() + 18, got[0].begin() + 22}), "40 21 FF FF");
    EXPECT_EQ(std::string(got[0].begin() + 22, got[0].begin() + 102), eighty);
    // Nine digits do not fit the four packed bytes, so the 9 is dropped and no F filler remains.
    got = ask(sms_req(Q_KV_CM_REQ_SMS_SEND, rx(0, 0, "123456789", "HI", 0)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hex({got[0].begin() + 18, got[0].begin() + 22}), "12 34 56 78") << "eight digits at most";
    EXPECT_EQ(std::string(got[0].begin() + 22, got[0].begin() + 102), "HI" + std::string(78, ' '));

    // The number leaves with its highest byte first, so 0x01020304 must appear as 1, 2, 3, 4.
    got = ask(sms_req(Q_KV_CM_REQ_SMS_OPEN, rx(0, 0x01020304, "", "", 0)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hex({got[0].begin() + 10, got[0].end()}), hex({cls, 0x19, 1, 2, 3, 4}));

    EXPECT_TRUE(ask(sms_req(Q_KV_CM_REQ_SMS_CLEAR, rx(0, 5, "4021", "", 0))).empty()) << "a clear goes nowhere";

    got = ask(sms_req(Q_KV_CM_REQ_SMS_CANCEL, rx(0, 6, "4021", "", 0)));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 24u);
    EXPECT_EQ(hex({got[0].begin() + 10, got[0].begin() + 20}), hex({cls, 0x1F, 0, 0, 0, 6, 0x40, 0x21, 0xFF, 0xFF}));
  }
}

// Each record is copied into a q_malloc block of its own, because the request's receiver frees the
// list together with its records. An empty input gives a null list.
tagQDlist* records(const std::vector<Bytes>& rs) {
  tagQDlist* l = nullptr;
  for (auto& r : rs) {
    void* copy = q_malloc(r.size());
    std::memcpy(copy, r.data(), r.size());
    l = q_dlist_append(l, copy);
  }
  return l;
}

// The request carries the three list pointers themselves. After ask the lists belong to the
// receiver and must not be used again or freed here.
Bytes box(tagQDlist* received, tagQDlist* sent, tagQDlist* saved) {
  return AppDouble::req(QCmReqSmsBox{received, sent, saved}, q_cm_encode_req_sms_box);
}

// The upload sends one message for each record and closes with a marker. One saved text and three
// sent messages therefore give 1 + 3 + 1 = 5, with the saved text first.
TEST_F(Sms, TheBoxUploadCountsDownAndEndsWithTheMarker) {
  QCmSmsKeep k;
  k.index = 4;
  std::strcpy(k.text, "SAVED");
  Bytes keep(Q_CM_SMS_KEEP_SIZE);
  q_cm_encode_sms_keep(k, keep.data(), keep.size());
  tagQDlist* saved = records({keep});
  tagQDlist* sent = records({rx_bytes(rx(1, 11, "301", "ONE", 0)), rx_bytes(rx(2, 12, "302", "TWO", 0)),
                             rx_bytes(rx(3, 13, "303", "THREE", 0))});
  auto got = ask(box(nullptr, sent, saved));
  ASSERT_EQ(got.size(), 5u);
  // the saved text, sequence 0
  EXPECT_EQ(hex({got[0].begin() + 10, got[0].begin() + 13}), "29 1B 04");
  // The last byte of the 108 is a sequence number that runs through the whole upload, across the
  // different boxes.
  EXPECT_EQ(got[0][107], 0);
  // the sent messages: counts 12, 11, 10 with sequence 1, 2, 3
  const uint8_t counts[3] = {12, 11, 10};
  // Byte 12 of a sent message is 10 plus the number of sent records still to come, so three
  // records give 12, 11 and 10. State and sequence are both k + 1 here only because the records
  // were built with states 1, 2, 3 and the saved text took sequence 0.
  for (int k = 0; k < 3; ++k) {
    const Bytes& d = got[1 + k];
    EXPECT_EQ(d[11], 0x1B);
    EXPECT_EQ(d[12], counts[k]) << k;
    EXPECT_EQ(d[13], k + 1) << "the state byte";
    EXPECT_EQ(hex({d.begin() + 14, d.begin() + 18}), hex(be32(11 + k)));
    EXPECT_EQ(d[107], k + 1);
  }
  EXPECT_EQ(std::string(got[2].begin() + 22, got[2].begin() + 25), "TWO");
  // the end marker
  const Bytes& end = got[4];
  // In the marker the count, state, number and telephone bytes are all FF and the text is blank.
  // Its sequence number 4 equals the number of records sent before it.
  EXPECT_EQ(hex({end.begin() + 12, end.begin() + 22}), "FF FF FF FF FF FF FF FF FF FF");
  EXPECT_EQ(std::string(end.begin() + 22, end.begin() + 102), std::string(80, ' '));
  EXPECT_EQ(end[107], 4);
  // the lists were freed with their records (the sanitizer sees any leak)
  got = ask(box(nullptr, nullptr, nullptr));
  ASSERT_EQ(got.size(), 1u) << "only the end marker";
  EXPECT_EQ(got[0][12], 0xFF);
  EXPECT_EQ(got[0][107], 0);
}

// The time is made from local fields and must come back as the same fields, so the test holds in
// any time zone.
TEST_F(Sms, AReceivedRecordCarriesItsLocalTime) {
  QTm t{};
  // The fields count as in the C library, years from 1900 and months from 0, so this is 2 January
  // 2026, 03:04.
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  uint32_t when = q_os_mktime(&t);
  tagQDlist* received = records({rx_bytes(rx(1, 21, "305", "IN", when))});
  auto got = ask(box(received, nullptr, nullptr));
  ASSERT_EQ(got.size(), 2u);
  // A received record counts from 20 where a sent one counts from 10; as the only one, with none
  // to follow, it shows 20 itself.
  EXPECT_EQ(got[0][12], 20);
  // The date is binary, not packed digits: 2026 becomes 26, which is 1A, and month 0 becomes 1.
  EXPECT_EQ(hex({got[0].begin() + 102, got[0].begin() + 107}), "1A 01 02 03 04");
  EXPECT_EQ(hex({got[1].begin() + 102, got[1].begin() + 107}), "00 00 00 00 00") << "the marker has no date";
}

}  // namespace
