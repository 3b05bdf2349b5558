// The phonebook's three stores: the golden bytes of each record layout and
// of the headers, records that read back byte for byte, the first start on
// an erased flash, an entry with an empty name in the middle of the file,
// group names copied into the entries, and the user's groups across a
// language change and a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "pbook_fixture.h"
#include "support/hex_text.h"

namespace {

using hex_text::hex;

// Expected bytes built by offset, apart from the encoder.
struct Bytes {
  std::string b;
  explicit Bytes(size_t n) : b(n, '\0') {}
  Bytes& text(size_t at, const char* s) {
    std::memcpy(&b[at], s, std::strlen(s));
    return *this;
  }
  Bytes& u16(size_t at, uint16_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
    return *this;
  }
  Bytes& u32(size_t at, uint32_t v) {
    u16(at, uint16_t(v >> 16));
    return u16(at + 2, uint16_t(v));
  }
};

TEST(PbookLayouts, EachRecordHasItsGoldenBytes) {
  tagQPbookDbBase e = pbook_test::entry("KIM", "0101", "", 0x5F001234);
  std::strcpy(e.email, "k@x.org");
  std::strcpy(e.memo, "memo");
  std::strcpy(e.num[2], "02-555");
  std::strcpy(e.num[4], "fax");
  e.short_key[0] = 5;
  e.short_key[2] = 999;
  e.key_slot = 2;
  e.match[0] = 1;
  e.match[4] = 1;
  std::strcpy(e.group_name, "Family");
  e.group_id = 3;
  e.addr_id = 0x0102;
  e.state = Q_PBOOK_STATE_ADDED;
  Bytes want(344);
  want.text(0, "KIM").text(17, "k@x.org").text(82, "memo");
  want.u16(108, 5).u16(110, 0xFFFF).u16(112, 999).u16(114, 0xFFFF).u32(116, 2);
  want.text(120, "0101").text(120 + 66, "02-555").text(120 + 132, "fax");
  want.u32(288, 1).u32(304, 1).text(308, "Family").u16(326, 3).u32(336, 0x5F001234).u16(340, 0x0102).u16(342, 103);
  uint8_t out[Q_PBOOK_BASE_SIZE];
  q_app_pbook_base_encode(&e, out);
  EXPECT_EQ(hex(out, sizeof out), hex(reinterpret_cast<const uint8_t*>(want.b.data()), want.b.size()));

  tagQPbookDbGrp g{};
  std::strcpy(g.name, "Golf club");
  g.id = 7;
  g.state = Q_PBOOK_STATE_CHANGED;
  g.time = 0x61626364;
  uint8_t gout[Q_PBOOK_GRP_SIZE];
  q_app_pbook_grp_encode(&g, gout);
  EXPECT_EQ(hex(gout, sizeof gout), "476f6c6620636c756200000000000000000000070077000061626364");

  tagQPbookDbInd x{1, 17, 0x00F9};
  uint8_t xout[Q_PBOOK_IND_SIZE];
  q_app_pbook_ind_encode(&x, xout);
  EXPECT_EQ(hex(xout, sizeof xout), "00000001001100f9");
}

// Whatever the bytes of a record, decoding and encoding gives them back:
// a file of the PC link or of an older telephone is rewritten unchanged.
TEST(PbookLayouts, AnyRecordReadsBackByteForByte) {
  std::mt19937 rng(45);
  for (int round = 0; round < 50; ++round) {
    uint8_t in[Q_PBOOK_BASE_SIZE], out[Q_PBOOK_BASE_SIZE];
    for (uint8_t& b : in) b = uint8_t(rng());
    tagQPbookDbBase e;
    q_app_pbook_base_decode(in, &e);
    q_app_pbook_base_encode(&e, out);
    ASSERT_EQ(hex(in, sizeof in), hex(out, sizeof out));
    uint8_t gin[Q_PBOOK_GRP_SIZE], gout[Q_PBOOK_GRP_SIZE];
    for (uint8_t& b : gin) b = uint8_t(rng());
    tagQPbookDbGrp g;
    q_app_pbook_grp_decode(gin, &g);
    q_app_pbook_grp_encode(&g, gout);
    ASSERT_EQ(hex(gin, sizeof gin), hex(gout, sizeof gout));
    uint8_t xin[Q_PBOOK_IND_SIZE], xout[Q_PBOOK_IND_SIZE];
    for (uint8_t& b : xin) b = uint8_t(rng());
    tagQPbookDbInd x;
    q_app_pbook_ind_decode(xin, &x);
    q_app_pbook_ind_encode(&x, xout);
    ASSERT_EQ(hex(xin, sizeof xin), hex(xout, sizeof xout));
  }
}

// The first start on an erased flash: the /configs volume on the flash
// translation layer, as the telephone has it.
class PbookOnFlash : public FreshFlashConfigsTest {
 protected:
  void SetUp() override {
    FreshFlashConfigsTest::SetUp();
    pbook_test::world_up();
  }
  void TearDown() override {
    pbook_test::world_down();
    FreshFlashConfigsTest::TearDown();
  }
};

TEST_F(PbookOnFlash, TheFirstStartWritesTheGroupAndIndexDefaultsAndWaitsWithTheEntries) {
  ASSERT_EQ(q_app_pbook_stores_init(), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP), 5);
  EXPECT_EQ(q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_INDEX), 0);
  std::string ind = get("kv-pbook-ind.dat");
  ASSERT_EQ(ind.size(), 8008u);
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(ind.data()), 24), "505376010000000" "0ffffffff0000ffffffffffff0001ffff");
  std::string grp = get("kv-pbook-eng-grp.dat");
  ASSERT_EQ(grp.size(), 288u);
  EXPECT_EQ(grp.substr(0, 4), "PGv\1");
  int i = 0;
  for (tagQDlist* n = gList_pbook_group; n; n = n->next, ++i) {
    auto* g = static_cast<tagQPbookDbGrp*>(n->data);
    EXPECT_EQ(std::string(g->name), std::string(_q_strs_get(80 + i)).substr(0, 16));
    EXPECT_EQ(g->id, i);
    EXPECT_EQ(g->state, Q_PBOOK_STATE_ADDED);
  }
  EXPECT_FALSE(pbook_test::exists(Q_PBOOK_BASE_FILE));
  // the first entry writes the entry file: 8 + 86,000 bytes
  tagQPbookDbBase e = pbook_test::entry("KIM", "100");
  EXPECT_EQ(q_app_pbook_doc_write(0, &e), 0);
  EXPECT_EQ(get("kv-pbook-dat.dat").size(), 86008u);
  EXPECT_EQ(get("kv-pbook-dat.dat").substr(0, 4), "PBv\1");
}

using PbookStore = PbookStoreTest;

TEST_F(PbookStore, AnEntryWithAnEmptyNameDoesNotEndTheLoadOfTheEntriesBehindIt) {
  q_app_pbook_stores_init();
  for (const char* name : {"A", "", "C", "D"}) {
    tagQPbookDbBase e = pbook_test::entry(name, "100");
    ASSERT_GE(q_app_pbook_doc_write(0, &e), 0);
  }
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 4);
  // a file from elsewhere with an unused record in the middle loads what is used
  std::string f = get("kv-pbook-dat.dat");
  f.replace(8 + 344, 344, std::string(344, '\0'));
  put("kv-pbook-dat.dat", f);
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(pbook_test::names(q_app_pbook_doc_read(7, 0, nullptr, nullptr)), (std::vector<std::string>{"A", "C", "D"}));
  // the IDs of what was loaded are taken: a new entry gets a free one
  tagQPbookDbBase e = pbook_test::entry("E", "5");
  EXPECT_EQ(q_app_pbook_doc_write(0, &e), 1);
}

TEST_F(PbookStore, EntriesTakeTheirGroupsNameAndKeepItWhenTheGroupIsGone) {
  q_app_pbook_stores_init();
  tagQPbookDbBase a = pbook_test::entry("A", "1"), b = pbook_test::entry("B", "2");
  a.group_id = 2;
  std::strcpy(a.group_name, "old");
  b.group_id = 7;
  std::strcpy(b.group_name, "kept");
  q_app_pbook_doc_write(0, &a);
  q_app_pbook_doc_write(0, &b);
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  tagQDlist* all = q_app_pbook_doc_read(7, 0, nullptr, nullptr);
  ASSERT_EQ(q_dlist_get_length(all), 2u);
  EXPECT_EQ(std::string(static_cast<tagQPbookDbBase*>(all->data)->group_name), std::string(_q_strs_get(82)).substr(0, 16));
  EXPECT_STREQ(static_cast<tagQPbookDbBase*>(all->next->data)->group_name, "kept");
  q_app_pbook_doc_free_data(all);
}

TEST_F(PbookStore, TheUsersGroupsSurviveALanguageChangeAndARestart) {
  q_app_pbook_stores_init();
  tagQPbookDbGrp g{};
  std::strcpy(g.name, "Golf");
  g.id = 0xFFFF;
  g.state = Q_PBOOK_STATE_NEW;
  ASSERT_EQ(_q_app_pbook_group_write(&g, 0), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(2), 6);
  // the language changes and nothing saves the groups before the restart
  ZnFl::language(1);
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(q_app_pbook_doc_get_len(2), 6) << "the groups saved last are loaded";
  EXPECT_EQ(q_app_pbook_doc_query(6, const_cast<char*>("Golf")), 1);
  EXPECT_EQ(std::string(static_cast<tagQPbookDbGrp*>(gList_pbook_group->data)->name),
            std::string(_q_strs_get(80)).substr(0, 16))
      << "group 0 named in the language now current";
  EXPECT_EQ(get("kv-pbook-kor-grp.dat").size(), 288u) << "written to the current language's file";
  // a rename in language 1 goes to its file; the language-0 file keeps its state
  std::string eng = get("kv-pbook-eng-grp.dat");
  tagQPbookDbGrp r = *static_cast<tagQPbookDbGrp*>(q_dlist_get_nth_data(gList_pbook_group, 5));
  std::strcpy(r.name, "Tennis");
  ASSERT_EQ(_q_app_pbook_group_write(&r, 5), 0);
  EXPECT_EQ(get("kv-pbook-eng-grp.dat"), eng);
  // back to language 0 and a restart: the newest groups again
  ZnFl::language(0);
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(q_app_pbook_doc_query(6, const_cast<char*>("Tennis")), 1);
  EXPECT_EQ(q_app_pbook_doc_query(6, const_cast<char*>("Golf")), 0);
  // deleting the groups leaves no language's file to bring them back
  EXPECT_EQ(q_app_pbook_doc_delete_all(2), 0);
  EXPECT_FALSE(pbook_test::exists("/configs/kv-pbook-kor-grp.dat"));
  EXPECT_FALSE(pbook_test::exists("/configs/kv-pbook-eng-grp.dat"));
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(q_app_pbook_doc_get_len(2), 5) << "the defaults";
}

}  // namespace
