// The short-message boxes: the golden bytes of both records and of a box
// file, the write rules of each box (replace by message number, the full
// box, the sent and cancelled flags, the kept text, new saved texts and
// their IDs), reads newest first, deletions (an emptied box leaves no .bak),
// the load that stops at the first empty slot, and random operations with
// failed saves and restarts against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app_lib/xol-app-message/q_app_sms_db.h"
#include "app_lib/xol-app-pbook/pbook_fixture.h"
#include "support/hex_text.h"

namespace {

_QSmsRx rx(uint32_t no, const char* text, const char* tel = "1234") {
  _QSmsRx r;
  std::memset(&r, 0, sizeof r);
  r.header.state = 1;
  r.header.sms_no = no;
  std::strncpy(r.header.tel_number, tel, 8);
  r.header.time = 1000 + no;
  std::strncpy(r.msg.message, text, 80);
  return r;
}
_QSmsKeep keep(uint8_t id, const char* text) {
  _QSmsKeep k;
  std::memset(&k, 0, sizeof k);
  k.id = id;
  std::strncpy(k.message, text, 80);
  return k;
}
std::vector<std::string> texts(int where) {
  std::vector<std::string> out;
  tagQDlist* l = q_app_sms_read(0, where, nullptr);
  for (tagQDlist* n = l; n; n = n->next)
    out.push_back(where == Q_SMS_DB_KEEP ? static_cast<_QSmsKeep*>(n->data)->message
                                         : static_cast<_QSmsRx*>(n->data)->msg.message);
  _q_app_mesg_doc_free_data(l);
  return out;
}
using Texts = std::vector<std::string>;

class SmsStore : public PbookStoreTest {
 protected:
  void SetUp() override {
    PbookStoreTest::SetUp();
    q_app_sms_power_on_reset();
    q_app_sms_fs_open();
  }
  void TearDown() override {
    q_app_sms_power_on_reset();
    PbookStoreTest::TearDown();
  }
  void restart() {
    q_app_sms_power_on_reset();
    q_app_sms_fs_open();
  }
};

TEST(SmsLayouts, TheRecordsHaveTheirGoldenBytes) {
  _QSmsRx r = rx(0x01020304, "hello", "0123456");
  r.header.time = 0x5F000001;
  r.msg.id = 21;
  uint8_t out[Q_SMS_RX_SIZE];
  q_app_sms_rx_encode(&r, out);
  std::string want(108, '\0');
  want[0] = 1;
  want.replace(4, 4, "\1\2\3\4");
  want.replace(8, 7, "0123456");
  want.replace(20, 4, std::string("\x5F\0\0\1", 4));
  want[24] = 21;
  want.replace(25, 5, "hello");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 108), want);
  _QSmsKeep k = keep(3, "saved");
  uint8_t kout[Q_SMS_KEEP_SIZE];
  q_app_sms_keep_encode(&k, kout);
  EXPECT_EQ(hex_text::hex(kout, 7), "03736176656400");
  // any bytes read back unchanged
  std::mt19937 rng(46);
  uint8_t in[Q_SMS_RX_SIZE];
  for (uint8_t& b : in) b = uint8_t(rng());
  q_app_sms_rx_decode(in, &r);
  q_app_sms_rx_encode(&r, out);
  EXPECT_EQ(hex_text::hex(in, sizeof in), hex_text::hex(out, sizeof out));
}

TEST_F(SmsStore, EachBoxKeepsItsWriteRules) {
  // received: replaced by its message number, dropped when full
  for (uint32_t no = 1; no <= 10; ++no) {
    _QSmsRx r = rx(no, ("m" + std::to_string(no)).c_str());
    ASSERT_EQ(q_app_sms_write(Q_SMS_DB_RX, &r), 0);
  }
  _QSmsRx again = rx(3, "three again");
  EXPECT_EQ(q_app_sms_write(Q_SMS_DB_RX, &again), 0);
  _QSmsRx eleventh = rx(11, "eleventh");
  EXPECT_EQ(q_app_sms_write(Q_SMS_DB_RX, &eleventh), 0) << "dropped";
  Texts rxs = texts(Q_SMS_DB_RX);
  ASSERT_EQ(rxs.size(), 10u);
  EXPECT_EQ(rxs.front(), "m10") << "newest first";
  EXPECT_EQ(rxs[7], "three again") << "in its place";
  std::string f = get("kv-sms-rx.dat");
  ASSERT_EQ(f.size(), 1088u);
  EXPECT_EQ(f.substr(0, 4), "SRv\1");
  EXPECT_EQ(f.substr(8 + 2 * 108 + 25, 11), "three again");
  // sent: reported by the PBX and dropped when full even when it replaces;
  // kept by the user with the text last handed for sending
  for (uint32_t no = 1; no <= 10; ++no) {
    _sended_flag = 1;
    _QSmsRx s = rx(no, "sent");
    q_app_sms_write(Q_SMS_DB_TX, &s);
  }
  _sended_flag = 1;
  _QSmsRx replace = rx(5, "replaced?");
  q_app_sms_write(Q_SMS_DB_TX, &replace);
  EXPECT_EQ(_sended_flag, 0);
  EXPECT_EQ(texts(Q_SMS_DB_TX)[5], "sent");
  _canceled_flag = 1;
  _QSmsRx cancelled = rx(5, "sent");
  cancelled.header.state = 2;
  q_app_sms_write(Q_SMS_DB_TX, &cancelled);
  EXPECT_EQ(_canceled_flag, 0);
  std::strcpy(_tx_message, "what I typed");
  _QSmsRx mine = rx(6, "the PBX's copy");
  q_app_sms_write(Q_SMS_DB_TX, &mine);
  EXPECT_EQ(texts(Q_SMS_DB_TX)[4], "what I typed");
  // saved: ID 40 is a new text with the lowest free ID
  for (int i = 0; i < 9; ++i) {
    _QSmsKeep k = keep(Q_SMS_NEW_ID, ("k" + std::to_string(i)).c_str());
    q_app_sms_write(Q_SMS_DB_KEEP, &k);
  }
  _QSmsKeep gone = keep(4, "");
  q_app_sms_delete(Q_SMS_DB_KEEP, &gone);
  _QSmsKeep fresh = keep(Q_SMS_NEW_ID, "fresh");
  q_app_sms_write(Q_SMS_DB_KEEP, &fresh);
  EXPECT_EQ(static_cast<_QSmsKeep*>(q_dlist_get_last(gList_sms_keep)->data)->id, 4) << "the lowest free ID";
  _QSmsKeep tenth = keep(Q_SMS_NEW_ID, "tenth"), eleven = keep(Q_SMS_NEW_ID, "eleven");
  q_app_sms_write(Q_SMS_DB_KEEP, &tenth);
  q_app_sms_write(Q_SMS_DB_KEEP, &eleven);
  EXPECT_EQ(texts(Q_SMS_DB_KEEP).size(), 10u);
  EXPECT_EQ(texts(Q_SMS_DB_KEEP).front(), "tenth") << "the eleventh is dropped";
  _QSmsKeep edit = keep(0, "k0 edited");
  q_app_sms_write(Q_SMS_DB_KEEP, &edit);
  EXPECT_EQ(texts(Q_SMS_DB_KEEP).back(), "k0 edited");
  // a text without its NUL is cut within its field
  _QSmsKeep longest;
  std::memset(&longest, 'x', sizeof longest);
  longest.id = 1;
  q_app_sms_write(Q_SMS_DB_KEEP, &longest);
  EXPECT_EQ(texts(Q_SMS_DB_KEEP)[8], std::string(80, 'x'));
  int n = -1;
  EXPECT_EQ(q_app_sms_get_len(0, Q_SMS_DB_KEEP, nullptr, &n), 0);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(q_app_sms_get_len(1, Q_SMS_DB_KEEP, nullptr, &n), -1);
  EXPECT_EQ(q_app_sms_read(1, Q_SMS_DB_RX, nullptr), nullptr);
  EXPECT_EQ(q_app_sms_write(Q_SMS_DB_RX, nullptr), -1);
  // everything read back after a restart
  Texts before[3] = {texts(0), texts(1), texts(2)};
  restart();
  for (int w = 0; w < 3; ++w) EXPECT_EQ(texts(w), before[w]) << w;
}

TEST_F(SmsStore, DeletionsAndTheLoadsOwnRules) {
  _QSmsRx a = rx(1, "A"), b = rx(2, "B"), c = rx(3, "C");
  for (auto* r : {&a, &b, &c}) q_app_sms_write(Q_SMS_DB_RX, r);
  EXPECT_EQ(texts(Q_SMS_DB_RX), (Texts{"C", "B", "A"}));
  _QSmsRx none = rx(9, "");
  EXPECT_EQ(q_app_sms_delete(Q_SMS_DB_RX, &none), 0);
  EXPECT_EQ(q_app_sms_delete(Q_SMS_DB_RX, &b), 0);
  EXPECT_EQ(texts(Q_SMS_DB_RX), (Texts{"C", "A"}));
  // a third slot with an empty text ends the load
  std::string f = get("kv-sms-rx.dat");
  f.replace(8 + 2 * 108, 108, std::string(108, '\0'));
  f.replace(8 + 3 * 108, 108, f.substr(8, 108));
  f[8 + 108 + 25] = 0;   // and the second's text
  put("kv-sms-rx.dat", f);
  restart();
  EXPECT_EQ(texts(Q_SMS_DB_RX), (Texts{"A"}));
  // a wrong header: set aside, the box empty, its line on the console
  put("kv-sms-rx.dat", "SRv\2" + f.substr(4));
  sim::ConsoleCapture cap;
  restart();
  EXPECT_NE(cap.text().find("***Sms Rx Fs Db Version Mismatch***\n"), std::string::npos);
  EXPECT_TRUE(texts(Q_SMS_DB_RX).empty());
  // delete_all of the saved box removes its .bak too; new IDs start at 0
  for (int i = 0; i < 3; ++i) {
    _QSmsKeep k = keep(Q_SMS_NEW_ID, "k");
    q_app_sms_write(Q_SMS_DB_KEEP, &k);
  }
  _QSmsKeep k = keep(Q_SMS_NEW_ID, "x");
  EXPECT_EQ(failing(3, [&] { return q_app_sms_write(Q_SMS_DB_KEEP, &k); }), -1);
  ASSERT_TRUE(pbook_test::exists("/configs/kv-sms-kp.bak"));
  EXPECT_EQ(q_app_sms_delete_all(Q_SMS_DB_KEEP), 0);
  EXPECT_FALSE(pbook_test::exists("/configs/kv-sms-kp.bak"));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-sms-kp.dat"));
  restart();
  EXPECT_TRUE(texts(Q_SMS_DB_KEEP).empty());
  _QSmsKeep first = keep(Q_SMS_NEW_ID, "first");
  q_app_sms_write(Q_SMS_DB_KEEP, &first);
  EXPECT_EQ(static_cast<_QSmsKeep*>(gList_sms_keep->data)->id, 0);
  EXPECT_EQ(getSmsMessageID(5), -1) << "an unknown box";
}

// Random writes and deletions in the received and saved boxes, a quarter of
// their saves failing and half of those followed by a restart.
TEST_F(SmsStore, RandomOperationsAgainstAModel) {
  std::mt19937 rng(4611);
  using Box = std::vector<std::string>;   // "number:text" / "id:text", oldest first
  auto now_of = [](int where) {
    Box b;
    for (tagQDlist* n = where == 0 ? gList_sms_rx : gList_sms_keep; n; n = n->next) {
      if (where == 0) {
        auto* r = static_cast<_QSmsRx*>(n->data);
        b.push_back(std::to_string(r->header.sms_no) + ":" + r->msg.message);
      } else {
        auto* r = static_cast<_QSmsKeep*>(n->data);
        b.push_back(std::to_string(r->id) + ":" + r->message);
      }
    }
    return b;
  };
  Box mem[2];
  std::vector<Box> disk[2] = {{Box{}}, {Box{}}};
  for (int i = 0; i < 2000; ++i) {
    int box = int(rng() % 2);
    int k = rng() % 4 == 0 ? int(rng() % 6) : -1;
    bool cut = k >= 0 && rng() % 2;
    Box after = mem[box];
    std::string text = "t" + std::to_string(rng() % 1000);
    int result = 0;
    bool del = rng() % 3 == 0 && !after.empty();
    if (k >= 0) vol_->cut_power_after(k);
    if (box == 0) {
      uint32_t no = 1 + rng() % 15;
      std::string key = std::to_string(no) + ":";
      auto it = std::find_if(after.begin(), after.end(), [&](const std::string& s) { return s.rfind(key, 0) == 0; });
      _QSmsRx r = rx(no, text.c_str());
      if (del) {
        if (it != after.end()) after.erase(it);
        result = q_app_sms_delete(Q_SMS_DB_RX, &r);
      } else {
        if (it != after.end()) *it = key + text;
        else if (after.size() < 10) after.push_back(key + text);
        result = q_app_sms_write(Q_SMS_DB_RX, &r);
      }
    } else {
      if (del) {
        size_t at = rng() % after.size();
        uint8_t id = (uint8_t)std::stoi(after[at]);
        after.erase(after.begin() + (long)at);
        _QSmsKeep kk = keep(id, "");
        result = q_app_sms_delete(Q_SMS_DB_KEEP, &kk);
      } else if (after.size() < 10) {
        int id = 0;
        auto used = [&](int x) {
          return std::any_of(after.begin(), after.end(), [&](const std::string& s) { return std::stoi(s) == x; });
        };
        while (used(id)) ++id;
        after.push_back(std::to_string(id) + ":" + text);
        _QSmsKeep kk = keep(Q_SMS_NEW_ID, text.c_str());
        result = q_app_sms_write(Q_SMS_DB_KEEP, &kk);
      }
    }
    vol_->cut_power_after(-1);
    vol_->restore_power();
    if (cut) restart();
    Box now = now_of(box);
    if (cut) {
      ASSERT_TRUE(std::find(disk[box].begin(), disk[box].end(), now) != disk[box].end() || now == after)
          << "operation " << i;
      mem[box] = now;
      disk[box] = {now};
      Box other = now_of(1 - box);
      ASSERT_TRUE(std::find(disk[1 - box].begin(), disk[1 - box].end(), other) != disk[1 - box].end());
      mem[1 - box] = other;
      disk[1 - box] = {other};
    } else {
      ASSERT_EQ(now, after) << "operation " << i;
      // a write that changed nothing may have saved nothing either
      if (result == 0 && after != mem[box]) disk[box] = {after};
      else disk[box].push_back(after);
      mem[box] = after;
    }
  }
}

}  // namespace
