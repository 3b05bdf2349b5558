// The call log and its recording: scripted "call-pb" sessions (missed and
// answered calls, an outgoing call while an incoming one is pending, the
// wrap of the ten slots, calls without a number, caller names from the
// phonebook) read back from the call-log file; a full class gives way to
// its oldest; the KP PBX's repeated call id alternates; a save asked during
// a call is written by the select loop once the call manager is idle; the
// "idle-pb" shortcuts; the file's own rules at load.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/common-qlib/core/q_sel.h"
#include "pbook_fixture.h"
#include "vxworks.h"

namespace {

struct Dial {
  uint32_t command;
  std::string number;   // "<none>" without payload
  int call_type;
};
std::vector<Dial>* g_dials = nullptr;

int32_t pb_call(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  Dial d{command, "<none>", -1};
  if (payload && length == Q_PB_CALL_SIZE) {
    const char* p = static_cast<const char*>(payload);
    EXPECT_EQ(p[Q_PB_CALL_NUMBER_MAX], 0) << "31 characters and the NUL at most";
    d.number = std::string(p, strnlen(p, 32));
    d.call_type = static_cast<uint8_t*>(payload)[32];
  }
  g_dials->push_back(d);
  return length ? 0 : -1;
}

// One record of the call-log file.
struct Logged {
  std::string name, num;
  uint32_t call_id, missed, dir, start, duration;
  bool operator==(const Logged& o) const {
    return name == o.name && num == o.num && call_id == o.call_id && missed == o.missed && dir == o.dir &&
           start == o.start && duration == o.duration;
  }
};
std::ostream& operator<<(std::ostream& os, const Logged& l) {
  return os << "{" << l.name << "," << l.num << ",id " << l.call_id << ",missed " << l.missed << ",dir " << l.dir
            << ",start " << l.start << ",dur " << l.duration << "}";
}

class Clog : public PbookStoreTest {
 protected:
  void SetUp() override {
    PbookStoreTest::SetUp();
    g_dials = &dials;
    q_app_pbook_stores_init();
    pbClogDb_initialize();
    q_app_pbook_clog_fs_open();
    q_simplemsg_register("pb-call", pb_call, 0);
  }
  void TearDown() override {
    q_simplemsg_unreigster(q_simplemsg_get_id("pb-call"), pb_call, 0);
    g_dials = nullptr;
    PbookStoreTest::TearDown();
  }
  static void send(uint32_t dir, uint32_t is_start, uint32_t time, uint32_t id, const char* num = "",
                   uint32_t missed = 0, const char* name = "") {
    QAppClogMsg m;
    std::memset(&m, 0, sizeof m);
    m.dir = dir;
    m.is_start = is_start;
    m.time = time;
    m.rec.call_id = id;
    m.rec.missed = missed;
    m.rec.call_type = 7;
    std::strncpy(m.rec.num, num, 31);
    std::strncpy(m.rec.name, name, 19);
    uint8_t p[Q_CLOG_MSG_SIZE];
    q_app_clog_msg_encode(&m, p);
    q_simplemsg_send_with_name(0, "call-pb", 0, p, sizeof p);
  }
  static void start(uint32_t id, uint32_t dir, const char* num, uint32_t t, const char* name = "") {
    send(dir, 1, t, id, num, 0, name);
  }
  static void end(uint32_t id, uint32_t dir, uint32_t t, uint32_t missed = 0) { send(dir, 0, t, id, "", missed); }
  // The records of the call-log file, oldest first.
  std::vector<Logged> file() {
    std::vector<Logged> out;
    std::string f = get("kv-pbook-clog.dat");
    if (f.empty()) return out;
    EXPECT_EQ(f.size(), 8192u);
    EXPECT_EQ(f.substr(0, 4), "CBv\1");
    for (int i = 0; i < Q_CLOG_MAX; ++i) {
      tagQPbookClogBase r;
      q_app_clog_decode(reinterpret_cast<const uint8_t*>(f.data()) + 8 + i * 76, &r);
      if (!r.num[0]) break;
      out.push_back({std::string(r.name, strnlen(r.name, 20)), std::string(r.num, strnlen(r.num, 32)), r.call_id,
                     r.missed, r.dir, r.start, r.duration});
    }
    return out;
  }
  static tagQPbookClogBase rec(uint32_t id, uint32_t dir, uint32_t missed, const char* num = "100") {
    tagQPbookClogBase r;
    std::memset(&r, 0, sizeof r);
    r.call_id = id;
    r.dir = dir;
    r.missed = missed;
    std::strcpy(r.num, num);
    return r;
  }
  std::vector<Dial> dials;
};

TEST_F(Clog, TheRecordHasItsGoldenBytes) {
  tagQPbookClogBase r = rec(0x01020304, 1, 0, "0212345678");
  std::strcpy(r.name, "KIM");
  r.start = 0x5F000000;
  r.duration = 75;
  r.call_type = 9;
  uint8_t out[Q_CLOG_RECORD_SIZE];
  q_app_clog_encode(&r, out);
  std::string want(76, '\0');
  want.replace(0, 3, "KIM");
  want.replace(20, 10, "0212345678");
  want.replace(52, 4, "\1\2\3\4");
  want.replace(60, 4, std::string("\0\0\0\1", 4));
  want.replace(64, 4, std::string("\x5F\0\0\0", 4));
  want.replace(68, 4, std::string("\0\0\0\x4B", 4));
  want[72] = 9;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 76), want);
}

TEST_F(Clog, ScriptedCallsGiveTheExpectedCallLogFile) {
  q_app_pbook_clog_ind_init();
  tagQPbookDbBase kim = pbook_test::entry("KIM", "0101234");
  q_app_pbook_doc_write(0, &kim);
  // an incoming call not answered: missed, with its duration
  start(1, 0, "1234", 1000, "caller");
  EXPECT_EQ(q_app_clog_pending_slot(), 0);
  end(1, 0, 1010, 1);
  EXPECT_EQ(q_app_clog_pending_slot(), -1);
  // an outgoing call ends with missed 1: stored as 0
  start(2, 1, "200", 1100, "bob");
  end(2, 1, 1130, 1);
  // an incoming call is pending when an outgoing one starts: it is saved
  // first (answered, no duration yet), then completed by its own end
  start(3, 0, "300", 1200);
  start(4, 1, "400", 1205);
  end(4, 1, 1215);
  end(3, 1, 1250);   // the end carries the direction of the latest start
  // a call without a number is never stored, not even early
  start(5, 0, "", 1300);
  start(6, 1, "600", 1301);
  end(5, 1, 1302, 1);
  end(6, 1, 1303);
  const std::vector<Logged> want = {
      {"KIM", "1234", 1, 1, 0, 1000, 10},   // named from the phonebook
      {"bob", "200", 2, 0, 1, 1100, 30},
      {"", "300", 3, 0, 0, 1200, 50},       // saved early, then completed
      {"", "400", 4, 0, 1, 1205, 10},
      {"", "600", 6, 0, 1, 1301, 2},
  };
  EXPECT_EQ(file(), want);
  EXPECT_EQ(q_app_clog_pending_slot(), -1);
}

TEST_F(Clog, APendingMarkFromAnEarlierCallNeverLogsAMissedCallAgainAsReceived) {
  q_app_pbook_clog_ind_init();
  start(1, 0, "100", 1000);
  start(2, 1, "200", 1001);   // while 1 rings
  end(2, 1, 1002);
  end(1, 1, 1010, 1);         // 1 was missed; the end says direction 1
  EXPECT_EQ(q_app_clog_pending_slot(), -1);
  start(3, 1, "300", 1100);   // a later outgoing call
  end(3, 1, 1110);
  EXPECT_EQ(q_app_clog_get_count(0, 1), 1);
  EXPECT_EQ(q_app_clog_get_count(0, 0), 1) << "the early save of call 1 only, not a second one";
  // a slot taken over by an eleventh call forgets its pending mark
  for (uint32_t id = 10; id <= 20; ++id) start(id, id == 10 ? 0 : 1, "555", 2000 + id);
  EXPECT_EQ(q_app_clog_pending_slot(), -1);
}

TEST_F(Clog, TheTenSlotsWrapAndTheEndOfAnOverwrittenCallIsIgnored) {
  q_app_pbook_clog_ind_init();
  for (uint32_t id = 1; id <= 10; ++id) start(id, 1, "500", 100 * id);
  for (int i = 0; i < Q_CLOG_SLOTS; ++i) EXPECT_EQ(q_app_clog_slot(i)->call_id, (uint32_t)i + 1);
  start(11, 1, "511", 2000);
  EXPECT_EQ(q_app_clog_slot(0)->call_id, 11u);
  end(1, 1, 2001);
  EXPECT_TRUE(file().empty()) << "the first call's end is ignored";
  end(11, 1, 2010);
  start(2, 1, "522", 2100);   // a start whose call id a slot holds reuses it
  EXPECT_EQ(q_app_clog_slot(1)->start, 2100u);
  EXPECT_EQ(file(), (std::vector<Logged>{{"", "511", 11, 0, 1, 2000, 10}}));
}

TEST_F(Clog, AFullClassGivesWayToItsOldestAndTheOthersStay) {
  for (uint32_t id = 1; id <= 30; ++id) {
    tagQPbookClogBase r = rec(id, 0, 1);
    ASSERT_EQ(q_app_new_clog_doc_save(&r, 0), 0);
  }
  tagQPbookClogBase recv = rec(100, 0, 0), sent = rec(101, 1, 0);
  q_app_new_clog_doc_save(&recv, 0);
  q_app_new_clog_doc_save(&sent, 1);
  tagQPbookClogBase r = rec(31, 0, 1);
  EXPECT_EQ(q_app_new_clog_doc_save(&r, 0), 0);
  EXPECT_EQ(q_app_clog_get_count(0, 1), 30);
  EXPECT_EQ(q_app_clog_get_count(0, 0), 1);
  EXPECT_EQ(q_app_clog_get_count(1, 0), 1);
  int n = 0;
  tagQDlist* missed = q_app_clog_doc_get_data(Q_APP_CLOG_MISSED, 90, &n);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(static_cast<tagQPbookClogBase*>(missed->data)->call_id, 31u) << "newest first";
  EXPECT_EQ(static_cast<tagQPbookClogBase*>(q_dlist_get_last(missed)->data)->call_id, 2u) << "call 1 is gone";
  q_app_pbook_doc_free_data(missed);
  // the same id with the same class replaces; the file holds it
  r.duration = 99;
  EXPECT_EQ(q_app_new_clog_doc_save(&r, 0), 0);
  EXPECT_EQ(q_app_clog_get_count(0, 1), 30);
  EXPECT_EQ(file().back().duration, 99u);
  EXPECT_EQ(q_clog_total_count(), 32);
}

TEST_F(Clog, TheSameCallIdInAnotherClassAlternatesOnAKpPbx) {
  struct Case {
    int protocol;
    std::vector<int> records_after;   // after each report of the same call id in another class
  };
  const Case cases[] = {{0, {2, 3, 4}}, {1, {2, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    q_app_clog_doc_delete_all(2);
    set_protocol_type(c.protocol);
    tagQPbookClogBase first = rec(7, 0, 0);
    q_app_new_clog_doc_save(&first, 0);
    for (size_t i = 0; i < c.records_after.size(); ++i) {
      tagQPbookClogBase other = rec(7, 0, 1);   // the same call, missed this time
      q_app_new_clog_doc_save(&other, 0);
      EXPECT_EQ(q_clog_total_count(), c.records_after[i]) << i;
    }
  }
  set_protocol_type(0);
}

TEST_F(Clog, DeletingByCallIdRemovesOnlyTheRecordOfThatClass) {
  tagQPbookClogBase received = rec(9, 0, 0), missed = rec(9, 0, 1);
  q_app_new_clog_doc_save(&received, 0);
  q_app_new_clog_doc_save(&missed, 0);   // IAP: a second record
  ASSERT_EQ(q_clog_total_count(), 2);
  EXPECT_EQ(q_app_clog_doc_delete(&missed), 0);
  EXPECT_EQ(q_app_clog_get_count(0, 0), 1);
  EXPECT_EQ(q_app_clog_get_count(0, 1), 0);
  EXPECT_EQ(file().size(), 1u);
  EXPECT_EQ(q_app_clog_doc_query(Q_APP_CLOG_RECV, 0), 1);
  EXPECT_EQ(q_app_clog_doc_query(Q_APP_CLOG_MISSED, 0), 0);
  EXPECT_EQ(q_app_clog_doc_delete_all(Q_APP_CLOG_ALL), 0);
  EXPECT_EQ(q_app_clog_doc_query(Q_APP_CLOG_ALL, 0), 0);
  EXPECT_TRUE(file().empty());
}

TEST_F(Clog, TheLoadKeepsThirtyOfAClassAndStopsAtTheFirstEmptyNumber) {
  std::string f = std::string("CBv\1", 4) + std::string(4, '\0');
  std::string area(8184, '\0');
  auto put_rec = [&](int i, tagQPbookClogBase r) {
    uint8_t b[76];
    q_app_clog_encode(&r, b);
    area.replace(size_t(i) * 76, 76, reinterpret_cast<char*>(b), 76);
  };
  for (int i = 0; i < 31; ++i) put_rec(i, rec(i + 1, 0, 0));
  put_rec(31, rec(50, 0, 1));
  put_rec(33, rec(60, 1, 0));   // behind an empty record: not loaded
  put("kv-pbook-clog.dat", f + area);
  q_app_clog_power_on_reset();
  pbClogDb_initialize();
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_app_pbook_clog_fs_open(), 0);
  EXPECT_NE(cap.text().find("___ !! recv callLog count is over 30. skip !!\n"), std::string::npos);
  EXPECT_NE(cap.text().find("___[Load CLog] recv:30, send:0, missed:1\n"), std::string::npos) << cap.text();
  // a wrong header: set aside, the log empty
  put("kv-pbook-clog.dat", "CBv\2" + area);
  q_app_clog_power_on_reset();
  pbClogDb_initialize();
  EXPECT_EQ(q_app_pbook_clog_fs_open(), -1);
  EXPECT_EQ(q_clog_total_count(), 0);
  EXPECT_EQ(get("kv-pbook-clog.bad").substr(0, 4), "CBv\2");
}

TEST_F(Clog, TheIdleShortcutsDialOrShowTheLog) {
  q_app_pbook_clog_ind_init();
  int shown = 0;
  static int* s_shown = nullptr;
  s_shown = &shown;
  q_app_pbook_clog_set_show([] {
    ++*s_shown;
    return 0;
  });
  const uint32_t shor = Q_SIMPLEMSG_CMD('s', 'h', 'o', 'r'), lng = Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g'),
                 book = Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k'), clog = Q_SIMPLEMSG_CMD('c', 'l', 'o', 'g');
  q_simplemsg_send_with_name(0, "idle-pb", shor, nullptr, 0);
  q_simplemsg_send_with_name(0, "idle-pb", lng, nullptr, 0);
  q_simplemsg_send_with_name(0, "idle-pb", book, const_cast<char*>("17"), 3);
  // a dialled number of 32 characters is handed on with 31
  start(1, 1, "1234567890123456789012345678901", 100);
  end(1, 1, 110);
  tagQPbookDbBase e = pbook_test::entry("KIM", "111", "22222222223333333333444444444455");
  e.short_key[1] = 17;
  q_app_pbook_doc_write(0, &e);
  q_simplemsg_send_with_name(0, "idle-pb", lng, nullptr, 0);
  q_simplemsg_send_with_name(0, "idle-pb", book, const_cast<char*>("17"), 3);
  q_simplemsg_send_with_name(0, "idle-pb", shor, nullptr, 0);
  ASSERT_EQ(dials.size(), 5u);
  EXPECT_EQ(dials[0].command, clog);
  EXPECT_EQ(dials[0].number, "<none>") << "an empty log opens nothing";
  EXPECT_EQ(dials[1].command, clog);
  EXPECT_EQ(dials[1].number, "<none>");
  EXPECT_EQ(dials[2].command, book);
  EXPECT_EQ(dials[2].number, "<none>");
  EXPECT_EQ(dials[3].number, "1234567890123456789012345678901");
  EXPECT_EQ(dials[3].call_type, 7) << "the logged call's type";
  EXPECT_EQ(dials[4].number, "2222222222333333333344444444445");
  EXPECT_EQ(dials[4].call_type, 0xFF);
  EXPECT_EQ(shown, 1);
}

// The save asked during a call waits; the select loop of the graphical task
// writes it once the call manager is idle and the flash reclaim has ended.
TEST_F(Clog, ASaveDuringACallIsWrittenWhenTheCallManagerIsIdleAgain) {
  sysClkRateSet(1000);
  std::atomic<bool> stop{false}, reclaiming{true};
  q_cm_get_handle()->state = 3;
  spawn_fn("DoReclaim", [&] {
    while (reclaiming) taskDelay(10);
  });
  spawn_fn("APP", [&] {
    EXPECT_EQ(q_sel_create(), 0);
    q_app_pbook_clog_ind_init();
    start(1, 1, "100", 1000);
    end(1, 1, 1060);
    while (!stop) q_sel_run(50);
  });
  advance_ms(100);
  EXPECT_TRUE(file().empty());
  EXPECT_EQ(q_app_clog_save_pending(), 1);
  q_cm_get_handle()->state = Q_CM_STATE_IDLE;
  advance_ms(3000);
  EXPECT_TRUE(file().empty()) << "the flash is still being reclaimed";
  reclaiming = false;
  advance_ms(3000);
  EXPECT_EQ(file(), (std::vector<Logged>{{"", "100", 1, 0, 1, 1000, 60}}));
  EXPECT_EQ(q_app_clog_save_pending(), 0);
  stop = true;
  advance_ms(200);
}

}  // namespace
