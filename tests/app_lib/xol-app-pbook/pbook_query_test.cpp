// The phonebook's queries and edits: the search rules and orders as tables
// (empty keys, name substring, numbers with stars, groups, short keys, both
// sorts with their ties), a random phonebook checked against a plain
// reference search, the edits of entries, groups and short keys, and the
// import of the PC-link companion's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pbook_fixture.h"

namespace {

using pbook_test::entry;
using pbook_test::names;
using Strings = std::vector<std::string>;

// Each test starts with the stores opened over a fresh /configs: no entries, five groups and 1,000
// free short-key records. The raw selectors used below are 0 for entries, 1 for the short-key
// index and 2 for groups.
class PbookQuery : public PbookStoreTest {
 protected:
  void SetUp() override {
    PbookStoreTest::SetUp();
    q_app_pbook_stores_init();
  }
  // The result is the new entry's address ID, counted from 0, or -1 when the store takes no more.
  // The entry comes in by value, so a test can pass a temporary or add the same one again.
  int add(tagQPbookDbBase e) { return q_app_pbook_doc_write(Q_APP_PBOOK_DB_BASE, &e); }
  // names() copies the names out and frees the list, so callers release nothing. A test that needs
  // other fields of the found entries must call q_app_pbook_doc_read itself and free the list.
  Strings read(int cmd, const char* key, int* count = nullptr) {
    return names(q_app_pbook_doc_read(cmd, 0, key, count));
  }
};

// A star is an anchor, not a general wildcard: "468*" needs the number to begin with 468, so 4681
// matches and 04682 does not, while "*468" finds only 9468. With a star on both sides the text may
// stand anywhere, the very start of 4681 included.
TEST_F(PbookQuery, TheNumberRuleWithStars) {
  add(entry("A", "04682"));
  add(entry("B", "4681"));
  add(entry("C", "", "9468"));
  add(entry("D", "12"));
  struct Case {
    const char* key;
    Strings found;   // store order
  };
  const Case cases[] = {
      {"468", {"A", "B", "C"}},     // anywhere in a number
      {"468*", {"B"}},              // at the start
      {"*468", {"C"}},              // at the end
      {"*46*", {"A", "B", "C"}},
      {"*", {"A", "B", "C", "D"}},  // an empty remainder matches every entry
      {"9999", {}},
      {"12*", {"D"}},
      {"*2", {"A", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Starting from -1 tells a count of 0 that was really written, as for "9999", from one left
    // alone.
    int count = -1;
    EXPECT_EQ(read(Q_APP_PB_FIND_NUMBER, c.key, &count), c.found);
    EXPECT_EQ(count, (int)c.found.size());
    // The query takes a writable key and may change it, so the literal is copied first. A longer
    // key in the table must still fit these 16 bytes.
    char key[16];
    std::strcpy(key, c.key);
    EXPECT_EQ(q_app_pbook_doc_query(Q_APP_PB_FIND_NUMBER, key), c.found.empty() ? 0 : 1);
  }
  // the match flags are set in the stored entries themselves
  char key[] = "468";
  q_app_pbook_doc_query(Q_APP_PB_FIND_NUMBER, key);
  // C is third in store order. Its first number is empty and its second, 9468, contains 468, so
  // only flag 1 is set: the flags run parallel to the numbers.
  auto* c = static_cast<tagQPbookDbBase*>(q_dlist_get_nth_data(gList_pbook_address, 2));
  EXPECT_EQ(c->match[0], 0u);
  EXPECT_EQ(c->match[1], 1u);
}

TEST_F(PbookQuery, NamesGroupsShortKeysAndEmptyKeys) {
  tagQPbookDbBase a = entry("LEE", "1", "", 10), b = entry("PARK", "2", "", 30), c = entry("LEEDS", "3", "", 20);
  std::strcpy(a.group_name, "Family");
  std::strcpy(b.group_name, "Family2");
  std::strcpy(c.group_name, "Family");
  // The position in short_key is the position of the number it dials, so 17 belongs to LEE's
  // second number and 5 to PARK's first.
  a.short_key[1] = 17;
  b.short_key[0] = 5;
  add(a);
  add(b);
  add(c);
  // A short key is held twice, in the entry and in the index, and writing the entry does not fill
  // the index. Each record gives the number's position, the short key and the address ID: {0, 5,
  // 1} ties key 5 to the first number of entry 1, PARK.
  tagQPbookDbInd k5{0, 5, 1}, k17{1, 17, 0};
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &k5);
  q_app_pbook_doc_write(Q_APP_PBOOK_DB_INDEX, &k17);
  struct Case {
    int cmd;
    const char* key;
    Strings found;
    int count;   // -1: not set
  };
  // The last column also fixes which commands report a count: -1 means the read left the variable
  // untouched, even where entries were found. An empty name or group key turns into the listing by
  // name and so does set it.
  const Case cases[] = {
      {Q_APP_PB_FIND_NAME, "", {"LEE", "LEEDS", "PARK"}, 3},         // empty key: all by name
      {Q_APP_PB_FIND_NAME, "EE", {"LEE", "LEEDS"}, 2},
      {Q_APP_PB_FIND_NAME, "ee", {}, 0},                             // bytes, case kept
      {Q_APP_PB_FIND_NAME, "LEEDSX", {}, 0},
      {Q_APP_PB_FIND_GROUP, "Family", {"LEE", "LEEDS"}, -1},         // whole names only
      {Q_APP_PB_FIND_GROUP, "Family2", {"PARK"}, -1},
      {Q_APP_PB_FIND_GROUP, "", {"LEE", "LEEDS", "PARK"}, 3},        // empty key: command 7
      {Q_APP_PB_FIND_SHORTKEY, "", {"PARK", "LEE"}, -1},             // short-key order, not changed to 7
      {Q_APP_PB_FIND_ALL_TIME, nullptr, {"PARK", "LEEDS", "LEE"}, 3},  // newest first
      {Q_APP_PB_FIND_ALL_NAME, nullptr, {"LEE", "LEEDS", "PARK"}, 3},
      {Q_APP_PB_FIND_CALL_KEY, "17", {"LEE"}, -1},
      {Q_APP_PB_FIND_CALL_KEY, "6", {}, -1},
      {Q_APP_PB_FIND_INVALID, "x", {}, -1},
      {8, "x", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cmd) + " " + (c.key ? c.key : "<null>"));
    int count = -1;
    EXPECT_EQ(read(c.cmd, c.key, &count), c.found);
    EXPECT_EQ(count, c.count);
  }
  // the short-key listing carries the slot through which the entry was found
  tagQDlist* keys = q_app_pbook_doc_read(Q_APP_PB_FIND_SHORTKEY, 0, "", nullptr);
  // Key 5 sorts before 17, so PARK comes first with slot 0 and LEE second with slot 1.
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(static_cast<tagQPbookDbBase*>(keys->data)->key_slot, 0u);
  EXPECT_EQ(static_cast<tagQPbookDbBase*>(keys->next->data)->key_slot, 1u);
  q_app_pbook_doc_free_data(keys);
  // groups by command 4 and 7: store order, count set
  int groups = -1;
  tagQDlist* all_groups = q_app_pbook_doc_read(4, 2, nullptr, &groups);
  EXPECT_EQ(q_dlist_get_length(all_groups), 5u);
  q_app_pbook_doc_free_data(all_groups);
  EXPECT_EQ(groups, 5);
  // the queries
  struct Query {
    int cmd;
    const char* key;
    int answer;
  };
  // The answers are 1 for found, 0 for not found and -1 for a command that only lists. Names are
  // trimmed before the search, and a group must match whole, so "Fam" does not find "Family".
  const Query queries[] = {
      {0, "5", 1},   {0, "6", 0},      {5, "17", 1},      {1, "  LEE  ", 1}, {1, "KIM", 0},
      {3, "Family2", 1}, {3, "Fam", 0}, {6, "Golfers", 0},  {4, "x", -1},      {7, "x", -1},
  };
  for (const Query& q : queries) {
    char key[32];
    std::strcpy(key, q.key);
    EXPECT_EQ(q_app_pbook_doc_query(q.cmd, key), q.answer) << q.cmd << " " << q.key;
  }
  char padded[] = "  LEE ";
  q_app_pbook_doc_query(1, padded);
  EXPECT_STREQ(padded, "LEE") << "trimmed in place";
  // For the index the length is the number of short keys in use, here 5 and 17, not the 1,000
  // records its list holds. A selector beyond 2 gives -1.
  const int lens[][2] = {{0, 3}, {1, 2}, {2, 5}, {3, -1}, {4, -1}, {5, -1}};
  for (auto& l : lens) EXPECT_EQ(q_app_pbook_doc_get_len(l[0]), l[1]) << l[0];
}

TEST_F(PbookQuery, EqualNamesAndTimesKeepTheirTiesByInsertion) {
  struct Case {
    Strings insert;
    Strings by_name;
  };
  // Names are compared only over the shorter length, so LEE and LEEDS count as equal and stay in
  // the order they were added; the first two rows differ in nothing else. Bytes compare as
  // unsigned: 0xB0 read as a signed char would sort before "9".
  const Case cases[] = {
      {{"LEE", "LEEDS"}, {"LEE", "LEEDS"}},
      {{"LEEDS", "LEE"}, {"LEEDS", "LEE"}},
      {{"b", "A", "a", "B"}, {"A", "B", "a", "b"}},   // capitals before small letters
      {{"\xB0\xA1", "Z", "9"}, {"9", "Z", "\xB0\xA1"}},   // Korean after Latin letters and digits
  };
  for (const Case& c : cases) {
    q_app_pbook_doc_delete_all(0);
    for (const std::string& n : c.insert) add(entry(n.c_str(), "1"));
    EXPECT_EQ(read(Q_APP_PB_FIND_ALL_NAME, nullptr), c.by_name) << c.insert[0];
  }
  q_app_pbook_doc_delete_all(0);
  add(entry("first", "1", "", 5));
  add(entry("second", "2", "", 5));
  add(entry("old", "3", "", 1));
  // Ties go the opposite way from the name order: there the earlier entry stays first, here the
  // later one does.
  EXPECT_EQ(read(Q_APP_PB_FIND_ALL_TIME, nullptr), (Strings{"second", "first", "old"})) << "equal times: the later first";
}

// A phonebook of 250 random entries against a plain reference search.
TEST_F(PbookQuery, ARandomPhonebookAnswersAsTheReferenceSearch) {
  // The fixed seed gives the same phonebook and keys on each run, so a failure can be repeated.
  // Adding or moving a draw changes all the data after it.
  std::mt19937 rng(4510);
  auto pick = [&](const char* alphabet, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += alphabet[rng() % std::strlen(alphabet)];
    return s;
  };
  struct Ref {
    std::string name;
    std::string num[5];
  };
  std::vector<Ref> ref;
  for (int i = 0; i < Q_PBOOK_ENTRY_MAX; ++i) {
    Ref r;
    r.name = pick("ABab", 4);   // one length: the name order is the byte order
    // About two numbers in three are filled, with 1 to 6 digits. The empty ones check that a gap
    // between numbers neither matches nor ends the search.
    for (auto& n : r.num) n = rng() % 3 ? pick("0123", 1 + rng() % 6) : "";
    tagQPbookDbBase e = entry(r.name.c_str());
    for (int k = 0; k < 5; ++k) std::strcpy(e.num[k], r.num[k].c_str());
    // In an empty store the IDs are handed out in order, so the ID equals the position in ref.
    ASSERT_EQ(add(e), i);
    ref.push_back(r);
  }
  tagQPbookDbBase extra = entry("X", "1");
  EXPECT_EQ(add(extra), -1) << "250 entries: no more";
  for (int round = 0; round < 200; ++round) {
    std::string key = pick("ABab", 1 + rng() % 2);
    Strings want;
    for (auto& r : ref)
      if (r.name.find(key) != std::string::npos) want.push_back(r.name);
    // Entries with equal names are equal strings here, so this comparison does not show the order
    // of ties; the table test above covers that.
    std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
      return std::memcmp(a.data(), b.data(), 4) < 0;
    });
    ASSERT_EQ(read(Q_APP_PB_FIND_NAME, key.c_str()), want) << key;
    std::string digits = pick("0123", 1 + rng() % 3);
    int mode = rng() % 3;
    // With digits "12" the three modes search for "12" anywhere, "12*" at the start and "*12" at
    // the end.
    std::string nkey = mode == 0 ? digits : mode == 1 ? digits + "*" : "*" + digits;
    Strings nwant;
    for (auto& r : ref) {
      bool hit = false;
      for (auto& n : r.num) {
        if (mode == 0) hit = hit || n.find(digits) != std::string::npos;
        if (mode == 1) hit = hit || n.compare(0, digits.size(), digits) == 0;
        // The length is tested first because the subtraction is unsigned: a number shorter than
        // the key would wrap to a huge position and compare would throw.
        if (mode == 2) hit = hit || (n.size() >= digits.size() && n.compare(n.size() - digits.size(), digits.size(), digits) == 0);
      }
      // An entry is listed once however many of its numbers match, and the result keeps store
      // order, so nwant is not sorted.
      if (hit) nwant.push_back(r.name);
    }
    ASSERT_EQ(read(Q_APP_PB_FIND_NUMBER, nkey.c_str()), nwant) << nkey;
  }
}

TEST_F(PbookQuery, EditsOfEntriesNumbersGroupsAndShortKeys) {
  // an update that changes the short keys 5, 17 into 5, 20
  tagQPbookDbBase e = entry("KIM", "100", "200");
  e.short_key[0] = 5;
  e.short_key[1] = 17;
  int id = add(e);
  ASSERT_EQ(id, 0);
  tagQPbookDbInd k5{0, 5, 0}, k17{1, 17, 0};
  q_app_pbook_doc_write(1, &k5);
  q_app_pbook_doc_write(1, &k17);
  // The update starts from a copy of the stored entry, which carries its address ID and state. One
  // built by entry() has state 0xFFFF and would be added as new.
  tagQPbookDbBase u = *static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
  u.short_key[1] = 20;
  std::strcpy(u.name, "KIM2");
  EXPECT_EQ(q_app_pbook_doc_write(0, &u), 0);
  auto* stored = static_cast<tagQPbookDbBase*>(gList_pbook_address->data);
  EXPECT_STREQ(stored->name, "KIM2");
  EXPECT_EQ(stored->state, Q_PBOOK_STATE_CHANGED);
  EXPECT_EQ(stored->short_key[0], 5);
  EXPECT_EQ(stored->short_key[1], 20);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 0) << "the old short keys are free until the caller writes the new";
  tagQPbookDbInd k20{1, 20, 0};
  // Key 5 did not change, yet it is written again: the update released both old keys, so the
  // caller must write each key the entry still uses.
  q_app_pbook_doc_write(1, &k5);
  q_app_pbook_doc_write(1, &k20);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 2);
  // the free short keys: the first four
  uint16_t out[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(q_app_pbook_doc_get_index(out, 4), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 3);
  // deleting a number frees its short key; deleting the last removes the entry
  ADDR_RECORD_INFO first{0, 0}, second{0, 1};
  EXPECT_EQ(q_app_pbook_delete_phone_number(stored, &first), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 1);
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 1);
  // The entry leaves the list with its last number, so stored must not be used after this call.
  EXPECT_EQ(q_app_pbook_delete_phone_number(stored, &second), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 0);
  EXPECT_EQ(add(entry("NEXT", "1")), 0) << "its address ID is free again";
  // deleting the group at position 3 moves its entries to group 0
  tagQPbookDbBase g3 = entry("G3", "3");
  g3.group_id = 3;
  std::strcpy(g3.group_name, "x");
  add(g3);
  EXPECT_EQ(q_app_pbook_delete_group(3), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(2), 4);
  // NEXT holds position 0, so the entry from the deleted group is at position 1. Its group name is
  // rewritten too, to string 80 cut to 16 characters, which replaces the "x".
  auto* moved = static_cast<tagQPbookDbBase*>(q_dlist_get_nth_data(gList_pbook_address, 1));
  EXPECT_EQ(moved->group_id, 0);
  EXPECT_EQ(std::string(moved->group_name), std::string(_q_strs_get(80)).substr(0, 16));
  // a group renamed: its entries take the new name
  tagQPbookDbGrp r = *static_cast<tagQPbookDbGrp*>(q_dlist_get_nth_data(gList_pbook_group, 1));
  // moved points into the store itself, so this puts the entry into the group without a save. The
  // rename then finds it by group ID, not by the old name.
  moved->group_id = r.id;
  std::strcpy(r.name, "Work");
  EXPECT_EQ(_q_app_pbook_group_write(&r, 1), 0);
  EXPECT_STREQ(moved->group_name, "Work");
  // the whole index, deleted: 1,000 free records again, no .bak left
  EXPECT_EQ(q_app_pbook_doc_delete_all(1), 0);
  EXPECT_EQ(q_dlist_get_length(gList_pbook_index), 1000u);
  EXPECT_FALSE(pbook_test::exists("/configs/kv-pbook-ind.bak"));
  // the wrong selectors
  EXPECT_EQ(q_app_pbook_doc_write(3, &r), -1);
  EXPECT_EQ(q_app_pbook_doc_write(0, nullptr), -1);
  // The short key travels in the pointer value itself, not behind it. With 1,000 records the keys
  // run from 0 to 999, so 1000 is the first one refused.
  EXPECT_EQ(q_app_pbook_doc_delete(1, reinterpret_cast<void*>(intptr_t(1000))), -1);
  EXPECT_EQ(q_app_pbook_doc_delete_all(3), -1);
}

TEST_F(PbookQuery, AFailedSaveIsReportedAndTheChangeIsWrittenByTheNextSave) {
  add(entry("A", "1"));
  tagQPbookDbBase b = entry("B", "2");
  // With no change allowed on the volume the save fails, but B is already in the list in memory.
  EXPECT_EQ(failing(0, [&] { return q_app_pbook_doc_write(0, &b); }), -1);
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 2) << "the list keeps the change";
  add(entry("C", "3"));
  // Dropping the memory and loading again shows what the file holds. B is there because saving C
  // wrote the whole list, not just the new entry.
  pbook_test::forget_all();
  q_app_pbook_stores_init();
  EXPECT_EQ(read(7, nullptr), (Strings{"A", "B", "C"}));
}

TEST_F(PbookQuery, TheCompanionsFileReplacesTheStoreOnlyWhenItIsWhole) {
  add(entry("MINE", "1"));
  std::string mine = get("kv-pbook-dat.dat");
  // the companion's phonebook: another telephone's entry file
  pbook_test::forget_all();
  // The file goes after the memory is forgotten and before the stores open again, so the second
  // phonebook starts empty and its IDs begin at 0.
  q_io_fs_unlink(Q_PBOOK_BASE_FILE);
  q_app_pbook_stores_init();
  add(entry("THEIRS", "2"));
  add(entry("MORE", "3"));
  std::string theirs = get("kv-pbook-dat.dat");
  pbook_test::forget_all();
  put("kv-pbook-dat.dat", mine);
  q_app_pbook_stores_init();
  struct Case {
    const char* what;
    std::string file;
    bool ok;
  };
  // The whole store must stay last: the refused files each expect MINE to be still there, and a
  // successful import replaces it for good.
  const Case cases[] = {
      {"a short file", theirs.substr(0, 3000), false},
      {"a wrong magic", "PGv" + theirs.substr(3), false},
      {"version 2", "PBv\2" + theirs.substr(4), false},
      {"a whole store", theirs, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("kv-pbook-mirel-dat.dat", c.file);
    EXPECT_EQ(q_app_pbook_import(0, "/configs/kv-pbook-mirel-dat.dat"), c.ok ? 0 : -1);
    Strings want = c.ok ? Strings{"MORE", "THEIRS"} : Strings{"MINE"};
    EXPECT_EQ(read(7, nullptr), want);
    EXPECT_EQ(get("kv-pbook-dat.dat"), c.ok ? theirs : mine) << "byte for byte";
  }
  EXPECT_EQ(q_app_pbook_import(0, "/configs/none.dat"), -1);
  // THEIRS and MORE brought IDs 0 and 1 with them, so the next free one is 2.
  EXPECT_EQ(add(entry("NEW", "4")), 2) << "the imported IDs are taken";
  // the groups and the index the same way
  std::string groups = get("kv-pbook-eng-grp.dat");
  put("kv-pbook-mirel-grp.dat", "PGv");
  EXPECT_EQ(q_app_pbook_import(2, "/configs/kv-pbook-mirel-grp.dat"), -1);
  EXPECT_EQ(get("kv-pbook-eng-grp.dat"), groups) << "a bad group file brings no defaults over the groups";
  put("kv-pbook-mirel-ind.dat", "PSv\1");
  EXPECT_EQ(q_app_pbook_import(1, "/configs/kv-pbook-mirel-ind.dat"), -1);
  EXPECT_EQ(q_dlist_get_length(gList_pbook_index), 1000u);
}

TEST_F(PbookQuery, TheFlatInterfaceByIndexExchangesWholeEntriesAndGroups) {
  uint8_t x[Q_PBOOK_XBASE_SIZE] = {};
  std::memcpy(x + 8, "CHOI", 4);
  std::memcpy(x + 25, "0101", 4);
  // The short key is a four-byte number with its high byte first, at offset 60 for number 1 and
  // every 40 bytes after that. The other three are set to all ones, meaning no key, because zero
  // bytes would ask for short key 0, which is a valid one.
  x[63] = 42;   // short key 42 for number 1
  for (int at : {100, 140, 180}) std::memset(x + at, 0xFF, 4);
  std::memcpy(x + 184, "fax", 3);
  std::memcpy(x + 217, "c@x", 3);
  x[311] = 9;
  // Position 0 does not exist yet, so this adds an entry; the same call further down finds one
  // there and changes it.
  EXPECT_EQ(q_app_pbook_doc_set_base_by_index(x, 0), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 1);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 1) << "its short key written";
  uint8_t back[Q_PBOOK_XBASE_SIZE];
  ASSERT_EQ(q_app_pbook_doc_get_base_by_index(back, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back) + 8), "CHOI");
  EXPECT_EQ(back[63], 42);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back) + 184), "fax");
  EXPECT_EQ(back[311], 9);
  // the same position again changes that entry
  std::memcpy(x + 8, "CHOE", 4);
  EXPECT_EQ(q_app_pbook_doc_set_base_by_index(x, 0), 0);
  EXPECT_EQ(read(7, nullptr), (Strings{"CHOE"}));
  EXPECT_EQ(q_app_pbook_doc_get_base_by_index(back, 1), -1);
  EXPECT_EQ(q_app_pbook_doc_get_base_by_index(back, 251), -1);
  EXPECT_EQ(q_app_pbook_doc_del_base_by_index(0), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(0), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(1), 0) << "and its short keys";
  uint8_t g[Q_PBOOK_XGROUP_SIZE] = {};
  // The position is also stored high byte first, in bytes 4 to 7. The five default groups hold 0
  // to 4, so 5 is the next one and the count becomes 6.
  g[7] = 5;
  std::memcpy(g + 8, "Club", 4);
  EXPECT_EQ(q_app_pbook_doc_set_group_by_index(g), 0);
  EXPECT_EQ(q_app_pbook_doc_get_len(2), 6);
  g[7] = 0;
  EXPECT_EQ(q_app_pbook_doc_set_group_by_index(g), -1) << "position 0 is refused";
  ASSERT_EQ(q_app_pbook_doc_get_group_by_index(g, 5), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g) + 8), "Club");
  // Group 0 can be neither set nor deleted through this interface; it is where the entries of a
  // deleted group go.
  EXPECT_EQ(q_app_pbook_doc_del_group_by_index(0), -1);
  EXPECT_EQ(q_app_pbook_doc_del_group_by_index(5), 0);
  EXPECT_EQ(q_app_pbook_pclink_get_group_len(), 5);
  uint32_t info[10];
  ASSERT_EQ(q_app_pbook_doc_get_base_info(info), 0);
  EXPECT_EQ(info[1], 249u);
  EXPECT_EQ(info[7], 32u);
  EXPECT_EQ(q_app_pbook_doc_get_base_info(nullptr), -1);
}

}  // namespace
