// The configuration tree: built-in defaults, the state rule and the change
// counter, look-ups by name and id, and the validate and flush callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-conf/q_confs.h"
#include "sim/sim.h"
#include "support/param_names.h"
#include "support/sim_fixture.h"

namespace {

// Checks the configuration tree by driving the q_confs calls and reading back values, state bits
// and the change counter. FreshTreeTest puts the tree in its power-on state before a test body
// runs, and the expected counts start from there. The parameterized tests take their rows from
// kDefaults, kSetCases and kFlushCases, and a row with several steps runs them in order on one
// tree. CallbackTest adds callbacks that append to g_calls, so the tests can see which ran and in
// what order. In the expected states 0 is the default, 1 a changed value, and 2 and 3 are the same
// two with a flush still due.
class FreshTreeTest : public ManualClockTest {
 protected:
  // The steps in kSetCases expect the change counter to start at 0, so the reset must come before
  // any q_confs_set.
  void SetUp() override {
    ManualClockTest::SetUp();
    q_confs_power_on_reset();
  }
  // Masks out the other flag bits, such as settable and string, so the result compares directly
  // with 0 to 3.
  static uint32_t state(int uid) { return confs_ent[uid].flags & Q_CONFS_STATE_MASK; }
  // q_confs_get returns a pointer in its integer result for a text entry, and the copy keeps the
  // text as it was at this moment. Use it with text entries only: an integer entry's value would
  // be read as an address.
  static std::string text(int uid) { return reinterpret_cast<const char*>(q_confs_get(uid)); }
};

// One row of expected defaults. is_text decides which default is compared: int_default for
// integers, text_default for texts, and the other one is a filler.
struct DefaultCase {
  int uid;
  const char* section;
  const char* key;
  bool settable;
  bool is_text;
  intptr_t int_default;
  const char* text_default;
};
// gtest finds this by argument-dependent lookup and shows the key in a failure instead of the raw
// bytes of the row.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.key; }

// Addresses go through int32_t because the tree returns them sign-extended. 0xC0A80A01 becomes
// -1062729215, while the plain constant would be 3232238081 in a 64-bit intptr_t and the
// comparison would fail.
const DefaultCase kDefaults[] = {
    {0, "System", "Language", true, false, 0, nullptr},
    {1, "System", "AdminPw", false, true, 0, "46-9-380-1275"},
    {4, "System", "UserPassword", true, true, 0, "8391"},
    {7, "System", "Port", true, false, 6000, nullptr},
    {12, "System", "TimeZone", true, false, 9, nullptr},
    {13, "System", "NatPrvNetwork", true, false, int32_t(0xC0A80A01), nullptr},
    {15, "System", "NatPrvNetmask", true, false, int32_t(0xFFFFFF00), nullptr},
    {18, "System", "DhcpLease", true, false, -1, nullptr},
    {19, "System", "DhcpBroadcast", true, false, int32_t(0xC0A80AFF), nullptr},
    {25, "System", "DhcpRebindTime", true, false, 5400, nullptr},
    {26, "TimeServer", "Refresh", true, false, 7200, nullptr},
    {29, "TimeServer", "GmtOffset", true, false, 0, nullptr},
    {32, "Applications", "Brightness", true, false, 4, nullptr},
    {35, "Applications", "SoftMenuVersion", true, false, 0, nullptr},
    {38, "Message", "MsgInterval", true, false, 0, nullptr},
    {40, "MyPhone", "MyPhoneEnbloc", true, false, 1, nullptr},
    {43, "MyPhone", "SetupAOMPage", true, false, 2, nullptr},
    {45, "MyPhone", "BacklightTimeEnd", true, true, 0, "8"},
    {46, "MyPhone", "UserDefinedFontColor", true, false, 0, nullptr},
    {47, "OpenSip", "SipPort", false, false, 5060, nullptr},
};

class DefaultTest : public FreshTreeTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultTest, EntryStartsAtItsBuiltInDefault) {
  const DefaultCase& c = GetParam();
  const tagQConfsEnt& e = confs_ent[c.uid];
  EXPECT_EQ(e.uid, c.uid);
  EXPECT_EQ(e.eid, c.uid);
  EXPECT_STREQ(confs_sec_name[e.sid], c.section);
  EXPECT_STREQ(confs_ent_name[e.eid], c.key);
  // Comparing with 0 reduces the flag bit to a bool, whatever its position in the word.
  EXPECT_EQ((e.flags & Q_CONFS_F_SETTABLE) != 0, c.settable);
  EXPECT_EQ((e.flags & Q_CONFS_F_STRING) != 0, c.is_text);
  EXPECT_EQ(state(c.uid), 0u);
  if (c.is_text) EXPECT_EQ(text(c.uid), c.text_default);
  else EXPECT_EQ(q_confs_get(c.uid), c.int_default);
  // The first argument selects the direction of the look-up. With 1 the second argument is a
  // section id and the name is an entry's; with 0 it is an entry's uid and the name is its
  // section's. Both must lead back to the same uid.
  EXPECT_EQ(q_confs_get_uid(1, e.sid, "%s", c.key), c.uid);
  EXPECT_EQ(q_confs_get_uid(0, c.uid, "%s", c.section), c.uid);
}
// gtest needs distinct names within a suite, hence the section together with the key.
INSTANTIATE_TEST_SUITE_P(Tree, DefaultTest, ::testing::ValuesIn(kDefaults),
                         case_names([](const DefaultCase& c) { return std::string(c.section) + " " + c.key; }));

// The sections split the entry array without gaps: first plus count gives the next first, as in 26
// + 4 = 30 and 30 + 6 = 36. The last one ends at 47 + 1 = 48, so 48 is the first uid out of range.
TEST_F(FreshTreeTest, SectionsHoldConsecutiveEntries) {
  // Both arrays are indexed by section id and must grow with Q_CONFS_MAX_SID, or the loop reads
  // past them.
  static const int kFirst[] = {0, 26, 30, 36, 39, 47};
  static const int kCount[] = {26, 4, 6, 3, 8, 1};
  for (int sid = 0; sid < Q_CONFS_MAX_SID; ++sid) {
    EXPECT_EQ(confs_sec[sid].sid, sid);
    EXPECT_EQ(confs_sec[sid].count, kCount[sid]);
    // A section points into confs_ent itself, so a change made through either path is the same
    // change.
    EXPECT_EQ(confs_sec[sid].ent, &confs_ent[kFirst[sid]]);
    for (int i = 0; i < kCount[sid]; ++i) EXPECT_EQ(confs_sec[sid].ent[i].sid, sid);
  }
}

// One step of changes on a fresh tree and what it leaves.
struct SetStep {
  int uid;
  intptr_t value;          // integer entries
  // A non-null pointer here selects the text overload of q_confs_set; the entry's own type is not
  // consulted.
  const char* text;        // string entries (value unused)
  // 1 when the stored value changed, 0 when it was already equal, -1 when the call was refused.
  int expect;              // result of q_confs_set
  uint32_t expect_state;
  intptr_t expect_value;   // integer entries
  const char* expect_text; // string entries
  int expect_changed;      // the counter afterwards
};
// The steps share one tree, so a step starts from what the previous one left and their order
// matters.
struct SetCase {
  const char* name;
  std::vector<SetStep> steps;
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// The counter counts changes, not entries that differ: Brightness going 4, 5, 5, 4 ends at 2
// although it is back at its default with state 0. Range limits are inclusive, so TimeZone takes 0
// and 24 but refuses -1 and 25. Texts are compared after the cut: "123456789" is stored as
// "123456", and "1234567" then cuts to the same text and returns 0. A refused step leaves value,
// state and counter alone.
const SetCase kSetCases[] = {
    {"setting the default changes nothing, another value counts",
     {{32, 4, nullptr, 0, 0, 4, nullptr, 0},
      {32, 5, nullptr, 1, 1, 5, nullptr, 1},
      {32, 5, nullptr, 0, 1, 5, nullptr, 1},
      {32, 4, nullptr, 1, 0, 4, nullptr, 2}}},
    {"the range of TimeZone",
     {{12, 25, nullptr, -1, 0, 9, nullptr, 0},
      {12, -1, nullptr, -1, 0, 9, nullptr, 0},
      {12, 24, nullptr, 1, 1, 24, nullptr, 1},
      {12, 0, nullptr, 1, 1, 0, nullptr, 2}}},
    {"entries that are not settable",
     {{1, 0, "x", -1, 0, 0, "46-9-380-1275", 0}, {47, 5061, nullptr, -1, 0, 5060, nullptr, 0}}},
    {"a text is cut to the entry's maximum",
     {{4, 0, "123456789", 1, 1, 0, "123456", 1},
      {4, 0, "1234567", 0, 1, 0, "123456", 1},
      {4, 0, "8391", 1, 0, 0, "8391", 2}}},
    {"a text equal to the default is the default",
     {{44, 0, "8", 0, 0, 0, "8", 0},
      {44, 0, "12", 1, 1, 0, "12", 1},
      {44, 0, "", 1, 1, 0, "", 2},
      {44, 0, "8", 1, 0, 0, "8", 3}}},
    {"addresses are signed 32-bit values",
     {{16, int32_t(0xC0A80102), nullptr, 1, 1, int32_t(0xC0A80102), nullptr, 1}}},
};

class SetTest : public FreshTreeTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetTest, FollowsTheStateRule) {
  const SetCase& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const SetStep& s = c.steps[i];
    // The two overloads differ in the type of the value, so the choice has to be made here and not
    // in the table.
    int r = s.text ? q_confs_set(s.uid, s.text) : q_confs_set(s.uid, s.value);
    EXPECT_EQ(r, s.expect) << c.name << " step " << i;
    EXPECT_EQ(state(s.uid), s.expect_state) << c.name << " step " << i;
    if (s.expect_text) EXPECT_EQ(text(s.uid), s.expect_text) << c.name << " step " << i;
    else EXPECT_EQ(q_confs_get(s.uid), s.expect_value) << c.name << " step " << i;
    // Argument 0 reads the counter without clearing it, which lets the count build up over the
    // steps.
    EXPECT_EQ(q_confs_is_changed(0), s.expect_changed) << c.name << " step " << i;
  }
}
INSTANTIATE_TEST_SUITE_P(Tree, SetTest, ::testing::ValuesIn(kSetCases),
                         case_names([](const SetCase& c) { return c.name; }));

// Three entries are changed and the counter is cleared, so the 3 read after the reset comes from
// the reset alone. A second reset finds nothing to do and returns 0.
TEST_F(FreshTreeTest, ResetAllCountsEachEntryItResets) {
  q_confs_set(32, 5);
  q_confs_set(0, 2);
  q_confs_set(27, "10.1.1.1");
  // Argument 1 clears the counter after reading it; the next line proves that by getting 0.
  q_confs_is_changed(1);
  EXPECT_EQ(q_confs_is_changed(1), 0);
  EXPECT_EQ(q_confs_del(-1), 3);
  EXPECT_EQ(q_confs_is_changed(0), 3);
  EXPECT_EQ(q_confs_get(32), 4);
  EXPECT_EQ(text(27), "127.0.0.1");
  EXPECT_EQ(q_confs_del(-1), 0);
  EXPECT_EQ(q_confs_del(32), 0);
  // The single-entry form of the reset: 0 is not the default of entry 33, so this is a real change
  // and the reset returns 1.
  q_confs_set(33, 0);
  EXPECT_EQ(q_confs_del(33), 1);
  EXPECT_EQ(state(33), 0u);
}

// A look-up by name is confined to the section given: "Brightness" exists in section 2 but is not
// found in section 4. The name arguments are printf-style, so "%sServer" with "Time" finds
// TimeServer.
TEST_F(FreshTreeTest, LookUpsByIdAndName) {
  EXPECT_EQ(q_confs_get_uid(1, 4, "MyPhoneProtect"), 41);
  EXPECT_EQ(q_confs_get_uid(1, 4, "Brightness"), -1);
  EXPECT_EQ(q_confs_get_uid(0, 32, "Applications"), 32);
  EXPECT_EQ(q_confs_get_uid(0, 32, "MyPhone"), -1);
  EXPECT_EQ(q_confs_get_sid("%s", "TimeServer"), 1);
  EXPECT_EQ(q_confs_get_sid("%sServer", "Time"), 1);
  EXPECT_EQ(q_confs_get_sid("%s", "timeserver"), -1) << "names are case-sensitive";
  EXPECT_EQ(q_confs_get_eid("%s", "SipPort"), 47);
  EXPECT_EQ(q_confs_get_eid("%s", "Nope"), -1);
  // The mixed forms: q_confs_gete takes a section id and an entry name, q_confs_gets a uid and a
  // section name, and the _std calls a section id and a uid.
  EXPECT_EQ(q_confs_gete(2, "%s", "Brightness"), 4);
  EXPECT_EQ(q_confs_gets(7, "%s", "System"), 6000);
  EXPECT_EQ(q_confs_get_std(5, 47), 5060);
  EXPECT_EQ(q_confs_set_std(2, 32, 7), 1);
  EXPECT_EQ(q_confs_get(32), 7);
  EXPECT_EQ(q_confs_del_std(2, 32), 1);
  // names from a file are plain text, never a format
  EXPECT_EQ(q_confs_get_uid(1, 0, "%s", "%s%s%n"), -1);
  // The capture starts here so that only the seven calls below are counted. Their -1 alone would
  // prove little, because -1 is also a legal value, as the default of DhcpLease shows; the
  // assertion marks the bad argument.
  sim::ConsoleCapture cap;
  // Uid 0 exists but belongs to section 0, so the pair with section 2 is refused.
  EXPECT_EQ(q_confs_get_std(2, 0), -1);
  EXPECT_EQ(q_confs_get(48), -1);
  EXPECT_EQ(q_confs_get(-1), -1);
  EXPECT_EQ(q_confs_set(48, 1), -1);
  EXPECT_EQ(q_confs_get_uid(1, 6, "Port"), -1);
  EXPECT_EQ(q_confs_get_uid(1, -1, "Port"), -1);
  EXPECT_EQ(q_confs_get_uid(0, 48, "System"), -1);
  EXPECT_EQ((int)count_assertions(cap.text()), 7);
}

// ---- callbacks ----
std::vector<std::string> g_calls;
// A negative result refuses the value and comes back unchanged from q_confs_set, so -5 can be told
// from the tree's own -1.
int refuse_odd(int, intptr_t value, void*) { return (value & 1) ? -5 : 0; }
// Appends the row's argument to the uid, so two rows with the same function leave different marks,
// such as "a32-1" and "a32-2".
void flush_a(int uid, void* arg) {
  g_calls.push_back("a" + std::to_string(uid) + (arg ? static_cast<const char*>(arg) : ""));
}
void flush_b(int uid, void*) { g_calls.push_back("b" + std::to_string(uid)); }

class CallbackTest : public FreshTreeTest {
 protected:
  // g_calls is a global and would carry calls over from an earlier test in the same process.
  void SetUp() override {
    FreshTreeTest::SetUp();
    g_calls.clear();
  }
};

TEST_F(CallbackTest, ValidateRefusesBeforeAnythingChanges) {
  // A row holds the uid, the validate callback, the flush callback, the options and the argument
  // handed to the callbacks.
  const tagQConfsCbRow rows[] = {{32, refuse_odd, nullptr, 0, nullptr}};
  EXPECT_EQ(q_confs_reg_cb(rows, 1), 0);
  EXPECT_EQ(q_confs_set(32, 5), -5);
  EXPECT_EQ(q_confs_get(32), 4);
  EXPECT_EQ(q_confs_is_changed(0), 0);
  EXPECT_EQ(q_confs_set(32, 6), 1);
}

// One registration option and what it leaves after the set and again after one q_confs_flush.
struct FlushCase {
  const char* name;
  uint32_t options;
  std::vector<std::string> after_set;      // calls once the entry is set
  uint32_t state_after_set;
  int flush_bits;                          // then q_confs_flush(bits)
  std::vector<std::string> after_flush;
  uint32_t state_after_flush;
};
void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

// An at-once callback runs inside the set, so the state goes straight to 1 and the later flush has
// nothing to run. The other two stop at state 2 until a flush with a matching bit runs the
// callback and leaves 1; for the deferred one bit 1 does not match, and it stays due.
const FlushCase kFlushCases[] = {
    {"at once", Q_CONFS_CB_AT_ONCE, {"a32"}, 1, 4, {}, 1},
    {"on an explicit flush", Q_CONFS_CB_EXPLICIT, {}, 2, 1, {"a32"}, 1},
    {"deferred: only a flush with bit 4 runs it", Q_CONFS_CB_DEFERRED, {}, 2, 1, {}, 2},
    {"deferred, at the start-up flush", Q_CONFS_CB_DEFERRED, {}, 2, 4, {"a32"}, 1},
};

class FlushTest : public CallbackTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushTest, RunsWhenItsOptionsSay) {
  const FlushCase& c = GetParam();
  const tagQConfsCbRow rows[] = {{32, nullptr, flush_a, c.options, nullptr}};
  q_confs_reg_cb(rows, 1);
  EXPECT_EQ(q_confs_set(32, 6), 1);
  EXPECT_EQ(g_calls, c.after_set) << c.name;
  EXPECT_EQ(state(32), c.state_after_set) << c.name;
  EXPECT_EQ(q_confs_get(32), 6) << c.name << ": a due flush keeps the value in force";
  // Drops the calls made by the set, so that after_flush lists only those of the flush.
  g_calls.clear();
  EXPECT_EQ(q_confs_flush(c.flush_bits), 0);
  EXPECT_EQ(g_calls, c.after_flush) << c.name;
  EXPECT_EQ(state(32), c.state_after_flush) << c.name;
}
INSTANTIATE_TEST_SUITE_P(Tree, FlushTest, ::testing::ValuesIn(kFlushCases),
                         case_names([](const FlushCase& c) { return c.name; }));

// The state goes 2 after the set, 1 after the flush, 3 after the reset and 0 after the second
// flush. The default 4 is readable as soon as the reset returns, before the callback has run.
TEST_F(CallbackTest, AResetWithADueFlushShowsTheDefault) {
  const tagQConfsCbRow rows[] = {{32, nullptr, flush_a, Q_CONFS_CB_EXPLICIT, nullptr}};
  q_confs_reg_cb(rows, 1);
  q_confs_set(32, 6);
  q_confs_flush(Q_CONFS_CB_EXPLICIT);
  EXPECT_EQ(q_confs_del(32), 1);
  EXPECT_EQ(state(32), 3u);
  EXPECT_EQ(q_confs_get(32), 4);
  q_confs_flush(Q_CONFS_CB_EXPLICIT);
  EXPECT_EQ(state(32), 0u);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a32", "a32"}));
}

// The third and fourth rows lack Q_CONFS_CB_AT_ONCE but still run inside the set, along with the
// first row of entry 32. The refused 7 leaves no mark in g_calls.
TEST_F(CallbackTest, SeveralFlushCallbacksRunInRegistrationOrder) {
  static char one[] = "-1", two[] = "-2";
  const tagQConfsCbRow rows[] = {
      {32, nullptr, flush_a, Q_CONFS_CB_MULTI | Q_CONFS_CB_AT_ONCE, one},
      {32, nullptr, nullptr, Q_CONFS_CB_MULTI, nullptr},   // ignored
      {32, nullptr, flush_b, Q_CONFS_CB_MULTI, nullptr},
      {32, refuse_odd, flush_a, Q_CONFS_CB_MULTI, two},
      {33, nullptr, flush_b, Q_CONFS_CB_MULTI | Q_CONFS_CB_AT_ONCE, nullptr},
  };
  EXPECT_EQ(q_confs_reg_cb(rows, 5), 0);
  EXPECT_EQ(q_confs_set(32, 7), -5) << "the row's validate callback took the entry's place";
  EXPECT_EQ(q_confs_set(32, 6), 1);
  EXPECT_EQ(q_confs_set(33, 0), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a32-1", "b32", "a32-2", "b33"}));
}

// Of the 25 rows only 20 are kept, so one set gives 20 calls.
TEST_F(CallbackTest, TheMultiPoolHoldsTwentyCallbacks) {
  std::vector<tagQConfsCbRow> rows(25, tagQConfsCbRow{32, nullptr, flush_b,
                                                      Q_CONFS_CB_MULTI | Q_CONFS_CB_AT_ONCE,
                                                      nullptr});
  q_confs_reg_cb(rows.data(), int(rows.size()));
  q_confs_set(32, 6);
  EXPECT_EQ(g_calls.size(), 20u);
  // Started after the overfull registration, so the two assertions counted belong to the null
  // table and to uid 99.
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_confs_reg_cb(nullptr, 1), -1);
  const tagQConfsCbRow bad[] = {{99, nullptr, flush_a, 1, nullptr}};
  // A row with a bad uid is skipped with an assertion and does not make the whole call fail; only
  // the null table returns -1.
  EXPECT_EQ(q_confs_reg_cb(bad, 1), 0);
  EXPECT_EQ((int)count_assertions(cap.text()), 2);
}

}  // namespace
