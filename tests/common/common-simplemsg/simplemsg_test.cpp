// The named callback hub: registration order, the five slots of a mailbox,
// removal, and names compared over their first 1024 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "sim/sim.h"

namespace {
// Registers callbacks that log their arguments, sends commands by id or by name, and checks the
// log together with the returned result. The log g_seen is shared by all the tests; the fixture
// initialises the hub and empties the log before each one. Tests that register callbacks also
// unregister them, so a name doesn't outlive its test.
struct Delivery {
  intptr_t source, data;
  uint32_t command;
  std::string payload;
};
// Entries are appended as the callbacks run, so the index is the call order.
std::vector<Delivery> g_seen;

int32_t record(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length) {
  // The payload is copied by its length during the call, so it needs no terminator and may change
  // afterwards.
  g_seen.push_back(Delivery{source, data, command,
                            payload ? std::string(static_cast<const char*>(payload), (size_t)length) : ""});
  // The result encodes the registration: a send that returns 50 ended with the callback registered
  // with data 5.
  return (int32_t)data * 10;
}
int32_t other(intptr_t, intptr_t data, uint32_t, void*, int32_t) {
  // The negated data marks entries of this callback apart from those of record.
  g_seen.push_back(Delivery{0, -data, 0, "other"});
  return -1;
}

class Hub : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(q_simplemsg_init(), 0);
    g_seen.clear();
  }
};

TEST_F(Hub, AMailboxWithFiveCallbacksDeliversTheCommandToEach) {
  const uint32_t book = Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k');
  // The first character lands in the highest byte: 'b' is 0x62, 'o' 0x6F and 'k' 0x6B.
  EXPECT_EQ(book, 0x626F6F6Bu);
  QSimpleMsgId id = Q_SIMPLEMSG_NO_ID;
  for (intptr_t d = 1; d <= 5; ++d) {
    QSimpleMsgId got = q_simplemsg_register("cm-call", record, d);
    if (d == 1) id = got;
    // Registrations under one name share one id; only the first creates it.
    EXPECT_EQ(got, id);
  }
  ASSERT_NE(id, Q_SIMPLEMSG_NO_ID);
  char number[] = "0123456789";
  EXPECT_EQ(q_simplemsg_send_with_name(7, "cm-call", book, number, 10), 50);
  ASSERT_EQ(g_seen.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(g_seen[i].data, (intptr_t)i + 1);   // registration order
    EXPECT_EQ(g_seen[i].source, 7);
    EXPECT_EQ(g_seen[i].command, book);
    EXPECT_EQ(g_seen[i].payload, "0123456789");
  }
  // a sixth registration is refused; the five stay
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_simplemsg_register("cm-call", record, 6), Q_SIMPLEMSG_NO_ID);
  EXPECT_EQ(count_assertions(cap.text()), 1u);
  g_seen.clear();
  // The refused sixth registration has not disturbed the mailbox: sending by id still reaches the
  // five and ends with data 5.
  EXPECT_EQ(q_simplemsg_send(0, id, book, number, 10), 50);
  EXPECT_EQ(g_seen.size(), 5u);
  // Removal needs the id, callback and data of the registration, so the five are taken out one by
  // one.
  for (intptr_t d = 1; d <= 5; ++d) EXPECT_EQ(q_simplemsg_unreigster(id, record, d), 0);
}

TEST_F(Hub, UnknownNameCallsNothing) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_simplemsg_send_with_name(0, "nobody-home", 1, nullptr, 0), -1);
  EXPECT_EQ(q_simplemsg_get_id("nobody-home"), Q_SIMPLEMSG_NO_ID);
  // The send by name and the id lookup together print one assertion, so only one of the two
  // reports an unknown name.
  EXPECT_EQ(count_assertions(cap.text()), 1u);
  EXPECT_EQ(q_simplemsg_send(0, Q_SIMPLEMSG_NO_ID, 1, nullptr, 0), -1);
  // Zero is refused as an id too.
  EXPECT_EQ(q_simplemsg_send(0, 0, 1, nullptr, 0), -1);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(Hub, CallbacksRunInOrderAndTheLastResultIsReturned) {
  QSimpleMsgId id = q_simplemsg_register("pb-call", record, 3);
  EXPECT_EQ(q_simplemsg_register("pb-call", other, 4), id);
  EXPECT_EQ(q_simplemsg_get_id("pb-call"), id);
  // The -1 is no send failure: the two log entries below show that both callbacks ran.
  EXPECT_EQ(q_simplemsg_send(0, id, 0x64696169, nullptr, 0), -1);   // other's result
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].data, 3);
  EXPECT_EQ(g_seen[1].data, -4);
  EXPECT_EQ(q_simplemsg_unreigster(id, record, 3), 0);
  EXPECT_EQ(q_simplemsg_unreigster(id, other, 4), 0);
}

TEST_F(Hub, RemovingTheMiddleOfThreeKeepsTheOthersInOrder) {
  QSimpleMsgId id = q_simplemsg_register("idle-win", record, 1);
  q_simplemsg_register("idle-win", record, 2);
  q_simplemsg_register("idle-win", record, 3);
  EXPECT_EQ(q_simplemsg_unreigster(id, record, 2), 0);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_simplemsg_unreigster(id, record, 2), -1);   // no longer there
  EXPECT_EQ(q_simplemsg_unreigster(id, other, 1), -1);    // callback and data must both match
  EXPECT_EQ(count_assertions(cap.text()), 2u);
  // The result 30 comes from data 3, which is still called last once the middle entry is gone.
  EXPECT_EQ(q_simplemsg_send(0, id, 0, nullptr, 0), 30);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].data, 1);
  EXPECT_EQ(g_seen[1].data, 3);
  q_simplemsg_unreigster(id, record, 1);
  q_simplemsg_unreigster(id, record, 3);
}

TEST_F(Hub, RemovingTheLastRegistrationRemovesTheName) {
  QSimpleMsgId id = q_simplemsg_register("call-pb", record, 1);
  EXPECT_EQ(q_simplemsg_unreigster(id, record, 1), 0);
  EXPECT_EQ(q_simplemsg_send_with_name(0, "call-pb", 0, nullptr, 0), -1);
  // Callers holding an id have to expect this: it dies with the last registration of its name.
  EXPECT_EQ(q_simplemsg_send(0, id, 0, nullptr, 0), -1);   // the old id is no longer valid
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_simplemsg_unreigster(id, record, 1), -1);
  EXPECT_EQ(count_assertions(cap.text()), 1u);
  EXPECT_TRUE(g_seen.empty());
  // The name can be used again, but the id has to be taken from the new registration. The test
  // doesn't promise that it equals the old one.
  QSimpleMsgId again = q_simplemsg_register("call-pb", record, 2);
  ASSERT_NE(again, Q_SIMPLEMSG_NO_ID);
  EXPECT_EQ(q_simplemsg_send_with_name(0, "call-pb", 0, nullptr, 0), 20);
  q_simplemsg_unreigster(again, record, 2);
}

TEST_F(Hub, TheSamePairTwiceIsCalledTwice) {
  QSimpleMsgId id = q_simplemsg_register("sms-call", record, 9);
  // Duplicates aren't merged; they take two slots and need two removals.
  q_simplemsg_register("sms-call", record, 9);
  q_simplemsg_send(0, id, 0, nullptr, 0);
  EXPECT_EQ(g_seen.size(), 2u);
  q_simplemsg_unreigster(id, record, 9);
  q_simplemsg_unreigster(id, record, 9);
}

TEST_F(Hub, NamesEqualOverTheirFirst1024CharactersAreOneName) {
  std::string a(1024, 'n'), b(1024, 'n');
  // The tails start at character 1025, so they don't take part in the comparison.
  a += "-first-tail";
  b += "-other-tail";
  QSimpleMsgId id = q_simplemsg_register(a.c_str(), record, 1);
  EXPECT_EQ(q_simplemsg_register(b.c_str(), record, 2), id);
  // The bare 1024 characters find the same mailbox, and the result 20 shows that the second
  // registration joined it.
  EXPECT_EQ(q_simplemsg_send_with_name(0, std::string(1024, 'n').c_str(), 0, nullptr, 0), 20);
  EXPECT_EQ(g_seen.size(), 2u);
  q_simplemsg_unreigster(id, record, 1);
  q_simplemsg_unreigster(id, record, 2);
}

TEST_F(Hub, NullNameOrCallbackIsRefused) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_simplemsg_register(nullptr, record, 1), Q_SIMPLEMSG_NO_ID);
  EXPECT_EQ(q_simplemsg_register("conference", nullptr, 1), Q_SIMPLEMSG_NO_ID);
  EXPECT_EQ(count_assertions(cap.text()), 2u);
  // The refused registration with a null callback left no empty mailbox behind under this name.
  EXPECT_EQ(q_simplemsg_send_with_name(0, "conference", 0, nullptr, 0), -1);
}
}  // namespace
