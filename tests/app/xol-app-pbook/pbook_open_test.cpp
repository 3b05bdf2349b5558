// The phonebook's start-up open of its three store files: on a fresh volume
// the short-key index and the current language's group file are written
// with their defaults and the entry file waits for the first change; a
// ".bak" left by an unfinished save wins over its ".dat"; a file with the
// wrong magic or version is dropped with its console line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/xol-app-pbook/xol_app_pbook_store.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/sim.h"
#include "support/configs_fixture.h"

namespace {

// Fixture that gives each test an empty store volume, the seed's strings, from which the default
// group names are taken, and language 0. The language is global and picks the group file, so it is
// set back on both sides of a test.
class PbookOpen : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
    ZnFl::language(0);
  }
  void TearDown() override {
    q_strs_power_on_reset();
    ZnFl::language(0);
    FreshConfigsTest::TearDown();
  }
  // Opens the stores and returns what was printed meanwhile; an empty result means nothing was
  // missing or rejected. The check is an EXPECT because a fatal assertion cannot be used in a
  // function that returns a value.
  std::string open_and_console() {
    sim::ConsoleCapture cap;
    EXPECT_EQ(q_app_pbook_fs_open(), 0);
    return cap.text();
  }
  // Builds a store image: three magic bytes, version 1 and four zero bytes make an 8-byte header,
  // followed by the record area filled with one byte.
  static std::string store(const std::string& magic, size_t area, char fill) {
    return magic + std::string(1, '\1') + std::string(4, '\0') + std::string(area, fill);
  }
};

TEST_F(PbookOpen, AFreshVolumeGetsTheFreeShortKeysAndTheFiveDefaultGroups) {
  std::string out = open_and_console();
  EXPECT_NE(out.find("*** Phone Book Group Fs Db does not exist***\n"), std::string::npos) << out;
  std::string ind = get("kv-pbook-ind.dat");
  ASSERT_EQ(ind.size(), (size_t)q_app_pbook_store_size(Q_PBOOK_STORE_INDEX));
  EXPECT_EQ(ind.substr(0, 4), std::string("PSv\1"));
  // record i: no number slot, short key i, no entry
  EXPECT_EQ(ind.substr(8, 8), std::string("\xFF\xFF\xFF\xFF\x00\x00\xFF\xFF", 8));
  // Records are 8 bytes after the 8-byte header, so record 999 starts at 8 + 7992 = 8000. Its
  // short key is stored high byte first: 0x03E7 is 999. The explicit length is needed because the
  // bytes contain zeros.
  EXPECT_EQ(ind.substr(8 + 999 * 8, 8), std::string("\xFF\xFF\xFF\xFF\x03\xE7\xFF\xFF", 8));
  std::string grp = get("kv-pbook-eng-grp.dat");
  // 288 is the 8-byte header plus ten records of 28 bytes.
  ASSERT_EQ(grp.size(), 288u);
  EXPECT_EQ(grp.substr(0, 4), std::string("PGv\1"));
  for (int i = 0; i < 10; ++i) {
    const char* r = grp.data() + 8 + i * 28;
    if (i < 5) {
      // A default name is cut to 16 bytes and followed by a zero, which is where reading it as a C
      // string stops.
      EXPECT_EQ(std::string(r), std::string(_q_strs_get(80 + i)).substr(0, 16)) << i;
      EXPECT_NE(r[0], 0) << i;
      EXPECT_EQ((uint8_t)r[18] << 8 | (uint8_t)r[19], i);
      EXPECT_EQ((uint8_t)r[20] << 8 | (uint8_t)r[21], 103);
    } else {
      EXPECT_EQ(r[0], 0) << "group " << i << " is free";
    }
  }
  EXPECT_FALSE(q_io_com_is_file("/configs/kv-pbook-dat.dat")) << "the entries wait for the first change";
  // a second start finds them and leaves them as they are
  std::string again = open_and_console();
  EXPECT_EQ(again, "");
  EXPECT_EQ(get("kv-pbook-ind.dat"), ind);
  EXPECT_EQ(get("kv-pbook-eng-grp.dat"), grp);
}

TEST_F(PbookOpen, TheGroupFileIsTheCurrentLanguages) {
  ZnFl::language(1);
  open_and_console();
  EXPECT_EQ(get("kv-pbook-kor-grp.dat").size(), 288u);
  EXPECT_FALSE(q_io_com_is_file("/configs/kv-pbook-eng-grp.dat"));
  // Language 10 is the last with a group file; from 11 on the path is null, so a caller has to
  // check it.
  EXPECT_STREQ(q_app_pbook_group_path(10), "/configs/kv-pbook-swe-grp.dat");
  EXPECT_EQ(q_app_pbook_group_path(11), nullptr);
}

TEST_F(PbookOpen, ABakFromAnUnfinishedSaveWinsOverItsDat) {
  // The half-written file has a valid header and only ten bytes of records, so checking magic and
  // version alone would accept it. The fill bytes 0x11 and 0x22 show which of the two survived,
  // and that no defaults were written over it.
  std::string saved = store("PSv", 8000, '\x11'), half = store("PSv", 10, '\x22');
  put("kv-pbook-ind.bak", saved);
  put("kv-pbook-ind.dat", half);
  std::string entries = store("PBv", 86000, '\0');
  put("kv-pbook-dat.bak", entries);
  open_and_console();
  EXPECT_EQ(get("kv-pbook-ind.dat"), saved);
  EXPECT_FALSE(q_io_com_is_file("/configs/kv-pbook-ind.bak"));
  EXPECT_EQ(get("kv-pbook-dat.dat"), entries) << "a .bak alone becomes the .dat";
  EXPECT_FALSE(q_io_com_is_file("/configs/kv-pbook-dat.bak"));
}

TEST_F(PbookOpen, AWrongMagicOrVersionDropsTheFile) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* line;
    bool remade;  // the defaults take its place
  };
  // The second row has the right magic but version 2, and its 4 + 86004 bytes equal the full size,
  // so only the version can reject it. The last row is two bytes long, shorter than the header,
  // and counts as a mismatch too.
  const Case cases[] = {
      {"kv-pbook-dat.dat", store("PGv", 86000, 'a'), "***Phone Book Base Fs Db Version Mismatch***\n", false},
      {"kv-pbook-dat.dat", "PBv\2" + std::string(86004, 'a'), "***Phone Book Base Fs Db Version Mismatch***\n", false},
      {"kv-pbook-ind.dat", store("PBv", 8000, 'a'), "*** Phone Book Index Fs Db Version Mismatch***\n", true},
      {"kv-pbook-eng-grp.dat", "PG", "*** Phone Book Group Fs Db Version Mismatch***\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file, c.bytes);
    std::string out = open_and_console();
    // Searched for rather than compared whole, because the same open can also report other stores:
    // the first row's volume has no group file yet.
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    if (c.remade) {
      std::string now = get(c.file);
      EXPECT_NE(now, c.bytes);
      EXPECT_EQ(now[3], '\1');
    } else {
      EXPECT_FALSE(q_io_com_is_file((std::string("/configs/") + c.file).c_str()));
    }
  }
}

}  // namespace
