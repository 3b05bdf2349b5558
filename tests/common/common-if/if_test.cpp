// Interface objects: the directory of the pipes between the call manager and
// the graphical applications, the primitives' transfers, and the trace of a
// message by its command table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-if/q_if.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {
// tables holding only their terminating entry, as the call manager's are
const tagQIfCmd kEmptyTable[] = {{nullptr, nullptr}};

// Destroys the objects a test made, because q_if_find searches a directory shared by the whole
// process and would otherwise still find them in a later test.
class IfTest : public ManualClockTest {
 protected:
  void TearDown() override {
    for (tagQIf* q : made) q_if_destroy(q);
    ManualClockTest::TearDown();
  }
  // Creates an object with command id offset 0 and remembers it for TearDown. A failed creation
  // returns null and is not remembered.
  tagQIf* make(const char* name, const tagQIfCmd* req = kEmptyTable, const tagQIfCmd* ind = kEmptyTable) {
    tagQIf* q = q_if_create(name, 0, req, nullptr, ind, nullptr);
    if (q) made.push_back(q);
    return q;
  }
  // A test that destroys one of these objects itself must also take it out of this list, or
  // TearDown destroys it again.
  std::vector<tagQIf*> made;
};

TEST_F(IfTest, AppcmIsFoundByNameAndCarriesATwelveByteRecordThroughItsPipe) {
  int req_pipe = q_vxworks_pipe_create(200, 552);
  int ind_pipe = q_vxworks_pipe_create(100, 552);
  int key_pipe = q_vxworks_pipe_create(100, 12);
  ASSERT_GT(req_pipe, 0);
  tagQIf* appcm = make("APPCM");
  tagQIf* kbdcm = make("KBDCM");
  // Requests travel through the h2l target and indications through l2h, so each direction gets its
  // own pipe.
  ASSERT_EQ(q_if_set_transfer_h2l(appcm, q_if_transfer_pipe, req_pipe), 0);
  ASSERT_EQ(q_if_set_transfer_l2h(appcm, q_if_transfer_pipe, ind_pipe), 0);
  ASSERT_EQ(q_if_set_transfer_h2l(kbdcm, q_if_transfer_pipe, key_pipe), 0);

  // the applications' side: the pipes come out of the objects found by name
  tagQIf* found = q_if_find("APPCM");
  ASSERT_EQ(found, appcm);
  EXPECT_EQ(found->h2l_target, req_pipe);
  EXPECT_EQ(found->l2h_target, ind_pipe);
  EXPECT_EQ(q_if_find("KBDCM")->h2l_target, key_pipe);

  uint8_t record[12];
  // The twelve values differ from each other, so a shifted or shortened copy fails the comparison.
  for (int i = 0; i < 12; ++i) record[i] = (uint8_t)(0xA0 + i);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_if_request(found, record, sizeof record), 12);
  EXPECT_EQ(count_assertions(cap.text()), 1u);   // an empty REQUEST table cannot be traced
  uint8_t got[552];
  ASSERT_EQ(q_vxworks_pipe_receive((int)found->h2l_target, got, sizeof got), 12);
  EXPECT_EQ(std::memcmp(got, record, 12), 0);

  // an indication goes up into the other pipe
  EXPECT_EQ(q_if_indicate(appcm, record, 8), 8);
  ASSERT_EQ(q_vxworks_pipe_receive(ind_pipe, got, sizeof got), 8);
  EXPECT_EQ(std::memcmp(got, record, 8), 0);

  // The pipes are not in the list of made objects, so the test has to destroy them itself.
  q_vxworks_pipe_destroy(req_pipe);
  q_vxworks_pipe_destroy(ind_pipe);
  q_vxworks_pipe_destroy(key_pipe);
}

// A new object hides an older one of the same name, and destroying it brings the older one back.
TEST_F(IfTest, FindReturnsTheLatestOfEqualNamesAndNullForUnknown) {
  tagQIf* first = make("DUP");
  tagQIf* second = make("DUP");
  EXPECT_EQ(q_if_find("DUP"), second);
  EXPECT_EQ(q_if_find("never-created"), nullptr);
  EXPECT_EQ(q_if_end(), -1);
  EXPECT_EQ(q_if_destroy(second), 0);
  made.erase(std::find(made.begin(), made.end(), second));
  EXPECT_EQ(q_if_find("DUP"), first);
  // This object did not come from q_if_create, so it is not in the directory and the destroy is
  // refused.
  tagQIf stray{};
  EXPECT_EQ(q_if_destroy(&stray), -1);
  EXPECT_EQ(q_if_destroy(nullptr), -1);
  EXPECT_EQ(q_if_create(nullptr, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

int g_handler_calls = 0;
// The value 42 is returned through the primitive, so a caller can tell the handler's result from
// the -1 of a refusal.
int32_t handler42(tagQIf*, void*, int) {
  ++g_handler_calls;
  return 42;
}

TEST_F(IfTest, PrimitiveWithoutTargetOrHandlerCallsNothing) {
  tagQIf* q = make("LAYER");
  // The upper side takes its confirm handler first and its indicate handler second. The confirm
  // one may be null, and q_if_confirm then returns -1 without a call.
  ASSERT_EQ(q_if_set_upper(q, nullptr, handler42), 0);
  g_handler_calls = 0;
  uint8_t msg[8] = {};
  EXPECT_EQ(q_if_confirm(q, msg, sizeof msg), -1);
  EXPECT_EQ(g_handler_calls, 0);
  EXPECT_EQ(q_if_indicate(q, msg, sizeof msg), 42);   // the default transfer calls the handler
  EXPECT_EQ(g_handler_calls, 1);
  // No lower handler is set yet, so the request fails now and succeeds once q_if_set_lower has
  // been called.
  EXPECT_EQ(q_if_request(q, msg, sizeof msg), -1);
  EXPECT_EQ(q_if_set_upper(q, handler42, nullptr), -1);   // an indicate handler is required
  EXPECT_EQ(q_if_set_lower(q, nullptr, handler42), -1);   // a request handler is required
  EXPECT_EQ(q_if_set_lower(q, handler42, nullptr), 0);
  EXPECT_EQ(q_if_request(q, msg, sizeof msg), 42);
  EXPECT_EQ(q_if_request(q, nullptr, 8), -1);
  EXPECT_EQ(q_if_request(q, msg, 0), -1);
  // Only the indication and the one valid request got through; the null message and the zero size
  // were refused before the handler.
  EXPECT_EQ(g_handler_calls, 2);
  EXPECT_EQ(q_if_set_transfer_l2h(nullptr, nullptr, 0), -1);
}

TEST_F(IfTest, DumpListsNamesAndTargets) {
  tagQIf* q = make("DUMPED");
  // The number 17 is only stored and printed here. Nothing is sent, so no such pipe has to exist.
  q_if_set_transfer_h2l(q, q_if_transfer_pipe, 17);
  q_if_set_transfer_l2h(q, nullptr, 0);   // null restores the direct call
  EXPECT_EQ(q->l2h, q_if_transfer_function);
  sim::ConsoleCapture cap;
  q_if_dump();
  // The name is followed by the h2l target and then the l2h target, which is 0 after the reset to
  // the direct call.
  EXPECT_NE(cap.text().find("[DUMPED], 17, 0\n"), std::string::npos);
}

// An aligned cursor stays where it is and others move up to the next multiple: 0x1001 becomes
// 0x1002 for 2 and 0x1004 for 4. An alignment of 3 leaves the cursor unchanged. The addresses are
// only compared and not read.
TEST(IfAlign, RoundsTheCursorUp) {
  static const struct { uintptr_t at; int alignment; uintptr_t out; } kCases[] = {
      {0x1000, 2, 0x1000}, {0x1001, 2, 0x1002}, {0x1001, 4, 0x1004},
      {0x1003, 4, 0x1004}, {0x1004, 4, 0x1004}, {0x1001, 3, 0x1001}};
  for (const auto& c : kCases)
    EXPECT_EQ(q_if_align(reinterpret_cast<const uint8_t*>(c.at), c.alignment), reinterpret_cast<const uint8_t*>(c.out))
        << c.at << "/" << c.alignment;
}

// ---- the trace, with the trace module running ----
class IfTrace : public IfTest {
 protected:
  void SetUp() override {
    IfTest::SetUp();
    q_mesgs_init();
    settle();
  }
  // traces one request through a direct handler and returns the printed text
  std::string trace(const tagQIfField* fields, const void* message, int size, int id_offset = 8) {
    // Static because the object created below lives until TearDown, after this function has
    // returned.
    static tagQIfCmd table[2];
    table[0] = tagQIfCmd{"CMD_A", fields};
    table[1] = tagQIfCmd{nullptr, nullptr};
    // id_offset is where the command id is read in the message. The id must be 0 there, since the
    // table has a single command at index 0.
    tagQIf* q = q_if_create("TST", id_offset, table, nullptr, kEmptyTable, nullptr);
    made.push_back(q);
    // Without a lower handler the request would return -1; the handler's 42 also appears in the
    // EXIT line.
    q_if_set_lower(q, handler42, nullptr);
    sim::ConsoleCapture cap;
    EXPECT_EQ(q_if_request(q, const_cast<void*>(message), size), 42);
    settle();
    return cap.text();
  }
  static bool has(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }
};

TEST_F(IfTrace, StructureFieldsAreTracedOneLevelDeeper) {
  // A structure takes no bytes of its own: b is at offset 0 and w, aligned to four, at offset 4.
  static const tagQIfField fields[] = {
      {Q_IF_FIELD_STRUCT, 0, "hdr"}, {Q_IF_FIELD_U8, 0, "b"}, {Q_IF_FIELD_S32, 0, "w"},
      {Q_IF_FIELD_STRUCT_END, 0, nullptr}, {Q_IF_FIELD_END, 0, nullptr}};
  uint8_t msg[12] = {};
  msg[0] = 7;
  int32_t w = 300;
  std::memcpy(msg + 4, &w, 4);   // bytes 8..11 hold command id 0
  std::string t = trace(fields, msg, sizeof msg);
  const char* expect[] = {"ENT [TST REQ] CMD_A\n", ". . hdr = {\n", ". . . b=7(7h)\n", ". . . w=300(12ch)\n",
                          ". . }\n", "EXIT [TST REQ] CMD_A=42\n"};
  // The search continues from the last match, so the lines must appear in this order and not just
  // somewhere in the text.
  size_t at = 0;
  for (const char* line : expect) {
    size_t found = t.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in\n" << t;
    if (found != std::string::npos) at = found;
  }
}

// The cursor is aligned for each number: the two characters take bytes 0 and 1, s starts at 2, u
// at 4, and big skips 6 and 7 to start at 8.
TEST_F(IfTrace, ValuesOfEachFieldType) {
  static const tagQIfField fields[] = {
      {Q_IF_FIELD_CHAR, 0, "c"},   {Q_IF_FIELD_CHAR, 0, "d"},  {Q_IF_FIELD_S16, 0, "s"},
      {Q_IF_FIELD_U16, 0, "u"},    {Q_IF_FIELD_U32, 0, "big"}, {Q_IF_FIELD_IP4, 0, "ip"},
      {Q_IF_FIELD_TEXT, 6, "name"}, {Q_IF_FIELD_END, 0, nullptr}};
  alignas(8) uint8_t msg[32] = {};
  msg[0] = 'A';
  // 0xC8 is negative as a signed character, 200 - 256 = -56, and is shown as a dot because it is
  // not printable.
  msg[1] = 0xC8;
  // The hexadecimal form is widened to 32 bits with its sign, so -2 prints as fffffffe and not
  // fffe.
  int16_t s = -2;
  std::memcpy(msg + 2, &s, 2);
  uint16_t u = 65535;
  std::memcpy(msg + 4, &u, 2);
  uint32_t big = 4000000000u;
  std::memcpy(msg + 8, &big, 4);
  // The highest byte comes first in the dotted form, 0A 00 00 01 giving 10.0.0.1.
  uint32_t ip = 0x0A000001;
  std::memcpy(msg + 12, &ip, 4);
  std::memcpy(msg + 16, "phone!", 6);   // no terminator within the field
  uint32_t id = 0;
  std::memcpy(msg + 28, &id, 4);
  std::string t = trace(fields, msg, sizeof msg, 28);
  for (const char* line : {". . c='A'(65,41h)\n", ". . d='.'(-56,c8h)\n", ". . s=-2(fffffffeh)\n",
                           ". . u=65535(ffffh)\n", ". . big=4000000000(ee6b2800h)\n",
                           ". . ip=10.0.0.1(a000001h)\n", ". . name=[phone!]\n"})
    EXPECT_TRUE(has(t, line)) << line << " in\n" << t;
}

TEST_F(IfTrace, FieldsBeyondTheMessageEndTheWalk) {
  static const tagQIfField fields[] = {
      {Q_IF_FIELD_S32, 0, "first"}, {Q_IF_FIELD_S32, 0, "second"}, {Q_IF_FIELD_END, 0, nullptr}};
  // exactly four bytes: the command id and the first field share them
  uint8_t* msg = new uint8_t[4]();
  std::string t = trace(fields, msg, 4, 0);
  delete[] msg;
  EXPECT_TRUE(has(t, ". . first=0(0h)\n"));
  EXPECT_FALSE(has(t, "second"));
  // The walk stops with one assertion at the field that does not fit, but the request still goes
  // on to the handler and the EXIT line.
  EXPECT_EQ(count_assertions(t), 1u);
  EXPECT_TRUE(has(t, "EXIT [TST REQ] CMD_A=42\n"));
}

// A pointed structure takes only its pointer's size in the message. After its end the walk goes on
// behind that pointer, so "after" is found past both pointers even though the second one is null.
TEST_F(IfTrace, PointedStructureIsReadBehindItsPointer) {
  static const tagQIfField fields[] = {
      {Q_IF_FIELD_STRUCT_PTR, 0, "p"}, {Q_IF_FIELD_U8, 0, "x"}, {Q_IF_FIELD_STRUCT_PTR_END, 0, nullptr},
      {Q_IF_FIELD_STRUCT_PTR, 0, "none"}, {Q_IF_FIELD_U8, 0, "y"}, {Q_IF_FIELD_STRUCT_PTR_END, 0, nullptr},
      {Q_IF_FIELD_U8, 0, "after"}, {Q_IF_FIELD_END, 0, nullptr}};
  static const uint8_t pointed[1] = {99};
  alignas(8) uint8_t msg[2 * sizeof(void*) + 8] = {};
  const uint8_t* p = pointed;
  std::memcpy(msg, &p, sizeof p);                      // second pointer stays null
  msg[2 * sizeof(void*)] = 5;                          // "after"
  // With 8-byte pointers they fill bytes 0 to 15, "after" is at 16 and the command id at 20,
  // within a message of 24.
  std::string t = trace(fields, msg, sizeof msg, 2 * sizeof(void*) + 4);
  EXPECT_TRUE(has(t, ". . . x=99(63h)\n")) << t;
  EXPECT_FALSE(has(t, " y=")) << t;                    // nothing read behind a null pointer
  EXPECT_TRUE(has(t, ". . after=5(5h)\n")) << t;
}
}  // namespace

namespace {
TEST_F(IfTrace, BytesFieldsAreDumped) {
  static const tagQIfField fields[] = {{Q_IF_FIELD_BYTES, 4, "raw"}, {Q_IF_FIELD_U8, 0, "next"},
                                       {Q_IF_FIELD_END, 0, nullptr}};
  // The dump takes the first four bytes and "next" reads the 9 at offset 4. The remaining bytes
  // are zero, which gives command id 0 at offset 8.
  uint8_t msg[12] = {0xDE, 0xAD, 0xBE, 0xEF, 9};
  std::string t = trace(fields, msg, sizeof msg);
  EXPECT_TRUE(has(t, "'raw' Memory Dump")) << t;
  EXPECT_TRUE(has(t, "de ad be ef")) << t;
  EXPECT_TRUE(has(t, ". . next=9(9h)\n")) << t;
}
}  // namespace
